// A headless OpenGL 4.1+ core context: EGL with Mesa's surfaceless platform on
// Linux, a hidden window with WGL on Windows. Draw into framebuffer objects.
#pragma once

#include <memory>
#include <string>

namespace zhost {

class GlContext {
 public:
  // Makes a context, makes it current and loads the GL entry points.
  static std::unique_ptr<GlContext> Create(std::string* error);
  // An OpenGL ES 3 context instead, as browsers' WebGL 2 stands on (EGL only;
  // null with a message elsewhere).
  static std::unique_ptr<GlContext> CreateEs(std::string* error);
  // A core context of the given version instead, as a driver without OpenGL 4.1
  // offers (EGL only; null with a message elsewhere). The driver may give a newer one.
  static std::unique_ptr<GlContext> CreateCore(int major, int minor, std::string* error);
  virtual ~GlContext() = default;
  virtual bool MakeCurrent() = 0;
  virtual void ReleaseCurrent() = 0;
  // Version and renderer strings, for reports.
  std::string Describe() const;
};

}  // namespace zhost
