// The pixel-transfer format and type that match a texture's internal format.
// OpenGL ES and WebGL 2 take only these, even when no pixels are sent; desktop
// GL takes them too, so every texture the plug-in makes asks here.
#pragma once

#include <GL/glew.h>

#include <cstdint>

namespace ffglex {

inline GLenum TransferFormat(uint32_t internalFormat) {
  switch (internalFormat) {
    case GL_R8:
    case GL_R16F:
    case GL_R32F:
      return GL_RED;
    case GL_RG8:
    case GL_RG16F:
    case GL_RG32F:
      return GL_RG;
    default:
      return GL_RGBA;
  }
}

inline GLenum TransferType(uint32_t internalFormat) {
  return internalFormat == GL_RGBA8 || internalFormat == GL_R8 || internalFormat == GL_RG8 ? GL_UNSIGNED_BYTE
                                                                                          : GL_FLOAT;
}

}  // namespace ffglex
