#include "host/GlStateCheck.h"

#include <GL/glew.h>

#include <sstream>

namespace zhost {

HostGlState PrepareHostState(uint32_t fbo, int x, int y, int width, int height) {
  glBindFramebuffer(GL_FRAMEBUFFER, fbo);
  glViewport(x, y, width, height);
  glUseProgram(0);
  glBindVertexArray(0);
  glActiveTexture(GL_TEXTURE0);
  HostGlState s;
  s.drawFbo = s.readFbo = fbo;
  s.viewport[0] = x;
  s.viewport[1] = y;
  s.viewport[2] = width;
  s.viewport[3] = height;
  return s;
}

std::string CheckHostState(const HostGlState& expected) {
  std::ostringstream out;
  GLint v = 0;
  glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &v);
  if (static_cast<uint32_t>(v) != expected.drawFbo) out << "draw framebuffer " << v << "; ";
  glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &v);
  if (static_cast<uint32_t>(v) != expected.readFbo) out << "read framebuffer " << v << "; ";
  GLint vp[4];
  glGetIntegerv(GL_VIEWPORT, vp);
  for (int i = 0; i < 4; ++i)
    if (vp[i] != expected.viewport[i]) {
      out << "viewport " << vp[0] << "," << vp[1] << "," << vp[2] << "," << vp[3] << "; ";
      break;
    }
  glGetIntegerv(GL_CURRENT_PROGRAM, &v);
  if (v != 0) out << "program " << v << "; ";
  glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &v);
  if (v != 0) out << "vertex array " << v << "; ";
  glGetIntegerv(GL_ACTIVE_TEXTURE, &v);
  const GLint active = v;
  if (active != GL_TEXTURE0) out << "active unit " << (active - GL_TEXTURE0) << "; ";
  GLint units = 0;
  glGetIntegerv(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS, &units);
  if (units > 32) units = 32;
  for (int u = 0; u < units; ++u) {
    glActiveTexture(GL_TEXTURE0 + u);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &v);
    if (v != 0) out << "unit " << u << " texture " << v << "; ";
  }
  glActiveTexture(active);
  const struct {
    GLenum cap;
    const char* name;
  } caps[] = {{GL_BLEND, "blend"}, {GL_DEPTH_TEST, "depth"}, {GL_STENCIL_TEST, "stencil"},
              {GL_SCISSOR_TEST, "scissor"}, {GL_CULL_FACE, "cull"}};
  for (const auto& c : caps)
    if (glIsEnabled(c.cap)) out << c.name << " enabled; ";
  GLenum err = glGetError();
  if (err != GL_NO_ERROR) out << "GL error 0x" << std::hex << err << std::dec << "; ";
  return out.str();
}

}  // namespace zhost
