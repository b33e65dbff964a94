#include "debris/DebrisSimulation.h"

#include <GL/glew.h>

#include "framework/shaders/AuxiliaryVertex.h"
#include "framework/shaders/DebrisSimulationProgram.h"
#include "pipeline/PassDraw.h"

namespace zyk {

float DebrisSeed(uint32_t frameCount) {
  return static_cast<float>(static_cast<double>(frameCount % 9973u) * 0.61803 + 1.0);
}

bool BuildDebrisSimulation(ffglex::GlProgram& program, const char* fragmentOverride) {
  return program.Compile(kAuxiliaryVS, fragmentOverride ? fragmentOverride : kDebrisSimulationFS);
}

void RunDebrisSimulation(const ffglex::GlProgram& program, const RenderTarget* const (&write)[4],
                         const DebrisSimulationInputs& in, const DebrisStep& step, const ffglex::ScreenQuad& quad) {
  // Units as the program's samplers expect them: fxTex, s0Tex, s1Tex, s2Tex,
  // physTex, fieldTex, motionTex, s3Tex.
  const ffglex::TextureName textures[8] = {in.effect,  in.state[0], in.state[1], in.state[2],
                                in.physics, in.field,    in.motion,   in.state[3]};
  for (int stage = 0; stage < 4; ++stage) {
    DrawPass(*write[stage], program, textures, quad, [&](const ffglex::GlProgram& p) {
      p.SetInt("fxTex", 0);
      p.SetInt("s0Tex", 1);
      p.SetInt("s1Tex", 2);
      p.SetInt("s2Tex", 3);
      p.SetInt("physTex", 4);
      p.SetInt("fieldTex", 5);
      p.SetInt("motionTex", 6);
      p.SetInt("s3Tex", 7);
      p.SetFloat("useMotion", in.useMotion ? 1.0f : 0.0f);
      p.SetFloat("dt", step.dt);
      p.SetFloat("amount", step.amount);
      p.SetFloat("inertia", step.inertia);
      p.SetFloat("seed", step.seed);
      p.SetFloat("stage", static_cast<float>(stage));
      p.SetFloat("aspect", step.aspect);
      SetSimulationMaterialUniforms(p, *step.material, step.collide, step.ground);
    });
  }
}

}  // namespace zyk
