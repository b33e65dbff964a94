#include "debris/DebrisRender.h"

#include <GL/glew.h>

#include "ffgl/ScopedBindings.h"
#include "pipeline/PassDraw.h"

namespace zyk {

namespace {

void SetReachUniforms(const ffglex::GlProgram& program, const DebrisRenderInputs& in) {
  program.SetFloat("lastDt", in.lastDt);
  program.SetFloat("aspect", in.aspect);
  program.SetVec2("binCount", static_cast<float>(kDebrisBinColumns), static_cast<float>(kDebrisBinRows));
  SetRenderMaterialUniforms(program, *in.material);
}

}  // namespace

void DrawDebrisBins(const RenderTarget& bins, const ffglex::GlProgram& program, const ffglex::ScreenQuad& quad,
                    const DebrisRenderInputs& in) {
  DrawPass(bins, program, in.state, quad, [&](const ffglex::GlProgram& p) {
    p.SetInt("s0Tex", 0);
    p.SetInt("s1Tex", 1);
    p.SetInt("s2Tex", 2);
    p.SetInt("s3Tex", 3);
    SetReachUniforms(p, in);
  });
}

void DrawDebrisRender(const ffglex::GlProgram& program, const ffglex::ScreenQuad& quad, const DebrisRenderInputs& in,
                      const int32_t viewport[4]) {
  glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
  ffglex::ScopedShaderBinding bindProgram(program.name());
  constexpr int kUnits = 7;
  const uint32_t textures[kUnits] = {in.effect,   in.atlas,    in.state[0], in.state[1],
                                     in.state[2], in.state[3], in.bins};
  const char* const samplers[kUnits] = {"fxTex", "atlasTex", "s0Tex", "s1Tex", "s2Tex", "s3Tex", "binTex"};
  for (int unit = 0; unit < kUnits; ++unit) {
    glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
    glBindTexture(GL_TEXTURE_2D, textures[unit]);
    program.SetInt(samplers[unit], unit);
  }
  program.SetFloat("ptime", in.ptime);
  SetReachUniforms(program, in);
  quad.Draw();
  for (int unit = kUnits - 1; unit >= 0; --unit) {
    glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
    glBindTexture(GL_TEXTURE_2D, 0);
  }
}

}  // namespace zyk
