// The performance log of the Windows DLL, as it finds its folders on Windows.
#pragma once

#include "host/PluginHost.h"

namespace ztest {

// Exit status 0 when the log went where it should; see PerfLogProbe.cpp.
int PerfLogProbe(const zhost::PluginLibrary& lib);

}  // namespace ztest
