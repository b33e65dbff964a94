// Body physics and inertia through real frames: probe effects write the body
// velocity, the spring displacement and the wrapper's shift to the picture,
// and the tests move textured blobs in front of them.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "host/GlObjectCensus.h"
#include "tests/fixtures/PhysicsFixtureTexts.h"
#include "tests/support/Fixture.h"
#include "tests/support/FrameHarness.h"
#include "tests/support/TestEnvironment.h"

namespace {

using ztest::FrameHarness;
using ztest::Picture;

// A disc of radius r (picture heights) centred at (cx, cy) in picture units,
// carrying a texture that moves with it, on transparent black. Premultiplied.
struct Blob {
  double cx = 0.5, cy = 0.5, r = 0.3;
  float alpha = 1.0f;
};

Picture DrawBlob(int w, int h, const Blob& b, float noise = 0.0f, unsigned seed = 0) {
  const double aspect = static_cast<double>(w) / h;
  return Picture::Make(w, h, [&](int x, int y, float* o) {
    const double u = (x + 0.5) / w, v = (y + 0.5) / h;
    const double dx = (u - b.cx) * aspect, dy = v - b.cy;
    const double d = std::sqrt(dx * dx + dy * dy);
    const double edge = std::clamp((b.r - d) / 0.02 + 0.5, 0.0, 1.0);
    double lum = 0.5 + 0.3 * std::sin(dx * 47.0) * std::cos(dy * 31.0) + 0.15 * std::sin((dx + dy) * 83.0);
    if (noise > 0.0f) {
      unsigned s = seed * 2654435761u ^ static_cast<unsigned>(y * w + x) * 40503u;
      s ^= s >> 13;
      s *= 0x5bd1e995u;
      s ^= s >> 15;
      lum += noise * ((s & 0xffff) / 65535.0 - 0.5);
    }
    const float a = static_cast<float>(edge) * b.alpha;
    const float c = static_cast<float>(std::clamp(lum, 0.0, 1.0)) * a;
    o[0] = c;
    o[1] = c;
    o[2] = c;
    o[3] = a;
  });
}

// The physics field as the "physics" probe shows it, per output pixel.
struct PhysSample {
  float vx, vy, dx, dy;
};
PhysSample Decode(const Picture& p, int x, int y) {
  const float* c = p.At(x, y);
  return {(c[0] - 0.5f) / ztest::kVelocityScale, (c[1] - 0.5f) / ztest::kVelocityScale,
          (c[2] - 0.5f) / ztest::kDisplacementScale, (c[3] - 0.5f) / ztest::kDisplacementScale};
}

// Mean velocity and displacement over the pixels well inside the blob.
struct Mean {
  double vx = 0, vy = 0, dx = 0, dy = 0;
  int n = 0;
};
Mean MeanInside(const Picture& p, const Blob& b, double inner) {
  Mean m;
  const double aspect = static_cast<double>(p.width) / p.height;
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x) {
      const double dx = ((x + 0.5) / p.width - b.cx) * aspect, dy = (y + 0.5) / p.height - b.cy;
      if (std::sqrt(dx * dx + dy * dy) > inner) continue;
      const PhysSample s = Decode(p, x, y);
      m.vx += s.vx;
      m.vy += s.vy;
      m.dx += s.dx;
      m.dy += s.dy;
      ++m.n;
    }
  if (m.n) {
    m.vx /= m.n;
    m.vy /= m.n;
    m.dx /= m.n;
    m.dy /= m.n;
  }
  return m;
}

// Largest magnitudes anywhere, and whether every value was finite.
struct Extremes {
  float v = 0, d = 0;
  bool finite = true;
};
Extremes ExtremesOf(const Picture& p) {
  Extremes e;
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x) {
      const PhysSample s = Decode(p, x, y);
      for (float f : {s.vx, s.vy, s.dx, s.dy}) e.finite = e.finite && std::isfinite(f);
      e.v = std::max({e.v, std::fabs(s.vx), std::fabs(s.vy)});
      e.d = std::max({e.d, std::fabs(s.dx), std::fabs(s.dy)});
    }
  return e;
}

// The output is the field grid itself (480 x 120 for a 4:1 viewport), so every
// output pixel centre is a field texel centre and reads one texel exactly.
constexpr int kW = 480, kH = 120;

