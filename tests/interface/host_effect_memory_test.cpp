// Effect memory through the real interface: fixture effects that ask for a
// feedback state, past frames or a pre-pass, rendered by the built fixture
// library, with the values their programs saw written to the picture.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "host/GlObjectCensus.h"
#include "tests/support/FaultDriver.h"
#include "tests/support/Fixture.h"
#include "tests/support/FrameHarness.h"
#include "tests/support/Scenes.h"
#include "tests/support/SlowDriver.h"
#include "tests/support/TestEnvironment.h"

namespace {

using ztest::FrameHarness;
using ztest::Picture;

// The fixture library, its effect and memory chosen for the instances made while it is loaded.
std::unique_ptr<zhost::PluginLibrary> LoadMemoryFixture(const char* effect, const char* memory) {
  ztest::FixtureOptions options;
  options.effect = effect;
  options.memory = memory;
  return ztest::LoadFixture(options);
}

// Opaque red of the given level.
Picture Red(int w, int h, float red) { return ztest::Flat(w, h, red, 0.0f, 0.0f); }

// The pixel of each quadrant of a w x h output the fixtures write to.
struct Quadrants {
  const float *bottomLeft, *bottomRight, *topLeft;
};
Quadrants Probe(const Picture& p) {
  return {p.At(p.width / 4, p.height / 4), p.At(3 * p.width / 4, p.height / 4), p.At(p.width / 4, 3 * p.height / 4)};
}

constexpr int kW = 32, kH = 16;

// ---------------------------------------------------------------------------
// History.

// One frame of the echo fixture: the picture's red is the frame's own value.
struct EchoSeen {
  float echo[4];
  float count;
  float age[4];
};

EchoSeen EchoFrame(FrameHarness& h, float red, double now) {
  auto in = h.Upload(Red(8, 8, red));
  EXPECT_EQ(h.Process(in, now), FF_SUCCESS);
  const Picture out = h.Read();
  const Quadrants q = Probe(out);
  return {{q.bottomLeft[0], q.bottomLeft[1], q.bottomLeft[2], q.bottomRight[0]},
          q.bottomRight[1] * 8.0f,
          {q.bottomRight[2], q.topLeft[0], q.topLeft[1], q.topLeft[2]}};
}

// Exactly representable in the 8-bit slots.
float FrameValue(int f) { return static_cast<float>(f % 250 + 1) / 255.0f; }

TEST(History, OneSlotShowsOnEveryEchoSampler) {
  auto lib = LoadMemoryFixture("memory-echo", "history=1");
  FrameHarness h(*lib, kW, kH);
  ASSERT_TRUE(h.ok());
  struct Step {
    int frame;
    double now;
    int shown;  // the frame whose picture the slot holds
    float age;
  };
  // Interval 0.1 s: the first frame fills the slot, the next capture comes 0.1 s later.
  const Step steps[] = {{0, 1.0, 0, 0.0f}, {1, 1.05, 0, 0.05f}, {2, 1.125, 2, 0.0f}, {3, 1.175, 2, 0.05f}};
  for (const Step& s : steps) {
    SCOPED_TRACE(s.frame);
    const EchoSeen seen = EchoFrame(h, FrameValue(s.frame), s.now);
    for (int i = 0; i < 4; ++i) {
      EXPECT_FLOAT_EQ(seen.echo[i], FrameValue(s.shown)) << "echoTex" << i;
      EXPECT_NEAR(seen.age[i], s.age, 1e-5f) << "echoAge " << i;
    }
    EXPECT_FLOAT_EQ(seen.count, 1.0f);
  }
}

// The captures a 3-slot history makes at 60 frames per second, worked out from
// the capture rule: the first frame fills every slot, later ones capture when
// the interval has passed since the last capture, a pause of more than 1.5 s or
// a step back in time refills every slot.
struct ExpectedHistory {
  std::vector<int> captured;  // frames in capture order, newest last
  double last = -1.0;
  void Frame(int f, double now, double interval) {
    const double since = now - last;
    if (last < 0.0 || since < 0.0 || since > 1.5) {
      captured.assign(3, f);
      last = now;
    } else if (since >= interval) {
      captured.push_back(f);
      last = now;
    }
  }
  int Newest(int k) const { return captured[captured.size() - 1 - static_cast<size_t>(std::min(k, 2))]; }
};

TEST(History, ThreeSlotsCaptureEverySixthOrSeventhFrameNewestFirst) {
  auto lib = LoadMemoryFixture("memory-echo", "history=3,0.5,0.1");
  FrameHarness h(*lib, kW, kH);
  ASSERT_TRUE(h.ok());
  ExpectedHistory expected;
  std::vector<int> captureFrames;
  double now = 0.0;
  int f = 0;
  auto frame = [&](double t) -> EchoSeen {
    now = t;
    const size_t before = expected.captured.size();
    expected.Frame(f, now, static_cast<double>(0.1f));  // the interval is a float setting
    if (expected.captured.size() != before) captureFrames.push_back(f);
    const EchoSeen seen = EchoFrame(h, FrameValue(f), now);
    for (int i = 0; i < 4; ++i)
      EXPECT_FLOAT_EQ(seen.echo[i], FrameValue(expected.Newest(i))) << "frame " << f << " echoTex" << i;
    EXPECT_FLOAT_EQ(seen.count, 3.0f);
    ++f;
    return seen;
  };
  for (int i = 0; i < 40; ++i) frame(2.0 + i / 60.0);
  ASSERT_GE(captureFrames.size(), 6u);
  for (size_t i = 2; i < captureFrames.size(); ++i) {
    const int gap = captureFrames[i] - captureFrames[i - 1];
    EXPECT_TRUE(gap == 6 || gap == 7) << "gap " << gap;
  }

  // A pause of 2 s, then a step back in time: each refills every slot with the current picture.
  for (double t : {now + 2.0, now + 2.0 - 1.0}) {
    SCOPED_TRACE(t);
    const EchoSeen seen = frame(t);
    for (int i = 0; i < 4; ++i) {
      EXPECT_FLOAT_EQ(seen.echo[i], FrameValue(f - 1));
      EXPECT_FLOAT_EQ(seen.age[i], 0.0f);
    }
  }
  const EchoSeen later = frame(now + 1.0 / 60.0);
  EXPECT_NEAR(later.age[0], 1.0f / 60.0f, 1e-5f) << "ages count from the refill";
}

// ---------------------------------------------------------------------------
// State.

struct TrailSeen {
  float trail, passes, dtInState, lastIter, dtInMain;
};

TrailSeen TrailFrame(FrameHarness& h, float red, double now) {
  auto in = h.Upload(Red(8, 8, red));
  EXPECT_EQ(h.Process(in, now), FF_SUCCESS);
  const Picture out = h.Read();
  const Quadrants q = Probe(out);
  return {q.bottomLeft[0], q.bottomLeft[1] * 256.0f, q.bottomLeft[2] / 4.0f, q.bottomRight[0] * 8.0f,
          q.bottomRight[1] / 4.0f};
}

TEST(State, TrailFadesAndResetsAfterAPauseOrAStepBack) {
  auto lib = LoadMemoryFixture("memory-trail", "state=1,1");
  FrameHarness h(*lib, kW, kH);
  ASSERT_TRUE(h.ok());
  // A flash, then darkness: the trail halves every 60th of a second.
  TrailSeen s = TrailFrame(h, 1.0f, 3.0);
  EXPECT_FLOAT_EQ(s.trail, 1.0f);
  EXPECT_FLOAT_EQ(s.passes, 1.0f);
  EXPECT_NEAR(s.dtInState, 1.0f / 60.0f, 2e-5f) << "the first frame resets (kept at half precision)";
  double now = 3.0;
  for (int k = 1; k <= 4; ++k) {
    now += 1.0 / 60.0;
    s = TrailFrame(h, 0.0f, now);
    EXPECT_NEAR(s.trail, std::pow(0.5f, static_cast<float>(k)), 2e-3f) << k;
    EXPECT_FLOAT_EQ(s.passes, 1.0f + k);
  }
  // Slow and fast frames: the step is clamped to 1/240 .. 1/15.
  s = TrailFrame(h, 0.0f, now += 0.001);
  EXPECT_NEAR(s.dtInMain, 1.0f / 240.0f, 1e-6f);
  s = TrailFrame(h, 0.0f, now += 0.5);
  EXPECT_NEAR(s.dtInMain, 1.0f / 15.0f, 1e-6f);
  EXPECT_NEAR(s.dtInState, 1.0f / 15.0f, 1e-4f);

  // A pause of 2 s, then time stepping back: the state starts from nothing.
  for (double t : {now + 2.0, now + 1.0}) {
    SCOPED_TRACE(t);
    s = TrailFrame(h, 0.25f, t);
    EXPECT_FLOAT_EQ(s.passes, 1.0f) << "cleared, then one pass";
    EXPECT_NEAR(s.trail, 0.25f, 1e-3f);
    EXPECT_NEAR(s.dtInMain, 1.0f / 60.0f, 1e-7f);
  }
}

TEST(State, IterationsPingPongWithoutExtraTargets) {
  ztest::Context();
  int made[2] = {0, 0};
  const int iterations[2] = {1, 3};
  for (int i = 0; i < 2; ++i) {
    const std::string memory = "state=1," + std::to_string(iterations[i]);
    auto lib = LoadMemoryFixture("memory-trail", memory.c_str());
    const int before = zhost::GlObjectCensus::Take().textures;
    FrameHarness h(*lib, kW, kH);
    TrailSeen s{};
    for (int f = 0; f < 4; ++f) s = TrailFrame(h, 0.5f, 1.0 + f / 60.0);
    EXPECT_FLOAT_EQ(s.passes, 4.0f * iterations[i]) << "every iteration read the one before";
    EXPECT_FLOAT_EQ(s.lastIter, iterations[i] - 1.0f) << "stateIter of the last pass";
    made[i] = zhost::GlObjectCensus::Take().textures - before;
  }
  EXPECT_EQ(made[1], made[0]);
}

// Width and height kept apart: on a square viewport a pass that swaps or
// repeats one of them looks right.
TEST(State, ThePassSeesTheViewportAndItsOwnTexels) {
  struct Row {
    const char* memory;
    int vw, vh, sw, sh;
  };
  for (const Row& r : {Row{"state=1", 32, 16, 32, 16}, Row{"state=0.5", 64, 36, 32, 18},
                       Row{"state=1", 24, 40, 24, 40}}) {
    SCOPED_TRACE(::testing::Message() << r.memory << " at " << r.vw << " x " << r.vh);
    auto lib = LoadMemoryFixture("memory-state-seen", r.memory);
    FrameHarness h(*lib, r.vw, r.vh);
    ASSERT_TRUE(h.ok());
    auto in = h.Upload(Red(8, 8, 0.5f));
    ASSERT_EQ(h.Process(in, 0.25), FF_SUCCESS);
    const Picture out = h.Read();
    const float* o = out.At(r.vw / 2, r.vh / 2);
    EXPECT_NEAR(o[0] * 4096.0f, r.vw, 0.01f) << "resolution.x: the viewport's width";
    EXPECT_NEAR(o[1] * 4096.0f, r.vh, 0.01f) << "resolution.y: the viewport's height";
    EXPECT_NEAR(o[2] * 4096.0f, r.sw, 0.01f) << "1 / stateTexel.x: the state's width";
    EXPECT_NEAR(o[3] * 4096.0f, r.sh, 0.01f) << "1 / stateTexel.y: the state's height";
  }
}

// ---------------------------------------------------------------------------
// Pre-pass.

TEST(PrePass, BlursTheInputAtTheRenderSize) {
  auto lib = LoadMemoryFixture("memory-blur", "pre=0.5");
  // Render scale 50% on 256 x 144: the pre-pass sees the 128 x 72 render size,
  // and a picture of 720 lines or fewer keeps its full size in the pre-pass.
  FrameHarness h(*lib, 256, 144);
  ASSERT_TRUE(h.ok());
  h.Set("Render_Scale", 3.0f);
  const Picture ramp = Picture::Make(128, 72, [](int x, int, float* o) {
    o[0] = (x + 0.5f) / 128.0f;
    o[1] = 0.25f;
    o[2] = 0.0f;
    o[3] = 1.0f;
  });
  auto in = h.Upload(ramp);
  ASSERT_EQ(h.Process(in, 0.5), FF_SUCCESS);
  const Picture out = h.Read();
  // A symmetric blur leaves a straight ramp as it is, away from the edges.
  // Through the 8-bit scaled target: within one step of 1/255.
  const float step = 1.0f / 255.0f;
  for (int x = 40; x < 216; x += 16) {
    const float* o = out.At(x, 20);
    EXPECT_NEAR(o[0], x / 256.0f, 2.0f * step) << x;
    EXPECT_NEAR(o[1], 0.25f, step);
    EXPECT_NEAR(o[2], 128.0f / 4096.0f, step) << "pre-pass resolution is the render size";
  }
  const float* top = out.At(128, 120);
  EXPECT_NEAR(top[0], 72.0f / 4096.0f, step);
  EXPECT_NEAR(top[1], 64.0f / 128.0f, step) << "preTexel of a 128 x 72 target";
  EXPECT_NEAR(top[2], 64.0f / 72.0f, step);
}

// ---------------------------------------------------------------------------
// Sizes and limits: the viewport is what counts, the framebuffer behind it stays small.

struct SizeCase {
  const char* memory;
  int vw, vh;
  float renderScaleOption;  // 1 = Full
  int sw, sh, pw, ph;
};

TEST(Sizes, StateAndPreTargetsKeepTheirLimits) {
  const SizeCase cases[] = {
      {"state=1 pre=0.5", 3840, 2160, 1, 1920, 1080, 1357, 763},  // state capped, pre budget
      {"state=1 pre=0.5", 1280, 720, 1, 1280, 720, 1280, 720},    // 720 lines stay whole
      {"state=0.5 pre=0.5", 64, 36, 1, 32, 18, 64, 36},
      {"state=0 pre=4", 64, 36, 1, 8, 8, 64, 36},    // scale 0: the 8-texel floor; pre scale above 1: 1
      {"state=nan pre=nan", 64, 36, 1, 64, 36, 64, 36},  // not a number: the defaults
      {"state=1,-5 pre=0.5,1e30,40,0", 64, 36, 1, 64, 36, 40, 8},  // fixed pre size, height raised to 8
  };
  for (const SizeCase& c : cases) {
    SCOPED_TRACE(std::string(c.memory) + " at " + std::to_string(c.vw) + " x " + std::to_string(c.vh));
    auto lib = LoadMemoryFixture("memory-sizes", c.memory);
    FrameHarness h(*lib, 64, 36);
    ASSERT_TRUE(h.ok());
    h.Set("Render_Scale", c.renderScaleOption);
    ASSERT_EQ(lib->Resize(h.instance(), static_cast<uint32_t>(c.vw), static_cast<uint32_t>(c.vh)), FF_SUCCESS);
    h.SetViewport(0, 0, c.vw, c.vh);
    auto in = h.Upload(Red(8, 8, 0.5f));
    ASSERT_EQ(h.Process(in, 0.25), FF_SUCCESS);
    const Picture out = h.Read();  // kept alive while its pixels are read
    const float* o = out.At(5, 5);
    EXPECT_EQ(o[0] * 4096.0f, c.sw);
    EXPECT_EQ(o[1] * 4096.0f, c.sh);
    EXPECT_EQ(o[2] * 4096.0f, c.pw);
    EXPECT_EQ(o[3] * 4096.0f, c.ph);
  }
}

// Texel sizes on targets whose width and height differ, both ways round: the
// state pass and the main pass get (1/sw, 1/sh) and (1/pw, 1/ph), the pre-pass
// its own (1/pw, 1/ph).
TEST(Sizes, TexelSizesKeepWidthAndHeightApart) {
  struct Case {
    const char* memory;
    int vw, vh;
    int pw, ph;
  };
  const Case cases[] = {
      {"state=1 pre=0.5", 64, 36, 64, 36},             // wide; 36 lines keep the pre-pass whole
      {"state=0.5 pre=0.5,1e30,24,40", 48, 80, 24, 40},  // tall, with a fixed pre size
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.memory) + " at " + std::to_string(c.vw) + " x " + std::to_string(c.vh));
    auto lib = LoadMemoryFixture("memory-texels", c.memory);
    FrameHarness h(*lib, c.vw, c.vh);
    ASSERT_TRUE(h.ok());
    auto in = h.Upload(Red(c.vw, c.vh, 0.5f));
    ASSERT_EQ(h.Process(in, 0.25), FF_SUCCESS);
    const Picture out = h.Read();
    for (int x : {c.vw / 4, 3 * c.vw / 4}) {
      SCOPED_TRACE(x < c.vw / 2 ? "as the state pass saw them" : "as the main pass saw them");
      const float* o = out.At(x, c.vh / 4);
      for (int k = 0; k < 4; ++k) EXPECT_NEAR(o[k], 0.5f, 1e-3f) << "component " << k;
    }
    const float* pre = out.At(c.vw / 2, 3 * c.vh / 4);
    EXPECT_NEAR(pre[0], 64.0f / c.pw, 2e-3f) << "the pre-pass's own preTexel.x";
    EXPECT_NEAR(pre[1], 64.0f / c.ph, 2e-3f) << "the pre-pass's own preTexel.y";
  }
}

