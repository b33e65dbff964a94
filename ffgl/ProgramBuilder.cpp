#include "ffgl/ProgramBuilder.h"

#include <GL/glew.h>

#include <vector>

#include "ffgl/GlObject.h"
#include "ffgl/DrawPath.h"
#include "ffgl/OwnGlErrors.h"
#include "ffgl/ScreenQuad.h"
#include "ffgl/TransferFormat.h"
#include "platform/TextureSize.h"

namespace ffglex {

namespace {

int g_buildingInLibrary = 0;

constexpr const char* kBrokenFragment = "#version 410 core\nvoid main() { broken }\n";

bool PowerOfTwo(int32_t n) { return n > 0 && (n & (n - 1)) == 0; }

// A side as small as can be that keeps the real side's power-of-two-ness.
GLsizei LookAlikeSide(int32_t side) {
  if (side <= 0) return 3;
  if (PowerOfTwo(side)) return side < 4 ? side : 4;
  return side < 3 ? side : 3;
}

// Empty when the driver did not make its storage (its error cleared): a
// warm-up on a texture without storage would warm nothing the real draw uses.
TextureObject LookAlikeTexture(uint32_t format, int32_t w, int32_t h) {
  TextureObject texture = MakeTexture();
  if (!texture) return texture;
  const GLsizei side[2] = {LookAlikeSide(w), LookAlikeSide(h)};
  bool made = true;
  {
    TextureSetupBinding bind(texture.name());
    const UnpackBufferAside aside;
    glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(format), side[0], side[1], 0, TransferFormat(format),
                 TransferType(format), nullptr);
    // The sampling state of every render target the passes read.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    int madeWidth = 0, madeHeight = 0;
    // Where the GL cannot tell, the framebuffer's completeness judges the target alone.
    if (zyk::platform::BoundTextureSize(&madeWidth, &madeHeight))
      made = madeWidth == side[0] && madeHeight == side[1];
  }
  if (!made) {
    texture.Reset();
    ClearOwnGlErrors("a warm-up's look-alike texture got no storage");
  }
  return texture;
}

const DrawShape::Input* FindInput(const DrawShape& shape, const std::string& sampler) {
  for (const DrawShape::Input& in : shape.inputs)
    if (in.sampler == sampler) return &in;
  return nullptr;
}

// The program's first draw: every sampler the shape binds on a look-alike
// texture on its unit, into a look-alike target, through the draw path like
// every real draw. Everything made here is gone afterwards.
void FirstDrawInto(const GlProgram& program, const DrawShape& shape, uint32_t targetFormat, int32_t samples,
                   const ScreenQuad& quad) {
  const std::vector<std::string>& samplers = program.Sampler2DNames();
  struct Placed {
    std::string sampler;
    uint32_t unit;
    TextureObject texture;
  };
  std::vector<Placed> placed;
  uint32_t nextUnit = 0;
  for (const std::string& s : samplers) {
    const DrawShape::Input* in = FindInput(shape, s);
    if (!in && shape.onlyListed) continue;
    const uint32_t unit = in && in->unit >= 0 ? static_cast<uint32_t>(in->unit) : nextUnit++;
    if (unit >= kMaxDrawTextures) return;
    if (in && in->format == 0) continue;  // left unbound, as the real draw leaves it
    placed.push_back({s, unit, in ? LookAlikeTexture(in->format, in->width, in->height) : LookAlikeTexture(GL_RGBA8, 0, 0)});
    if (!placed.back().texture) return;
  }
  // A multisampled destination is a renderbuffer, the one multisampled
  // colour buffer every GL and WebGL 2 can make.
  const bool multisampled = samples > 1;
  const TextureObject target = multisampled ? TextureObject() : LookAlikeTexture(targetFormat, 3, 3);
  if (!multisampled && !target) return;
  RenderbufferObject multisampledTarget;
  if (multisampled) {
    multisampledTarget = MakeRenderbuffer();
    RenderbufferStorage(multisampledTarget.name(), targetFormat, 3, 3, samples);
  }
  const FramebufferObject framebuffer = MakeFramebuffer();
  GLenum status = 0;
  {
    FramebufferSetupBinding bind(framebuffer.name());
    if (multisampled)
      glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, multisampledTarget.name());
    else
      glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, target.name(), 0);
    status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
  }
  if (status != GL_FRAMEBUFFER_COMPLETE) {
    // A multisampled look-alike whose storage was refused shows here.
    ClearOwnGlErrors("a warm-up's look-alike framebuffer is not complete");
    return;
  }
  DrawDescription d;
  d.Into(framebuffer.name(), 3, 3);
  d.program = &program;
  d.quad = &quad;
  for (const Placed& p : placed) d.Add(p.unit, p.texture.name());
  Draw(d, [&](const GlProgram& p) {
    for (const Placed& in : placed) p.SetInt(in.sampler.c_str(), static_cast<int>(in.unit));
  });
  // Every sampler back on unit 0, where a linked program starts: a real draw
  // that leaves one unset (a field that is absent) finds it as it would have
  // without the warm-up.
  auto samplersToUnitZero = [&] {
    UseProgram(program.name());
    for (const Placed& in : placed) program.SetInt(in.sampler.c_str(), 0);
  };
  if (CurrentBindings().known) {
    samplersToUnitZero();
  } else {
    HostStateGuard standalone;  // outside a host call: the program binding goes back too
    samplersToUnitZero();
  }
  // The look-alikes go now: no unit may keep a name that is about to be deleted.
  UnbindUsedUnits();
}

