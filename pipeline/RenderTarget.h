// A render target: one framebuffer with one colour texture (linear filtering,
// clamp to edge). A plain handle: its owner calls Make and Release.
#pragma once

#include <cstdint>

namespace zyk {

struct RenderTarget {
  int32_t width = 0, height = 0;
  uint32_t internalFormat = 0;  // GL_RGBA8, GL_R8, GL_RGBA16F or GL_RGBA32F
  uint32_t framebuffer = 0;
  uint32_t depthRenderbuffer = 0;  // never made; kept for the kit's layout
  uint32_t texture = 0;

  bool Exists() const { return framebuffer != 0; }
  // Releases what there was, then makes a w x h target; on any failure nothing
  // is left allocated and the target stays released. Contents are undefined.
  bool Make(int32_t w, int32_t h, uint32_t format);
  void Release();
  // Clears to transparent black at its own size; restores bindings and viewport.
  void ClearTransparent() const;
};

}  // namespace zyk
