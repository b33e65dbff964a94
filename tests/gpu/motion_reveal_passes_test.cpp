// The reveal marks each changed texel once and counts the marks of each 3 x 3
// block in a second pass; over frames of changing pictures its trail must be
// what the straightforward one-pass reveal makes from the same copies and the
// same history, texel for texel.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "ffgl/GlShader.h"
#include "ffgl/ScreenQuad.h"
#include "fields/MotionField.h"
#include "ffgl/ProgramBuilder.h"
#include "fields/MotionReveal.h"
#include "framework/shaders/AuxiliaryVertex.h"
#include "host/GlContext.h"
#include "pipeline/FrameContext.h"
#include "pipeline/PassDraw.h"
#include "pipeline/RenderTarget.h"
#include "tests/gpu/ReferenceRevealText.h"

namespace {

// Why no tolerance: both sides write 8-bit targets from the same 8-bit copies.
// Every read of the straightforward reveal sits on a texel centre, where a
// filtered read is the texel itself, so each change mark is the same
// comparison of the same numbers, the count is a sum of whole numbers, and the
// trail is the same arithmetic on the same history texels.
constexpr int kTolerance = 0;

std::vector<uint8_t> ReadBytes(ffglex::TextureName texture, int32_t width, int32_t height) {
  std::vector<uint8_t> bytes(static_cast<size_t>(width) * height * 4);
  glBindTexture(GL_TEXTURE_2D, texture.id);
  glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, bytes.data());
  glBindTexture(GL_TEXTURE_2D, 0);
  return bytes;
}

void Upload(const zyk::RenderTarget& t, const std::vector<uint8_t>& bytes) {
  glBindTexture(GL_TEXTURE_2D, t.texture().id);
  glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, t.width(), t.height(), GL_RGBA, GL_UNSIGNED_BYTE, bytes.data());
  glBindTexture(GL_TEXTURE_2D, 0);
}

// A premultiplied picture: a textured background, a block that moves with the
// frame, and scattered texels whose luma or alpha steps by a few levels either
// side of every threshold the tests use (0.03 .. 0.14 is 8 .. 36 levels).
std::vector<uint8_t> Picture(int w, int h, int frame) {
  std::vector<uint8_t> bytes(static_cast<size_t>(w) * h * 4);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      uint8_t* t = &bytes[(static_cast<size_t>(y) * w + x) * 4];
      const unsigned hash = (static_cast<unsigned>(x) * 73856093u) ^ (static_cast<unsigned>(y) * 19349663u);
      int g = 60 + static_cast<int>(hash % 120u);
      int a = 255;
      const int bx = 3 + 2 * frame;
      if (x >= bx && x < bx + 7 && y >= 2 && y < h - 3) g = 230;
      // Steps of 6 .. 40 levels, different texels each frame.
      const unsigned pick = (hash >> 7) + static_cast<unsigned>(frame) * 2654435761u;
      if (pick % 5u == 0u) g += 6 + static_cast<int>((pick >> 4) % 35u);
      if (pick % 11u == 0u) a = 255 - static_cast<int>(8 + (pick >> 9) % 40u);
      if (g > 255) g = 255;
      const int premul = g * a / 255;
      t[0] = static_cast<uint8_t>(premul);
      t[1] = static_cast<uint8_t>(premul * 3 / 4);
      t[2] = static_cast<uint8_t>(premul / 2);
      t[3] = static_cast<uint8_t>(a);
    }
  }
  return bytes;
}

