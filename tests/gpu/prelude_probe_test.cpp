// The common prelude and the safe math, compiled inside a real main program on
// the GL driver and evaluated pixel by pixel.
#include <algorithm>
#include <cmath>

#include "tests/support/ProbeTestSupport.h"

namespace zprobe {
namespace {

constexpr float kPi = 3.14159265f;

using PreludeProbe = ProbeTest;

TEST_F(PreludeProbe, SpecialFloatsReallyAreNanAndInfinite) {
  const std::vector<Rgba> got = Evaluate({"vec4(nanF(), infF(), -infF(), 0.0)"}, DefaultSetup());
  EXPECT_TRUE(std::isnan(got[0][0]));
  EXPECT_TRUE(std::isinf(got[0][1]) && got[0][1] > 0);
  EXPECT_TRUE(std::isinf(got[0][2]) && got[0][2] < 0);
}

TEST_F(PreludeProbe, OutputHelpersGiveValidPremultipliedColour) {
  Check(
      {
          {"safePM(vec4(nanF(), 0.2, 0.2, 0.5))", {0, 0, 0, 0}},
          {"safePM(vec4(0.2, 0.2, 0.2, nanF()))", {0, 0, 0, 0}},
          {"safePM(vec4(0.2, infF(), 0.2, 0.5))", {0, 0, 0, 0}},
          {"safePM(vec4(0.2, 0.2, -infF(), 0.5))", {0, 0, 0, 0}},
          {"safePM(vec4(2.0, -1.0, 0.5, 3.0))", {1, 0, 0.5f, 1}},
          {"safePM(vec4(0.8, 0.2, 0.2, 0.5))", {0.5f, 0.2f, 0.2f, 0.5f}},
          {"safePM(vec4(0.1, 0.2, 0.3, 0.4))", {0.1f, 0.2f, 0.3f, 0.4f}},
          {"safePM(vec4(0.3, 0.3, 0.3, -0.5))", {0, 0, 0, 0}},
          {"outPM(vec3(2.0, 0.5, -1.0), 0.5)", {0.5f, 0.25f, 0, 0.5f}},
          {"outPM(vec3(0.5), 3.0)", {0.5f, 0.5f, 0.5f, 1}},
          {"outPM(vec3(0.5), -1.0)", {0, 0, 0, 0}},
          {"over(vec4(0.2, 0.1, 0.0, 0.5), vec4(0.4, 0.4, 0.4, 1.0))", {0.4f, 0.3f, 0.2f, 1}},
          {"over(vec4(0.0), vec4(0.1, 0.2, 0.3, 0.4))", {0.1f, 0.2f, 0.3f, 0.4f}},
          {"over(vec4(0.5, 0.6, 0.7, 1.0), vec4(0.1, 0.2, 0.3, 0.4))", {0.5f, 0.6f, 0.7f, 1}},
          // hudOver: transparent hud over nothing, opaque hud, half hud over opaque.
          {"{ vec3 c = vec3(0.3, 0.6, 0.9); float a = 0.0; hudOver(c, a, vec4(0.0)); return vec4(c, a); }",
           {0.3f, 0.6f, 0.9f, 0}},
          {"{ vec3 c = vec3(0.9); float a = 0.5; hudOver(c, a, vec4(0.2, 0.4, 0.6, 1.0)); return vec4(c, a); }",
           {0.2f, 0.4f, 0.6f, 1}},
          {"{ vec3 c = vec3(0.0, 0.0, 1.0); float a = 1.0; hudOver(c, a, vec4(0.25, 0.0, 0.0, 0.5)); "
           "return vec4(c, a); }",
           {0.25f, 0, 0.5f, 1}},
          {"{ vec3 c = vec3(0.0); float a = 0.0; hudOver(c, a, vec4(0.1, 0.1, 0.1, 0.2)); return vec4(c, a); }",
           {0.5f, 0.5f, 0.5f, 0.2f}},
      },
      DefaultSetup());
}

TEST_F(PreludeProbe, ColourHelpers) {
  const std::string a = "vec3(0.0, 0.0, 0.0)", b = "vec3(1.0, 0.0, 0.0)", c = "vec3(0.0, 1.0, 0.0)",
                    d = "vec3(0.0, 0.0, 1.0)";
  auto grad = [&](const char* t) { return "vec4(grad4(" + std::string(t) + ", " + a + ", " + b + ", " + c + ", " + d + "), 1.0)"; };
  Check(
      {
          {grad("-0.5"), {0, 0, 0, 1}},
          {grad("1.5"), {0, 0, 1, 1}},
          {grad("0.5"), {0.5f, 0.5f, 0, 1}},
          {grad("1.0 / 6.0"), {0.5f, 0, 0, 1}},
          {grad("5.0 / 6.0"), {0, 0.5f, 0.5f, 1}},
          {"vec4(hex(0xFF8000), 0.0)", {1, 128.0f / 255.0f, 0, 0}},
          {"vec4(hex(0x123456), 0.0)", {18.0f / 255.0f, 52.0f / 255.0f, 86.0f / 255.0f, 0}},
          {"vec4(luma(vec3(1.0, 0.0, 0.0)), luma(vec3(0.0, 1.0, 0.0)), luma(vec3(0.0, 0.0, 1.0)), "
           "luma(vec3(1.0)))",
           {0.299f, 0.587f, 0.114f, 1}},
      },
      DefaultSetup());
}

TEST_F(PreludeProbe, SrcPMClampsBeforeScalingByMaxUV) {
  // A 4 x 4 allocation holding a 1.5 x 1.5 texel picture: texel (1, y) is the
  // picture's right edge, column 2 and 3 lie outside it.
  ProbeSetup setup = DefaultSetup();
  setup.textures["inputTexture"] = Texture::Indexed(4, 4);
  setup.vec2s["maxUV"] = {0.375f, 0.375f};
  Check(
      {
          {"srcPM(vec2(1.0, 1.0))", {1, 1, 0, 1}},
          {"srcPM(vec2(2.0, -1.0))", {1, 0, 0, 1}},
          {"srcPM(vec2(-5.0, 0.9))", {0, 1, 0, 1}},
          {"srcPM(vec2(0.5, 0.5))", {0, 0, 0, 1}},
          {"srcPM(vec2(9.0, 9.0))", {1, 1, 0, 1}},
      },
      setup);
}

TEST_F(PreludeProbe, SrcRGBUnpremultipliesOnlyAboveTinyAlpha) {
  ProbeSetup setup = DefaultSetup();
  setup.textures["inputTexture"] = Texture::FromTexels(
      4, 1, {{1e-4f, 0, 0, 1e-4f}, {4e-5f, 2e-5f, 0, 5e-5f}, {0.25f, 0.1f, 0, 0.5f}, {0, 0, 0, 0}});
  Check(
      {
          {"vec4(srcRGB(vec2(0.125, 0.5)), 1.0)", {0, 0, 0, 1}},
          {"vec4(srcRGB(vec2(0.375, 0.5)), 1.0)", {0, 0, 0, 1}},
          {"vec4(srcRGB(vec2(0.625, 0.5)), 1.0)", {0.5f, 0.2f, 0, 1}},
          {"vec4(srcRGB(vec2(0.875, 0.5)), 1.0)", {0, 0, 0, 1}},
      },
      setup);
}

TEST_F(PreludeProbe, MaskAtFollowsScopeAndMaskSource) {
  // Opaque white, opaque black, half-covered bright grey, transparent; then the
  // same grey covered just above the tiny-alpha bound of 1e-4, which still counts
  // as covered, and three transparent texels.
  struct Row {
    float scope, maskSource;
    Rgba want;    // mask at the first four texels
    float faint;  // mask at the barely covered grey
  };
  constexpr float kFaint = 1.05e-4f;
  const Row rows[] = {
      {0, 0, {1, 1, 1, 1}, 1},          // full frame
      {1, 0, {1, 1, 0.5f, 0}, kFaint},  // alpha
      {1, 1, {1, 0, 1, 0}, 1},          // luma key at 0.12
      {1, 2, {1, 1, 1, 1}, 1},          // mode 2
  };
  for (const Row& row : rows) {
    ProbeSetup setup = DefaultSetup();
    const float g = 0.4f * kFaint;
    setup.textures["inputTexture"] =
        Texture::FromTexels(8, 1, {{1, 1, 1, 1}, {0, 0, 0, 1}, {0.4f, 0.4f, 0.4f, 0.5f}, {0, 0, 0, 0},
                                   {g, g, g, kFaint}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}});
    setup.floats["Scope"] = row.scope;
    setup.floats["Mask_Source"] = row.maskSource;
    setup.floats["Luma_Key"] = 0.12f;
    SCOPED_TRACE("Scope " + std::to_string(row.scope) + " Mask_Source " + std::to_string(row.maskSource));
    Check({{"vec4(maskAt(vec2(0.0625, 0.5)), maskAt(vec2(0.1875, 0.5)), maskAt(vec2(0.3125, 0.5)), "
            "maskAt(vec2(0.4375, 0.5)))",
            row.want},
           {"vec4(maskAt(vec2(0.5625, 0.5)))", {row.faint, row.faint, row.faint, row.faint}, 1e-6f}},
          setup);
  }
}

TEST_F(PreludeProbe, MemoryAccess) {
  Check(
      {
          {"echoAt(0, vec2(0.5))", {0.1f, 0, 0, 1}},
          {"echoAt(1, vec2(0.5))", {0, 0.2f, 0, 1}},
          {"echoAt(2, vec2(-3.0))", {0, 0, 0.3f, 1}},
          {"echoAt(3, vec2(0.5))", {0.4f, 0.4f, 0, 1}},
          {"echoAt(7, vec2(0.5))", {0.4f, 0.4f, 0, 1}},
          {"echoAt(-1, vec2(0.5))", {0.4f, 0.4f, 0, 1}},
          // stateTex and preTex are 4 x 2 with texel (x, y) holding (x, y, 0, 1).
          {"stateCell(vec2(1.0, 1.0))", {3, 1, 0, 1}},
          {"stateCell(vec2(0.999, 0.0))", {3, 0, 0, 1}},
          {"stateCell(vec2(0.5, 0.5))", {2, 1, 0, 1}},
          {"stateCell(vec2(0.26, 0.49))", {1, 0, 0, 1}},
          {"stateCell(vec2(-1.0, 7.0))", {0, 1, 0, 1}},
          {"stateCell(vec2(1e20, -1e20))", {3, 0, 0, 1}},
          {"preCell(vec2(1.0, 1.0))", {3, 1, 0, 1}},
          {"preCell(vec2(0.3, 0.2))", {1, 0, 0, 1}},
          {"stateAt(vec2(5.0, 5.0))", {3, 1, 0, 1}},
          {"preAt(vec2(-5.0, -5.0))", {0, 0, 0, 1}},
      },
      DefaultSetup());
}

TEST_F(PreludeProbe, GeometryDividesByAtLeastOnePixelRow) {
  struct Row {
    float width, height, aspect, px;
  };
  const Row rows[] = {{8, 0, 8, 1}, {8, 0.5f, 8, 1}, {1920, 1080, 1920.0f / 1080.0f, 1.0f / 1080.0f}};
  for (const Row& row : rows) {
    ProbeSetup setup = DefaultSetup();
    setup.vec2s["resolution"] = {row.width, row.height};
    SCOPED_TRACE("resolution " + std::to_string(row.width) + " x " + std::to_string(row.height));
    Check(
        {
            {"vec4(ASPECT(), PX(), 0.0, 0.0)", {row.aspect, row.px, 0, 0}},
            {"vec4(toP(vec2(0.5, 0.25)), toUV(toP(vec2(0.3, 0.7))))", {0.5f * row.aspect, 0.25f, 0.3f, 0.7f}},
        },
        setup);
  }
  Check(
      {
          {"vec4(rot2(PI * 0.5) * vec2(1.0, 0.0), rot2(PI) * vec2(0.0, 1.0))", {0, 1, 0, -1}},
          {"vec4(rot2(0.3) * vec2(2.0, 1.0), length(rot2(1.1) * vec2(3.0, 4.0)), TAU / PI)",
           {2 * std::cos(0.3f) - std::sin(0.3f), 2 * std::sin(0.3f) + std::cos(0.3f), 5, 2}},
      },
      DefaultSetup());
}

// Each pixel evaluates its functions at four far-apart points of its own.
constexpr const char* kSweepPoints =
    "vec2 sweepPoint(int k) {\n"
    "  float i = gl_FragCoord.x;\n"
    "  if (k == 0) return vec2(i * 0.37, i * 0.11);\n"
    "  if (k == 1) return vec2(-i * 13.1 - 0.5, i * 7.7 + 123.4);\n"
    "  if (k == 2) return vec2(i * 311.7 + 5000.0, -i * 97.3);\n"
    "  return vec2(i * 0.0137 - 1.0, -i * 0.0911);\n"
    "}\n";

std::string SweepMain(const std::string& perPoint) {
  return std::string(kSweepPoints) + "void main() {\n  vec4 r;\n  for (int k = 0; k < 4; ++k) { vec2 p = sweepPoint(k); r[k] = " +
         perPoint + "; }\n  fragColor = r;\n}\n";
}

struct Range {
  float lo = 1e30f, hi = -1e30f;
};

Range RangeOf(const std::vector<Rgba>& pixels) {
  Range r;
  for (const Rgba& px : pixels)
    for (float v : px) {
      r.lo = std::min(r.lo, std::isfinite(v) ? v : -1e30f);
      r.hi = std::max(r.hi, std::isfinite(v) ? v : 1e30f);
    }
  return r;
}

TEST_F(PreludeProbe, HashesAndNoiseStayInTheirRanges) {
  struct Row {
    const char* name;
    const char* perPoint;
    float lo, hi;        // allowed
    float spreadBelow;   // the sweep must reach below this ...
    float spreadAbove;   // ... and above this
  };
  const Row rows[] = {
      {"hash11", "hash11(p.x + p.y)", 0, 1, 0.05f, 0.95f},
      {"hash21", "hash21(p)", 0, 1, 0.05f, 0.95f},
      {"hash22", "(k < 2 ? hash22(p).x : hash22(p).y)", 0, 1, 0.05f, 0.95f},
      {"hash32", "hash32(p)[k % 3]", 0, 1, 0.05f, 0.95f},
      {"vnoise", "vnoise(p)", 0, 1, 0.1f, 0.9f},
      {"fbm2", "fbm2(p)", 0, 1, 0.3f, 0.7f},
      {"snoise", "snoise(vec3(p, p.x * 0.3 - p.y))", -1, 1, -0.5f, 0.5f},
      {"fbm3", "fbm3(vec3(p, p.y * 0.7))", 0, 1, 0.3f, 0.7f},
  };
  constexpr int kWidth = 256;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    std::vector<Rgba> out;
    std::string log;
    ASSERT_TRUE(probe_->Run(SweepMain(row.perPoint), kWidth, DefaultSetup(), &out, &log)) << log;
    const Range r = RangeOf(out);
    EXPECT_GE(r.lo, row.lo);
    EXPECT_LE(r.hi, row.hi);
    EXPECT_LT(r.lo, row.spreadBelow) << "the sweep should cover the range";
    EXPECT_GT(r.hi, row.spreadAbove) << "the sweep should cover the range";
  }
}

