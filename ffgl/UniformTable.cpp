/*
 * Turns a linked program's uniform list into a table sorted by name, which Find searches by
 * halves. HoldsValue then compares a new value with the bits last recorded in the entry, so
 * callers can skip a repeated send.
 */
#include "ffgl/UniformTable.h"

#include <GL/glew.h>

#include <algorithm>
#include <cstring>

namespace ffglex {

namespace {

bool NameBefore(const UniformTable::Entry& e, const char* name) { return std::strcmp(e.name.c_str(), name) < 0; }

}  // namespace

bool UniformTable::Read(uint32_t program) {
  entries_.clear();
  sampler2DNames_.clear();
  // Starting at -1 exposes a query that failed and wrote nothing.
  GLint count = -1, longest = -1;
  glGetProgramiv(program, GL_ACTIVE_UNIFORMS, &count);
  glGetProgramiv(program, GL_ACTIVE_UNIFORM_MAX_LENGTH, &longest);
  if (count < 0 || longest < 0 || (count > 0 && longest == 0)) return false;
  std::vector<GLchar> name(static_cast<size_t>(longest) + 1);
  for (GLint i = 0; i < count; ++i) {
    GLint size = 0;
    GLenum type = 0;
    GLsizei length = 0;
    glGetActiveUniform(program, static_cast<GLuint>(i), static_cast<GLsizei>(name.size()), &length, &size, &type,
                       name.data());
    if (length <= 0) {
      entries_.clear();
      sampler2DNames_.clear();
      return false;
    }
    Entry e;
    e.name.assign(name.data(), static_cast<size_t>(length));
    // Recorded before the location test, so this list does not depend on an entry being made.
    if (type == GL_SAMPLER_2D) sampler2DNames_.push_back(e.name);
    e.location = glGetUniformLocation(program, e.name.c_str());
    // Built-in inputs and members of uniform blocks have no location.
    if (e.location < 0) continue;
    // An array is set through its first element's location, by its bare name too.
    const size_t bracket = e.name.find("[0]");
    if (bracket != std::string::npos && bracket + 3 == e.name.size()) {
      // "weights[0]" is entered as "weights" too; "lights[0].pos" does not end in the bracket and
      // keeps its full name only.
      Entry bare = e;
      bare.name.resize(bracket);
      entries_.push_back(std::move(bare));
    }
    entries_.push_back(std::move(e));
  }
  // Find's binary search relies on this order, and NameBefore must compare names the same way.
  std::sort(entries_.begin(), entries_.end(), [](const Entry& a, const Entry& b) { return a.name < b.name; });
  return true;
}

UniformTable::Entry* UniformTable::Find(const char* name) {
  const auto it = std::lower_bound(entries_.begin(), entries_.end(), name, NameBefore);
  return it != entries_.end() && it->name == name ? &*it : nullptr;
}

bool HoldsValue(UniformTable::Entry& entry, const uint32_t (&bits)[4]) {
  // Without sent, a first value of all zero bits would match a fresh entry and never reach the
  // program. Comparing bits also keeps 0.0 and -0.0 apart.
  if (entry.sent && std::memcmp(entry.bits, bits, sizeof bits) == 0) return true;
  std::memcpy(entry.bits, bits, sizeof bits);
  entry.sent = true;
  return false;
}

}  // namespace ffglex
