// The few operating-system services the renderer needs, for POSIX and Windows.
#pragma once

#include <cstddef>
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
// Ctrl-C sets a flag the render loop polls, so it can remove partial output and
// stop its children; writes to a vanished child or past a file size limit fail
// with an error instead of killing the renderer.
void PrepareSignals();
bool InterruptRequested();
bool PathExists(const std::string& path);

// The name a file has while it is being written: beside the final one, so the
// rename that finishes it stays on one file system, and plainly unfinished.
std::string PartialName(const std::string& path);
// Writes to PartialName(path), then renames; on failure nothing is left behind.
bool WriteFileAtomically(const std::string& path, const void* data, size_t size, std::string* error);
bool RenameFile(const std::string& from, const std::string& to, std::string* error);
void RemoveFile(const std::string& path);
// One line when a file cannot be made at path: its folder is missing, is not a
// folder, or cannot be written (checked by making and removing a file there).
bool CheckWritableFolderFor(const std::string& path, std::string* error);
// Creates the output folder itself when missing, but not missing parents: a
// mistyped path fails instead of growing a tree somewhere unexpected.
bool MakeOutputFolder(const std::string& path, std::string* error);

}  // namespace zrender
