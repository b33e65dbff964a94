// The atlas pass: captures the picture under every piece born this frame into
// the piece's tile and carries every other tile over from the previous atlas.
#pragma once

#include <cstdint>

#include "ffgl/GlShader.h"
#include "ffgl/ScreenQuad.h"
#include "pipeline/RenderTarget.h"

namespace zyk {

struct DebrisAtlasInputs {
  ffglex::TextureName effect;     // this frame's effect picture
  ffglex::TextureName prevAtlas;  // the atlas of the last completed frame
  ffglex::TextureName s0;         // position state just written
  ffglex::TextureName s2;         // size and spawned flag just written
  float aspect = 1.0f;     // width / height of the effect picture
};

// Draws the atlas pass into target (the write copy) at its own size. Leaves the
// viewport at the atlas size: the caller restores the frame's viewport.
void DrawDebrisAtlas(const RenderTarget& target, const ffglex::GlProgram& program, const ffglex::ScreenQuad& quad,
                     const DebrisAtlasInputs& in);

}  // namespace zyk
