// Fragment text of the Tessaglide block glitch: square blocks jump to nearby
// places on a rhythmic clock and the result is keyed to black and white.
// Written against the framework prelude; its main becomes the body the main
// wrapper runs, and every input coordinate here follows the body's motion.
#pragma once

namespace zyk {

// The uniforms Threshold, Block, Amount, Rate, Invert, Volume_3D, Mix and Sync must keep the names
// the effect registers. The clock is floored into steps: at Rate 2, time 1.3 gives step 2, and
// Rate 0 freezes the pattern. Block and step together seed the hashes, so all pixels of a block
// agree. With hashes from 0 to 1, Amount 0.4 moves about 40% of blocks, by up to one Block each
// way; x is divided by the aspect to return to uv. Threshold 0.5 keys luma softly from 0.47 to
// 0.53. Alpha follows the moved position, while Mix blends towards the unmoved source.
inline constexpr const char* kTessaglideFragment = R"GLSL(
// ---------------------------------------------------------------- PIXL helpers
// One line: line continuations in directives are not portable to every 4.10 compiler.
#define SETUP vec2 uv = i_uv / maxUV; vec2 P = toP(uv); vec2 tx = 1.0 / resolution; vec4 s4 = srcPM(uv); float a = s4.a; vec3 s = s4.a > 1e-4 ? s4.rgb / s4.a : vec3(0.0); float L = luma(s);

vec3 S(vec2 p) { return srcRGB(p); }
float LU(vec2 p) { return luma(srcRGB(p)); }
// The step clock: seconds of the effect clock (Free), or the host's beats (Beat).
float stepClock() { return Sync > 0.5 ? beats : time; }
float tick(float r) { return floor(stepClock() * r); }
float grain(float amt) { return (hash21(gl_FragCoord.xy + fract(time * 13.7) * 97.0) - 0.5) * amt; }

vec3 rgb2hsv(vec3 c) {
  vec4 K = vec4(0.0, -1.0 / 3.0, 2.0 / 3.0, -1.0);
  vec4 p = mix(vec4(c.bg, K.wz), vec4(c.gb, K.xy), step(c.b, c.g));
  vec4 q = mix(vec4(p.xyw, c.r), vec4(c.r, p.yzx), step(p.x, c.r));
  float d = q.x - min(q.w, q.y);
  return vec3(abs(q.z + (q.w - q.y) / (6.0 * d + 1e-10)), d / (q.x + 1e-10), q.x);
}
vec3 hsv2rgb(vec3 c) {
  vec3 p = abs(fract(c.xxx + vec3(0.0, 2.0 / 3.0, 1.0 / 3.0)) * 6.0 - 3.0);
  return c.z * mix(vec3(1.0), clamp(p - 1.0, 0.0, 1.0), c.y);
}
vec3 hueRGB(float h, float sat) { return hsv2rgb(vec3(fract(h), sat, 1.0)); }
float contrastF(float v, float c) { return clamp((v - 0.5) * (1.0 + 2.0 * c) + 0.5, 0.0, 1.0); }

// Sobel magnitude of the luma, r pixels per step.
float edgeMag(vec2 uv, float r) {
  vec2 o = r / resolution;
  float tl = LU(uv + vec2(-o.x, o.y));
  float tc = LU(uv + vec2(0.0, o.y));
  float tr = LU(uv + vec2(o.x, o.y));
  float ml = LU(uv + vec2(-o.x, 0.0));
  float mr = LU(uv + vec2(o.x, 0.0));
  float bl = LU(uv + vec2(-o.x, -o.y));
  float bc = LU(uv + vec2(0.0, -o.y));
  float br = LU(uv + vec2(o.x, -o.y));
  float gx = (tr + 2.0 * mr + br) - (tl + 2.0 * ml + bl);
  float gy = (tl + 2.0 * tc + tr) - (bl + 2.0 * bc + br);
  return length(vec2(gx, gy));
}

// Disc blur of radius r pixels: centre, eight outer and eight half-way taps.
vec3 blurR(vec2 uv, float r) {
  vec3 acc = 2.0 * S(uv);
  for (int i = 0; i < 8; ++i) {
    float ang = float(i) * 0.785398 + 0.39;
    vec2 d = vec2(cos(ang), sin(ang)) / resolution;
    acc += S(uv + d * r) + 1.5 * S(uv + d * r * 0.5);
  }
  return acc / 22.0;
}

// Cellular distances: x to the nearest feature point, y to the second nearest.
vec2 vor(vec2 q) {
  vec2 cell0 = floor(q);
  vec2 best = vec2(9.0);
  for (int j = -1; j <= 1; ++j) {
    for (int i = -1; i <= 1; ++i) {
      vec2 cell = cell0 + vec2(float(i), float(j));
      float d = length(q - (cell + hash22(cell)));
      if (d < best.x) {
        best.y = best.x;
        best.x = d;
      } else if (d < best.y) {
        best.y = d;
      }
    }
  }
  return best;
}

// Relief, then the blend with the source at the pixel; premultiplied result.
vec4 finish(vec3 col, float alpha, vec2 uv) {
  vec4 o = srcPM(uv);
  vec3 orig = o.a > 1e-4 ? o.rgb / o.a : vec3(0.0);
  vec3 c = mix(orig, clamp(vol3D(clamp(col, 0.0, 1.0), uv, Volume_3D), 0.0, 1.0), Mix);
  float aa = mix(o.a, clamp(alpha, 0.0, 1.0), Mix);
  return safePM(vec4(c * aa, aa));
}
// ---------------------------------------------------------------- end PIXL helpers

void main()
{
  SETUP
  float t = tick(Rate);
  // Square blocks in aspect space; a block moves as one during a clock step.
  // precise: a driver that fuses the multiply-add would hash other seeds.
  precise vec2 bid = floor(P / Block);
  precise vec2 pick = bid + t, shift = bid + t * 1.7;
  vec2 q = uv;
  if (hash21(pick) < Amount) {
    q += (hash22(shift) - 0.5) * Block * 2.0 * vec2(1.0 / ASPECT(), 1.0);
  }
  float v = smoothstep(Threshold - 0.03, Threshold + 0.03, LU(q));
  if (Invert) v = 1.0 - v;
  fragColor = finish(vec3(v), srcPM(q).a, uv);
}
)GLSL";

}  // namespace zyk
