#include "debris/DebrisRender.h"

#include <GL/glew.h>

#include "ffgl/ScopedBindings.h"

namespace zyk {

void DrawDebrisRender(const ffglex::GlProgram& program, const ffglex::ScreenQuad& quad, const DebrisRenderInputs& in,
                      const int32_t viewport[4]) {
  glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
  ffglex::ScopedShaderBinding bindProgram(program.name());
  const uint32_t textures[6] = {in.effect, in.atlas, in.state[0], in.state[1], in.state[2], in.state[3]};
  const char* const samplers[6] = {"fxTex", "atlasTex", "s0Tex", "s1Tex", "s2Tex", "s3Tex"};
  for (int unit = 0; unit < 6; ++unit) {
    glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
    glBindTexture(GL_TEXTURE_2D, textures[unit]);
    program.SetInt(samplers[unit], unit);
  }
  program.SetFloat("lastDt", in.lastDt);
  program.SetFloat("aspect", in.aspect);
  program.SetFloat("ptime", in.ptime);
  SetRenderMaterialUniforms(program, *in.material);
  quad.Draw();
  for (int unit = 5; unit >= 0; --unit) {
    glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
    glBindTexture(GL_TEXTURE_2D, 0);
  }
}

}  // namespace zyk
