// One run of the refusal sweep, in a process of its own so that a crash or a
// hang in one run cannot hide the next:
//
//   zyki_refusals_child <library> <kind> <k> <once|from> <reference file>
//
// kind is storage, framebuffer, compile or link; "none" is the reference run,
// which refuses nothing, writes its last frames to the reference file and
// lists every call it counted. A run instantiates the plug-in, draws the
// scene below with the driver refusing the k-th call of the kind (once, or
// from the k-th on), and de-instantiates it, checking after every call what a
// host may expect. Its lines for the test start with "@@ "; everything else on
// standard output is the plug-in's own log.
#include <GL/glew.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "host/GlContext.h"
#include "host/GlObjectCensus.h"
#include "host/GlStateCheck.h"
#include "host/HostFramebuffer.h"
#include "host/PluginHost.h"
#include "tests/support/FaultDriver.h"
#include "tests/support/SlowDriver.h"

namespace {

using ztest::FaultKind;

constexpr int kW = 160, kH = 90;
constexpr int kFrames = 40;
constexpr int kCompared = 4;  // the last frames, drawn with the last settings
// The field grid is this wide whatever the output: a refusal there may fail a frame.
constexpr int kFieldWidth = 480;

// The knobs turned before a frame. Labels: Motion_Mode 1 "Motion", Scope 1
// "Person", Render_Scale 3 "50%", Material 3 Solid, 7 Gas Fire.
struct Turn {
  int frame;
  const char* name;
  float value;
};
const Turn kTurns[] = {
    {0, "Motion_Mode", 1}, {0, "Inertia", 2}, {0, "Scope", 1},     {0, "Render_Scale", 3},
    {6, "Studio_3D", 1},   {16, "Debris", 1}, {16, "Material", 3}, {22, "Material", 7},
    {28, "Debris", 0},
};

// The subject holds still around the frames that make targets (the first,
// debris on): a target refused there is made a frame later, its temporal pass
// restarts a frame later, and that restart must reach the fault-free run's
// state before anything moves. (With the subject moving a restarted history
// is rightly another one.) The picture-size targets are made in the first
// frame with the field grid: a pass skipped later for want of one feeds the
// body physics one different frame, which its spring remembers far longer
// than a run lasts.
bool Still(int frame) { return frame < 6 || (frame >= 14 && frame < 20); }

// A keyed, checkered disc swinging left and right on transparency.
std::vector<uint8_t> Scene(int frame) {
  std::vector<uint8_t> p(static_cast<size_t>(kW) * kH * 4);
  int moved = 0;
  for (int f = 0; f < frame; ++f) moved += !Still(f);
  const float swing = static_cast<float>(moved);
  const float cx = 0.5f + 0.3f * std::sin(0.3f * swing);
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      const float dx = ((x + 0.5f) / kW - cx) * kW / kH, dy = (y + 0.5f) / kH - 0.5f;
      const bool body = dx * dx + dy * dy < 0.07f;
      const float g = 0.35f + 0.5f * static_cast<float>((x / 4 + y / 6) % 2);
      uint8_t* o = &p[(static_cast<size_t>(y) * kW + x) * 4];
      o[0] = body ? static_cast<uint8_t>(255 * g) : 0;
      o[1] = body ? static_cast<uint8_t>(204 * g) : 0;
      o[2] = body ? static_cast<uint8_t>(153 * g) : 0;
      o[3] = body ? 255 : 0;
    }
  return p;
}

struct Run {
  explicit Run(ztest::FaultDriver& d) : driver(d) {}
  ztest::FaultDriver& driver;
  bool single = false;
  std::vector<std::string> findings, fallbacks;
  std::vector<ztest::Refusal> all;
  int hostErrorsSet = 0;
  std::vector<std::string> during;  // the host call of each journal entry

  void Finding(const std::string& s) {
    if (findings.size() < 20) findings.push_back(s);
  }

  // A field-grid target's storage or framebuffer: the one refusal that may fail a frame.
  static bool HitsFieldGrid(const std::vector<ztest::Refusal>& rs) {
    for (const ztest::Refusal& r : rs)
      if ((r.kind == FaultKind::kStorage || r.kind == FaultKind::kFramebuffer) && r.width == kFieldWidth) return true;
    return false;
  }
  static bool HitsPrograms(const std::vector<ztest::Refusal>& rs) {
    for (const ztest::Refusal& r : rs)
      if (r.kind == FaultKind::kCompile || r.kind == FaultKind::kLink) return true;
    return false;
  }

