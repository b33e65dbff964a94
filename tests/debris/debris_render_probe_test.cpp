// The debris atlas and render programs on crafted piece state, drawn on the GL
// driver with the passes' own draw calls. Expected values are worked out here
// from the shading formulas; pictures are 64 x 36 unless a case needs another.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

#include "framework/shaders/DebrisRenderProgram.h"
#include "tests/debris/DebrisHash.h"
#include "tests/debris/DebrisPassHarness.h"
#include "tests/debris/ReferenceDebrisRenderText.h"

namespace zdebris {
namespace {

constexpr int kW = 64, kH = 36;
constexpr float kAspect = float(kW) / float(kH);
constexpr float kPx = 1.0f / kH;  // one pixel in frame heights
constexpr float kPi = 3.14159265f;
const Rgba kClear = {0, 0, 0, 0};
const Rgba kOpaqueBlack = {0, 0, 0, 1};

float Mix(float a, float b, float t) { return a + (b - a) * t; }

// A piece centred on pixel (px, py) of a kW x kH picture, alive, at rest, size in pixels.
Piece AtPixel(float px, float py, float sizePx) {
  Piece p;
  p.x = (px + 0.5f) / kW;
  p.y = (py + 0.5f) / kH;
  p.life = 1.0f;
  p.size = sizePx * kPx;
  return p;
}

Texture Solid(int w, int h, const Rgba& c) {
  return PictureOf(w, h, [&](int, int) { return c; });
}

RenderCase ClearCase(int shape) {
  RenderCase c;
  c.effect = Solid(kW, kH, kClear);
  c.atlas = TileAtlas(std::vector<Rgba>(96, kOpaqueBlack));
  c.look = PlainLook(shape);
  return c;
}

// The first 1/15-second slot from `from` in which piece i of a digital block shows.
float ShowingTime(int i, int from = 0) {
  for (int s = from;; ++s)
    if (H21(float(i), float(s)) > 0.25f) return (float(s) + 0.5f) / 15.0f;
}

void ExpectValid(const Frame& f, const std::string& what) {
  int bad = 0;
  for (int y = 0; y < f.height; ++y)
    for (int x = 0; x < f.width; ++x) {
      const Rgba& c = f.At(x, y);
      bool ok = true;
      for (float v : c) ok = ok && std::isfinite(v);
      ok = ok && c[3] >= 0 && c[3] <= 1;
      for (int k = 0; k < 3; ++k) ok = ok && c[k] >= 0 && c[k] <= c[3] + 1e-6f;
      if (!ok && bad++ < 3)
        ADD_FAILURE() << what << ": pixel " << x << "," << y << " = " << c[0] << " " << c[1] << " " << c[2] << " "
                      << c[3];
    }
}

void ExpectPixel(const Frame& f, int x, int y, const Rgba& want, float tol, const std::string& what) {
  const Rgba& got = f.At(x, y);
  for (int k = 0; k < 4; ++k)
    EXPECT_NEAR(got[k], want[k], tol) << what << " pixel " << x << "," << y << " channel " << k;
}

class DebrisRenderProbe : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(gpu_.ok()) << gpu_.log(); }
  Frame Render(const RenderCase& c) {
    Frame f = gpu_.Render(c);
    EXPECT_EQ(gpu_.stateProblem(), "");
    return f;
  }
  DebrisPassHarness gpu_;
};

TEST_F(DebrisRenderProbe, WithoutLivingPiecesTheOutputIsThePictureClamped) {
  // Out-of-range premultiplied values, including alpha above 1 and below 0.
  const Texture picture = PictureOf(kW, kH, [](int x, int y) {
    const float a = float(x % 6) * 0.25f - 0.125f;
    return Rgba{float(y % 4) * 0.5f - 0.25f, float(x % 5) * 0.3f, 0.2f, a};
  });
  RenderCase c = ClearCase(0);
  c.effect = picture;
  // Dead pieces everywhere, some on the floor where shadows would fall.
  for (int i = 0; i < 96; ++i) {
    Piece p = AtPixel(float((i * 7) % kW), float(i % 3 == 0 ? 0 : (i * 5) % kH), 8);
    p.life = 0.0f;
    c.pieces.p[i] = p;
  }
  for (int shape : {0, 5, 8}) {
    c.look = PlainLook(shape);
    const Frame f = Render(c);
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) {
        const float* s = &picture.rgba[(static_cast<size_t>(y) * kW + x) * 4];
        const float a = std::clamp(s[3], 0.0f, 1.0f);
        ExpectPixel(f, x, y, {std::clamp(s[0], 0.0f, a), std::clamp(s[1], 0.0f, a), std::clamp(s[2], 0.0f, a), a},
                    1e-6f, "shape " + std::to_string(shape));
      }
  }
}

