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

inline ffglex::DrawShape::Input OnUnit(ffglex::DrawShape::Input in, uint32_t unit) {
  in.unit = static_cast<int32_t>(unit);
  return in;
}

// The framework samplers a kit program's real draws bind beyond the input,
// mask and physics fields. The main program's inertia, reveal and echo units
// hold the real texture or its stand-in of the same format
// (pipeline/StandInTextures.h).
struct BoundFrameSamplers {
  bool motion = false;
  bool state = false;    // GL_RGBA16F
  bool pre = false;      // the pre target, GL_RGBA16F at its usual settings
  bool inertia = false;  // the low-pass field, GL_RGBA16F
  bool reveal = false;   // GL_RGBA8
  bool echoes = false;   // four GL_RGBA8 past frames
};

// The kit programs' samplers (the main program, its copies, the pre-pass and
// state programs) on the framework's units, as their real draws bind them.
inline ffglex::DrawShape MainDrawShape(uint32_t targetFormat, BoundFrameSamplers bound) {
  ffglex::DrawShape shape;
  shape.targetFormat = targetFormat;
  shape.onlyListed = true;
  // The input is the smoothed copy (GL_RGBA8) or, unsmoothed, the host's own.
  ffglex::DrawShape::Input input = OnUnit(PictureInput("inputTexture"), kUnitInput);
  input.orHostInput = true;
  shape.inputs = {input, OnUnit(FieldInput("maskField"), kUnitMask), OnUnit(FieldInput("physField"), kUnitPhysics)};
  if (bound.motion) shape.inputs.push_back(OnUnit(FieldInput("motionField"), kUnitMotion));
  if (bound.state) shape.inputs.push_back(OnUnit({"stateTex", GL_RGBA16F, 0, 0}, kUnitState));
  if (bound.pre) shape.inputs.push_back(OnUnit({"preTex", GL_RGBA16F, 0, 0}, kUnitPre));
  if (bound.inertia) shape.inputs.push_back(OnUnit(FieldInput("inertiaField"), kUnitInertia));
  if (bound.reveal) shape.inputs.push_back(OnUnit(PictureInput("revealField"), kUnitReveal));
  if (bound.echoes) {
    static const char* const kEchoes[4] = {"echoTex0", "echoTex1", "echoTex2", "echoTex3"};
    for (uint32_t i = 0; i < 4; ++i) shape.inputs.push_back(OnUnit(PictureInput(kEchoes[i]), kUnitEcho0 + i));
  }
  return shape;
}

// The main program and its copies draw into the host's framebuffer, or into
// a pool target (GL_RGBA8) when the output is scaled or feeds the debris.
inline ffglex::DrawShape MainOutputShape(BoundFrameSamplers bound) {
  ffglex::DrawShape shape = MainDrawShape(ffglex::kHostFramebufferFormat, bound);
  shape.otherTargetFormat = GL_RGBA8;
  return shape;
}

}  // namespace zyk