TEST(Sizes, HistoryCountsOutsideZeroToFourAreClamped) {
  struct Case {
    const char* memory;
    float count;
  };
  for (const Case& c : {Case{"history=99", 4.0f}, Case{"history=4", 4.0f}, Case{"history=-3", 0.0f}}) {
    SCOPED_TRACE(c.memory);
    auto lib = LoadMemoryFixture("memory-echo", c.memory);
    FrameHarness h(*lib, kW, kH);
    ASSERT_TRUE(h.ok());
    const EchoSeen seen = EchoFrame(h, FrameValue(7), 1.0);
    EXPECT_FLOAT_EQ(seen.count, c.count);
  }
}

// Every memory feature on, frames at a few sizes: the host's state after each
// frame (checked by the harness), and nothing left after de-instantiation.
TEST(Lifecycle, AllMemoryFeaturesGiveBackEverything) {
  ztest::Context();
  const zhost::GlObjectCensus before = zhost::GlObjectCensus::Take();
  {
    auto lib = LoadMemoryFixture("memory-sizes", "state=1,2 history=4 pre=0.5");
    FrameHarness h(*lib, 96, 54);
    ASSERT_TRUE(h.ok());
    auto in = h.Upload(Red(16, 16, 0.5f));
    const int sizes[][2] = {{96, 54}, {40, 20}, {96, 54}};
    int f = 0;
    for (const auto& s : sizes) {
      ASSERT_EQ(lib->Resize(h.instance(), static_cast<uint32_t>(s[0]), static_cast<uint32_t>(s[1])), FF_SUCCESS);
      h.SetViewport(0, 0, s[0], s[1]);
      for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(h.Process(in, 0.1 * f++), FF_SUCCESS);
        EXPECT_EQ(h.lastStateProblem(), "");
      }
    }
  }
  EXPECT_EQ(zhost::GlObjectCensus::Take(), before) << zhost::GlObjectCensus::Take().Describe();
}

