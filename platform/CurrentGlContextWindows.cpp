// The host's WGL context current on this thread; the pool keys its entries by it.
#include <windows.h>

#include "platform/CurrentGlContext.h"

namespace zyk::platform {

const void* CurrentGlContext() { return wglGetCurrentContext(); }

}  // namespace zyk::platform
