// The motion reveal as one straightforward program: each output texel compares
// the nine pairs of its 3 x 3 block itself, every read filtered at its own
// offset. Kept here, frozen, as the reference the production reveal must match.
#pragma once

namespace ztest {

inline constexpr const char* kReferenceRevealFS = R"GLSL(#version 410 core
in vec2 uv;
out vec4 fragColor;
const vec3 kLumaW = vec3(0.299, 0.587, 0.114);
uniform sampler2D curTex;
uniform sampler2D prevTex;
uniform sampler2D histTex;
uniform vec2 texel;
uniform float thr;
uniform float decay;
uniform float warm;
void main() {
  float n = 0.0;
  for (int j = -1; j <= 1; ++j) {
    for (int i = -1; i <= 1; ++i) {
      vec2 q = uv + vec2(float(i), float(j)) * texel;
      vec4 c = texture(curTex, q);
      vec4 p = texture(prevTex, q);
      float d = max(abs(dot(c.rgb, kLumaW) - dot(p.rgb, kLumaW)), 0.8 * abs(c.a - p.a));
      n += d >= thr ? 1.0 : 0.0;
    }
  }
  float raw = smoothstep(2.5, 5.0, n) * warm;
  float hb = 0.5 * texture(histTex, uv).r +
             0.125 * (texture(histTex, uv + vec2(2.0 * texel.x, 0.0)).r + texture(histTex, uv - vec2(2.0 * texel.x, 0.0)).r +
                      texture(histTex, uv + vec2(0.0, 2.0 * texel.y)).r + texture(histTex, uv - vec2(0.0, 2.0 * texel.y)).r);
  fragColor = vec4(max(raw, hb * decay), raw, 0.0, 1.0);
}
)GLSL";

}  // namespace ztest
