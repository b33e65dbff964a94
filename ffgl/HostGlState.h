// The host's GL state as a host call may find it and must leave it: one list,
// read by the guard that saves and restores it around every call that touches
// GL (GL initialisation, frames, release) and by the host-side check that
// proves it came back.
#pragma once

#include <GL/glew.h>

#include <cstddef>

namespace ffglex {

// How a call leaves each piece of state.
enum class HostStateRule {
  kRestored,      // saved when the call starts, put back when it ends
  kUnbound,       // 2D texture per unit: the call leaves texture 0 on every unit it used
  kNeverEnabled,  // a capability the plug-in never enables (all compositing is in programs)
};

struct HostStateItem {
  const char* name;
  GLenum query;  // glGetIntegerv for kRestored and kUnbound, glIsEnabled for kNeverEnabled
  int count;     // values a kRestored query gives
  HostStateRule rule;
  GLint shownFrom;  // subtracted when a value is shown (the active unit as a number)
};

inline constexpr HostStateItem kHostStateItems[] = {
    {"draw framebuffer", GL_DRAW_FRAMEBUFFER_BINDING, 1, HostStateRule::kRestored, 0},
    {"read framebuffer", GL_READ_FRAMEBUFFER_BINDING, 1, HostStateRule::kRestored, 0},
    {"viewport", GL_VIEWPORT, 4, HostStateRule::kRestored, 0},
    {"program", GL_CURRENT_PROGRAM, 1, HostStateRule::kRestored, 0},
    {"vertex array", GL_VERTEX_ARRAY_BINDING, 1, HostStateRule::kRestored, 0},
    {"array buffer", GL_ARRAY_BUFFER_BINDING, 1, HostStateRule::kRestored, 0},
    {"active unit", GL_ACTIVE_TEXTURE, 1, HostStateRule::kRestored, GL_TEXTURE0},
    {"texture", GL_TEXTURE_BINDING_2D, 0, HostStateRule::kUnbound, 0},
    {"blend", GL_BLEND, 0, HostStateRule::kNeverEnabled, 0},
    {"depth", GL_DEPTH_TEST, 0, HostStateRule::kNeverEnabled, 0},
    {"stencil", GL_STENCIL_TEST, 0, HostStateRule::kNeverEnabled, 0},
    {"scissor", GL_SCISSOR_TEST, 0, HostStateRule::kNeverEnabled, 0},
    {"cull", GL_CULL_FACE, 0, HostStateRule::kNeverEnabled, 0},
};

// The units the framework binds textures on (input, fields, effect memory).
inline constexpr GLuint kFrameworkUnits = 16;

constexpr size_t RestoredValueCount() {
  size_t n = 0;
  for (const HostStateItem& item : kHostStateItems)
    if (item.rule == HostStateRule::kRestored) n += static_cast<size_t>(item.count);
  return n;
}

// The kRestored pieces' values, in list order.
struct SavedHostState {
  GLint values[RestoredValueCount()] = {};
};

namespace detail {

inline void RestoreItem(const HostStateItem& item, const GLint* v) {
  switch (item.query) {
    case GL_DRAW_FRAMEBUFFER_BINDING:
      glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(v[0]));
      break;
    case GL_READ_FRAMEBUFFER_BINDING:
      glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(v[0]));
      break;
    case GL_VIEWPORT:
      glViewport(v[0], v[1], v[2], v[3]);
      break;
    case GL_CURRENT_PROGRAM:
      glUseProgram(v[0] != 0 && glIsProgram(static_cast<GLuint>(v[0])) ? static_cast<GLuint>(v[0]) : 0);
      break;
    case GL_VERTEX_ARRAY_BINDING:
      glBindVertexArray(static_cast<GLuint>(v[0]));
      break;
    case GL_ARRAY_BUFFER_BINDING:
      glBindBuffer(GL_ARRAY_BUFFER, static_cast<GLuint>(v[0]));
      break;
    case GL_ACTIVE_TEXTURE:
      glActiveTexture(static_cast<GLenum>(v[0]));
      break;
    default:
      break;
  }
}

}  // namespace detail

// Reads every kRestored piece, in list order.
inline SavedHostState SaveHostState() {
  SavedHostState saved;
  GLint* next = saved.values;
  for (const HostStateItem& item : kHostStateItems) {
    if (item.rule != HostStateRule::kRestored) continue;
    glGetIntegerv(item.query, next);
    next += item.count;
  }
  return saved;
}

// Puts every kRestored piece back; a saved program that is no longer one is
// not made current (binding a stale name is an error in the host's context).
inline void RestoreHostState(const SavedHostState& saved) {
  const GLint* next = saved.values;
  for (const HostStateItem& item : kHostStateItems) {
    if (item.rule != HostStateRule::kRestored) continue;
    detail::RestoreItem(item, next);
    next += item.count;
  }
}

// Binds texture 0 on every framework unit, for a call cut short, whose known
// bindings may miss what it was binding when it failed.
inline void UnbindFrameworkUnits() {
  for (GLuint u = 0; u < kFrameworkUnits; ++u) {
    glActiveTexture(GL_TEXTURE0 + u);
    glBindTexture(GL_TEXTURE_2D, 0);
  }
}

}  // namespace ffglex
