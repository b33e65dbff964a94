#include "tests/fuzz/HostCallSession.h"

#include <GL/glew.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "host/GlContext.h"
#include "host/GlObjectCensus.h"
#include "host/GlStateCheck.h"
#include "host/PluginHost.h"

namespace zfuzz {

namespace {

[[noreturn]] void Stop(const std::string& what) {
  std::fprintf(stderr, "host-call fuzzer: %s\n", what.c_str());
  std::fflush(stderr);
  std::abort();
}

// The input as a stream of choices; past its end every read gives 0.
class Bytes {
 public:
  Bytes(const uint8_t* d, size_t n) : d_(d), n_(n) {}
  bool Empty() const { return i_ >= n_; }
  uint8_t U8() { return i_ < n_ ? d_[i_++] : 0; }
  uint32_t U32() {
    uint32_t v = 0;
    for (int k = 0; k < 4; ++k) v = (v << 8) | U8();
    return v;
  }
  double F64() {
    uint64_t v = (static_cast<uint64_t>(U32()) << 32) | U32();
    double d;
    std::memcpy(&d, &v, sizeof d);
    return d;
  }
  // A float a hostile host would send: non-finite, denormal, huge, halves, or raw bits.
  float Float() {
    static const float kValues[] = {std::numeric_limits<float>::quiet_NaN(),
                                    std::numeric_limits<float>::infinity(),
                                    -std::numeric_limits<float>::infinity(),
                                    std::numeric_limits<float>::denorm_min(),
                                    1e-40f,
                                    -0.0f,
                                    0.0f,
                                    0.5f,
                                    1.0f,
                                    1.5f,
                                    2.5f,
                                    3.0f,
                                    11.5f,
                                    1e30f,
                                    -1e30f,
                                    std::numeric_limits<float>::max(),
                                    -1.0f,
                                    0.001f};
    const uint8_t k = U8();
    if (k < sizeof kValues / sizeof kValues[0]) return kValues[k];
    if (k < 128) return static_cast<float>(U8()) / 64.0f;  // ordinary panel values
    const uint32_t bits = U32();
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
  }
  // A size or index: small, at a boundary, or anything.
  uint32_t Size() {
    static const uint32_t kValues[] = {0,    1,     2,     3,     7,      15,         16,         17,
                                       36,   63,    64,    480,   481,    4095,       4096,       4097,
                                       8192, 16384, 16385, 65535, 100000, 0x7fffffffu, 0x80000000u, 0xffffffffu};
    const uint8_t k = U8();
    if (k < sizeof kValues / sizeof kValues[0]) return kValues[k];
    if (k < 200) return k;
    return U32();
  }
  // Seconds a host might send: standing, stepping, jumping either way, or not a number.
  double Time(double last) {
    switch (U8() % 12) {
      case 0: return last;
      case 1: return last - 1.0;
      case 2: return last + 1000.0;
      case 3: return std::numeric_limits<double>::quiet_NaN();
      case 4: return std::numeric_limits<double>::infinity();
      case 5: return -std::numeric_limits<double>::infinity();
      case 6: return std::numeric_limits<double>::denorm_min();
      case 7: return 1e300;
      case 8: return F64();
      default: return last + 1.0 / 60.0;
    }
  }

 private:
  const uint8_t* d_;
  size_t n_;
  size_t i_ = 0;
};

// A text the plug-in handed out, with what it said, and until when a host may
// rely on it.
struct HeldText {
  const char* pointer;
  std::string copy;
  enum class Until { kForever, kDeinitialise, kInstanceGone, kSameQuestion } until;
  void* instance;  // for kInstanceGone and kSameQuestion
  uint32_t code, index;
};

}  // namespace

struct HostCallSession::State {
  std::unique_ptr<zhost::GlContext> context;
  std::unique_ptr<zhost::PluginLibrary> lib;
  uint32_t numParams = 0;
  std::vector<uint32_t> paramTypes;
  // Host objects: the output, input pictures of several sizes, names that are no textures.
  GLuint outFbo = 0, outTex = 0;
  std::vector<GLuint> inputs;
  std::vector<uint32_t> inputSizes;  // w, h per input
  GLuint deletedTexture = 0;
  zhost::GlObjectCensus baseline;

