#include "debris/DebrisMaterials.h"

#include <cmath>

#include "ffgl/GlShader.h"

namespace zyk {

namespace {

float ClampUnit(float v, float fallback) {
  if (!std::isfinite(v)) return fallback;
  return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
}

}  // namespace

bool DebrisMaterialChosen(float material) {
  if (std::isnan(material)) return false;
  return std::round(material) != 0.0f;
}

int DebrisMaterialRow(float material, int effectRow) {
  const int own = effectRow < 0 ? 0 : (effectRow > kDebrisMaterialCount - 1 ? kDebrisMaterialCount - 1 : effectRow);
  if (std::isnan(material)) return own;
  // Clamp while still a float: converting a huge float to int is undefined.
  const float k = std::round(material);
  if (k <= 1.0f) return own;
  if (k >= static_cast<float>(kDebrisMaterialCount + 1)) return kDebrisMaterialCount - 1;
  return static_cast<int>(k) - 2;
}

float DebrisCollideValue(float collide) { return ClampUnit(collide, 1.0f); }
float DebrisGroundValue(float ground) { return ClampUnit(ground, 1.0f); }

void SetSimulationMaterialUniforms(const ffglex::GlProgram& program, const DebrisMaterial& m, float collide,
                                   float ground) {
  program.SetFloat("mG", m.mG);
  program.SetFloat("mTau", m.mTau);
  program.SetFloat("mInherit", m.mInherit);
  program.SetFloat("mPop", m.mPop);
  program.SetFloat("mSpin", m.mSpin);
  program.SetFloat("mLife", m.mLife);
  program.SetFloat("mSizeMin", m.mSizeMin);
  program.SetFloat("mSizeMax", m.mSizeMax);
  program.SetFloat("mSpawn", m.mSpawn);
  program.SetFloat("mDrip", m.mDrip);
  program.SetFloat("mTurb", m.mTurb);
  program.SetFloat("mSizeBy", m.mSizeBy);
  program.SetFloat("mRest", m.mRest);
  program.SetFloat("mFric", m.mFric);
  program.SetFloat("mCollide", m.mCollide * DebrisCollideValue(collide));
  program.SetFloat("mFloor", DebrisGroundValue(ground));
}

void SetRenderMaterialUniforms(const ffglex::GlProgram& program, const DebrisMaterial& m) {
  program.SetFloat("mLife", m.mLife);
  program.SetFloat("mStretch", m.mStretch);
  program.SetFloat("mExpand", m.mExpand);
  program.SetFloat("mTwinkle", m.mTwinkle);
  program.SetFloat("mAdditive", m.mAdditive);
  program.SetFloat("mQuant", m.mQuant);
  program.SetFloat("mFlutA", m.mFlutA);
  program.SetFloat("mFlutW", m.mFlutW);
  program.SetInt("mShape", m.mShape);
}

}  // namespace zyk
