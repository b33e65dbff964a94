// The plug-in's version: what the host's get info and extended info report, and what
// the release package is named after (scripts/package.sh and the top CMakeLists.txt
// read these two lines). Change it here only.
#pragma once

constexpr unsigned kPluginMajorVersion = 1;
constexpr unsigned kPluginMinorVersion = 0;
