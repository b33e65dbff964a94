// Windows: the shell's documents folder (shell32 is loaded only when asked, so
// the plug-in's imports stay what every Windows has), the folders named by
// OneDrive, USERPROFILE and PUBLIC, and file access through wide paths.
#include <windows.h>

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "platform/PerfFiles.h"

namespace zyk::platform {

namespace {

// UTF-8 when the text is valid UTF-8, else the system's ANSI code page.
std::wstring WidePath(const std::string& text) {
  if (text.empty() || text.size() > 0x7fffffff) return std::wstring();
  const int length = static_cast<int>(text.size());
  for (UINT codePage : {static_cast<UINT>(CP_UTF8), static_cast<UINT>(CP_ACP)}) {
    const DWORD flags = codePage == CP_UTF8 ? MB_ERR_INVALID_CHARS : 0;
    const int n = MultiByteToWideChar(codePage, flags, text.data(), length, nullptr, 0);
    if (n <= 0) continue;
    std::wstring wide(static_cast<size_t>(n), L'\0');
    if (MultiByteToWideChar(codePage, flags, text.data(), length, &wide[0], n) == n) return wide;
  }
  return std::wstring();
}

std::string Utf8(const wchar_t* wide) {
  const int n = WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
  if (n <= 1) return std::string();
  std::string text(static_cast<size_t>(n), '\0');
  if (WideCharToMultiByte(CP_UTF8, 0, wide, -1, &text[0], n, nullptr, nullptr) != n) return std::string();
  text.resize(static_cast<size_t>(n - 1));
  return text;
}

using GetFolderPathW = HRESULT(WINAPI*)(HWND, int, HANDLE, DWORD, LPWSTR);
constexpr int kPersonalFolder = 5;  // CSIDL_PERSONAL
constexpr DWORD kCurrentPath = 0;   // SHGFP_TYPE_CURRENT

}  // namespace

std::string DocumentsFolder() {
  HMODULE shell = LoadLibraryA("shell32.dll");
  if (!shell) return std::string();
  std::string folder;
  auto fn = reinterpret_cast<GetFolderPathW>(reinterpret_cast<void*>(GetProcAddress(shell, "SHGetFolderPathW")));
  wchar_t path[MAX_PATH + 1] = {};
  if (fn && SUCCEEDED(fn(nullptr, kPersonalFolder, nullptr, kCurrentPath, path))) {
    path[MAX_PATH] = L'\0';
    folder = Utf8(path);
  }
  FreeLibrary(shell);
  return folder;
}

std::vector<std::string> PerfCandidateFolders(const std::string& documents) {
  std::vector<std::string> folders;
  if (!documents.empty()) folders.push_back(documents + "\\ZykFX\\");
  // A variable that is set but empty still names a place to look.
  for (const char* name : {"OneDrive", "USERPROFILE", "PUBLIC"}) {
    if (const char* value = std::getenv(name)) folders.push_back(std::string(value) + "\\Documents\\ZykFX\\");
  }
  return folders;
}

bool PathExists(const std::string& utf8Path) {
  const std::wstring path = WidePath(utf8Path);
  struct _stat64 st;
  return !path.empty() && _wstat64(path.c_str(), &st) == 0;
}

bool AppendToFile(const std::string& utf8Path, const std::string& text) {
  const std::wstring path = WidePath(utf8Path);
  if (path.empty()) return false;
  std::FILE* f = _wfopen(path.c_str(), L"ab");
  if (!f) return false;
  const bool written = std::fwrite(text.data(), 1, text.size(), f) == text.size();
  return std::fclose(f) == 0 && written;
}

std::string LocalTimeText() {
  const __time64_t now = _time64(nullptr);
  const struct tm* local = _localtime64(&now);
  char text[64] = "";
  if (local) std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", local);
  return text;
}

}  // namespace zyk::platform
