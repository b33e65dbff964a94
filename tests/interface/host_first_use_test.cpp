// The first use of every knob on a driver that builds programs slowly (it says
// "not yet" N times per shader and program): every frame of a knob sweep, not
// only the last, shows a look the rule allows — the new look once its programs
// are ready, until then the old look (the material drawn so far) or the
// feature's own start (no debris yet; the scaled picture drawn direct at full
// size while the blit builds; the reveal's start, no trail, while its
// programs build) — and shows it
// exactly as a run whose programs were all ready from the start shows that
// look. Every program the instance draws had a warm-up draw first. A CTest
// variant runs it with the extension hidden: programs compiled in frames of
// their own, the same rule.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/Fixture.h"
#include "tests/support/LookRule.h"
#include "tests/support/FrameHarness.h"
#include "tests/support/Scenes.h"
#include "tests/support/SlowDriver.h"

namespace {

using ztest::FrameHarness;
using ztest::Picture;

using ztest::MotionModeOn;
using ztest::ScaleRequested;
using ztest::Settings;

struct Turn {
  Settings set;
  int frames;
};

// Material labels: 0 None, 3 Solid (row 1), 7 Gas Fire (row 5), 11 Digital
// (row 9). Render_Scale: 0 Auto, 2 75%, 3 50%. Gain gates the volume look.
// Motion Mode gives the reveal its targets: the main program's reveal unit
// then holds the reveal field instead of its stand-in.
// The instance starts on the main copy without Studio 3D, so turning Studio 3D
// on finds that copy in use: a stale copy would show without the relief.
const std::vector<Turn>& Sweep() {
  static const std::vector<Turn> sweep = {
      {{{"Scope", 1.0f}, {"Debris", 1.0f}}, 10},
      {{{"Studio_3D", 1.0f}}, 4},
      {{{"Motion_Mode", 1.0f}}, 4},
      {{{"Inertia", 0.0f}}, 3},
      {{{"Gain", 0.0f}}, 3},
      {{{"Render_Scale", 3.0f}}, 4},
      {{{"Material", 3.0f}}, 6},
      {{{"Material", 11.0f}}, 4},
      {{{"Material", 7.0f}}, 4},
      {{{"Edge_Smooth", 0.0f}}, 3},
      {{{"Studio_3D", 0.0f}}, 3},
      {{{"Render_Scale", 0.0f}}, 3},
      {{{"Material", 0.0f}}, 3},
      {{{"Material", 11.0f}}, 3},
      {{{"Studio_3D", 1.0f}, {"Inertia", 2.0f}, {"Gain", 1.0f}, {"Render_Scale", 2.0f}}, 3},
  };
  return sweep;
}

constexpr int kW = 96, kH = 54;

bool ExtensionHidden() {
  const char* o = std::getenv("MESA_EXTENSION_OVERRIDE");
  return o && std::string(o).find("-GL_KHR_parallel_shader_compile") != std::string::npos;
}
// After the sweep: frames until every program is in use, then a few more.
constexpr int kMostFramesToSettle = 90, kSettledFrames = 3;

int RequestedRow(const Settings& s) {
  const auto material = s.find("Material"), debris = s.find("Debris");
  if (material == s.end() || debris == s.end() || debris->second < 0.001f || material->second < 1.5f) return -1;
  return static_cast<int>(material->second) - 2;
}

struct Frame {
  Settings asked;  // the knobs as the host set them
  ztest::FrameLook look;
  Picture picture;
};

struct SlowRun {
  std::vector<Frame> frames;
  std::vector<ztest::ProgramDraws> programs;
  int waits = 0, drawsInFrames = 0, completionQueries = 0;
  std::string waitsSeen;
};

void Process(FrameHarness& h, int frame) {
  auto in = h.Upload(ztest::SwingingDisc(kW, kH, frame));
  EXPECT_EQ(h.Process(in, 1.0 + frame / 60.0), FF_SUCCESS) << "frame " << frame;
}

// The host a run draws into, and what it loads.
struct RunOf {
  uint32_t hostFormat = GL_RGBA32F;
  int hostSamples = 0;
  ztest::FixtureOptions fixture = ztest::StudioVolumeFixture();
  const std::vector<Turn>* sweep = &Sweep();
};

SlowRun RunSlow(int notYet, const RunOf& of = {}) {
  const uint32_t hostFormat = of.hostFormat;
  const int hostSamples = of.hostSamples;
  auto lib = ztest::LoadFixture(of.fixture);
  { FrameHarness context(*lib, kW, kH); }  // the context and the entry points, before the driver
  ztest::LoadPluginEntryPoints(*lib);
  SlowRun run;
  ztest::SlowDriver driver(notYet);
  {
    FrameHarness h(*lib, kW, kH, hostFormat, hostSamples);
    ztest::ResetFixture();
    EXPECT_TRUE(h.ok());
    driver.CountWaits(true);
    Settings asked;
    int frame = 0;
    auto one = [&] {
      Process(h, frame++);
      run.frames.push_back({asked, ztest::FrameLookOf(*lib, h.instance()), h.Read()});
    };
    for (const Turn& t : *of.sweep) {
      for (const auto& [name, value] : t.set) {
        h.Set(name.c_str(), value);
        asked[name] = value;
      }
      for (int f = 0; f < t.frames; ++f) one();
    }
    for (int f = 0; f < kMostFramesToSettle && ztest::ProgramsCompiling(*lib) > 0; ++f) one();
    for (int f = 0; f < kSettledFrames; ++f) one();
    EXPECT_EQ(ztest::ProgramsCompiling(*lib), 0) << "every program started has finished";
    driver.CountWaits(false);
  }
  run.waits = driver.waits();
  run.completionQueries = driver.completionQueries();
  run.waitsSeen = driver.Describe();
  run.drawsInFrames = driver.drawsInFrames();
  run.programs = driver.DrawnPrograms();
  return run;
}

// The slow run's frames again, every program ready from the start, each knob
// set to the look the slow run's frame showed (the blit held back where the
// slow run drew the scaled picture direct).
std::vector<Picture> Replay(const std::vector<Frame>& frames) {
  auto lib = ztest::LoadFixture(ztest::StudioVolumeFixture(true));
  FrameHarness h(*lib, kW, kH);
  ztest::ResetFixture();
  EXPECT_TRUE(h.ok());
  std::vector<Picture> out;
  for (size_t f = 0; f < frames.size(); ++f) {
    Settings s = frames[f].asked;
    s["Material"] = frames[f].look.debrisRow < 0 ? 0.0f : static_cast<float>(frames[f].look.debrisRow + 2);
    for (const auto& [name, value] : s) h.Set(name.c_str(), value);
    ztest::HoldBlit(*lib, h.instance(), frames[f].look.mainTarget == 0 && ScaleRequested(s));
    ztest::HoldReveal(*lib, h.instance(), !frames[f].look.revealRan);
    Process(h, static_cast<int>(f));
    const ztest::FrameLook look = ztest::FrameLookOf(*lib, h.instance());
    EXPECT_EQ(look.debrisRow, frames[f].look.debrisRow) << "replayed frame " << f;
    EXPECT_EQ(look.mainTarget, frames[f].look.mainTarget) << "replayed frame " << f;
    EXPECT_EQ(look.revealRan, frames[f].look.revealRan) << "replayed frame " << f;
    out.push_back(h.Read());
  }
  return out;
}

const SlowRun& SlowRunWith(int notYet) {
  static std::map<int, SlowRun> runs;
  auto it = runs.find(notYet);
  if (it == runs.end()) it = runs.emplace(notYet, RunSlow(notYet)).first;
  return it->second;
}

class FirstUse : public ::testing::TestWithParam<int> {};

TEST_P(FirstUse, EveryFrameShowsTheNewLookTheOldLookOrTheFeaturesOwnStart) {
  const SlowRun& run = SlowRunWith(GetParam());
  if (ExtensionHidden()) {
    // Built synchronously, a program a frame: nothing asks whether one is complete.
    EXPECT_EQ(run.completionQueries, 0);
  } else {
    EXPECT_EQ(run.waits, 0) << run.waitsSeen;
  }
  ASSERT_FALSE(run.frames.empty());
  // The rule, frame by frame, on what was drawn.
  ztest::FrameLook previous;
  for (size_t f = 0; f < run.frames.size(); ++f) {
    SCOPED_TRACE("frame " + std::to_string(f));
    const Frame& frame = run.frames[f];
    ztest::ExpectLookTheRuleAllows(ztest::Asked(frame.asked, RequestedRow(frame.asked)), frame.look, previous);
    previous = frame.look;
  }
  const Frame& last = run.frames.back();
  ztest::ExpectSettledOnTheAskedLook(ztest::Asked(last.asked, RequestedRow(last.asked)), last.look);
  EXPECT_EQ(last.look.mainTarget, RequestedRow(last.asked) >= 0 ? 2 : ScaleRequested(last.asked) ? 1 : 0)
      << "settled on the target asked for";
  // The pictures: each exactly what a run with every program ready shows for that look.
  const std::vector<Picture> ready = Replay(run.frames);
  ASSERT_EQ(ready.size(), run.frames.size());
  int differing = 0;
  for (size_t f = 0; f < ready.size(); ++f) {
    float worst = 0;
    for (size_t i = 0; i < ready[f].rgba.size(); ++i)
      worst = std::max(worst, std::fabs(ready[f].rgba[i] - run.frames[f].picture.rgba[i]));
    if (worst != 0.0f && differing++ < 5)
      ADD_FAILURE() << "frame " << f << " differs by up to " << worst << " (main target "
                    << run.frames[f].look.mainTarget << ", debris row " << run.frames[f].look.debrisRow << ")";
  }
  EXPECT_EQ(differing, 0);
}

TEST_P(FirstUse, EveryProgramsFirstDrawIsAWarmUp) {
  const SlowRun& run = SlowRunWith(GetParam());
  EXPECT_GT(run.drawsInFrames, 0);
  // The main program, the field and physics programs, the copies, the blit
  // and the debris programs: at least these many drew.
  EXPECT_GE(run.programs.size(), 14u);
  for (const ztest::ProgramDraws& p : run.programs) {
    ASSERT_FALSE(p.first.empty());
    EXPECT_TRUE(p.first.front().WarmUp()) << "program " << p.program << " first drew " << p.first.front().Describe();
  }
}

// Every draw of a program in a state its earlier draws had not had found a
// warm-up in that state before it: a driver that keys its code on the state
// made that code at the warm-up, not in the frame of the draw.
void ExpectEveryRealDrawWarmed(const SlowRun& run) {
  int mismatches = 0;
  for (const ztest::ProgramDraws& p : run.programs) {
    for (size_t i = 0; i < p.newKeys.size(); ++i) {
      const ztest::DrawState& real = p.newKeys[i];
      if (real.WarmUp()) continue;
      bool matched = false;
      for (size_t k = 0; k < i; ++k) matched = matched || (p.newKeys[k].WarmUp() && p.newKeys[k].SameKey(real));
      if (!matched && mismatches++ < 8)
        ADD_FAILURE() << "program " << p.program << " warmed " << p.first.front().Describe() << "\n  then drew "
                      << real.Describe();
    }
  }
  EXPECT_EQ(mismatches, 0);
}

// The warm-up is the real draw in miniature: the same destination format and
// sample count, the same samplers on the same units with textures of the same
// formats (and sides that are powers of two or not alike), the same left
// unbound; and that for every state a program draws in, not only its first:
// the reveal field arriving on its unit, a copy drawing into a pool target.
// The harness's framebuffer and input are GL_RGBA32F, which no warm-up made
// before the first frame draws in.
TEST_P(FirstUse, EveryRealDrawMatchesAnEarlierWarmUp) {
  ExpectEveryRealDrawWarmed(SlowRunWith(GetParam()));
}

INSTANTIATE_TEST_SUITE_P(NotYetAnswers, FirstUse, ::testing::Values(1, 5, 30));

// A host drawing into a framebuffer whose format the driver will not tell
// (here the default framebuffer of a context without a surface): the warm-ups
// stay in GL_RGBA8, the log says so once, and the frames go on.
TEST(FirstUseHostFormat, AnUnreadableFramebufferFormatIsSaidOnceAndTheFramesGoOn) {
  auto lib = ztest::LoadFixture(ztest::StudioVolumeFixture(false));
  FrameHarness h(*lib, kW, kH);
  ASSERT_TRUE(h.ok());
  testing::internal::CaptureStdout();
  for (int f = 0; f < 3; ++f) {
    const ztest::InputTexture in = h.Upload(ztest::SwingingDisc(kW, kH, f));
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, kW, kH);
    lib->SetTime(h.instance(), 1.0 + f / 60.0);
    EXPECT_EQ(lib->Process(h.instance(), in.name, in.width, in.height, in.hwWidth, in.hwHeight, 0), FF_SUCCESS)
        << "frame " << f;
  }
  // Drawing into a framebuffer that does not exist is the host's error, not the frame's.
  for (int i = 0; i < 16 && glGetError() != GL_NO_ERROR; ++i) {
  }
  const std::string log = testing::internal::GetCapturedStdout();
  size_t entries = 0;
  for (size_t at = log.find("Host framebuffer"); at != std::string::npos; at = log.find("Host framebuffer", at + 1))
    ++entries;
  EXPECT_EQ(entries, 1u) << log;
}