bool MayReadHostInput(const DrawShape& shape) {
  for (const DrawShape::Input& in : shape.inputs)
    if (in.orHostInput) return true;
  return false;
}

// One first draw per destination and per input format the real draws use.
void FirstDraw(const GlProgram& program, const DrawShape& shape, const HostFormats& host, const ScreenQuad& quad) {
  // Whatever a picture input reads, the smoothed copy or the host's own
  // texture, it has the host input's size.
  DrawShape sized = shape;
  for (DrawShape::Input& in : sized.inputs) {
    if (!in.orHostInput || host.inputWidth <= 0) continue;
    in.width = host.inputWidth;
    in.height = host.inputHeight;
  }
  DrawShape onHostInput = sized;
  bool hostInputDiffers = false;
  for (DrawShape::Input& in : onHostInput.inputs) {
    if (!in.orHostInput || in.format == 0 || in.format == host.input) continue;
    in.format = host.input;
    hostInputDiffers = true;
  }
  struct Destination {
    uint32_t format;
    int32_t samples;
  };
  const bool intoHost = shape.targetFormat == kHostFramebufferFormat;
  const Destination first = intoHost ? Destination{host.framebuffer, host.samples} : Destination{shape.targetFormat, 0};
  const Destination other = {shape.otherTargetFormat, 0};
  const bool otherDiffers = other.format != 0 && (other.format != first.format || first.samples > 1);
  for (const Destination& d : {first, otherDiffers ? other : Destination{0, 0}}) {
    if (d.format == 0) continue;
    FirstDrawInto(program, sized, d.format, d.samples, quad);
    if (hostInputDiffers) FirstDrawInto(program, onHostInput, d.format, d.samples, quad);
  }
}