// The octaves written out as their definition gives them: amplitude 0.5, halved
// each octave, the point moved between octaves, the sum normalised. A range check
// passes a wrong amplitude or step; this compares the value itself.
TEST_F(PreludeProbe, FractalNoiseIsTheSumOfItsOctaves) {
  const std::string main = std::string(kSweepPoints) +
                           "float fbm2Octaves(vec2 p) {\n"
                           "  float s = 0.0, a = 0.5;\n"
                           "  for (int k = 0; k < 5; ++k) { s += a * vnoise(p); p = rot2(0.5) * p * 2.03 + vec2(11.7); a = a / 2.0; }\n"
                           "  return s / (0.5 + 0.25 + 0.125 + 0.0625 + 0.03125);\n"
                           "}\n"
                           "float fbm3Octaves(vec3 p) {\n"
                           "  float s = 0.0, a = 0.5;\n"
                           "  for (int k = 0; k < 4; ++k) { s += a * snoise(p); p = p * 2.02 + vec3(5.1, 1.7, 9.3); a = a / 2.0; }\n"
                           "  return 0.5 + 0.5 * s / (0.5 + 0.25 + 0.125 + 0.0625);\n"
                           "}\n"
                           "void main() {\n"
                           "  vec2 p = sweepPoint(int(gl_FragCoord.x) % 4);\n"
                           "  vec3 q = vec3(p, p.y * 0.7);\n"
                           "  fragColor = vec4(fbm2(p), fbm2Octaves(p), fbm3(q), fbm3Octaves(q));\n"
                           "}\n";
  std::vector<Rgba> out;
  std::string log;
  ASSERT_TRUE(probe_->Run(main, 64, DefaultSetup(), &out, &log)) << log;
  for (size_t i = 0; i < out.size(); ++i) {
    SCOPED_TRACE(::testing::Message() << "pixel " << i);
    EXPECT_NEAR(out[i][0], out[i][1], 1e-5f) << "fbm2";
    EXPECT_NEAR(out[i][2], out[i][3], 1e-5f) << "fbm3";
  }
}

