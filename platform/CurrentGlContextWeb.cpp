// The browser: the page's WebGL context handle, as Emscripten's HTML5 layer
// keeps it; null when none is current.
#include <emscripten/html5_webgl.h>

#include <cstdint>

#include "platform/CurrentGlContext.h"

namespace zyk::platform {

const void* CurrentGlContext() {
  return reinterpret_cast<const void*>(static_cast<uintptr_t>(emscripten_webgl_get_current_context()));
}

}  // namespace zyk::platform
