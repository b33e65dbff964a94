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

ShaderObject StartStageCompile(uint32_t stage, const std::string& text) {
  ShaderObject shader = MakeShader(stage);
  if (!shader) return shader;
  const std::string source = ShaderTextForCurrentContext(text);
  const char* src = source.c_str();
  glShaderSource(shader.name(), 1, &src, nullptr);
  glCompileShader(shader.name());
  return shader;
}

ProgramObject StartLink(const ShaderObject& vertex, const ShaderObject& fragment) {
  ProgramObject program = MakeProgram();
  if (!program) return program;
  glAttachShader(program.name(), vertex.name());
  glAttachShader(program.name(), fragment.name());
  glBindAttribLocation(program.name(), 0, "vPosition");
  glBindAttribLocation(program.name(), 1, "vUV");
  glLinkProgram(program.name());
  return program;
}

namespace {

ShaderObject CompileStage(GLenum stage, const std::string& text, const char* heading, std::string* log) {
  ShaderObject shader = StartStageCompile(stage, text);
  if (!shader) return shader;
  GLint ok = GL_FALSE;
  glGetShaderiv(shader.name(), GL_COMPILE_STATUS, &ok);
  if (ok != GL_TRUE) {
    const std::string message = ShaderInfoLog(shader.name());
    WriteShaderLog(heading, message);
    if (log) *log = message;
    return ShaderObject();
  }
  return shader;
}

}  // namespace

bool CurrentContextIsEs() {
  const auto* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
  return version && std::strncmp(version, "OpenGL ES", 9) == 0;
}

std::string ShaderTextForCurrentContext(const std::string& text) {
  return CurrentContextIsEs() ? zyk::ToGlslEs300(text) : text;
}

bool GlProgram::Compile(const std::string& vertexText, const std::string& fragmentText, std::string* log) {
  Release();
  const ShaderObject vs = CompileStage(GL_VERTEX_SHADER, vertexText, kVertexShaderError, log);
  if (!vs) return false;
  const ShaderObject fs = CompileStage(GL_FRAGMENT_SHADER, fragmentText, kFragmentShaderError, log);
  if (!fs) return false;
  ProgramObject program = StartLink(vs, fs);
  if (!program) return false;
  glDetachShader(program.name(), vs.name());
  glDetachShader(program.name(), fs.name());
  GLint ok = GL_FALSE;
  glGetProgramiv(program.name(), GL_LINK_STATUS, &ok);
  if (ok != GL_TRUE) {
    const std::string message = ProgramInfoLog(program.name());
    WriteShaderLog(kProgramLinkError, message);
    if (log) *log = message;
    return false;
  }
  if (!Adopt(std::move(program))) {
    const std::string message = kUniformsUnreadable;
    WriteShaderLog(kProgramLinkError, message);
    if (log) *log = message;
    return false;
  }
  return true;
}

bool GlProgram::Adopt(ProgramObject linkedProgram) {
  Release();
  if (!uniforms_.Read(linkedProgram.name())) return false;
  program_ = std::move(linkedProgram);
  return true;
}

void GlProgram::Release() {
  program_.Reset();
  uniforms_.Clear();
}

namespace {

template <typename T>
uint32_t Bits(T v) {
  static_assert(sizeof(T) == sizeof(uint32_t), "one 32-bit value");
  uint32_t b;
  std::memcpy(&b, &v, sizeof b);
  return b;
}

}  // namespace

void GlProgram::SetFloat(const char* n, float v) const {
  UniformTable::Entry* u = uniforms_.Find(n);
  if (u && !HoldsValue(*u, {Bits(v), 0, 0, 0})) glUniform1f(u->location, v);
}

void GlProgram::SetVec2(const char* n, float x, float y) const {
  UniformTable::Entry* u = uniforms_.Find(n);
  if (u && !HoldsValue(*u, {Bits(x), Bits(y), 0, 0})) glUniform2f(u->location, x, y);
}

void GlProgram::SetVec4(const char* n, float x, float y, float z, float w) const {
  UniformTable::Entry* u = uniforms_.Find(n);
  if (u && !HoldsValue(*u, {Bits(x), Bits(y), Bits(z), Bits(w)})) glUniform4f(u->location, x, y, z, w);
}

void GlProgram::SetInt(const char* n, int v) const {
  UniformTable::Entry* u = uniforms_.Find(n);
  if (u && !HoldsValue(*u, {Bits(v), 0, 0, 0})) glUniform1i(u->location, v);
}

}  // namespace ffglex