  std::vector<void*> live, freed;
  std::vector<HeldText> held;
  double hostTime = 0.0;
  int bogus = 0;  // storage whose address serves as an instance never handed out
};

namespace {

constexpr size_t kMaxLive = 3;
constexpr int kOutW = 64, kOutH = 36;

GLuint MakeTexture(uint32_t w, uint32_t h, uint8_t seed) {
  std::vector<uint8_t> px(static_cast<size_t>(w) * h * 4);
  for (size_t i = 0; i < px.size(); i += 4) {
    const uint8_t a = static_cast<uint8_t>((i * 7 + seed * 31) & 0xff);
    px[i] = static_cast<uint8_t>((i * 13 + seed) % (a + 1u));  // premultiplied: rgb <= a
    px[i + 1] = static_cast<uint8_t>((i * 5) % (a + 1u));
    px[i + 2] = a;
    px[i + 3] = a;
  }
  GLuint t = 0;
  glGenTextures(1, &t);
  glBindTexture(GL_TEXTURE_2D, t);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, static_cast<GLsizei>(w), static_cast<GLsizei>(h), 0, GL_RGBA,
               GL_UNSIGNED_BYTE, px.data());
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glBindTexture(GL_TEXTURE_2D, 0);
  return t;
}

}  // namespace

HostCallSession& HostCallSession::Get() {
  static HostCallSession* session = new HostCallSession();
  return *session;
}

HostCallSession::HostCallSession() : s_(new State) {
  std::string error;
  s_->context = zhost::GlContext::Create(&error);
  if (!s_->context) Stop("no GL context: " + error);
  const char* path = std::getenv("ZYKI_PLUGIN");
  s_->lib = zhost::PluginLibrary::Load(path ? path : ZYKI_PLUGIN_PATH, &error);
  if (!s_->lib) Stop("cannot load the plug-in: " + error);
  s_->numParams = s_->lib->NumParameters();
  for (uint32_t i = 0; i < s_->numParams; ++i) s_->paramTypes.push_back(s_->lib->ParameterType(i));

  glGenTextures(1, &s_->outTex);
  glBindTexture(GL_TEXTURE_2D, s_->outTex);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kOutW, kOutH, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  glBindTexture(GL_TEXTURE_2D, 0);
  glGenFramebuffers(1, &s_->outFbo);
  glBindFramebuffer(GL_FRAMEBUFFER, s_->outFbo);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, s_->outTex, 0);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  const uint32_t sizes[][2] = {{64, 36}, {1, 1}, {16, 16}, {300, 5}, {32, 96}};
  uint8_t seed = 1;
  for (const auto& wh : sizes) {
    s_->inputs.push_back(MakeTexture(wh[0], wh[1], seed++));
    s_->inputSizes.push_back(wh[0]);
    s_->inputSizes.push_back(wh[1]);
  }
  glGenTextures(1, &s_->deletedTexture);
  glBindTexture(GL_TEXTURE_2D, s_->deletedTexture);
  glBindTexture(GL_TEXTURE_2D, 0);
  glDeleteTextures(1, &s_->deletedTexture);
  while (glGetError() != GL_NO_ERROR) {
  }
  s_->baseline = zhost::GlObjectCensus::Take();
}

namespace {

// The instance a call names: a live one, a freed one, null or one never handed out.
void* PickInstance(Bytes& in, HostCallSession::State& s) {
  const uint8_t k = in.U8();
  if (k < 200 && !s.live.empty()) return s.live[k % s.live.size()];
  if (k < 220 && !s.freed.empty()) return s.freed[k % s.freed.size()];
  if (k < 235) return nullptr;
  if (k < 245) return &s.bogus;
  return reinterpret_cast<void*>(static_cast<uintptr_t>(in.U32()) | 1u);
}

// A viewport for instantiation or resize, which sizes the analysis grid (480
// wide, up to 4096 rows). Tall grids cost the software renderer up to seconds
// a frame, so most odd sizes are kept no taller than wide; one in 64 stays tall.
FFGLViewportStruct OddViewport(Bytes& in) {
  FFGLViewportStruct vp{in.Size(), in.Size(), in.Size(), in.Size()};
  if (vp.height > vp.width && in.U8() >= 4) vp.height = vp.width;
  return vp;
}

uint32_t PickParam(Bytes& in, const HostCallSession::State& s) {
  const uint8_t k = in.U8();
  if (k < 230) return k % (s.numParams + 2);  // mostly real indices, a few just past the end
  return in.Size();
}

bool LooksLikePointer(FFMixed r) {
  // Failure answers carry 0xFFFFFFFF in the low half only.
  return r.PointerValue != nullptr && r.UIntValue != FF_FAIL;
}

}  // namespace

