// The material choice and the contact values the debris programs get: every
// host value lands on a row 0..9 and on finite numbers.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "debris/DebrisMaterials.h"
#include "debris/DebrisSimulation.h"

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

TEST(DebrisMaterialChoice, EntriesMapToRowsAndAutoToTheEffectsOwn) {
  struct Case {
    float material;
    int effectRow;
    int row;
  };
  const Case cases[] = {
      {1.0f, 9, 9},     // Auto in Tessaglide: Digital
      {1.0f, 0, 0},     {1.4f, 3, 3},  {2.0f, 9, 0},  {3.0f, 9, 1},  {1.5f, 9, 0},  // 1.5 rounds away from zero: Fragment
      {7.0f, 9, 5},     {11.0f, 9, 9}, {10.49f, 9, 8},
      {12.0f, 9, 9},    {1e30f, 4, 9}, {kInf, 4, 9},  // beyond the labels: the last row
      {-3.0f, 4, 4},    {-kInf, 4, 4}, {kNaN, 4, 4},  // below: the effect's own row
      {1.0f, -5, 0},    {1.0f, 42, 9},  // a declared row is clamped
  };
  for (const Case& c : cases) {
    EXPECT_EQ(zyk::DebrisMaterialRow(c.material, c.effectRow), c.row) << c.material << " / " << c.effectRow;
  }
}

TEST(DebrisMaterialChoice, OnlyNoneAndNotANumberPickNoMaterial) {
  for (float off : {0.0f, 0.49f, -0.49f, -0.0f, kNaN}) EXPECT_FALSE(zyk::DebrisMaterialChosen(off)) << off;
  for (float on : {0.5f, 1.0f, 11.0f, -0.5f, 1e30f, kInf}) EXPECT_TRUE(zyk::DebrisMaterialChosen(on)) << on;
}

TEST(DebrisMaterialChoice, ContactValuesStayWithinZeroToOne) {
  struct Case {
    float in, want;
  };
  for (const Case& c : {Case{0.3f, 0.3f}, Case{-2.0f, 0.0f}, Case{7.0f, 1.0f}, Case{kNaN, 1.0f}, Case{kInf, 1.0f},
                        Case{-kInf, 1.0f}}) {
    EXPECT_EQ(zyk::DebrisCollideValue(c.in), c.want) << c.in;
    EXPECT_EQ(zyk::DebrisGroundValue(c.in), c.want) << c.in;
  }
}

TEST(DebrisMaterials, WhatTheRowsPromise) {
  const auto& m = zyk::kDebrisMaterials;
  EXPECT_EQ(m[6].mCollide, 0.0f) << "Light passes through everything";
  EXPECT_LT(m[5].mG, 0.0f) << "Gas Fire rises";
  EXPECT_FLOAT_EQ(1.0f + m[5].mExpand, 3.2f) << "Gas Fire grows to 3.2 times its size";
  EXPECT_GE(m[0].mG, 0.0f);
  EXPECT_LT(m[0].mG, 0.5f) << "Fragment drifts almost weightless";
  for (int r = 0; r < zyk::kDebrisMaterialCount; ++r) {
    SCOPED_TRACE(r);
    EXPECT_GT(m[r].mTau, 0.0f);
    EXPECT_GT(m[r].mLife, 0.0f);
    EXPECT_LT(m[r].mSizeMin, m[r].mSizeMax);
    EXPECT_EQ(m[r].mDrip > 0.0f, r == 3 || r == 4) << "only Water and Viscous drip";
  }
}

// Every number of every material, as the design's table writes it. Expected
// values are typed from that table, never read from the code's own table, so
// a slipped digit in a row fails here.
struct MaterialRow {
  const char* name;
  float g, tau, inherit, pop, spin, flutA, flutW, stretch, expand, twinkle, additive;
  float life, sizeMin, sizeMax, spawn, drip, quant, turb;
  int32_t shape;
  float sizeBy, rest, fric, collide;
};

