#include "debris/DebrisAtlas.h"

#include "debris/DebrisSamplers.h"
#include "pipeline/PassDraw.h"

namespace zyk {

void DrawDebrisAtlas(const RenderTarget& target, const ffglex::GlProgram& program, const ffglex::ScreenQuad& quad,
                     const DebrisAtlasInputs& in) {
  const ffglex::TextureName textures[] = {in.effect, in.prevAtlas, in.s0, in.s2};
  DrawPass(target, program, DebrisAtlasSlots(), textures, quad, [&](const ffglex::GlProgram& p) {
    p.SetFloat("aspect", in.aspect);
  });
}

}  // namespace zyk
