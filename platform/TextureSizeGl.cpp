/*
 * Desktop GL answers both questions by querying level 0 of whatever 2D texture is bound to the
 * active unit, so callers bind first.
 */
#include <GL/glew.h>

#include "platform/TextureSize.h"

namespace zyk::platform {

bool BoundTextureSize(int* width, int* height) {
  // A GL query that fails writes nothing, so the caller then gets zeros.
  GLint w = 0, h = 0;
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &w);
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &h);
  *width = w;
  *height = h;
  return true;
}

bool BoundTextureInternalFormat(int* format) {
  GLint f = 0;
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &f);
  *format = f;
  return true;
}

}  // namespace zyk::platform
