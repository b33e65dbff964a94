#include "ffgl/PendingProgram.h"

#include <GL/glew.h>

#include <cstring>
#include <utility>

namespace ffglex {

namespace {

// GL_COMPLETION_STATUS_KHR and _ARB share the value.
constexpr GLenum kCompletionStatus = 0x91B1;

bool g_completeAtStart = false;

// Compares whole names, so an extension whose name merely begins with this one does not match. A
// null entry from the driver is skipped.
bool HasExtension(const char* name) {
  GLint count = 0;
  glGetIntegerv(GL_NUM_EXTENSIONS, &count);
  for (GLint i = 0; i < count; ++i) {
    const auto* ext = reinterpret_cast<const char*>(glGetStringi(GL_EXTENSIONS, static_cast<GLuint>(i)));
    if (ext && std::strcmp(ext, name) == 0) return true;
  }
  return false;
}

// Only once the driver reported the program complete, which it does after
// both stages are done.
bool StageCompiled(GLuint shader, const char* heading) {
  GLint ok = GL_FALSE;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (ok == GL_TRUE) return true;
  WriteShaderLog(heading, ShaderInfoLog(shader));
  return false;
}

}  // namespace

bool ContextCompilesInBackground() {
  // Neither extension's thread count is touched: the host's context keeps the
  // value the host chose (the drivers' default lets them pick).
  return HasExtension("GL_KHR_parallel_shader_compile") || HasExtension("GL_ARB_parallel_shader_compile");
}

void PendingProgram::CompleteAtStartForTesting(bool on) { g_completeAtStart = on; }
bool PendingProgram::CompleteAtStart() { return g_completeAtStart; }

PendingProgram::~PendingProgram() { Release(); }

// The source goes back to idle, so it never reports a link or program that it no longer holds.
PendingProgram::PendingProgram(PendingProgram&& o) noexcept
    : state_(std::exchange(o.state_, State::kIdle)),
      vertex_(std::move(o.vertex_)),
      fragment_(std::move(o.fragment_)),
      linking_(std::move(o.linking_)),
      program_(std::move(o.program_)) {}

PendingProgram& PendingProgram::operator=(PendingProgram&& o) noexcept {
  if (this != &o) {
    // Frees the objects held here before taking over the others; without the self check, a
    // self-move would destroy them.
    Release();
    state_ = std::exchange(o.state_, State::kIdle);
    vertex_ = std::move(o.vertex_);
    fragment_ = std::move(o.fragment_);
    linking_ = std::move(o.linking_);
    program_ = std::move(o.program_);
  }
  return *this;
}

void PendingProgram::Start(const std::string& vertexText, const std::string& fragmentText, bool background) {
  Release();
  if (!background || g_completeAtStart) {
    // The driver builds it here and now; GlProgram logs a failure.
    state_ = program_.Compile(vertexText, fragmentText) ? State::kLinked : State::kFailed;
    return;
  }
  vertex_ = StartStageCompile(GL_VERTEX_SHADER, vertexText);
  fragment_ = StartStageCompile(GL_FRAGMENT_SHADER, fragmentText);
  if (vertex_ && fragment_) linking_ = StartLink(vertex_, fragment_);
  if (!linking_) return Fail();
  state_ = State::kLinking;
}

void PendingProgram::FinishLink() {
  GLint ok = GL_FALSE;
  glGetProgramiv(linking_.name(), GL_LINK_STATUS, &ok);
  if (ok != GL_TRUE) {
    // One entry: the stage that failed, or the link when both compiled.
    if (StageCompiled(vertex_.name(), kVertexShaderError) && StageCompiled(fragment_.name(), kFragmentShaderError))
      WriteShaderLog(kProgramLinkError, ProgramInfoLog(linking_.name()));
    return Fail();
  }
  glDetachShader(linking_.name(), vertex_.name());
  glDetachShader(linking_.name(), fragment_.name());
  DeleteStages();
  if (!program_.Adopt(std::move(linking_))) {
    WriteShaderLog(kProgramLinkError, kUniformsUnreadable);
    return Fail();
  }
  state_ = State::kLinked;
}

// The call that sees completion also finishes the link, so it can already return true.
bool PendingProgram::Poll() {
  if (state_ == State::kLinking) {
    GLint done = GL_FALSE;
    glGetProgramiv(linking_.name(), kCompletionStatus, &done);
    if (done == GL_TRUE) FinishLink();
  }
  return state_ == State::kLinked;
}

void PendingProgram::Fail() {
  DeleteStages();
  linking_.Reset();
  state_ = State::kFailed;
}

void PendingProgram::DeleteStages() {
  vertex_.Reset();
  fragment_.Reset();
}

void PendingProgram::Release() {
  DeleteStages();
  linking_.Reset();
  program_.Release();
  state_ = State::kIdle;
}

}  // namespace ffglex
