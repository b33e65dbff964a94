// The main wrapper around an effect body and the Tessaglide body itself, run as
// the main program is assembled for the host.
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "plugin/TessaglideShader.h"
#include "tests/support/ProbeTestSupport.h"

namespace zprobe {
namespace {

using MainProgramProbe = ProbeTest;

zyk::ShaderSwitches AllOn() {
  zyk::ShaderSwitches s;
  s.genericInertia = true;
  s.make3D = true;
  s.motionReveal = true;
  return s;
}

// Pixel i of 4, with maxUV 0.5: i_uv = ((i + 0.5) / 8, 0.25).
Rgba InputCoordinate(int i, float dx, float dy) {
  const float x = (i + 0.5f) / 8.0f, y = 0.25f;
  return {x - dx, y - dy, x, y};
}

TEST_F(MainProgramProbe, InertiaDisplacesTheEffectCoordinate) {
  struct Row {
    const char* name;
    bool switchOn;
    float inertia, pre;
    Rgba phys, prefiltered;
    float dx, dy;  // expected displacement of fxUV in input-texture units
  };
  const Row rows[] = {
      {"Inertia 0 skips the block", true, 0.0f, 0, {0, 0, 0.03f, 0}, {0, 0, 0, 0}, 0, 0},
      {"long displacement is capped at 0.02", true, 1.0f, 0, {0, 0, 0.03f, 0}, {0, 0, 0, 0}, 0.01f, 0},
      {"scaled by Inertia", true, 0.5f, 0, {0, 0, 0.03f, 0}, {0, 0, 0, 0}, 0.005f, 0},
      {"tiny displacement at rest is ignored", true, 1.0f, 0, {0, 0, 0.001f, 0}, {0, 0, 0, 0}, 0, 0},
      {"prefiltered field when fxInertiaPre", true, 1.0f, 1, {0, 0, 0.03f, 0}, {0, 0.01f, 0, 0}, 0, 0.005f},
      {"switch off", false, 1.0f, 0, {0, 0, 0.03f, 0}, {0, 0, 0, 0}, 0, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ProbeSetup setup = DefaultSetup();
    setup.switches = AllOn();
    setup.switches.genericInertia = row.switchOn;
    setup.vec2s["maxUV"] = {0.5f, 0.5f};
    setup.floats["Inertia"] = row.inertia;
    setup.floats["fxInertiaPre"] = row.pre;
    setup.textures["physField"] = Texture::Solid(row.phys);
    setup.textures["inertiaField"] = Texture::Solid(row.prefiltered);
    std::vector<Rgba> out;
    std::string log;
    ASSERT_TRUE(probe_->Run("void main() { fragColor = vec4(i_uv, fxUV0); }\n", 4, setup, &out, &log)) << log;
    for (int i = 0; i < 4; ++i) ExpectNear(out[i], InputCoordinate(i, row.dx, row.dy), 1e-6f, "pixel " + std::to_string(i));
  }
}

TEST_F(MainProgramProbe, MotionRevealAndStudioLook) {
  const Rgba effect = {0.9f, 0.1f, 0.1f, 1.0f};
  const Rgba source = {0.2f, 0.4f, 0.6f, 1.0f};
  struct Row {
    const char* name;
    zyk::ShaderSwitches switches;
    float motionMode, motion, reveal, studio;
    Rgba want;
    float revealReady = 1.0f;
  };
  zyk::ShaderSwitches noReveal = AllOn();
  noReveal.motionReveal = false;
  const Row rows[] = {
      {"No Motion shows the effect", AllOn(), 0, 1, 0, 0, effect},
      {"still pixels show the source", AllOn(), 1, 1, 0, 0, source},
      {"half Motion blends", AllOn(), 1, 0.5f, 0, 0, {0.55f, 0.25f, 0.35f, 1}},
      {"moving pixels show the effect", AllOn(), 1, 1, 1, 0, effect},
      {"Motion at 0.001 or less is off", AllOn(), 1, 0.0005f, 0, 0, effect},
      {"reveal switch off", noReveal, 1, 1, 0, 0, effect},
      {"Studio_3D at 0.001 or less is off", AllOn(), 0, 0, 0, 0.0005f, effect},
      // Nothing bound on the reveal's unit: its texture says nothing, the effect shows.
      {"no reveal target shows the effect", AllOn(), 1, 1, 0, 0, effect, 0.0f},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ProbeSetup setup = DefaultSetup();
    setup.switches = row.switches;
    setup.textures["inputTexture"] = Texture::Solid(source);
    setup.textures["revealField"] = Texture::Solid({row.reveal, 0, 0, 0});
    setup.floats["Motion_Mode"] = row.motionMode;
    setup.floats["Motion"] = row.motion;
    setup.floats["fxRevealReady"] = row.revealReady;
    setup.floats["Studio_3D"] = row.studio;
    Check({{"{ return vec4(0.9, 0.1, 0.1, 1.0); }", row.want}}, setup);
  }

  // Full Studio_3D relights the colour of an opaque effect and keeps it opaque.
  ProbeSetup studio = DefaultSetup();
  studio.switches = AllOn();
  studio.floats["Studio_3D"] = 1.0f;
  const std::vector<Rgba> lit = Evaluate({"vec4(0.9, 0.1, 0.1, 1.0)"}, studio);
  EXPECT_NEAR(lit[0][3], 1.0f, 1e-6f);
  EXPECT_GT(std::fabs(lit[0][0] - 0.9f) + std::fabs(lit[0][1] - 0.1f) + std::fabs(lit[0][2] - 0.1f), 0.01f);
}

TEST_F(MainProgramProbe, SwitchedOffBlocksNeedNoParameters) {
  ProbeSetup setup = DefaultSetup();
  setup.declareWrapperParameters = false;
  const std::string body = "void main() { fragColor = vec4(1.0); }\n";
  std::string log;
  EXPECT_TRUE(probe_->Compiles(body, setup, &log)) << log;

  setup.switches.make3D = true;
  EXPECT_FALSE(probe_->Compiles(body, setup, &log)) << "Studio_3D is read under FX_MAKE_3D";
  setup.switches.make3D = false;
  setup.switches.motionReveal = true;
  EXPECT_FALSE(probe_->Compiles(body, setup, &log)) << "Motion_Mode is read under FX_MOTION_REVEAL";
}

constexpr const char* kTessaglideParameters =
    "uniform float Threshold;\n"
    "uniform float Block;\n"
    "uniform float Amount;\n"
    "uniform float Rate;\n"
    "uniform bool Invert;\n"
    "uniform float Volume_3D;\n"
    "uniform float Mix;\n"
    "uniform float Sync;\n";

TEST(TessaglideText, KeepsTheFrameworkContract) {
  const std::string text = zyk::kTessaglideFragment;
  EXPECT_EQ(text.find("bodyVel"), std::string::npos) << "would turn generic inertia off";
  EXPECT_EQ(text.find("inertia"), std::string::npos) << "would turn generic inertia off";
  const size_t first = text.find("void main()");
  ASSERT_NE(first, std::string::npos);
  EXPECT_EQ(text.find("void main()", first + 1), std::string::npos);
  const size_t open = text.find("// ---------------------------------------------------------------- PIXL helpers\n");
  const size_t close = text.find("// ---------------------------------------------------------------- end PIXL helpers\n");
  ASSERT_NE(open, std::string::npos);
  ASSERT_NE(close, std::string::npos);
  EXPECT_LT(open, close);
  EXPECT_LT(close, first);
}

TEST_F(MainProgramProbe, TessaglideKeysTheSource) {
  // Opaque white, opaque black, half-covered mid grey, transparent.
  const Texture picture =
      Texture::FromTexels(4, 1, {{1, 1, 1, 1}, {0, 0, 0, 1}, {0.25f, 0.25f, 0.25f, 0.5f}, {0, 0, 0, 0}});
  struct Row {
    const char* name;
    std::map<std::string, float> params;
    Rgba want[4];
  };
  const Row rows[] = {
      {"key at 0.5", {}, {{1, 1, 1, 1}, {0, 0, 0, 1}, {0.25f, 0.25f, 0.25f, 0.5f}, {0, 0, 0, 0}}},
      {"inverted", {{"Invert", 1}}, {{0, 0, 0, 1}, {1, 1, 1, 1}, {0.25f, 0.25f, 0.25f, 0.5f}, {0, 0, 0, 0}}},
      {"flat field relief changes nothing", {{"Volume_3D", 1}},
       {{1, 1, 1, 1}, {0, 0, 0, 1}, {0.25f, 0.25f, 0.25f, 0.5f}, {0, 0, 0, 0}}},
      {"threshold 0", {{"Threshold", 0}},
       {{1, 1, 1, 1}, {0.5f, 0.5f, 0.5f, 1}, {0.5f, 0.5f, 0.5f, 0.5f}, {0, 0, 0, 0}}},
      {"threshold 1", {{"Threshold", 1}}, {{0.5f, 0.5f, 0.5f, 1}, {0, 0, 0, 1}, {0, 0, 0, 0.5f}, {0, 0, 0, 0}}},
      {"Mix 0 is the source", {{"Mix", 0}, {"Amount", 1}, {"Threshold", 0.9f}, {"Invert", 1}, {"Volume_3D", 1}},
       {{1, 1, 1, 1}, {0, 0, 0, 1}, {0.25f, 0.25f, 0.25f, 0.5f}, {0, 0, 0, 0}}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ProbeSetup setup = DefaultSetup();
    setup.switches = AllOn();
    setup.extraDeclarations = kTessaglideParameters;
    setup.textures["inputTexture"] = picture;
    setup.floats.insert({{"Threshold", 0.5f}, {"Block", 0.08f}, {"Amount", 0.0f}, {"Rate", 2.0f},
                         {"Invert", 0.0f}, {"Volume_3D", 0.0f}, {"Mix", 1.0f}});
    setup.floats["time"] = 3.3f;
    for (const auto& p : row.params) setup.floats[p.first] = p.second;
    std::vector<Rgba> out;
    std::string log;
    ASSERT_TRUE(probe_->Run(zyk::kTessaglideFragment, 4, setup, &out, &log)) << log;
    for (int i = 0; i < 4; ++i) ExpectNear(out[i], row.want[i], 1e-4f, "texel " + std::to_string(i));
  }
}

// Offset, in texels of a 64-texel alpha ramp, that each of 64 pixels read its
// alpha from; -99 where the read was clamped at the picture's edge.
std::vector<int> ReadOffsets(ShaderProbe* probe, const std::map<std::string, float>& params) {
  std::vector<Rgba> ramp;
  for (int x = 0; x < 64; ++x) ramp.push_back({0, 0, 0, 0.25f + (x + 1) / 128.0f});
  ProbeSetup setup = DefaultSetup();
  setup.switches = AllOn();
  setup.extraDeclarations = kTessaglideParameters;
  setup.textures["inputTexture"] = Texture::FromTexels(64, 1, ramp);
  setup.vec2s["resolution"] = {64, 64};  // aspect 1: a block of 0.25 is 16 pixels
  setup.floats.insert({{"Threshold", 0.5f}, {"Block", 0.25f}, {"Amount", 1.0f}, {"Rate", 2.0f},
                       {"Invert", 0.0f}, {"Volume_3D", 0.0f}, {"Mix", 1.0f}});
  for (const auto& p : params) setup.floats[p.first] = p.second;
  std::vector<Rgba> out;
  std::string log;
  EXPECT_TRUE(probe->Run(zyk::kTessaglideFragment, 64, setup, &out, &log)) << log;
  std::vector<int> offsets;
  for (int i = 0; i < static_cast<int>(out.size()); ++i) {
    const int texel = static_cast<int>(std::lround((out[i][3] - 0.25f) * 128.0f)) - 1;
    offsets.push_back(texel <= 0 || texel >= 63 ? -99 : texel - i);
  }
  return offsets;
}

TEST_F(MainProgramProbe, TessaglideMovesWholeBlocksOnTheClock) {
  const std::vector<int> step6 = ReadOffsets(probe_, {{"time", 3.3f}});
  ASSERT_EQ(step6.size(), 64u);
  ::testing::Message offsets;
  for (int o : step6) offsets << o << " ";
  SCOPED_TRACE(offsets);
  std::vector<int> perBlock;
  for (int block = 0; block < 4; ++block) {
    int shared = -99;
    for (int i = block * 16; i < block * 16 + 16; ++i) {
      if (step6[i] == -99) continue;
      if (shared == -99) shared = step6[i];
      EXPECT_EQ(step6[i], shared) << "pixel " << i << " moved unlike its block";
    }
    perBlock.push_back(shared);
  }
  EXPECT_FALSE(perBlock[0] == perBlock[1] && perBlock[1] == perBlock[2] && perBlock[2] == perBlock[3])
      << "blocks should move independently";

  EXPECT_EQ(ReadOffsets(probe_, {{"time", 3.4f}}), step6) << "same clock step";
  EXPECT_NE(ReadOffsets(probe_, {{"time", 3.6f}}), step6) << "next clock step";
  // Sync on Beat: the same step from the host's beats, whatever the effect clock says.
  EXPECT_EQ(ReadOffsets(probe_, {{"Sync", 1.0f}, {"beats", 3.3f}, {"time", 51.9f}}), step6) << "beats 3.3";
  EXPECT_EQ(ReadOffsets(probe_, {{"Sync", 1.0f}, {"beats", 3.6f}, {"time", 3.3f}}),
            ReadOffsets(probe_, {{"time", 3.6f}}))
      << "beats 3.6";
  EXPECT_EQ(ReadOffsets(probe_, {{"time", 3.3f}, {"Rate", 0.0f}}),
            ReadOffsets(probe_, {{"time", 97.1f}, {"Rate", 0.0f}}))
      << "Rate 0 never changes the pattern";
  // Without displacement, or with the source mixed back fully, every pixel
  // keeps its own alpha (the two edge texels count as clamped reads).
  const std::vector<int> still = ReadOffsets(probe_, {{"time", 3.3f}, {"Amount", 0.0f}});
  const std::vector<int> source = ReadOffsets(probe_, {{"time", 3.3f}, {"Mix", 0.0f}});
  for (int i = 1; i < 63; ++i) {
    EXPECT_EQ(still[i], 0) << "Amount 0 moved pixel " << i;
    EXPECT_EQ(source[i], 0) << "Mix 0 lost the source's alpha at pixel " << i;
  }
}

TEST_F(MainProgramProbe, TessaglideBuildsWithEverySwitchOff) {
  ProbeSetup setup = DefaultSetup();
  setup.declareWrapperParameters = false;
  setup.extraDeclarations = kTessaglideParameters;
  std::string log;
  EXPECT_TRUE(probe_->Compiles(zyk::kTessaglideFragment, setup, &log)) << log;
}

}  // namespace
}  // namespace zprobe
