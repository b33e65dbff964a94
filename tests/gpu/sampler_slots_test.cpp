// A program's slot list against the program it is for: the units it sets once
// at link, and the lists that cannot be right (two samplers on one unit, a
// unit no draw binds, a sampler of the program left to whatever unit 0 holds),
// refused when the program links instead of found later as a wrong picture.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <string>

#include "ffgl/DrawPath.h"
#include "ffgl/FirstDraw.h"
#include "ffgl/GlShader.h"
#include "ffgl/ProgramBuilder.h"
#include "ffgl/SamplerSlots.h"
#include "fields/FieldSamplers.h"
#include "framework/shaders/AuxiliaryVertex.h"
#include "framework/shaders/Blit.h"
#include "framework/shaders/FieldPrograms.h"
#include "framework/shaders/HistoryCopy.h"
#include "framework/shaders/PhysicsPrograms.h"
#include "host/GlContext.h"
#include "pipeline/CopySamplers.h"

namespace {

constexpr const char* kTwoSamplers =
    "#version 410 core\nin vec2 uv;\nout vec4 fragColor;\nuniform sampler2D aTex;\nuniform sampler2D bTex;\n"
    "void main() { fragColor = texture(aTex, uv) + texture(bTex, uv); }\n";

constexpr ffglex::SamplerSlot Row(const char* sampler, uint32_t unit) { return {sampler, unit, GL_RGBA8, 0, 0}; }

constexpr ffglex::SamplerSlot kFits[] = {Row("aTex", 3), Row("bTex", 7)};
constexpr ffglex::SamplerSlot kRowTheProgramLacks[] = {Row("aTex", 1), Row("bTex", 2), Row("cTex", 4)};
constexpr ffglex::SamplerSlot kOnlyA[] = {Row("aTex", 5)};
constexpr ffglex::SamplerSlot kOneUnitTwice[] = {Row("aTex", 2), Row("bTex", 2)};
constexpr ffglex::SamplerSlot kMisspelt[] = {Row("aTex", 1), Row("btex", 2)};
constexpr ffglex::SamplerSlot kBeyondTheUnits[] = {Row("aTex", 1), Row("bTex", ffglex::kMaxDrawTextures)};

struct Case {
  const char* what;
  ffglex::SamplerSlots slots;
  const char* fault;  // a part of the fault's text; null: the list fits
  int unitA, unitB;   // the samplers' units afterwards (0: as linked)
};

const Case kCases[] = {
    {"every sampler on a unit of its own", kFits, nullptr, 3, 7},
    {"a row the program lacks (a copy without a block)", kRowTheProgramLacks, nullptr, 1, 2},
    {"the effect's own sampler beside the list", ffglex::SamplerSlots(kOnlyA, true), nullptr, 5, 0},
    {"two samplers on one unit", kOneUnitTwice, "shares unit 2", 0, 0},
    {"a sampler the list leaves out", kOnlyA, "bTex has no unit", 0, 0},
    {"a misspelt row", kMisspelt, "bTex has no unit", 0, 0},
    {"a unit beyond the draw's", kBeyondTheUnits, "beyond", 0, 0},
};

// The passes' own programs with their lists: each must fit its program, or
// the program fails at link and its pass falls back or stays off.
struct RealProgram {
  const char* what;
  const char* fragment;
  ffglex::SamplerSlots slots;
};

const RealProgram kRealPrograms[] = {
    {"mask build", zyk::kMaskBuildFS, zyk::MaskBuildSlots()},
    {"field blur", zyk::kFieldBlurFS, zyk::FieldBlurSlots()},
    {"field smoothing", zyk::kFieldSmoothFS, zyk::FieldSmoothSlots()},
    {"input smoothing", zyk::kInputSmoothFS, zyk::InputSmoothingSlots()},
    {"motion field", zyk::kMotionFS, zyk::MotionSlots()},
    {"reveal change", zyk::kRevealChangeFS, zyk::RevealChangeSlots()},
    {"reveal", zyk::kRevealFS, zyk::RevealSlots()},
    {"physics", zyk::kPhysicsFS, zyk::PhysicsSlots()},
    {"physics step", zyk::kPhysicsStepFS, zyk::PhysicsStepSlots()},
    {"physics signal", zyk::kPhysicsSignalFS, zyk::PhysicsSignalSlots()},
    {"inertia", zyk::kInertiaFS, zyk::InertiaSlots()},
    {"history copy", zyk::kHistoryCopyFS, zyk::HistoryCopySlots()},
    {"blit", zyk::kBlitFS, zyk::BlitSlots()},
};

int SamplerUnit(const ffglex::GlProgram& p, const char* sampler) {
  GLint unit = -1;
  glGetUniformiv(p.name(), glGetUniformLocation(p.name(), sampler), &unit);
  return unit;
}

class SamplerSlotsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    context_ = zhost::GlContext::Create(&error);
    ASSERT_TRUE(context_) << error;
  }
  std::unique_ptr<zhost::GlContext> context_;
};

