#include "host/GlStateCheck.h"

#include <GL/glew.h>

#include <sstream>

namespace zhost {

namespace {

// At most this many units are looked at, however many the driver has.
constexpr GLint kUnitsChecked = 32;

void CheckUnits(const ffglex::HostStateItem& item, std::ostringstream& out) {
  GLint active = GL_TEXTURE0, units = 0, v = 0;
  glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
  glGetIntegerv(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS, &units);
  if (units > kUnitsChecked) units = kUnitsChecked;
  for (GLint u = 0; u < units; ++u) {
    glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(u));
    glGetIntegerv(item.query, &v);
    if (v != 0) out << "unit " << u << " " << item.name << " " << v << "; ";
  }
  glActiveTexture(static_cast<GLenum>(active));
}

bool CheckedOnly(const ffglex::HostStateItem& item) {
  return item.rule == ffglex::HostStateRule::kSetAside || item.rule == ffglex::HostStateRule::kHostsOwn;
}

OtherHostValues ReadOthers() {
  OtherHostValues others;
  GLint* next = others.values;
  for (const ffglex::HostStateItem& item : ffglex::kHostStateItems) {
    if (!CheckedOnly(item)) continue;
    ffglex::detail::ReadItem(item, next);
    next += item.count;
  }
  return others;
}

// Names the item when its count values differ.
void Compare(const ffglex::HostStateItem& item, const GLint* now, const GLint* expected, std::ostringstream& out) {
  bool same = true;
  for (int i = 0; i < item.count; ++i) same = same && now[i] == expected[i];
  if (same) return;
  out << item.name << " ";
  for (int i = 0; i < item.count; ++i) out << (i ? "," : "") << now[i] - item.shownFrom;
  out << "; ";
}

}  // namespace

HostGlState::HostGlState(const ffglex::SavedHostState& saved) : restored(saved), others(ReadOthers()) {}

HostGlState PrepareHostState(uint32_t fbo, int x, int y, int width, int height) {
  glBindFramebuffer(GL_FRAMEBUFFER, fbo);
  glViewport(x, y, width, height);
  glUseProgram(0);
  glBindVertexArray(0);
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  glActiveTexture(GL_TEXTURE0);
  return HostGlState(ffglex::SaveHostState());
}

std::string CheckHostState(const HostGlState& expected) {
  std::ostringstream out;
  const ffglex::SavedHostState now = ffglex::SaveHostState();
  const OtherHostValues others = ReadOthers();
  size_t at = 0, otherAt = 0;
  for (const ffglex::HostStateItem& item : ffglex::kHostStateItems) {
    if (ffglex::SavedByGuard(item)) {
      Compare(item, now.values + at, expected.restored.values + at, out);
      at += static_cast<size_t>(item.count);
    } else if (CheckedOnly(item)) {
      Compare(item, others.values + otherAt, expected.others.values + otherAt, out);
      otherAt += static_cast<size_t>(item.count);
    } else {
      CheckUnits(item, out);
    }
  }
  GLenum err = glGetError();
  if (err != GL_NO_ERROR) out << "GL error 0x" << std::hex << err << std::dec << "; ";
  return out.str();
}

}  // namespace zhost
