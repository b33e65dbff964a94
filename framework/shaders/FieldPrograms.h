// Fragment texts of the analysis passes on the field grid and at input
// resolution: mask build, field blur, field smoothing, input smoothing, motion
// and reveal. Each runs over the full-screen quad with the auxiliary vertex text.
// Whatever the host puts in its input texture, nothing non-finite gets into a
// temporal target: one NaN there would stay in every later frame.
#pragma once

namespace zyk {

// Shared lines: the luma weights and a reader that turns a non-finite sample into
// transparent black and keeps a premultiplied sample within 0..1.
#define ZYK_FIELD_COMMON                                                   \
  "#version 410 core\n"                                                   \
  "in vec2 uv;\n"                                                         \
  "out vec4 fragColor;\n"                                                 \
  "const vec3 kLumaW = vec3(0.299, 0.587, 0.114);\n"                      \
  "vec4 finiteTap(vec4 c) {\n"                                            \
  "  if (any(isnan(c)) || any(isinf(c))) return vec4(0.0);\n"             \
  "  return clamp(c, 0.0, 1.0);\n"                                        \
  "}\n"

inline constexpr const char* kMaskBuildFS = ZYK_FIELD_COMMON R"GLSL(
uniform sampler2D inputTexture;
uniform vec2 maxUV;
uniform vec2 fieldTexel;
uniform float maskMode;
uniform float lumaKey;
void main() {
  int mode = int(maskMode + 0.5);
  float maskSum = 0.0, lumaSum = 0.0;
  for (int i = 0; i < 4; ++i) {
    vec2 o = vec2((i & 1) == 0 ? -0.25 : 0.25, i < 2 ? -0.25 : 0.25) * fieldTexel;
    vec4 c = finiteTap(texture(inputTexture, clamp(uv + o, 0.0, 1.0) * maxUV));
    vec3 s = c.a > 0.0001 ? c.rgb / c.a : vec3(0.0);
    float y = dot(s, kLumaW);
    float m;
    if (mode >= 2) m = 1.0;
    else if (mode == 1) m = c.a >= 0.0001 ? smoothstep(lumaKey - 0.04, lumaKey + 0.04, y) : 0.0;
    else m = c.a;
    maskSum += m;
    lumaSum += y * c.a;
  }
  fragColor = vec4(maskSum * 0.25, 0.0, 0.0, lumaSum * 0.25);
}
)GLSL";

// Horizontal (passIndex 0): r through both kernels. Vertical: g small, b large.
// dir is one texel along the blur (fieldTexel.x, 0) or (0, fieldTexel.y). Every
// tap sits on a texel centre, so each is one texel read with the index clamped
// as the edge clamp would; the small kernel's taps at -3, 0 and 3 are the large
// kernel's at -1, 0 and 1 and the centre, read once. The sums run in the
// order of the kernels.
inline constexpr const char* kFieldBlurFS = ZYK_FIELD_COMMON R"GLSL(
uniform sampler2D src;
uniform vec2 dir;
uniform float passIndex;
void main() {
  ivec2 here = ivec2(gl_FragCoord.xy);
  ivec2 last = textureSize(src, 0) - 1;
  ivec2 step = dir.x > 0.0 ? ivec2(1, 0) : ivec2(0, 1);
  bool first = passIndex < 0.5;
  // taps[k] is the texel at offset k - 21 along the blur, for the offsets used.
  vec4 taps[43];
  for (int i = -4; i <= 4; ++i) taps[i + 21] = texelFetch(src, clamp(here + step * i, ivec2(0), last), 0);
  for (int i = -7; i <= 7; ++i) {
    if (i >= -1 && i <= 1) continue;
    taps[3 * i + 21] = texelFetch(src, clamp(here + step * (3 * i), ivec2(0), last), 0);
  }
  vec4 c = taps[21];
  float smallSum = 0.0, smallW = 0.0;
  for (int i = -4; i <= 4; ++i) {
    float w = exp(-float(i * i) / 8.0);
    vec4 t = taps[i + 21];
    smallSum += w * (first ? t.r : t.g);
    smallW += w;
  }
  float largeSum = 0.0, largeW = 0.0;
  for (int i = -7; i <= 7; ++i) {
    float w = exp(-float(i * i) / 32.0);
    vec4 t = taps[3 * i + 21];
    largeSum += w * (first ? t.r : t.b);
    largeW += w;
  }
  fragColor = vec4(c.r, smallSum / smallW, largeSum / largeW, c.a);
}
)GLSL";

inline constexpr const char* kFieldSmoothFS = ZYK_FIELD_COMMON R"GLSL(
uniform sampler2D curTex;
uniform sampler2D prevTex;
uniform float amin;
uniform float warm;
void main() {
  vec4 c = texture(curTex, uv);
  vec4 p = finiteTap(texture(prevTex, uv));
  vec4 blend = clamp(amin + smoothstep(0.06, 0.35, abs(c - p)), 0.0, 1.0);
  fragColor = warm > 0.5 ? mix(p, c, blend) : c;
}
)GLSL";

