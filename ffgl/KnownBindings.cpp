#include "ffgl/KnownBindings.h"

#include <GL/glew.h>

#include "ffgl/BindingSteps.h"

namespace ffglex {

namespace {

thread_local KnownBindings t_bindings;

}  // namespace

using namespace binding;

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

}  // namespace ffglex
