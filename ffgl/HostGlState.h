// The host's GL state as a host call may find it and must leave it: one list,
// read by the guard that saves and restores it around every call that touches
// GL (GL initialisation, frames, release) and by the host-side check that
// proves it came back.
//
// The interface promises a default state, and hosts break the promise: their
// own drawing leaves blending on, a scissor box, face culling or a colour mask
// behind. Each of those would reach the draws into our own targets (the field
// grid cut at the scissor's edge, no alpha ever written), so the guard reads
// them once per call, and our draws into our own targets switch off or open
// only what the host left otherwise. Rasterizer discard is read too (a host's
// transform feedback leaves it on); the polygon mode is not: OpenGL ES has
// none, so asking would need the context's kind on every call, for a
// wireframe mode no host draws its pictures with. Draws into the host's framebuffer get
// the host's state back: its framebuffer is its own, and it gets what its
// state makes of the right picture, as it does with its depth and stencil
// tests. A host in the default state pays the questions and no other call.
#pragma once

#include <GL/glew.h>

#include <cstddef>

namespace ffglex {

// How a call leaves each piece of state.
enum class HostStateRule {
  kRestored,  // saved when the call starts, put back when it ends
  kUnbound,   // 2D texture per unit: the call leaves texture 0 on every unit it used
  kOurs,      // saved when the call starts; our own targets are drawn with `ours` where the host's
              // differs, the host's framebuffer with the host's; the host's is back when the call ends
  kSetAside,  // read and unbound only around the storage of a texture or renderbuffer of ours, then back
  kHostsOwn,  // never read nor changed by the plug-in: only the host's own drawing sees it
};

// How a piece is read.
enum class HostStateRead {
  kInteger,  // glGetIntegerv
  kBoolean,  // glGetBooleanv
  kEnabled,  // glIsEnabled
};

struct HostStateItem {
  const char* name;
  GLenum query;
  int count;  // values the query gives (1 for glIsEnabled)
  HostStateRule rule;
  HostStateRead read;
  GLint shownFrom;  // subtracted when a value is shown (the active unit as a number)
  GLint ours[4];    // kOurs: the values our own targets are drawn with
};

inline constexpr HostStateItem kHostStateItems[] = {
    {"draw framebuffer", GL_DRAW_FRAMEBUFFER_BINDING, 1, HostStateRule::kRestored, HostStateRead::kInteger, 0, {}},
    {"read framebuffer", GL_READ_FRAMEBUFFER_BINDING, 1, HostStateRule::kRestored, HostStateRead::kInteger, 0, {}},
    {"viewport", GL_VIEWPORT, 4, HostStateRule::kRestored, HostStateRead::kInteger, 0, {}},
    {"program", GL_CURRENT_PROGRAM, 1, HostStateRule::kRestored, HostStateRead::kInteger, 0, {}},
    {"vertex array", GL_VERTEX_ARRAY_BINDING, 1, HostStateRule::kRestored, HostStateRead::kInteger, 0, {}},
    {"array buffer", GL_ARRAY_BUFFER_BINDING, 1, HostStateRule::kRestored, HostStateRead::kInteger, 0, {}},
    {"active unit", GL_ACTIVE_TEXTURE, 1, HostStateRule::kRestored, HostStateRead::kInteger, GL_TEXTURE0, {}},
    {"texture", GL_TEXTURE_BINDING_2D, 0, HostStateRule::kUnbound, HostStateRead::kInteger, 0, {}},
    {"blend", GL_BLEND, 1, HostStateRule::kOurs, HostStateRead::kEnabled, 0, {GL_FALSE}},
    {"scissor", GL_SCISSOR_TEST, 1, HostStateRule::kOurs, HostStateRead::kEnabled, 0, {GL_FALSE}},
    {"cull", GL_CULL_FACE, 1, HostStateRule::kOurs, HostStateRead::kEnabled, 0, {GL_FALSE}},
    {"rasterizer discard", GL_RASTERIZER_DISCARD, 1, HostStateRule::kOurs, HostStateRead::kEnabled, 0, {GL_FALSE}},
    {"colour mask", GL_COLOR_WRITEMASK, 4, HostStateRule::kOurs, HostStateRead::kBoolean, 0,
     {GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE}},
    {"pixel unpack buffer", GL_PIXEL_UNPACK_BUFFER_BINDING, 1, HostStateRule::kSetAside, HostStateRead::kInteger,
     0, {}},
    {"blend source", GL_BLEND_SRC_RGB, 1, HostStateRule::kHostsOwn, HostStateRead::kInteger, 0, {}},
    {"blend destination", GL_BLEND_DST_RGB, 1, HostStateRule::kHostsOwn, HostStateRead::kInteger, 0, {}},
    {"blend source alpha", GL_BLEND_SRC_ALPHA, 1, HostStateRule::kHostsOwn, HostStateRead::kInteger, 0, {}},
    {"blend destination alpha", GL_BLEND_DST_ALPHA, 1, HostStateRule::kHostsOwn, HostStateRead::kInteger, 0, {}},
    {"scissor box", GL_SCISSOR_BOX, 4, HostStateRule::kHostsOwn, HostStateRead::kInteger, 0, {}},
    {"cull face", GL_CULL_FACE_MODE, 1, HostStateRule::kHostsOwn, HostStateRead::kInteger, 0, {}},
    {"depth", GL_DEPTH_TEST, 1, HostStateRule::kHostsOwn, HostStateRead::kEnabled, 0, {}},
    {"stencil", GL_STENCIL_TEST, 1, HostStateRule::kHostsOwn, HostStateRead::kEnabled, 0, {}},
};

// The units the framework binds textures on (input, fields, effect memory).
inline constexpr GLuint kFrameworkUnits = 16;

// A piece the guard saves when a call starts.
constexpr bool SavedByGuard(const HostStateItem& item) {
  return item.rule == HostStateRule::kRestored || item.rule == HostStateRule::kOurs;
}

constexpr size_t SavedValueCount() {
  size_t n = 0;
  for (const HostStateItem& item : kHostStateItems)
    if (SavedByGuard(item)) n += static_cast<size_t>(item.count);
  return n;
}

// The values of the pieces the guard saves, in list order.
struct SavedHostState {
  GLint values[SavedValueCount()] = {};
};

namespace detail {

inline void ReadItem(const HostStateItem& item, GLint* out) {
  switch (item.read) {
    case HostStateRead::kInteger:
      glGetIntegerv(item.query, out);
      break;
    case HostStateRead::kBoolean: {
      GLboolean b[4] = {};
      glGetBooleanv(item.query, b);
      for (int i = 0; i < item.count; ++i) out[i] = b[i];
      break;
    }
    case HostStateRead::kEnabled:
      out[0] = glIsEnabled(item.query);
      break;
  }
}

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

// Sets a kOurs piece to the values v.
inline void SetItem(const HostStateItem& item, const GLint* v) {
  switch (item.read) {
    case HostStateRead::kEnabled:
      if (v[0])
        glEnable(item.query);
      else
        glDisable(item.query);
      break;
    default:
      if (item.query == GL_COLOR_WRITEMASK)
        glColorMask(static_cast<GLboolean>(v[0]), static_cast<GLboolean>(v[1]), static_cast<GLboolean>(v[2]),
                    static_cast<GLboolean>(v[3]));
      break;
  }
}

inline bool IsOurs(const HostStateItem& item, const GLint* v) {
  for (int i = 0; i < item.count; ++i)
    if ((item.read == HostStateRead::kInteger ? v[i] : (v[i] != 0)) != item.ours[i]) return false;
  return true;
}

}  // namespace detail

// Reads every piece the guard saves, in list order.
inline SavedHostState SaveHostState() {
  SavedHostState saved;
  GLint* next = saved.values;
  for (const HostStateItem& item : kHostStateItems) {
    if (!SavedByGuard(item)) continue;
    detail::ReadItem(item, next);
    next += item.count;
  }
  return saved;
}

// Puts every kRestored piece back; a saved program that is no longer one is
// not made current (binding a stale name is an error in the host's context).
// The kOurs pieces are the draw path's (SwitchDrawState).
inline void RestoreHostState(const SavedHostState& saved) {
  const GLint* next = saved.values;
  for (const HostStateItem& item : kHostStateItems) {
    if (!SavedByGuard(item)) continue;
    if (item.rule == HostStateRule::kRestored) detail::RestoreItem(item, next);
    next += item.count;
  }
}

// True when every kOurs piece of the save is already what our targets are drawn with.
inline bool DrawStateIsOurs(const SavedHostState& saved) {
  const GLint* next = saved.values;
  for (const HostStateItem& item : kHostStateItems) {
    if (!SavedByGuard(item)) continue;
    if (item.rule == HostStateRule::kOurs && !detail::IsOurs(item, next)) return false;
    next += item.count;
  }
  return true;
}

// Sets each kOurs piece where the host's saved value differs from ours: to
// ours (toOurs) or back to the host's. Nothing where they agree.
inline void SwitchDrawState(const SavedHostState& saved, bool toOurs) {
  const GLint* next = saved.values;
  for (const HostStateItem& item : kHostStateItems) {
    if (!SavedByGuard(item)) continue;
    if (item.rule == HostStateRule::kOurs && !detail::IsOurs(item, next))
      detail::SetItem(item, toOurs ? item.ours : next);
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
