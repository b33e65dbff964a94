// The steps the draw path and the set-up scopes bind with: each binds only
// what differs from the call's known bindings and records what it bound.
// For ffgl/DrawPath.cpp, KnownBindings.cpp and SetupBindings.cpp only.
#pragma once

#include <GL/glew.h>

#include <cstdint>

#include "ffgl/KnownBindings.h"

namespace ffglex::binding {

inline bool UnitKnown(const KnownBindings& b, uint32_t unit) { return (b.knownUnits >> unit) & 1u; }

inline void ActivateUnit(KnownBindings& b, uint32_t unit) {
  if (b.activeUnit == unit) return;
  glActiveTexture(GL_TEXTURE0 + unit);
  b.activeUnit = unit;
}

inline void BindOnUnit(KnownBindings& b, uint32_t unit, uint32_t texture) {
  if (UnitKnown(b, unit) && b.textures[unit] == texture) return;
  ActivateUnit(b, unit);
  glBindTexture(GL_TEXTURE_2D, texture);
  b.textures[unit] = texture;
  b.knownUnits |= 1u << unit;
  b.usedUnits |= 1u << unit;
}

inline void SetViewport(KnownBindings& b, const int32_t (&v)[4]) {
  if (b.viewport[0] == v[0] && b.viewport[1] == v[1] && b.viewport[2] == v[2] && b.viewport[3] == v[3]) return;
  glViewport(v[0], v[1], v[2], v[3]);
  for (int i = 0; i < 4; ++i) b.viewport[i] = v[i];
}

inline void BindDraw(KnownBindings& b, uint32_t framebuffer) {
  if (b.drawFramebuffer == framebuffer) return;
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, framebuffer);
  b.drawFramebuffer = framebuffer;
}

// Our own targets are drawn and cleared with our draw state, whatever the
// host left on: a scissor box or a colour mask would cut or half-write a field
// the next pass reads. The host's framebuffer is drawn with the host's own
// state: it is the host's to composite into, the depth and stencil tests and
// sRGB encoding we never touch act on it all the same, and a host that keeps
// the interface's default gets the same picture either way. A host that
// leaves blending on thus gets our right picture blended as its state says.
inline void UseOurDrawState(KnownBindings& b) {
  if (b.hostDrawStateIsOurs || b.ourDrawState) return;
  SwitchDrawState(b.host, true);
  b.ourDrawState = true;
}

inline void UseHostDrawState(KnownBindings& b) {
  if (!b.ourDrawState) return;
  SwitchDrawState(b.host, false);
  b.ourDrawState = false;
}

}  // namespace ffglex::binding
