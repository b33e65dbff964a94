#include "pipeline/InputTexture.h"

#include <GL/glew.h>

#include "ffgl/DrawPath.h"

namespace zyk {

bool ContextCanAskTextureTarget() {
#ifdef __EMSCRIPTEN__
  // WebGL 2 has no such question (and no entry point for it).
  return false;
#else
  GLint major = 0, minor = 0;
  glGetIntegerv(GL_MAJOR_VERSION, &major);
  glGetIntegerv(GL_MINOR_VERSION, &minor);
  return (major > 4 || (major == 4 && minor >= 5)) && glGetTextureParameteriv != nullptr;
#endif
}

bool IsSampleable2DTexture(uint32_t name, bool canAskTarget) {
  if (!glIsTexture(name)) return false;
  if (canAskTarget) {
    // Asks without binding: nothing can go wrong in the host's context.
#ifndef __EMSCRIPTEN__
    GLint target = 0;
    glGetTextureParameteriv(name, GL_TEXTURE_TARGET, &target);
    return target == GL_TEXTURE_2D;
#endif
  }
  // A 4.1 context has no such question: a trial bind that GL refuses for a
  // texture of another kind. The refusal stays in the error queue, which is
  // the host's and is not read here; the host learns its input was wrong.
  const ffglex::TextureSetupBinding trial{ffglex::TextureName(name)};
  GLint bound = 0;
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
  return static_cast<uint32_t>(bound) == name;
}

}  // namespace zyk