// Coverage at the piece's centre and 1.5 sizes to its right (inside its reach),
// and nothing 28 pixels away (outside it), on a transparent picture, where the
// output alpha is the coverage (self-lit shapes: the glow).
TEST_F(DebrisRenderProbe, EachShapeCoversItsCentreAndNothingOutsideItsReach) {
  const float near = 1.5f;
  // Light point and spark on a black tile: glow colour 0.35 x 1.6 and
  // 0.4 x (1, 0.95, 0.8) x 1.8, times the variety 0.72 of phase seed 0.
  const float lightGlow = 0.35f * 1.6f * 0.72f;
  auto lightM = [](float lx, float ly) {
    const float r2 = lx * lx + ly * ly;
    return std::exp(-14 * r2) +
           0.5f * (std::exp(-22 * std::fabs(lx)) * std::exp(-1.5f * ly * ly) +
                   std::exp(-22 * std::fabs(ly)) * std::exp(-1.5f * lx * lx)) +
           0.18f / (1 + 10 * r2);
  };
  // Gas: lobes at (0.45, 0) and (0.4, 0) for phase seed 0 at birth.
  auto gasM = [](float lx) {
    return (std::exp(-2.2f * lx * lx) + 0.7f * std::exp(-3 * (lx - 0.45f) * (lx - 0.45f)) +
            0.6f * std::exp(-3.5f * (lx - 0.4f) * (lx - 0.4f))) *
           0.32f;
  };
  struct Row {
    int shape;
    const char* name;
    float centre, nearby;  // output alpha
  };
  const Row rows[] = {
      {0, "fragment", 1, 0},
      {1, "cut polygon", 1, 0},
      {2, "leaf", 1, 0},
      {3, "droplet", 0.85f, 0},
      {4, "gas cloud", gasM(0), gasM(near)},
      {5, "light point", lightGlow * lightM(0, 0), lightGlow * lightM(near, 0)},
      {6, "spark", 0.72f * 0.72f, 0},
      {7, "grain", 1, 0},
      {8, "digital block", 1, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    RenderCase c = ClearCase(row.shape);
    c.pieces.p[0] = AtPixel(32, 18, 4);
    c.ptime = ShowingTime(0);
    const Frame f = Render(c);
    ExpectValid(f, row.name);
    EXPECT_NEAR(f.At(32, 18)[3], row.centre, 2e-4f);
    EXPECT_NEAR(f.At(38, 18)[3], row.nearby, 2e-4f);
    ExpectPixel(f, 60, 18, kClear, 0, "outside the reach");
    ExpectPixel(f, 32, 0, kClear, 0, "outside the reach");
  }
}

// Step 14's lighting of a flat piece facing the camera on a uniform opaque
// picture E (the room light and the floor colour are then E).
Rgba LitFlatPiece(const Rgba& albedo, const Rgba& e, float posY, float variety) {
  const float dif = 0.6202f;
  const float nearFloor = std::exp(-std::max(posY - 0.03f, 0.0f) * 10);
  Rgba c{};
  for (int k = 0; k < 3; ++k) {
    const float col = albedo[k] * (0.34f + 0.8f * dif) + e[k] * albedo[k] * 0.45f + e[k] * 0.25f * nearFloor * albedo[k];
    c[k] = std::min(col, 1.0f) * variety;
  }
  c[3] = 1;
  return c;
}

TEST_F(DebrisRenderProbe, ANewbornPieceShowsItsNewTileInItsFirstFrame) {
  const Rgba e = {0.2f, 0.4f, 0.6f, 1};   // exact in 8 bits
  const Rgba old = {0.8f, 0.2f, 0.2f, 1};  // the tiles of the previous atlas
  RenderCase c = ClearCase(7);
  c.effect = Solid(kW, kH, e);
  // Newborn piece 5 at the frame centre, older piece 7 to the left; both fly
  // at the camera, so they are drawn over the opaque picture.
  Piece born;
  born.x = 0.5f;
  born.y = 0.5f;
  born.life = 1;
  born.size = 4 * kPx;
  born.spawned = 1;
  born.z = -0.06f;
  Piece older = born;
  older.x = 0.25f;
  older.spawned = 0;
  c.pieces.p[5] = born;
  c.pieces.p[7] = older;

  Frame atlas;
  const Frame f = gpu_.CaptureThenRender(TileAtlas(std::vector<Rgba>(96, old)), c, &atlas);
  EXPECT_EQ(gpu_.stateProblem(), "");
  ASSERT_EQ(atlas.width, 384);
  // Tile 5 (column 5, row 0) holds the picture; every other tile is carried over.
  for (int y = 0; y < 256; y += 7)
    for (int x = 0; x < 384; x += 5) {
      const bool inTile5 = x / 32 == 5 && y / 32 == 0;
      ExpectPixel(atlas, x, y, inTile5 ? e : old, 1e-6f, "atlas");
    }

  // Coverage 1 less the depth-of-field loss at |z| = 0.06, over the picture.
  const float m = 1 - 0.35f * (0.35f * 0.06f);
  auto expected = [&](int i, const Rgba& tile, float posY) {
    const float k = 0.8f + 0.4f * H21(float(i), 3);
    const Rgba lit = LitFlatPiece({tile[0] * k, tile[1] * k, tile[2] * k, 1}, e, posY, 0.72f);
    Rgba o{};
    for (int ch = 0; ch < 4; ++ch) o[ch] = lit[ch] * m + e[ch] * (1 - m);
    return o;
  };
  ExpectPixel(f, 32, 18, expected(5, e, 0.5f), 2e-4f, "newborn piece");
  // The older piece's centre, moved outward by the perspective of z = -0.06.
  const float persp = 2.0f / 1.94f;
  const float cx = kAspect * 0.5f + (0.25f * kAspect - kAspect * 0.5f) * persp;
  ExpectPixel(f, int(cx * kH), 18, expected(7, old, 0.5f), 2e-4f, "older piece");
}

TEST_F(DebrisRenderProbe, DepthPutsAPieceOverOrUnderThePicture) {
  const Rgba red = {0.8f, 0.1f, 0.1f, 1};
  RenderCase c = ClearCase(7);
  c.atlas = TileAtlas(std::vector<Rgba>(96, {0, 0, 1, 1}));
  c.effect = PictureOf(kW, kH, [&](int x, int) { return x < 48 ? red : kClear; });
  Piece toCamera;  // at the frame centre, where perspective does not move it
  toCamera.x = 0.5f;
  toCamera.y = 0.5f;
  toCamera.life = 1;
  toCamera.size = 4 * kPx;
  toCamera.z = -0.06f;
  Piece atBoundary = toCamera;  // -0.05 is not yet in front
  atBoundary.y = 0.25f;
  atBoundary.z = -0.05f;
  c.pieces.p[0] = toCamera;
  c.pieces.p[1] = atBoundary;
  c.pieces.p[2] = AtPixel(16, 18, 4);  // body plane, over the opaque part
  c.pieces.p[3] = AtPixel(56, 18, 4);  // body plane, over the transparent part
  const Frame f = Render(c);
  ExpectValid(f, "depth");

  const Rgba& front = f.At(32, 18);
  EXPECT_NEAR(front[3], 1, 1e-6f);
  EXPECT_GT(front[2], 0.3f) << "the blue piece shows over the red picture";
  // Everywhere on the opaque part away from the front piece: the picture.
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < 48; ++x)
      if (std::hypot(x - 31.5f, y - 17.5f) > 8) ExpectPixel(f, x, y, red, 1e-6f, "hidden behind the picture");
  const Rgba& under = f.At(56, 18);
  EXPECT_NEAR(under[3], 1, 1e-6f);
  EXPECT_GT(under[2], 0.3f);
  EXPECT_NEAR(under[0], 0, 1e-6f);
}