// At the input texture's own layout: uv spans the whole allocation.
inline constexpr const char* kInputSmoothFS = ZYK_FIELD_COMMON R"GLSL(
uniform sampler2D inputTexture;
uniform sampler2D prevTex;
uniform float amin;
uniform float warm;
void main() {
  vec4 c = finiteTap(texture(inputTexture, uv));
  vec4 p = texture(prevTex, uv);
  float k = clamp(amin + smoothstep(0.1, 0.45, abs(c.a - p.a)), 0.0, 1.0);
  float a = warm > 0.5 ? mix(p.a, c.a, k) : c.a;
  // A pixel fading out keeps the colour it last had.
  vec3 s = c.a > 0.02 ? c.rgb / c.a : (p.a > 0.001 ? p.rgb / p.a : vec3(0.0));
  fragColor = vec4(clamp(s, 0.0, 1.0) * a, a);
}
)GLSL";

inline constexpr const char* kMotionFS = ZYK_FIELD_COMMON R"GLSL(
uniform sampler2D inputTexture;
uniform sampler2D prevTex;
uniform vec2 maxUV;
uniform vec2 fieldTexel;
uniform float sens;
uniform float decay;
uniform float warm;
void main() {
  float lc = 0.0;
  for (int i = 0; i < 4; ++i) {
    vec2 o = vec2((i & 1) == 0 ? -0.25 : 0.25, i < 2 ? -0.25 : 0.25) * fieldTexel;
    lc += dot(finiteTap(texture(inputTexture, clamp(uv + o, 0.0, 1.0) * maxUV)).rgb, kLumaW);
  }
  lc *= 0.25;
  vec4 p = finiteTap(texture(prevTex, uv));
  float thr = mix(0.14, 0.012, sens);
  float raw = smoothstep(thr, 2.5 * thr + 0.02, abs(lc - p.b)) * warm;
  float nb = 0.25 * (texture(prevTex, uv + vec2(fieldTexel.x, 0.0)).r + texture(prevTex, uv - vec2(fieldTexel.x, 0.0)).r +
                     texture(prevTex, uv + vec2(0.0, fieldTexel.y)).r + texture(prevTex, uv - vec2(0.0, fieldTexel.y)).r);
  float trail = max(raw, mix(p.r, clamp(nb, 0.0, 1.0), 0.5) * decay);
  fragColor = vec4(trail, raw, lc, 1.0);
}
)GLSL";

// The reveal's comparison of this frame's smoothed copy with the previous one,
// once per texel: 1 where the texel changed by at least thr, else 0. The
// reveal then counts these over its 3 x 3 block instead of comparing nine
// pairs of colours per output texel, which read every texel eighteen times.
inline constexpr const char* kRevealChangeFS = ZYK_FIELD_COMMON R"GLSL(
uniform sampler2D curTex;
uniform sampler2D prevTex;
uniform float thr;
void main() {
  ivec2 here = ivec2(gl_FragCoord.xy);
  vec4 c = texelFetch(curTex, here, 0);
  vec4 p = texelFetch(prevTex, here, 0);
  float d = max(abs(dot(c.rgb, kLumaW) - dot(p.rgb, kLumaW)), 0.8 * abs(c.a - p.a));
  fragColor = vec4(d >= thr ? 1.0 : 0.0, 0.0, 0.0, 1.0);
}
)GLSL";

// changeTex: the change marks above, the size of the target. Every read sits on
// a texel, so each is one read by index with the edge clamp done on the index;
// a gather at the corner shared by four texels brings all four marks at once,
// so the 3 x 3 block takes three gathers and one read.
inline constexpr const char* kRevealFS = ZYK_FIELD_COMMON R"GLSL(
uniform sampler2D changeTex;
uniform sampler2D histTex;
uniform vec2 texel;
uniform float decay;
uniform float warm;
void main() {
  ivec2 here = ivec2(gl_FragCoord.xy);
  ivec2 last = textureSize(histTex, 0) - 1;
  // The corner below and left of this texel; a gather there returns
  // (x-1, y), (x, y), (x, y-1), (x-1, y-1) in its x, y, z, w.
  vec2 corner = vec2(here) * texel;
  vec4 low = textureGather(changeTex, corner);
  vec4 right = textureGather(changeTex, corner + vec2(2.0 * texel.x, 0.0));  // w: (x+1, y-1), x: (x+1, y)
  vec4 up = textureGather(changeTex, corner + vec2(0.0, 2.0 * texel.y));     // w: (x-1, y+1), z: (x, y+1)
  float corner11 = texelFetch(changeTex, min(here + 1, last), 0).r;
  float n = low.x + low.y + low.z + low.w + right.x + right.w + up.z + up.w + corner11;
  float raw = smoothstep(2.5, 5.0, n) * warm;
  float hb = 0.5 * texelFetch(histTex, here, 0).r +
             0.125 * (texelFetch(histTex, min(here + ivec2(2, 0), last), 0).r +
                      texelFetch(histTex, max(here - ivec2(2, 0), ivec2(0)), 0).r +
                      texelFetch(histTex, min(here + ivec2(0, 2), last), 0).r +
                      texelFetch(histTex, max(here - ivec2(0, 2), ivec2(0)), 0).r);
  fragColor = vec4(max(raw, hb * decay), raw, 0.0, 1.0);
}
)GLSL";

#undef ZYK_FIELD_COMMON

}  // namespace zyk