class PhysicsFrames : public ::testing::Test {
 protected:
  void SetUp() override {
    lib_ = ztest::LoadFixtureEffect("physics");
    ASSERT_TRUE(lib_);
    h_ = std::make_unique<FrameHarness>(*lib_, kW, kH);
    ASSERT_TRUE(h_->ok());
  }
  Picture Step(const Picture& in, double t) {
    auto tex = h_->Upload(in);
    EXPECT_EQ(h_->Process(tex, t), FF_SUCCESS);
    return h_->Read();
  }
  std::unique_ptr<zhost::PluginLibrary> lib_;
  std::unique_ptr<FrameHarness> h_;
};

bool AllAtRest(const Picture& p) {
  for (float c : p.rgba)
    if (c != 0.5f) return false;
  return true;
}

TEST_F(PhysicsFrames, FirstTwoFramesAndTwoAfterAGridChangeAreAtRest) {
  int frame = 0;
  auto next = [&] {
    Blob b;
    b.cx = 0.4 + 0.003 * frame;  // 1.4 field texels per frame
    const Picture out = Step(DrawBlob(kW, kH, b), 2.0 + frame / 60.0);
    ++frame;
    return out;
  };
  EXPECT_TRUE(AllAtRest(next())) << "first frame";
  EXPECT_TRUE(AllAtRest(next())) << "second frame";
  EXPECT_GT(ExtremesOf(next()).v, 0.05f) << "the third frame tracks";
  // A new grid height remakes the physics targets: the body starts from rest again.
  ASSERT_EQ(lib_->Resize(h_->instance(), kW, 96), FF_SUCCESS);
  EXPECT_TRUE(AllAtRest(next())) << "first frame on the new grid";
  EXPECT_TRUE(AllAtRest(next())) << "second frame on the new grid";
  EXPECT_GT(ExtremesOf(next()).v, 0.05f);
}

// A textured blob translating at a known speed: after the warm-up and a few
// frames of settling, the body velocity inside it points the way it moves.
//
// What the estimator achieves, measured on this 480 x 120 grid (mean over the
// inner disc, frames 8..11): along x at 0.1 widths per second (0.8 texels per
// frame) 97 % of the true speed, at 0.2 about 85 %; along y at 0.4 heights per
// second (0.8 texels per frame) about 60 %. Why it reads low:
// - the blend with the previous and neighbouring velocity settles at
//   0.6 / (1 - 0.4 keep) = 98 % of the flow at 60 frames per second;
// - the flow is a first-order fit; as the step per frame grows towards the
//   texture's scale it underestimates (85 % at 1.6 texels per frame);
// - field coordinates are not square on this grid: one unit is 480 texels
//   across and 120 up, so the same picture detail gives x gradients four times
//   the y ones, and the regularisation (2 % of the trace) then weighs on the
//   smaller y term: y flows come out at 60 to 75 %. On a 16:9 grid the same
//   blob measured 87 % in x and 68 % in y; on a square grid both axes agree.
// The tolerances below sit a few points outside these figures; the direction
// must be right to within about 15 degrees (measured: at most 12).
TEST_F(PhysicsFrames, TranslatingBlobGetsItsVelocity) {
  struct Case {
    const char* what;
    double vx, vy;      // field units per second
    double minRatio, maxRatio;  // along the motion, measured over true
  };
  const Case cases[] = {
      {"right, 0.8 texels per frame", 0.1, 0.0, 0.88, 1.05},
      {"left, 0.8 texels per frame", -0.1, 0.0, 0.88, 1.05},
      {"right, 1.6 texels per frame", 0.2, 0.0, 0.75, 1.0},
      {"up, 0.8 texels per frame", 0.0, 0.4, 0.5, 0.85},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    h_ = std::make_unique<FrameHarness>(*lib_, kW, kH);
    double along = 0, across = 0;
    int n = 0;
    for (int f = 0; f < 12; ++f) {
      const double t = f / 60.0;
      Blob b;
      b.cx = 0.5 + c.vx * (t - 0.12);
      b.cy = 0.5 + c.vy * (t - 0.12);
      const Mean m = MeanInside(Step(DrawBlob(kW, kH, b), 3.0 + t), b, 0.2);
      if (f < 8) continue;
      const double speed = std::hypot(c.vx, c.vy);
      along += (m.vx * c.vx + m.vy * c.vy) / speed;
      across += (m.vy * c.vx - m.vx * c.vy) / speed;
      ++n;
    }
    const double speed = std::hypot(c.vx, c.vy);
    const double ratio = along / n / speed;
    std::printf("%s: along %.3f of the true speed, across %.3f\n", c.what, ratio, across / n / speed);
    EXPECT_GE(ratio, c.minRatio);
    EXPECT_LE(ratio, c.maxRatio);
    EXPECT_LE(std::fabs(across / n), 0.27 * std::fabs(along / n)) << "direction off by more than 15 degrees";
  }
}

