// Non-owning names of the two kinds of GL object the passes hand each other:
// a texture to sample and a framebuffer to draw into. Both are plain numbers
// to the GL, so a texture given where a framebuffer is wanted would bind some
// unrelated object (or none) without a word; typed, it does not compile. The
// owners (ffgl/GlObject.h) hand them out; the raw number is for the kit's GL
// calls only.
#pragma once

#include <cstdint>

namespace ffglex {

struct TextureName {
  uint32_t id = 0;

  constexpr TextureName() = default;
  constexpr explicit TextureName(uint32_t name) : id(name) {}
  constexpr explicit operator bool() const { return id != 0; }
  friend constexpr bool operator==(TextureName a, TextureName b) { return a.id == b.id; }
  friend constexpr bool operator!=(TextureName a, TextureName b) { return a.id != b.id; }
};

struct FramebufferName {
  uint32_t id = 0;

  constexpr FramebufferName() = default;
  constexpr explicit FramebufferName(uint32_t name) : id(name) {}
  constexpr explicit operator bool() const { return id != 0; }
  friend constexpr bool operator==(FramebufferName a, FramebufferName b) { return a.id == b.id; }
  friend constexpr bool operator!=(FramebufferName a, FramebufferName b) { return a.id != b.id; }
};

}  // namespace ffglex