TEST_F(PreludeProbe, Hash32IsNotAnExtendedHash22) {
  // hash32 mixes with the yxz swizzle, so its first two components must not
  // repeat hash22 of the same point.
  std::vector<Rgba> out;
  std::string log;
  ASSERT_TRUE(probe_->Run(SweepMain("float(hash32(p).xy == hash22(p))"), 64, DefaultSetup(), &out, &log)) << log;
  int same = 0;
  for (const Rgba& px : out)
    for (float v : px) same += v > 0.5f;
  EXPECT_EQ(same, 0);
}

TEST_F(PreludeProbe, NoiseIsContinuous) {
  // Four short lines through the noise, one step of 0.002 per pixel: a wrong
  // simplex corner or lattice offset shows up as a jump between neighbours.
  struct Row {
    const char* name;
    const char* atT;  // value at parameter t on line k
  };
  const Row rows[] = {
      {"snoise", "snoise(vec3(0.31, -2.7, 5.2) * float(k + 1) + t * vec3(0.8, 0.5, 0.33))"},
      {"fbm3", "fbm3(vec3(0.31, -2.7, 5.2) * float(k + 1) + t * vec3(0.33, 0.8, -0.5))"},
      {"fbm2", "fbm2(vec2(12.31, -2.7) * float(k + 1) + t * vec2(0.6, 0.8))"},
      {"vnoise", "vnoise(vec2(-3.3, 40.1) * float(k + 1) + t * vec2(0.8, -0.6))"},
  };
  constexpr int kWidth = 256;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string text = std::string("void main() {\n  float t = floor(gl_FragCoord.x) * 0.002;\n  vec4 r;\n") +
                             "  for (int k = 0; k < 4; ++k) r[k] = " + row.atT + ";\n  fragColor = r;\n}\n";
    std::vector<Rgba> out;
    std::string log;
    ASSERT_TRUE(probe_->Run(text, kWidth, DefaultSetup(), &out, &log)) << log;
    for (int k = 0; k < 4; ++k) {
      float lo = out[0][k], hi = out[0][k], step = 0;
      for (int i = 1; i < kWidth; ++i) {
        step = std::max(step, std::fabs(out[i][k] - out[i - 1][k]));
        lo = std::min(lo, out[i][k]);
        hi = std::max(hi, out[i][k]);
      }
      EXPECT_LT(step, 0.05f) << "line " << k;
      EXPECT_GT(hi - lo, 0.02f) << "line " << k << " should vary";
    }
  }
}