// Per-frame luma noise of +-0.05 on a still blob: the flow it causes stays
// below the gate (measured: velocity 0 and displacement 1e-5 with the gate,
// velocity 0.02 and displacement 0.002 without it).
TEST_F(PhysicsFrames, BlobAtRestUnderNoiseStaysAtRest) {
  Blob b;
  float maxV = 0, maxD = 0;
  for (int f = 0; f < 14; ++f) {
    const Picture out = Step(DrawBlob(kW, kH, b, 0.1f, static_cast<unsigned>(f + 1)), 4.0 + f / 60.0);
    if (f < 4) continue;
    const Extremes e = ExtremesOf(out);
    maxV = std::max(maxV, e.v);
    maxD = std::max(maxD, e.d);
  }
  std::printf("at rest under noise: largest velocity %.4f, displacement %.6f\n", maxV, maxD);
  EXPECT_LT(maxV, 0.03f) << "flows below the noise gate are not motion";
  EXPECT_LT(maxD, 0.0015f) << "the spring stays at rest";
}

// The spring of the physics on the CPU: semi-implicit Euler, pushed against
// the clamped acceleration of the velocity it is given.
struct CpuSpring {
  double sv = 0, d = 0;
  void Step(double vel, double prevVel, double dt, double inertia) {
    const double acc = std::clamp((vel - prevVel) / dt, -6.0, 6.0);
    sv += (-101.0 * d - 2.0 * 0.35 * std::sqrt(101.0) * sv - 3.0 * inertia * acc) * dt;
    d = std::clamp(d + sv * dt, -0.08, 0.08);
  }
};

// Times (in frames, interpolated) at which a sequence changes sign, from frame `from` on.
std::vector<double> ZeroCrossings(const std::vector<double>& s, size_t from) {
  std::vector<double> z;
  for (size_t i = from + 1; i < s.size(); ++i)
    if ((s[i - 1] < 0) != (s[i] < 0) && s[i - 1] != s[i]) z.push_back(i - 1 + s[i - 1] / (s[i - 1] - s[i]));
  return z;
}