// A driver that runs out of memory for the state pair's second target: the
// frame goes on without the state pass and keeps none of the pair (not the
// first target either, made a moment before), and the next frame makes the
// pair again. The fault-free frames of the same instance are the measure:
// the refused frame holds the pair's two textures and two framebuffers fewer,
// the next one as many.
TEST(Lifecycle, ARefusedStateTargetLeavesNoneOfThePairAndTheNextFrameMakesIt) {
  ztest::Context();
  auto lib = LoadMemoryFixture("memory-sizes", "state=0.5");
  ztest::LoadPluginEntryPoints(*lib);
  ztest::FaultDriver driver;
  constexpr int kVw = 96, kVh = 54;  // the state pair: 48 x 27
  struct Frames {
    std::vector<zhost::GlObjectCensus> after;
    std::vector<std::vector<ztest::Refusal>> calls;  // storage calls of each frame
    std::vector<ztest::Refusal> refused;
  };
  const auto run = [&](int refuse) {
    if (refuse > 0) driver.FailAt(ztest::FaultKind::kStorage, refuse, false);
    Frames frames;
    FrameHarness h(*lib, kVw, kVh);
    EXPECT_TRUE(h.ok());
    auto in = h.Upload(Red(16, 16, 0.5f));
    for (int f = 0; f < 3; ++f) {
      const size_t seen = driver.Journal().size();
      driver.Arm(true);
      EXPECT_EQ(h.Process(in, 0.1 * f), FF_SUCCESS) << "frame " << f;
      driver.Arm(false);
      EXPECT_EQ(h.lastStateProblem(), "");
      std::vector<ztest::Refusal> storage;
      for (size_t i = seen; i < driver.Journal().size(); ++i)
        if (driver.Journal()[i].kind == ztest::FaultKind::kStorage) storage.push_back(driver.Journal()[i]);
      frames.calls.push_back(storage);
      frames.after.push_back(zhost::GlObjectCensus::Take());
    }
    frames.refused = driver.TakeRefusals();
    return frames;
  };
  const Frames plain = run(0);
  // The first frame makes the pair: its second 48 x 27 half-float storage.
  int second = 0, seen = 0;
  for (const ztest::Refusal& c : plain.calls[0])
    if (c.width == kVw / 2 && c.height == kVh / 2 && c.format == GL_RGBA16F && ++seen == 2) second = c.call;
  ASSERT_GT(second, 0) << "no state pair made in the first frame";
  const int callsBefore = driver.Calls(ztest::FaultKind::kStorage);
  const Frames refused = run(callsBefore + second);
  ASSERT_EQ(refused.refused.size(), 1u);
  EXPECT_EQ(refused.refused[0].width, kVw / 2);
  EXPECT_EQ(refused.refused[0].height, kVh / 2);
  zhost::GlObjectCensus without = plain.after[0];
  without.textures -= 2;
  without.framebuffers -= 2;
  EXPECT_EQ(refused.after[0], without) << "refused frame: " << refused.after[0].Describe() << "\n  fault-free less the pair: "
                                       << without.Describe();
  for (int f = 1; f < 3; ++f)
    EXPECT_EQ(refused.after[f], plain.after[f]) << "frame " << f << ": " << refused.after[f].Describe()
                                                << "\n  fault-free: " << plain.after[f].Describe();
}

}  // namespace
