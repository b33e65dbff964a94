/*
 * Keeps a full-screen quad in a static vertex buffer and draws it through a vertex array that
 * remembers the layout. Initialise must succeed before Draw, and may be called again because it
 * frees the earlier objects first.
 */
#include "ffgl/ScreenQuad.h"

#include <GL/glew.h>

namespace ffglex {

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
  vao_ = MakeVertexArray();
  vbo_ = MakeBuffer();
  if (!vao_ || !vbo_) {
    Release();
    return false;
  }
  glBindVertexArray(vao_.name());
  glBindBuffer(GL_ARRAY_BUFFER, vbo_.name());
  glBufferData(GL_ARRAY_BUFFER, sizeof kVertices, kVertices, GL_STATIC_DRAW);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, 6 * sizeof(float), nullptr);
  glEnableVertexAttribArray(1);
  // A vertex is six floats, 24 bytes; uv follows the four position floats, at byte 16.
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 6 * sizeof(float),
                        reinterpret_cast<const void*>(4 * sizeof(float)));
  glBindVertexArray(static_cast<GLuint>(prevVao));
  // The array buffer binding is not part of the vertex array's state, so it needs its own restore.
  glBindBuffer(GL_ARRAY_BUFFER, static_cast<GLuint>(prevBuffer));
  return true;
}

void ScreenQuad::Release() {
  vbo_.Reset();
  vao_.Reset();
}

void ScreenQuad::Draw() const {
  glBindVertexArray(vao_.name());
  glDrawArrays(GL_TRIANGLES, 0, kVertexCount);
  glBindVertexArray(0);
}

}  // namespace ffglex
