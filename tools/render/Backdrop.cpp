#include "tools/render/Backdrop.h"

#include <vector>

#include "tools/render/Figure.h"

namespace zrender {

namespace {

// Positions and turns of the moving shapes at one time; turns are kept as
// cosine and sine so the per-pixel work is plain arithmetic.
struct Turn {
  float c = 1, s = 0;
  explicit Turn(float angle = 0) : c(std::cos(angle)), s(std::sin(angle)) {}
  Vec2 Undo(Vec2 p) const { return {p.x * c + p.y * s, -p.x * s + p.y * c}; }
};

struct Moving {
  Vec2 ball;
  float ballRadius;
  Turn ballTurn;
  Vec2 windmill;
  Turn windmillTurn;
  Vec2 box;
  Turn boxTurn;
  Vec2 ring;
  float ringRadius;
  Vec2 sun;
};

Moving ShapesAt(float t, float aspect) {
  Moving m;
  m.ball = {aspect * (0.82f + 0.1f * std::sin(1.3f * t)), kGroundY + 0.06f + 0.38f * std::fabs(std::sin(2.2f * t))};
  m.ballRadius = 0.06f;
  m.ballTurn = Turn(3.0f * t);
  m.windmill = {aspect * 0.13f, 0.55f};
  m.windmillTurn = Turn(0.9f * t);
  m.box = {Fract(0.07f * t) * (aspect + 0.3f) - 0.15f, 0.88f};
  m.boxTurn = Turn(1.7f * t);
  m.ring = {aspect * 0.64f, 0.64f};
  m.ringRadius = 0.08f + 0.03f * std::sin(3.0f * t);
  m.sun = {aspect * (0.3f + 0.06f * std::sin(0.2f * t)), 0.8f};
  return m;
}

// Distance to a box of half sizes h centred at the origin.
float BoxDistance(Vec2 p, Vec2 h) {
  const float dx = std::fabs(p.x) - h.x, dy = std::fabs(p.y) - h.y;
  const float ox = std::max(dx, 0.0f), oy = std::max(dy, 0.0f);
  return std::sqrt(ox * ox + oy * oy) + std::min(std::max(dx, dy), 0.0f);
}

Rgb Layer(Rgb under, Rgb over, float distance, float pixel) {
  return Mix(under, over, Clamp01(0.5f - distance / pixel));
}

// Hill heights depend on x only: computed once per column.
struct Column {
  float farHill, nearHill;
};

Column ColumnAt(float x, float t) {
  return {0.36f + 0.05f * std::sin(x * 5 + 0.12f * t) + 0.025f * std::sin(x * 13.7f - 0.2f * t),
          0.24f + 0.04f * std::sin(x * 8 - 0.35f * t + 1) + 0.02f * std::sin(x * 21 + 0.5f * t)};
}

Rgb Shade(Vec2 p, const Column& col, float t, const Moving& m, float pixel) {
  // Sky and sun.
  Rgb c = Mix(Rgb{0.98f, 0.7f, 0.42f}, Rgb{0.1f, 0.12f, 0.34f}, Smooth(0.3f, 1.0f, p.y));
  c = Layer(c, Rgb{1.0f, 0.95f, 0.72f}, Length(p - m.sun) - 0.09f, pixel);
  // Two ranges of hills drifting at different speeds.
  if (p.y < col.farHill + pixel) c = Layer(c, Rgb{0.42f, 0.3f, 0.48f}, p.y - col.farHill, pixel);
  if (p.y < col.nearHill + pixel) {
    const float speckle = Noise(p.x * 90 + 0.35f * t * 90, p.y * 90, 7);
    c = Layer(c, Rgb{0.14f, 0.3f, 0.2f} * (0.8f + 0.4f * speckle), p.y - col.nearHill, pixel);
  }
  // Tiled floor scrolling towards the left.
  if (p.y < kGroundY + pixel) {
    const int tx = static_cast<int>(std::floor((p.x + 0.25f * t) / 0.08f));
    const int ty = static_cast<int>(std::floor(p.y / 0.035f));
    const Rgb tile = ((tx + ty) & 1) ? Rgb{0.62f, 0.6f, 0.55f} : Rgb{0.28f, 0.26f, 0.24f};
    c = Layer(c, tile, p.y - kGroundY, pixel);
  }
  // Spinning windmill: two crossed bars and a hub.
  {
    const Vec2 q = m.windmillTurn.Undo(p - m.windmill);
    const float bars = std::min(BoxDistance(q, {0.16f, 0.018f}), BoxDistance(q, {0.018f, 0.16f}));
    c = Layer(c, Rgb{0.9f, 0.18f, 0.28f}, bars, pixel);
    c = Layer(c, Rgb{0.95f, 0.95f, 0.95f}, Length(q) - 0.025f, pixel);
  }
  // Pulsing ring.
  c = Layer(c, Rgb{0.2f, 0.85f, 0.9f}, std::fabs(Length(p - m.ring) - m.ringRadius) - 0.012f, pixel);
  // Sliding, turning box.
  c = Layer(c, Rgb{0.97f, 0.97f, 0.95f}, BoxDistance(m.boxTurn.Undo(p - m.box), {0.045f, 0.045f}), pixel);
  // Bouncing ball with bands that turn with it.
  {
    const Vec2 q = m.ballTurn.Undo(p - m.ball);
    const bool band = Fract(q.y / m.ballRadius * 1.5f + 0.25f) < 0.5f;
    const Rgb ball = band ? Rgb{0.98f, 0.84f, 0.1f} : Rgb{0.1f, 0.1f, 0.12f};
    c = Layer(c, ball, Length(q) - m.ballRadius, pixel);
  }
  return c;
}

}  // namespace

void DrawBackdrop(Canvas& canvas, double seconds) {
  const float t = static_cast<float>(seconds);
  const Moving m = ShapesAt(t, canvas.aspect());
  Image& img = canvas.image();
  const float pixel = canvas.pixelSize();
  std::vector<Column> columns(static_cast<size_t>(img.width));
  for (int px = 0; px < img.width; ++px) columns[static_cast<size_t>(px)] = ColumnAt(canvas.PixelCentre(px, 0).x, t);
  for (int py = 0; py < img.height; ++py)
    for (int px = 0; px < img.width; ++px) {
      const Rgb c = Shade(canvas.PixelCentre(px, py), columns[static_cast<size_t>(px)], t, m, pixel);
      uint8_t* d = img.Pixel(px, py);
      d[0] = static_cast<uint8_t>(std::lround(Clamp01(c.r) * 255));
      d[1] = static_cast<uint8_t>(std::lround(Clamp01(c.g) * 255));
      d[2] = static_cast<uint8_t>(std::lround(Clamp01(c.b) * 255));
      d[3] = 255;
    }
}

}  // namespace zrender
