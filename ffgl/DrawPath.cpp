#include "ffgl/DrawPath.h"

#include <GL/glew.h>

#include "ffgl/BindingSteps.h"

namespace ffglex {

using namespace binding;

namespace detail {

void PrepareDraw(const DrawDescription& d) {
  KnownBindings& b = CurrentBindings();
  if (d.target.IsHost()) {
    BindDraw(b, b.hostDrawFramebuffer);
    SetViewport(b, d.target.UsesHostViewport() ? b.hostViewport : d.target.viewport());
    UseHostDrawState(b);
  } else {
    BindDraw(b, d.target.framebuffer().id);
    SetViewport(b, d.target.viewport());
    UseOurDrawState(b);
  }
  if (d.clear) {
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
  }
  UseProgram(d.program->name());
  // Nothing a sampler of this program will not read stays bound: a unit an
  // earlier draw used and this one does not goes back to texture 0.
  uint32_t needed = 0;
  for (size_t i = 0; i < d.textureCount; ++i) needed |= 1u << d.textures[i].unit;
  for (uint32_t unit = 0; unit < kFrameworkUnits; ++unit)
    if (((b.usedUnits & ~needed) >> unit) & 1u) BindOnUnit(b, unit, 0);
  for (size_t i = 0; i < d.textureCount; ++i) BindOnUnit(b, d.textures[i].unit, d.textures[i].texture.id);
}

void IssueDraw(const DrawDescription& d) {
  KnownBindings& b = CurrentBindings();
  const uint32_t vertexArray = d.quad->VertexArray();
  if (b.vertexArray != vertexArray) {
    glBindVertexArray(vertexArray);
    b.vertexArray = vertexArray;
  }
  glDrawArrays(GL_TRIANGLES, 0, ScreenQuad::kVertexCount);
}

}  // namespace detail

void UseProgram(uint32_t program) {
  KnownBindings& b = CurrentBindings();
  if (b.known && b.program == program) return;
  glUseProgram(program);
  b.program = program;
}

void BindDrawFramebuffer(FramebufferName framebuffer) { BindDraw(CurrentBindings(), framebuffer.id); }

void BindHostDrawFramebuffer() { BindDraw(CurrentBindings(), CurrentBindings().hostDrawFramebuffer); }

const int32_t* HostViewport() {
  KnownBindings& b = CurrentBindings();
  if (!b.known) {
    // Outside a host call there is no save to take it from.
    glGetIntegerv(GL_VIEWPORT, b.hostViewport);
    for (int i = 0; i < 4; ++i) b.viewport[i] = b.hostViewport[i];
  }
  return b.hostViewport;
}

void UseHostFramebufferAndViewport() {
  KnownBindings& b = CurrentBindings();
  if (!b.known) return;
  BindDraw(b, b.hostDrawFramebuffer);
  SetViewport(b, b.hostViewport);
}

void ClearFramebuffer(FramebufferName framebuffer, int32_t width, int32_t height) {
  KnownBindings& b = CurrentBindings();
  if (!b.known) {
    HostStateGuard standalone;
    ClearFramebuffer(framebuffer, width, height);
    return;
  }
  BindDraw(b, framebuffer.id);
  SetViewport(b, {0, 0, width, height});
  UseOurDrawState(b);
  glClearColor(0, 0, 0, 0);
  glClear(GL_COLOR_BUFFER_BIT);
}

}  // namespace ffglex