TEST_F(PreludeProbe, HashesAreTheSameInSeparatelyBuiltProgramsAndFrames) {
  const std::vector<std::string> args = {"vec2(0.0)", "vec2(1.5, -2.25)", "vec2(123.456, 789.012)",
                                         "vec2(-4096.5, 17.0)", "gl_FragCoord.xy * 3.7"};
  std::vector<std::string> first, second;
  for (const std::string& a : args) {
    first.push_back("vec4(hash21(" + a + "), hash22(" + a + "), hash11((" + a + ").x))");
  }
  // The second program computes other things first, in another order.
  second.push_back("vec4(fbm2(vec2(time)), snoise(vec3(1.0)), 0.0, 0.0)");
  for (auto it = first.rbegin(); it != first.rend(); ++it) second.push_back(*it);

  ProbeSetup frameA = DefaultSetup();
  ProbeSetup frameB = DefaultSetup();
  frameB.floats["time"] = 37.25f;
  const std::vector<Rgba> a = Evaluate(first, frameA);
  const std::vector<Rgba> b = Evaluate(second, frameB);
  ASSERT_EQ(b.size(), a.size() + 1);
  for (size_t i = 0; i + 1 < args.size(); ++i) {
    // Fixed arguments: same bits wherever they are evaluated.
    const Rgba& later = b[args.size() - i];
    for (int c = 0; c < 4; ++c) EXPECT_EQ(a[i][c], later[c]) << args[i] << " channel " << c;
  }
}

