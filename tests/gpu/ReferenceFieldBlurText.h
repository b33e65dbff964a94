// The field blur as one straightforward program: every tap a filtered read at
// its own offset. Kept here, frozen, as the reference the production blur must
// match.
#pragma once

namespace ztest {

// Horizontal (passIndex 0): r through both kernels. Vertical: g small, b large.
inline constexpr const char* kReferenceFieldBlurFS = R"GLSL(#version 410 core
in vec2 uv;
out vec4 fragColor;
uniform sampler2D src;
uniform vec2 dir;
uniform float passIndex;
void main() {
  vec4 c = texture(src, uv);
  bool first = passIndex < 0.5;
  float smallSum = 0.0, smallW = 0.0;
  for (int i = -4; i <= 4; ++i) {
    float w = exp(-float(i * i) / 8.0);
    vec4 t = texture(src, uv + dir * float(i));
    smallSum += w * (first ? t.r : t.g);
    smallW += w;
  }
  float largeSum = 0.0, largeW = 0.0;
  for (int i = -7; i <= 7; ++i) {
    float w = exp(-float(i * i) / 32.0);
    vec4 t = texture(src, uv + dir * float(3 * i));
    largeSum += w * (first ? t.r : t.b);
    largeW += w;
  }
  fragColor = vec4(c.r, smallSum / smallW, largeSum / largeW, c.a);
}
)GLSL";

}  // namespace ztest
