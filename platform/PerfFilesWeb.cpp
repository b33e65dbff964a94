// The browser: a page has no documents folder and writes no files, so the
// performance log finds no marker and stays off.
#include "platform/PerfFiles.h"

namespace zyk::platform {

std::string DocumentsFolder() { return std::string(); }

std::vector<std::string> PerfCandidateFolders(const std::string&) { return {}; }

bool PathExists(const std::string&) { return false; }

bool AppendToFile(const std::string&, const std::string&) { return false; }

std::string LocalTimeText() { return std::string(); }

}  // namespace zyk::platform
