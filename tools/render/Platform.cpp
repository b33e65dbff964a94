#include "tools/render/Platform.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <vector>

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <limits.h>
#include <unistd.h>
#endif

namespace zrender {

namespace fs = std::filesystem;

const char* PluginFileName() {
#ifdef _WIN32
  return "Zyki_Tessaglide.dll";
#else
  return "Zyki_Tessaglide.so";
#endif
}

bool SetEnvironment(const char* name, const char* value) {
#ifdef _WIN32
  return _putenv_s(name, value) == 0;
#else
  return setenv(name, value, 1) == 0;
#endif
}

std::string ExecutableDir() {
#ifdef _WIN32
  char buf[MAX_PATH];
  const DWORD n = GetModuleFileNameA(nullptr, buf, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return {};
  return fs::path(std::string(buf, n)).parent_path().string();
#else
  char buf[PATH_MAX];
  const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return {};
  return fs::path(std::string(buf, static_cast<size_t>(n))).parent_path().string();
#endif
}

bool PathExists(const std::string& path) {
  std::error_code ec;
  return fs::is_regular_file(fs::u8path(path), ec);
}

std::string FindDefaultPlugin() {
  std::vector<fs::path> candidates;
  const std::string exeDir = ExecutableDir();
  if (!exeDir.empty()) {
    // The tool sits in build/tools/render/; the plug-in at the top of build/.
    fs::path dir = exeDir;
    for (int up = 0; up < 4 && !dir.empty(); ++up) {
      candidates.push_back(dir / PluginFileName());
      candidates.push_back(dir / "build" / PluginFileName());
      dir = dir.parent_path();
    }
  }
  candidates.push_back(fs::path("build") / PluginFileName());
  candidates.push_back(fs::path(PluginFileName()));
#ifdef ZYKI_BUILT_PLUGIN
  candidates.push_back(fs::u8path(ZYKI_BUILT_PLUGIN));
#endif
  for (const auto& c : candidates)
    if (PathExists(c.string())) return c.string();
  return {};
}

bool StdoutIsTerminal() {
#ifdef _WIN32
  return _isatty(_fileno(stdout)) != 0;
#else
  return isatty(fileno(stdout)) != 0;
#endif
}

bool MakeDirectories(const std::string& path, std::string* error) {
  std::error_code ec;
  const fs::path p = fs::u8path(path);
  if (fs::is_directory(p, ec)) return true;
  fs::create_directories(p, ec);
  if (ec || !fs::is_directory(p, ec)) {
    if (error) *error = "cannot create output folder " + path;
    return false;
  }
  return true;
}

}  // namespace zrender
