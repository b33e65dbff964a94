// The framework's parameters for effects other than Tessaglide, through
// plugMain: which rows a host is offered for each setup (kind, Studio 3D, an
// effect's own Motion_Sens) with their defaults, ranges and labels, and that
// every parameter the frame reads lands in its own field of the frame's
// parameters, so that a row filling the wrong field cannot pass.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/Fixture.h"
#include "tests/support/TestEnvironment.h"

namespace {

using zyk::FrameParams;
using zyk::ParamRead;

enum class Added { kAlways, kWithMotion, kWithStudio3D };

struct SpecRow {
  const char* name;
  FFUInt32 type;
  float defaultKind1, defaultKind2, defaultOther;
  float min, max;
  std::vector<std::string> labels;
  const char* displayName;
  const char* group;  // the host's fold, as the Tessaglide panel has it
  Added added;
  ParamRead FrameParams::*field;
};

const std::vector<std::string> kMaterials = {"None",  "Auto",    "Fragment", "Solid",  "Leaf Paper", "Water",
                                             "Viscous", "Gas Fire", "Light",  "Sparks", "Sand Dust",  "Digital"};

// The framework's fifteen, in the order added; Scope and Mask_Source by kind (1, 2, other).
const std::vector<SpecRow> kFramework = {
    {"Motion_Mode", FF_TYPE_OPTION, 0, 0, 0, 0, 1, {"No Motion", "Motion"}, "Motion Mode", "Motion", Added::kWithMotion,
     &FrameParams::motionMode},
    {"Motion", FF_TYPE_STANDARD, 1, 1, 1, 0, 1, {}, "Motion", "Motion", Added::kWithMotion, &FrameParams::motion},
    {"Motion_Sens", FF_TYPE_STANDARD, 0.6f, 0.6f, 0.6f, 0, 1, {}, "Motion Sens", "Motion", Added::kWithMotion,
     &FrameParams::motionSens},
    {"Motion_Decay", FF_TYPE_STANDARD, 0.92f, 0.92f, 0.92f, 0, 0.99f, {}, "Motion Decay", "Motion",
     Added::kWithMotion, &FrameParams::motionDecay},
    {"Studio_3D", FF_TYPE_STANDARD, 0, 0, 0, 0, 1, {}, "Studio 3D", "Look", Added::kWithStudio3D,
     &FrameParams::studio3D},
    {"Debris", FF_TYPE_STANDARD, 0.35f, 0.35f, 0.35f, 0, 1, {}, "Debris", "Debris", Added::kAlways,
     &FrameParams::debris},
    {"Collide", FF_TYPE_STANDARD, 1, 1, 1, 0, 1, {}, "Collide", "Debris", Added::kAlways, &FrameParams::collide},
    {"Ground", FF_TYPE_STANDARD, 1, 1, 1, 0, 1, {}, "Ground", "Debris", Added::kAlways, &FrameParams::ground},
    {"Material", FF_TYPE_OPTION, 0, 0, 0, 0, 1, kMaterials, "Material", "Debris", Added::kAlways,
     &FrameParams::material},
    {"Edge_Smooth", FF_TYPE_STANDARD, 0.8f, 0.8f, 0.8f, 0, 1, {}, "Edge Smooth", "Subject", Added::kAlways,
     &FrameParams::edgeSmooth},
    {"Inertia", FF_TYPE_STANDARD, 1, 1, 1, 0, 2, {}, "Inertia", "Motion", Added::kAlways, &FrameParams::inertia},
    {"Scope", FF_TYPE_OPTION, 1, 0, 1, 0, 1, {"Full Frame", "Person"}, "Scope", "Subject", Added::kAlways,
     &FrameParams::scope},
    {"Mask_Source", FF_TYPE_OPTION, 1, 0, 0, 0, 1, {"Alpha (ZykAlpha)", "Luma Key"}, "Mask Source", "Subject",
     Added::kAlways, &FrameParams::maskSource},
    {"Luma_Key", FF_TYPE_STANDARD, 0.12f, 0.12f, 0.12f, 0, 1, {}, "Luma Key", "Subject", Added::kAlways,
     &FrameParams::lumaKey},
    {"Render_Scale", FF_TYPE_OPTION, 0, 0, 0, 0, 1, {"Auto", "Full", "75%", "50%"}, "Render Scale", "Output",
     Added::kAlways, &FrameParams::renderScale},
};

float DefaultFor(const SpecRow& row, int kind) {
  return kind == 1 ? row.defaultKind1 : kind == 2 ? row.defaultKind2 : row.defaultOther;
}

// The fixture's own parameters come first: "Gain" (0 to 2, default 1), then the ones its options add.
struct OwnRow {
  const char* name;
  float defaultValue;
};
const OwnRow kGain{"Gain", 1.0f};
const OwnRow kOwnMotionSens{"Motion_Sens", 0.5f};
const OwnRow kOwnDelay{"Delay", 0.25f};

struct SetupCase {
  const char* name;
  int kind;
  bool studio;
  bool ownMotionSens;
};

// A fresh prototype and one instance under the options; both go at the end.
class FixtureSession {
 public:
  explicit FixtureSession(const ztest::FixtureOptions& options) {
    ztest::Context();
    lib_ = ztest::LoadFixture(options);
    if (!lib_) return;
    // The library may still be mapped from an earlier case: its prototype was made under other options.
    lib_->Deinitialise();
    instance_ = lib_->Instantiate(64, 36);
  }
  ~FixtureSession() {
    if (lib_ && instance_) {
      EXPECT_EQ(lib_->Deinstantiate(instance_), FF_SUCCESS);
    }
    if (lib_) lib_->Deinitialise();
    ztest::ResetFixture();
  }
  bool ok() const { return lib_ && instance_; }
  const zhost::PluginLibrary& lib() const { return *lib_; }
  FFInstanceID instance() const { return instance_; }
  uint32_t IndexOf(const std::string& name) const {
    for (uint32_t i = 0; i < lib_->NumParameters(); ++i)
      if (lib_->ParameterName(i) == name) return i;
    ADD_FAILURE() << "no parameter " << name;
    return 0xFFFFFFFFu;
  }