// A blob moves right and stops dead. The spring swings left while it speeds
// up, overshoots right when it stops and rings down. Fed the velocities the
// frame measured, the spring integrated here must give the same displacement
// frame by frame, and the ring-down its frequency and decay.
TEST_F(PhysicsFrames, MoveAndStopRingsDownLikeTheDampedSpring) {
  // A 480 x 60 grid: the ring-down takes a second of frames.
  constexpr int kW2 = 480, kH2 = 60;
  h_ = std::make_unique<FrameHarness>(*lib_, kW2, kH2);
  constexpr int kMoving = 14, kFrames = 64;
  constexpr double kSpeed = 0.2, kDt = 1.0 / 60.0;
  std::vector<double> gpuVx, gpuDx, gpuDy, cpuDx;
  CpuSpring sx, sy;
  double prevVx = 0, prevVy = 0;
  for (int f = 0; f < kFrames; ++f) {
    Blob b;
    b.cx = 0.48 + kSpeed * kDt * std::min(f, kMoving);
    const Picture out = Step(DrawBlob(kW2, kH2, b), 5.0 + f * kDt);
    const PhysSample s = Decode(out, kW2 / 2, kH2 / 2);  // inside the blob all along
    if (f >= 2) {  // the spring runs once the warm-up is over
      sx.Step(s.vx, prevVx, kDt, 1.0);
      sy.Step(s.vy, prevVy, kDt, 1.0);
    }
    prevVx = s.vx;
    prevVy = s.vy;
    gpuVx.push_back(s.vx);
    gpuDx.push_back(s.dx);
    gpuDy.push_back(s.dy);
    cpuDx.push_back(sx.d);
    EXPECT_NEAR(s.dx, sx.d, 5e-4) << "frame " << f;
    EXPECT_NEAR(s.dy, sy.d, 5e-4) << "frame " << f;
  }
  // Starting to the right swings the displacement left; stopping throws it right.
  const auto minLeft = *std::min_element(gpuDx.begin(), gpuDx.begin() + kMoving);
  const auto maxRight = *std::max_element(gpuDx.begin() + kMoving, gpuDx.end());
  EXPECT_LT(minLeft, -0.005) << "lag while the body speeds up";
  EXPECT_GT(maxRight, 0.005) << "overshoot when it stops";
  EXPECT_GT(gpuVx[kMoving - 1], 0.1) << "the body was tracked moving";
  EXPECT_LT(std::fabs(gpuVx.back()), 0.03) << "and at rest at the end";

  // Ring-down after the stop: the zero crossings of the free spring come every
  // half period, pi / (omega sqrt(1 - zeta^2)) = 0.334 s = 20.0 frames; the
  // measured ones must agree with the CPU spring to a frame and with the
  // continuous spring to 10 %, and the decay from one swing to the next is
  // exp(-zeta pi / sqrt(1 - zeta^2)) = 0.31 (within 25 %: the drive of the
  // decaying body velocity still acts on the first swing).
  const std::vector<double> zGpu = ZeroCrossings(gpuDx, kMoving), zCpu = ZeroCrossings(cpuDx, kMoving);
  ASSERT_GE(zGpu.size(), 3u) << "the spring rings";
  ASSERT_EQ(zGpu.size(), zCpu.size());
  for (size_t i = 0; i < zGpu.size(); ++i) EXPECT_NEAR(zGpu[i], zCpu[i], 1.0) << "crossing " << i;
  // The first crossing is still driven by the stopping body; the next ones are free.
  const double halfPeriod = zGpu[2] - zGpu[1];
  const double freeHalfPeriod = M_PI / (std::sqrt(101.0) * std::sqrt(1 - 0.35 * 0.35)) / kDt;
  std::printf("ring-down: half period %.2f frames (continuous %.2f)\n", halfPeriod, freeHalfPeriod);
  EXPECT_NEAR(halfPeriod, freeHalfPeriod, 0.1 * freeHalfPeriod);
  auto swing = [&](double from, double to) {
    double m = 0;
    for (size_t i = static_cast<size_t>(std::ceil(from)); i < gpuDx.size() && i < to; ++i) m = std::max(m, std::fabs(gpuDx[i]));
    return m;
  };
  const double decay = swing(zGpu[1], zGpu[2]) / swing(zGpu[0], zGpu[1]);
  const double expected = std::exp(-0.35 * M_PI / std::sqrt(1 - 0.35 * 0.35));
  std::printf("ring-down: swing ratio %.3f (free spring %.3f)\n", decay, expected);
  EXPECT_NEAR(decay, expected, 0.25 * expected);
}

// A violent jump: the flow is cut at 4 per second per component, the
// acceleration at 6 and the displacement at 0.08. The first tracked frame
// shows the first two exactly: from rest, velocity = 0.6 x confidence x flow
// (at most 0.6 x 4) and displacement = -3 x Inertia x acceleration x dt^2.
TEST_F(PhysicsFrames, ViolentJumpsHitTheLimitsAndNoMore) {
  h_->Set("Inertia", 2.0f);
  Blob b;
  b.cx = 0.45;
  Step(DrawBlob(kW, kH, b), 6.0);
  Step(DrawBlob(kW, kH, b), 6.001);
  b.cx = 0.48;  // 14 texels in 1 ms: 7 widths per second
  const Extremes first = ExtremesOf(Step(DrawBlob(kW, kH, b), 6.002));
  const double dt = 1.0 / 240.0;
  EXPECT_NEAR(first.v, 0.6 * 4.0, 2e-3) << "flow limit";
  EXPECT_NEAR(first.d, 3.0 * 2.0 * 6.0 * dt * dt, 2e-6) << "acceleration limit";

  // Half-second stalls (dt 1/15) while the blob jumps to and fro.
  Extremes worst;
  for (int f = 0; f < 8; ++f) {
    b.cx = f % 2 ? 0.4 : 0.6;
    const Extremes e = ExtremesOf(Step(DrawBlob(kW, kH, b), 7.0 + 0.5 * f));
    worst.finite = worst.finite && e.finite;
    worst.v = std::max(worst.v, e.v);
    worst.d = std::max(worst.d, e.d);
  }
  EXPECT_TRUE(worst.finite);
  EXPECT_LE(worst.v, 4.0f + 4e-3f);
  EXPECT_LE(worst.d, 0.08f + 1e-4f);
  EXPECT_GE(worst.d, 0.08f - 1e-4f) << "the displacement reaches its limit";
}

