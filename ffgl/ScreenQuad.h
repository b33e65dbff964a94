// The full-screen quad: two triangles with position (location 0) and uv (location 1).
#pragma once

#include "ffgl/GlObject.h"

namespace ffglex {

class ScreenQuad {
 public:
  bool Initialise();
  void Release();
  bool IsReady() const { return static_cast<bool>(vao_); }
  // Binds the vertex array, draws six vertices, unbinds.
  void Draw() const;

 private:
  VertexArrayObject vao_;
  BufferObject vbo_;
};

}  // namespace ffglex
