// A render target: one framebuffer with one colour texture (linear filtering,
// clamp to edge). Move-only; its objects go with it (see ffgl/GlObject.h).
#pragma once

#include <cstdint>

#include "ffgl/GlObject.h"

namespace zyk {

class RenderTarget {
 public:
  RenderTarget() = default;
  RenderTarget(RenderTarget&& o) noexcept;
  RenderTarget& operator=(RenderTarget&& o) noexcept;

  bool Exists() const { return static_cast<bool>(framebuffer_); }
  // Releases what there was, then makes a w x h target; on any failure nothing
  // is left allocated and the target stays released. Contents are undefined.
  bool Make(int32_t w, int32_t h, uint32_t format);
  // Size 0 x 0 afterwards; the internal format stays as it was.
  void Release();
  // Lets go of its objects without deleting them (see ffgl/GlObject.h, Forget).
  void Forget();
  // Clears to transparent black at its own size; restores bindings and viewport.
  void ClearTransparent() const;

  ffglex::FramebufferName framebuffer() const { return framebuffer_.typedName(); }
  ffglex::TextureName texture() const { return texture_.typedName(); }
  int32_t width() const { return width_; }
  int32_t height() const { return height_; }
  uint32_t internalFormat() const { return internalFormat_; }  // GL_RGBA8, GL_R8, GL_RGBA16F or GL_RGBA32F

 private:
  // Declared in this order so that the framebuffer goes before its texture.
  ffglex::TextureObject texture_;
  ffglex::FramebufferObject framebuffer_;
  int32_t width_ = 0, height_ = 0;
  uint32_t internalFormat_ = 0;
};

}  // namespace zyk