TEST_F(DebrisRenderProbe, ASelfLitPieceAddsOnlyGlow) {
  const Rgba green = {0.1f, 0.5f, 0.2f, 1};
  RenderCase c = ClearCase(5);
  c.effect = PictureOf(kW, kH, [&](int x, int) { return x >= 24 ? green : kClear; });
  Piece front;
  front.x = 0.5f;
  front.y = 0.5f;
  front.life = 1;
  front.size = 4 * kPx;
  front.z = -0.06f;
  c.pieces.p[0] = AtPixel(12, 18, 4);  // behind, over the transparent part
  c.pieces.p[1] = AtPixel(56, 18, 4);  // behind, over the opaque part
  c.pieces.p[2] = front;                // in front, over the opaque part
  const Frame f = Render(c);
  ExpectValid(f, "glow");

  const float colour = 0.35f * 1.6f * 0.72f;
  // Behind over nothing: the glow itself, its alpha its brightest channel, not the coverage.
  const float gBack = colour * (1 + 0.5f * 2 + 0.18f);
  ExpectPixel(f, 12, 18, {gBack, gBack, gBack, gBack}, 2e-4f, "back glow");
  // Behind the opaque picture: the glow lies under it.
  ExpectPixel(f, 56, 18, green, 1e-6f, "back glow under the picture");
  // In front: glow over the picture. Pixel (32, 18) is half a pixel off the centre on each axis.
  const float sz = 4 * kPx * (2.0f / 1.94f);
  const float lx = 0.5f * kPx / sz, ly = lx, r2 = lx * lx + ly * ly;
  float m = std::exp(-14 * r2) +
            0.5f * (std::exp(-22 * lx) * std::exp(-1.5f * ly * ly) + std::exp(-22 * ly) * std::exp(-1.5f * lx * lx)) +
            0.18f / (1 + 10 * r2);
  m *= 1 - 0.35f * (0.35f * 0.06f);
  const float g = colour * m;
  ExpectPixel(f, 32, 18, {g + green[0] * (1 - g), g + green[1] * (1 - g), g + green[2] * (1 - g), 1}, 2e-4f,
              "front glow");
}

