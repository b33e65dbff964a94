/*
 * Decides from the host's clock when a frame is captured, and keeps each slot's capture time.
 * Advance moves the write index past the slot it recorded, and Newest counts backwards from that
 * index.
 */
#include "pipeline/HistorySchedule.h"

#include <algorithm>

namespace zyk {

HistorySchedule::Capture HistorySchedule::Advance(double now, double interval, bool slotsJustMade,
                                                  int32_t slots) {
  if (slots < 1) return Capture::kNone;
  slots = std::min(slots, 4);
  const double since = now - lastCapture_;
  const bool fillAll = slotsJustMade || lastCapture_ < 0.0 || since < 0.0 || since > kStaleAfter;
  if (fillAll) {
    for (int32_t i = 0; i < slots; ++i) captureTime_[i] = now;
    write_ = 0;
    lastCapture_ = now;
    return Capture::kAll;
  }
  // The negated test also captures nothing when the elapsed time or the interval is NaN.
  if (!(since >= interval)) return Capture::kNone;
  const int32_t slot = write_ % slots;
  captureTime_[slot] = now;
  write_ = (slot + 1) % slots;
  lastCapture_ = now;
  return Capture::kOne;
}

int32_t HistorySchedule::Newest(int32_t k, int32_t slots) const {
  if (slots < 1) return 0;
  slots = std::min(slots, 4);
  k = std::clamp(k, 0, slots - 1);
  // The remainder can be negative in C++: with write_ = 0, k = 0 and four slots it is -1, which
  // becomes slot 3.
  const int32_t s = (write_ - 1 - k) % slots;
  return s < 0 ? s + slots : s;
}

float HistorySchedule::Age(int32_t slot, double now) const {
  const double age = now - captureTime_[std::clamp(slot, 0, 3)];
  return age > 0.0 ? static_cast<float>(age) : 0.0f;
}

void HistorySchedule::Reset() {
  write_ = 0;
  lastCapture_ = -1.0;
  for (double& t : captureTime_) t = 0.0;
}

}  // namespace zyk
