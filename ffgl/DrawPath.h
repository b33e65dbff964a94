// The one way anything is drawn: a description of the draw (where it lands,
// the viewport, the program, the textures on their units), issued by Draw. It
// binds only what differs from what the host call already bound, leaves
// bound whatever the next draw may need again, and texture 0 on every unit a
// draw no longer reads; the host call's guard unbinds the rest and puts the
// host's own pieces back. Outside a host call (tests, tools) a draw brings
// its own guard, so it leaves the state as it found it.
//
// Every glUseProgram, glBindFramebuffer, glBindTexture, glActiveTexture and
// glViewport of the plug-in is here (with its binding steps, BindingSteps.h,
// and the set-up scopes, SetupBindings.h) or in the guard. The record of what a
// call has bound is KnownBindings.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>

#include "ffgl/DrawTarget.h"
#include "ffgl/GlNames.h"
#include "ffgl/GlShader.h"
#include "ffgl/HostStateGuard.h"
#include "ffgl/KnownBindings.h"
#include "ffgl/ScreenQuad.h"
#include "ffgl/SetupBindings.h"

namespace ffglex {

struct TextureOnUnit {
  uint32_t unit = 0;
  TextureName texture;
};

// At most this many textures in one draw (the framework's units).
inline constexpr size_t kMaxDrawTextures = kFrameworkUnits;

struct DrawDescription {
  DrawTarget target;
  // Cleared to transparent black before the draw.
  bool clear = false;
  const GlProgram* program = nullptr;
  TextureOnUnit textures[kMaxDrawTextures] = {};
  size_t textureCount = 0;
  const ScreenQuad* quad = nullptr;

  void Add(uint32_t unit, TextureName texture) {
    if (textureCount < kMaxDrawTextures) textures[textureCount++] = {unit, texture};
  }
};

namespace detail {
// Binds the description's framebuffer, viewport, program and textures.
void PrepareDraw(const DrawDescription& d);
// The quad.
void IssueDraw(const DrawDescription& d);
}  // namespace detail

// Issues the draw; setUniforms(program) runs with the program current and the
// textures bound, just before the quad is drawn.
template <typename SetUniforms>
void Draw(const DrawDescription& d, SetUniforms&& setUniforms) {
  if (!CurrentBindings().known) {
    HostStateGuard standalone;
    Draw(d, std::forward<SetUniforms>(setUniforms));
    return;
  }
  detail::PrepareDraw(d);
  setUniforms(*d.program);
  detail::IssueDraw(d);
}

// Makes program current for sending uniforms outside a draw (the kit's
// uniforms at the start of a frame).
void UseProgram(uint32_t program);

// Makes program current and runs send(program) to set its uniforms outside a
// draw (sampler units after link, a warm-up's put back); outside a host call
// it brings its own guard, so the program binding goes back too.
template <typename Send>
void WithProgramCurrent(const GlProgram& program, Send&& send) {
  if (!CurrentBindings().known) {
    HostStateGuard standalone;
    WithProgramCurrent(program, std::forward<Send>(send));
    return;
  }
  UseProgram(program.name());
  send(program);
}

// Binds framebuffer for drawing (attaching, clearing, checking completeness).
void BindDrawFramebuffer(FramebufferName framebuffer);
// Puts the draw framebuffer back to the one the host call found.
void BindHostDrawFramebuffer();

// The host's viewport as the host call found it.
const int32_t* HostViewport();
// The host's framebuffer and viewport, for an effect's hook between passes.
void UseHostFramebufferAndViewport();

// Clears a framebuffer of ours, width x height, to transparent black.
void ClearFramebuffer(FramebufferName framebuffer, int32_t width, int32_t height);

}  // namespace ffglex
