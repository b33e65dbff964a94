#include "ffgl/PendingProgram.h"

#include <GL/glew.h>

#include <cstring>
#include <utility>

namespace ffglex {

namespace {

// GL_COMPLETION_STATUS_KHR and _ARB share the value.
constexpr GLenum kCompletionStatus = 0x91B1;

bool g_completeAtStart = false;

bool HasExtension(const char* name) {
  GLint count = 0;
  glGetIntegerv(GL_NUM_EXTENSIONS, &count);
  for (GLint i = 0; i < count; ++i) {
    const auto* ext = reinterpret_cast<const char*>(glGetStringi(GL_EXTENSIONS, static_cast<GLuint>(i)));
    if (ext && std::strcmp(ext, name) == 0) return true;
  }
  return false;
}

GLuint StartStage(GLenum stage, const std::string& text) {
  GLuint shader = glCreateShader(stage);
  if (!shader) return 0;
  const std::string source = ShaderTextForCurrentContext(text);
  const char* src = source.c_str();
  glShaderSource(shader, 1, &src, nullptr);
  glCompileShader(shader);
  return shader;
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

PendingProgram::PendingProgram(PendingProgram&& o) noexcept
    : state_(std::exchange(o.state_, State::kIdle)),
      vertex_(std::exchange(o.vertex_, 0u)),
      fragment_(std::exchange(o.fragment_, 0u)),
      linking_(std::exchange(o.linking_, 0u)),
      program_(std::move(o.program_)) {}

PendingProgram& PendingProgram::operator=(PendingProgram&& o) noexcept {
  if (this != &o) {
    Release();
    state_ = std::exchange(o.state_, State::kIdle);
    vertex_ = std::exchange(o.vertex_, 0u);
    fragment_ = std::exchange(o.fragment_, 0u);
    linking_ = std::exchange(o.linking_, 0u);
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
  vertex_ = StartStage(GL_VERTEX_SHADER, vertexText);
  fragment_ = StartStage(GL_FRAGMENT_SHADER, fragmentText);
  linking_ = vertex_ && fragment_ ? glCreateProgram() : 0u;
  if (!linking_) return Fail();
  glAttachShader(linking_, vertex_);
  glAttachShader(linking_, fragment_);
  glBindAttribLocation(linking_, 0, "vPosition");
  glBindAttribLocation(linking_, 1, "vUV");
  glLinkProgram(linking_);
  state_ = State::kLinking;
}

void PendingProgram::FinishLink() {
  GLint ok = GL_FALSE;
  glGetProgramiv(linking_, GL_LINK_STATUS, &ok);
  if (ok != GL_TRUE) {
    // One entry: the stage that failed, or the link when both compiled.
    if (StageCompiled(vertex_, "Vertex Shader error:") && StageCompiled(fragment_, "Fragment Shader error:"))
      WriteShaderLog("Program link error:", ProgramInfoLog(linking_));
    return Fail();
  }
  glDetachShader(linking_, vertex_);
  glDetachShader(linking_, fragment_);
  DeleteStages();
  program_.Adopt(std::exchange(linking_, 0u));
  state_ = State::kLinked;
}

bool PendingProgram::Poll() {
  if (state_ == State::kLinking) {
    GLint done = GL_FALSE;
    glGetProgramiv(linking_, kCompletionStatus, &done);
    if (done == GL_TRUE) FinishLink();
  }
  return state_ == State::kLinked;
}

void PendingProgram::Fail() {
  DeleteStages();
  if (linking_) glDeleteProgram(std::exchange(linking_, 0u));
  state_ = State::kFailed;
}

void PendingProgram::DeleteStages() {
  if (vertex_) glDeleteShader(std::exchange(vertex_, 0u));
  if (fragment_) glDeleteShader(std::exchange(fragment_, 0u));
}

void PendingProgram::Release() {
  DeleteStages();
  if (linking_) glDeleteProgram(std::exchange(linking_, 0u));
  program_.Release();
  state_ = State::kIdle;
}

}  // namespace ffglex
