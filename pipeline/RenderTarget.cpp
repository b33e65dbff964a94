#include "pipeline/RenderTarget.h"

#include <GL/glew.h>

#include <utility>

#include "ffgl/DrawPath.h"
#include "ffgl/OwnGlErrors.h"
#include "ffgl/TransferFormat.h"
#include "platform/TextureSize.h"

namespace zyk {

RenderTarget::RenderTarget(RenderTarget&& o) noexcept
    : texture_(std::move(o.texture_)),
      framebuffer_(std::move(o.framebuffer_)),
      width_(std::exchange(o.width_, 0)),
      height_(std::exchange(o.height_, 0)),
      internalFormat_(o.internalFormat_) {}

RenderTarget& RenderTarget::operator=(RenderTarget&& o) noexcept {
  if (this != &o) {
    Release();
    texture_ = std::move(o.texture_);
    framebuffer_ = std::move(o.framebuffer_);
    width_ = std::exchange(o.width_, 0);
    height_ = std::exchange(o.height_, 0);
    internalFormat_ = o.internalFormat_;
  }
  return *this;
}

bool RenderTarget::Make(int32_t w, int32_t h, uint32_t format) {
  Release();
  internalFormat_ = format;
  if (w <= 0 || h <= 0) return false;
  GLint maxSize = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
  if (w > maxSize || h > maxSize) return false;

  // The GL error flags belong to the host: reading them would swallow errors
  // it left pending. Our calls are judged by what they made instead (the
  // allocated size, the framebuffer's completeness); only a refusal seen
  // there clears what it raised (ffgl/OwnGlErrors.h).
  framebuffer_ = ffglex::MakeFramebuffer();
  texture_ = ffglex::MakeTexture();
  if (!framebuffer_ || !texture_) {
    Release();
    return false;
  }
  int madeWidth = 0, madeHeight = 0;
  bool sizeKnown = false;
  {
    ffglex::TextureSetupBinding bind(texture_.typedName());
    const ffglex::UnpackBufferAside aside;
    glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(format), w, h, 0, ffglex::TransferFormat(format),
                 ffglex::TransferType(format), nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    sizeKnown = platform::BoundTextureSize(&madeWidth, &madeHeight);
  }
  // Where the GL cannot tell the size, the framebuffer's completeness judges alone.
  const bool allocated = !sizeKnown || (madeWidth == w && madeHeight == h);

  GLenum status = 0;
  {
    ffglex::FramebufferSetupBinding bind(framebuffer_.typedName());
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture_.name(), 0);
    status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
  }
  if (!allocated || status != GL_FRAMEBUFFER_COMPLETE) {
    Release();
    ffglex::ClearOwnGlErrors(allocated ? "a render target's framebuffer is not complete"
                                       : "a render target's storage was not made");
    return false;
  }
  width_ = w;
  height_ = h;
  return true;
}

void RenderTarget::Release() {
  framebuffer_.Reset();
  texture_.Reset();
  width_ = height_ = 0;
}

void RenderTarget::Forget() {
  framebuffer_.Forget();
  texture_.Forget();
  width_ = height_ = 0;
}

void RenderTarget::ClearTransparent() const {
  if (!Exists()) return;
  ffglex::ClearFramebuffer(framebuffer_.typedName(), width_, height_);
}

}  // namespace zyk
