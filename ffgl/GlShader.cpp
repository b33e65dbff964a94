#include "ffgl/GlShader.h"

#include <GL/glew.h>

#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#endif

#include "ffgl/GlslDialect.h"

namespace ffglex {

void WriteShaderLog(const char* heading, const std::string& log) {
  std::printf("%s\n%s\n", heading, log.c_str());
  std::fflush(stdout);
#ifdef _WIN32
  OutputDebugStringA(heading);
  OutputDebugStringA("\n");
  OutputDebugStringA(log.c_str());
  OutputDebugStringA("\n");
#endif
}

std::string ShaderInfoLog(uint32_t shader) {
  GLint len = 0;
  glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &len);
  std::vector<char> buf(static_cast<size_t>(len > 1 ? len : 1), '\0');
  glGetShaderInfoLog(shader, static_cast<GLsizei>(buf.size()), nullptr, buf.data());
  return std::string(buf.data());
}

std::string ProgramInfoLog(uint32_t program) {
  GLint len = 0;
  glGetProgramiv(program, GL_INFO_LOG_LENGTH, &len);
  std::vector<char> buf(static_cast<size_t>(len > 1 ? len : 1), '\0');
  glGetProgramInfoLog(program, static_cast<GLsizei>(buf.size()), nullptr, buf.data());
  return std::string(buf.data());
}

namespace {

GLuint CompileStage(GLenum stage, const std::string& text, const char* heading, std::string* log) {
  GLuint shader = glCreateShader(stage);
  if (!shader) return 0;
  const char* src = text.c_str();
  glShaderSource(shader, 1, &src, nullptr);
  glCompileShader(shader);
  GLint ok = GL_FALSE;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (ok != GL_TRUE) {
    const std::string message = ShaderInfoLog(shader);
    WriteShaderLog(heading, message);
    if (log) *log = message;
    glDeleteShader(shader);
    return 0;
  }
  return shader;
}

// OpenGL ES and WebGL 2 contexts read GLSL ES only; their version string says so.
bool CurrentContextIsEs() {
  const auto* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
  return version && std::strncmp(version, "OpenGL ES", 9) == 0;
}

}  // namespace

std::string ShaderTextForCurrentContext(const std::string& text) {
  return CurrentContextIsEs() ? zyk::ToGlslEs300(text) : text;
}

GlProgram::~GlProgram() { Release(); }

GlProgram::GlProgram(GlProgram&& o) noexcept : name_(std::exchange(o.name_, 0u)) {}

GlProgram& GlProgram::operator=(GlProgram&& o) noexcept {
  if (this != &o) {
    Release();
    name_ = std::exchange(o.name_, 0u);
  }
  return *this;
}

bool GlProgram::Compile(const std::string& vertexText, const std::string& fragmentText, std::string* log) {
  Release();
  GLuint vs = CompileStage(GL_VERTEX_SHADER, ShaderTextForCurrentContext(vertexText), "Vertex Shader error:", log);
  if (!vs) return false;
  GLuint fs =
      CompileStage(GL_FRAGMENT_SHADER, ShaderTextForCurrentContext(fragmentText), "Fragment Shader error:", log);
  if (!fs) {
    glDeleteShader(vs);
    return false;
  }
  GLuint program = glCreateProgram();
  if (!program) {
    glDeleteShader(vs);
    glDeleteShader(fs);
    return false;
  }
  glAttachShader(program, vs);
  glAttachShader(program, fs);
  glBindAttribLocation(program, 0, "vPosition");
  glBindAttribLocation(program, 1, "vUV");
  glLinkProgram(program);
  glDetachShader(program, vs);
  glDetachShader(program, fs);
  glDeleteShader(vs);
  glDeleteShader(fs);
  GLint ok = GL_FALSE;
  glGetProgramiv(program, GL_LINK_STATUS, &ok);
  if (ok != GL_TRUE) {
    const std::string message = ProgramInfoLog(program);
    WriteShaderLog("Program link error:", message);
    if (log) *log = message;
    glDeleteProgram(program);
    return false;
  }
  name_ = program;
  return true;
}

void GlProgram::Adopt(uint32_t linkedProgram) {
  Release();
  name_ = linkedProgram;
}

void GlProgram::Release() {
  if (name_) {
    glDeleteProgram(name_);
    name_ = 0;
  }
}

void GlProgram::SetFloat(const char* n, float v) const {
  GLint loc = glGetUniformLocation(name_, n);
  if (loc >= 0) glUniform1f(loc, v);
}

void GlProgram::SetVec2(const char* n, float x, float y) const {
  GLint loc = glGetUniformLocation(name_, n);
  if (loc >= 0) glUniform2f(loc, x, y);
}

void GlProgram::SetVec4(const char* n, float x, float y, float z, float w) const {
  GLint loc = glGetUniformLocation(name_, n);
  if (loc >= 0) glUniform4f(loc, x, y, z, w);
}

void GlProgram::SetInt(const char* n, int v) const {
  GLint loc = glGetUniformLocation(name_, n);
  if (loc >= 0) glUniform1i(loc, v);
}

}  // namespace ffglex
