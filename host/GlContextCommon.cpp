/*
 * Reads the version and renderer strings of whichever context is current, with "?" for a null
 * string.
 */
#include <GL/glew.h>

#include "host/GlContext.h"

namespace zhost {

std::string GlContext::Describe() const {
  auto str = [](GLenum e) {
    const GLubyte* s = glGetString(e);
    return s ? std::string(reinterpret_cast<const char*>(s)) : std::string("?");
  };
  return "OpenGL " + str(GL_VERSION) + " on " + str(GL_RENDERER);
}

}  // namespace zhost