// The frame interval through the first tracked frame: from rest the spring
// moves by D = -3 Inertia clamp(v / dt, -6, 6) dt^2 at every texel, so the
// displacement next to the velocity tells the dt the physics used.
TEST_F(PhysicsFrames, FrameIntervalFollowsTheHostTime) {
  struct Case {
    const char* what;
    double t1, t2;  // host times of the second and third frames
    double dt;
  };
  const Case cases[] = {
      {"time stands still", 9.0, 9.0, 1.0 / 60.0},
      {"time runs backwards", 9.0, 8.7, 1.0 / 60.0},
      {"half-second stall", 9.0, 9.5, 1.0 / 15.0},
      {"1 ms step", 9.0, 9.001, 1.0 / 240.0},
      {"10 ms step", 9.0, 9.01, 0.01},
  };
  const float inertia = 0.5f;
  auto misfit = [&](const Picture& p, double dt) {
    double worst = 0;
    for (int y = 0; y < p.height; ++y)
      for (int x = 0; x < p.width; ++x) {
        const PhysSample s = Decode(p, x, y);
        for (auto vd : {std::pair<double, double>{s.vx, s.dx}, {s.vy, s.dy}}) {
          const double want = -3.0 * inertia * std::clamp(vd.first / dt, -6.0, 6.0) * dt * dt;
          worst = std::max(worst, std::fabs(vd.second - want) / (std::fabs(want) + 1e-5));
        }
      }
    return worst;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    h_ = std::make_unique<FrameHarness>(*lib_, kW, kH);
    h_->Set("Inertia", inertia);
    Blob b;
    b.cx = 0.45;
    Step(DrawBlob(kW, kH, b), 8.0);
    Step(DrawBlob(kW, kH, b), c.t1);
    b.cx = 0.456;  // 2.9 texels: above the noise gate even over a 1/15 s step
    const Picture out = Step(DrawBlob(kW, kH, b), c.t2);
    ASSERT_GT(ExtremesOf(out).v, 0.01f) << "something moved";
    EXPECT_LT(misfit(out, c.dt), 0.02) << "dt " << c.dt;
    for (const Case& other : cases)
      if (std::fabs(other.dt - c.dt) > 1e-6) {
        EXPECT_GT(misfit(out, other.dt), 0.1) << "also fits dt " << other.dt;
      }
  }
}

Picture Filled(int w, int h, float r, float g, float b, float a) {
  return Picture::Make(w, h, [&](int, int, float* o) {
    o[0] = r;
    o[1] = g;
    o[2] = b;
    o[3] = a;
  });
}

