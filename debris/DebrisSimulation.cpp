#include "debris/DebrisSimulation.h"

#include <GL/glew.h>

#include "debris/DebrisSamplers.h"
#include "framework/shaders/AuxiliaryVertex.h"
#include "framework/shaders/DebrisSimulationProgram.h"
#include "pipeline/PassDraw.h"

namespace zyk {

float DebrisSeed(uint32_t frameCount) {
  return static_cast<float>(static_cast<double>(frameCount % 9973u) * 0.61803 + 1.0);
}

bool BuildDebrisSimulation(ffglex::GlProgram& program, const char* fragmentOverride) {
  if (program.Compile(kAuxiliaryVS, fragmentOverride ? fragmentOverride : kDebrisSimulationFS) &&
      ffglex::FixSamplerUnits(program, DebrisSimulationSlots()))
    return true;
  program.Release();
  return false;
}

void RunDebrisSimulation(const ffglex::GlProgram& program, const RenderTarget* const (&write)[4],
                         const DebrisSimulationInputs& in, const DebrisStep& step, const ffglex::ScreenQuad& quad) {
  // In the order of the program's slot list.
  const ffglex::TextureName textures[8] = {in.effect,  in.state[0], in.state[1], in.state[2],
                                in.physics, in.field,    in.motion,   in.state[3]};
  for (int stage = 0; stage < 4; ++stage) {
    DrawPass(*write[stage], program, DebrisSimulationSlots(), textures, quad, [&](const ffglex::GlProgram& p) {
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
