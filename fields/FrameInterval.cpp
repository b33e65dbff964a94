#include "fields/FrameInterval.h"

#include <cmath>

namespace zyk {

float FrameInterval::Update(double now) {
  constexpr float kDefault = 1.0f / 60.0f, kMin = 1.0f / 240.0f, kMax = 1.0f / 15.0f;
  if (!std::isfinite(now)) {
    // A host time that is not a number says nothing about the step; the next
    // real time starts over.
    dt_ = kDefault;
    last_ = -1.0;
    return dt_;
  }
  if (last_ < 0.0 || last_ >= now) {
    dt_ = kDefault;
  } else {
    const double d = now - last_;
    dt_ = d < 1.0 / 240.0 ? kMin : (d > 1.0 / 15.0 ? kMax : static_cast<float>(d));
  }
  last_ = now;
  return dt_;
}

}  // namespace zyk
