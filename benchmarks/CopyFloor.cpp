#include "benchmarks/CopyFloor.h"

#include <GL/glew.h>

namespace zbench {

namespace {

const char* kVertex = R"(#version 410 core
out vec2 uv;
void main() {
  // One triangle that covers the viewport.
  vec2 p = vec2((gl_VertexID << 1) & 2, gl_VertexID & 2);
  uv = p;
  gl_Position = vec4(p * 2.0 - 1.0, 0.0, 1.0);
}
)";

const char* kFragment = R"(#version 410 core
in vec2 uv;
out vec4 fragColor;
uniform sampler2D source;
void main() { fragColor = texture(source, uv); }
)";

GLuint Compile(GLenum type, const char* text, std::string* error) {
  GLuint s = glCreateShader(type);
  glShaderSource(s, 1, &text, nullptr);
  glCompileShader(s);
  GLint ok = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char log[1024] = {0};
    glGetShaderInfoLog(s, sizeof log - 1, nullptr, log);
    if (error) *error = std::string("copy shader: ") + log;
    glDeleteShader(s);
    return 0;
  }
  return s;
}

}  // namespace

CopyFloor::~CopyFloor() {
  if (program_) glDeleteProgram(program_);
  if (vao_) glDeleteVertexArrays(1, &vao_);
}

bool CopyFloor::Init(std::string* error) {
  const GLuint vs = Compile(GL_VERTEX_SHADER, kVertex, error);
  const GLuint fs = vs ? Compile(GL_FRAGMENT_SHADER, kFragment, error) : 0;
  if (!vs || !fs) {
    if (vs) glDeleteShader(vs);
    return false;
  }
  program_ = glCreateProgram();
  glAttachShader(program_, vs);
  glAttachShader(program_, fs);
  glLinkProgram(program_);
  glDeleteShader(vs);
  glDeleteShader(fs);
  GLint ok = 0;
  glGetProgramiv(program_, GL_LINK_STATUS, &ok);
  if (!ok) {
    if (error) *error = "copy program does not link";
    return false;
  }
  glGenVertexArrays(1, &vao_);
  return true;
}

void CopyFloor::Draw(uint32_t texture, uint32_t fbo, int width, int height) {
  glBindFramebuffer(GL_FRAMEBUFFER, fbo);
  glViewport(0, 0, width, height);
  glUseProgram(program_);
  glUniform1i(glGetUniformLocation(program_, "source"), 0);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, texture);
  glBindVertexArray(vao_);
  glDrawArrays(GL_TRIANGLES, 0, 3);
  glBindVertexArray(0);
  glBindTexture(GL_TEXTURE_2D, 0);
  glUseProgram(0);
}

}  // namespace zbench
