// The body physics reads its flow window and neighbour spread from pre-pass
// targets one texel wider than the grid. It must give what the straightforward
// program (every window position reading the mask field itself) gives, texel
// for texel, stepping from the same state in every frame of a run in which the
// body moves, the spring swings and structure sits on the border.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "fields/BodyPhysics.h"
#include "ffgl/ScreenQuad.h"
#include "framework/shaders/PhysicsPrograms.h"
#include "host/GlContext.h"
#include "pipeline/FrameContext.h"
#include "pipeline/RenderTarget.h"
#include "tests/gpu/ReferencePhysicsText.h"

namespace {

constexpr int kW = 64, kH = 40;

// Why this tolerance: each frame both versions step from the same state, so
// they differ only in where float32 rounding happens: a filtered read of
// pre-computed differences against the difference of filtered reads (about
// 1e-7 of the signal; the wider targets move the filter weights by a float
// rounding too), and texel-centre reads by index against filtered reads
// whose coordinate is a float-rounding away from the centre. The targets are
// 16-bit floats (11 significant bits), and the driver may round either of two
// nearly equal results to neighbouring half floats, so a value may move by a
// step of its last bit, 2^-11 of it; the spring velocity takes the new body
// velocity times 3 x inertia, so a difference there arrives 3 x inertia times
// over. Two steps of the value, the spring velocity's share of the
// largest body velocity, and a floor of 1e-4 for values near 0 bound that; a
// changed formula, window, weight or border texel moves values by 1e-2 or more.
constexpr float kRelTolerance = 2.0f / 2048.0f;
constexpr float kAbsTolerance = 1e-4f;
constexpr float kHalfStep = 1.0f / 2048.0f;

// A soft disc of mask with a striped luma texture, centred at (cx, cy) texels,
// and a hard vertical edge two texels from the left border that never moves.
std::vector<float> MaskFieldFrame(float cx, float cy) {
  std::vector<float> texels(static_cast<size_t>(kW) * kH * 4);
  for (int y = 0; y < kH; ++y) {
    for (int x = 0; x < kW; ++x) {
      const float dx = x + 0.5f - cx, dy = y + 0.5f - cy;
      const float r = std::sqrt(dx * dx + dy * dy);
      float soft = std::clamp((9.0f - r) / 4.0f, 0.0f, 1.0f);
      if (x < 2) soft = 1.0f;
      const float luma = soft * (0.5f + 0.3f * std::sin(0.9f * dx + 0.4f * dy));
      float* t = &texels[(static_cast<size_t>(y) * kW + x) * 4];
      t[0] = soft;
      t[1] = soft;
      t[2] = soft * 0.8f;
      t[3] = luma;
    }
  }
  return texels;
}

std::vector<float> ReadBack(ffglex::TextureName texture) {
  std::vector<float> out(static_cast<size_t>(kW) * kH * 4);
  glBindTexture(GL_TEXTURE_2D, texture.id);
  glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_FLOAT, out.data());
  glBindTexture(GL_TEXTURE_2D, 0);
  return out;
}

struct Difference {
  float worstExcess = 0.0f;  // largest |a - b| beyond the tolerance; 0 when all within
  int worstX = -1, worstY = -1, worstChannel = -1;
  float a = 0.0f, b = 0.0f;
  float largestMagnitude = 0.0f;
};

// spreadRG: the extra absolute allowance of channels r and g.
Difference Compare(const std::vector<float>& a, const std::vector<float>& b, float spreadRG) {
  Difference d;
  for (size_t i = 0; i < a.size(); ++i) {
    const float m = std::max(std::fabs(a[i]), std::fabs(b[i]));
    d.largestMagnitude = std::max(d.largestMagnitude, m);
    const float allowed = kAbsTolerance + kRelTolerance * m + (i % 4 < 2 ? spreadRG : 0.0f);
    const float excess = std::fabs(a[i] - b[i]) - allowed;
    if (!(excess <= d.worstExcess)) {
      d.worstExcess = std::isfinite(excess) ? excess : 1e30f;
      d.worstX = static_cast<int>((i / 4) % kW);
      d.worstY = static_cast<int>((i / 4) / kW);
      d.worstChannel = static_cast<int>(i % 4);
      d.a = a[i];
      d.b = b[i];
    }
  }
  return d;
}

class PhysicsSignalPrePass : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    context_ = zhost::GlContext::Create(&error);
    ASSERT_TRUE(context_) << error;
    ASSERT_TRUE(quad_.Initialise());
    reference_.OverrideFragmentForTesting(ztest::kReferencePhysicsFS);
    ASSERT_TRUE(split_.Initialise());
    ASSERT_TRUE(reference_.Initialise());
    ASSERT_TRUE(split_.MakeTargets(kW, kH));
    ASSERT_TRUE(reference_.MakeTargets(kW, kH));
    ASSERT_TRUE(field_.Make(kW, kH, GL_RGBA16F));
  }
  void TearDown() override {
    split_.Release();
    reference_.Release();
    field_.Release();
    quad_.Release();
  }

  void Upload(const std::vector<float>& texels) {
    glBindTexture(GL_TEXTURE_2D, field_.texture().id);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, kW, kH, GL_RGBA, GL_FLOAT, texels.data());
    glBindTexture(GL_TEXTURE_2D, 0);
  }

  std::unique_ptr<zhost::GlContext> context_;
  ffglex::ScreenQuad quad_;
  zyk::BodyPhysics split_, reference_;
  zyk::RenderTarget field_;
};