// Which pixels a digital block covers: alpha 1 inside, 0 outside.
std::vector<bool> Covered(const Frame& f) {
  std::vector<bool> m;
  for (const Rgba& c : f.pixels) m.push_back(c[3] > 0.5f);
  return m;
}

std::vector<bool> BoxMask(float cx, float cy, float sz) {
  std::vector<bool> m;
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      const float px = (x + 0.5f) * kPx, py = (y + 0.5f) * kPx;
      m.push_back(std::max(std::fabs(px - cx), std::fabs(py - cy)) / sz <= 0.7f);
    }
  return m;
}

TEST_F(DebrisRenderProbe, QuantisedPlacementSnapsToThePiecesOwnGrid) {
  const float sz = 4 * kPx;
  RenderCase c = ClearCase(8);
  c.ptime = ShowingTime(0);
  auto frameAt = [&](float centreXPx, float quant) {
    c.look.mQuant = quant;
    Piece p = AtPixel(0, 0, 4);
    p.x = centreXPx * kPx / kAspect;
    p.y = 18.5f / kH;
    c.pieces.p[0] = p;
    return Covered(Render(c));
  };
  // Cell 8 of width 4 pixels spans 32..36; its centre is 34, rows snap to 18.
  const std::vector<bool> snapped = BoxMask(34 * kPx, 18 * kPx, sz);
  EXPECT_EQ(frameAt(32.6f, 1), snapped);
  EXPECT_EQ(frameAt(35.3f, 1), snapped);
  EXPECT_EQ(frameAt(36.7f, 1), BoxMask(38 * kPx, 18 * kPx, sz)) << "the next cell";
  EXPECT_EQ(frameAt(32.6f, 0.5f), BoxMask(32.6f * kPx, 18.5f * kPx, sz)) << "0.5 does not snap";
}

TEST_F(DebrisRenderProbe, ADigitalBlockBlinksOutOnTheWholeScreenAtOnce) {
  RenderCase c = ClearCase(8);
  Piece big;
  big.x = 0.5f;
  big.y = 0.5f;
  big.life = 1;
  big.size = 0.3f;
  c.pieces.p[0] = big;
  int out = 0, shown = 0;
  for (int slot = 0; slot < 20; ++slot) {
    const float h = H21(0, float(slot));
    if (std::fabs(h - 0.18f) < 0.01f) continue;  // too close to call in float
    c.ptime = (float(slot) + 0.5f) / 15.0f;
    const Frame f = Render(c);
    if (h < 0.18f) {
      ++out;
      for (int i = 0; i < kW * kH; ++i) ASSERT_EQ(f.pixels[i][3], 0.0f) << "slot " << slot << " pixel " << i;
    } else {
      ++shown;
      EXPECT_EQ(f.At(32, 18)[3], 1.0f) << "slot " << slot;
      EXPECT_EQ(f.At(28, 14)[3], 1.0f) << "slot " << slot;
    }
  }
  EXPECT_GT(out, 0);
  EXPECT_GT(shown, 0);
}

TEST_F(DebrisRenderProbe, CoverageFollowsTheLifeThresholds) {
  // A grain of 4 pixels: its centre, and 3 pixels out (where its edge is soft).
  auto alpha = [](float life, float offPx) {
    const float endB = 1 - Smoothstep(0, 0.5f, life);
    const float l = offPx / (4 * (1 + 0.35f * endB));
    const float m0 = 1 - Smoothstep(0.7f, 1, l);
    const float blob = 0.85f * std::exp(-1.6f * l * l);
    float m = Mix(m0, std::min(m0, blob) + 0.35f * blob, endB) * (1 - 0.85f * endB);
    m *= Smoothstep(0, 0.3f, life);
    return m > 0.001f ? m : 0.0f;
  };
  const float lives[] = {1.0f, 0.5f, 0.45f, 0.3f, 0.29f, 0.1f, 0.0f};
  for (float life : lives) {
    SCOPED_TRACE("life " + std::to_string(life));
    RenderCase c = ClearCase(7);
    c.pieces.p[0] = AtPixel(32, 18, 4);
    c.pieces.p[0].life = life;
    const Frame f = Render(c);
    EXPECT_NEAR(f.At(32, 18)[3], alpha(life, 0), 2e-4f);
    EXPECT_NEAR(f.At(35, 18)[3], alpha(life, 3), 2e-4f);
    if (life >= 0.5f) {
      EXPECT_NEAR(f.At(32, 18)[3], 1.0f, 1e-6f) << "full coverage";
    }
    if (life == 0.0f) ExpectPixel(f, 32, 18, kClear, 0, "a dead piece");
  }
}

