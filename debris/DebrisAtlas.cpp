#include "debris/DebrisAtlas.h"

#include "pipeline/PassDraw.h"

namespace zyk {

void DrawDebrisAtlas(const RenderTarget& target, const ffglex::GlProgram& program, const ffglex::ScreenQuad& quad,
                     const DebrisAtlasInputs& in) {
  const ffglex::TextureName textures[] = {in.effect, in.prevAtlas, in.s0, in.s2};
  DrawPass(target, program, textures, quad, [&](const ffglex::GlProgram& p) {
    p.SetInt("fxTex", 0);
    p.SetInt("prevAtlas", 1);
    p.SetInt("s0Tex", 2);
    p.SetInt("s2Tex", 3);
    p.SetFloat("aspect", in.aspect);
  });
}

}  // namespace zyk
