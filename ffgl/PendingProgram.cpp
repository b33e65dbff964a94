#include "ffgl/PendingProgram.h"

#include <GL/glew.h>

#include <cstring>
#include <utility>

namespace ffglex {

namespace {

// GL_COMPLETION_STATUS_KHR and _ARB share the value.
constexpr GLenum kCompletionStatus = 0x91B1;
#ifndef __EMSCRIPTEN__
// Let the driver choose how many threads (both extensions' "no limit").
constexpr GLuint kDriverChoosesThreads = 0xFFFFFFFFu;
#endif

bool g_parallel = false;
bool g_completeAtStart = false;
int g_compiling = 0;

bool HasExtension(const char* name) {
  GLint count = 0;
  glGetIntegerv(GL_NUM_EXTENSIONS, &count);
  for (GLint i = 0; i < count; ++i) {
    const auto* ext = reinterpret_cast<const char*>(glGetStringi(GL_EXTENSIONS, static_cast<GLuint>(i)));
    if (ext && std::strcmp(ext, name) == 0) return true;
  }
  return false;
}

bool ShaderComplete(GLuint shader) {
  GLint done = GL_FALSE;
  glGetShaderiv(shader, kCompletionStatus, &done);
  return done == GL_TRUE;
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

// Only after the driver reported the stage complete.
bool StageCompiled(GLuint shader, const char* heading) {
  GLint ok = GL_FALSE;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (ok == GL_TRUE) return true;
  WriteShaderLog(heading, ShaderInfoLog(shader));
  return false;
}

}  // namespace

bool EnableParallelCompile() {
  const bool khr = HasExtension("GL_KHR_parallel_shader_compile");
  const bool arb = !khr && HasExtension("GL_ARB_parallel_shader_compile");
#ifndef __EMSCRIPTEN__  // WebGL's extension has no thread count: the browser decides
  if (khr && glMaxShaderCompilerThreadsKHR) glMaxShaderCompilerThreadsKHR(kDriverChoosesThreads);
  if (arb && glMaxShaderCompilerThreadsARB) glMaxShaderCompilerThreadsARB(kDriverChoosesThreads);
#endif
  g_parallel = khr || arb;
  return g_parallel;
}

bool ParallelCompileAvailable() { return g_parallel; }

int PendingProgram::CompilingCount() { return g_compiling; }

void PendingProgram::CompleteAtStartForTesting(bool on) { g_completeAtStart = on; }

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

void PendingProgram::SetState(State s) {
  const bool was = Compiling();
  state_ = s;
  g_compiling += (Compiling() ? 1 : 0) - (was ? 1 : 0);
}

void PendingProgram::Start(const std::string& vertexText, const std::string& fragmentText) {
  Release();
  if (!g_parallel || g_completeAtStart) {
    // The driver builds it here and now; GlProgram logs a failure.
    SetState(program_.Compile(vertexText, fragmentText) ? State::kReady : State::kFailed);
    return;
  }
  vertex_ = StartStage(GL_VERTEX_SHADER, vertexText);
  fragment_ = StartStage(GL_FRAGMENT_SHADER, fragmentText);
  if (!vertex_ || !fragment_) return Fail();
  SetState(State::kCompiling);
}

void PendingProgram::StartLink() {
  const bool compiled = StageCompiled(vertex_, "Vertex Shader error:") &&
                        StageCompiled(fragment_, "Fragment Shader error:");
  if (!compiled) return Fail();
  linking_ = glCreateProgram();
  if (!linking_) return Fail();
  glAttachShader(linking_, vertex_);
  glAttachShader(linking_, fragment_);
  glBindAttribLocation(linking_, 0, "vPosition");
  glBindAttribLocation(linking_, 1, "vUV");
  glLinkProgram(linking_);
  SetState(State::kLinking);
}

void PendingProgram::FinishLink() {
  GLint ok = GL_FALSE;
  glGetProgramiv(linking_, GL_LINK_STATUS, &ok);
  if (ok != GL_TRUE) {
    WriteShaderLog("Program link error:", ProgramInfoLog(linking_));
    return Fail();
  }
  glDetachShader(linking_, vertex_);
  glDetachShader(linking_, fragment_);
  DeleteStages();
  program_.Adopt(std::exchange(linking_, 0u));
  SetState(State::kReady);
}

const GlProgram* PendingProgram::Poll() {
  if (state_ == State::kCompiling) {
    if (ShaderComplete(vertex_) && ShaderComplete(fragment_)) StartLink();
  } else if (state_ == State::kLinking) {
    GLint done = GL_FALSE;
    glGetProgramiv(linking_, kCompletionStatus, &done);
    if (done == GL_TRUE) FinishLink();
  }
  return state_ == State::kReady ? &program_ : nullptr;
}

void PendingProgram::Fail() {
  DeleteStages();
  if (linking_) glDeleteProgram(std::exchange(linking_, 0u));
  SetState(State::kFailed);
}

void PendingProgram::DeleteStages() {
  if (vertex_) glDeleteShader(std::exchange(vertex_, 0u));
  if (fragment_) glDeleteShader(std::exchange(fragment_, 0u));
}

void PendingProgram::Release() {
  DeleteStages();
  if (linking_) glDeleteProgram(std::exchange(linking_, 0u));
  program_.Release();
  SetState(State::kIdle);
}

}  // namespace ffglex
