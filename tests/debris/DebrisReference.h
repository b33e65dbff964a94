// The debris update written out on the CPU from its formulas, for the GPU
// tests to compare the simulation program against. Plain float arithmetic;
// the tests allow for the driver's rounding.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>

#include "debris/DebrisMaterials.h"
#include "tests/debris/DebrisHash.h"

namespace zdebris {

// One piece: the four state texels in order.
struct Piece {
  // Position is in uv with y upwards, velocity in uv per second. Lengths are measured in picture
  // heights, which is why x terms are divided by the aspect.
  float x = 0, y = 0, vx = 0, vy = 0;        // s0
  // Life runs from 1 at birth down to 0, which means dead.
  float life = 0, grav = 0, ang = 0, spin = 0;  // s1
  // lifeS scales the material's lifetime for this piece; spawned is 1 only in the frame of its
  // birth.
  float size = 0, sd = 0, spawned = 0, lifeS = 0;  // s2
  float z = 0, vz = 0, tilt = 0, tspd = 0;   // s3
};
// With no padding, an array of pieces has the same layout as four RGBA float texels for each
// piece.
static_assert(sizeof(Piece) == 16 * sizeof(float), "four RGBA texels");

using Rgba = std::array<float, 4>;
using Field = std::function<Rgba(float, float)>;

// What the program samples, as functions of uv; textures are built from the
// same functions, so linear pieces of them sample exactly.
struct Scene {
  Field effect = [](float, float) { return Rgba{1, 1, 1, 1}; };
  Field physics = [](float, float) { return Rgba{0, 0, 0, 0}; };
  // Channel 0 above 0.5 marks the solid inside, channel 1 sets how far a piece is pushed out, and
  // channel 2 is the wide blur whose slope gives the surface normal.
  Field field = [](float, float) { return Rgba{0, 0, 0, 0}; };
  Field motion = [](float, float) { return Rgba{1, 0, 0, 0}; };
  bool useMotion = false;
};

struct Numbers {
  float dt = 1.0f / 60.0f, amount = 1.0f, inertia = 1.0f, seed = 1.61803f, aspect = 16.0f / 9.0f;
  float collide = 1.0f, ground = 1.0f;  // the uniforms mCollide = row x collide, mFloor = ground
  zyk::DebrisMaterial m = zyk::kDebrisMaterials[1];
};

// Slope of the wide blur (b) by central differences of 0.004.
inline void WideSlope(const Scene& s, float x, float y, float* gx, float* gy) {
  // The difference is not divided by the step: a blur rising by 1 across the picture gives 0.008.
  // Callers normalise it, and their thresholds for a flat field are in these undivided units.
  const float o = 0.004f;
  *gx = s.field(x + o, y)[2] - s.field(x - o, y)[2];
  *gy = s.field(x, y + o)[2] - s.field(x, y - o)[2];
}

// A living piece over one frame.
inline Piece Advance(Piece p, const Scene& s, const Numbers& n, float i) {
  const zyk::DebrisMaterial& m = n.m;
  const float mCollide = m.mCollide * n.collide;
  // State that was never set has lifeS 0, which would divide by zero in the life countdown;
  // anything up to 0.1 counts as 1.
  const float lifeS = p.lifeS > 0.1f ? p.lifeS : 1.0f;
  p.spawned = 0.0f;
  p.lifeS = lifeS;
  const float sizeMid = 0.5f * (m.mSizeMin + m.mSizeMax);
  // Larger pieces are slowed less by the air. One of twice the middle size gets twice the drag
  // time, within limits of 0.35 and 2.8 times.
  const float tau = m.mTau * std::clamp(p.size / std::max(sizeMid, 1e-4f), 0.35f, 2.8f);
  const float k = std::exp(-n.dt / tau);
  // Fall speed at which drag balances gravity. Velocity and position below use the exact solution
  // for constant gravity and linear drag, so a long frame cannot overshoot.
  const float vTy = -p.grav * tau;
  // The position step integrates from the speed at the start of the frame, so that is kept before
  // drag and turbulence change it.
  const float v0x = p.vx, v0y = p.vy;
  p.vx = v0x * k;
  p.vy = vTy + (v0y - vTy) * k;
  // Random kicks add up with the square root of their number, so scaling by the root of dt gives a
  // similar spread at different frame rates.
  const float turb = m.mTurb * std::sqrt(n.dt) * 4.0f;
  p.vx += (H21(i, n.seed) - 0.5f) * turb / n.aspect;
  p.vy += (H21(n.seed, i + 5.0f) - 0.5f) * turb;
  p.x += v0x * tau * (1.0f - k);
  p.y += vTy * n.dt + (v0y - vTy) * tau * (1.0f - k);
  const float age = (1.0f - p.life) * m.mLife;

  // Pieces younger than 0.08 s are let through, so one born on the outline can get away first;
  // pieces far from the picture plane in z pass in front or behind.
  if (mCollide > 0 && age > 0.08f && std::fabs(p.z) < 0.28f && s.field(p.x, p.y)[0] > 0.5f) {
    float gx, gy;
    WideSlope(s, p.x, p.y, &gx, &gy);
    // Turns the slope from per width to per height, so that the normal has true proportions on a
    // wide picture.
    gx /= n.aspect;
    const float len = std::hypot(gx, gy);
    if (len > 1e-6f) {
      const float nx = -gx / len, ny = -gy / len;
      const Rgba ph = s.physics(p.x, p.y);
      // The collision is solved relative to the moving body, with both axes in picture heights per
      // second.
      const float bx = ph[0] * 1.6f * n.aspect, by = ph[1] * 1.6f;
      float rx = p.vx * n.aspect - bx, ry = p.vy - by;
      const float vn = rx * nx + ry * ny;
      // A negative value means the piece is moving into the surface. One already leaving keeps its
      // velocity but is still pushed out below.
      if (vn < 0) {
        const float tx = rx - vn * nx, ty = ry - vn * ny;
        const float rest = m.mRest * mCollide, fric = m.mFric * mCollide;
        // The normal part is reversed and scaled, the sliding part reduced. At vn = -0.2 with rest
        // 0.5 the piece leaves at 0.1, and with fric 0.4 it keeps 60% of its sliding speed.
        rx = -rest * vn * nx + tx * (1 - fric);
        ry = -rest * vn * ny + ty * (1 - fric);
        p.spin += (tx * ny - ty * nx) * 40.0f * fric;
        p.tspd += std::fabs(vn) * 6.0f * fric;
        p.vx = (bx + rx) / n.aspect;
        p.vy = by + ry;
      }
      const float g = s.field(p.x, p.y)[1];
      // A depth value of 0.7 gives 0.2 * 0.03 + 0.004 = 0.01. The constant part moves the piece
      // even where the first term is zero.
      const float pen = std::max((g - 0.5f) * 0.03f, 0.0f) + 0.004f;
      p.x += nx / n.aspect * pen * mCollide;
      p.y += ny * pen * mCollide;
    }
  }
  // Weightless and rising pieces have no floor; they drift on until they leave the picture or
  // their life ends.
  if (n.ground > 0.5f && mCollide > 0 && p.grav > 0.05f) {
    const float fy = 0.03f + p.size * 0.5f;
    if (p.y < fy) {
      p.y = fy;
      if (p.vy < 0) {
        p.vy = -p.vy * m.mRest;
        // Ends the bouncing: landing at 0.1 with mRest 0.45 would rebound at 0.045, which becomes
        // 0.
        if (p.vy < 0.06f) p.vy = 0;
        p.vx *= 1 - m.mFric * 0.7f;
        p.spin *= 0.4f;
        p.tspd *= 0.3f;
      }
      p.vx *= std::exp(-n.dt * 6.0f * m.mFric);
      // The nearest multiple of pi, where the piece lies flat. A tilt of 2.0 heads for 3.14159 and
      // covers a quarter of the gap each frame, reaching about 2.29.
      const float flat = 3.14159f * std::floor(p.tilt / 3.14159f + 0.5f);
      p.tilt += (flat - p.tilt) * 0.25f;
    }
  }
  if (mCollide > 0) {
    // Bounces only a piece that is moving outwards; one coming back in from outside is left alone.
    if (p.x < 0 && p.vx < 0) {
      p.x = 0;
      p.vx = -p.vx * m.mRest;
    }
    if (p.x > 1 && p.vx > 0) {
      p.x = 1;
      p.vx = -p.vx * m.mRest;
    }
  }
  p.vz *= k;
  p.z = std::clamp(p.z + p.vz * n.dt, -1.1f, 3.0f);
  p.ang += p.spin * n.dt;
  p.spin *= std::exp(-n.dt / 1.5f);
  p.tilt += p.tspd * n.dt;
  p.tspd *= std::exp(-n.dt / 2.0f);
  // Life lasts mLife * lifeS seconds: with 2 and 0.6 the piece is gone after 1.2 s.
  p.life -= n.dt / (m.mLife * lifeS);
  // The margin lets pieces finish leaving the picture, with more room at the top for those that
  // will fall back.
  if (p.x < -0.2f || p.x > 1.2f || p.y < -0.2f || p.y > 1.35f) p.life = 0;
  p.life = std::max(p.life, 0.0f);
  return p;
}

// A dead piece's birth search. *born says whether it was born; *margin is the
// smallest distance of any deciding value from its threshold (a piece decided
// within rounding of a threshold cannot be compared).
inline Piece Birth(Piece p, const Scene& s, const Numbers& n, float i, bool* born, float* margin) {
  const zyk::DebrisMaterial& m = n.m;
  *born = false;
  *margin = 1.0f;
  // Called before each decision, so margin also covers values that turn out not to matter. That
  // can only make a comparison stricter.
  auto near = [&](float v, float edge) { *margin = std::min(*margin, std::fabs(v - edge)); };
  p.spawned = 0;
  p.lifeS = p.lifeS > 0.1f ? p.lifeS : 1.0f;
  // At amount 1 a material with mSpawn 1 has a 0.6 chance per frame; mSpawn 2.2 would give 1.32
  // and is capped at 0.95.
  const float chance = std::min(n.amount * 0.6f * m.mSpawn, 0.95f);
  const float roll = H21(i, n.seed);
  near(roll, chance);
  if (!(roll < chance)) return p;
  // The first candidate that passes becomes the birth place, and later ones are not looked at.
  for (int kk = 0; kk < 24; ++kk) {
    const float fk = static_cast<float>(kk);
    const float cx = H21(1.37f * i + fk, 1.1f * n.seed), cy = H21(2.11f * fk + i, 1.7f * n.seed + 3.0f);
    const Rgba ph = s.physics(cx, cy);
    const float bvx = ph[0] * 1.6f, bvy = ph[1] * 1.6f;
    const float spd = std::hypot(bvx * n.aspect, bvy);
    // Is 1 where the blur is 0.5 and falls to 0 at 0 and 1. The 0.35 limit accepts blur values
    // from 0.175 to 0.825, a band along the outline.
    const float edge = 1.0f - 2.0f * std::fabs(s.field(cx, cy)[2] - 0.5f);
    const float mot = s.useMotion ? s.motion(cx, cy)[0] : 1.0f;
    const float alpha = s.effect(cx, cy)[3];
    near(edge, 0.35f);
    near(mot, 0.3f);
    near(alpha, 0.6f);
    if (edge < 0.35f || mot < 0.3f || alpha < 0.6f) continue;
    float gx, gy;
    WideSlope(s, cx, cy, &gx, &gy);
    const float len = std::hypot(gx, gy);
    // On a flat field the normal is zero rather than a division by zero, so the piece gets no
    // outward push and cannot drip.
    const float nx = len > 1e-5f ? -gx / len : 0.0f, ny = len > 1e-5f ? -gy / len : 0.0f;
    near(spd, 0.15f);
    if (m.mDrip > 0) near(ny, -0.55f);
    // A drip needs a material that drips, an outline facing downwards and a nearly still body.
    const bool drip = m.mDrip > 0 && ny < -0.55f && spd < 0.15f;
    if (spd < 0.15f && !drip) continue;
    if (drip) {
      // Depends on the piece and seed but not on the candidate, so a piece refused here is refused
      // for each drip place it tries this frame.
      const float d = H21(i + 3.0f, 2.3f * n.seed);
      near(d, 0.25f);
      if (d > 0.25f) continue;
    }
    const float hx = H21(i, n.seed + 7.0f), hy = H21(i + 9.0f, n.seed), hz = H21(n.seed, 3.0f * i),
                hw = H21(0.7f * n.seed, i + 11.0f);
    const float st = Smoothstep(0.15f, 1.2f, spd);
    p.x = cx;
    p.y = cy;
    const float ux = bvx * m.mInherit * n.inertia, uy = bvy * m.mInherit * n.inertia;
    if (drip) {
      p.vx = 0;
      p.vy = -0.05f;
    } else {
      const float pop = m.mPop * (0.6f + 0.8f * hz) * (0.5f + st);
      p.vx = ux + nx * pop / n.aspect * n.inertia + (hx - 0.5f) * 0.14f / n.aspect * (0.5f + st);
      p.vy = uy + ny * pop * n.inertia + (hy - 0.5f) * 0.14f * (0.5f + st);
    }
    p.z = 0;
    p.vz = drip ? 0.0f : (hw - 0.5f) * 2.0f * (m.mPop * 1.8f + 0.15f) * (0.4f + st) * n.inertia;
    p.life = 1;
    // Material gravity from 0 up to 0.5 is replaced by a gentle fall of 0.02 to 0.14. Other
    // values, negative ones included, vary by 20% either way.
    p.grav = (m.mG >= 0 && m.mG < 0.5f) ? 0.02f + 0.12f * hx : m.mG * (0.8f + 0.4f * hx);
    p.ang = 0;
    p.spin = (hy - 0.5f) * 2.0f * m.mSpin * (0.5f + st);
    p.tilt = 0;
    p.tspd = (hz - 0.5f) * 2.0f * (m.mSpin * 1.2f + 0.4f) * (0.4f + st);
    const float sMid = 0.5f * (m.mSizeMin + m.mSizeMax);
    // The sign of mSizeBy says whether fast bodies shed large or small pieces, and its magnitude
    // how strongly.
    const float target = m.mSizeBy >= 0 ? m.mSizeMax : m.mSizeMin;
    const float mixT = st * std::fabs(m.mSizeBy);
    float size = (sMid + (target - sMid) * mixT) * (0.65f + 0.7f * hz) * std::exp((hw - 0.5f) * 1.9f);
    size = std::clamp(size, m.mSizeMin * 0.4f, m.mSizeMax * 2.0f);
    p.size = size;
    const float massK = std::clamp(size / std::max(sMid, 1e-4f), 0.4f, 2.5f);
    if (!drip) {
      // Heavy pieces are thrown less: only the speed beyond the inherited part is divided by the
      // root of the mass factor, while the inherited part varies from 0.7 to 1.3 times.
      const float keep = 0.7f + 0.6f * Fract(hy * 5.3f);
      p.vx = (p.vx - ux) / std::sqrt(massK) + ux * keep;
      p.vy = (p.vy - uy) / std::sqrt(massK) + uy * keep;
    }
    p.lifeS = 0.6f + 0.8f * Fract(hx * 7.31f + hw);
    p.sd = hx * 97.0f;
    p.spawned = 1;
    *born = true;
    return p;
  }
  // No candidate passed, so the piece stays dead and tries again with the next seed.
  return p;
}

}  // namespace zdebris