TEST_F(SamplerSlotsTest, ListsAgainstTheProgramAtLink) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    ffglex::GlProgram program;
    ASSERT_TRUE(program.Compile(zyk::kAuxiliaryVS, kTwoSamplers));
    const std::string fault = ffglex::SamplerSlotFault(program, c.slots);
    if (c.fault)
      EXPECT_NE(fault.find(c.fault), std::string::npos) << fault;
    else
      EXPECT_EQ(fault, "");
    EXPECT_EQ(ffglex::FixSamplerUnits(program, c.slots), c.fault == nullptr);
    EXPECT_EQ(SamplerUnit(program, "aTex"), c.unitA);
    EXPECT_EQ(SamplerUnit(program, "bTex"), c.unitB);
  }
}

// The builder sets a program's units as it links, from the shape made of its
// list, and a list that does not fit fails the program like a refused link.
TEST_F(SamplerSlotsTest, TheBuilderFixesUnitsAtLinkAndFailsAListThatDoesNotFit) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    ffglex::ProgramBuilder builder;  // outside an instance: built at once
    builder.Start("program", zyk::kAuxiliaryVS, kTwoSamplers, ffglex::SlotShape(c.slots, GL_RGBA8));
    EXPECT_EQ(builder.Failed("program"), c.fault != nullptr);
    const ffglex::GlProgram* ready = builder.Ready("program");
    ASSERT_EQ(ready != nullptr, c.fault == nullptr);
    if (!ready) continue;
    EXPECT_EQ(SamplerUnit(*ready, "aTex"), c.unitA);
    EXPECT_EQ(SamplerUnit(*ready, "bTex"), c.unitB);
  }
}

// Each of the passes' programs, compiled and given its units as GL
// initialisation does: every sampler it has is on its row's unit.
TEST_F(SamplerSlotsTest, ThePassesProgramsFitTheirLists) {
  for (const RealProgram& r : kRealPrograms) {
    SCOPED_TRACE(r.what);
    ffglex::GlProgram program;
    ASSERT_TRUE(program.Compile(zyk::kAuxiliaryVS, r.fragment));
    EXPECT_EQ(ffglex::SamplerSlotFault(program, r.slots), "");
    ASSERT_TRUE(ffglex::FixSamplerUnits(program, r.slots));
    EXPECT_FALSE(program.Sampler2DNames().empty());
    for (const std::string& sampler : program.Sampler2DNames()) {
      const ffglex::SamplerSlot* row = nullptr;
      for (const ffglex::SamplerSlot& s : r.slots)
        if (sampler == s.sampler) row = &s;
      ASSERT_NE(row, nullptr) << sampler;
      EXPECT_EQ(SamplerUnit(program, sampler.c_str()), static_cast<int>(row->unit)) << sampler;
    }
  }
}

}  // namespace
