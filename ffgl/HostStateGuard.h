// The host's GL state around one frame: what a frame changes on its way
// (framebuffer bindings, viewport, program, vertex array, active unit) is put
// back when the frame's scope ends, whichever way it ends. A frame that fails
// part-way, an exception included, must not leave the host drawing with our
// program or into our targets.
#pragma once

#include <GL/glew.h>

#include <exception>

namespace ffglex {

class HostStateGuard {
 public:
  HostStateGuard();
  ~HostStateGuard();
  HostStateGuard(const HostStateGuard&) = delete;
  HostStateGuard& operator=(const HostStateGuard&) = delete;

 private:
  GLint drawFbo_ = 0, readFbo_ = 0;
  GLint viewport_[4] = {0, 0, 0, 0};
  GLint program_ = 0, vertexArray_ = 0, activeUnit_ = GL_TEXTURE0;
  int exceptionsAtStart_ = 0;
};

}  // namespace ffglex
