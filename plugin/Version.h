// The plug-in's version: what the host's get info and extended info report, and what
// the release package is named after (scripts/package.sh and the top CMakeLists.txt
// read these lines). Change it here only.
#pragma once

constexpr unsigned kPluginMajorVersion = 1;
constexpr unsigned kPluginMinorVersion = 0;
// Hosts are told major.minor only. Each release of the download counts up this third
// number, which the zip's name and the DLL's Windows version resource carry.
constexpr unsigned kPackagePatchVersion = 1;
