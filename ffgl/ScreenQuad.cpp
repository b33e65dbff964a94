#include "ffgl/ScreenQuad.h"

#include <GL/glew.h>

namespace ffglex {

ScreenQuad::~ScreenQuad() { Release(); }

bool ScreenQuad::Initialise() {
  Release();
  // x, y, z, w, u, v per vertex.
  static const float kVertices[] = {
      -1, -1, 0, 1, 0, 0,  1, -1, 0, 1, 1, 0,  1, 1, 0, 1, 1, 1,
      -1, -1, 0, 1, 0, 0,  1, 1,  0, 1, 1, 1, -1, 1, 0, 1, 0, 1,
  };
  GLint prevVao = 0, prevBuffer = 0;
  glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &prevVao);
  glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &prevBuffer);
  glGenVertexArrays(1, &vao_);
  glGenBuffers(1, &vbo_);
  if (!vao_ || !vbo_) {
    Release();
    return false;
  }
  glBindVertexArray(vao_);
  glBindBuffer(GL_ARRAY_BUFFER, vbo_);
  glBufferData(GL_ARRAY_BUFFER, sizeof kVertices, kVertices, GL_STATIC_DRAW);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, 6 * sizeof(float), nullptr);
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 6 * sizeof(float),
                        reinterpret_cast<const void*>(4 * sizeof(float)));
  glBindVertexArray(static_cast<GLuint>(prevVao));
  glBindBuffer(GL_ARRAY_BUFFER, static_cast<GLuint>(prevBuffer));
  return true;
}

void ScreenQuad::Release() {
  if (vbo_) glDeleteBuffers(1, &vbo_);
  if (vao_) glDeleteVertexArrays(1, &vao_);
  vao_ = vbo_ = 0;
}

void ScreenQuad::Draw() const {
  glBindVertexArray(vao_);
  glDrawArrays(GL_TRIANGLES, 0, 6);
  glBindVertexArray(0);
}

}  // namespace ffglex