TEST_F(PreludeProbe, SafeMathAtTheEdges) {
  // Plain built-in names: the assembly sends them to the guarded versions.
  const float log1e30 = std::log(1e-30f), log2e30 = std::log2(1e-30f);
  Check(
      {
          // Reversed and equal smoothstep edges.
          {"vec4(smoothstep(0.8, 0.2, 0.2), smoothstep(0.8, 0.2, 0.8), smoothstep(0.8, 0.2, 0.5), "
           "smoothstep(0.8, 0.2, 0.65))",
           {1, 0, 0.5f, 0.15625f}},
          {"vec4(smoothstep(0.5, 0.5, 0.49), smoothstep(0.5, 0.5, 0.5), smoothstep(0.5, 0.5, 0.51), "
           "smoothstep(0.0, 1.0, 0.25))",
           {0, 1, 1, 0.15625f}},
          {"vec4(smoothstep(0.5, 0.5, vec3(0.4, 0.5, 0.6)), 0.0)", {0, 1, 1, 0}},
          {"vec4(smoothstep(vec2(0.0, 1.0), vec2(1.0, 0.0), vec2(0.25)), 0.0, 0.0)", {0.15625f, 0.84375f, 0, 0}},
          {"smoothstep(vec4(0.3), vec4(0.3, 0.3, 0.9, 0.1), vec4(0.3, 0.2, 0.6, 0.2))", {1, 0, 0.5f, 0.5f}},
          {"vec4(smoothstep(vec3(0.2), vec3(0.2), vec3(0.1, 0.2, 0.3)), 0.0)", {0, 1, 1, 0}},
          {"smoothstep(1.0, 0.0, vec4(-1.0, 0.0, 0.75, 2.0))", {1, 1, 0.15625f, 0}},
          // Normalize of zero vectors falls back; of others it is the usual.
          {"vec4(normalize(vec2(0.0)), normalize(vec2(1e-30, 0.0)))", {0, 0, 0, 0}},
          {"vec4(normalize(vec3(0.0)), 0.0)", {0, 0, 1, 0}},
          {"normalize(vec4(0.0))", {0, 0, 0, 0}},
          {"vec4(normalize(vec3(3.0, 0.0, 4.0)), 0.0)", {0.6f, 0, 0.8f, 0}},
          {"normalize(vec4(0.0, -2.0, 0.0, 0.0))", {0, -1, 0, 0}},
          // Square roots of negatives are 0.
          {"vec4(sqrt(-4.0), sqrt(vec2(-0.0001, 16.0)), sqrt(vec3(9.0, -1.0, 0.0)).x)", {0, 0, 4, 3}},
          {"sqrt(vec4(-1.0, 4.0, 0.0, 2.25))", {0, 2, 0, 1.5f}},
          // pow of zero and negatives uses 1e-30.
          {"vec4(pow(0.0, 2.0), pow(-8.0, 2.0), pow(0.0, 0.0), pow(2.0, 3.0))", {0, 0, 1, 8}},
          {"vec4(pow(vec3(-2.0, 0.0, 4.0), vec3(3.0, 0.0, 0.5)), pow(vec2(-1.0, 9.0), vec2(1.0, 0.5)).y)",
           {0, 1, 2, 3}},
          {"pow(vec4(0.0, -1.0, 1.0, 16.0), vec4(1.0, 1.0, 5.0, 0.25))", {0, 0, 1, 2}},
          // log and log2 of zero and negatives.
          {"vec4(log(0.0), log(-1.0), log2(0.0), log2(8.0))", {log1e30, log1e30, log2e30, 3}, 1e-3f},
          {"vec4(log(vec3(0.0, 1.0, -5.0)), 0.0)", {log1e30, 0, log1e30, 0}, 1e-3f},
          {"vec4(log2(vec3(-3.0, 8.0, 0.5)), 0.0)", {log2e30, 3, -1, 0}, 1e-3f},
          // atan of the origin is 0.
          {"vec4(atan(0.0, 0.0), atan(1e-21, -1e-21), atan(1.0, 0.0), atan(0.0, -1.0))", {0, 0, kPi / 2, kPi}, 1e-4f},
          {"vec4(atan(1.0), atan(-1.0, -1.0), atan(-0.5, 1e-22), 0.0)", {kPi / 4, -3 * kPi / 4, -kPi / 2, 0}, 1e-4f},
          // The sqrt inside inversesqrt is not a call of sqrt.
          {"vec4(inversesqrt(4.0), 0.0, 0.0, 0.0)", {0.5f, 0, 0, 0}},
      },
      DefaultSetup());
}

