// The cheapest full-frame pass there is: one textured copy of the input into a
// framebuffer. Its time at a size is the floor that any effect pays there.
#pragma once

#include <cstdint>
#include <string>

namespace zbench {

class CopyFloor {
 public:
  CopyFloor() = default;
  ~CopyFloor();
  CopyFloor(const CopyFloor&) = delete;
  CopyFloor& operator=(const CopyFloor&) = delete;
  bool Init(std::string* error);
  // Draws texture over the whole of fbo at width x height; leaves no program,
  // vertex array or texture bound.
  void Draw(uint32_t texture, uint32_t fbo, int width, int height);

 private:
  uint32_t program_ = 0, vao_ = 0;
};

}  // namespace zbench
