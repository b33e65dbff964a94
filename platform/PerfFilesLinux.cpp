// Linux: the documents folder is the XDG one when the session names it, else
// ~/Documents; the Windows-only variables name nothing here.
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "platform/PerfFiles.h"

namespace zyk::platform {

std::string DocumentsFolder() {
  // An empty value names no folder (it would make the path relative to the root).
  const char* xdg = std::getenv("XDG_DOCUMENTS_DIR");
  if (xdg && *xdg) return xdg;
  const char* home = std::getenv("HOME");
  if (home && *home) return std::string(home) + "/Documents";
  return std::string();
}

std::vector<std::string> PerfCandidateFolders(const std::string& documents) {
  std::vector<std::string> folders;
  if (!documents.empty()) folders.push_back(documents + "/ZykFX/");
  return folders;
}

bool PathExists(const std::string& utf8Path) {
  struct stat st;
  return !utf8Path.empty() && stat(utf8Path.c_str(), &st) == 0;
}

bool AppendToFile(const std::string& utf8Path, const std::string& text) {
  if (utf8Path.empty()) return false;
  std::FILE* f = std::fopen(utf8Path.c_str(), "ab");
  if (!f) return false;
  const bool written = std::fwrite(text.data(), 1, text.size(), f) == text.size();
  return std::fclose(f) == 0 && written;
}

std::string LocalTimeText() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  char text[64] = "";
  if (localtime_r(&now, &local)) std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
  return text;
}

}  // namespace zyk::platform