 private:
  std::unique_ptr<zhost::PluginLibrary> lib_;
  FFInstanceID instance_ = nullptr;
};

class FrameworkPanel : public ::testing::TestWithParam<SetupCase> {};

TEST_P(FrameworkPanel, OffersTheRowsOfTheSetupWithTheirDefaults) {
  const SetupCase& c = GetParam();
  ztest::FixtureOptions options;
  options.kind = c.kind;
  options.studio = c.studio;
  options.ownMotionSens = c.ownMotionSens;
  FixtureSession s(options);
  ASSERT_TRUE(s.ok());

  std::vector<OwnRow> own = {kGain};
  if (c.ownMotionSens) own.push_back(kOwnMotionSens);
  std::vector<const SpecRow*> framework;
  for (const SpecRow& row : kFramework) {
    // The framework owns the motion group only when the effect has no Motion_Sens of its own.
    if (row.added == Added::kWithMotion && c.ownMotionSens) continue;
    if (row.added == Added::kWithStudio3D && !c.studio) continue;
    framework.push_back(&row);
  }

  const auto params = s.lib().DescribeParameters(s.instance());
  ASSERT_EQ(params.size(), own.size() + framework.size());
  for (size_t i = 0; i < own.size(); ++i) {
    EXPECT_EQ(params[i].name, own[i].name);
    EXPECT_FLOAT_EQ(params[i].defaultValue, own[i].defaultValue);
  }
  for (size_t k = 0; k < framework.size(); ++k) {
    const SpecRow& e = *framework[k];
    const auto& p = params[own.size() + k];
    SCOPED_TRACE(e.name);
    EXPECT_EQ(p.name, e.name);
    EXPECT_EQ(p.type, e.type);
    EXPECT_FLOAT_EQ(p.defaultValue, DefaultFor(e, c.kind));
    EXPECT_FLOAT_EQ(p.min, e.min);
    EXPECT_FLOAT_EQ(p.max, e.max);
    EXPECT_EQ(p.labels, e.labels);
    EXPECT_EQ(p.displayName, e.displayName);
    EXPECT_EQ(p.group, e.group);
    EXPECT_FLOAT_EQ(s.lib().GetFloat(s.instance(), p.index), DefaultFor(e, c.kind)) << "a new instance's value";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Setups, FrameworkPanel,
    ::testing::Values(SetupCase{"kind_zero_plain", 0, false, false}, SetupCase{"kind_one_studio", 1, true, false},
                      SetupCase{"kind_two_studio", 2, true, false}, SetupCase{"kind_two_plain", 2, false, false},
                      SetupCase{"kind_seven_own_motion_sens", 7, true, true},
                      SetupCase{"kind_minus_one_own_motion_sens", -1, false, true}),
    [](const auto& info) { return std::string(info.param.name); });

// A parameter the frame reads: the host's name, the field it must land in, its
// value before any set and a value away from it.
struct ReadRow {
  const char* name;
  ParamRead FrameParams::*field;
  float before, set;
};

std::vector<ReadRow> ReadRows(int kind) {
  const float sets[] = {1, 0.3f, 0.45f, 0.5f, 0.7f, 0.8f, 0.2f, 0.4f, 7, 0.15f, 1.5f, -1, 1, 0.65f, 2};
  std::vector<ReadRow> rows;
  for (size_t i = 0; i < kFramework.size(); ++i) {
    const SpecRow& r = kFramework[i];
    float set = sets[i];
    if (set < 0) set = DefaultFor(r, kind) > 0.5f ? 0.0f : 1.0f;  // the other label
    rows.push_back({r.name, r.field, DefaultFor(r, kind), set});
  }
  // Read though the framework never adds them: the effect's own Delay, and the
  // parameter it gates the volume look on (the fixture's Gain).
  rows.push_back({kOwnDelay.name, &FrameParams::delay, kOwnDelay.defaultValue, 0.6f});
  rows.push_back({kGain.name, &FrameParams::volumeGate, kGain.defaultValue, 1.75f});
  return rows;
}

// Each parameter in turn is set away from its start: its own field follows,
// the ones set before keep their values, the ones still to come their starts.
TEST(FrameworkReads, EveryParameterFillsItsOwnField) {
  ztest::FixtureOptions options;
  options.studio = true;
  options.volumeGate = true;
  options.ownDelay = true;
  FixtureSession s(options);
  ASSERT_TRUE(s.ok());
  const std::vector<ReadRow> rows = ReadRows(options.kind);
  for (size_t step = 0; step <= rows.size(); ++step) {
    if (step > 0) {
      const ReadRow& changed = rows[step - 1];
      ASSERT_EQ(s.lib().SetFloat(s.instance(), s.IndexOf(changed.name), changed.set), FF_SUCCESS) << changed.name;
    }
    const FrameParams read = ztest::FrameParamsOf(s.lib(), s.instance());
    for (size_t i = 0; i < rows.size(); ++i) {
      SCOPED_TRACE(std::string(rows[i].name) + " after " + std::to_string(step) + " sets");
      const ParamRead& got = read.*rows[i].field;
      EXPECT_TRUE(got.present);
      EXPECT_FLOAT_EQ(got.value, i < step ? rows[i].set : rows[i].before);
    }
  }
}

// A name no parameter has reads as absent, so its reader's fallback applies:
// the motion group the effect took over (its own Motion_Sens is read instead),
// Studio_3D not offered, no Delay, no volume gate.
TEST(FrameworkReads, NamesNotRegisteredReadAbsent) {
  ztest::FixtureOptions options;
  options.ownMotionSens = true;
  FixtureSession s(options);
  ASSERT_TRUE(s.ok());
  const FrameParams read = ztest::FrameParamsOf(s.lib(), s.instance());
  for (auto field : {&FrameParams::motionMode, &FrameParams::motion, &FrameParams::motionDecay,
                     &FrameParams::studio3D, &FrameParams::delay, &FrameParams::volumeGate})
    EXPECT_FALSE((read.*field).present);
  EXPECT_TRUE(read.motionSens.present);
  EXPECT_FLOAT_EQ(read.motionSens.value, kOwnMotionSens.defaultValue);
  for (const SpecRow& row : kFramework) {
    if (row.added != Added::kAlways) continue;
    SCOPED_TRACE(row.name);
    EXPECT_TRUE((read.*row.field).present);
    EXPECT_FLOAT_EQ((read.*row.field).value, DefaultFor(row, options.kind));
  }
}

}  // namespace
