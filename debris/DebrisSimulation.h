// The simulation pass: four draws of the simulation program over the 96 x 1
// state targets, one per state texture, each advancing every piece by one frame.
#pragma once

#include <cstdint>

#include "debris/DebrisMaterials.h"
#include "ffgl/GlShader.h"
#include "pipeline/RenderTarget.h"

namespace ffglex {
class ScreenQuad;
}

namespace zyk {

inline constexpr int kDebrisPieces = 96;

// What the simulation reads this frame (texture names).
struct DebrisSimulationInputs {
  ffglex::TextureName effect;    // this frame's effect picture
  ffglex::TextureName state[4];  // read copies of s0..s3
  ffglex::TextureName physics;   // body velocity field
  ffglex::TextureName field;     // smoothed mask field
  ffglex::TextureName motion;    // motion field, or the mask field when there is none
  bool useMotion = false;
};

// The numbers of one step.
struct DebrisStep {
  float dt = 1.0f / 60.0f;
  float amount = 0.0f;   // Debris
  float inertia = 1.0f;  // Inertia
  float seed = 1.0f;     // DebrisSeed of this frame's count
  float aspect = 1.0f;   // w / h of the effect picture
  float collide = 1.0f;  // the Collide parameter
  float ground = 1.0f;   // the Ground parameter
  const DebrisMaterial* material = &kDebrisMaterials[0];
};

// The per-frame hash seed: it repeats every 9973 frames, so the hashes never
// reach sizes where float precision would flatten them.
float DebrisSeed(uint32_t frameCount);

// The program of the pass, built from its texts.
bool BuildDebrisSimulation(ffglex::GlProgram& program, const char* fragmentOverride = nullptr);

// Draws stage 0..3 into write[0..3] (copy 1 - r of s0..s3). Leaves the GL
// state as it found it except the viewport, which the caller restores.
void RunDebrisSimulation(const ffglex::GlProgram& program, const RenderTarget* const (&write)[4],
                         const DebrisSimulationInputs& in, const DebrisStep& step, const ffglex::ScreenQuad& quad);

}  // namespace zyk
