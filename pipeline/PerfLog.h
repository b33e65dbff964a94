// The performance log: while FX_PERF is set or a "perf_on" marker sits in one
// of the ZykFX folders, every instance appends one line every 5 seconds to
// perf.log in that folder, with its frame rate and its GPU and CPU frame times.
// The environment and the file system are consulted at most every 3 seconds;
// the GPU is never waited for (four timestamp pairs in flight).
#pragma once

#include <cstdint>
#include <string>

#include "ffgl/GlObject.h"

namespace zyk {

class PerfLog {
 public:
  // At the start of a frame (after the viewport is saved) and as its last step.
  void FrameStart();
  void FrameEnd(int32_t viewportWidth, int32_t viewportHeight, float renderScale);
  // Deletes the timestamp queries (in their own context, see ffgl/GlObject.h).
  void Release();
  bool Active() const { return active_; }

 private:
  void RestartWindow(double now);
  void PollStamps();
  void WriteLine(double now, int32_t vw, int32_t vh, float renderScale);

  static constexpr int kPairs = 4;
  bool active_ = false;
  double nextCheck_ = 0.0;
  bool queriesMade_ = false;
  ffglex::QueryObject begin_[kPairs], end_[kPairs];
  bool pending_[kPairs] = {};
  int current_ = 0;
  double frameStart_ = 0.0;
  double windowStart_ = 0.0, nextWrite_ = 0.0;
  int32_t frames_ = 0, gpuSamples_ = 0;
  double cpuSum_ = 0.0, cpuMax_ = 0.0, gpuSum_ = 0.0, gpuMax_ = 0.0;
  std::string folder_;
};

// Test seams: a clock in seconds instead of the steady clock (null restores
// it), and forgetting the process-wide decision, folder list and documents lookup.
void SetPerfClockForTesting(double (*clock)());
void ResetPerfLogForTesting();

}  // namespace zyk
