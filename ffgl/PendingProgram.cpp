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

ShaderObject StartStage(GLenum stage, const std::string& text) {
  ShaderObject shader = MakeShader(stage);
  if (!shader) return shader;
  const std::string source = ShaderTextForCurrentContext(text);
  const char* src = source.c_str();
  glShaderSource(shader.name(), 1, &src, nullptr);
  glCompileShader(shader.name());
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
      vertex_(std::move(o.vertex_)),
      fragment_(std::move(o.fragment_)),
      linking_(std::move(o.linking_)),
      program_(std::move(o.program_)) {}

PendingProgram& PendingProgram::operator=(PendingProgram&& o) noexcept {
  if (this != &o) {
    Release();
    state_ = std::exchange(o.state_, State::kIdle);
    vertex_ = std::move(o.vertex_);
    fragment_ = std::move(o.fragment_);
    linking_ = std::move(o.linking_);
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
  const bool compiled = StageCompiled(vertex_.name(), "Vertex Shader error:") &&
                        StageCompiled(fragment_.name(), "Fragment Shader error:");
  if (!compiled) return Fail();
  linking_ = MakeProgram();
  if (!linking_) return Fail();
  glAttachShader(linking_.name(), vertex_.name());
  glAttachShader(linking_.name(), fragment_.name());
  glBindAttribLocation(linking_.name(), 0, "vPosition");
  glBindAttribLocation(linking_.name(), 1, "vUV");
  glLinkProgram(linking_.name());
  SetState(State::kLinking);
}

void PendingProgram::FinishLink() {
  GLint ok = GL_FALSE;
  glGetProgramiv(linking_.name(), GL_LINK_STATUS, &ok);
  if (ok != GL_TRUE) {
    WriteShaderLog("Program link error:", ProgramInfoLog(linking_.name()));
    return Fail();
  }
  glDetachShader(linking_.name(), vertex_.name());
  glDetachShader(linking_.name(), fragment_.name());
  DeleteStages();
  program_.Adopt(std::move(linking_));
  SetState(State::kReady);
}

const GlProgram* PendingProgram::Poll() {
  if (state_ == State::kCompiling) {
    if (ShaderComplete(vertex_.name()) && ShaderComplete(fragment_.name())) StartLink();
  } else if (state_ == State::kLinking) {
    GLint done = GL_FALSE;
    glGetProgramiv(linking_.name(), kCompletionStatus, &done);
    if (done == GL_TRUE) FinishLink();
  }
  return state_ == State::kReady ? &program_ : nullptr;
}

void PendingProgram::Fail() {
  DeleteStages();
  linking_.Reset();
  SetState(State::kFailed);
}

void PendingProgram::DeleteStages() {
  vertex_.Reset();
  fragment_.Reset();
}

void PendingProgram::Release() {
  DeleteStages();
  linking_.Reset();
  program_.Release();
  SetState(State::kIdle);
}

}  // namespace ffglex
