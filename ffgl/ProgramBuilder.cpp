#include "ffgl/ProgramBuilder.h"

#include <GL/glew.h>

#include <vector>

#include "ffgl/GlObject.h"
#include "ffgl/DrawPath.h"
#include "ffgl/ScreenQuad.h"
#include "ffgl/TransferFormat.h"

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

TextureObject LookAlikeTexture(uint32_t format, int32_t w, int32_t h) {
  TextureObject texture = MakeTexture();
  if (!texture) return texture;
  TextureSetupBinding bind(texture.name());
  glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(format), LookAlikeSide(w), LookAlikeSide(h), 0,
               TransferFormat(format), TransferType(format), nullptr);
  // The sampling state of every render target the passes read.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  return texture;
}

const DrawShape::Input* FindInput(const DrawShape& shape, const std::string& sampler) {
  for (const DrawShape::Input& in : shape.inputs)
    if (in.sampler == sampler) return &in;
  return nullptr;
}

// The program's samplers, by name, as the linked program lists them.
std::vector<std::string> SamplerNames(GLuint program) {
  GLint count = 0, longest = 0;
  glGetProgramiv(program, GL_ACTIVE_UNIFORMS, &count);
  glGetProgramiv(program, GL_ACTIVE_UNIFORM_MAX_LENGTH, &longest);
  std::vector<std::string> names;
  std::vector<GLchar> name(static_cast<size_t>(longest > 0 ? longest : 1) + 1);
  for (GLint i = 0; i < count; ++i) {
    GLint size = 0;
    GLenum type = 0;
    GLsizei length = 0;
    glGetActiveUniform(program, static_cast<GLuint>(i), static_cast<GLsizei>(name.size()), &length, &size, &type,
                       name.data());
    if (type == GL_SAMPLER_2D) names.emplace_back(name.data(), static_cast<size_t>(length));
  }
  return names;
}

// The program's first draw: every sampler on a look-alike texture, into a
// look-alike target, through the draw path like every real draw. Everything
// made here is gone afterwards.
void FirstDraw(const GlProgram& program, const DrawShape& shape, const ScreenQuad& quad) {
  const std::vector<std::string> samplers = SamplerNames(program.name());
  std::vector<TextureObject> textures;
  for (const std::string& s : samplers) {
    const DrawShape::Input* in = FindInput(shape, s);
    textures.push_back(in ? LookAlikeTexture(in->format, in->width, in->height) : LookAlikeTexture(GL_RGBA8, 0, 0));
  }
  const TextureObject target = LookAlikeTexture(shape.targetFormat, 3, 3);
  const FramebufferObject framebuffer = MakeFramebuffer();
  GLenum status = 0;
  {
    FramebufferSetupBinding bind(framebuffer.name());
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, target.name(), 0);
    status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
  }
  if (status != GL_FRAMEBUFFER_COMPLETE || textures.size() > kMaxDrawTextures) return;
  DrawDescription d;
  d.Into(framebuffer.name(), 3, 3);
  d.program = &program;
  d.quad = &quad;
  for (size_t i = 0; i < textures.size(); ++i) d.Add(static_cast<uint32_t>(i), textures[i].name());
  Draw(d, [&](const GlProgram& p) {
    for (size_t i = 0; i < samplers.size(); ++i) p.SetInt(samplers[i].c_str(), static_cast<int>(i));
  });
  // Every sampler back on unit 0, where a linked program starts: a real draw
  // that leaves one unset (a field that is absent) finds it as it would have
  // without the warm-up.
  auto samplersToUnitZero = [&] {
    UseProgram(program.name());
    for (const std::string& s : samplers) program.SetInt(s.c_str(), 0);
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
    FirstDraw(linked->program.program(), linked->shape, quad);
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
    FirstDraw(e.program.program(), e.shape, quad);
    SetStage(e, Stage::kReady);
  }
}

void ProgramBuilder::WarmNow(const GlProgram& program, const DrawShape& shape, const ScreenQuad& quad) {
  if (program.name()) FirstDraw(program, shape, quad);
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
