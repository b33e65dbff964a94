// The slot lists of the analysis passes' programs: each sampler's unit, set
// once after the program links, and what the pass binds there. Each pass's
// texture list is in its list's order (a row's source is its place there).
#pragma once

#include "ffgl/SamplerSlots.h"

namespace zyk {

ffglex::SamplerSlots MaskBuildSlots();       // the input picture
ffglex::SamplerSlots FieldBlurSlots();       // the field being blurred
ffglex::SamplerSlots FieldSmoothSlots();     // the new field, the previous one
ffglex::SamplerSlots InputSmoothingSlots();  // the host's input, the previous copy (both at the input's size)
ffglex::SamplerSlots MotionSlots();          // the input picture, the previous motion field
ffglex::SamplerSlots RevealChangeSlots();    // the current picture, the previous one
ffglex::SamplerSlots RevealSlots();          // the change marks, the previous trail
// The physics step without the signal pre-pass, and with it: the mask field,
// the body's position and its spring velocity, then the pre-pass's signal
// and spread.
ffglex::SamplerSlots PhysicsSlots();
ffglex::SamplerSlots PhysicsStepSlots();
// The signal pre-pass reads the spring velocity before the position.
ffglex::SamplerSlots PhysicsSignalSlots();
ffglex::SamplerSlots InertiaSlots();  // the body's position

}  // namespace zyk
