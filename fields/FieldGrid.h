// The field grid's targets belong to the analysis passes; this record makes
// them together, in their fixed order, and remakes them together when the
// grid's height changes.
#pragma once

#include <cstdint>

namespace zyk {

class MaskField;
class MotionField;
class BodyPhysics;
class InertiaLowPass;
class FrameInterval;

struct FieldGridPasses {
  MaskField* mask = nullptr;
  MotionField* motion = nullptr;     // null when the motion field is off
  BodyPhysics* physics = nullptr;
  InertiaLowPass* inertia = nullptr;  // null without generic inertia
  FrameInterval* interval = nullptr;
};

class FieldGrid {
 public:
  // Makes (or keeps) every grid target of the passes at w x h; on failure the
  // next call starts over.
  bool Ensure(int32_t w, int32_t h, const FieldGridPasses& passes);
  void Reset() { width_ = height_ = 0; }
  int32_t Width() const { return width_; }
  int32_t Height() const { return height_; }
  // Test seam: the next n attempts to make the targets fail as a driver out of memory would.
  void FailNextForTesting(int n) { failuresToInject_ = n; }

 private:
  int32_t width_ = 0, height_ = 0;
  int failuresToInject_ = 0;
};

}  // namespace zyk
