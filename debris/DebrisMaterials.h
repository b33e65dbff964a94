// The debris materials: every number that makes one kind of debris move and
// look different from another, the choice of a row from the Material parameter,
// and the uniforms each row feeds.
#pragma once

#include <cstdint>

#include "framework/shaders/DebrisRenderProgram.h"

namespace ffglex {
class GlProgram;
}

namespace zyk {

// One material. Each field feeds the uniform of the same name; sizes and
// speeds are in frame heights.
struct DebrisMaterial {
  const char* label;  // its option label in the Material parameter, after "None" and "Auto"
  float mG;        // gravity, heights/s²; 0 <= mG < 0.5 means a light drift; negative rises
  float mTau;      // drag time of a middle-sized piece, seconds
  float mInherit;  // share of the body's velocity a new piece takes
  float mPop;      // speed a new piece pops out of the body with; also its throw in depth
  float mSpin;     // spin and tilt speed scale, rad/s
  float mFlutA;    // sideways sway amplitude
  float mFlutW;    // sway frequency, rad/s
  float mStretch;  // stretch along travel per unit speed, and reach
  float mExpand;   // growth over the life
  float mTwinkle;  // twinkle and flicker depth
  float mAdditive; // self-lit share of the gas cloud
  float mLife;     // lifetime, seconds
  float mSizeMin, mSizeMax;  // typical half-extent range
  float mSpawn;    // birth rate factor
  float mDrip;     // above 0: drips from the underside of a slow body
  float mQuant;    // above 0.5: pieces sit on a grid of their own size
  float mTurb;     // turbulence strength
  int32_t mShape;  // shape number of the piece drawing
  float mSizeBy;   // -1..1: violent moves push sizes toward mSizeMax (+) or mSizeMin (-)
  float mRest;     // restitution of bounces
  float mFric;     // contact friction
  float mCollide;  // collision strength; 0 turns off body, floor and walls
};

// Shape numbers below this draw a shape of their own; this one, and any number
// outside them, draws the digital block (the drawing program's text says the same).
inline constexpr int32_t kDigitalBlockShape = ZYK_DEBRIS_DIGITAL_SHAPE;

// clang-format off
inline constexpr DebrisMaterial kDebrisMaterials[] = {
  // label        mG    mTau  mInherit mPop  mSpin mFlutA mFlutW mStretch mExpand mTwinkle mAdditive mLife mSizeMin mSizeMax mSpawn mDrip mQuant mTurb mShape mSizeBy mRest mFric mCollide
  {"Fragment",    0.03f, 0.3f,  2.0f,  0.13f, 3.5f, 0.0f,  0.0f,  0.0f,   0.0f,   0.0f,    0.0f,    1.8f, 0.012f,  0.034f,  1.0f,  0.0f, 0.0f,  0.0f,  0,     0.3f,  0.25f, 0.4f,  1.0f},
  {"Solid",       4.9f,  2.5f,  1.2f,  0.35f, 6.0f, 0.0f,  0.0f,  0.0f,   0.0f,   0.0f,    0.0f,    2.2f, 0.012f,  0.03f,   1.0f,  0.0f, 0.0f,  0.0f,  1,     1.0f,  0.45f, 0.3f,  1.0f},
  {"Leaf Paper",  4.9f,  0.09f, 1.4f,  0.2f,  1.5f, 0.28f, 5.0f,  0.0f,   0.0f,   0.0f,    0.0f,    3.0f, 0.016f,  0.032f,  1.0f,  0.0f, 0.0f,  0.0f,  2,     0.5f,  0.1f,  0.6f,  1.0f},
  {"Water",       4.9f,  1.5f,  1.3f,  0.45f, 0.0f, 0.0f,  0.0f,  0.12f,  0.0f,   0.0f,    0.0f,    1.4f, 0.004f,  0.012f,  2.2f,  1.0f, 0.0f,  0.0f,  3,    -1.0f,  0.05f, 0.25f, 1.0f},
  {"Viscous",     4.9f,  0.9f,  0.9f,  0.15f, 0.0f, 0.0f,  0.0f,  0.25f,  0.0f,   0.0f,    0.0f,    1.6f, 0.008f,  0.022f,  1.0f,  1.0f, 0.0f,  0.0f,  3,    -0.5f,  0.0f,  0.9f,  1.0f},
  {"Gas Fire",   -0.9f,  0.45f, 0.8f,  0.1f,  0.8f, 0.0f,  0.0f,  0.0f,   2.2f,   0.0f,    0.5f,    2.0f, 0.02f,   0.045f,  1.2f,  0.0f, 0.0f,  0.25f, 4,     1.0f,  0.0f,  0.05f, 1.0f},
  {"Light",       0.0f,  0.35f, 0.7f,  0.08f, 0.0f, 0.0f,  0.0f,  0.0f,   0.0f,   1.0f,    1.0f,    1.0f, 0.006f,  0.016f,  1.6f,  0.0f, 0.0f,  0.05f, 5,     0.0f,  0.0f,  0.0f,  0.0f},
  {"Sparks",      2.2f,  0.7f,  1.6f,  0.3f,  0.0f, 0.0f,  0.0f,  0.35f,  0.0f,   0.3f,    1.0f,    0.9f, 0.004f,  0.01f,   2.0f,  0.0f, 0.0f,  0.0f,  6,    -0.3f,  0.5f,  0.2f,  1.0f},
  {"Sand Dust",   4.9f,  0.22f, 1.1f,  0.15f, 0.0f, 0.0f,  0.0f,  0.05f,  0.0f,   0.0f,    0.0f,    1.6f, 0.003f,  0.007f,  3.0f,  0.0f, 0.0f,  0.02f, 7,     0.0f,  0.2f,  0.5f,  1.0f},
  {"Digital",     3.0f,  0.6f,  1.0f,  0.12f, 0.0f, 0.0f,  0.0f,  0.0f,   0.0f,   0.0f,    0.0f,    1.2f, 0.008f,  0.02f,   1.2f,  0.0f, 1.0f,  0.0f,  8,     0.5f,  0.3f,  0.3f,  1.0f},
};
// clang-format on

// As many as the table has rows: a new material is one row.
inline constexpr int kDebrisMaterialCount = static_cast<int>(sizeof kDebrisMaterials / sizeof kDebrisMaterials[0]);

// True when the Material value picks a material at all: it rounds (halves away
// from zero) to anything but 0 ("None"). A value that is not a number picks none.
bool DebrisMaterialChosen(float material);

// The row for a Material value that picks a material: entry k >= 2 is row
// k - 2, anything else ("Auto") the effect's own row; always within 0..9,
// whatever the value (huge, infinite or not a number).
int DebrisMaterialRow(float material, int effectRow);

// The contact parameters as the programs get them: Collide and Ground within
// 0..1 (a value that is not finite counts as the default 1), so no host value
// can scale a bounce to infinity.
float DebrisCollideValue(float collide);
float DebrisGroundValue(float ground);

// The simulation program's material uniforms: the row's fields, mCollide =
// row collide x Collide, mFloor = Ground.
void SetSimulationMaterialUniforms(const ffglex::GlProgram& program, const DebrisMaterial& m, float collide,
                                   float ground);
// The drawing program's material uniforms (mShape as an integer).
void SetRenderMaterialUniforms(const ffglex::GlProgram& program, const DebrisMaterial& m);

}  // namespace zyk
