#include "ffgl/GlLoader.h"

#include <GL/glew.h>

namespace ffglex {

namespace {

bool EntryPointsPresent() {
  return glCreateShader && glShaderSource && glCompileShader && glCreateProgram && glLinkProgram &&
         glUseProgram && glGetUniformLocation && glUniform1f && glUniform2f && glUniform4f && glUniform1i &&
         glGenFramebuffers && glBindFramebuffer && glFramebufferTexture2D && glCheckFramebufferStatus &&
         glGenVertexArrays && glBindVertexArray && glGenBuffers && glBufferData && glVertexAttribPointer &&
         glEnableVertexAttribArray && glActiveTexture && glDeleteProgram && glDeleteFramebuffers &&
         glDeleteVertexArrays && glDeleteBuffers && glGenQueries;
}

}  // namespace

bool EnsureGlLoaded() {
  static bool tried = false;
  static bool loaded = false;
  if (!tried) {
    tried = true;
    glewExperimental = GL_TRUE;
    const GLenum result = glewInit();
    // Without a GLX display (a context made through EGL) GLEW reports an error
    // after it has already loaded the entry points; trust what is there.
    // The error queue is the host's: an error it left pending must still be
    // there when it looks, so nothing here reads it.
    loaded = (result == GLEW_OK || EntryPointsPresent()) && EntryPointsPresent();
  }
  return loaded;
}

}  // namespace ffglex
