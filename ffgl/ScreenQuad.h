// The full-screen quad: two triangles with position (location 0) and uv (location 1).
#pragma once

#include <cstdint>

#include "ffgl/GlObject.h"

namespace ffglex {

class ScreenQuad {
 public:
  bool Initialise();
  void Release();
  bool IsReady() const { return static_cast<bool>(vao_); }
  // Binds the vertex array, draws six vertices, unbinds (for tools and tests;
  // the plug-in's draws go through the draw path, which keeps the array bound).
  void Draw() const;
  uint32_t VertexArray() const { return vao_.name(); }
  static constexpr int kVertexCount = 6;

 private:
  VertexArrayObject vao_;
  BufferObject vbo_;
};

}  // namespace ffglex
