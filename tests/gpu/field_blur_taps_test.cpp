// The field blur reads each texel it needs once, by index, instead of one
// filtered read per kernel tap; on the same field it must give what the
// straightforward blur gives, in both directions, up to the borders.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "ffgl/GlShader.h"
#include "ffgl/ScreenQuad.h"
#include "framework/shaders/AuxiliaryVertex.h"
#include "framework/shaders/FieldPrograms.h"
#include "host/GlContext.h"
#include "pipeline/PassDraw.h"
#include "pipeline/RenderTarget.h"
#include "tests/gpu/ReferenceFieldBlurText.h"

namespace {

// Why this tolerance: every tap of the blur sits on a texel centre, where a
// filtered read is the texel itself; the filtered read's coordinate comes from
// the interpolated uv and is off the centre by float rounding only (about 1e-5
// of a texel on these grids), which mixes in at most that fraction of a
// neighbour's value (field values lie in 0..1). The results are written to
// 32-bit float targets here, so 1e-4 shows any wrong tap, weight or clamp
// (those move values by 1e-2 or more on this field) and nothing else.
constexpr float kTolerance = 1e-4f;

// Fields with structure at every scale the kernels see, hard steps at the
// borders, and channels that differ so a wrong channel shows.
std::vector<float> CraftedField(int w, int h) {
  std::vector<float> texels(static_cast<size_t>(w) * h * 4);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      float* t = &texels[(static_cast<size_t>(y) * w + x) * 4];
      const unsigned hash = (static_cast<unsigned>(x) * 73856093u) ^ (static_cast<unsigned>(y) * 19349663u);
      t[0] = (x < 3 || y >= h - 2) ? 1.0f : static_cast<float>(hash % 1000u) / 999.0f;
      t[1] = 0.5f + 0.5f * std::sin(0.7f * x + 1.3f * y);
      t[2] = (x + y) % 7 < 3 ? 0.9f : 0.1f;
      t[3] = static_cast<float>((hash >> 10) % 100u) / 99.0f;
    }
  }
  return texels;
}

std::vector<float> Blur(const ffglex::GlProgram& program, const zyk::RenderTarget& src, const ffglex::ScreenQuad& quad,
                        int passIndex) {
  zyk::RenderTarget out;
  EXPECT_TRUE(out.Make(src.width(), src.height(), GL_RGBA32F));
  const ffglex::TextureName tex[] = {src.texture()};
  zyk::DrawPass(out, program, tex, quad, [&](const ffglex::GlProgram& p) {
    p.SetInt("src", 0);
    if (passIndex == 0)
      p.SetVec2("dir", 1.0f / static_cast<float>(src.width()), 0.0f);
    else
      p.SetVec2("dir", 0.0f, 1.0f / static_cast<float>(src.height()));
    p.SetFloat("passIndex", static_cast<float>(passIndex));
  });
  std::vector<float> texels(static_cast<size_t>(src.width()) * src.height() * 4);
  glBindTexture(GL_TEXTURE_2D, out.texture().id);
  glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_FLOAT, texels.data());
  glBindTexture(GL_TEXTURE_2D, 0);
  out.Release();
  return texels;
}

TEST(FieldBlurTaps, MatchesTheStraightforwardBlurInBothDirections) {
  std::string error;
  auto context = zhost::GlContext::Create(&error);
  ASSERT_TRUE(context) << error;
  ffglex::ScreenQuad quad;
  ASSERT_TRUE(quad.Initialise());
  ffglex::GlProgram production, reference;
  ASSERT_TRUE(production.Compile(zyk::kAuxiliaryVS, zyk::kFieldBlurFS));
  ASSERT_TRUE(reference.Compile(zyk::kAuxiliaryVS, ztest::kReferenceFieldBlurFS));

  struct Size {
    int w, h;
  };
  // A small grid, the real width at the smallest height, and one narrower than
  // the wide kernel (21 texels each way), where every tap clamps.
  for (const Size size : {Size{64, 40}, Size{480, 16}, Size{17, 30}}) {
    zyk::RenderTarget src;
    ASSERT_TRUE(src.Make(size.w, size.h, GL_RGBA16F));
    const std::vector<float> field = CraftedField(size.w, size.h);
    glBindTexture(GL_TEXTURE_2D, src.texture().id);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, size.w, size.h, GL_RGBA, GL_FLOAT, field.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    for (int pass = 0; pass < 2; ++pass) {
      const std::vector<float> got = Blur(production, src, quad, pass);
      const std::vector<float> want = Blur(reference, src, quad, pass);
      float worst = 0.0f;
      size_t worstAt = 0;
      for (size_t i = 0; i < got.size(); ++i) {
        const float d = std::fabs(got[i] - want[i]);
        if (!(d <= worst)) {
          worst = d;
          worstAt = i;
        }
      }
      EXPECT_LE(worst, kTolerance) << size.w << " x " << size.h << " pass " << pass << " texel ("
                                   << (worstAt / 4) % size.w << ", " << (worstAt / 4) / size.w << ") channel "
                                   << worstAt % 4 << ": " << got[worstAt] << " against " << want[worstAt];
    }
    src.Release();
  }
  production.Release();
  reference.Release();
  quad.Release();
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

}  // namespace
