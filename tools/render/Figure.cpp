#include "tools/render/Figure.h"

namespace zrender {

namespace {

// Body proportions in frame heights; the figure stands about 0.7 tall.
constexpr float kScale = 0.82f;
constexpr float kThigh = 0.2f * kScale, kShin = 0.19f * kScale, kTorso = 0.25f * kScale;
constexpr float kUpperArm = 0.14f * kScale, kForearm = 0.13f * kScale;
constexpr float kHeadRadius = 0.062f * kScale;

// A limb direction from an angle off straight down, positive towards facing.
Vec2 Limb(float angle, float facing) { return {facing * std::sin(angle), -std::cos(angle)}; }

// Rounded shading across a part plus fine fabric grain in picture units, so
// the cloth pattern is fixed to the body and travels with it.
float Relief(const PartPoint& p, uint32_t seed) {
  const float n = Clamp01(std::fabs(p.across) / p.radius);
  const float round = 0.72f + 0.28f * std::sqrt(1 - n * n);
  const float grain = Noise(p.along * 420, p.across * 420, seed) - 0.5f;
  return round * (1 + 0.12f * grain);
}

Rgb Shirt(const PartPoint& p) {
  const Rgb base{0.93f, 0.9f, 0.82f}, stripe{0.12f, 0.16f, 0.4f};
  const float s = Smooth(0.38f, 0.44f, Fract(p.along * 15));
  return Mix(stripe, base, s) * Relief(p, 11);
}

// Sleeves carry thinner red stripes so an arm reads in front of the chest.
Rgb Sleeve(const PartPoint& p) {
  const Rgb base{0.93f, 0.9f, 0.82f}, stripe{0.72f, 0.1f, 0.12f};
  const float s = Smooth(0.22f, 0.28f, Fract(p.along * 22));
  return Mix(stripe, base, s) * Relief(p, 13);
}

Rgb Torso(const PartPoint& p, float facing) {
  Rgb c = Shirt(p);
  // A red badge on the chest, on the side the figure faces.
  const float dx = p.along - kTorso * 0.62f, dy = -p.across * facing - 0.025f * kScale;
  const float badge = Smooth(0.032f * kScale, 0.028f * kScale, std::sqrt(dx * dx + dy * dy));
  return Mix(c, Rgb{0.86f, 0.14f, 0.1f} * Relief(p, 12), badge);
}

Rgb Trousers(const PartPoint& p) {
  const Rgb denim{0.16f, 0.22f, 0.44f}, line{0.78f, 0.72f, 0.26f};
  const float along = Smooth(0.86f, 0.9f, Fract(p.along * 11));
  const float across = Smooth(0.8f, 0.86f, Fract(p.across * 26 + 0.5f));
  return Mix(denim, line, std::max(along, across)) * Relief(p, 21);
}

Rgb Skin(const PartPoint& p) { return Rgb{0.9f, 0.7f, 0.55f} * Relief(p, 31); }

Rgb Shoe(const PartPoint& p) {
  const bool sole = p.across < -0.45f * p.radius;
  return (sole ? Rgb{0.92f, 0.92f, 0.9f} : Rgb{0.07f, 0.06f, 0.06f}) * Relief(p, 41);
}

// The head: a capsule pointing up; hair on the crown and the back, an eye and a
// mouth on the side the figure faces.
Rgb Head(const PartPoint& p, float facing, float radius) {
  const float side = -p.across * facing;  // > 0 towards the face
  const float up = p.along - radius * 0.3f;
  Rgb c = Skin(p);
  const float hair = std::max(Smooth(0.25f, 0.32f, up / radius + 0.15f * side / radius),
                              Smooth(-0.2f, -0.35f, side / radius) * Smooth(-0.9f, -0.5f, up / radius));
  c = Mix(c, Rgb{0.16f, 0.1f, 0.07f} * Relief(p, 51), hair);
  const float ex = side - radius * 0.45f, ey = up - radius * 0.05f;
  c = Mix(c, Rgb{0.05f, 0.05f, 0.08f}, Smooth(0.17f * radius, 0.12f * radius, std::sqrt(ex * ex + ey * ey)));
  const float mx = side - radius * 0.55f, my = up + radius * 0.45f;
  c = Mix(c, Rgb{0.55f, 0.15f, 0.15f}, Smooth(0.18f * radius, 0.1f * radius, std::sqrt(mx * mx * 0.3f + my * my)));
  return c;
}

}  // namespace

FigurePose PoseAt(double seconds, float aspect) {
  const float t = static_cast<float>(seconds);
  FigurePose pose;
  // To and fro across the frame; the walk fades out near the turns.
  const float omega = 2 * kPi / 9.0f;
  const float travel = 0.3f * aspect;
  const float cx = 0.5f * aspect + travel * std::sin(omega * t);
  const float velocity = travel * omega * std::cos(omega * t);
  pose.facing = velocity >= 0 ? 1.0f : -1.0f;
  const float pace = std::fabs(velocity) / (travel * omega);
  const float phase = 2 * kPi * 1.6f * t;
  const float stride = 0.12f + 0.38f * pace;

  // Every four seconds: crouch, jump, land.
  const float cycle = std::fmod(t, 4.0f);
  const float crouch = Smooth(2.3f, 2.6f, cycle) * (1 - Smooth(2.6f, 2.7f, cycle)) +
                       Smooth(3.3f, 3.38f, cycle) * (1 - Smooth(3.45f, 3.7f, cycle));
  const float air = (cycle > 2.6f && cycle < 3.35f) ? (cycle - 2.6f) / 0.75f : -1;
  const float jumpHeight = air >= 0 ? 0.14f * 4 * air * (1 - air) : 0;
  const float tuck = air >= 0 ? std::sin(kPi * air) : 0;

  const float bob = 0.012f * std::cos(2 * phase) * pace;
  const float legReach = kThigh + kShin;
  pose.hip = {cx, kGroundY + legReach * 0.96f + (bob - 0.09f * crouch) * kScale + jumpHeight};
  const float lean = pose.facing * (0.1f * pace + 0.25f * crouch) + 0.05f * std::sin(0.5f * phase + 1.0f);
  pose.neck = pose.hip + Vec2{std::sin(lean), std::cos(lean)} * kTorso;
  pose.headTilt = 0.15f * std::sin(0.8f * t) - 0.2f * crouch * pose.facing;
  pose.head = pose.neck + Rotate(Vec2{0, 0.07f * kScale}, -pose.headTilt);

  for (int k = 0; k < 2; ++k) {
    const float ph = phase + k * kPi;
    const float depth = k == 0 ? 0.0f : -0.012f * kScale * pose.facing;
    const Vec2 hip = pose.hip + Vec2{depth, 0};
    float thigh = stride * std::sin(ph) * (1 - tuck) + 0.6f * crouch + 1.1f * tuck;
    float bend = 0.1f + 0.9f * stride * std::max(0.0f, std::sin(ph - 0.5f * kPi)) + 1.2f * crouch + 1.8f * tuck;
    pose.knee[k] = hip + Limb(thigh, pose.facing) * kThigh;
    pose.ankle[k] = pose.knee[k] + Limb(thigh - bend, pose.facing) * kShin;
    pose.toe[k] = pose.ankle[k] + Vec2{pose.facing * 0.06f, -0.012f} * kScale;

    pose.shoulder[k] = pose.neck + Vec2{std::sin(lean), std::cos(lean)} * (-0.035f * kScale) + Vec2{depth, 0};
    const float swing = -0.9f * stride * std::sin(ph) * (1 - tuck) + 2.5f * tuck - 0.4f * crouch;
    const float elbow = 0.3f + 0.5f * std::max(0.0f, std::sin(ph)) * pace + 0.5f * crouch - 0.2f * tuck;
    pose.elbow[k] = pose.shoulder[k] + Limb(swing, pose.facing) * kUpperArm;
    pose.hand[k] = pose.elbow[k] + Limb(swing + elbow, pose.facing) * kForearm;
  }
  return pose;
}

void DrawFigure(Canvas& canvas, const FigurePose& pose) {
  const float f = pose.facing;
  auto leg = [&](int k) {
    canvas.Capsule(pose.hip, pose.knee[k], 0.05f * kScale, 0.042f * kScale, Trousers);
    canvas.Capsule(pose.knee[k], pose.ankle[k], 0.042f * kScale, 0.034f * kScale, Trousers);
    canvas.Capsule(pose.ankle[k], pose.toe[k], 0.026f * kScale, 0.022f * kScale, Shoe);
  };
  auto arm = [&](int k) {
    canvas.Capsule(pose.shoulder[k], pose.elbow[k], 0.034f * kScale, 0.029f * kScale, Sleeve);
    canvas.Capsule(pose.elbow[k], pose.hand[k], 0.025f * kScale, 0.021f * kScale, Skin);
    canvas.Capsule(pose.hand[k], pose.hand[k], 0.027f * kScale, 0.027f * kScale, Skin);
  };
  // Far side first, then the body, then the near side over it.
  arm(1);
  leg(1);
  canvas.Capsule(pose.neck, pose.head, 0.024f * kScale, 0.024f * kScale, Skin);
  canvas.Capsule(pose.hip, pose.neck - (pose.neck - pose.hip) * 0.12f, 0.07f * kScale, 0.078f * kScale,
                 [f](const PartPoint& p) { return Torso(p, f); });
  const float headRadius = kHeadRadius;
  const Vec2 up = Rotate(Vec2{0, 0.3f * kHeadRadius}, -pose.headTilt);
  canvas.Capsule(pose.head - up, pose.head + up, headRadius, headRadius * 0.95f,
                 [f, headRadius](const PartPoint& p) { return Head(p, f, headRadius); });
  leg(0);
  arm(0);
}

}  // namespace zrender
