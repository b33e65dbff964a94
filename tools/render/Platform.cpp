/*
 * Wraps signals, paths, files and process environment in plain functions, with the Windows or
 * POSIX branch chosen at compile time. The file helpers build on one another: data goes to the
 * sibling named by PartialName, RenameFile moves it into place, and RemoveFile clears up after a
 * failure. Failures come back as false or an empty string, with a message through the error
 * pointer where one is taken. The interrupt flag is the only state kept between calls; a signal
 * handler sets it and the render loop polls it.
 */
#include "tools/render/Platform.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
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
  // A result of MAX_PATH means the name was cut to fit, so it counts as unknown.
  if (n == 0 || n >= MAX_PATH) return {};
  return fs::path(std::string(buf, n)).parent_path().string();
#else
  char buf[PATH_MAX];
  // readlink adds no terminating zero, so the string is built from the returned length.
  const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return {};
  return fs::path(std::string(buf, static_cast<size_t>(n))).parent_path().string();
#endif
}

bool PathExists(const std::string& path) {
  // The error_code overload turns a failed lookup into false instead of an exception; a folder
  // gives false too.
  std::error_code ec;
  return fs::is_regular_file(fs::u8path(path), ec);
}

std::string FindDefaultPlugin() {
  std::vector<fs::path> candidates;
  const std::string exeDir = ExecutableDir();
  if (!exeDir.empty()) {
    // The tool sits in build/tools/render/; the plug-in at the top of build/.
    fs::path dir = exeDir;
    // From /w/build/tools/render the third round tries /w/build. The count also ends the walk at
    // the root, whose parent is itself.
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
  // Order is preference: the first regular file wins, so a plug-in near the executable beats one
  // under the current directory.
  for (const auto& c : candidates)
    if (PathExists(c.string())) return c.string();
  return {};
}

namespace {
// A signal handler may do very little; storing to a volatile sig_atomic_t is among the things
// allowed.
volatile std::sig_atomic_t interrupted = 0;
extern "C" void OnInterrupt(int) { interrupted = 1; }
}  // namespace

void PrepareSignals() {
  std::signal(SIGINT, OnInterrupt);
  std::signal(SIGTERM, OnInterrupt);
#ifndef _WIN32
  // With these two ignored, the write itself returns an error that the caller can report.
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGXFSZ, SIG_IGN);
#endif
}

bool InterruptRequested() { return interrupted != 0; }

bool StdoutIsTerminal() {
#ifdef _WIN32
  return _isatty(_fileno(stdout)) != 0;
#else
  return isatty(fileno(stdout)) != 0;
#endif
}

// For example, out/a.png becomes out/.a.png.partial.
std::string PartialName(const std::string& path) {
  const fs::path p = fs::u8path(path);
  return (p.parent_path() / fs::u8path("." + p.filename().u8string() + ".partial")).u8string();
}

void RemoveFile(const std::string& path) {
  std::error_code ec;
  fs::remove(fs::u8path(path), ec);
}

bool RenameFile(const std::string& from, const std::string& to, std::string* error) {
  std::error_code ec;
  fs::rename(fs::u8path(from), fs::u8path(to), ec);
  if (ec) {
    if (error) *error = "cannot rename " + from + " to " + to + ": " + ec.message();
    return false;
  }
  return true;
}

bool WriteFileAtomically(const std::string& path, const void* data, size_t size, std::string* error) {
  const std::string partial = PartialName(path);
  FILE* f = std::fopen(partial.c_str(), "wb");
  if (!f) {
    if (error) *error = "cannot write " + path + ": " + std::strerror(errno);
    return false;
  }
  const bool wrote = std::fwrite(data, 1, size, f) == size && std::fflush(f) == 0;
  // fclose may change errno, so the write's own code is saved first.
  const int writeErrno = errno;
  const bool closed = std::fclose(f) == 0;
  if (!wrote || !closed) {
    RemoveFile(partial);
    if (error) *error = "cannot write " + path + ": " + std::strerror(wrote ? errno : writeErrno);
    return false;
  }
  if (!RenameFile(partial, path, error)) {
    RemoveFile(partial);
    return false;
  }
  return true;
}

bool CheckWritableFolderFor(const std::string& path, std::string* error) {
  fs::path folder = fs::u8path(path).parent_path();
  // A bare name such as clip.mp4 has no parent and lands in the current directory.
  if (folder.empty()) folder = ".";
  std::error_code ec;
  if (!fs::exists(folder, ec)) {
    if (error) *error = "output folder " + folder.u8string() + " does not exist";
    return false;
  }
  if (!fs::is_directory(folder, ec)) {
    if (error) *error = "output folder " + folder.u8string() + " is not a folder";
    return false;
  }
  // Permission bits do not tell the whole story (root, read-only mounts): try.
  const std::string probe = PartialName((folder / fs::u8path(".zyki-write-probe")).u8string());
  FILE* f = std::fopen(probe.c_str(), "wb");
  if (!f) {
    if (error) *error = "cannot write in " + folder.u8string() + ": " + std::strerror(errno);
    return false;
  }
  std::fclose(f);
  RemoveFile(probe);
  return true;
}

bool MakeOutputFolder(const std::string& path, std::string* error) {
  std::error_code ec;
  const fs::path p = fs::u8path(path);
  // The x is never created; it only makes parent_path give back p itself.
  if (fs::is_directory(p, ec)) return CheckWritableFolderFor((p / "x").u8string(), error);
  if (fs::exists(p, ec)) {
    if (error) *error = "output " + path + " exists and is not a folder";
    return false;
  }
  fs::path normal = p.lexically_normal();
  if (normal.filename().empty()) normal = normal.parent_path();  // "dir/" names dir
  // For out/new/ the normalised path is out/new, so the folder probed is out, which has to take
  // the new entry.
  if (!CheckWritableFolderFor(normal.u8string(), error)) return false;
  fs::create_directory(p, ec);
  if (ec) {
    if (error) *error = "cannot create output folder " + path + ": " + ec.message();
    return false;
  }
  return true;
}

}  // namespace zrender
