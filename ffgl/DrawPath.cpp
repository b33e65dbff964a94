#include "ffgl/DrawPath.h"

#include <GL/glew.h>

namespace ffglex {

namespace {

thread_local KnownBindings t_bindings;

bool UnitKnown(const KnownBindings& b, uint32_t unit) { return (b.knownUnits >> unit) & 1u; }

void ActivateUnit(KnownBindings& b, uint32_t unit) {
  if (b.activeUnit == unit) return;
  glActiveTexture(GL_TEXTURE0 + unit);
  b.activeUnit = unit;
}

void BindOnUnit(KnownBindings& b, uint32_t unit, uint32_t texture) {
  if (UnitKnown(b, unit) && b.textures[unit] == texture) return;
  ActivateUnit(b, unit);
  glBindTexture(GL_TEXTURE_2D, texture);
  b.textures[unit] = texture;
  b.knownUnits |= 1u << unit;
  b.usedUnits |= 1u << unit;
}

void SetViewport(KnownBindings& b, const int32_t (&v)[4]) {
  if (b.viewport[0] == v[0] && b.viewport[1] == v[1] && b.viewport[2] == v[2] && b.viewport[3] == v[3]) return;
  glViewport(v[0], v[1], v[2], v[3]);
  for (int i = 0; i < 4; ++i) b.viewport[i] = v[i];
}

void BindDraw(KnownBindings& b, uint32_t framebuffer) {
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
void UseOurDrawState(KnownBindings& b) {
  if (b.hostDrawStateIsOurs || b.ourDrawState) return;
  SwitchDrawState(b.host, true);
  b.ourDrawState = true;
}

void UseHostDrawState(KnownBindings& b) {
  if (!b.ourDrawState) return;
  SwitchDrawState(b.host, false);
  b.ourDrawState = false;
}

}  // namespace

KnownBindings& CurrentBindings() { return t_bindings; }

KnownBindings BindingsFromSave(const SavedHostState& saved) {
  KnownBindings b;
  b.known = true;
  b.host = saved;
  b.hostDrawStateIsOurs = DrawStateIsOurs(saved);
  const GLint* next = saved.values;
  for (const HostStateItem& item : kHostStateItems) {
    if (!SavedByGuard(item)) continue;
    switch (item.query) {
      case GL_DRAW_FRAMEBUFFER_BINDING:
        b.hostDrawFramebuffer = b.drawFramebuffer = static_cast<uint32_t>(next[0]);
        break;
      case GL_VIEWPORT:
        for (int i = 0; i < 4; ++i) b.hostViewport[i] = b.viewport[i] = next[i];
        break;
      case GL_CURRENT_PROGRAM:
        b.program = static_cast<uint32_t>(next[0]);
        break;
      case GL_VERTEX_ARRAY_BINDING:
        b.vertexArray = static_cast<uint32_t>(next[0]);
        break;
      case GL_ACTIVE_TEXTURE:
        b.activeUnit = static_cast<uint32_t>(next[0] - GL_TEXTURE0);
        break;
      default:
        break;
    }
    next += item.count;
  }
  return b;
}

void ForgetDeletedObject(GlObjectKind kind, uint32_t name) {
  KnownBindings& b = t_bindings;
  switch (kind) {
    case GlObjectKind::kTexture:
      for (uint32_t unit = 0; unit < kFrameworkUnits; ++unit)
        if (b.textures[unit] == name) b.textures[unit] = 0;
      break;
    case GlObjectKind::kFramebuffer:
      if (b.drawFramebuffer == name) b.drawFramebuffer = 0;
      break;
    case GlObjectKind::kVertexArray:
      if (b.vertexArray == name) b.vertexArray = 0;
      break;
    case GlObjectKind::kProgram:
      // A current program outlives its deletion; the next use binds afresh.
      if (b.program == name) b.program = ~0u;
      break;
    default:
      break;
  }
}

void GiveBackHostDrawState() { UseHostDrawState(t_bindings); }

void UnbindUsedUnits() {
  KnownBindings& b = t_bindings;
  for (uint32_t unit = 0; unit < kFrameworkUnits; ++unit) {
    if (!((b.usedUnits >> unit) & 1u)) continue;
    BindOnUnit(b, unit, 0);
  }
}

namespace detail {

void PrepareDraw(const DrawDescription& d) {
  KnownBindings& b = t_bindings;
  if (d.intoHostFramebuffer) {
    BindDraw(b, b.hostDrawFramebuffer);
    SetViewport(b, d.useHostViewport ? b.hostViewport : d.viewport);
    UseHostDrawState(b);
  } else {
    BindDraw(b, d.framebuffer);
    SetViewport(b, d.viewport);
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
  for (size_t i = 0; i < d.textureCount; ++i) BindOnUnit(b, d.textures[i].unit, d.textures[i].texture);
}

void IssueDraw(const DrawDescription& d) {
  KnownBindings& b = t_bindings;
  const uint32_t vertexArray = d.quad->VertexArray();
  if (b.vertexArray != vertexArray) {
    glBindVertexArray(vertexArray);
    b.vertexArray = vertexArray;
  }
  glDrawArrays(GL_TRIANGLES, 0, ScreenQuad::kVertexCount);
}

}  // namespace detail

void UseProgram(uint32_t program) {
  KnownBindings& b = t_bindings;
  if (b.known && b.program == program) return;
  glUseProgram(program);
  b.program = program;
}

void BindDrawFramebuffer(uint32_t framebuffer) { BindDraw(t_bindings, framebuffer); }

void BindHostDrawFramebuffer() { BindDraw(t_bindings, t_bindings.hostDrawFramebuffer); }

const int32_t* HostViewport() {
  KnownBindings& b = t_bindings;
  if (!b.known) {
    // Outside a host call there is no save to take it from.
    glGetIntegerv(GL_VIEWPORT, b.hostViewport);
    for (int i = 0; i < 4; ++i) b.viewport[i] = b.hostViewport[i];
  }
  return b.hostViewport;
}

void UseHostFramebufferAndViewport() {
  KnownBindings& b = t_bindings;
  if (!b.known) return;
  BindDraw(b, b.hostDrawFramebuffer);
  SetViewport(b, b.hostViewport);
}

void ClearFramebuffer(uint32_t framebuffer, int32_t width, int32_t height) {
  KnownBindings& b = t_bindings;
  if (!b.known) {
    HostStateGuard standalone;
    ClearFramebuffer(framebuffer, width, height);
    return;
  }
  BindDraw(b, framebuffer);
  SetViewport(b, {0, 0, width, height});
  UseOurDrawState(b);
  glClearColor(0, 0, 0, 0);
  glClear(GL_COLOR_BUFFER_BIT);
}

TextureSetupBinding::TextureSetupBinding(uint32_t texture) {
  KnownBindings& b = t_bindings;
  if (b.known && UnitKnown(b, b.activeUnit)) {
    previous_ = b.textures[b.activeUnit];
  } else if (!b.known) {
    // Outside a host call the binding is put back as found.
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    previous_ = static_cast<uint32_t>(bound);
  }
  glBindTexture(GL_TEXTURE_2D, texture);
  if (b.known) {
    b.textures[b.activeUnit] = texture;
    b.knownUnits |= 1u << b.activeUnit;
    b.usedUnits |= 1u << b.activeUnit;
  }
}

TextureSetupBinding::~TextureSetupBinding() {
  KnownBindings& b = t_bindings;
  glBindTexture(GL_TEXTURE_2D, previous_);
  if (b.known) b.textures[b.activeUnit] = previous_;
}

UnpackBufferAside::UnpackBufferAside() {
  KnownBindings& b = t_bindings;
  if (b.known && b.unpackBufferKnown) {
    buffer_ = b.unpackBuffer;
  } else {
    GLint bound = 0;
    glGetIntegerv(GL_PIXEL_UNPACK_BUFFER_BINDING, &bound);
    buffer_ = static_cast<uint32_t>(bound);
    if (b.known) {
      b.unpackBufferKnown = true;
      b.unpackBuffer = buffer_;
    }
  }
  if (buffer_) glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
}

UnpackBufferAside::~UnpackBufferAside() {
  if (buffer_) glBindBuffer(GL_PIXEL_UNPACK_BUFFER, buffer_);
}

void RenderbufferStorage(uint32_t renderbuffer, uint32_t format, int32_t width, int32_t height, int32_t samples) {
  const UnpackBufferAside aside;
  GLint previous = 0;
  glGetIntegerv(GL_RENDERBUFFER_BINDING, &previous);
  glBindRenderbuffer(GL_RENDERBUFFER, renderbuffer);
  glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples > 1 ? samples : 0, format, width, height);
  glBindRenderbuffer(GL_RENDERBUFFER, static_cast<GLuint>(previous));
}

FramebufferSetupBinding::FramebufferSetupBinding(uint32_t framebuffer) {
  KnownBindings& b = t_bindings;
  if (b.known) {
    previous_ = b.drawFramebuffer;
    BindDraw(b, framebuffer);
    return;
  }
  // Outside a host call both bindings are put back as found.
  restoreByRead_ = true;
  GLint draw = 0;
  glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &draw);
  glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &previousRead_);
  previous_ = static_cast<uint32_t>(draw);
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
}

FramebufferSetupBinding::~FramebufferSetupBinding() {
  if (!restoreByRead_) {
    BindDraw(t_bindings, previous_);
    return;
  }
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, previous_);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(previousRead_));
}

}  // namespace ffglex
