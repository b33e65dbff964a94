// The draw shapes of the programs made at GL initialisation, for their first
// draws there: field-grid targets are GL_RGBA16F and 480 wide, the host's
// input an 8-bit picture of any size.
#pragma once

#include <GL/glew.h>

#include <initializer_list>

#include "ffgl/ProgramBuilder.h"
#include "pipeline/FrameSamplers.h"
#include "pipeline/RenderScale.h"

namespace zyk {

inline ffglex::DrawShape::Input FieldInput(const char* sampler) { return {sampler, GL_RGBA16F, zyk::kFieldGridWidth, 0}; }
inline ffglex::DrawShape::Input PictureInput(const char* sampler) { return {sampler, GL_RGBA8, 0, 0}; }

inline ffglex::DrawShape WarmUpShape(uint32_t targetFormat, std::initializer_list<ffglex::DrawShape::Input> inputs) {
  ffglex::DrawShape shape;
  shape.targetFormat = targetFormat;
  shape.inputs = inputs;
  return shape;
}

// The main program and its copies draw into the host's framebuffer, or into
// a pool target (GL_RGBA8) when the output is scaled or feeds the debris.
inline ffglex::DrawShape MainOutputShape(const SamplerSwitches& switches) {
  ffglex::DrawShape shape = FrameSamplerShape(MainSlots(), ffglex::kHostFramebufferFormat, switches);
  shape.otherTargetFormat = GL_RGBA8;
  return shape;
}

}  // namespace zyk
