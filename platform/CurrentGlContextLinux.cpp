// Asks whichever of EGL and GLX the host has loaded; the plug-in links neither.
#include <dlfcn.h>

#include "platform/CurrentGlContext.h"

namespace zyk::platform {

namespace {

using GetCurrentFn = void* (*)();

GetCurrentFn Lookup(const char* library, const char* symbol) {
  void* lib = dlopen(library, RTLD_LAZY | RTLD_NOLOAD);
  if (!lib) return nullptr;
  auto fn = reinterpret_cast<GetCurrentFn>(dlsym(lib, symbol));
  dlclose(lib);  // only drops the reference NOLOAD took
  return fn;
}

}  // namespace

const void* CurrentGlContext() {
  static GetCurrentFn egl = nullptr;
  static GetCurrentFn glx = nullptr;
  if (!egl) egl = Lookup("libEGL.so.1", "eglGetCurrentContext");
  if (egl) {
    if (void* c = egl()) return c;
  }
  if (!glx) glx = Lookup("libGL.so.1", "glXGetCurrentContext");
  if (!glx) glx = Lookup("libGLX.so.0", "glXGetCurrentContext");
  if (glx) return glx();
  return nullptr;
}

}  // namespace zyk::platform
