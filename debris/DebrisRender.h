// The render pass: the effect picture with the pieces, shaded and composited,
// drawn into whatever framebuffer is bound (the host's) at the frame's saved
// viewport, which also stretches the effect picture to the output size.
#pragma once

#include <cstdint>
#include <string>

#include "debris/DebrisMaterials.h"
#include "ffgl/GlShader.h"
#include "ffgl/ScreenQuad.h"
#include "pipeline/RenderTarget.h"

namespace zyk {

// The coarse grid over the output that the pieces are sorted into before
// drawing, so that a pixel visits only the pieces that can touch it (about 16
// pixels a cell at 1920 x 1080). An RGBA32F target of this size.
inline constexpr int32_t kDebrisBinColumns = 120, kDebrisBinRows = 68;

struct DebrisRenderInputs {
  ffglex::TextureName effect;    // the effect picture, premultiplied
  ffglex::TextureName atlas;     // the atlas just written
  ffglex::TextureName state[4];  // s0..s3 just written
  ffglex::TextureName bins;      // the pieces of each cell, from DrawDebrisBins
  float lastDt = 1.0f / 60.0f;         // one frame of shutter, seconds
  float aspect = 1.0f;                 // width / height of the effect picture
  float ptime = 0.0f;                  // debris clock, seconds
  const DebrisMaterial* material = &kDebrisMaterials[0];
};

// The drawing program's fragment text for one material: the general text with
// what the drawing only compares (shape, grid, whether it flutters) fixed as
// constants; every number that enters arithmetic stays a uniform.
std::string DebrisRenderTextFor(const DebrisMaterial& m);

// Sorts the pieces into the cells of bins (kDebrisBinColumns x kDebrisBinRows)
// at its own size.
void DrawDebrisBins(const RenderTarget& bins, const ffglex::GlProgram& program, const ffglex::ScreenQuad& quad,
                    const DebrisRenderInputs& in);

// Draws the composite into the host's framebuffer (the one the call found)
// with the viewport (x, y, w, h).
void DrawDebrisRender(const ffglex::GlProgram& program, const ffglex::ScreenQuad& quad, const DebrisRenderInputs& in,
                      const int32_t viewport[4]);

}  // namespace zyk
