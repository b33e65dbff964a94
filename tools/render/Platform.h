// The few operating-system services the renderer needs, for POSIX and Windows.
#pragma once

#include <string>

namespace zrender {

// File name of the plug-in library on this platform.
const char* PluginFileName();
// Sets an environment variable for this process (and libraries loaded later).
bool SetEnvironment(const char* name, const char* value);
// Folder of the running executable; empty when unknown.
std::string ExecutableDir();
// The plug-in next to the executable or in a build folder above it; empty when none.
std::string FindDefaultPlugin();
bool StdoutIsTerminal();
bool MakeDirectories(const std::string& path, std::string* error);
bool PathExists(const std::string& path);

}  // namespace zrender