// clang-format off
const MaterialRow kDesignedRows[zyk::kDebrisMaterialCount] = {
  // name        g      tau   inh  pop   spin flutA flutW stretch expand twinkle additive  life sizeMin sizeMax spawn drip quant turb  shape sizeBy rest  fric  collide
  {"Fragment",   0.03f, 0.3f, 2,   0.13f, 3.5f, 0,    0,    0,      0,     0,      0,       1.8f, 0.012f, 0.034f, 1,    0,   0,    0,     0,    0.3f,  0.25f, 0.4f, 1},
  {"Solid",      4.9f,  2.5f, 1.2f, 0.35f, 6,   0,    0,    0,      0,     0,      0,       2.2f, 0.012f, 0.03f,  1,    0,   0,    0,     1,    1,     0.45f, 0.3f, 1},
  {"Leaf Paper", 4.9f,  0.09f, 1.4f, 0.2f, 1.5f, 0.28f, 5,  0,      0,     0,      0,       3,    0.016f, 0.032f, 1,    0,   0,    0,     2,    0.5f,  0.1f,  0.6f, 1},
  {"Water",      4.9f,  1.5f, 1.3f, 0.45f, 0,   0,    0,    0.12f,  0,     0,      0,       1.4f, 0.004f, 0.012f, 2.2f, 1,   0,    0,     3,   -1,     0.05f, 0.25f, 1},
  {"Viscous",    4.9f,  0.9f, 0.9f, 0.15f, 0,   0,    0,    0.25f,  0,     0,      0,       1.6f, 0.008f, 0.022f, 1,    1,   0,    0,     3,   -0.5f,  0,     0.9f, 1},
  {"Gas Fire",  -0.9f,  0.45f, 0.8f, 0.1f, 0.8f, 0,   0,    0,      2.2f,  0,      0.5f,    2,    0.02f,  0.045f, 1.2f, 0,   0,    0.25f, 4,    1,     0,     0.05f, 1},
  {"Light",      0,     0.35f, 0.7f, 0.08f, 0,  0,    0,    0,      0,     1,      1,       1,    0.006f, 0.016f, 1.6f, 0,   0,    0.05f, 5,    0,     0,     0,    0},
  {"Sparks",     2.2f,  0.7f, 1.6f, 0.3f,  0,   0,    0,    0.35f,  0,     0.3f,   1,       0.9f, 0.004f, 0.01f,  2,    0,   0,    0,     6,   -0.3f,  0.5f,  0.2f, 1},
  {"Sand Dust",  4.9f,  0.22f, 1.1f, 0.15f, 0,  0,    0,    0.05f,  0,     0,      0,       1.6f, 0.003f, 0.007f, 3,    0,   0,    0.02f, 7,    0,     0.2f,  0.5f, 1},
  {"Digital",    3,     0.6f, 1,   0.12f, 0,    0,    0,    0,      0,     0,      0,       1.2f, 0.008f, 0.02f,  1.2f, 0,   1,    0,     8,    0.5f,  0.3f,  0.3f, 1},
};
// clang-format on

TEST(DebrisMaterials, EveryRowHoldsTheDesignedNumbers) {
  for (int r = 0; r < zyk::kDebrisMaterialCount; ++r) {
    const MaterialRow& want = kDesignedRows[r];
    const zyk::DebrisMaterial& got = zyk::kDebrisMaterials[r];
    SCOPED_TRACE(want.name);
    EXPECT_EQ(got.mG, want.g);
    EXPECT_EQ(got.mTau, want.tau);
    EXPECT_EQ(got.mInherit, want.inherit);
    EXPECT_EQ(got.mPop, want.pop);
    EXPECT_EQ(got.mSpin, want.spin);
    EXPECT_EQ(got.mFlutA, want.flutA);
    EXPECT_EQ(got.mFlutW, want.flutW);
    EXPECT_EQ(got.mStretch, want.stretch);
    EXPECT_EQ(got.mExpand, want.expand);
    EXPECT_EQ(got.mTwinkle, want.twinkle);
    EXPECT_EQ(got.mAdditive, want.additive);
    EXPECT_EQ(got.mLife, want.life);
    EXPECT_EQ(got.mSizeMin, want.sizeMin);
    EXPECT_EQ(got.mSizeMax, want.sizeMax);
    EXPECT_EQ(got.mSpawn, want.spawn);
    EXPECT_EQ(got.mDrip, want.drip);
    EXPECT_EQ(got.mQuant, want.quant);
    EXPECT_EQ(got.mTurb, want.turb);
    EXPECT_EQ(got.mShape, want.shape);
    EXPECT_EQ(got.mSizeBy, want.sizeBy);
    EXPECT_EQ(got.mRest, want.rest);
    EXPECT_EQ(got.mFric, want.fric);
    EXPECT_EQ(got.mCollide, want.collide);
  }
}

TEST(DebrisSeed, RepeatsEvery9973Frames) {
  EXPECT_FLOAT_EQ(zyk::DebrisSeed(0), 1.0f);
  EXPECT_FLOAT_EQ(zyk::DebrisSeed(1), 1.61803f);
  EXPECT_FLOAT_EQ(zyk::DebrisSeed(9973), 1.0f);
  EXPECT_EQ(zyk::DebrisSeed(9974), zyk::DebrisSeed(1));
  EXPECT_FLOAT_EQ(zyk::DebrisSeed(9972), static_cast<float>(9972 * 0.61803 + 1.0));
  EXPECT_EQ(zyk::DebrisSeed(4294967295u), zyk::DebrisSeed(4294967295u % 9973u));
}

}  // namespace