// The sized format of the colour buffer the bound draw framebuffer draws into;
// 0 when the driver cannot say.
uint32_t BoundDrawColourFormat(bool defaultFramebuffer) {
  const GLenum defaultColour = CurrentContextIsEs() ? GL_BACK : GL_BACK_LEFT;
  const GLenum attachment = defaultFramebuffer ? defaultColour : GL_COLOR_ATTACHMENT0;
  // A context without a default framebuffer (a surfaceless one) has nothing to ask about.
  if (glCheckFramebufferStatus(GL_DRAW_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) return 0;
  GLint type = GL_NONE;
  glGetFramebufferAttachmentParameteriv(GL_DRAW_FRAMEBUFFER, attachment, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE, &type);
  if (type == GL_NONE) return 0;
  GLint component = GL_NONE, red = 0, alpha = 0, encoding = GL_LINEAR;
  glGetFramebufferAttachmentParameteriv(GL_DRAW_FRAMEBUFFER, attachment, GL_FRAMEBUFFER_ATTACHMENT_COMPONENT_TYPE,
                                        &component);
  glGetFramebufferAttachmentParameteriv(GL_DRAW_FRAMEBUFFER, attachment, GL_FRAMEBUFFER_ATTACHMENT_RED_SIZE, &red);
  glGetFramebufferAttachmentParameteriv(GL_DRAW_FRAMEBUFFER, attachment, GL_FRAMEBUFFER_ATTACHMENT_ALPHA_SIZE, &alpha);
  glGetFramebufferAttachmentParameteriv(GL_DRAW_FRAMEBUFFER, attachment, GL_FRAMEBUFFER_ATTACHMENT_COLOR_ENCODING,
                                        &encoding);
  if (component == GL_FLOAT && red == 32) return GL_RGBA32F;
  if (component == GL_FLOAT && red == 16) return GL_RGBA16F;
  if (component == GL_FLOAT && red == 11) return GL_R11F_G11F_B10F;
  if (component != GL_UNSIGNED_NORMALIZED) return 0;
  if (encoding == GL_SRGB) return GL_SRGB8_ALPHA8;
  if (red == 16) return GL_RGBA16;
  if (red == 10) return GL_RGB10_A2;
  if (red == 8) return alpha == 8 ? GL_RGBA8 : GL_RGB8;
  return 0;
}

}  // namespace

void ProgramBuilder::Initialise() {
  Release();
  background_ = ContextCompilesInBackground();
  initialised_ = initialising_ = true;
}

void ProgramBuilder::SetStage(Entry& e, Stage s) {
  g_buildingInLibrary += (CountsAsBuilding(s) ? 1 : 0) -
                         (CountsAsBuilding(e.stage) ? 1 : 0);
  e.stage = s;
}

void ProgramBuilder::Start(const std::string& key, const std::string& vertexText, const std::string& fragmentText,
                           DrawShape shape, bool sameAsFallback) {
  if (Started(key)) return;
  Entry& e = entries_[key];
  ++g_buildingInLibrary;
  e.shape = std::move(shape);
  e.order = starts_++;
  e.sameAsFallback = sameAsFallback;
  e.stage = Stage::kQueued;
  const bool broken = !brokenPrefix_.empty() && key.compare(0, brokenPrefix_.size(), brokenPrefix_) == 0;
  e.vertexText = vertexText;
  e.fragmentText = broken ? std::string(kBrokenFragment) : fragmentText;
  if (!initialised_ || PendingProgram::CompleteAtStart()) {
    // A builder outside an instance (a pass driven on its own), or a run whose
    // programs are ready from the start: built and used at once.
    StartNow(e);
    if (e.stage == Stage::kLinked) SetStage(e, Stage::kReady);
    return;
  }
  if (initialising_) StartNow(e);
}

void ProgramBuilder::StartNow(Entry& e) {
  e.program.Start(e.vertexText, e.fragmentText, background_);
  e.vertexText.clear();
  e.vertexText.shrink_to_fit();
  e.fragmentText.clear();
  e.fragmentText.shrink_to_fit();
  SetStage(e, e.program.Failed() ? Stage::kFailed : e.program.Linked() ? Stage::kLinked : Stage::kBuilding);
}

ProgramBuilder::Entry* ProgramBuilder::First(Stage s) {
  Entry* first = nullptr;
  for (auto& [key, e] : entries_)
    if (e.stage == s && (!first || e.DrawsBefore(*first))) first = &e;
  return first;
}

const GlProgram* ProgramBuilder::Ready(std::string_view key) const {
  const auto it = entries_.find(key);
  return it != entries_.end() && it->second.stage == Stage::kReady ? &it->second.program.program() : nullptr;
}

