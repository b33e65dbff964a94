// Fragment texts of the body physics on the field grid: the flow and spring
// program, which writes the physics field and the spring-velocity field in one
// draw, and the low-pass of the spring displacement for large outputs. Both run
// over the full-screen quad with the auxiliary vertex text.
// The physics reads its own previous output every frame (and its neighbours'
// through the spread), so one non-finite value would stay forever and creep
// across the grid: every value read back is made finite and every value written
// is checked.
#pragma once

#include "framework/shaders/JoinTexts.h"

namespace zyk {

// The one-draw physics and the step from the pre-pass targets share every
// line but where the flow window and the neighbour spread read from: the head
// (outputs, fields, constants, finite guards), the window's loop, its weighted
// sums and the solve, and everything from the neighbour average on are
// written once below and joined into both texts.
inline constexpr char kPhysicsHead[] = R"GLSL(#version 410 core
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
)GLSL";

// After main's own reads of F, Pp and Vp, up to the window position q; then
// the text that gives the gradient g and time derivative t at q.
inline constexpr char kPhysicsWindowOpen[] = R"GLSL(
  // Lucas-Kanade over a 5 x 5 window: the window resolves the aperture
  // problem that a single gradient has.
  float Sxx = 0.0, Sxy = 0.0, Syy = 0.0, Sxt = 0.0, Syt = 0.0;
  for (int j = -2; j <= 2; ++j) {
    for (int i = -2; i <= 2; ++i) {
      vec2 q = uv + vec2(float(i), float(j)) * e * 1.5;
)GLSL";

// The window's weighted sums, the flow solved from them, and the spread up to
// the neighbour position q; then the text that adds that neighbour's weight w
// and velocity to nbrSum.
inline constexpr char kPhysicsSolve[] = R"GLSL(      float w = exp(-float(i * i + j * j) * 0.25);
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
)GLSL";

inline constexpr char kPhysicsTail[] = R"GLSL(    nbrW += w;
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

// fieldTex: this frame's mask field (g soft mask, a luma). physTex: the newest
// physics field (rg body velocity, ba spring displacement). physVTex: the newest
// spring-velocity field (rg spring velocity, b and a the soft mask and luma of
// the frame that wrote it, i.e. the previous tracking signal).
// Output 0 goes to the physics target, output 1 to the spring-velocity target;
// both come from one evaluation, so they always agree.
inline constexpr auto kPhysicsText = JoinTexts(kPhysicsHead, R"GLSL(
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
)GLSL", kPhysicsWindowOpen, R"GLSL(      vec2 g = vec2((sig(q + vec2(e.x, 0.0)) - sig(q - vec2(e.x, 0.0))) / (2.0 * e.x),
                    (sig(q + vec2(0.0, e.y)) - sig(q - vec2(0.0, e.y))) / (2.0 * e.y));
      float t = (sig(q) - prevSig(q)) / dt;
)GLSL", kPhysicsSolve, R"GLSL(    float w = 0.3 + clamp(texture(fieldTex, q).g, 0.0, 1.0);
    nbrSum += finite2(texture(physTex, q).rg) * w;
)GLSL", kPhysicsTail);
inline constexpr const char* kPhysicsFS = kPhysicsText.data();

// The tracking signal and its central differences once per field texel, so
// that the flow window below reads one texel per position instead of six.
// Everything here is linear in the stored fields, so bilinear reads of this
// target between texel centres give what bilinear reads of the fields would.
// The targets are one texel wider than the grid on every side (texel c + 1
// holds grid texel c): a read of the fields beyond the grid takes the edge
// texel, so a difference there is 0 and the signal is the edge's; the extra
// texel holds exactly that, and the edge clamp of these targets repeats it as
// far out as any read goes. The physics thus reads these targets everywhere,
// border included.
// Output 0 (32-bit float, no rounding on the way): (signal, d signal / dx,
// d signal / dy, previous signal), derivatives in field coordinates (divided by
// 2 e, as the flow window takes them).
// Output 1: what the neighbour spread reads, packed so that it is one read per
// neighbour: (soft mask, body velocity, 0), copied as stored (16-bit float in,
// 16-bit float out), so its filtered reads are those of the fields themselves.
inline constexpr const char* kPhysicsSignalFS = R"GLSL(#version 410 core
in vec2 uv;
layout(location = 0) out vec4 signalOut;
layout(location = 1) out vec4 spreadOut;
uniform sampler2D fieldTex;
uniform sampler2D physVTex;
uniform sampler2D physTex;
uniform vec2 fieldTexel;

