// When past frames are captured and which slot each goes to: the history's
// bookkeeping without the GPU. Slots are written round-robin, the write index
// naming the oldest; a long pause or time running backwards refills them all.
#pragma once

#include <cstdint>

namespace zyk {

class HistorySchedule {
 public:
  // What this frame's capture writes.
  enum class Capture { kNone, kOne, kAll };

  // slotsJustMade: the slots were (re)made this frame. Captures older than this
  // are stale and the whole history is refilled.
  static constexpr double kStaleAfter = 1.5;

  // Decides this frame's capture and records it as done (the caller draws it).
  // For kOne the slot drawn is the one WriteIndex() named before the call.
  Capture Advance(double now, double interval, bool slotsJustMade, int32_t slots);

  // The slot holding the k-th newest capture, k = 0 the newest; k is held below
  // the slot count, so the oldest repeats.
  int32_t Newest(int32_t k, int32_t slots) const;
  // Seconds since slot's capture, 0 when not positive.
  float Age(int32_t slot, double now) const;

  int32_t WriteIndex() const { return write_; }
  double LastCapture() const { return lastCapture_; }
  void Reset();

 private:
  int32_t write_ = 0;
  double lastCapture_ = -1.0;
  double captureTime_[4] = {0, 0, 0, 0};
};

}  // namespace zyk
