#include "ffgl/GlLoader.h"

#include <GL/glew.h>

#include "ffgl/GlEntryPoints.h"

namespace ffglex {

namespace {

bool EntryPointsPresent() {
#define ZYK_GL_ENTRY_PRESENT(name) &&name != nullptr
  return true ZYK_GL_ENTRY_POINTS(ZYK_GL_ENTRY_PRESENT);
#undef ZYK_GL_ENTRY_PRESENT
}

}  // namespace

bool EnsureGlLoaded() {
  static bool tried = false;
  static bool loaded = false;
  if (!tried) {
    tried = true;
    glewExperimental = GL_TRUE;
    // Without a GLX display (a context made through EGL) GLEW reports an error
    // after it has already loaded the entry points, so its answer is not the
    // test: every entry point the plug-in calls being there is.
    // The error queue is the host's: an error it left pending must still be
    // there when it looks, so nothing here reads it.
    glewInit();
    loaded = EntryPointsPresent();
  }
  return loaded;
}

}  // namespace ffglex
