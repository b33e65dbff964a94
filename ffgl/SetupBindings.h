// Scopes that bind one of our objects while it is set up (its storage, its
// sampling state, its attachments) and put the binding back when they end:
// within a host call from what the call knows it bound, outside one as found.
#pragma once

#include <cstdint>

#include "ffgl/GlNames.h"

namespace ffglex {

// A texture bound on the active unit for setting it up (its storage, its
// sampling state), and the unit's known texture back when the scope ends.
class TextureSetupBinding {
 public:
  explicit TextureSetupBinding(TextureName texture);
  ~TextureSetupBinding();
  TextureSetupBinding(const TextureSetupBinding&) = delete;
  TextureSetupBinding& operator=(const TextureSetupBinding&) = delete;

 private:
  uint32_t previous_ = 0;
};

// The host's pixel-unpack buffer unbound while the scope makes storage or
// uploads texels: with one bound, storage made without data reads from it
// (an error when it is small, its bytes when it is not) and a pointer to
// texels is read as an offset into it. Asked once per host call, and only in
// a call that makes storage; back as found when the scope ends.
class UnpackBufferAside {
 public:
  UnpackBufferAside();
  ~UnpackBufferAside();
  UnpackBufferAside(const UnpackBufferAside&) = delete;
  UnpackBufferAside& operator=(const UnpackBufferAside&) = delete;

 private:
  uint32_t buffer_ = 0;
};

// Storage for a renderbuffer of ours: format, size and samples (0 or 1: one
// sample). The renderbuffer binding, which no pass uses, is put back as found;
// a question for the driver, so for set-up only, never in a steady frame.
void RenderbufferStorage(uint32_t renderbuffer, uint32_t format, int32_t width, int32_t height, int32_t samples);

// A framebuffer of ours bound for drawing while it is set up (attached,
// checked), and the previous one back when the scope ends.
class FramebufferSetupBinding {
 public:
  explicit FramebufferSetupBinding(FramebufferName framebuffer);
  ~FramebufferSetupBinding();
  FramebufferSetupBinding(const FramebufferSetupBinding&) = delete;
  FramebufferSetupBinding& operator=(const FramebufferSetupBinding&) = delete;

 private:
  uint32_t previous_ = 0;
  bool restoreByRead_ = false;
  int32_t previousRead_ = 0;
};

}  // namespace ffglex
