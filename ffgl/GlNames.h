// Non-owning names of the two kinds of GL object the passes hand each other:
// a texture to sample and a framebuffer to draw into. Both are plain numbers
// to the GL, so a texture given where a framebuffer is wanted would bind some
// unrelated object (or none) without a word; typed, it does not compile. The
// owners (ffgl/GlObject.h) hand them out; the raw number is for the kit's GL
// calls only.
#pragma once

#include <cstdint>

namespace ffglex {

// One kind of name; Kind only keeps the kinds apart.
template <typename Kind>
struct GlName {
  uint32_t id = 0;

  constexpr GlName() = default;
  constexpr explicit GlName(uint32_t name) : id(name) {}
  constexpr explicit operator bool() const { return id != 0; }
  friend constexpr bool operator==(GlName a, GlName b) { return a.id == b.id; }
  friend constexpr bool operator!=(GlName a, GlName b) { return a.id != b.id; }
};

using TextureName = GlName<struct TextureKind>;
using FramebufferName = GlName<struct FramebufferKind>;

}  // namespace ffglex