vec4 fetch(sampler2D tex, ivec2 t) { return texelFetch(tex, clamp(t, ivec2(0), textureSize(tex, 0) - 1), 0); }
float sigAt(ivec2 t) {
  vec4 f = fetch(fieldTex, t);
  return 0.75 * f.g + 0.25 * f.a;
}

void main() {
  ivec2 c = ivec2(gl_FragCoord.xy) - ivec2(1);
  vec4 p = fetch(physVTex, c);
  float gx = (sigAt(c + ivec2(1, 0)) - sigAt(c - ivec2(1, 0))) / (2.0 * fieldTexel.x);
  float gy = (sigAt(c + ivec2(0, 1)) - sigAt(c - ivec2(0, 1))) / (2.0 * fieldTexel.y);
  signalOut = vec4(sigAt(c), gx, gy, 0.75 * p.b + 0.25 * p.a);
  spreadOut = vec4(fetch(fieldTex, c).g, fetch(physTex, c).rg, 0.0);
}
)GLSL";

// The physics from the pre-pass targets: the flow window reads the signal
// target, the neighbour spread the spread target, each once per position, at
// the same points as kPhysicsFS moved into the wider targets. Centre reads sit
// on texel centres and read the texel by index: a filtered read there is that
// texel. Everything else is kPhysicsFS's text, joined from the same parts.
inline constexpr auto kPhysicsStepText = JoinTexts(kPhysicsHead, R"GLSL(uniform sampler2D signalTex;
uniform sampler2D spreadTex;

void main() {
  vec2 e = fieldTexel;
  ivec2 c = ivec2(gl_FragCoord.xy);
  // Field coordinates to those of the pre-pass targets, one texel wider each side.
  vec2 grid = vec2(textureSize(fieldTex, 0));
  vec2 toPre = grid / (grid + 2.0);
  vec2 preOffset = 1.0 / (grid + 2.0);
  vec4 F = finite4(texelFetch(fieldTex, c, 0));
  vec4 Pp = finite4(texelFetch(physTex, c, 0));
  vec4 Vp = finite4(texelFetch(physVTex, c, 0));
)GLSL", kPhysicsWindowOpen, R"GLSL(      vec4 s = texture(signalTex, q * toPre + preOffset);
      vec2 g = s.yz;
      float t = (s.x - s.w) / dt;
)GLSL", kPhysicsSolve, R"GLSL(    vec4 n = texture(spreadTex, q * toPre + preOffset);
    float w = 0.3 + clamp(n.r, 0.0, 1.0);
    nbrSum += finite2(n.gb) * w;
)GLSL", kPhysicsTail);
inline constexpr const char* kPhysicsStepFS = kPhysicsStepText.data();

// The nine-tap low-pass of the spring displacement on a disc of 4 % of the
// picture height, round on screen (aspYX = picture height / width): the same
// taps the main wrapper takes per pixel on smaller outputs.
inline constexpr const char* kInertiaFS = R"GLSL(#version 410 core
in vec2 uv;
out vec4 fragColor;
uniform sampler2D physTex;
uniform float aspYX;
void main() {
  vec2 acc = 2.0 * texture(physTex, clamp(uv, 0.0, 1.0)).ba;
  for (int k = 1; k < 9; ++k) {
    float ang = 2.39996 * float(k);
    float rad = 0.04 * sqrt(float(k) / 8.0);
    vec2 o = vec2(cos(ang) * rad * aspYX, sin(ang) * rad);
    acc += texture(physTex, clamp(uv + o, 0.0, 1.0)).ba;
  }
  fragColor = vec4(acc / 10.0, 0.0, 1.0);
}
)GLSL";

}  // namespace zyk
