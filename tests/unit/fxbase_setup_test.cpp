// The parameter half of the framework setup for effects other than Tessaglide:
// which groups are added, the switches, and the defaults chosen by kind.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/FXBase.h"

namespace {

struct SetupCase {
  const char* name;
  std::vector<std::string> ownParams;  // range parameters the effect adds first
  const char* text;
  bool studio3D;
  int autoMaterial;
  int kind;
  // Expected:
  bool motion;
  bool genericInertia;
  int material;
  float scope;       // 0 Full Frame, 1 Person
  float maskSource;  // 0 Alpha, 1 Luma Key
};

class TestEffect : public FXBase {
 public:
  explicit TestEffect(const SetupCase& c) {
    for (const auto& n : c.ownParams) AddParam(ffglqs::ParamRange::Create(n, 0.5f, RangeStruct{0, 1}), "Effect");
    SetupEffect(c.text, c.studio3D, c.autoMaterial, c.kind);
  }
  std::vector<std::string> Names() const {
    std::vector<std::string> out;
    for (const auto& p : Params()) out.push_back(p->GetName());
    return out;
  }
};

class Setup : public ::testing::TestWithParam<SetupCase> {};

TEST_P(Setup, GroupsSwitchesAndDefaults) {
  const SetupCase& c = GetParam();
  TestEffect fx(c);
  EXPECT_EQ(fx.motionReveal, c.motion);
  EXPECT_EQ(fx.motionEnabled, c.motion);
  EXPECT_EQ(fx.genericInertia, c.genericInertia);
  EXPECT_EQ(fx.autoMaterial, c.material);
  EXPECT_EQ(fx.ParamValue("Scope", -1), c.scope);
  EXPECT_EQ(fx.ParamValue("Mask_Source", -1), c.maskSource);

  std::vector<std::string> expected = c.ownParams;
  if (c.motion)
    for (const char* n : {"Motion_Mode", "Motion", "Motion_Sens", "Motion_Decay"}) expected.push_back(n);
  if (c.studio3D) expected.push_back("Studio_3D");
  for (const char* n : {"Debris", "Collide", "Ground", "Material", "Edge_Smooth", "Inertia", "Scope", "Mask_Source",
                        "Luma_Key", "Render_Scale"})
    expected.push_back(n);
  EXPECT_EQ(fx.Names(), expected);

  // The switch header follows the switches.
  const std::string header = std::string("#define FX_GENERIC_INERTIA ") + (c.genericInertia ? "1" : "0") +
                             "\n#define FX_MAKE_3D " + (c.studio3D ? "1" : "0") + "\n#define FX_MOTION_REVEAL " +
                             (c.motion ? "1" : "0") + "\n#define FX_BRAND 0\n";
  EXPECT_EQ(fx.FragmentText().rfind(header, 0), 0u);
}

const char* kPlain = "void main() { fragColor = srcPM(i_uv / maxUV); }";

INSTANTIATE_TEST_SUITE_P(
    Effects, Setup,
    ::testing::Values(
        SetupCase{"no_own_parameters", {}, kPlain, false, 0, 0, true, true, 0, 1, 0},
        SetupCase{"own_motion_sens", {"Glow", "Motion_Sens"}, kPlain, true, 3, 1, false, true, 3, 1, 1},
        SetupCase{"motion_sens_differs_in_case", {"motion_sens"}, kPlain, false, 3, 2, true, true, 3, 0, 0},
        SetupCase{"inertia_in_a_comment", {"Glow"}, "// no inertia here\nvoid main() {}", false, 0, 0, true, false,
                  0, 1, 0},
        SetupCase{"uses_body_velocity", {"Glow"}, "void main() { vec2 v = bodyVel(vec2(0.5)); }", true, 0, 7, true,
                  false, 0, 1, 0},
        SetupCase{"capital_inertia_is_not_inertia", {}, "// Inertia\nvoid main() {}", false, 0, 0, true, true, 0, 1,
                  0},
        SetupCase{"material_below_range", {}, kPlain, false, -5, 0, true, true, 0, 1, 0},
        SetupCase{"material_above_range", {}, kPlain, false, 12, 0, true, true, 9, 1, 0},
        SetupCase{"kind_one_is_luma_keyed_person", {}, kPlain, false, 0, 1, true, true, 0, 1, 1},
        SetupCase{"kind_two_is_full_frame", {}, kPlain, false, 0, 2, true, true, 0, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Setup, DisplayNamesReplaceEveryUnderscore) {
  SetupCase c{"x", {"A_b_c", "Plain"}, kPlain, true, 0, 0, true, true, 0, 1, 0};
  TestEffect fx(c);
  EXPECT_EQ(fx.FindParamByName("A_b_c")->GetDisplayName(), "A b c");
  EXPECT_EQ(fx.FindParamByName("Plain")->GetDisplayName(), "Plain");
  EXPECT_EQ(fx.FindParamByName("Motion_Decay")->GetDisplayName(), "Motion Decay");
  EXPECT_EQ(fx.FindParamByName("nothing"), nullptr);
  EXPECT_EQ(fx.ParamValue("nothing", 0.12f), 0.12f);
}

}  // namespace