TEST_F(PreludeProbe, UnsupportedOverloadsDoNotCompile) {
  struct Row {
    const char* statement;
    const char* missing;  // the guarded function the driver must complain about
  };
  const Row rows[] = {
      {"log(vec2(1.0))", "fxLog"},
      {"log2(vec4(1.0))", "fxLog2"},
      {"normalize(1.0)", "fxNormalize"},
      {"smoothstep(vec2(0.0), vec2(1.0), vec3(0.5))", "fxSmoothstep"},
      {"pow(vec2(2.0), 2.0)", "fxPow"},
      {"atan(vec2(1.0), vec2(1.0))", "fxAtan"},
      {"atan(vec3(1.0))", "fxAtan"},
  };
  auto probeWith = [](const std::string& statement) {
    return "void main() { fragColor = vec4(0.0); " + statement + "; }\n";
  };
  std::string log;
  // Every supported form in one program, so the failures below are the overloads'.
  ASSERT_TRUE(probe_->Compiles(
      probeWith("log(vec3(1.0)); log2(2.0); normalize(vec4(1.0)); smoothstep(0.0, 1.0, vec3(0.5)); "
                "pow(vec2(2.0), vec2(2.0)); atan(1.0); atan(1.0, 2.0); sqrt(vec3(1.0))"),
      DefaultSetup(), &log))
      << log;
  for (const Row& row : rows) {
    log.clear();
    EXPECT_FALSE(probe_->Compiles(probeWith(row.statement), DefaultSetup(), &log)) << row.statement;
    EXPECT_NE(log.find(row.missing), std::string::npos) << row.statement << "\n" << log;
  }
}