TEST_F(DebrisRenderProbe, ASparkAtRestHangsBelowItsCentreAndADropletAtRestIsRound) {
  {
    RenderCase c = ClearCase(6);
    c.pieces.p[0] = AtPixel(32, 18, 4);
    const Frame f = Render(c);
    const float glow = 0.72f * 0.72f;  // red channel of the hot colour on a black tile, variety 0.72
    EXPECT_NEAR(f.At(32, 20)[3], 0.0f, 1e-6f) << "above the centre";
    EXPECT_NEAR(f.At(32, 16)[3], glow * Smoothstep(-1, -0.2f, -0.5f), 2e-4f) << "below the centre";
    EXPECT_NEAR(f.At(32, 14)[3], glow * Smoothstep(-1, -0.2f, -1.0f), 2e-4f) << "the tail's end";
  }
  {
    RenderCase c = ClearCase(3);
    c.look.mStretch = 0.12f;
    c.pieces.p[0] = AtPixel(32, 18, 4);
    const Frame f = Render(c);
    const float q = 3.0f / 4.0f;
    const float fr = std::pow(1 - std::sqrt(1 - 0.81f * q * q), 3.0f);
    const float want = 0.85f + 0.15f * fr;
    for (auto xy : {std::pair<int, int>{35, 18}, {29, 18}, {32, 21}, {32, 15}})
      EXPECT_NEAR(f.At(xy.first, xy.second)[3], want, 2e-4f) << xy.first << "," << xy.second;
    // Moving sideways it stretches along its travel only.
    c.pieces.p[0].vx = 1.0f / kAspect;
    const Frame moving = Render(c);
    EXPECT_GT(moving.At(38, 18)[3], 0.5f);
    EXPECT_EQ(moving.At(32, 24)[3], 0.0f);
  }
}

TEST_F(DebrisRenderProbe, APileOfGlowingPiecesStillGivesValidPremultipliedOutput) {
  RenderCase c = ClearCase(0);
  // Glowing picture values and tiles far above 1, every piece on the same spot.
  c.effect = PictureOf(kW, kH, [](int x, int) { return Rgba{2, 1.5f, 0.5f, x < 32 ? 1.0f : 0.3f}; });
  c.atlas = TileAtlas(std::vector<Rgba>(96, {50, 40, 30, 1}));
  for (int i = 0; i < 96; ++i) {
    Piece p = AtPixel(32 + float(i % 5) - 2, 18 + float(i % 3) - 1, 10);
    p.z = i % 2 ? -0.5f : 0.5f;
    p.seed = float(i);
    c.pieces.p[i] = p;
  }
  c.look.mAdditive = 1;
  c.look.mTwinkle = 1;
  for (int shape = 0; shape <= 8; ++shape) {
    c.look.mShape = shape;
    c.ptime = ShowingTime(0) + 0.013f * float(shape);
    const Frame f = Render(c);
    ExpectValid(f, "shape " + std::to_string(shape));
    if (shape == 5 || shape == 6) {
      EXPECT_NEAR(f.At(32, 18)[3], 1.0f, 1e-6f) << "the glow saturates";
    }
  }
}