TEST(MotionRevealPasses, MatchTheStraightforwardRevealFrameAfterFrame) {
  std::string error;
  auto context = zhost::GlContext::Create(&error);
  ASSERT_TRUE(context) << error;
  ffglex::ScreenQuad quad;
  ASSERT_TRUE(quad.Initialise());
  ffglex::GlProgram reference;
  ASSERT_TRUE(reference.Compile(zyk::kAuxiliaryVS, ztest::kReferenceRevealFS));

  struct Case {
    int w, h;
    float sens, motionDecay;
  };
  // The default sensitivity; both ends of the threshold's range; a picture
  // narrower and lower than the trail's reach, where every read clamps.
  const Case cases[] = {{61, 37, 0.6f, 0.92f}, {40, 24, 0.0f, 0.5f}, {40, 24, 1.0f, 0.999f}, {3, 2, 0.6f, 0.92f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + " x " + std::to_string(c.h) + ", sens " + std::to_string(c.sens));
    zyk::RenderTarget copies[2], expected;
    ASSERT_TRUE(copies[0].Make(c.w, c.h, GL_RGBA8));
    ASSERT_TRUE(copies[1].Make(c.w, c.h, GL_RGBA8));
    ASSERT_TRUE(expected.Make(c.w, c.h, GL_RGBA8));
    ffglex::ProgramBuilder builder;  // not initialised: both programs built at once
    zyk::MotionReveal reveal(builder);
    ASSERT_TRUE(reveal.Prepare(c.w, c.h));
    zyk::FrameContext ctx;
    ctx.quad = &quad;
    ctx.params.motionSens = {c.sens, true};
    ctx.params.motionDecay = {c.motionDecay, true};
    ctx.dtPrev = 1.0f / 30.0f;
    const float thr = 0.14f - 0.11f * c.sens;
    const float decay = zyk::MotionField::Decay(c.motionDecay, ctx.dtPrev);
    Upload(copies[0], Picture(c.w, c.h, 0));
    constexpr int kFrames = 6;
    for (int f = 1; f <= kFrames; ++f) {
      const zyk::RenderTarget& cur = copies[f % 2];
      const zyk::RenderTarget& prev = copies[(f + 1) % 2];
      Upload(cur, Picture(c.w, c.h, f));
      // The straightforward reveal on the same copies and the same history.
      const ffglex::TextureName tex[] = {cur.texture(), prev.texture(), reveal.Newest()};
      zyk::DrawPass(expected, reference, tex, quad, [&](const ffglex::GlProgram& p) {
        p.SetInt("curTex", 0);
        p.SetInt("prevTex", 1);
        p.SetInt("histTex", 2);
        p.SetVec2("texel", 1.0f / static_cast<float>(c.w), 1.0f / static_cast<float>(c.h));
        p.SetFloat("thr", thr);
        p.SetFloat("decay", decay);
        p.SetFloat("warm", f > 2 ? 1.0f : 0.0f);  // the reveal's own two warm-up frames
      });
      reveal.Run(ctx, cur.texture(), prev.texture(), 0);
      EXPECT_EQ(reveal.ChangePasses(), f) << "the two-pass reveal drew the frame";
      const std::vector<uint8_t> a = ReadBytes(reveal.Newest(), c.w, c.h),
                                 b = ReadBytes(expected.texture(), c.w, c.h);
      int worst = 0;
      size_t worstAt = 0, changed = 0;
      for (size_t i = 0; i < a.size(); ++i) {
        const int d = std::abs(static_cast<int>(a[i]) - static_cast<int>(b[i]));
        if (d > worst) {
          worst = d;
          worstAt = i;
        }
        if (i % 4 == 1 && b[i] > 0) ++changed;
      }
      EXPECT_LE(worst, kTolerance) << "frame " << f << " texel (" << (worstAt / 4) % c.w << ", "
                                   << (worstAt / 4) / c.w << ") channel " << worstAt % 4 << ": "
                                   << int(a[worstAt]) << " against " << int(b[worstAt]);
      // The comparison means something: after the warm-up some texels count as moving.
      if (f > 2 && c.w > 10) {
        EXPECT_GT(changed, 0u) << "frame " << f;
      }
    }
    reveal.Release();
    copies[0].Release();
    copies[1].Release();
    expected.Release();
  }
  reference.Release();
  quad.Release();
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

}  // namespace
