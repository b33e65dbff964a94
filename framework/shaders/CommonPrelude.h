// The fixed fragment text every effect body, the main wrapper and the field
// functions are written against: framework samplers and uniforms, access to the
// input, fields and effect memory, and the hash, noise, colour, output and
// relief helpers. Its names are interface names; effects call them directly.
// The assembly rewrites its calls of smoothstep, normalize, sqrt, pow, atan,
// log2 and log into the guarded fx forms, so only overloads those have are used.
#pragma once

namespace zyk {

// The helpers here carry an effect from input to output colour. srcPM and srcRGB read the picture,
// field reads the mask grid (r crisp mask, g and b its narrow and wide blurs, a luma), the relief
// looks turn field slopes into light, and outPM, safePM and over bring the result back to
// premultiplied form. Positions are 0..1 across the picture, and srcPM applies maxUV itself, so
// callers must not scale first. The text uses resolution, time, inputTexture, Scope, Mask_Source,
// Luma_Key and Inertia without declaring them, so their declarations must come before it.
inline constexpr const char* kCommonPrelude = R"GLSL(// ---------------------------------------------------------------- ZykFX common
uniform vec2 maxUV;
uniform sampler2D maskField;
uniform vec2 fieldTexel;
uniform float beatClock;
uniform float beats;
uniform sampler2D motionField;
uniform sampler2D physField;
uniform sampler2D stateTex;
uniform vec2 stateTexel;
uniform float stateDt;
uniform int stateIter;
uniform sampler2D echoTex0;
uniform sampler2D echoTex1;
uniform sampler2D echoTex2;
uniform sampler2D echoTex3;
uniform vec4 echoAge;
uniform int echoCount;
uniform sampler2D preTex;
uniform vec2 preTexel;

// Field and memory access; every coordinate is clamped to the picture.
vec4 motionAt(vec2 p) { return texture(motionField, clamp(p, 0.0, 1.0)); }
vec2 bodyVel(vec2 p) { return texture(physField, clamp(p, 0.0, 1.0)).rg; }
vec2 inertiaD(vec2 p) { return texture(physField, clamp(p, 0.0, 1.0)).ba; }
vec4 echoAt(int i, vec2 p) {
  vec2 q = clamp(p, 0.0, 1.0);
  if (i == 0) return texture(echoTex0, q);
  if (i == 1) return texture(echoTex1, q);
  if (i == 2) return texture(echoTex2, q);
  return texture(echoTex3, q);
}
vec4 stateAt(vec2 p) { return texture(stateTex, clamp(p, 0.0, 1.0)); }
// Unfiltered, so per-cell data is not blended across cell borders. Clamping
// before the conversion keeps far-out coordinates away from int overflow.
vec4 stateCell(vec2 p) {
  ivec2 s = textureSize(stateTex, 0);
  vec2 c = clamp(p * vec2(s), vec2(0.0), vec2(s - 1));
  return texelFetch(stateTex, ivec2(c), 0);
}
vec4 preAt(vec2 p) { return texture(preTex, clamp(p, 0.0, 1.0)); }
vec4 preCell(vec2 p) {
  ivec2 s = textureSize(preTex, 0);
  vec2 c = clamp(p * vec2(s), vec2(0.0), vec2(s - 1));
  return texelFetch(preTex, ivec2(c), 0);
}

#define PI 3.14159265359
#define TAU 6.28318530718

// Geometry. P-space: x scaled by the aspect, frame height 1.
float ASPECT() { return resolution.x / max(resolution.y, 1.0); }
float PX() { return 1.0 / max(resolution.y, 1.0); }
vec2 toP(vec2 uv) { return vec2(uv.x * ASPECT(), uv.y); }
vec2 toUV(vec2 P) { return vec2(P.x / ASPECT(), P.y); }
mat2 rot2(float a) {
  float c = cos(a), s = sin(a);
  return mat2(c, s, -s, c);
}

// Hashes on fractional parts only, so they agree across drivers and frames.
// precise: no fused or regrouped arithmetic, so a driver that fuses
// multiply-adds picks the same values (the same blocks, the same grain).
float hash11(float p) {
  precise float q = fract(p * 0.1031);
  q *= q + 33.33;
  q *= q + q;
  precise float r = fract(q);
  return r;
}
float hash21(vec2 p) {
  precise vec3 q = fract(vec3(p.xyx) * 0.1031);
  q += dot(q, q.yzx + 33.33);
  precise float r = fract((q.x + q.y) * q.z);
  return r;
}
vec2 hash22(vec2 p) {
  precise vec3 q = fract(vec3(p.xyx) * vec3(0.1031, 0.1030, 0.0973));
  q += dot(q, q.yzx + 33.33);
  precise vec2 r = fract((q.xx + q.yz) * q.zy);
  return r;
}
vec3 hash32(vec2 p) {
  precise vec3 q = fract(vec3(p.xyx) * vec3(0.1031, 0.1030, 0.0973));
  q += dot(q, q.yxz + 33.33);
  precise vec3 r = fract((q.xxy + q.yzz) * q.zyx);
  return r;
}

float vnoise(vec2 p) {
  vec2 i = floor(p);
  vec2 f = fract(p);
  vec2 u = f * f * (3.0 - 2.0 * f);
  float a = hash21(i);
  float b = hash21(i + vec2(1.0, 0.0));
  float c = hash21(i + vec2(0.0, 1.0));
  float d = hash21(i + vec2(1.0, 1.0));
  return mix(mix(a, b, u.x), mix(c, d, u.x), u.y);
}

// 3D simplex noise with the mod-289 permutation polynomial.
vec3 _m289(vec3 x) { return x - floor(x * (1.0 / 289.0)) * 289.0; }
vec4 _m289(vec4 x) { return x - floor(x * (1.0 / 289.0)) * 289.0; }
vec4 _perm(vec4 x) { return _m289(((x * 34.0) + 1.0) * x); }
vec4 _tis(vec4 r) { return 1.79284291400159 - 0.85373472095314 * r; }

float snoise(vec3 v) {
  const vec2 C = vec2(1.0 / 6.0, 1.0 / 3.0);
  // Skew to find the simplex cell, unskew to get the first corner's offset.
  vec3 i = floor(v + dot(v, C.yyy));
  vec3 x0 = v - i + dot(i, C.xxx);
  // Order the remaining corners by the largest offset components.
  vec3 g = step(x0.yzx, x0.xyz);
  vec3 l = 1.0 - g;
  vec3 i1 = min(g.xyz, l.zxy);
  vec3 i2 = max(g.xyz, l.zxy);
  vec3 x1 = x0 - i1 + C.xxx;
  vec3 x2 = x0 - i2 + C.yyy;
  vec3 x3 = x0 - 0.5;
  i = _m289(i);
  vec4 p = _perm(_perm(_perm(i.z + vec4(0.0, i1.z, i2.z, 1.0))
                       + i.y + vec4(0.0, i1.y, i2.y, 1.0))
                 + i.x + vec4(0.0, i1.x, i2.x, 1.0));
  // Gradients from a 7 x 7 grid folded onto an octahedron.
  const float n = 0.142857142857;
  vec4 j = p - 49.0 * floor(p * n * n);
  vec4 gx = floor(j * n);
  vec4 gy = floor(j - 7.0 * gx);
  vec4 x = gx * (2.0 * n) + (0.5 * n - 1.0);
  vec4 y = gy * (2.0 * n) + (0.5 * n - 1.0);
  vec4 h = 1.0 - abs(x) - abs(y);
  vec4 b0 = vec4(x.xy, y.xy);
  vec4 b1 = vec4(x.zw, y.zw);
  vec4 s0 = floor(b0) * 2.0 + 1.0;
  vec4 s1 = floor(b1) * 2.0 + 1.0;
  vec4 sh = -step(h, vec4(0.0));
  vec4 a0 = b0.xzyw + s0.xzyw * sh.xxyy;
  vec4 a1 = b1.xzyw + s1.xzyw * sh.zzww;
  vec3 g0 = vec3(a0.xy, h.x);
  vec3 g1 = vec3(a0.zw, h.y);
  vec3 g2 = vec3(a1.xy, h.z);
  vec3 g3 = vec3(a1.zw, h.w);
  vec4 nrm = _tis(vec4(dot(g0, g0), dot(g1, g1), dot(g2, g2), dot(g3, g3)));
  g0 *= nrm.x;
  g1 *= nrm.y;
  g2 *= nrm.z;
  g3 *= nrm.w;
  vec4 m = max(0.6 - vec4(dot(x0, x0), dot(x1, x1), dot(x2, x2), dot(x3, x3)), 0.0);
  m = m * m;
  return 42.0 * dot(m * m, vec4(dot(g0, x0), dot(g1, x1), dot(g2, x2), dot(g3, x3)));
}

float fbm2(vec2 p) {
  float s = 0.0;
  float amp = 0.5;
  for (int k = 0; k < 5; ++k) {
    s += amp * vnoise(p);
    p = rot2(0.5) * p * 2.03 + 11.7;
    amp *= 0.5;
  }
  return s / 0.96875;
}
float fbm3(vec3 p) {
  float s = 0.0;
  float amp = 0.5;
  for (int k = 0; k < 4; ++k) {
    s += amp * snoise(p);
    p = p * 2.02 + vec3(5.1, 1.7, 9.3);
    amp *= 0.5;
  }
  return 0.5 + 0.5 * s / 0.9375;
}

// Colour and input.
float luma(vec3 c) { return 0.299 * c.r + 0.587 * c.g + 0.114 * c.b; }
// The input may be allocated larger than the picture: keep the filter footprint
// half a texel inside the picture so nothing from outside it bleeds in.
vec4 srcPM(vec2 p) {
  vec2 halfTexel = 0.5 / vec2(textureSize(inputTexture, 0));
  return texture(inputTexture, clamp(clamp(p, 0.0, 1.0) * maxUV, halfTexel, max(maxUV - halfTexel, halfTexel)));
}
vec3 srcRGB(vec2 p) {
  vec4 c = srcPM(p);
  return c.a > 1e-4 ? c.rgb / c.a : vec3(0.0);
}
float maskAt(vec2 p) {
  vec4 c = srcPM(p);
  if (Scope < 0.5) return 1.0;
  int m = int(Mask_Source + 0.5);
  if (m == 1) {
    vec3 straight = c.a > 1e-4 ? c.rgb / c.a : vec3(0.0);
    return smoothstep(Luma_Key - 0.04, Luma_Key + 0.04, luma(straight)) * step(1e-4, c.a);
  }
  if (m == 2) return 1.0;
  return c.a;
}
vec4 field(vec2 p) { return texture(maskField, clamp(p, 0.0, 1.0)); }

// Height model of the relief looks, from the field at +-2 texels (differences,
// not divided by the distance): gB the dome of the soft and wide masks, gL the
// luma relief inside the subject, gM the crisp silhouette edge.
void _heightSlopes(vec2 uv, out vec4 F, out vec2 gB, out vec2 gL, out vec2 gM) {
  vec2 e = 2.0 * fieldTexel;
  F = field(uv);
  vec4 Fxp = field(uv + vec2(e.x, 0.0));
  vec4 Fxm = field(uv - vec2(e.x, 0.0));
  vec4 Fyp = field(uv + vec2(0.0, e.y));
  vec4 Fym = field(uv - vec2(0.0, e.y));
  vec4 hw = vec4(0.0, 0.35, 0.65, 0.0);
  gB = vec2(dot(Fxp - Fxm, hw), dot(Fyp - Fym, hw));
  gL = F.r >= 0.2 ? vec2(Fxp.a - Fxm.a, Fyp.a - Fym.a) : vec2(0.0);
  gM = vec2(Fxp.r - Fxm.r, Fyp.r - Fym.r);
}

// Volume look: the mask field read as a height field (b and g a dome, a the
// luma relief), lit so that a flat surface comes back unchanged.
vec3 vol3D(vec3 col, vec2 uv, float amt) {
#ifdef FX_SKIP_VOL3D
  // A copy of the program for frames in which every call's amount is at most
  // 0.001 (pipeline/MainProgramVariants): the look returns its input then anyway.
  return col;
#endif
  if (amt <= 0.001) return col;
  vec4 F;
  vec2 gB, gL, gM;
  _heightSlopes(uv, F, gB, gL, gM);
  vec3 N = normalize(vec3(-(7.0 * gB + 1.2 * gM + 1.8 * gL), 1.0));
  vec3 L = normalize(vec3(-0.45, 0.55, 0.7));
  vec3 Hv = normalize(L + vec3(0.0, 0.0, 1.0));
  float flatD = 0.3 + L.z;
  float flatS = pow(Hv.z, 40.0);
  float dif = (0.3 + clamp(dot(N, L), 0.0, 1.0)) / flatD;
  float rim = pow(1.0 - clamp(N.z, 0.0, 1.0), 1.6);
  float spc = max(pow(clamp(dot(N, Hv), 0.0, 1.0), 40.0) - flatS, 0.0);
  float ao = F.b > 0.98 ? 1.0 : 0.55 + 0.45 * smoothstep(0.0, 0.6, F.b);
  vec3 lit = col * dif * ao + (0.6 * col + 0.4) * rim * 0.7 + spc * 0.55;
  return mix(col, lit, amt * smoothstep(0.02, 0.25, F.r + 0.5 * F.g));
}
vec4 vol3DPM(vec4 pm, vec2 uv, float amt) {
  // The light's rim and highlight terms can lift a channel past 1 and a large
  // amount can push one below 0; clamped before premultiplying, so the result
  // stays a valid premultiplied colour for effects that return it directly.
  float a = clamp(pm.a, 0.0, 1.0);
  vec3 c = a > 0.0001 ? clamp(pm.rgb / a, 0.0, 1.0) : vec3(0.0);
  return vec4(clamp(vol3D(c, uv, amt), 0.0, 1.0) * a, a);
}
// Central differences per field unit; for mask channels it points inward.
vec2 fieldGrad(vec2 p, int ch) {
  vec2 e = 1.5 * fieldTexel;
  int k = clamp(ch, 0, 3);
  vec4 dx = field(p + vec2(e.x, 0.0)) - field(p - vec2(e.x, 0.0));
  vec4 dy = field(p + vec2(0.0, e.y)) - field(p - vec2(0.0, e.y));
  return vec2(dx[k], dy[k]) / max(2.0 * e, vec2(1e-8));
}
vec3 grad4(float t, vec3 a, vec3 b, vec3 c, vec3 d) {
  float s = clamp(t, 0.0, 1.0) * 3.0;
  if (s < 1.0) return mix(a, b, s);
  if (s < 2.0) return mix(b, c, s - 1.0);
  return mix(c, d, s - 2.0);
}
vec3 hex(int h) { return vec3((h >> 16) & 255, (h >> 8) & 255, h & 255) / 255.0; }

// Output: every program's final colour is premultiplied with rgb <= a.
vec4 outPM(vec3 c, float a) {
  float k = clamp(a, 0.0, 1.0);
  return vec4(clamp(c, 0.0, 1.0) * k, k);
}
vec4 safePM(vec4 c) {
  if (any(isnan(c)) || any(isinf(c))) return vec4(0.0);
  vec4 k = clamp(c, 0.0, 1.0);
  return vec4(min(k.rgb, vec3(k.a)), k.a);
}
vec4 over(vec4 top, vec4 under) { return top + under * (1.0 - top.a); }

// Body physics in P-space.
vec2 bodyVelP(vec2 p) {
  vec2 v = 1.6 * bodyVel(p);
  return vec2(v.x * ASPECT(), v.y);
}
vec2 inertiaP(vec2 p) {
  vec2 d = inertiaD(p);
  return vec2(d.x * ASPECT(), d.y) * Inertia;
}

// A lit, premultiplied tube lying along the level cb of the wide mask.
vec4 rimTube3(vec2 uv, float width, vec3 c0, vec3 c1, vec3 hi, float gloss, float inset, float lumpy) {
  if (width <= 0.001) return vec4(0.0);
  float hw = 0.05 + 0.14 * width;
  float cb = 0.5 + 0.2 * inset;
  vec2 pp = uv * vec2(ASPECT(), 1.0);
  float nz = (fbm2(7.0 * pp + vec2(0.0, 0.1 * time)) - 0.5) * lumpy * 1.2;
  float b = field(uv).b;
  float w = 1.0 - abs(b - cb) / hw + nz;
  if (w <= 0.0) return vec4(0.0);
  vec2 e = 1.5 * fieldTexel;
  float wx = abs(field(uv + vec2(e.x, 0.0)).b - cb) - abs(field(uv - vec2(e.x, 0.0)).b - cb);
  float wy = abs(field(uv + vec2(0.0, e.y)).b - cb) - abs(field(uv - vec2(0.0, e.y)).b - cb);
  float prof = sqrt(clamp(w, 0.0, 1.0));
  vec3 N = normalize(vec3(vec2(wx, wy) / hw * 5.0 / max(prof, 0.2) + 0.6 * vec2(nz, nz), 1.0));
  vec3 L = normalize(vec3(-0.4, 0.6, 0.7));
  float df = max(dot(N, L), 0.0);
  float sp = pow(max(dot(reflect(-L, N), vec3(0.0, 0.0, 1.0)), 0.0), 20.0 + 60.0 * gloss);
  float fr = (1.0 - N.z) * (1.0 - N.z);
  vec3 col = mix(c0, c1, df) * (0.45 + 0.7 * df) + hi * sp * (0.4 + gloss) + c1 * fr * 0.35;
  float al = smoothstep(0.0, 0.15, w);
  // Light tubes and highlights exceed 1 before clamping; a premultiplied
  // colour above its coverage would composite as added light.
  return vec4(clamp(col, 0.0, 1.0) * al, al);
}

// Studio look over an effect's premultiplied output: relief lighting with a
// key light that swings with the body, filmic tone map, a tube of the effect's
// own colours along the silhouette and a drop plus contact shadow.
vec4 make3DPM(vec4 fx, vec2 uv, float relief, float edge, float shadow) {
  vec4 F;
  vec2 gB, gL, gM;
  _heightSlopes(uv, F, gB, gL, gM);
  vec3 N = normalize(vec3(-(7.5 * gB + 2.2 * gL) * relief, 1.0));

  fx = clamp(fx, 0.0, 1.0);
  vec3 c = fx.a > 0.0001 ? clamp(fx.rgb / fx.a, 0.0, 1.0) : vec3(0.0);
  float cm = max(c.r, max(c.g, c.b));
  vec3 hueC = cm > 0.001 ? c / cm : vec3(1.0);

  vec2 bv = 1.6 * bodyVel(uv);
  vec3 V = vec3(0.0, 0.0, 1.0);
  vec3 Lk = normalize(vec3(-0.45 - 0.5 * bv.x, 0.62 - 0.5 * bv.y, 0.62));
  vec3 Lr = normalize(vec3(0.75, 0.25, -0.35));
  vec3 Lf = normalize(vec3(0.5, -0.3, 0.8));
  float dk = max(dot(N, Lk), 0.0);
  float df = max(dot(N, Lf), 0.0);
  float wrapR = clamp((dot(N, Lr) + 0.55) / 1.55, 0.0, 1.0);
  float fres = pow(1.0 - max(N.z, 0.0), 2.5);
  vec3 Hk = normalize(Lk + V);
  float nh = max(dot(N, Hk), 0.0);
  float coat = pow(nh, 110.0);
  float broad = pow(nh, 14.0);
  float ao = mix(0.55, 1.0, smoothstep(0.45, 0.92, F.b));
  vec3 lit = c * (vec3(1.0, 0.96, 0.9) * dk + vec3(0.75, 0.85, 1.0) * df * 0.28 + 0.4) * ao
           + vec3(1.0, 0.97, 0.92) * (0.95 * coat + 0.18 * broad)
           + mix(vec3(0.65, 0.8, 1.0), hueC, 0.65) * fres * wrapR * 0.9;
  lit = 1.0 - exp(-1.7 * lit);
  // The saturation push extrapolates away from grey: a saturated colour goes
  // above 1 in its strong channel and below 0 in the weak ones. Clamped, or
  // the premultiplied result leaves 0..alpha (glow and dark fringes).
  lit = clamp(mix(vec3(luma(lit)), lit, 1.18), 0.0, 1.0);
  vec4 r = vec4(mix(c, lit, clamp(1.1 * relief, 0.0, 1.0)) * fx.a, fx.a);

  vec2 g = fieldGrad(uv, 2);
  vec2 inward = length(g) > 0.001 ? normalize(g) * 0.015 : vec2(0.0);
  vec4 s4 = srcPM(uv + inward);
  vec3 tint = fx.a > 0.25 ? c : (s4.a > 0.001 ? clamp(s4.rgb / s4.a, 0.0, 1.0) : vec3(0.6));
  vec4 rim = rimTube3(uv, edge, 0.3 * tint, 1.15 * tint + 0.05, vec3(1.0), 0.9, 0.35, 0.55);
  vec4 res = over(rim, r);

  float sh = 0.55 * smoothstep(0.05, 0.55, field(uv - vec2(0.02, -0.032)).b)
           + 0.35 * smoothstep(0.3, 0.6, field(uv - vec2(0.004, -0.006)).b);
  return over(res, vec4(0.0, 0.0, 0.0, clamp(sh * shadow, 0.0, 0.9) * (1.0 - res.a)));
}

// Lays a premultiplied overlay over a straight colour with coverage; soft
// overlay edges stay right over transparent areas.
void hudOver(inout vec3 col, inout float alpha, vec4 hud) {
  float na = hud.a + alpha * (1.0 - hud.a);
  if (na > 1e-4) col = (hud.rgb + col * alpha * (1.0 - hud.a)) / na;
  alpha = na;
}
)GLSL";

}  // namespace zyk
