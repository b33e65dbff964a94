// The debris programs' hash and the GLSL built-ins it leans on, in the same
// float steps as the programs, for the tests that work out expected values.
#pragma once

#include <algorithm>
#include <cmath>

namespace zdebris {

inline float Fract(float v) { return v - std::floor(v); }

inline float H21(float a, float b) {
  float px = Fract(a * 123.34f), py = Fract(b * 456.21f);
  const float d = px * (px + 45.32f) + py * (py + 45.32f);
  px += d;
  py += d;
  return Fract(px * py);
}

inline float Smoothstep(float e0, float e1, float v) {
  const float t = std::clamp((v - e0) / (e1 - e0), 0.0f, 1.0f);
  return t * t * (3.0f - 2.0f * t);
}

}  // namespace zdebris