TEST_F(PhysicsSignalPrePass, MatchesTheDirectProgramInEveryTexelOverMovingFrames) {
  zyk::FrameContext ctx;
  ctx.quad = &quad_;
  ctx.fieldWidth = kW;
  ctx.fieldHeight = kH;
  ctx.fieldTexelX = 1.0f / kW;
  ctx.fieldTexelY = 1.0f / kH;
  ctx.maskField = field_.texture();

  // The pre-pass runs once its programs and targets are ready (a program may be
  // built a few frames late): step until it does, then start both over, so
  // that every compared frame is drawn through it.
  Upload(MaskFieldFrame(8.0f, 6.0f));
  ctx.dt = 1.0f / 60.0f;
  for (int i = 0; i < 200 && split_.PrePassSteps() == 0; ++i) split_.Run(ctx, 1.0f);
  ASSERT_GT(split_.PrePassSteps(), 0u) << "the pre-pass never ran";
  ASSERT_TRUE(split_.MakeTargets(kW, kH));

  float largestVelocity = 0.0f, largestDisplacement = 0.0f;
  std::vector<float> physRef, springRef;
  // The disc starts near the bottom-left corner, crosses the grid diagonally,
  // stops, then runs into the right border; the interval changes on the way.
  for (int frame = 0; frame < 14; ++frame) {
    const int step = std::min(frame, 10);
    const float cx = std::min(8.0f + 2.5f * step + (frame >= 12 ? 30.0f : 0.0f), 70.0f);
    const float cy = 6.0f + 1.5f * step;
    Upload(MaskFieldFrame(cx, cy));
    ctx.dt = frame % 3 == 2 ? 1.0f / 30.0f : 1.0f / 60.0f;
    const float inertia = frame < 9 ? 1.0f : 2.0f;
    // Both step from the state the straightforward program reached.
    if (frame > 0) {
      split_.LoadNewestForTesting(physRef.data(), springRef.data());
      reference_.LoadNewestForTesting(physRef.data(), springRef.data());
    }
    const uint32_t prePassBefore = split_.PrePassSteps();
    split_.Run(ctx, inertia);
    reference_.Run(ctx, inertia);
    ASSERT_EQ(split_.PrePassSteps(), prePassBefore + 1) << "frame " << frame << " did not read the pre-pass";
    ASSERT_EQ(reference_.PrePassSteps(), 0u) << "the straightforward program read the pre-pass";

    const std::vector<float> phys = ReadBack(split_.Newest());
    physRef = ReadBack(reference_.Newest());
    const std::vector<float> spring = ReadBack(split_.NewestSpringVelocity());
    springRef = ReadBack(reference_.NewestSpringVelocity());
    float frameVelocity = 0.0f;
    for (size_t i = 0; i < physRef.size(); i += 4)
      frameVelocity = std::max({frameVelocity, std::fabs(physRef[i]), std::fabs(physRef[i + 1])});
    const float springSpread = 3.0f * inertia * 2.0f * kHalfStep * frameVelocity;
    for (const auto& [name, got, want, spread] : {std::make_tuple("physics", &phys, &physRef, 0.0f),
                                                  std::make_tuple("spring velocity", &spring, &springRef, springSpread)}) {
      const Difference d = Compare(*got, *want, spread);
      EXPECT_EQ(d.worstExcess, 0.0f) << name << " frame " << frame << " texel (" << d.worstX << ", " << d.worstY
                                     << ") channel " << d.worstChannel << ": " << d.a << " against " << d.b;
    }
    for (size_t i = 0; i < physRef.size(); i += 4) {
      largestVelocity = std::max({largestVelocity, std::fabs(physRef[i]), std::fabs(physRef[i + 1])});
      largestDisplacement = std::max({largestDisplacement, std::fabs(physRef[i + 2]), std::fabs(physRef[i + 3])});
    }
  }
  // The comparison means something only if the run moved the body and the spring.
  EXPECT_GT(largestVelocity, 0.3f);
  EXPECT_GT(largestDisplacement, 0.002f);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// The one-draw physics is joined from the parts it shares with the step; the
// joined text must still be the reference, character for character, so that
// the comparison above vouches for both programs.
TEST(PhysicsTexts, TheJoinedOneDrawProgramIsTheReference) {
  EXPECT_STREQ(zyk::kPhysicsFS, ztest::kReferencePhysicsFS);
}

}  // namespace
