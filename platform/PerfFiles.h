// What the performance log needs from the operating system: where the user's
// documents are, the folders that may hold its marker, and file access by
// UTF-8 path (wide paths on Windows). Nothing here ever creates a folder.
#pragma once

#include <string>
#include <vector>

namespace zyk::platform {

// The user's documents folder in UTF-8 without a trailing separator; empty when it cannot be found.
std::string DocumentsFolder();
// The ZykFX folders to look for the marker in, in order, each ending with a
// separator: documents (when known) first, then the platform's further places.
std::vector<std::string> PerfCandidateFolders(const std::string& documents);
// True when something exists at the path.
bool PathExists(const std::string& utf8Path);
// Appends text to the file, made when missing (its folder never is); false when it cannot be opened.
bool AppendToFile(const std::string& utf8Path, const std::string& text);
// Local time of day, "%Y-%m-%d %H:%M:%S".
std::string LocalTimeText();

}  // namespace zyk::platform