TEST_F(DebrisRenderProbe, ExtremeButFiniteStateGivesValidOutput) {
  struct Row {
    const char* what;
    std::function<void(Piece&)> set;
    bool visible;  // a fragment at the frame centre still shows
  };
  const Row rows[] = {
      {"z at the near clamp", [](Piece& p) { p.z = -1.1f; }, true},
      {"z at the far clamp", [](Piece& p) { p.z = 3.0f; }, true},
      {"z beyond the clamps", [](Piece& p) { p.z = -40.0f; }, true},
      {"huge speed", [](Piece& p) { p.vx = 1e30f; p.vy = -1e30f; }, false},
      {"size at its minimum", [](Piece& p) { p.size = 0.003f * 0.4f; }, false},
      {"size zero", [](Piece& p) { p.size = 0.0f; }, false},
      {"life exactly 1", [](Piece& p) { p.life = 1.0f; }, true},
      {"life exactly 0", [](Piece& p) { p.life = 0.0f; }, false},
      {"tilt +pi/2", [](Piece& p) { p.tilt = kPi / 2; }, true},
      {"tilt -pi/2", [](Piece& p) { p.tilt = -kPi / 2; }, true},
      {"huge angle and tilt", [](Piece& p) { p.ang = 1e20f; p.tilt = -1e20f; }, true},
      {"far off the picture", [](Piece& p) { p.x = 1e30f; p.y = -1e30f; }, false},
  };
  for (const Row& row : rows) {
    for (int shape = 0; shape <= 8; ++shape) {
      SCOPED_TRACE(std::string(row.what) + ", shape " + std::to_string(shape));
      RenderCase c = ClearCase(shape);
      c.ptime = ShowingTime(0);
      Piece p;
      p.x = 0.5f;  // the frame centre, where the pixel (32, 18)'s corner meets the piece's centre
      p.y = 0.5f;
      p.life = 1;
      p.size = 6 * kPx;
      row.set(p);
      for (int i = 0; i < 96; i += 19) c.pieces.p[i] = p;
      const Frame f = Render(c);
      ExpectValid(f, row.what);
      if (row.visible && shape == 0) {
        EXPECT_GT(f.At(32, 18)[3], 0.5f);
      }
    }
  }
}

TEST_F(DebrisRenderProbe, DrawsOnlyInsideTheViewportAndStretchesThePicture) {
  const Rgba sentinel = {0.25f, 0.5f, 0.75f, 1};
  RenderCase c = ClearCase(7);
  c.effect = PictureOf(32, 18, [](int x, int y) { return Rgba{x / 32.0f, y / 18.0f, 0, 1}; });
  c.pieces.p[0].life = 1;
  c.pieces.p[0].x = 0.02f;  // at the viewport's edge
  c.pieces.p[0].size = 0.2f;
  const int vp[4] = {8, 6, 64, 36};
  const Frame f = gpu_.Render(c, 80, 50, vp, sentinel);
  EXPECT_EQ(gpu_.stateProblem(), "");
  for (int y = 0; y < 50; ++y)
    for (int x = 0; x < 80; ++x) {
      const bool inside = x >= 8 && x < 72 && y >= 6 && y < 42;
      if (!inside) ExpectPixel(f, x, y, sentinel, 0, "outside the viewport");
    }
  // The 32 x 18 picture fills the 64 x 36 viewport: viewport pixel (41, 31) samples
  // it at texel position (20.25, 15.25), a quarter of the way to the next texel.
  ExpectPixel(f, 8 + 41, 6 + 31, {20.25f / 32, 15.25f / 18, 0, 1}, 1e-3f, "stretched picture");
}

// Number of covered pixels across and up through the piece's centre.
std::pair<int, int> Footprint(const Frame& f, int cx, int cy) {
  int across = 0, up = 0;
  for (int x = 0; x < f.width; ++x) across += f.At(x, cy)[3] > 0.5f;
  for (int y = 0; y < f.height; ++y) up += f.At(cx, y)[3] > 0.5f;
  return {across, up};
}

TEST_F(DebrisRenderProbe, PiecesStayRoundWhateverTheAspectAndScale) {
  struct Row {
    int effectW, effectH, outW, outH;
  };
  // Portrait, very wide, and an effect target at half the output size.
  const Row rows[] = {{18, 32, 36, 64}, {400, 10, 800, 20}, {64, 36, 128, 72}};
  for (const Row& row : rows) {
    SCOPED_TRACE(std::to_string(row.outW) + " x " + std::to_string(row.outH));
    RenderCase c = ClearCase(7);
    c.effect = Solid(row.effectW, row.effectH, kClear);
    Piece p;
    p.x = 0.5f;
    p.y = 0.5f;
    p.life = 1;
    p.size = 0.3f;
    c.pieces.p[0] = p;
    const Frame f = gpu_.Render(c, row.outW, row.outH);
    EXPECT_EQ(gpu_.stateProblem(), "");
    const auto fp = Footprint(f, row.outW / 2, row.outH / 2);
    EXPECT_GT(fp.first, 2);
    EXPECT_NEAR(fp.first, fp.second, 1) << "across vs up";
  }
}

}  // namespace
}  // namespace zdebris

