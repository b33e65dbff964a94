// What the host draws into and hands in, learnt once at an instance's first
// frame so that programs are warmed as their real draws will use them.
#pragma once

#include <cstdint>

#include "ffgl/GlNames.h"

namespace ffglex {

// What the host draws into and hands in, as warm-ups stand in for them: the
// colour format and sample count of its framebuffer, and its input texture's
// format and size (a look-alike keeps whether a side is a power of two).
struct HostFormats {
  uint32_t framebuffer = 0x8058;  // GL_RGBA8
  int32_t samples = 0;            // 0 or 1: one sample
  uint32_t input = 0x8058;
  int32_t inputWidth = 0, inputHeight = 0;  // 0: not known
};

// Reads the colour format and sample count of the framebuffer the host has
// bound and its input texture's format (and takes the input's size). True
// when they differ from what warm-ups assumed until now (or the input's sides
// are powers of two): what was warmed for the host is then warmed again.
// Logs once when the framebuffer's format cannot be read.
bool LearnHostFormats(HostFormats* host, TextureName hostInput, int32_t inputWidth, int32_t inputHeight);

inline bool PowerOfTwo(int32_t n) { return n > 0 && (n & (n - 1)) == 0; }

}  // namespace ffglex
