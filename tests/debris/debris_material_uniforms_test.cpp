// What each debris program gets of a material: every field of the chosen row
// reaches the uniform of its own name, the collision strength scaled by
// Collide and the floor switch from Ground. Read back from the linked
// programs, against the design's numbers.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "debris/DebrisMaterials.h"
#include "ffgl/GlShader.h"
#include "framework/shaders/AuxiliaryVertex.h"
#include "framework/shaders/DebrisRenderProgram.h"
#include "framework/shaders/DebrisSimulationProgram.h"
#include "tests/debris/DesignedMaterials.h"
#include "tests/support/ShaderProbe.h"

namespace {

// Loads every material row into the two linked debris programs through the production setters,
// then asks GL what was stored and compares it exactly with a separate table of designed numbers.
// The readers look a uniform up by name, so a name the linker dropped as unused fails as well as a
// wrong value. The fixture compiles both programs anew for each test, and each program is made
// current before its setter runs, because glUniform calls write to the program in use.
float FloatUniform(const ffglex::GlProgram& p, const char* name) {
  const GLint at = glGetUniformLocation(p.name(), name);
  EXPECT_GE(at, 0) << name << " is not an active uniform";
  float v = -12345.0f;
  if (at >= 0) glGetUniformfv(p.name(), at, &v);
  return v;
}

// A missing name skips the read and returns the starting value, so the caller's comparison fails
// too. The check is EXPECT because gtest's ASSERT cannot be used in a function that returns a
// value.
int IntUniform(const ffglex::GlProgram& p, const char* name) {
  const GLint at = glGetUniformLocation(p.name(), name);
  EXPECT_GE(at, 0) << name << " is not an active uniform";
  GLint v = -12345;
  if (at >= 0) glGetUniformiv(p.name(), at, &v);
  return v;
}

class DebrisMaterialUniforms : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    // The context has to exist before anything compiles. A failed ASSERT here skips the test body,
    // but gtest still runs TearDown.
    ASSERT_NE(zprobe::ShaderProbe::Instance(&error), nullptr) << "no headless GL context: " << error;
    std::string log;
    ASSERT_TRUE(simulation_.Compile(zyk::kAuxiliaryVS, zyk::kDebrisSimulationFS, &log)) << log;
    ASSERT_TRUE(render_.Compile(zyk::kAuxiliaryVS, zyk::kDebrisRenderFS, &log)) << log;
  }
  void TearDown() override {
    simulation_.Release();
    render_.Release();
  }
  ffglex::GlProgram simulation_, render_;
};

TEST_F(DebrisMaterialUniforms, EveryRowReachesTheUniformsOfItsNames) {
  // Two different factors, neither of them 1, expose swapped or ignored arguments: a designed
  // collide of 1 must read back as 0.5, while mFloor reads 0.25 in every row.
  constexpr float kCollide = 0.5f, kGround = 0.25f;
  for (int r = 0; r < zyk::kDebrisMaterialCount; ++r) {
    const zdebris::DesignedMaterial& want = zdebris::kDesignedMaterials[r];
    SCOPED_TRACE(want.name);
    glUseProgram(simulation_.name());
    zyk::SetSimulationMaterialUniforms(simulation_, zyk::kDebrisMaterials[r], kCollide, kGround);
    const std::pair<const char*, float> simulation[] = {
        {"mG", want.g},           {"mTau", want.tau},         {"mInherit", want.inherit},
        {"mPop", want.pop},       {"mSpin", want.spin},       {"mLife", want.life},
        {"mSizeMin", want.sizeMin}, {"mSizeMax", want.sizeMax}, {"mSpawn", want.spawn},
        {"mDrip", want.drip},     {"mTurb", want.turb},       {"mSizeBy", want.sizeBy},
        {"mRest", want.rest},     {"mFric", want.fric},       {"mCollide", want.collide * kCollide},
        {"mFloor", kGround}};
    for (const auto& [name, value] : simulation) EXPECT_EQ(FloatUniform(simulation_, name), value) << name;

    glUseProgram(render_.name());
    zyk::SetRenderMaterialUniforms(render_, zyk::kDebrisMaterials[r]);
    const std::pair<const char*, float> render[] = {
        {"mLife", want.life},       {"mStretch", want.stretch}, {"mExpand", want.expand},
        {"mTwinkle", want.twinkle}, {"mAdditive", want.additive}, {"mQuant", want.quant},
        {"mFlutA", want.flutA},     {"mFlutW", want.flutW}};
    for (const auto& [name, value] : render) EXPECT_EQ(FloatUniform(render_, name), value) << name;
    // The shape is an integer uniform, so it stays out of the float table.
    EXPECT_EQ(IntUniform(render_, "mShape"), want.shape);
    glUseProgram(0);
  }
  // GL holds an error flag until it is read, so one check after the loop covers all rows.
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

}  // namespace
