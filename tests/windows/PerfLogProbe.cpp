// Runs the DLL's performance log on Windows (under wine in the tests) and checks
// where its lines go:
//  1. a "perf_on" marker in the user's documents folder, as SHGetFolderPathW
//     names it, with OneDrive set to a very long value and PUBLIC unset: one
//     line in that folder's perf.log after about five seconds;
//  2. the marker moved to the USERPROFILE candidate, a folder whose name is not
//     ASCII (the DLL reads the variable in the ANSI code page and must still
//     find it through the wide-character API): the next instance's line goes
//     there.
// Everything the probe made is removed again.
#include "tests/windows/PerfLogProbe.h"

#include <windows.h>
#include <shlobj.h>

#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <string>
#include <vector>

#include "host/GlContext.h"
#include "tests/support/FrameLoop.h"

namespace ztest {

namespace {

bool IsFolder(const std::wstring& path) {
  const DWORD a = GetFileAttributesW(path.c_str());
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

void Touch(const std::wstring& path) {
  if (FILE* f = _wfopen(path.c_str(), L"wb")) std::fclose(f);
}

std::vector<std::string> ReadLines(const std::wstring& path) {
  std::vector<std::string> lines;
  FILE* f = _wfopen(path.c_str(), L"rb");
  if (!f) return lines;
  std::string text;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
  std::fclose(f);
  size_t start = 0;
  for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
    lines.push_back(text.substr(start, end - start));
  return lines;
}

// The one line a run must leave in the file, with the DLL's name and the frame's size.
bool CheckOneLine(const char* where, const std::wstring& file) {
  const std::vector<std::string> lines = ReadLines(file);
  for (const std::string& l : lines) std::printf("%s: %s\n", where, l.c_str());
  const bool ok = lines.size() == 1 && lines[0].find("  Zyki Tessaglide      64x36    scale 100%  ") == 19;
  std::printf("%s: %u line(s), %s\n", where, static_cast<unsigned>(lines.size()), ok ? "as expected" : "WRONG");
  return ok;
}

bool RunFor(const zhost::PluginLibrary& lib, double seconds) {
  std::string error;
  auto context = zhost::GlContext::Create(&error);
  if (!context) {
    std::printf("GL context: %s\n", error.c_str());
    return false;
  }
  const FrameLoopResult r = RunFrameLoop(lib, 64, 36, 1, seconds);
  std::printf("%d frames%s%s\n", r.frames, r.problem.empty() ? "" : ": ", r.problem.c_str());
  return r.problem.empty();
}

}  // namespace

int PerfLogProbe(const zhost::PluginLibrary& lib) {
  wchar_t documents[MAX_PATH] = {};
  if (FAILED(SHGetFolderPathW(nullptr, CSIDL_PERSONAL, nullptr, SHGFP_TYPE_CURRENT, documents))) {
    std::printf("no documents folder\n");
    return 1;
  }
  const std::wstring docFolder = std::wstring(documents) + L"\\ZykFX";
  const bool madeDocFolder = !IsFolder(docFolder) && CreateDirectoryW(docFolder.c_str(), nullptr);
  const std::wstring docMarker = docFolder + L"\\perf_on", docLog = docFolder + L"\\perf.log";
  DeleteFileW(docLog.c_str());
  Touch(docMarker);

  // The USERPROFILE candidate: <temp>\zyki Ünïcødé\Documents\ZykFX, no marker yet.
  wchar_t temp[MAX_PATH] = {};
  GetTempPathW(MAX_PATH, temp);
  const std::wstring profile = std::wstring(temp) + L"zyki \u00dcn\u00efc\u00f8d\u00e9";
  const std::wstring profileFolder = profile + L"\\Documents\\ZykFX";
  CreateDirectoryW(profile.c_str(), nullptr);
  CreateDirectoryW((profile + L"\\Documents").c_str(), nullptr);
  CreateDirectoryW(profileFolder.c_str(), nullptr);
  _wputenv((L"USERPROFILE=" + profile).c_str());
  _wputenv((L"OneDrive=" + std::wstring(5000, L'o')).c_str());
  _wputenv(L"PUBLIC=");
  _wputenv(L"FX_PERF=");
  std::printf("documents: %ls\n", documents);

  bool ok = RunFor(lib, 5.8) && CheckOneLine("documents", docLog);
  DeleteFileW(docMarker.c_str());
  Touch(profileFolder + L"\\perf_on");
  ok = RunFor(lib, 5.8) && ok;
  ok = CheckOneLine("USERPROFILE", profileFolder + L"\\perf.log") && ok;
  ok = ReadLines(docLog).size() == 1 && ok;

  DeleteFileW(docLog.c_str());
  if (madeDocFolder) RemoveDirectoryW(docFolder.c_str());
  DeleteFileW((profileFolder + L"\\perf_on").c_str());
  DeleteFileW((profileFolder + L"\\perf.log").c_str());
  RemoveDirectoryW(profileFolder.c_str());
  RemoveDirectoryW((profile + L"\\Documents").c_str());
  RemoveDirectoryW(profile.c_str());
  std::printf("%s\n", ok ? "OK: the performance log found its folders" : "FAIL");
  std::fflush(stdout);
  return ok ? 0 : 1;
}

}  // namespace ztest
