// How an off-screen pass describes its draw for the draw path
// (ffgl/DrawPath.h): into its target with the viewport at the target's size,
// its program, its textures on units 0, 1, 2, ... (or on the units of the
// program's slot list), the full-screen quad. The
// main pass, the blit, the debris composite and the builder's first draws
// describe theirs in the same terms.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>

#include "ffgl/DrawPath.h"
#include "ffgl/GlShader.h"
#include "ffgl/SamplerSlots.h"
#include "ffgl/ScreenQuad.h"
#include "pipeline/FrameSamplers.h"
#include "pipeline/RenderTarget.h"

namespace zyk {

// Into any framebuffer at width x height: a pass may draw into one it made
// itself, for example with several colour attachments.
template <size_t N, typename SetUniforms>
void DrawPass(ffglex::FramebufferName framebuffer, int32_t width, int32_t height, const ffglex::GlProgram& program,
              const ffglex::TextureName (&textures)[N], const ffglex::ScreenQuad& quad, SetUniforms&& setUniforms) {
  static_assert(N <= ffglex::kMaxDrawTextures, "more textures than units");
  ffglex::DrawDescription d;
  d.target = ffglex::DrawTarget::Ours(framebuffer, width, height);
  d.program = &program;
  d.quad = &quad;
  for (size_t i = 0; i < N; ++i) d.Add(static_cast<uint32_t>(i), textures[i]);
  ffglex::Draw(d, std::forward<SetUniforms>(setUniforms));
}

// Into a render target at its own size.
template <size_t N, typename SetUniforms>
void DrawPass(const RenderTarget& target, const ffglex::GlProgram& program, const ffglex::TextureName (&textures)[N],
              const ffglex::ScreenQuad& quad, SetUniforms&& setUniforms) {
  DrawPass(target.framebuffer(), target.width(), target.height(), program, textures, quad,
           std::forward<SetUniforms>(setUniforms));
}

// Into any framebuffer at width x height, with a slot list: textures[k] goes
// on the unit of the row whose source is k.
template <size_t N, typename SetUniforms>
void DrawPass(ffglex::FramebufferName framebuffer, int32_t width, int32_t height, const ffglex::GlProgram& program,
              ffglex::SamplerSlots slots, const ffglex::TextureName (&textures)[N], const ffglex::ScreenQuad& quad,
              SetUniforms&& setUniforms) {
  ffglex::DrawDescription d;
  d.target = ffglex::DrawTarget::Ours(framebuffer, width, height);
  d.program = &program;
  d.quad = &quad;
  ffglex::AddSlotTextures(d, slots, textures, N);
  ffglex::Draw(d, std::forward<SetUniforms>(setUniforms));
}

// Into a render target at its own size, with a slot list.
template <size_t N, typename SetUniforms>
void DrawPass(const RenderTarget& target, const ffglex::GlProgram& program, ffglex::SamplerSlots slots,
              const ffglex::TextureName (&textures)[N], const ffglex::ScreenQuad& quad, SetUniforms&& setUniforms) {
  DrawPass(target.framebuffer(), target.width(), target.height(), program, slots, textures, quad,
           std::forward<SetUniforms>(setUniforms));
}

// For the effect's own programs (pre-pass, state), whose textures go on the
// framework's fixed units.
template <typename SetUniforms>
void DrawPassWithSamplers(const RenderTarget& target, const ffglex::GlProgram& program,
                          const ffglex::ScreenQuad& quad, const FrameSamplers& samplers, SetUniforms&& setUniforms) {
  ffglex::DrawDescription d;
  d.target = ffglex::DrawTarget::Ours(target.framebuffer(), target.width(), target.height());
  d.program = &program;
  d.quad = &quad;
  samplers.AddTo(d);
  ffglex::Draw(d, [&](const ffglex::GlProgram& p) {
    setUniforms(p);
    samplers.SetUniforms(p);
  });
}

// The warm-up rule of every temporal pass: history counts only once the counter
// has run out; the counter drops after each run.
inline float WarmFlag(int counter) { return counter <= 0 ? 1.0f : 0.0f; }
inline void DropWarmup(int& counter) {
  if (counter > 0) --counter;
}

}  // namespace zyk
