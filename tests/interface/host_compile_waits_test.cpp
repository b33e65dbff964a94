// No frame waits for the shader compiler, on a driver that builds programs in
// the background and says "not yet" for a while (N answers per shader and
// program) as well as on one that is ready at once: over a sweep that turns
// every knob whose change builds a program, the plug-in never asks a shader or
// program for its status or log, nor binds it, before the driver reported it
// complete; every frame succeeds with a valid premultiplied picture; the count
// of programs being built returns to 0; and once everything is built the frames
// are the frames of a run whose programs were all ready from the start.
// Where the context cannot build in the background (the extension hidden, a
// CTest variant of this program), nothing asks for a completion status.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "host/GlObjectCensus.h"
#include "tests/support/Fixture.h"
#include "tests/support/FrameHarness.h"
#include "tests/support/Scenes.h"
#include "tests/support/SlowDriver.h"

namespace {

using ztest::FrameHarness;
using ztest::Picture;

using Settings = std::vector<std::pair<const char*, float>>;

// Material labels: 0 None, 3 Solid, 7 Gas Fire, 11 Digital. Render_Scale: 0 Auto, 2 75%, 3 50%.
// Gain gates the fixture's volume look.
const std::vector<Settings>& Sweep() {
  static const std::vector<Settings> sweep = {
      {{"Scope", 1.0f}, {"Debris", 1.0f}},
      {{"Studio_3D", 1.0f}},
      {{"Inertia", 0.0f}},
      {{"Gain", 0.0f}},
      {{"Motion_Mode", 1.0f}},
      {{"Motion", 0.0f}},
      {{"Render_Scale", 3.0f}},
      {{"Material", 3.0f}},
      {{"Material", 11.0f}},
      {{"Material", 7.0f}},
      {{"Edge_Smooth", 0.0f}},
      {{"Scope", 0.0f}},
      {{"Studio_3D", 0.0f}},
      {{"Render_Scale", 0.0f}},
      {{"Inertia", 2.0f}},
      {{"Gain", 1.0f}},
      {{"Motion", 1.0f}},
      {{"Motion_Mode", 0.0f}},
      {{"Scope", 1.0f}},
      {{"Edge_Smooth", 0.5f}},
      {{"Material", 0.0f}},
      // Every knob at once, a new combination each frame.
      {{"Studio_3D", 1.0f}, {"Inertia", 0.0f}, {"Gain", 0.0f}, {"Motion_Mode", 1.0f}, {"Material", 9.0f}},
      {{"Studio_3D", 0.0f}, {"Inertia", 1.0f}, {"Gain", 1.0f}, {"Motion_Mode", 0.0f}, {"Render_Scale", 2.0f}},
      {{"Studio_3D", 1.0f}, {"Inertia", 0.0f}, {"Gain", 1.0f}, {"Motion_Mode", 1.0f}, {"Material", 4.0f}},
      {{"Studio_3D", 0.0f}, {"Inertia", 0.0f}, {"Gain", 0.0f}, {"Motion", 0.0f}, {"Render_Scale", 3.0f}},
      // The settings the last frames are drawn with: no debris, no reveal
      // (their histories depend on when their programs became ready).
      {{"Studio_3D", 1.0f}, {"Inertia", 2.0f}, {"Gain", 1.0f}, {"Motion_Mode", 0.0f}, {"Motion", 1.0f},
       {"Material", 0.0f}, {"Render_Scale", 3.0f}, {"Edge_Smooth", 0.8f}},
  };
  return sweep;
}

// Frames after each turn; the "every knob at once" turns get one frame each.
int FramesAfter(size_t turn) { return turn >= 21 && turn <= 24 ? 1 : 3; }

constexpr int kW = 96, kH = 54;
constexpr int kCompared = 2;
// Frames drawn with the last settings: enough for a driver that says "not yet"
// 30 times to finish, with the first draws spread one a frame.
constexpr int kLastFrames = 72;
// The "not yet" answers per shader and program of the drivers tried.
const int kNotYet[] = {0, 1, 5, 30};

bool ExtensionHidden() {
  const char* o = std::getenv("MESA_EXTENSION_OVERRIDE");
  return o && std::string(o).find("-GL_KHR_parallel_shader_compile") != std::string::npos;
}

// Premultiplied: alpha in 0..1, colour within alpha, nothing that is not a number.
std::string PremultipliedProblem(const Picture& p) {
  for (size_t i = 0; i < p.rgba.size(); i += 4) {
    const float a = p.rgba[i + 3];
    if (!(a >= 0.0f && a <= 1.0f)) return "alpha " + std::to_string(a) + " at " + std::to_string(i / 4);
    for (int c = 0; c < 3; ++c) {
      const float v = p.rgba[i + static_cast<size_t>(c)];
      if (!(v >= 0.0f && v <= a + 1e-5f)) return "colour " + std::to_string(v) + " over alpha " + std::to_string(a);
    }
  }
  return "";
}

struct SweepRun {
  std::vector<Picture> last;
  int waits = -1;
  int programsMade = 0;
  int completionQueries = 0;
  int buildingAtTheEnd = -1;
  std::string waitsSeen;
};

// notYet < 0: a run whose programs are ready from the start; otherwise the
// slow driver, installed before the instance is made, with that many answers.
SweepRun RunSweep(int notYet) {
  ztest::FixtureOptions options = ztest::StudioVolumeFixture();
  options.compileAtOnce = notYet < 0;
  auto lib = ztest::LoadFixture(options);
  SweepRun run;
  {
    ztest::LoadPluginEntryPoints(*lib);
    std::unique_ptr<ztest::SlowDriver> driver;
    if (notYet >= 0) driver = std::make_unique<ztest::SlowDriver>(notYet);
    FrameHarness h(*lib, kW, kH);
    ztest::ResetFixture();
    EXPECT_TRUE(h.ok());
    if (driver) driver->CountWaits(true);
    int frame = 0;
    const auto& sweep = Sweep();
    for (size_t t = 0; t < sweep.size(); ++t) {
      for (const auto& s : sweep[t]) h.Set(s.first, s.second);
      const bool last = t + 1 == sweep.size();
      const int frames = last ? kLastFrames : FramesAfter(t);
      for (int f = 0; f < frames; ++f, ++frame) {
        auto in = h.Upload(ztest::SwingingDisc(kW, kH, frame));
        EXPECT_EQ(h.Process(in, 1.0 + frame / 60.0), FF_SUCCESS) << "frame " << frame;
        const Picture out = h.Read();
        const std::string problem = PremultipliedProblem(out);
        EXPECT_EQ(problem, "") << "frame " << frame;
        if (last && f == frames - kCompared - 1) run.buildingAtTheEnd = ztest::ProgramsCompiling(*lib);
        if (last && f >= frames - kCompared) run.last.push_back(out);
      }
    }
    if (driver) {
      driver->CountWaits(false);
      run.waits = driver->waits();
      run.programsMade = driver->programsMade();
      run.completionQueries = driver->completionQueries();
      run.waitsSeen = driver->Describe();
    }
  }
  return run;
}

class CompileWaits : public ::testing::TestWithParam<int> {};

TEST_P(CompileWaits, NoFrameWaitsAndTheLastFramesMatchProgramsReadyFromTheStart) {
  static const SweepRun ready = RunSweep(-1);
  const SweepRun sweep = RunSweep(GetParam());
  if (ExtensionHidden()) {
    // Built when first needed, synchronously: no question about completion.
    EXPECT_EQ(sweep.completionQueries, 0);
  } else {
    EXPECT_EQ(sweep.waits, 0) << sweep.waitsSeen;
    // The sweep did build programs inside frames: copies, reveal, blit, debris.
    EXPECT_GE(sweep.programsMade, 8);
  }
  EXPECT_EQ(sweep.buildingAtTheEnd, 0) << "every program started has finished";
  ASSERT_EQ(ready.last.size(), static_cast<size_t>(kCompared));
  ASSERT_EQ(sweep.last.size(), static_cast<size_t>(kCompared));
  for (int f = 0; f < kCompared; ++f) {
    float worst = 0;
    for (size_t i = 0; i < ready.last[f].rgba.size(); ++i)
      worst = std::max(worst, std::fabs(ready.last[f].rgba[i] - sweep.last[f].rgba[i]));
    EXPECT_EQ(worst, 0.0f) << "frame " << f;
  }
}

INSTANTIATE_TEST_SUITE_P(NotYetAnswers, CompileWaits, ::testing::ValuesIn(kNotYet));

// An instance destroyed while programs build frees them; one whose knobs
// change every frame while they build starts each copy once and leaks none;
// a new instance in the same context afterwards starts from nothing. The
// driver says "not yet" at least once: one that finishes at once has every
// program started at GL initialisation ready before the first frame.
class CompileWaitsRelease : public ::testing::TestWithParam<int> {};

TEST_P(CompileWaitsRelease, ReleaseFreesProgramsStillCompiling) {
  auto lib = ztest::LoadFixture(ztest::StudioVolumeFixture());
  FrameHarness first(*lib, kW, kH);  // the context and the entry points, before counting
  ztest::SlowDriver driver(GetParam());
  for (int frames : {0, 1, 2}) {
    SCOPED_TRACE(frames);
    const auto before = zhost::GlObjectCensus::Take();
    const int compilingBefore = ztest::ProgramsCompiling(*lib);
    {
      FrameHarness h(*lib, kW, kH);
      ASSERT_TRUE(h.ok());
      for (const auto& s : Settings{{"Scope", 1.0f}, {"Debris", 1.0f}, {"Material", 3.0f}, {"Studio_3D", 1.0f},
                                    {"Motion_Mode", 1.0f}, {"Render_Scale", 3.0f}})
        h.Set(s.first, s.second);
      for (int f = 0; f < frames; ++f) {
        h.Set("Inertia", static_cast<float>(f));
        h.Set("Gain", static_cast<float>(f));
        auto in = h.Upload(ztest::SwingingDisc(kW, kH, f));
        ASSERT_EQ(h.Process(in, 1.0 + f / 60.0), FF_SUCCESS);
      }
      if (!ExtensionHidden()) {
        EXPECT_GT(ztest::ProgramsCompiling(*lib), compilingBefore) << "destroyed while programs compile";
      }
    }
    EXPECT_EQ(ztest::ProgramsCompiling(*lib), compilingBefore);
    EXPECT_EQ(zhost::GlObjectCensus::Take(), before) << zhost::GlObjectCensus::Take().Describe();
  }
  ztest::ResetFixture();
}

INSTANTIATE_TEST_SUITE_P(NotYetAnswers, CompileWaitsRelease, ::testing::Values(1, 5));

// A half-transparent still picture: the fixture's effect shows it opaque, so
// the full effect, the bare picture and every mix between tell apart.
Picture Still(int w, int h) {
  return Picture::Make(w, h, [&](int x, int y, float* o) {
    const float g = 0.1f + 0.3f * static_cast<float>((x / 4 + y / 4) % 2);
    o[0] = o[1] = o[2] = g * 0.5f;
    o[3] = 0.5f;
  });
}

float MeanDifference(const Picture& a, const Picture& b) {
  double sum = 0;
  for (size_t i = 0; i < a.rgba.size(); ++i) sum += std::fabs(a.rgba[i] - b.rgba[i]);
  return static_cast<float>(sum / static_cast<double>(a.rgba.size()));
}

// Motion Mode on from the first frame over a still scene: while the reveal's
// programs build, the frame shows what the reveal shows before it has seen any
// motion (the picture, no effect), never the full effect.
std::vector<Picture> MotionModeFromTheStart(int notYet, int frames) {
  ztest::FixtureOptions options;
  options.compileAtOnce = notYet < 0;
  auto lib = ztest::LoadFixture(options);
  ztest::LoadPluginEntryPoints(*lib);
  std::unique_ptr<ztest::SlowDriver> driver;
  if (notYet >= 0) driver = std::make_unique<ztest::SlowDriver>(notYet);
  FrameHarness h(*lib, 64, 36);
  ztest::ResetFixture();
  EXPECT_TRUE(h.ok());
  h.Set("Motion_Mode", 1.0f);
  std::vector<Picture> out;
  auto in = h.Upload(Still(64, 36));
  for (int f = 0; f < frames; ++f) {
    EXPECT_EQ(h.Process(in, 1.0 + f / 60.0), FF_SUCCESS);
    out.push_back(h.Read());
  }
  return out;
}

TEST(CompileWaitsFallbacks, MotionModeAtInstantiationShowsTheRevealsOwnStart) {
  constexpr int kFrames = 20;
  const std::vector<Picture> ready = MotionModeFromTheStart(-1, kFrames);
  const Picture bare = Still(64, 36);
  EXPECT_LT(MeanDifference(ready.back(), bare), 0.02f) << "the reveal over a still scene shows the picture";
  for (int notYet : {1, 5, 30}) {
    SCOPED_TRACE(notYet);
    const std::vector<Picture> slow = MotionModeFromTheStart(notYet, kFrames);
    ASSERT_EQ(slow.size(), ready.size());
    double sum = 0;
    for (int f = 0; f < kFrames; ++f) sum += MeanDifference(slow[f], ready[f]);
    EXPECT_LE(sum / kFrames, 0.02) << "mean difference over the first frames";
  }
}

// A copy the driver refuses: its fallback stays for good, the driver's text is
// logged once, and the frames keep succeeding and finish building.
TEST(CompileWaitsFallbacks, ACopyThatFailsKeepsItsFallbackWithOneLogEntry) {
  struct Case {
    const char* broken;
    std::vector<std::pair<const char*, float>> settings;
  };
  const Case cases[] = {
      {"main copy", {{"Studio_3D", 0.0f}}},
      {"material copy", {{"Scope", 1.0f}, {"Debris", 1.0f}, {"Material", 3.0f}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.broken);
    ztest::FixtureOptions options;
    options.studio = true;
    options.breakProgram = c.broken;
    auto lib = ztest::LoadFixture(options);
    ztest::LoadPluginEntryPoints(*lib);
    testing::internal::CaptureStdout();
    {
      ztest::SlowDriver driver(5);
      FrameHarness h(*lib, kW, kH);
      ztest::ResetFixture();
      ASSERT_TRUE(h.ok());
      for (const auto& s : c.settings) h.Set(s.first, s.second);
      for (int f = 0; f < 30; ++f) {
        auto in = h.Upload(ztest::SwingingDisc(kW, kH, f));
        EXPECT_EQ(h.Process(in, 1.0 + f / 60.0), FF_SUCCESS) << "frame " << f;
      }
      EXPECT_EQ(ztest::ProgramsCompiling(*lib), 0);
      const ztest::FastPaths paths = ztest::FastPathsOf(*lib, h.instance());
      EXPECT_EQ(c.broken == std::string("main copy") ? paths.mainCopy : paths.debrisMaterialCopy, 0u)
          << "the refused copy never drew";
    }
    const std::string log = testing::internal::GetCapturedStdout();
    size_t entries = 0;
    for (size_t at = log.find("Shader error:"); at != std::string::npos; at = log.find("Shader error:", at + 1))
      ++entries;
    if (!ExtensionHidden()) {
      EXPECT_EQ(entries, 1u) << log;
    }
  }
}

}  // namespace
