// The draw shape of the main program and its copies, for their first draws.
// The other programs' shapes are made from their slot lists (SlotShape).
#pragma once

#include <GL/glew.h>

#include "ffgl/ProgramBuilder.h"
#include "pipeline/FrameSamplers.h"

namespace zyk {

// The main program and its copies draw into the host's framebuffer, or into
// a pool target (GL_RGBA8) when the output is scaled or feeds the debris.
inline ffglex::DrawShape MainOutputShape(const SamplerSwitches& switches) {
  ffglex::DrawShape shape = FrameSamplerShape(MainSlots(), ffglex::kHostFramebufferFormat, switches);
  shape.otherTargetFormat = GL_RGBA8;
  return shape;
}

}  // namespace zyk
