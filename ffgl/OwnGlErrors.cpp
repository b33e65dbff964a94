#include "ffgl/OwnGlErrors.h"

#include <GL/glew.h>

#include <cstdio>
#include <string>

#include "ffgl/GlShader.h"

namespace ffglex {

namespace {

// A GL with several error flags holds one per kind; a lost context answers
// GL_CONTEXT_LOST for ever, so the reading stops after this many.
constexpr int kMostFlags = 16;
bool g_said = false;

}  // namespace

void ClearOwnGlErrors(const char* what) {
  GLenum first = GL_NO_ERROR;
  for (int i = 0; i < kMostFlags; ++i) {
    const GLenum e = glGetError();
    if (e == GL_NO_ERROR) break;
    if (first == GL_NO_ERROR) first = e;
  }
  if (g_said) return;
  g_said = true;
  char line[160];
  std::snprintf(line, sizeof line, "%s; GL error flags cleared (first 0x%x). Said once.", what, first);
  WriteShaderLog("The driver refused a GL call of ours:", line);
}

}  // namespace ffglex