// 8 x 8 field with slopes in every channel; texel (4, 4) is well inside it.
Texture RampField() {
  std::vector<Rgba> texels;
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x)
      texels.push_back({0.3f + 0.08f * x, 0.2f + 0.1f * y, 0.1f * x + 0.05f * y, 0.9f - 0.1f * x});
  return Texture::FromTexels(8, 8, texels);
}

ProbeSetup RampSetup() {
  ProbeSetup setup = DefaultSetup();
  setup.textures["maskField"] = RampField();
  setup.vec2s["fieldTexel"] = {0.125f, 0.125f};
  return setup;
}

constexpr const char* kInside = "vec2(0.5625, 0.5625)";

TEST_F(PreludeProbe, Vol3DLeavesFlatFieldsAndTinyAmountsAlone) {
  ProbeSetup flat = DefaultSetup();
  flat.textures["maskField"] = Texture::Solid({0.7f, 0.6f, 0.99f, 0.4f});
  Check(
      {
          {"vec4(vol3D(vec3(0.2, 0.5, 0.8), vec2(0.5), 1.0), 0.0)", {0.2f, 0.5f, 0.8f, 0}},
          {"vec4(vol3D(vec3(1.0, 0.0, 0.3), vec2(0.01, 0.99), 0.6), 0.0)", {1, 0, 0.3f, 0}},
          {"vol3DPM(vec4(0.1, 0.2, 0.3, 0.5), vec2(0.3, 0.7), 1.0)", {0.1f, 0.2f, 0.3f, 0.5f}},
      },
      flat);

  const std::string col = "vec3(0.2, 0.5, 0.8)";
  Check(
      {
          {"vec4(vol3D(" + col + ", " + kInside + ", 0.001), 0.0)", {0.2f, 0.5f, 0.8f, 0}, 0},
          {"vec4(vol3D(" + col + ", " + kInside + ", 0.0), 0.0)", {0.2f, 0.5f, 0.8f, 0}, 0},
          {"vol3DPM(vec4(0.1, 0.2, 0.3, 0.5), " + std::string(kInside) + ", 0.0005)", {0.1f, 0.2f, 0.3f, 0.5f}},
      },
      RampSetup());

  // The same ramp at full amount does change the colour, so the cases above
  // are not vacuous.
  const std::vector<Rgba> lit = Evaluate({"vec4(vol3D(" + col + ", " + kInside + ", 1.0), 0.0)"}, RampSetup());
  const float change = std::fabs(lit[0][0] - 0.2f) + std::fabs(lit[0][1] - 0.5f) + std::fabs(lit[0][2] - 0.8f);
  EXPECT_GT(change, 0.01f);

  // Outside the subject (r + 0.5 g = 0) the input comes back.
  ProbeSetup outside = RampSetup();
  std::vector<Rgba> texels;
  for (int i = 0; i < 64; ++i) texels.push_back({0, 0, 0.01f * i, 0.015f * i});
  outside.textures["maskField"] = Texture::FromTexels(8, 8, texels);
  Check({{"vec4(vol3D(" + col + ", " + kInside + ", 1.0), 0.0)", {0.2f, 0.5f, 0.8f, 0}}}, outside);
}

TEST_F(PreludeProbe, Make3DPMWithoutReliefEdgeOrShadowKeepsTheEffect) {
  std::vector<Expect> table;
  const Rgba colours[] = {{0.2f, 0.3f, 0.1f, 0.5f}, {0.9f, 0.6f, 0.3f, 1.0f}, {0, 0, 0, 0}, {0.02f, 0.01f, 0, 0.05f}};
  for (const Rgba& c : colours) {
    const std::string fx = "vec4(" + std::to_string(c[0]) + ", " + std::to_string(c[1]) + ", " +
                           std::to_string(c[2]) + ", " + std::to_string(c[3]) + ")";
    table.push_back({"make3DPM(" + fx + ", " + kInside + ", 0.0, 0.0, 0.0)", c});
  }
  Check(table, RampSetup());
}

