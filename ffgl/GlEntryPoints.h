// Every GL entry point beyond OpenGL 1.1 that the plug-in calls, as GLEW loads
// them: the loader refuses a driver that lacks any, so no call goes through a
// null pointer. The host tests make one driver per name that lacks just it, and
// a check of the built library (tests/interface/check-gl-entry-points.sh) finds
// any entry point it calls that is in neither list here. One name a line.
#pragma once

// Entry points whose callers check the pointer themselves and do without: the
// loader does not ask for them. Y(name) for each.
#define ZYK_GL_OPTIONAL_ENTRY_POINTS(Y) \
  Y(glGetTextureParameteriv)

// X(name) for each.
#define ZYK_GL_ENTRY_POINTS(X) \
  X(glActiveTexture) \
  X(glAttachShader) \
  X(glBeginQuery) \
  X(glBindAttribLocation) \
  X(glBindBuffer) \
  X(glBindFramebuffer) \
  X(glBindRenderbuffer) \
  X(glBindVertexArray) \
  X(glBufferData) \
  X(glCheckFramebufferStatus) \
  X(glCompileShader) \
  X(glCreateProgram) \
  X(glCreateShader) \
  X(glDeleteBuffers) \
  X(glDeleteFramebuffers) \
  X(glDeleteProgram) \
  X(glDeleteQueries) \
  X(glDeleteRenderbuffers) \
  X(glDeleteShader) \
  X(glDeleteVertexArrays) \
  X(glDetachShader) \
  X(glDrawBuffers) \
  X(glEnableVertexAttribArray) \
  X(glEndQuery) \
  X(glFramebufferRenderbuffer) \
  X(glFramebufferTexture2D) \
  X(glGenBuffers) \
  X(glGenFramebuffers) \
  X(glGenQueries) \
  X(glGenRenderbuffers) \
  X(glGenVertexArrays) \
  X(glGetActiveUniform) \
  X(glGetFramebufferAttachmentParameteriv) \
  X(glGetProgramInfoLog) \
  X(glGetProgramiv) \
  X(glGetQueryObjectiv) \
  X(glGetQueryObjectui64v) \
  X(glGetShaderInfoLog) \
  X(glGetShaderiv) \
  X(glGetStringi) \
  X(glGetUniformLocation) \
  X(glIsProgram) \
  X(glIsQuery) \
  X(glLinkProgram) \
  X(glQueryCounter) \
  X(glRenderbufferStorageMultisample) \
  X(glShaderSource) \
  X(glUniform1f) \
  X(glUniform1i) \
  X(glUniform2f) \
  X(glUniform4f) \
  X(glUseProgram) \
  X(glVertexAttribPointer)
