// The input pictures frame tests feed the plug-in, made from formulas so that
// tests can work out what the effect must do with them.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "tests/support/FrameHarness.h"

namespace ztest {

// One colour everywhere, premultiplied: (r a, g a, b a, a).
inline Picture Flat(int w, int h, float r, float g, float b, float a = 1.0f) {
  return Picture::Make(w, h, [&](int, int, float* o) {
    o[0] = r * a;
    o[1] = g * a;
    o[2] = b * a;
    o[3] = a;
  });
}

// Opaque grey of level g.
inline Picture Grey(int w, int h, float g) { return Flat(w, h, g, g, g); }

// A keyed figure of saturated colour bands, soft-edged, on a transparent
// background; it moves 2.5 pixels to the right per step.
inline Picture MovingFigure(int w, int h, int step) {
  return Picture::Make(w, h, [&](int x, int y, float* o) {
    const float dx = (x - 0.3f * w - 2.5f * step) / (0.22f * w), dy = (y - 0.5f * h) / (0.4f * h);
    const float a = std::clamp(1.4f - std::sqrt(dx * dx + dy * dy), 0.0f, 1.0f);
    const int band = (x / 6 + y / 6) % 3;
    o[0] = band == 0 ? a : 0.0f;
    o[1] = band == 1 ? a : 0.2f * a;
    o[2] = band == 2 ? a : 0.0f;
    o[3] = a;
  });
}

// A white disc of radius 0.25 heights around (cx, cy) in uv, hard-edged,
// transparent around it.
inline Picture WhiteDisc(int w, int h, float cx, float cy) {
  return Picture::Make(w, h, [&](int x, int y, float* o) {
    const float dx = ((x + 0.5f) / w - cx) * w / h, dy = (y + 0.5f) / h - cy;
    const float a = dx * dx + dy * dy < 0.0625f ? 1.0f : 0.0f;
    o[0] = o[1] = o[2] = o[3] = a;
  });
}

// Where a figure swinging left and right at 1.5 picture widths per second
// is at a 60 Hz frame: between 0.25 and 0.75 in uv.
inline float SwingX(int frame) {
  const float t = frame / 60.0f * 1.5f;
  const float phase = t - 2.0f * std::floor(t / 2.0f);
  return 0.25f + 0.5f * (phase < 1.0f ? phase : 2.0f - phase);
}

// The picture as 8-bit RGBA, for hosts that upload bytes.
inline std::vector<uint8_t> ToRgba8(const Picture& p) {
  std::vector<uint8_t> bytes(p.rgba.size());
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(std::lround(255 * p.rgba[i]));
  return bytes;
}

// A keyed disc swinging left and right on transparency, checkered inside: a
// subject for the mask, motion and debris of the knob sweeps.
inline Picture SwingingDisc(int w, int h, int frame) {
  const float cx = 0.5f + 0.3f * std::sin(0.3f * static_cast<float>(frame));
  return Picture::Make(w, h, [&](int x, int y, float* o) {
    const float dx = ((x + 0.5f) / w - cx) * w / h, dy = (y + 0.5f) / h - 0.5f;
    const bool body = dx * dx + dy * dy < 0.07f;
    const float g = 0.35f + 0.5f * static_cast<float>((x / 2 + y / 3) % 2);
    o[0] = body ? g : 0.0f;
    o[1] = body ? g * 0.8f : 0.0f;
    o[2] = body ? g * 0.6f : 0.0f;
    o[3] = body ? 1.0f : 0.0f;
  });
}

}  // namespace ztest
