// Where a draw lands, as one choice: the host's framebuffer as the host call
// found it, with the host's viewport or with one the pass gives, or a
// framebuffer of ours at its size. Chosen by its named constructors, so no
// draw can name the host's framebuffer and one of ours at once, or carry a
// viewport that its target ignores.
#pragma once

#include <cstdint>

#include "ffgl/GlNames.h"

namespace ffglex {

class DrawTarget {
 public:
  // One of ours that is not there: framebuffer 0 with an empty viewport.
  DrawTarget() = default;

  static DrawTarget Host() {
    DrawTarget t;
    t.kind_ = Kind::kHost;
    return t;
  }
  static DrawTarget HostWithViewport(const int32_t viewport[4]) {
    DrawTarget t;
    t.kind_ = Kind::kHostWithViewport;
    for (int i = 0; i < 4; ++i) t.viewport_[i] = viewport[i];
    return t;
  }
  static DrawTarget Ours(FramebufferName framebuffer, int32_t width, int32_t height) {
    DrawTarget t;
    t.framebuffer_ = framebuffer;
    t.viewport_[2] = width;
    t.viewport_[3] = height;
    return t;
  }

  bool IsHost() const { return kind_ != Kind::kOurs; }
  bool UsesHostViewport() const { return kind_ == Kind::kHost; }
  // The framebuffer of ours; empty for the host's.
  FramebufferName framebuffer() const { return framebuffer_; }
  // Ours at its size, or the one given with the host's framebuffer.
  using Viewport = int32_t[4];
  const Viewport& viewport() const { return viewport_; }

 private:
  enum class Kind { kOurs, kHost, kHostWithViewport };
  Kind kind_ = Kind::kOurs;
  FramebufferName framebuffer_;
  int32_t viewport_[4] = {};
};

}  // namespace ffglex
