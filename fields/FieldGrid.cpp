/*
 * Makes the grid targets of the passes in one go and records their size, so a repeated call at
 * that size with the mask's targets alive returns at once.
 */
#include "fields/FieldGrid.h"

#include "fields/BodyPhysics.h"
#include "fields/FrameInterval.h"
#include "fields/InertiaLowPass.h"
#include "fields/MaskField.h"
#include "fields/MotionField.h"

namespace zyk {

bool FieldGrid::Ensure(int32_t w, int32_t h, const FieldGridPasses& passes) {
  if (width_ == w && height_ == h && passes.mask->TargetsExist()) return true;
  // Zeroed before anything is made: a failure part-way leaves 0 x 0 recorded, so the next call
  // starts again.
  width_ = height_ = 0;
  if (failuresToInject_ > 0) {
    --failuresToInject_;
    return false;
  }
  if (!passes.mask->MakeTargets(w, h)) return false;
  if (passes.motion && !passes.motion->MakeTargets(w, h)) return false;
  if (!passes.physics->MakeTargets(w, h)) return false;
  if (passes.inertia && !passes.inertia->MakeTarget(w, h)) return false;
  // The body restarts from rest.
  passes.interval->Restart();
  width_ = w;
  height_ = h;
  return true;
}

}  // namespace zyk
