// The full-screen quad: two triangles with position (location 0) and uv (location 1).
#pragma once

#include <cstdint>

namespace ffglex {

class ScreenQuad {
 public:
  ScreenQuad() = default;
  ~ScreenQuad();
  ScreenQuad(const ScreenQuad&) = delete;
  ScreenQuad& operator=(const ScreenQuad&) = delete;

  bool Initialise();
  void Release();
  bool IsReady() const { return vao_ != 0; }
  // Binds the vertex array, draws six vertices, unbinds.
  void Draw() const;

 private:
  uint32_t vao_ = 0, vbo_ = 0;
};

}  // namespace ffglex
