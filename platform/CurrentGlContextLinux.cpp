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
  // The host loads its GL window-system library before it makes a context, so
  // the first call that finds a current context settles which ones exist.
  static GetCurrentFn egl = nullptr;
  static GetCurrentFn glx = nullptr;
  static bool settled = false;
  if (!settled) {
    egl = Lookup("libEGL.so.1", "eglGetCurrentContext");
    glx = Lookup("libGL.so.1", "glXGetCurrentContext");
    if (!glx) glx = Lookup("libGLX.so.0", "glXGetCurrentContext");
  }
  const void* current = nullptr;
  if (egl) current = egl();
  if (!current && glx) current = glx();
  if (current) settled = true;
  return current;
}

}  // namespace zyk::platform
