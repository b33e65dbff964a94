// The material choice and the contact values the debris programs get: every
// host value lands on a row 0..9 and on finite numbers.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "debris/DebrisMaterials.h"
#include "debris/DebrisSimulation.h"
#include "tests/debris/DesignedMaterials.h"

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
      {1.0f, -1, 0},    {1.0f, 10, 9},  // one beyond either end
      {11.5f, 9, 9},    {1.5f, 4, 0},   // halves away from zero: 12 is past the labels, 2 is Fragment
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
                        Case{-kInf, 1.0f}, Case{0.0f, 0.0f}, Case{0.95f, 0.95f}, Case{1.0f, 1.0f}}) {  // at and near the ends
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

TEST(DebrisMaterials, EveryRowHoldsTheDesignedNumbers) {
  for (int r = 0; r < zyk::kDebrisMaterialCount; ++r) {
    const zdebris::DesignedMaterial& want = zdebris::kDesignedMaterials[r];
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