namespace zdebris {
namespace {

// A busy scene: 96 living pieces of every age, depth, tilt and speed, some on
// the floor, over a picture that is opaque on the left and see-through on the right.
RenderCase BusyScene(int row, int w, int h, uint32_t seed) {
  auto next = [&seed] {
    seed = seed * 1664525u + 1013904223u;
    return float(seed >> 8) / float(1 << 24);
  };
  const zyk::DebrisMaterial& m = zyk::kDebrisMaterials[row];
  RenderCase c;
  c.look = m;
  c.effect = PictureOf(w, h, [&](int x, int y) {
    const float a = x < w / 2 ? 1.0f : 0.25f;
    return Rgba{a * float(x) / w, a * float(y) / h, a * 0.5f, a};
  });
  std::vector<Rgba> tiles;
  for (int i = 0; i < 96; ++i) tiles.push_back({next(), next(), next(), 1});
  c.atlas = TileAtlas(tiles);
  for (Piece& p : c.pieces.p) {
    p.x = next() * 1.2f - 0.1f;
    p.y = next() < 0.3f ? 0.03f + next() * 0.1f : next();
    p.vx = (next() - 0.5f) * 2;
    p.vy = (next() - 0.5f) * 2;
    p.life = next() < 0.1f ? 0.0f : next();
    p.ang = next() * 6.28f;
    p.size = m.mSizeMin + (m.mSizeMax * 2 - m.mSizeMin) * next();
    p.seed = next() * 97;
    p.z = next() * 2.5f - 1.0f;
    p.tilt = next() * 6.28f;
  }
  c.ptime = 3.7f;
  return c;
}

class DebrisBinning : public DebrisRenderProbe {};

TEST_F(DebrisBinning, DrawsWhatVisitingEveryPieceAtEveryPixelDraws) {
  // Output shapes and frame intervals the cells must survive: thin strips both
  // ways (cells far from square), an effect picture at half the output size,
  // a viewport away from the framebuffer's corner, the shortest and longest
  // frame intervals (motion blur and reach follow them).
  struct Shape {
    const char* name;
    int w, h;        // the effect picture
    int fbW, fbH;    // the framebuffer
    int vp[4];       // the viewport drawn into
    float dt;
  };
  const Shape shapes[] = {
      {"240 x 136", 240, 136, 240, 136, {0, 0, 240, 136}, 1.0f / 60.0f},
      {"600 x 16", 600, 16, 600, 16, {0, 0, 600, 16}, 1.0f / 60.0f},
      {"16 x 400", 16, 400, 16, 400, {0, 0, 16, 400}, 1.0f / 60.0f},
      {"2000 x 16", 2000, 16, 2000, 16, {0, 0, 2000, 16}, 1.0f / 60.0f},
      {"16 x 1200", 16, 1200, 16, 1200, {0, 0, 16, 1200}, 1.0f / 60.0f},
      {"effect at half the output", 60, 34, 120, 68, {0, 0, 120, 68}, 1.0f / 60.0f},
      {"offset viewport", 100, 56, 120, 68, {13, 7, 100, 56}, 1.0f / 60.0f},
      {"dt 1/240", 120, 68, 120, 68, {0, 0, 120, 68}, 1.0f / 240.0f},
      {"dt 1/15", 120, 68, 120, 68, {0, 0, 120, 68}, 1.0f / 15.0f},
  };
  for (const Shape& s : shapes) {
    SCOPED_TRACE(s.name);
    // Rows with their own reach: plain, flutter, stretch, growth, halo, streaks,
    // grid; the other shapes with the three whose reach differs most.
    const std::vector<int> everyReach = {0, 2, 3, 5, 6, 7, 9}, widest = {5, 6, 9};
    for (int row : &s == &shapes[0] ? everyReach : widest) {
      SCOPED_TRACE("material row " + std::to_string(row));
      RenderCase c = BusyScene(row, s.w, s.h, 17u + uint32_t(row));
      c.lastDt = s.dt;
      const Frame binned = gpu_.Render(c, s.fbW, s.fbH, s.vp);
      EXPECT_EQ(gpu_.stateProblem(), "");
      c.visitAll = true;
      const Frame all = gpu_.Render(c, s.fbW, s.fbH, s.vp);
      ExpectValid(binned, "binned");
      int differ = 0;
      for (size_t i = 0; i < all.pixels.size(); ++i) {
        const Rgba& a = all.pixels[i];
        const Rgba& b = binned.pixels[i];
        for (int k = 0; k < 4; ++k)
          if (std::fabs(a[k] - b[k]) > 1e-6f && differ++ < 3)
            ADD_FAILURE() << "pixel " << i % s.fbW << "," << i / s.fbW << " channel " << k << ": binned " << b[k]
                          << ", every piece " << a[k];
      }
    }
  }
}


// The drawing decides coverage before it fetches a tile or lights anything,
// skips the back layer where the picture is opaque, and each material draws
// with a copy of the program whose shape, grid and flutter switch are
// constants; on busy
// scenes of every material both the general program and the material's copy
// must draw what the straightforward program draws. Why the tolerance: the
// programs do the same float operations on the same numbers, only in another
// order of statements and with constants folded. The compiler may regroup
// products once a factor is a constant (the flutter's phase, for instance),
// which moves a channel by about 1e-5 at most: far below one step of an
// 8-bit output, and far below what a wrong branch, tile or layer changes.
TEST_F(DebrisBinning, DrawsWhatTheStraightforwardProgramDraws) {
  static DebrisPassHarness reference{std::string(ztest::kReferenceDebrisRenderFS)};
  ASSERT_TRUE(reference.ok()) << reference.log();
  ASSERT_NE(std::string(zyk::kDebrisRenderFS), std::string(ztest::kReferenceDebrisRenderFS));
  constexpr float kTolerance = 2e-5f;
  for (int row = 0; row < zyk::kDebrisMaterialCount; ++row) {
    const RenderCase c = BusyScene(row, 240, 136, 91u + uint32_t(row));
    const Frame want = reference.Render(c);
    DebrisPassHarness copy{zyk::DebrisRenderTextFor(zyk::kDebrisMaterials[row])};
    ASSERT_TRUE(copy.ok()) << copy.log();
    for (int fixed = 0; fixed < 2; ++fixed) {
    SCOPED_TRACE("material row " + std::to_string(row) + (fixed ? ", its own copy" : ", general program"));
    const Frame got = fixed ? copy.Render(c) : Render(c);
    ASSERT_EQ(got.pixels.size(), want.pixels.size());
    float worst = 0;
    size_t worstAt = 0;
    int covered = 0;
    for (size_t i = 0; i < want.pixels.size(); ++i) {
      const Rgba& a = want.pixels[i];
      const Rgba& b = got.pixels[i];
      for (int k = 0; k < 4; ++k) {
        const float d = std::fabs(a[k] - b[k]);
        if (!(d <= worst)) {
          worst = d;
          worstAt = i;
        }
      }
      // Pieces over the see-through half change its pixels.
      const int x = int(i % 240);
      if (x >= 120 && std::fabs(a[3] - 0.25f) > 0.01f) ++covered;
    }
    EXPECT_LE(worst, kTolerance) << "pixel " << worstAt % 240 << "," << worstAt / 240;
    EXPECT_GT(covered, 50) << "pieces are in the picture";
    }
  }
}

// The reach bounds what a piece colours: one piece of each material, young and
// fading, small and large, at rest and moving, at several offsets from its
// grid cell, drawn with the reach test and the binning and with no reach at
// all, gives the same picture to within 1/255.
TEST_F(DebrisBinning, NoPixelAPieceColoursLiesOutsideItsReach) {
  constexpr int w = 160, h = 90;
  constexpr int piece = 7;
  const float heightPx = 1.0f / h;
  for (int row = 0; row < 10; ++row) {
    const zyk::DebrisMaterial& m = zyk::kDebrisMaterials[row];
    SCOPED_TRACE(testing::Message() << "material row " << row);
    RenderCase c;
    c.look = m;
    c.effect = Solid(w, h, kClear);
    std::vector<Rgba> tiles(96, Rgba{1, 1, 1, 1});
    c.atlas = TileAtlas(tiles);
    c.ptime = ShowingTime(piece);
    float worst = 0;
    std::string where;
    for (float life : {1.0f, 0.45f, 0.3f, 0.12f, 0.03f})
      for (float size : {0.4f * m.mSizeMin, m.mSizeMax, 2.0f * m.mSizeMax})
        for (int k = 0; k < 3; ++k) {
          // Offsets across a grid cell of the piece's size; speed grows with k.
          const float offset = 0.13f + 0.37f * float(k);
          Piece p;
          p.x = (0.5f * w + 3.3f * float(k)) / w + offset * size / (float(w) / h);
          p.y = 0.5f + offset * size + 0.5f * heightPx;
          p.vx = 0.4f * float(k);
          p.vy = -0.3f * float(k);
          p.life = life;
          p.size = size;
          p.seed = 0.3f + float(k);
          p.z = k == 1 ? -0.4f : 0.0f;
          c.pieces.p = {};
          c.pieces.p[piece] = p;
          c.noReach = false;
          const Frame reached = Render(c);
          c.noReach = true;
          const Frame all = Render(c);
          for (size_t i = 0; i < all.pixels.size(); ++i)
            for (int ch = 0; ch < 4; ++ch) {
              const float d = std::fabs(all.pixels[i][ch] - reached.pixels[i][ch]);
              if (d > worst) {
                worst = d;
                where = "life " + std::to_string(life) + ", size " + std::to_string(size) + ", case " +
                        std::to_string(k) + ", pixel " + std::to_string(i % w) + "," + std::to_string(i / w);
              }
            }
        }
    EXPECT_LE(worst * 255.0f, 1.0f) << "cut off at " << where;
  }
}

}  // namespace
}  // namespace zdebris