// Whatever the host sends, the fields stay finite and within their limits; a
// frame of NaN colour leaves nothing behind that the neighbour spread could
// carry on to later frames.
TEST_F(PhysicsFrames, HostileInputsLeaveFiniteBoundedFields) {
  const float nan = std::nanf(""), inf = INFINITY;
  struct Step_ {
    const char* what;
    int picture;  // 0 moving blob, 1 NaN colour, 2 infinite colour, 3 flat, 4 transparent
    float inertia;
    double time;
  };
  const Step_ steps[] = {
      {"moving", 0, 1.0f, 1.0},        {"moving", 0, 1.0f, 1.016},      {"moving", 0, 1.0f, 1.033},
      {"NaN colour", 1, 1.0f, 1.05},   {"moving", 0, 1.0f, 1.066},      {"infinite colour", 2, 1.0f, 1.083},
      {"moving", 0, nan, 1.1},         {"moving", 0, inf, 1.116},       {"moving", 0, -inf, 1.133},
      {"moving", 0, 1e30f, 1.15},      {"flat colour", 3, 1.0f, 1.166}, {"transparent", 4, 1.0f, 1.183},
      {"NaN host time", 0, 1.0f, nan}, {"moving", 0, 2.0f, 1.2},        {"moving", 0, 2.0f, 1.2},
      {"moving", 0, 2.0f, 1.201},      {"moving", 0, 2.0f, 0.2},
  };
  int f = 0;
  for (const Step_& s : steps) {
    SCOPED_TRACE(std::string(s.what) + " at step " + std::to_string(f));
    h_->Set("Inertia", s.inertia);
    Blob b;
    b.cx = 0.3 + 0.01 * f++;
    const Picture in = s.picture == 0   ? DrawBlob(kW, kH, b)
                       : s.picture == 1 ? Filled(kW, kH, nan, nan, nan, nan)
                       : s.picture == 2 ? Filled(kW, kH, inf, -inf, inf, inf)
                       : s.picture == 3 ? Filled(kW, kH, 0.4f, 0.4f, 0.4f, 1.0f)
                                        : Filled(kW, kH, 0, 0, 0, 0);
    const Extremes e = ExtremesOf(Step(in, s.time));
    EXPECT_TRUE(e.finite);
    EXPECT_LE(e.v, 4.0f + 4e-3f);
    EXPECT_LE(e.d, 0.08f + 1e-4f);
  }
  // A few ordinary frames later the picture is still clean.
  for (int k = 0; k < 3; ++k) {
    Blob b;
    EXPECT_TRUE(ExtremesOf(Step(DrawBlob(kW, kH, b), 2.0 + k / 60.0)).finite);
  }
}

TEST(PhysicsViewports, OnePixelAndVeryWideStayFiniteAndBounded) {
  auto lib = ztest::LoadFixtureEffect("physics");
  ASSERT_TRUE(lib);
  for (auto size : {std::pair<int, int>{1, 1}, {4000, 100}}) {
    SCOPED_TRACE(std::to_string(size.first) + " x " + std::to_string(size.second));
    FrameHarness h(*lib, size.first, size.second);
    ASSERT_TRUE(h.ok());
    for (int f = 0; f < 3; ++f) {
      Blob b;
      b.cx = 0.4 + 0.01 * f;
      b.r = 0.4;
      auto in = h.Upload(DrawBlob(64, 32, b));
      ASSERT_EQ(h.Process(in, 1.0 + f / 60.0), FF_SUCCESS);
      const Extremes e = ExtremesOf(h.Read());
      EXPECT_TRUE(e.finite);
      EXPECT_LE(e.v, 4.0f + 4e-3f);
      EXPECT_LE(e.d, 0.08f + 1e-4f);
    }
  }
}

// Alpha-weighted mean x of a picture, in picture widths.
double CentroidX(const Picture& p) {
  double sum = 0, weight = 0;
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x) {
      const double a = p.At(x, y)[3];
      sum += a * (x + 0.5) / p.width;
      weight += a;
    }
  return weight > 0 ? sum / weight : 0.5;
}

// The real effect on a moving figure: with Inertia 1 the picture lags behind
// while the figure speeds up, overshoots when it stops and settles back onto
// it; with Inertia 0 it sits on the figure in every frame.
TEST(TessaglideInertia, LagsOvershootsAndSettlesOnlyWithInertia) {
  constexpr int kW2 = 480, kH2 = 40;  // field grid 480 x 40
  constexpr int kMoving = 18;
  for (float inertia : {1.0f, 0.0f}) {
    SCOPED_TRACE("Inertia " + std::to_string(inertia));
    FrameHarness h(kW2, kH2);
    ASSERT_TRUE(h.ok());
    h.Set("Amount", 0.0f);  // no thrown blocks: the picture is the keyed figure
    h.Set("Mix", 1.0f);
    h.Set("Inertia", inertia);
    double minLag = 0, maxLag = 0, lastLag = 1;
    const int frames = inertia > 0 ? 64 : 12;
    for (int f = 0; f < frames; ++f) {
      Blob b;
      b.r = 0.35;
      b.cx = 0.45 + 0.2 / 60.0 * std::min(f, kMoving);  // 0.2 widths per second, then a dead stop
      const Picture in = DrawBlob(kW2, kH2, b);
      auto tex = h.Upload(in);
      ASSERT_EQ(h.Process(tex, 10.0 + f / 60.0), FF_SUCCESS);
      const double lag = CentroidX(h.Read()) - CentroidX(in);
      if (f < kMoving) minLag = std::min(minLag, lag);
      else maxLag = std::max(maxLag, lag);
      lastLag = lag;
      if (inertia == 0.0f) {
        EXPECT_NEAR(lag, 0.0, 1e-5) << "frame " << f;
      }
    }
    if (inertia > 0) {
      std::printf("Inertia 1: lag %.4f while moving, overshoot %.4f after the stop, %.6f at the end (widths)\n",
                  minLag, maxLag, lastLag);
      EXPECT_LT(minLag, -0.004) << "lags behind the figure";
      EXPECT_GT(maxLag, 0.002) << "overshoots when it stops";
      EXPECT_NEAR(lastLag, 0.0, 5e-4) << "back at rest, within a quarter of a pixel";
    }
  }
}

