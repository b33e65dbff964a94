#include <gtest/gtest.h>

#include <cstring>

#include "tools/render/Scene.h"

namespace zrender {
namespace {

struct Coverage {
  double opaque = 0, transparent = 0;  // fractions of the picture
  bool premultiplied = true;
};

Coverage Measure(const Image& img) {
  Coverage c;
  const size_t n = img.rgba.size() / 4;
  for (size_t i = 0; i < n; ++i) {
    const uint8_t* p = &img.rgba[i * 4];
    if (p[3] == 255) c.opaque += 1;
    if (p[3] == 0) c.transparent += 1;
    if (p[0] > p[3] || p[1] > p[3] || p[2] > p[3]) c.premultiplied = false;
  }
  c.opaque /= n;
  c.transparent /= n;
  return c;
}

size_t DifferentPixels(const Image& a, const Image& b) {
  size_t d = 0;
  for (size_t i = 0; i < a.rgba.size(); i += 4)
    if (std::memcmp(&a.rgba[i], &b.rgba[i], 4) != 0) ++d;
  return d;
}

TEST(SceneTest, SameTimeGivesTheSamePicture) {
  for (SceneKind kind : {SceneKind::kFigure, SceneKind::kFullFrame})
    for (double t : {0.0, 1.0 / 30, 2.9, 100.0}) {
      const Image a = RenderScene(kind, 96, 54, t);
      const Image b = RenderScene(kind, 96, 54, t);
      ASSERT_EQ(a.rgba.size(), 96u * 54 * 4);
      EXPECT_EQ(a.rgba, b.rgba) << SceneKindName(kind) << " at " << t;
    }
}

TEST(SceneTest, PicturesMoveFromFrameToFrame) {
  for (SceneKind kind : {SceneKind::kFigure, SceneKind::kFullFrame}) {
    const Image a = RenderScene(kind, 160, 90, 1.0);
    const Image b = RenderScene(kind, 160, 90, 1.0 + 1.0 / 30);
    EXPECT_GT(DifferentPixels(a, b), 100u) << SceneKindName(kind);
  }
}

TEST(SceneTest, FigureIsAKeyedSubjectOnTransparency) {
  for (double t : {0.0, 1.3, 2.9, 5.0, 7.7}) {
    const Image img = RenderScene(SceneKind::kFigure, 160, 90, t);
    const Coverage c = Measure(img);
    EXPECT_TRUE(c.premultiplied) << t;
    EXPECT_GT(c.transparent, 0.6) << t;
    EXPECT_GT(c.opaque, 0.02) << "a solid body at " << t;
    EXPECT_LT(c.opaque, 0.3) << t;
    // Soft edges: some partly covered pixels.
    EXPECT_LT(c.opaque + c.transparent, 1.0) << t;
    // The corners are background.
    EXPECT_EQ(img.Pixel(0, 0)[3], 0);
    EXPECT_EQ(img.Pixel(159, 89)[3], 0);
  }
}

TEST(SceneTest, FullFrameIsOpaqueEverywhere) {
  const Image img = RenderScene(SceneKind::kFullFrame, 160, 90, 3.0);
  const Coverage c = Measure(img);
  EXPECT_DOUBLE_EQ(c.opaque, 1.0);
  EXPECT_TRUE(c.premultiplied);
}

TEST(SceneTest, FigureHasTextureAndBothSidesOfTheKey) {
  // Clothes carry patterns: the body shows both dark and light luma, so a
  // threshold key cuts through it rather than filling it.
  const Image img = RenderScene(SceneKind::kFigure, 320, 180, 1.0);
  int dark = 0, light = 0;
  for (size_t i = 0; i < img.rgba.size(); i += 4) {
    if (img.rgba[i + 3] != 255) continue;
    const double luma = 0.2126 * img.rgba[i] + 0.7152 * img.rgba[i + 1] + 0.0722 * img.rgba[i + 2];
    if (luma < 100) ++dark;
    if (luma > 160) ++light;
  }
  EXPECT_GT(dark, 500);
  EXPECT_GT(light, 500);
}

TEST(SceneTest, LayoutDoesNotDependOnResolution) {
  for (double t : {0.5, 2.9}) {
    const Coverage small = Measure(RenderScene(SceneKind::kFigure, 160, 90, t));
    const Coverage large = Measure(RenderScene(SceneKind::kFigure, 480, 270, t));
    EXPECT_NEAR(small.opaque, large.opaque, 0.2 * large.opaque) << t;
  }
}

TEST(SceneTest, ToleratesTinyAndOddSizes) {
  for (auto s : {std::pair<int, int>{1, 1}, {3, 200}, {200, 3}}) {
    const Image img = RenderScene(SceneKind::kFullFrame, s.first, s.second, 1.0);
    EXPECT_EQ(img.rgba.size(), static_cast<size_t>(s.first) * s.second * 4);
  }
}

TEST(SceneTest, ParsesSceneNames) {
  SceneKind k;
  EXPECT_TRUE(ParseSceneKind("figure", &k));
  EXPECT_EQ(k, SceneKind::kFigure);
  EXPECT_TRUE(ParseSceneKind("fullframe", &k));
  EXPECT_EQ(k, SceneKind::kFullFrame);
  EXPECT_FALSE(ParseSceneKind("Figure", &k));
  EXPECT_FALSE(ParseSceneKind("", &k));
}

}  // namespace
}  // namespace zrender