bool ProgramBuilder::Failed(std::string_view key) const {
  const auto it = entries_.find(key);
  return it != entries_.end() && it->second.stage == Stage::kFailed;
}

void ProgramBuilder::Poll(const ScreenQuad& quad) {
  for (auto& [key, e] : entries_) {
    if (e.stage != Stage::kBuilding) continue;
    if (e.program.Poll()) SetStage(e, Stage::kLinked);
    if (e.program.Failed()) SetStage(e, Stage::kFailed);
  }
  if (Entry* linked = First(Stage::kLinked)) {
    FirstDraw(linked->program.program(), linked->shape, host_, quad);
    SetStage(*linked, Stage::kReady);
    return;
  }
  if (Entry* queued = First(Stage::kQueued)) StartNow(*queued);
}

void ProgramBuilder::FirstDrawsAtInitialisation(const ScreenQuad& quad) {
  initialising_ = false;
  for (auto& [key, e] : entries_) {
    if (e.stage == Stage::kBuilding) {
      if (e.program.Poll()) SetStage(e, Stage::kLinked);
      if (e.program.Failed()) SetStage(e, Stage::kFailed);
    }
    if (e.stage != Stage::kLinked) continue;
    FirstDraw(e.program.program(), e.shape, host_, quad);
    SetStage(e, Stage::kReady);
  }
}

void ProgramBuilder::WarmNow(const GlProgram& program, const DrawShape& shape, const ScreenQuad& quad,
                             const HostFormats& host) {
  if (program.name()) FirstDraw(program, shape, host, quad);
}

bool ProgramBuilder::LearnHostFramebuffer(uint32_t hostInput, int32_t inputWidth, int32_t inputHeight) {
  if (hostLearned_) return false;
  hostLearned_ = true;
  const KnownBindings& b = CurrentBindings();
  if (!b.known) return false;
  const HostFormats before = host_;
  if (hostInput) {
    int input = 0;
    {
      TextureSetupBinding bind(hostInput);
      zyk::platform::BoundTextureInternalFormat(&input);
    }
    if (input > 0) host_.input = static_cast<uint32_t>(input);
    host_.inputWidth = inputWidth;
    host_.inputHeight = inputHeight;
  }
  BindHostDrawFramebuffer();
  const uint32_t format = BoundDrawColourFormat(b.hostDrawFramebuffer == 0);
  if (format == 0) {
    WriteShaderLog("Host framebuffer",
                   "its colour format cannot be read; programs are warmed for GL_RGBA8 and may finish "
                   "compiling at their first draw into it");
  } else {
    host_.framebuffer = format;
    GLint samples = 0;
    glGetIntegerv(GL_SAMPLES, &samples);
    host_.samples = samples > 1 ? samples : 0;
  }
  // Look-alikes of an unknown size have sides that are not powers of two.
  return host_.input != before.input || host_.framebuffer != before.framebuffer || host_.samples != before.samples ||
         PowerOfTwo(host_.inputWidth) || PowerOfTwo(host_.inputHeight);
}

void ProgramBuilder::WarmHostTargetsAgain(const ScreenQuad& quad) {
  for (auto& [key, e] : entries_)
    if (e.stage == Stage::kReady && (e.shape.targetFormat == kHostFramebufferFormat || MayReadHostInput(e.shape)))
      FirstDraw(e.program.program(), e.shape, host_, quad);
}

void ProgramBuilder::Forget(std::string_view key) {
  const auto it = entries_.find(key);
  if (it == entries_.end()) return;
  SetStage(it->second, Stage::kReady);
  entries_.erase(it);
}

void ProgramBuilder::Release() {
  for (auto& [key, e] : entries_) SetStage(e, Stage::kReady);
  entries_.clear();
  initialised_ = initialising_ = false;
}

int ProgramBuilder::Building() const {
  int n = 0;
  for (const auto& [key, e] : entries_) n += CountsAsBuilding(e.stage) ? 1 : 0;
  return n;
}

int ProgramBuilder::BuildingInLibrary() { return g_buildingInLibrary; }

}  // namespace ffglex