// Above 4 000 000 render pixels the wrapper reads the displacement low-passed
// once per frame on the field grid; at 4 000 000 it takes its own nine taps.
// Both must move the picture the same way. The two viewports give the same
// 480 x 120 field grid; a small framebuffer shows the middle of each.
TEST(InertiaLowPassPath, MovesThePictureAsThePerPixelTapsDo) {
  auto lib = ztest::LoadFixtureEffect("shift");
  ASSERT_TRUE(lib);
  const auto before = zhost::GlObjectCensus::Take();
  constexpr int kFbW = 200, kFbH = 50;
  std::vector<Picture> shifts;
  for (int vw : {4001, 4000}) {
    FrameHarness h(*lib, kFbW, kFbH);
    ASSERT_TRUE(h.ok());
    h.Set("Render_Scale", 1.0f);  // Full: the render size is the viewport
    ASSERT_EQ(lib->Resize(h.instance(), static_cast<uint32_t>(vw), 1000), FF_SUCCESS);
    h.SetViewport(-(vw / 2 - kFbW / 2), -(500 - kFbH / 2), vw, 1000);
    for (int f = 0; f < 10; ++f) {
      Blob b;
      b.cx = 0.47 + 0.004 * f;
      auto in = h.Upload(DrawBlob(480, 120, b));
      ASSERT_EQ(h.Process(in, 20.0 + f / 60.0), FF_SUCCESS);
    }
    shifts.push_back(h.Read());
  }
  double largest = 0, worst = 0;
  for (size_t i = 0; i < shifts[0].rgba.size(); i += 4)
    for (int c = 0; c < 2; ++c) {
      const double a = (shifts[0].rgba[i + c] - 0.5) / ztest::kShiftScale;
      const double b = (shifts[1].rgba[i + c] - 0.5) / ztest::kShiftScale;
      largest = std::max(largest, std::fabs(b));
      worst = std::max(worst, std::fabs(a - b));
    }
  std::printf("low-pass against per-pixel taps: largest shift %.5f, largest difference %.6f\n", largest, worst);
  EXPECT_GT(largest, 0.003) << "the picture moved";
  EXPECT_LT(worst, 0.05 * largest + 1e-5);
  EXPECT_EQ(zhost::GlObjectCensus::Take(), before) << zhost::GlObjectCensus::Take().Describe();
}

// A physics program, or under generic inertia a low-pass program, that does
// not build fails the instantiation and leaves nothing behind.
TEST(PhysicsPrograms, BrokenProgramsFailTheInstantiationCleanly) {
  ztest::Context();
  struct Case {
    const char* effect;
    const char* option;  // the fixture option whose program text does not compile
    bool instantiates;
  };
  const Case cases[] = {
      {"shift", "physics", false},
      {"physics", "physics", false},
      {"shift", "inertia", false},
      {"physics", "inertia", true},  // reads the body itself: no low-pass to build
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.effect) + " with " + c.option);
    ztest::FixtureOptions options;
    options.effect = c.effect;
    auto lib = ztest::LoadFixture(options);
    ASSERT_TRUE(lib);
    const auto before = zhost::GlObjectCensus::Take();
    ASSERT_TRUE(options.Set(c.option, "broken"));
    ztest::UseFixture(options);
    FFInstanceID instance = lib->Instantiate(64, 32);
    ztest::ResetFixture();
    EXPECT_EQ(instance != nullptr, c.instantiates);
    if (instance) {
      EXPECT_EQ(lib->Deinstantiate(instance), FF_SUCCESS);
    }
    EXPECT_EQ(zhost::GlObjectCensus::Take(), before) << zhost::GlObjectCensus::Take().Describe();
  }
}

}  // namespace