// Hosts draw into 8-bit, half-float and multisampled framebuffers too: the
// warm-ups follow.
TEST(FirstUseHostFormat, EveryRealDrawIsWarmedInTheHostsFormat) {
  const struct {
    uint32_t format;
    int samples;
  } hosts[] = {{GL_RGBA8, 0}, {GL_RGBA16F, 0}, {GL_RGBA8, 4}};
  for (const auto& host : hosts) {
    SCOPED_TRACE(std::to_string(host.format) + " with " + std::to_string(host.samples) + " samples");
    RunOf of;
    of.hostFormat = host.format;
    of.hostSamples = host.samples;
    ExpectEveryRealDrawWarmed(RunSlow(5, of));
  }
}

// Effect memory puts past frames on four more of the main program's units
// (or their stand-ins, while it has none), and draws with a program of its
// own: every draw finds its warm-up all the same.
TEST(FirstUseEffectMemory, EveryRealDrawMatchesAnEarlierWarmUp) {
  static const std::vector<Turn> still = {{{}, 12}};
  RunOf of;
  of.fixture.effect = "memory-echo";
  of.fixture.studio = of.fixture.volumeGate = false;
  of.fixture.memory = "history=3,0.5,0.1";
  of.sweep = &still;
  ExpectEveryRealDrawWarmed(RunSlow(1, of));
}

}  // namespace
