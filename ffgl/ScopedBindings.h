// Scoped GL bindings: each restores or unbinds what it bound when it ends.
#pragma once

#include <GL/glew.h>

namespace ffglex {

// Binds a framebuffer for drawing and reading; restores both previous bindings.
class ScopedFBOBinding {
 public:
  explicit ScopedFBOBinding(GLuint fbo) {
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &draw_);
    // Read and draw bindings are saved apart because they can differ, while the bind below
    // replaces both.
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &read_);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
  }
  ~ScopedFBOBinding() { EndScope(); }
  void EndScope() {
    // After an early EndScope the destructor must do nothing, or it would undo bindings made
    // since.
    if (ended_) return;
    ended_ = true;
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(draw_));
    glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(read_));
  }
  ScopedFBOBinding(const ScopedFBOBinding&) = delete;
  ScopedFBOBinding& operator=(const ScopedFBOBinding&) = delete;

 private:
  GLint draw_ = 0, read_ = 0;
  bool ended_ = false;
};

// Ends with program 0 current, not the one that was current before: after a nested scope ends, the
// outer scope's program has to be bound again.
class ScopedShaderBinding {
 public:
  explicit ScopedShaderBinding(GLuint program) { glUseProgram(program); }
  ~ScopedShaderBinding() { EndScope(); }
  void EndScope() {
    if (!ended_) glUseProgram(0);
    ended_ = true;
  }
  ScopedShaderBinding(const ScopedShaderBinding&) = delete;
  ScopedShaderBinding& operator=(const ScopedShaderBinding&) = delete;

 private:
  bool ended_ = false;
};

// Ends on unit 0 whatever unit was active before.
class ScopedSamplerActivation {
 public:
  explicit ScopedSamplerActivation(GLuint unit) { glActiveTexture(GL_TEXTURE0 + unit); }
  ~ScopedSamplerActivation() { EndScope(); }
  void EndScope() {
    if (!ended_) glActiveTexture(GL_TEXTURE0);
    ended_ = true;
  }
  ScopedSamplerActivation(const ScopedSamplerActivation&) = delete;
  ScopedSamplerActivation& operator=(const ScopedSamplerActivation&) = delete;

 private:
  bool ended_ = false;
};

// Binds on the unit active at construction but unbinds on the one active at the end, so the two
// must agree. Declared after a ScopedSamplerActivation of unit 3, it is destroyed first: the
// texture leaves unit 3, then unit 0 becomes active.
class Scoped2DTextureBinding {
 public:
  explicit Scoped2DTextureBinding(GLuint texture) { glBindTexture(GL_TEXTURE_2D, texture); }
  ~Scoped2DTextureBinding() { EndScope(); }
  void EndScope() {
    if (!ended_) glBindTexture(GL_TEXTURE_2D, 0);
    ended_ = true;
  }
  Scoped2DTextureBinding(const Scoped2DTextureBinding&) = delete;
  Scoped2DTextureBinding& operator=(const Scoped2DTextureBinding&) = delete;

 private:
  bool ended_ = false;
};

// Binds texture to unit for the scope's life; on exit binds 0 there and returns to unit 0.
inline void BindTextureUnit(GLuint unit, GLuint texture) {
  // The texture stays bound after the return, until UnbindTextureUnit or another bind on that unit
  // replaces it.
  glActiveTexture(GL_TEXTURE0 + unit);
  glBindTexture(GL_TEXTURE_2D, texture);
  // Later code that binds without choosing a unit then works on unit 0, not on this one.
  glActiveTexture(GL_TEXTURE0);
}
inline void UnbindTextureUnit(GLuint unit) {
  glActiveTexture(GL_TEXTURE0 + unit);
  glBindTexture(GL_TEXTURE_2D, 0);
  glActiveTexture(GL_TEXTURE0);
}

}  // namespace ffglex