  // One plug-in call as a host makes it: its state set, a GL error of its own
  // left pending on every other call, and afterwards that error still there,
  // none of the plug-in's, and the state as it was.
  std::vector<ztest::Refusal> Call(const std::string& what, uint32_t fbo, const std::function<void()>& call) {
    const zhost::HostGlState host = zhost::PrepareHostState(fbo, 0, 0, kW, kH);
    while (glGetError() != GL_NO_ERROR) {
    }
    const bool hostError = (hostErrorsSet++ % 2) == 1;
    if (hostError) glEnable(0x0BAD);  // not a capability: the host's own mistake
    driver.Arm(true);
    call();
    driver.Arm(false);
    std::vector<ztest::Refusal> refused = driver.TakeRefusals();
    during.resize(driver.Journal().size(), what);
    all.insert(all.end(), refused.begin(), refused.end());
    std::vector<GLenum> errors;
    for (GLenum e; errors.size() < 8 && (e = glGetError()) != GL_NO_ERROR;) errors.push_back(e);
    // Where something of ours was refused the plug-in may have read the host's error away with its own.
    const bool hostErrorMayGo = !refused.empty();
    if (hostError) {
      const auto it = std::find(errors.begin(), errors.end(), static_cast<GLenum>(GL_INVALID_ENUM));
      if (it != errors.end()) errors.erase(it);
      else if (!hostErrorMayGo) Finding(what + ": the host's pending error was read away");
    }
    for (GLenum e : errors) {
      char b[64];
      std::snprintf(b, sizeof b, ": GL error 0x%x left pending", e);
      Finding(what + b);
    }
    const std::string state = zhost::CheckHostState(host);
    if (!state.empty()) Finding(what + ": host state " + state);
    return refused;
  }
};

std::string Join(const std::vector<ztest::Refusal>& rs) {
  std::string s;
  for (size_t i = 0; i < rs.size() && i < 4; ++i) s += (i ? ", " : "") + rs[i].Describe();
  if (rs.size() > 4) s += ", ... (" + std::to_string(rs.size()) + ")";
  return s;
}

