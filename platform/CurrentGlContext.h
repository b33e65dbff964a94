// Identity of the GL context current on this thread, as the platform reports
// it; null when none is current.
#pragma once

namespace zyk::platform {

const void* CurrentGlContext();

}  // namespace zyk::platform
