// A driver that builds programs in the background the way a GPU's does: asked
// for GL_COMPLETION_STATUS, each shader and program made while it is installed
// answers "not yet" a given number of times before the real answer. It also
// keeps the books a test needs about that: how often the plug-in used an
// object the driver had not reported complete (a wait: its status or log read,
// a uniform asked for, the program bound or drawn with), how many completion
// questions were asked at all, and how many objects were made. For every
// program made while it is installed it also records the state of its draws
// (destination, textures on the units its samplers read): the first ones, and
// every later one in a state the program had not drawn in before, so a test
// can see whether a program's first draw was a warm-up and whether each real
// draw came after a warm-up in its state.
//
// It wraps GLEW's entry points, which the plug-in shares (one libGLEW in the
// process). The plug-in loads them at its first instantiation and would
// overwrite the wrappers then, so LoadPluginEntryPoints runs one throw-away
// instance first; install the driver after that and before the instance under
// test is made, so that the programs it starts at GL initialisation count too.
// One at a time per process; Linux (the shared libGLEW) only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/PluginHost.h"

namespace ztest {

// Makes the plug-in load its GL entry points (one instance made and dropped).
void LoadPluginEntryPoints(const zhost::PluginLibrary& lib);

// The state of one draw, as the driver saw it.
struct DrawState {
  uint32_t destinationFormat = 0;  // colour attachment 0's internal format; 0: the default framebuffer
  int32_t destinationWidth = 0, destinationHeight = 0;
  int32_t samples = 0;
  struct Unit {
    std::string sampler;
    int32_t unit = 0;
    uint32_t format = 0;  // of the 2D texture bound there; 0: none bound
    // Whether each side is a power of two: the software renderer keys its code on it.
    bool powerOfTwoWidth = false, powerOfTwoHeight = false;
    bool operator==(const Unit& o) const {
      return sampler == o.sampler && unit == o.unit && format == o.format && powerOfTwoWidth == o.powerOfTwoWidth &&
             powerOfTwoHeight == o.powerOfTwoHeight;
    }
  };
  std::vector<Unit> units;  // one per active sampler of the program
  // A warm-up draws into a small look-alike target.
  bool WarmUp() const { return destinationFormat != 0 && destinationWidth <= 4 && destinationHeight <= 4; }
  // What a driver keys its code on: the destination's format and samples,
  // what each sampler's unit holds.
  bool SameKey(const DrawState& o) const {
    return destinationFormat == o.destinationFormat && samples == o.samples && units == o.units;
  }
  std::string Describe() const;
};

// The first draws of one program made while the driver was installed.
struct ProgramDraws {
  uint32_t program = 0;
  std::vector<DrawState> first;  // up to the first real draw after the warm-ups
  // Every draw whose key (DrawState::SameKey) or warm-up-ness no earlier draw
  // of the program had, in the order they came.
  std::vector<DrawState> newKeys;
  int draws = 0;
};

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
  // Every program made while installed that drew at least once.
  std::vector<ProgramDraws> DrawnPrograms() const;
  // Draws with a program made while installed, counted only while waits are.
  int drawsInFrames() const;
};

}  // namespace ztest
