// The slot lists of the debris programs: each sampler's unit, set once after
// the program links, and what the pass binds there. The passes' texture lists
// are in the same order (a row's source is its place in its pass's list).
#pragma once

#include "ffgl/FirstDraw.h"
#include "ffgl/SamplerSlots.h"

namespace zyk {

ffglex::SamplerSlots DebrisSimulationSlots();  // the effect, s0, s1, s2, physics, field, motion, s3
ffglex::SamplerSlots DebrisAtlasSlots();       // the effect, the previous atlas, s0, s2
ffglex::SamplerSlots DebrisBinSlots();         // s0 to s3
ffglex::SamplerSlots DebrisRenderSlots();      // the effect, the atlas, s0 to s3, the bins

// Their real draws' shapes, for their first draws.
ffglex::DrawShape DebrisSimulationShape();
ffglex::DrawShape DebrisAtlasShape();
ffglex::DrawShape DebrisBinShape();
ffglex::DrawShape DebrisRenderShape();  // into the host's framebuffer

}  // namespace zyk