TEST_F(PreludeProbe, Make3DPMWithoutEdgeOrShadowKeepsCoverage) {
  // Relief lights the colour but neither tube (edge 0.001) nor shadow (0) adds coverage.
  const std::vector<Rgba> got = Evaluate(
      {"make3DPM(vec4(0.2, 0.3, 0.1, 0.5), " + std::string(kInside) + ", 1.0, 0.001, 0.0)",
       "make3DPM(vec4(0.9, 0.6, 0.3, 1.0), " + std::string(kInside) + ", 0.5, 0.0, 0.0)"},
      RampSetup());
  EXPECT_NEAR(got[0][3], 0.5f, 1e-6f);
  EXPECT_NEAR(got[1][3], 1.0f, 1e-6f);
  for (const Rgba& px : got)
    for (int c = 0; c < 3; ++c) EXPECT_LE(px[c], px[3] + 1e-6f);
  EXPECT_GT(std::fabs(got[0][0] - 0.2f) + std::fabs(got[0][1] - 0.3f) + std::fabs(got[0][2] - 0.1f), 0.01f)
      << "full relief should light the colour";
}

TEST_F(PreludeProbe, Make3DPMShadowOnlyNextToTheSubject) {
  ProbeSetup far = DefaultSetup();
  far.textures["maskField"] = Texture::Solid({0, 0, 0, 0});
  Check({{"make3DPM(vec4(0.0), vec2(0.5), 0.9, 0.6, 0.7)", {0, 0, 0, 0}}}, far);

  ProbeSetup subject = DefaultSetup();
  subject.textures["maskField"] = Texture::Solid({1, 1, 1, 0.5f});
  Check(
      {
          {"make3DPM(vec4(0.0), vec2(0.5), 0.9, 0.0, 1.0)", {0, 0, 0, 0.9f}},
          {"make3DPM(vec4(0.0), vec2(0.5), 0.9, 0.0, 0.5)", {0, 0, 0, 0.45f}},
          {"make3DPM(vec4(0.0), vec2(0.5), 0.9, 0.0, 3.0)", {0, 0, 0, 0.9f}},
          {"make3DPM(vec4(0.0), vec2(0.5), 0.9, 0.0, 0.0)", {0, 0, 0, 0}},
      },
      subject);
}

// Saturated colours lit over a lumpy field: both looks must hand back valid
// premultiplied colour (every channel within 0..alpha), whatever the slopes.
TEST_F(PreludeProbe, LitLooksKeepSaturatedColoursPremultiplied) {
  ProbeSetup lumpy = DefaultSetup();
  std::vector<Rgba> texels;
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) {
      auto h = [&](float k) {
        return std::fabs(std::fmod(std::sin(x * 12.9898f + y * 78.233f + k) * 43758.5453f, 1.0f));
      };
      texels.push_back({h(0.0f), h(1.0f), h(2.0f), h(3.0f)});
    }
  lumpy.textures["maskField"] = Texture::FromTexels(8, 8, texels);
  lumpy.vec2s["fieldTexel"] = {0.125f, 0.125f};
  // One program evaluates every case from its pixel's column (a case per
  // branch would make a program too large to compile quickly): five saturated
  // colours, three coverages, nine places; vol3DPM first, then make3DPM.
  const std::string probe = R"GLSL(
vec4 probeCase(int i) {
  vec3 colours[5] = vec3[5](vec3(1.0, 0.0, 0.0), vec3(0.0, 1.0, 0.0), vec3(0.0, 0.0, 1.0),
                            vec3(1.0, 1.0, 0.0), vec3(1.0, 0.0, 1.0));
  float coverage[3] = float[3](1.0, 0.6, 0.2);
  int k = i % 135;
  float a = coverage[(k / 5) % 3];
  vec4 pm = vec4(colours[k % 5] * a, a);
  float p = float(k / 15);
  vec2 at = vec2(0.2 + 0.075 * p, 0.8 - 0.07 * p);
  return i < 135 ? vol3DPM(pm, at, 1.0) : make3DPM(pm, at, 0.9, 0.6, 0.7);
}
void main() { fragColor = probeCase(int(gl_FragCoord.x)); }
)GLSL";
  std::vector<Rgba> got;
  std::string log;
  ASSERT_TRUE(probe_->Run(probe, 270, lumpy, &got, &log)) << log;
  auto describe = [](size_t i) {
    return std::string(i < 135 ? "vol3DPM" : "make3DPM") + " case " + std::to_string(i % 135);
  };
  for (size_t i = 0; i < got.size(); ++i) {
    const Rgba& px = got[i];
    EXPECT_TRUE(px[3] >= 0.0f && px[3] <= 1.0f) << describe(i) << " alpha " << px[3];
    for (int c = 0; c < 3; ++c)
      EXPECT_TRUE(px[c] >= 0.0f && px[c] <= px[3] + 1e-6f)
          << describe(i) << "\n  channel " << c << " " << px[c] << " alpha " << px[3];
  }
}

}  // namespace
}  // namespace zprobe
