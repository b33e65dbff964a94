// A driver that builds programs in the background the way a GPU's does: asked
// for GL_COMPLETION_STATUS, each shader and program made while it is installed
// answers "not yet" a given number of times before the real answer. It also
// keeps the books a test needs about that: how often the plug-in used an
// object the driver had not reported complete (a wait: its status or log read,
// or the program bound), how many completion questions were asked at all, and
// how many objects were made.
//
// It wraps GLEW's entry points, which the plug-in shares (one libGLEW in the
// process). The plug-in loads them at its first instantiation and would
// overwrite the wrappers then, so LoadPluginEntryPoints runs one throw-away
// instance first; install the driver after that and before the instance under
// test is made, so that the programs it starts at GL initialisation count too.
// One at a time per process; Linux (the shared libGLEW) only.
#pragma once

#include <string>

#include "host/PluginHost.h"

namespace ztest {

// Makes the plug-in load its GL entry points (one instance made and dropped).
void LoadPluginEntryPoints(const zhost::PluginLibrary& lib);

class SlowDriver {
 public:
  explicit SlowDriver(int notYetAnswers);
  ~SlowDriver();
  SlowDriver(const SlowDriver&) = delete;
  SlowDriver& operator=(const SlowDriver&) = delete;

  // Waits are counted only while this is on (the frames): a program the
  // plug-in needs at GL initialisation is rightly built there and then, and
  // counts as complete once the plug-in waited for it there.
  void CountWaits(bool on);
  int waits() const;
  int completionQueries() const;
  int programsMade() const;
  // The first waits seen, for a failure message.
  std::string Describe() const;
};

}  // namespace ztest