void HostCallSession::Run(const uint8_t* data, size_t size) {
  State& s = *s_;
  Bytes in(data, size);
  ++counts_.inputs;
  const zhost::PluginLibrary& lib = *s.lib;

  auto call = [&](FFUInt32 code, FFMixed value, void* instance) {
    ++counts_.calls;
    return lib.Call(code, value, instance);
  };
  auto hold = [&](FFMixed r, HeldText::Until until, void* instance, uint32_t code, uint32_t index) {
    if (!LooksLikePointer(r)) return;
    const char* p = static_cast<const char*>(r.PointerValue);
    // A newer answer to the same question replaces the older one.
    for (size_t i = 0; i < s.held.size();)
      if (s.held[i].until == HeldText::Until::kSameQuestion && until == HeldText::Until::kSameQuestion &&
          s.held[i].instance == instance && s.held[i].code == code && s.held[i].index == index)
        s.held.erase(s.held.begin() + static_cast<long>(i));
      else
        ++i;
    if (s.held.size() >= 64) s.held.erase(s.held.begin());
    s.held.push_back(HeldText{p, std::string(p), until, instance, code, index});
  };
  auto checkHeld = [&](const HeldText& h) {
    if (std::strcmp(h.pointer, h.copy.c_str()) != 0)
      Stop("a text the host still holds changed (code " + std::to_string(h.code) + ", index " +
           std::to_string(h.index) + "): was \"" + h.copy + "\"");
  };
  auto forgetInstance = [&](void* instance) {
    for (size_t i = 0; i < s.held.size();)
      if (s.held[i].instance == instance) s.held.erase(s.held.begin() + static_cast<long>(i));
      else ++i;
  };
  auto checkHostState = [&](const zhost::HostGlState& expected, const char* after) {
    const std::string problem = zhost::CheckHostState(expected);
    if (!problem.empty()) Stop(std::string("host GL state after ") + after + ": " + problem);
  };
  auto prepare = [&](int x, int y, int w, int h) { return zhost::PrepareHostState(s.outFbo, x, y, w, h); };

  auto instantiate = [&](bool fair) {
    if (s.live.size() >= kMaxLive) return;
    FFGLViewportStruct vp{0, 0, 96, 12};
    if (!fair) vp = OddViewport(in);
    const bool nullViewport = !fair && in.U8() < 20;
    const zhost::HostGlState state = prepare(0, 0, kOutW, kOutH);
    const auto t0 = std::chrono::steady_clock::now();
    const FFMixed r = call(FF_INSTANTIATE_GL, FFMixedFromPointer(nullViewport ? nullptr : &vp), nullptr);
    counts_.instantiateSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    checkHostState(state, "instantiation");
    if (r.UIntValue == FF_FAIL && r.PointerValue == reinterpret_cast<void*>(static_cast<uintptr_t>(FF_FAIL)))
      return;
    if (!r.PointerValue || r.UIntValue == FF_FAIL) return;
    ++counts_.instancesMade;
    s.live.push_back(r.PointerValue);
    for (size_t i = 0; i < s.freed.size();)  // an address may come back
      if (s.freed[i] == r.PointerValue) s.freed.erase(s.freed.begin() + static_cast<long>(i));
      else ++i;
  };
  auto deinstantiate = [&](void* instance) {
    const zhost::HostGlState state = prepare(0, 0, kOutW, kOutH);
    call(FF_DEINSTANTIATE_GL, FFMixedFromUInt(0), instance);
    checkHostState(state, "de-instantiation");
    for (size_t i = 0; i < s.live.size(); ++i)
      if (s.live[i] == instance) {
        s.live.erase(s.live.begin() + static_cast<long>(i));
        forgetInstance(instance);
        s.freed.push_back(instance);
        if (s.freed.size() > 8) s.freed.erase(s.freed.begin());
        break;
      }
  };

  auto frame = [&](void* instance) {
    // Inputs: how many the host says, each null, well formed or bogus.
    const uint32_t count = in.U8() % 8 == 0 ? in.U8() % 4 : 1;
    std::vector<FFGLTextureStruct> textures(count);
    std::vector<FFGLTextureStruct*> list(count);
    for (uint32_t i = 0; i < count; ++i) {
      const uint8_t kind = in.U8();
      const size_t pick = kind % s.inputs.size();
      FFGLTextureStruct& t = textures[i];
      t.Handle = s.inputs[pick];
      t.Width = t.HardwareWidth = s.inputSizes[pick * 2];
      t.Height = t.HardwareHeight = s.inputSizes[pick * 2 + 1];
      list[i] = &t;
      if (kind < 180) continue;  // a plain, well-formed input
      switch (kind % 8) {
        case 0: list[i] = nullptr; break;
        case 1: t.Width = in.Size(); t.Height = in.Size(); break;  // picture sizes that do not fit
        case 2: t.HardwareWidth = in.Size(); t.HardwareHeight = in.Size(); break;
        case 3: t.Width = t.Height = t.HardwareWidth = t.HardwareHeight = 0; break;
        case 4: t.Handle = 0; break;
        case 5: t.Handle = s.deletedTexture; break;
        case 6: t.Handle = kind & 1 ? s.outFbo : 0xdead0u + kind; break;  // names that are no texture
        default: t.Width = in.Size(); t.Height = in.Size(); t.HardwareWidth = in.Size(); t.HardwareHeight = in.Size();
      }
    }
    ProcessOpenGLStruct frameStruct{count, count ? list.data() : nullptr, s.outFbo};
    if (in.U8() < 10) frameStruct.inputTextures = nullptr;  // a count with no list
    if (in.U8() < 10) frameStruct.HostFBO = in.U32();
    // The host's viewport: mostly ordinary, sometimes empty, thin, offset or huge.
    int vx = 0, vy = 0, vw = kOutW, vh = kOutH;
    const uint8_t v = in.U8();
    if (v >= 248) {
      vw = static_cast<int>(std::min<uint32_t>(in.Size(), 16384));
      vh = static_cast<int>(std::min<uint32_t>(in.Size(), 16384));
      // Very large areas only cost time on a software renderer; their sizes
      // are still explored along one axis.
      if (static_cast<int64_t>(vw) * vh > (1 << 21)) vh = std::max(1, (1 << 21) / std::max(vw, 1));
      vx = static_cast<int>(in.U8()) - 128;
      vy = static_cast<int>(in.U8()) - 128;
    } else if (v >= 150) {
      vw = 16 + (v % 50) * 2;
      vh = std::max(8, vw / (1 + v % 4));
    }
    const zhost::HostGlState state = prepare(vx, vy, vw, vh);
    ++counts_.frames;
    const bool nullFrame = in.U8() < 4;
    const auto t0 = std::chrono::steady_clock::now();
    const FFMixed r = call(FF_PROCESS_OPENGL, FFMixedFromPointer(nullFrame ? nullptr : &frameStruct), instance);
    glFinish();  // the frame's cost, not the next call's
    counts_.frameSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    if (r.UIntValue == FF_SUCCESS) ++counts_.framesSucceeded;
    // Said only when the check fails: what the frame was.
    std::string what = "a frame (viewport " + std::to_string(vx) + "," + std::to_string(vy) + " " +
                       std::to_string(vw) + "x" + std::to_string(vh) + (nullFrame ? ", no frame structure" : "") +
                       ", result " + std::to_string(r.UIntValue) + ", inputs " + std::to_string(count);
    for (uint32_t i = 0; i < count && frameStruct.inputTextures; ++i) {
      const FFGLTextureStruct* t = list[i];
      what += t ? " [" + std::to_string(t->Width) + "x" + std::to_string(t->Height) + " in " +
                      std::to_string(t->HardwareWidth) + "x" + std::to_string(t->HardwareHeight) + " name " +
                      std::to_string(t->Handle) + "]"
                : " [null]";
    }
    checkHostState(state, (what + ")").c_str());
  };

  // A handful of calls per input are instantiations; the rest pick from every code.
  instantiate(true);
  while (!in.Empty()) {
    const uint8_t op = in.U8();
    if (op < 4) {
      // Frames: a few percent of the calls, as they cost the most.
      void* instance = PickInstance(in, s);
      frame(instance);
    } else if (op < 8) {
      if (in.U8() < 64) instantiate(op == 6);
    } else if (op < 10) {
      deinstantiate(PickInstance(in, s));
    } else if (op < 40) {
      // Parameter values through code 8.
      void* instance = PickInstance(in, s);
      SetParameterStruct sp{PickParam(in, s), FFMixedFromFloat(in.Float())};
      std::string text = "text " + std::to_string(in.U8());
      if (sp.ParameterNumber < s.numParams && s.paramTypes[sp.ParameterNumber] == FF_TYPE_TEXT) {
        sp.NewParameterValue = FFMixedFromPointer(in.U8() < 40 ? nullptr : text.c_str());
        forgetInstance(instance);
      }
      call(FF_SET_PARAMETER, FFMixedFromPointer(in.U8() < 8 ? nullptr : &sp), instance);
    } else if (op < 60) {
      // Display texts, held as a host holds them.
      void* instance = PickInstance(in, s);
      const uint32_t index = PickParam(in, s);
      hold(call(FF_GET_PARAMETER_DISPLAY, FFMixedFromUInt(index), instance), HeldText::Until::kSameQuestion,
           instance, FF_GET_PARAMETER_DISPLAY, index);
    } else if (op < 70) {
      void* instance = PickInstance(in, s);
      const uint32_t index = PickParam(in, s);
      const FFMixed r = call(FF_GET_PARAMETER, FFMixedFromUInt(index), instance);
      if (index < s.numParams && s.paramTypes[index] == FF_TYPE_TEXT)
        hold(r, HeldText::Until::kInstanceGone, instance, FF_GET_PARAMETER, index);
    } else if (op < 80) {
      void* instance = PickInstance(in, s);
      double t = in.Time(s.hostTime);
      if (std::isfinite(t)) s.hostTime = t;
      call(FF_SET_TIME, FFMixedFromPointer(in.U8() < 8 ? nullptr : &t), instance);
    } else if (op < 88) {
      void* instance = PickInstance(in, s);
      SetBeatinfoStruct b{in.Float(), in.Float()};
      call(FF_SET_BEATINFO, FFMixedFromPointer(in.U8() < 8 ? nullptr : &b), instance);
    } else if (op < 96) {
      // The analysis grid follows this size (its height up to 4096 rows), and
      // tall grids cost the software renderer dearly: most resizes are to
      // ordinary sizes, so odd ones last a few frames.
      void* instance = PickInstance(in, s);
      static const FFUInt32 kOrdinary[][2] = {{64, 8}, {96, 12}, {128, 16}, {200, 30}};
      const uint8_t k = in.U8();
      FFGLViewportStruct vp{0, 0, kOrdinary[k % 4][0], kOrdinary[k % 4][1]};
      if (k < 32) vp = OddViewport(in);
      call(FF_RESIZE, FFMixedFromPointer(in.U8() < 20 ? nullptr : &vp), instance);
    } else if (op < 110) {
      // Names, defaults and element names: the prototype's, until deinitialise.
      const uint32_t index = PickParam(in, s);
      const uint8_t which = in.U8() % 4;
      if (which == 0) {
        hold(call(FF_GET_PARAMETER_NAME, FFMixedFromUInt(index), nullptr), HeldText::Until::kDeinitialise, nullptr,
             FF_GET_PARAMETER_NAME, index);
      } else if (which == 1) {
        const FFMixed r = call(FF_GET_PARAMETER_DEFAULT, FFMixedFromUInt(index), nullptr);
        if (index < s.numParams && s.paramTypes[index] == FF_TYPE_TEXT)
          hold(r, HeldText::Until::kDeinitialise, nullptr, FF_GET_PARAMETER_DEFAULT, index);
      } else {
        void* instance = which == 2 ? nullptr : PickInstance(in, s);
        GetParameterElementNameStruct e{index, in.Size()};
        const bool live = std::find(s.live.begin(), s.live.end(), instance) != s.live.end();
        hold(call(FF_GET_PARAMETER_ELEMENT_NAME, FFMixedFromPointer(in.U8() < 8 ? nullptr : &e), instance),
             live ? HeldText::Until::kInstanceGone : HeldText::Until::kDeinitialise, live ? instance : nullptr,
             FF_GET_PARAMETER_ELEMENT_NAME, index);
      }
    } else if (op < 120) {
      // Strings copied into the host's buffer.
      void* instance = PickInstance(in, s);
      const uint32_t maxToWrite = in.U8() % 40;
      std::vector<char> buffer(maxToWrite + 1, '#');
      GetStringStruct g{PickParam(in, s), {in.U8() < 20 ? nullptr : buffer.data(), maxToWrite}};
      const FFUInt32 code = in.U8() & 1 ? FF_GET_PARAMETER_DISPLAY_NAME : FF_GET_PARAMETER_GROUP;
      call(code, FFMixedFromPointer(in.U8() < 8 ? nullptr : &g), instance);
      if (buffer[maxToWrite] != '#') Stop("a string went past maxToWrite");
    } else if (op < 130) {
      void* instance = PickInstance(in, s);
      const uint32_t cap = in.U8() < 64 ? in.U32() : in.U8() % 64u;
      GetParamEventsStruct ev{};
      std::vector<ParamEventStruct> events;
      switch (in.U8() % 6) {
        case 0: call(FF_GET_PLUGIN_CAPS, FFMixedFromUInt(cap), nullptr); break;
        case 1: call(FF_GET_INPUT_STATUS, FFMixedFromUInt(in.Size()), instance); break;
        case 2: call(FF_SET_SAMPLERATE, FFMixedFromUInt(in.Size()), instance); break;
        case 3:
          ev.numEvents = in.U8() % 32;
          events.resize(ev.numEvents);
          ev.events = in.U8() < 60 ? nullptr : events.data();
          call(FF_GET_PARAMETER_EVENTS, FFMixedFromPointer(in.U8() < 8 ? nullptr : &ev), instance);
          if (ev.events && ev.numEvents > events.size()) Stop("more parameter events than room");
          break;
        case 4: call(in.U8() & 1 ? FF_CONNECT : FF_DISCONNECT, FFMixedFromUInt(0), instance); break;
        default: {
          SetHostinfoStruct hi{in.U8() < 60 ? nullptr : "Fuzz Host", in.U8() < 60 ? nullptr : "0.1"};
          call(FF_SET_HOSTINFO, FFMixedFromPointer(in.U8() < 8 ? nullptr : &hi), instance);
        }
      }
    } else if (op < 150) {
      // Descriptive questions with plain or structure inputs.
      const uint32_t index = PickParam(in, s);
      void* instance = in.U8() < 128 ? nullptr : PickInstance(in, s);
      GetRangeStruct range{index, {in.Float(), in.Float()}};
      GetParameterElementValueStruct ev{index, in.Size()};
      SetParameterElementValueStruct sev{index, in.Size(), FFMixedFromFloat(in.Float())};
      // A thumbnail is asked as hosts ask it: its size first, then, for most
      // calls, the picture into a buffer of the size the first answer gave.
      const bool thumbPixels = in.U8() >= 60;
      GetThumbnailStruct thumb{16, 16, nullptr};
      std::vector<uint8_t> pixels;
      const bool nullStruct = in.U8() < 8;
      switch (in.U8() % 12) {
        case 0: call(FF_GET_INFO, FFMixedFromUInt(0), nullptr); break;
        case 1: call(FF_GET_NUM_PARAMETERS, FFMixedFromUInt(0), nullptr); break;
        case 2: call(FF_GET_PARAMETER_TYPE, FFMixedFromUInt(index), nullptr); break;
        case 3: call(FF_GET_RANGE, FFMixedFromPointer(nullStruct ? nullptr : &range), nullptr); break;
        case 4: call(FF_GET_NUM_PARAMETER_ELEMENTS, FFMixedFromUInt(index), instance); break;
        case 5:
          call(FF_GET_PARAMETER_ELEMENT_VALUE, FFMixedFromPointer(nullStruct ? nullptr : &ev), instance);
          break;
        case 6:
          call(FF_SET_PARAMETER_ELEMENT_VALUE, FFMixedFromPointer(nullStruct ? nullptr : &sev), instance);
          break;
        case 7: call(FF_GET_PARAMETER_USAGE, FFMixedFromUInt(index), nullptr); break;
        case 8: call(FF_GET_PARAMETER_VISIBILITY, FFMixedFromUInt(index), nullptr); break;
        case 9:
          call(42, FFMixedFromPointer(nullStruct ? nullptr : &thumb), nullptr);
          if (!nullStruct && thumbPixels && thumb.width > 0 && thumb.height > 0) {
            pixels.resize(static_cast<size_t>(thumb.width) * thumb.height * 4);
            thumb.rgbaPixelBuffer = pixels.data();
            call(42, FFMixedFromPointer(&thumb), nullptr);
          }
          break;
        case 10: {
          const FFMixed r = call(FF_GET_PLUGIN_SHORT_NAME, FFMixedFromUInt(0), nullptr);
          hold(r, HeldText::Until::kForever, nullptr, FF_GET_PLUGIN_SHORT_NAME, 0);
          break;
        }
        default: {
          const FFMixed r = call(FF_GET_EXTENDED_INFO, FFMixedFromUInt(0), nullptr);
          if (LooksLikePointer(r)) {
            const auto* x = static_cast<const PluginExtendedInfoStruct*>(r.PointerValue);
            if (x->Description) hold(FFMixedFromPointer(x->Description), HeldText::Until::kForever, nullptr, 13, 0);
            if (x->About) hold(FFMixedFromPointer(x->About), HeldText::Until::kForever, nullptr, 13, 1);
          }
        }
      }
    } else if (op < 160) {
      // Codes with no structure behind them: retired, reserved, past the end
      // and anything at all, with plain values (a pointer-taking code never
      // gets a number it would have to follow).
      static const FFUInt32 kPlainCodes[] = {1, 3, 11, 12, 14, 43, 44, 47, 48, 49, 52, 60, 99, 1000};
      const uint8_t k = in.U8();
      FFUInt32 code = kPlainCodes[k % (sizeof kPlainCodes / sizeof kPlainCodes[0])];
      if (k >= 240) code = in.U32() | 0x10000u;
      call(code, FFMixedFromUInt(in.Size()), PickInstance(in, s));
    } else if (op < 162) {
      // The host unloads the description; prototype texts go with it.
      call(FF_DEINITIALISE, FFMixedFromUInt(0), nullptr);
      for (size_t i = 0; i < s.held.size();)
        if (s.held[i].until == HeldText::Until::kDeinitialise) s.held.erase(s.held.begin() + static_cast<long>(i));
        else ++i;
    } else if (op < 200) {
      // A host reads what it was given earlier.
      if (!s.held.empty()) checkHeld(s.held[in.U8() % s.held.size()]);
    } else {
      // Parameters set to ordinary values between frames, as a performer does.
      void* instance = PickInstance(in, s);
      SetParameterStruct sp{in.U8() % (s.numParams ? s.numParams : 1), FFMixedFromFloat(in.U8() / 128.0f)};
      if (sp.ParameterNumber < s.numParams && s.paramTypes[sp.ParameterNumber] != FF_TYPE_TEXT)
        call(FF_SET_PARAMETER, FFMixedFromPointer(&sp), instance);
    }
  }

  for (const HeldText& h : s.held) checkHeld(h);
  while (!s.live.empty()) deinstantiate(s.live.back());
  s.held.clear();
  s.freed.clear();
  const zhost::GlObjectCensus now = zhost::GlObjectCensus::Take();
  if (now != s.baseline) Stop("GL objects left after every instance went: " + now.Describe());
}

}  // namespace zfuzz
