// The draw shapes of the programs made at GL initialisation, for their first
// draws there: field-grid targets are GL_RGBA16F and 480 wide, the host's
// input an 8-bit picture of any size.
#pragma once

#include <GL/glew.h>

#include <initializer_list>

#include "ffgl/ProgramBuilder.h"

namespace zyk {

inline ffglex::DrawShape::Input FieldInput(const char* sampler) { return {sampler, GL_RGBA16F, 480, 0}; }
inline ffglex::DrawShape::Input PictureInput(const char* sampler) { return {sampler, GL_RGBA8, 0, 0}; }

inline ffglex::DrawShape WarmUpShape(uint32_t targetFormat, std::initializer_list<ffglex::DrawShape::Input> inputs) {
  ffglex::DrawShape shape;
  shape.targetFormat = targetFormat;
  shape.inputs = inputs;
  return shape;
}

// The main program's samplers (its copies' too); the input is the host's.
inline ffglex::DrawShape MainDrawShape(uint32_t targetFormat) {
  return WarmUpShape(targetFormat, {PictureInput("inputTexture"), FieldInput("maskField"), FieldInput("motionField"),
                                    FieldInput("physField"), FieldInput("inertiaField")});
}

}  // namespace zyk
