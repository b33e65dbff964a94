// What most tests need: the built plug-in loaded through the host library and
// a headless GL context, made once per test program.
#pragma once

#include <memory>
#include <string>

#include "host/GlContext.h"
#include "host/PluginHost.h"

namespace ztest {

// The plug-in under test; loaded on first use, kept for the process.
const zhost::PluginLibrary& Plugin();
// A current GL 4.1+ core context; made on first use, kept for the process.
zhost::GlContext& Context();
// An OpenGL ES 3 context, the kind a browser's WebGL 2 stands on; made on
// first use, kept for the process, current on return. Null when the platform has none.
zhost::GlContext* EsContext(std::string* error);
const char* PluginPath();

}  // namespace ztest