bool ParseKind(const std::string& s, FaultKind* kind) {
  for (int k = 0; k < ztest::kFaultKinds; ++k)
    if (s == ztest::FaultKindName(static_cast<FaultKind>(k))) {
      *kind = static_cast<FaultKind>(k);
      return true;
    }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 6) {
    std::fprintf(stderr, "usage: %s <library> <kind|none> <k> <once|from> <reference file>\n", argv[0]);
    return 2;
  }
  const std::string kindName = argv[2], mode = argv[4], referencePath = argv[5];
  const int k = std::atoi(argv[3]);
  const bool reference = kindName == "none";
  FaultKind kind = FaultKind::kStorage;
  if (!reference && !ParseKind(kindName, &kind)) return 2;

  std::string error;
  auto context = zhost::GlContext::Create(&error);
  if (!context) {
    std::printf("@@ finding: GL context: %s\n", error.c_str());
    return 1;
  }
  auto lib = zhost::PluginLibrary::Load(argv[1], &error);
  if (!lib) {
    std::printf("@@ finding: load: %s\n", error.c_str());
    return 1;
  }
  ztest::LoadPluginEntryPoints(*lib);
  const std::vector<zhost::ParamInfo> params = lib->DescribeParameters();

  zhost::HostFramebuffer output(kW, kH);
  zhost::HostTexture input(kW, kH);
  while (glGetError() != GL_NO_ERROR) {
  }
  const zhost::GlObjectCensus before = zhost::GlObjectCensus::Take();

  ztest::FaultDriver driver;
  if (!reference) driver.FailAt(kind, k, mode == "from");
  Run run(driver);
  run.single = !reference && mode == "once";

  FFInstanceID instance = nullptr;
  std::vector<ztest::Refusal> refused = run.Call("instantiation", output.fbo(), [&] {
    instance = lib->Instantiate(kW, kH);
  });
  std::vector<uint8_t> last;  // the compared frames, one after the other
  int failedFrames = 0;
  if (!instance) {
    if (!Run::HitsPrograms(refused))
      run.Finding("instantiation failed after refusing " + (refused.empty() ? std::string("nothing") : Join(refused)));
  } else {
    for (int frame = 0; frame < kFrames; ++frame) {
      for (const Turn& t : kTurns) {
        if (t.frame != frame) continue;
        const int index = zhost::FindParameter(params, t.name);
        if (index < 0) run.Finding(std::string("no parameter ") + t.name);
        else lib->SetFloat(instance, static_cast<uint32_t>(index), t.value);
      }
      lib->SetTime(instance, frame / 60.0);
      const std::vector<uint8_t> scene = Scene(frame);
      input.Upload(scene.data(), kW, kH);
      output.Clear(0, 0, 0, 0);
      FFResult r = FF_FAIL;
      const std::string what = "frame " + std::to_string(frame);
      refused = run.Call(what, output.fbo(), [&] {
        r = lib->Process(instance, input.name(), kW, kH, kW, kH, output.fbo());
      });
      if (r != FF_SUCCESS) {
        ++failedFrames;
        if (!Run::HitsFieldGrid(refused))
          run.Finding(what + " failed after refusing " + (refused.empty() ? std::string("nothing") : Join(refused)));
        continue;
      }
      const std::vector<uint8_t> pixels = output.Read();
      int invalid = 0;
      for (size_t i = 0; i < pixels.size(); i += 4)
        invalid += pixels[i] > pixels[i + 3] || pixels[i + 1] > pixels[i + 3] || pixels[i + 2] > pixels[i + 3];
      if (invalid) run.Finding(what + ": " + std::to_string(invalid) + " pixels not premultiplied");
      if (frame >= kFrames - kCompared) last.insert(last.end(), pixels.begin(), pixels.end());
    }
    FFResult released = FF_FAIL;
    run.Call("de-instantiation", output.fbo(), [&] { released = lib->Deinstantiate(instance); });
    if (released != FF_SUCCESS) run.Finding("de-instantiation failed");
  }
  const zhost::GlObjectCensus after = zhost::GlObjectCensus::Take();
  if (after != before) run.Finding("GL objects left: " + after.Describe() + " (before: " + before.Describe() + ")");

  if (reference) {
    std::ofstream(referencePath, std::ios::binary).write(reinterpret_cast<const char*>(last.data()),
                                                         static_cast<std::streamsize>(last.size()));
    std::printf("@@ calls");
    for (int c = 0; c < ztest::kFaultKinds; ++c) std::printf(" %d", driver.Calls(static_cast<FaultKind>(c)));
    std::printf("\n");
    const std::vector<ztest::Refusal>& journal = driver.Journal();
    for (size_t i = 0; i < journal.size(); ++i)
      std::printf("@@ call %s in %s\n", journal[i].Describe().c_str(), run.during[i].c_str());
    if (failedFrames) run.Finding(std::to_string(failedFrames) + " frames failed");
  } else if (run.single && instance) {
    // Programs are built at GL initialisation or on first need; one that
    // failed to build without failing the instantiation was built on need,
    // and its fallback stays until GL is initialised again.
    const bool programsRefused = Run::HitsPrograms(run.all);
    std::ifstream in(referencePath, std::ios::binary);
    const std::vector<uint8_t> expected((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (expected.size() != last.size()) {
      run.Finding("last frames: " + std::to_string(last.size() / (4 * kW * kH)) + " drawn, reference has " +
                  std::to_string(expected.size() / (4 * kW * kH)));
    } else {
      int differ = 0, worst = 0;
      for (size_t i = 0; i < last.size(); i += 4) {
        int d = 0;
        for (int c = 0; c < 4; ++c) d = std::max(d, std::abs(int(last[i + c]) - int(expected[i + c])));
        differ += d > 0;
        worst = std::max(worst, d);
      }
      if (differ) {
        char b[160];
        std::snprintf(b, sizeof b, "last frames differ from the fault-free run's: %.2f %% of pixels, by up to %d/255",
                      100.0 * differ / (last.size() / 4), worst);
        // A program built on first need that failed stays on its fallback.
        if (programsRefused) run.fallbacks.push_back(b + std::string(" (refused: ") + Join(run.all) + ")");
        else run.findings.push_back(b);
      }
    }
  }
  if (!run.all.empty()) std::printf("@@ refused %s\n", Join(run.all).c_str());
  for (const std::string& f : run.fallbacks) std::printf("@@ fallback: %s\n", f.c_str());
  for (const std::string& f : run.findings) std::printf("@@ finding: %s\n", f.c_str());
  std::printf("@@ done\n");
  std::fflush(stdout);
  return run.findings.empty() ? 0 : 1;
}
