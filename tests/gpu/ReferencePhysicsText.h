// The body physics as one straightforward program: every window position reads
// the signal and its differences from the mask field directly. Kept here, frozen,
// as the reference the production passes must match value for value.
#pragma once

namespace ztest {

inline constexpr const char* kReferencePhysicsFS = R"GLSL(#version 410 core
in vec2 uv;
layout(location = 0) out vec4 physOut;
layout(location = 1) out vec4 springOut;
uniform sampler2D fieldTex;
uniform sampler2D physTex;
uniform sampler2D physVTex;
uniform vec2 fieldTexel;
uniform float dt;
uniform float warm;
uniform float inertia;

const float kStiffness = 101.0;
const float kDamping = 2.0 * 0.35 * 10.04987562;  // 2 zeta sqrt(stiffness)

vec4 finite4(vec4 v) {
  bvec4 bad = bvec4(isnan(v.x) || isinf(v.x), isnan(v.y) || isinf(v.y), isnan(v.z) || isinf(v.z),
                    isnan(v.w) || isinf(v.w));
  return vec4(bad.x ? 0.0 : v.x, bad.y ? 0.0 : v.y, bad.z ? 0.0 : v.z, bad.w ? 0.0 : v.w);
}
vec2 finite2(vec2 v) { return finite4(vec4(v, 0.0, 0.0)).xy; }
bool isFinite(float x) { return !(isnan(x) || isinf(x)); }

// The tracking signal: the soft mask with a quarter of luma.
float sig(vec2 q) {
  vec4 f = texture(fieldTex, q);
  return 0.75 * f.g + 0.25 * f.a;
}
float prevSig(vec2 q) {
  vec4 p = texture(physVTex, q);
  return 0.75 * p.b + 0.25 * p.a;
}

void main() {
  vec2 e = fieldTexel;
  vec4 F = finite4(texture(fieldTex, uv));
  vec4 Pp = finite4(texture(physTex, uv));
  vec4 Vp = finite4(texture(physVTex, uv));

  // Lucas-Kanade over a 5 x 5 window: the window resolves the aperture
  // problem that a single gradient has.
  float Sxx = 0.0, Sxy = 0.0, Syy = 0.0, Sxt = 0.0, Syt = 0.0;
  for (int j = -2; j <= 2; ++j) {
    for (int i = -2; i <= 2; ++i) {
      vec2 q = uv + vec2(float(i), float(j)) * e * 1.5;
      vec2 g = vec2((sig(q + vec2(e.x, 0.0)) - sig(q - vec2(e.x, 0.0))) / (2.0 * e.x),
                    (sig(q + vec2(0.0, e.y)) - sig(q - vec2(0.0, e.y))) / (2.0 * e.y));
      float t = (sig(q) - prevSig(q)) / dt;
      float w = exp(-float(i * i + j * j) * 0.25);
      Sxx += g.x * g.x * w;
      Sxy += g.x * g.y * w;
      Syy += g.y * g.y * w;
      Sxt += g.x * t * w;
      Syt += g.y * t * w;
    }
  }
  // Tikhonov regularisation keeps the solve defined where the structure is flat.
  float tr = Sxx + Syy;
  float lambda = 0.02 * tr + 0.001;
  float det = (Sxx + lambda) * (Syy + lambda) - Sxy * Sxy;
  vec2 vn = -vec2((Syy + lambda) * Sxt - Sxy * Syt, (Sxx + lambda) * Syt - Sxy * Sxt) / max(det, 0.000001);
  if (!isFinite(tr) || !isFinite(vn.x) || !isFinite(vn.y)) {
    // Nothing trustworthy to track here: no flow, no confidence.
    vn = vec2(0.0);
    tr = 0.0;
  }
  vn = clamp(vn, -4.0, 4.0);
  // Flows below 0.03 per second are keying or sensor noise, not motion.
  vn *= smoothstep(0.03, 0.09, length(vn));
  float confidence = smoothstep(20.0, 200.0, tr) * warm;

  // The wide eight-neighbour spread lets limbs move as a whole; velocities
  // from inside the body count more.
  vec2 nbrSum = vec2(0.0);
  float nbrW = 0.0;
  for (int k = 0; k < 8; ++k) {
    float ang = 6.28318531 * float(k) / 8.0;
    vec2 q = uv + vec2(cos(ang), sin(ang)) * e * 2.5;
    float w = 0.3 + clamp(texture(fieldTex, q).g, 0.0, 1.0);
    nbrSum += finite2(texture(physTex, q).rg) * w;
    nbrW += w;
  }
  vec2 nbr = nbrSum / nbrW;

  // The body keeps its velocity longer than empty space.
  float inside = smoothstep(0.3, 0.7, F.g);
  float keep = exp(-dt * mix(4.0, 1.5, inside));
  vec2 vel = mix(mix(nbr, Pp.rg, 0.35) * keep, vn, 0.6 * confidence) * warm;
  vec2 acc = clamp((vel - Pp.rg) / dt, -6.0, 6.0);

  // Semi-implicit Euler: the spring is pushed against the body's acceleration.
  vec2 sv = Vp.rg + (-kStiffness * Pp.ba - kDamping * Vp.rg - 3.0 * inertia * acc) * dt;
  vec2 D = clamp(Pp.ba + sv * dt, -0.08, 0.08);

  physOut = finite4(vec4(vel, D * warm));
  springOut = finite4(vec4(sv * warm, F.g, F.a));
}
)GLSL";

}  // namespace ztest
