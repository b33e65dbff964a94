// The one way an off-screen pass draws: into its target with the viewport at the
// target's size, its program bound, its textures on units 0, 1, 2, ..., the
// full-screen quad; afterwards every unit it used holds texture 0, unit 0 is
// active, no program is bound and the previous framebuffers are back. The
// caller restores the frame's viewport after its group of passes.
#pragma once

#include <GL/glew.h>

#include <cstddef>
#include <cstdint>
#include <utility>

#include "ffgl/GlShader.h"
#include "ffgl/ScopedBindings.h"
#include "ffgl/ScreenQuad.h"
#include "pipeline/RenderTarget.h"

namespace zyk {

// Into any framebuffer at width x height: a pass may draw into one it made
// itself, for example with several colour attachments.
template <size_t N, typename SetUniforms>
void DrawPass(uint32_t framebuffer, int32_t width, int32_t height, const ffglex::GlProgram& program,
              const uint32_t (&textures)[N], const ffglex::ScreenQuad& quad, SetUniforms&& setUniforms) {
  ffglex::ScopedFBOBinding bindTarget(framebuffer);
  glViewport(0, 0, width, height);
  ffglex::ScopedShaderBinding bindProgram(program.name());
  for (size_t i = 0; i < N; ++i) {
    glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(i));
    glBindTexture(GL_TEXTURE_2D, textures[i]);
  }
  setUniforms(program);
  quad.Draw();
  for (size_t i = N; i-- > 0;) {
    glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(i));
    glBindTexture(GL_TEXTURE_2D, 0);
  }
}

// Into a render target at its own size.
template <size_t N, typename SetUniforms>
void DrawPass(const RenderTarget& target, const ffglex::GlProgram& program, const uint32_t (&textures)[N],
              const ffglex::ScreenQuad& quad, SetUniforms&& setUniforms) {
  DrawPass(target.framebuffer(), target.width(), target.height(), program, textures, quad,
           std::forward<SetUniforms>(setUniforms));
}

// For the effect's own programs (pre-pass, state), whose textures go on the
// framework's fixed units: bindSamplers sets the uniforms and returns the
// scoped sampler binder, which lives until the quad is drawn.
template <typename BindSamplers>
void DrawPassWithSamplers(const RenderTarget& target, const ffglex::GlProgram& program,
                          const ffglex::ScreenQuad& quad, BindSamplers&& bindSamplers) {
  ffglex::ScopedFBOBinding bindTarget(target.framebuffer());
  glViewport(0, 0, target.width(), target.height());
  ffglex::ScopedShaderBinding bindProgram(program.name());
  const auto samplers = bindSamplers(program);
  quad.Draw();
}

// The warm-up rule of every temporal pass: history counts only once the counter
// has run out; the counter drops after each run.
inline float WarmFlag(int counter) { return counter <= 0 ? 1.0f : 0.0f; }
inline void DropWarmup(int& counter) {
  if (counter > 0) --counter;
}

}  // namespace zyk
