#include "ffgl/HostStateGuard.h"

namespace ffglex {

namespace {
// The units the framework binds (input, fields, effect memory); a frame cut
// short by an exception may leave any of them bound.
constexpr GLuint kFrameworkUnits = 16;
}  // namespace

HostStateGuard::HostStateGuard() : exceptionsAtStart_(std::uncaught_exceptions()) {
  glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &drawFbo_);
  glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &readFbo_);
  glGetIntegerv(GL_VIEWPORT, viewport_);
  glGetIntegerv(GL_CURRENT_PROGRAM, &program_);
  glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &vertexArray_);
  glGetIntegerv(GL_ACTIVE_TEXTURE, &activeUnit_);
}

HostStateGuard::~HostStateGuard() {
  if (std::uncaught_exceptions() > exceptionsAtStart_) {
    // Unwinding: the scoped binders have run, but a binder that was being
    // built when the frame failed never got to unbind.
    for (GLuint u = 0; u < kFrameworkUnits; ++u) {
      glActiveTexture(GL_TEXTURE0 + u);
      glBindTexture(GL_TEXTURE_2D, 0);
    }
  }
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(drawFbo_));
  glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(readFbo_));
  glViewport(viewport_[0], viewport_[1], viewport_[2], viewport_[3]);
  glUseProgram(static_cast<GLuint>(program_));
  glBindVertexArray(static_cast<GLuint>(vertexArray_));
  glActiveTexture(static_cast<GLenum>(activeUnit_));
}

}  // namespace ffglex
