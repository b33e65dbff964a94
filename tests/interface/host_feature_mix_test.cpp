// Every mix of features the framework offers, a few frames each: after every
// frame the host's GL state is as it was and every pixel is a valid
// premultiplied colour without NaN; after the instance is gone, every GL object
// it made is gone too. A new feature is one more row in the shared table.
// Under each of the host's conditions (tests/support/HostConditions.h) every
// mix draws the plain host's picture, within the condition's rounding; under a
// driver that builds in the background, on every frame a look the rule of
// programs still building allows, each exactly as a ready-at-once run draws it.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <ostream>
#include <cmath>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "host/GlObjectCensus.h"
#include "tests/support/FeatureMixes.h"
#include "tests/support/Fixture.h"
#include "tests/support/FrameHarness.h"
#include "tests/support/HostConditions.h"
#include "tests/support/LookRule.h"
#include "tests/support/Scenes.h"
#include "tests/support/SlowDriver.h"
#include "tests/support/TestEnvironment.h"

namespace {

using ztest::FrameHarness;
using ztest::Picture;

using Mix = ztest::FeatureMix;
using ztest::MovingFigure;

// Empty when every pixel is a finite premultiplied colour.
std::string FirstInvalidPixel(const Picture& p) {
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x) {
      const float* o = p.At(x, y);
      bool ok = std::isfinite(o[3]) && o[3] >= 0.0f && o[3] <= 1.0f;
      for (int c = 0; c < 3 && ok; ++c) ok = std::isfinite(o[c]) && o[c] >= 0.0f && o[c] <= o[3] + 1e-5f;
      if (!ok)
        return "pixel " + std::to_string(x) + "," + std::to_string(y) + " = " + std::to_string(o[0]) + " " +
               std::to_string(o[1]) + " " + std::to_string(o[2]) + " " + std::to_string(o[3]);
    }
  return "";
}

// With ZYKI_MIX_FINGERPRINTS set to a file, every frame of the table appends
// one line (mix, step, a hash of its exact bytes). A change that must not
// move a pixel shows it by giving the same file before and after.
void AppendFingerprint(const char* mix, int step, const Picture& p) {
  const char* path = std::getenv("ZYKI_MIX_FINGERPRINTS");
  if (!path || !*path) return;
  uint64_t hash = 1469598103934665603ull;  // FNV-1a over the floats' bytes
  for (float v : p.rgba) {
    unsigned char bytes[sizeof v];
    std::memcpy(bytes, &v, sizeof v);
    for (unsigned char b : bytes) hash = (hash ^ b) * 1099511628211ull;
  }
  if (FILE* f = std::fopen(path, "a")) {
    std::fprintf(f, "%s %d %016llx\n", mix, step, static_cast<unsigned long long>(hash));
    std::fclose(f);
  }
}

class FeatureMix : public ::testing::TestWithParam<Mix> {};

TEST_P(FeatureMix, FramesStayValidAndEverythingIsGivenBack) {
  const Mix& mix = GetParam();
  ztest::Context();
  const zhost::GlObjectCensus before = zhost::GlObjectCensus::Take();
  {
    FrameHarness h(64, 36);
    ASSERT_TRUE(h.ok());
    h.SetViewport(0, 0, mix.viewportWidth, mix.viewportHeight);
    for (const auto& [name, value] : mix.params) h.Set(name, value);
    for (int step = 0; step < 4; ++step) {
      SCOPED_TRACE(step);
      auto in = h.Upload(MovingFigure(64, 36, step));
      ASSERT_EQ(h.Process(in, 0.1 + step / 30.0), FF_SUCCESS);
      ASSERT_EQ(h.lastStateProblem(), "");
      const Picture out = h.Read();
      AppendFingerprint(mix.name, step, out);
      EXPECT_EQ(FirstInvalidPixel(out), "");
    }
  }
  EXPECT_EQ(zhost::GlObjectCensus::Take(), before) << zhost::GlObjectCensus::Take().Describe();
}

INSTANTIATE_TEST_SUITE_P(Table, FeatureMix, ::testing::ValuesIn(ztest::FeatureMixes()),
                         [](const auto& info) { return std::string(info.param.name); });

// --- The host's conditions --------------------------------------------------

constexpr int kW = 64, kH = 36, kSteps = 4;

double StepTime(int step) { return 0.1 + step / 30.0; }

void SetUpMix(FrameHarness& h, const Mix& mix) {
  h.SetViewport(0, 0, mix.viewportWidth, mix.viewportHeight);
  for (const auto& [name, value] : mix.params) h.Set(name, value);
}

// The plain host's frames of a mix, made once per mix.
const std::vector<Picture>& PlainFrames(const Mix& mix) {
  static std::map<std::string, std::vector<Picture>> made;
  auto it = made.find(mix.name);
  if (it != made.end()) return it->second;
  std::vector<Picture>& frames = made[mix.name];
  FrameHarness h(kW, kH);
  EXPECT_TRUE(h.ok());
  SetUpMix(h, mix);
  for (int step = 0; step < kSteps; ++step) {
    auto in = h.Upload(MovingFigure(kW, kH, step));
    EXPECT_EQ(h.Process(in, StepTime(step)), FF_SUCCESS);
    frames.push_back(h.Read());
  }
  return frames;
}

// The picture in the lower-left of a texture larger by (pw, ph): the first
// texel beyond each edge repeats the edge, as a straddling read at the edge
// needs, and the rest is opaque magenta, which no read may reach.
ztest::InputTexture PaddedUpload(FrameHarness& h, const Picture& p, int pw, int ph) {
  const Picture big = Picture::Make(p.width + pw, p.height + ph, [&](int x, int y, float* o) {
    if (x <= p.width && y <= p.height) {
      const float* c = p.At(std::min(x, p.width - 1), std::min(y, p.height - 1));
      std::copy(c, c + 4, o);
    } else {
      o[0] = o[2] = o[3] = 1.0f;
      o[1] = 0.0f;
    }
  });
  ztest::InputTexture t = h.Upload(big);
  t.width = static_cast<uint32_t>(p.width);
  t.height = static_cast<uint32_t>(p.height);
  return t;
}

bool DebrisOn(const Mix& mix) {
  float debris = 0, material = 1;  // the parameters' defaults do not draw debris
  bool debrisSet = false;
  for (const auto& [name, value] : mix.params) {
    if (std::string(name) == "Debris") debris = value, debrisSet = true;
    if (std::string(name) == "Material") material = value;
  }
  return debrisSet && debris > 0.001f && material != 0.0f;
}

float ParamOr(const Mix& mix, const char* name, float fallback) {
  for (const auto& [n, value] : mix.params)
    if (std::string(n) == name) return value;
  return fallback;
}

// Input smoothing runs (Scope "Person" with Edge_Smooth on, or the reveal) at a
// render scale below 1.
bool SmoothsAScaledInput(const Mix& mix) {
  const bool keyed = ParamOr(mix, "Scope", 0) > 0.5f && ParamOr(mix, "Edge_Smooth", 0.8f) > 0.001f;
  const bool reveal = ParamOr(mix, "Motion_Mode", 0) > 0.5f && ParamOr(mix, "Motion", 1) > 0.001f;
  return (keyed || reveal) && ParamOr(mix, "Render_Scale", 0) > 1.5f;
}

struct Largest {
  float difference = 0;
  int x = 0, y = 0, channel = 0;
};
Largest LargestDifference(const Picture& a, const Picture& b) {
  Largest l;
  for (int y = 0; y < a.height; ++y)
    for (int x = 0; x < a.width; ++x)
      for (int c = 0; c < 4; ++c) {
        const float d = std::fabs(a.At(x, y)[c] - b.At(x, y)[c]);
        if (d > l.difference) l = {d, x, y, c};
      }
  return l;
}

using MixUnder = std::tuple<Mix, ztest::HostCondition>;

}  // namespace

namespace ztest {
void PrintTo(const FeatureMix& m, std::ostream* os) { *os << m.name; }
void PrintTo(const HostCondition& c, std::ostream* os) { *os << c.name; }
}  // namespace ztest

namespace {

class FeatureMixUnderHostConditions : public ::testing::TestWithParam<MixUnder> {};

TEST_P(FeatureMixUnderHostConditions, DrawThePlainHostsPicture) {
  const auto& [mix, condition] = GetParam();
  // The pieces, their seeds and their clock carry on through a change of size:
  // a resized instance with debris is not a fresh one.
  if (condition.fromWidth > 0 && DebrisOn(mix)) GTEST_SKIP() << "debris keeps its pieces through a resize";
  // Under a render scale below 1 the input smoothing copy is the whole
  // allocated texture at the render size: a padded picture gets fewer of its
  // texels, and the picture differs from the tight input's by design.
  if (condition.padWidth > 0 && SmoothsAScaledInput(mix))
    GTEST_SKIP() << "the scaled input smoothing copy holds the padding too";
  const std::vector<Picture>& plain = PlainFrames(mix);
  ASSERT_EQ(plain.size(), static_cast<size_t>(kSteps));
  if (condition.es) {
    std::string error;
    ASSERT_NE(ztest::EsContext(&error), nullptr) << error;
  }
  FrameHarness h(ztest::Plugin(), kW, kH, condition.outputFormat, condition.samples, condition.es);
  ASSERT_TRUE(h.ok());
  SetUpMix(h, mix);
  if (condition.fromWidth > 0) {
    // Two frames of a still figure at the other size, on an input of that size.
    const int fw = condition.fromWidth, fh = condition.fromHeight;
    ASSERT_EQ(ztest::Plugin().Resize(h.instance(), static_cast<uint32_t>(fw), static_cast<uint32_t>(fh)), FF_SUCCESS);
    h.SetViewport(0, 0, fw * mix.viewportWidth / kW, fh * mix.viewportHeight / kH);
    auto in = h.Upload(MovingFigure(fw, fh, 0));
    for (double t : {0.02, 0.05}) ASSERT_EQ(h.Process(in, t), FF_SUCCESS);
    ASSERT_EQ(ztest::Plugin().Resize(h.instance(), kW, kH), FF_SUCCESS);
    h.SetViewport(0, 0, mix.viewportWidth, mix.viewportHeight);
  }
  for (int step = 0; step < kSteps; ++step) {
    SCOPED_TRACE("step " + std::to_string(step));
    const Picture figure = MovingFigure(kW, kH, step);
    auto in = condition.padWidth > 0 ? PaddedUpload(h, figure, condition.padWidth, condition.padHeight)
                                     : h.Upload(figure);
    if (condition.unsizedInput) in.hwWidth = in.hwHeight = 0;
    ASSERT_EQ(h.Process(in, StepTime(step)), FF_SUCCESS);
    const Largest l = LargestDifference(h.Read(), plain[static_cast<size_t>(step)]);
    EXPECT_LE(l.difference, condition.tolerance)
        << "at " << l.x << "," << l.y << " channel " << l.channel;
  }
}

// The material rows differ from one another only in the numbers the debris
// programs get; one of them (Auto) stands for all under the host's conditions.
std::vector<Mix> MixesUnderConditions() {
  std::vector<Mix> rows;
  for (const Mix& m : ztest::FeatureMixes())
    if (std::string(m.name).rfind("debris_", 0) != 0 || std::string(m.name) == "debris_auto") rows.push_back(m);
  return rows;
}

std::vector<ztest::HostCondition> ConditionsWhere(bool slowDriver) {
  std::vector<ztest::HostCondition> rows;
  for (const ztest::HostCondition& c : ztest::HostConditions())
    if ((c.slowDriverNotYet > 0) == slowDriver) rows.push_back(c);
  return rows;
}

std::string MixUnderName(const ::testing::TestParamInfo<MixUnder>& info) {
  return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
}

INSTANTIATE_TEST_SUITE_P(Table, FeatureMixUnderHostConditions,
                         ::testing::Combine(::testing::ValuesIn(MixesUnderConditions()),
                                            ::testing::ValuesIn(ConditionsWhere(false))),
                         MixUnderName);

// --- A driver that builds in the background ---------------------------------
//
// Until a program built in frames is ready, a frame draws what its feature
// shows at its own start (no debris yet, the scaled picture direct at full
// size, the reveal without a trail) or the old look (the material drawn so
// far, its pieces flying on); the main program's copies have the full
// program's pixels. The fixture library's "tessaglide" instances are the
// shipped effect with the seams that say which look a frame drew and replay
// it with every program ready at once.

zhost::PluginLibrary& SeamedTessaglide() {
  static const std::unique_ptr<zhost::PluginLibrary> lib = [] {
    ztest::FixtureOptions o;
    o.effect = "tessaglide";
    auto l = ztest::LoadFixture(o);
    { FrameHarness context(*l, kW, kH); }  // the context and the entry points, before any driver
    ztest::LoadPluginEntryPoints(*l);
    return l;
  }();
  return *lib;
}

void UseSeamedTessaglide(bool compileAtOnce) {
  ztest::FixtureOptions o;
  o.effect = "tessaglide";
  o.compileAtOnce = compileAtOnce;
  ztest::UseFixture(o);
}

using ztest::MotionModeOn;
using ztest::ScaleRequested;
using ztest::Settings;

// The effect's Auto material: Digital, row 9. Labels: 0 None, 1 Auto, k + 2 row k.
constexpr int kAutoRow = 9;
int RequestedRow(const Settings& s) {
  const auto debris = s.find("Debris"), material = s.find("Material");
  if (debris == s.end() || debris->second <= 0.001f) return -1;
  const float label = material == s.end() ? 1.0f : material->second;
  if (label < 0.5f) return -1;
  return label < 1.5f ? kAutoRow : static_cast<int>(label) - 2;
}

// The figure swings back and forth, so that a long run keeps it in the picture and moving.
Picture SwingingFigure(int frame) {
  const int phase = frame % 16;
  return MovingFigure(kW, kH, phase < 8 ? phase : 16 - phase);
}
double FrameTime(int frame) { return 0.1 + frame / 30.0; }

struct SlowFrame {
  Settings asked;
  ztest::FrameLook look;
  Picture picture;
};

// Frames under the slow driver: the mix's settings, and once the debris has
// drawn for two frames another material (its program builds while the pieces
// fly on). Until every program is ready and the change has settled, at most
// `most` frames.
struct SlowRun {
  std::vector<SlowFrame> frames;
  bool materialChanged = false;
  int changedAt = -1;  // the first frame asked for the other material
  int waits = 0, stillBuilding = 0;
  std::string waitsSeen;
};

SlowRun RunSlow(const Mix& mix, int notYet, int most) {
  zhost::PluginLibrary& lib = SeamedTessaglide();
  UseSeamedTessaglide(false);
  SlowRun run;
  ztest::SlowDriver driver(notYet);
  {
    FrameHarness h(lib, kW, kH);
    EXPECT_TRUE(h.ok());
    SetUpMix(h, mix);
    Settings asked;
    for (const auto& [name, value] : mix.params) asked[name] = value;
    driver.CountWaits(true);
    int debrisFrames = 0, settled = 0;
    for (int f = 0; f < most && settled < 2; ++f) {
      if (debrisFrames == 2 && !run.materialChanged) {
        const float to = RequestedRow(asked) == 5 ? 3.0f : 7.0f;  // Solid or Gas Fire
        h.Set("Material", to);
        asked["Material"] = to;
        run.materialChanged = true;
        run.changedAt = f;
      }
      auto in = h.Upload(SwingingFigure(f));
      EXPECT_EQ(h.Process(in, FrameTime(f)), FF_SUCCESS) << "frame " << f;
      run.frames.push_back({asked, ztest::FrameLookOf(lib, h.instance()), h.Read()});
      debrisFrames += run.frames.back().look.debrisRow >= 0;
      const bool changeDone = RequestedRow(asked) < 0 || run.materialChanged;
      settled = ztest::ProgramsCompiling(lib) == 0 && changeDone ? settled + 1 : 0;
    }
    run.stillBuilding = ztest::ProgramsCompiling(lib);
    driver.CountWaits(false);
  }
  run.waits = driver.waits();
  run.waitsSeen = driver.Describe();
  return run;
}

// The slow run's frames again with every program ready at once, each frame
// set to the look the slow run's frame drew.
std::vector<Picture> ReplayReady(const Mix& mix, const std::vector<SlowFrame>& frames) {
  zhost::PluginLibrary& lib = SeamedTessaglide();
  UseSeamedTessaglide(true);
  std::vector<Picture> out;
  {
    FrameHarness h(lib, kW, kH);
    EXPECT_TRUE(h.ok());
    SetUpMix(h, mix);
    for (size_t f = 0; f < frames.size(); ++f) {
      Settings s = frames[f].asked;
      const ztest::FrameLook& look = frames[f].look;
      s["Material"] = look.debrisRow < 0 ? 0.0f : static_cast<float>(look.debrisRow + 2);
      for (const auto& [name, value] : s) h.Set(name, value);
      ztest::HoldBlit(lib, h.instance(), look.mainTarget == 0 && ScaleRequested(s));
      ztest::HoldReveal(lib, h.instance(), !look.revealRan);
      auto in = h.Upload(SwingingFigure(static_cast<int>(f)));
      EXPECT_EQ(h.Process(in, FrameTime(static_cast<int>(f))), FF_SUCCESS) << "replayed frame " << f;
      const ztest::FrameLook replayed = ztest::FrameLookOf(lib, h.instance());
      EXPECT_EQ(replayed.debrisRow, look.debrisRow) << "replayed frame " << f;
      EXPECT_EQ(replayed.mainTarget, look.mainTarget) << "replayed frame " << f;
      EXPECT_EQ(replayed.revealRan, look.revealRan) << "replayed frame " << f;
      out.push_back(h.Read());
    }
  }
  ztest::ResetFixture();
  return out;
}

// The frame before the material change once more, with the debris off from the
// start: the pieces in flight are what it lacks.
Picture WithoutDebris(const Mix& mix, int frame) {
  zhost::PluginLibrary& lib = SeamedTessaglide();
  UseSeamedTessaglide(true);
  Picture last;
  {
    FrameHarness h(lib, kW, kH);
    EXPECT_TRUE(h.ok());
    SetUpMix(h, mix);
    h.Set("Material", 0.0f);
    for (int f = 0; f <= frame; ++f) {
      auto in = h.Upload(SwingingFigure(f));
      EXPECT_EQ(h.Process(in, FrameTime(f)), FF_SUCCESS) << "frame " << f;
    }
    last = h.Read();
  }
  ztest::ResetFixture();
  return last;
}

// The looks the rule allows, frame by frame.
void ExpectLooksTheRuleAllows(const std::vector<SlowFrame>& frames) {
  ztest::FrameLook previous;
  for (size_t f = 0; f < frames.size(); ++f) {
    SCOPED_TRACE("frame " + std::to_string(f));
    ztest::ExpectLookTheRuleAllows(ztest::Asked(frames[f].asked, RequestedRow(frames[f].asked)), frames[f].look,
                                   previous);
    previous = frames[f].look;
  }
}

// Frames a row may take: the fewer "not yet" answers, the sooner every
// program is ready and the longer the run that gets there (the debris set,
// then a second material). At 30 the run stays within the features' own start.
int MostFrames(int notYet) { return notYet <= 1 ? 24 : notYet <= 5 ? 30 : 6; }

class FeatureMixUnderSlowDriver : public ::testing::TestWithParam<MixUnder> {};

TEST_P(FeatureMixUnderSlowDriver, EveryFrameIsALookTheRuleAllowsAsTheReadyRunDrawsIt) {
  const auto& [mix, condition] = GetParam();
  const int notYet = condition.slowDriverNotYet;
  const SlowRun run = RunSlow(mix, notYet, MostFrames(notYet));
  ASSERT_FALSE(run.frames.empty());
  EXPECT_EQ(run.waits, 0) << "used before the driver said complete: " << run.waitsSeen;
  ExpectLooksTheRuleAllows(run.frames);
  const SlowFrame& last = run.frames.back();
  if (run.stillBuilding == 0) {
    ztest::ExpectSettledOnTheAskedLook(ztest::Asked(last.asked, RequestedRow(last.asked)), last.look);
    if (RequestedRow(last.asked) < 0) {
      EXPECT_EQ(last.look.mainTarget, ScaleRequested(last.asked) ? 1 : 0) << "settled on the target asked for";
    } else {
      ASSERT_TRUE(run.materialChanged) << "the material changed";
      // The change came with pieces in flight, and they flew on in the old look while the new program built.
      const int before = run.changedAt - 1;
      EXPECT_GT(LargestDifference(run.frames[static_cast<size_t>(before)].picture, WithoutDebris(mix, before))
                    .difference,
                0.05f)
          << "no pieces in flight at frame " << before;
      int oldLook = 0;
      for (size_t f = static_cast<size_t>(run.changedAt); f < run.frames.size(); ++f)
        oldLook += run.frames[f].look.debrisRow >= 0 && run.frames[f].look.debrisRow != RequestedRow(run.frames[f].asked);
      EXPECT_GE(oldLook, 1) << "the new material drew at once: nothing was still building";
    }
  } else {
    EXPECT_GE(notYet, 30) << "programs still building after " << run.frames.size() << " frames";
  }
  const std::vector<Picture> ready = ReplayReady(mix, run.frames);
  ASSERT_EQ(ready.size(), run.frames.size());
  int differing = 0;
  for (size_t f = 0; f < ready.size(); ++f) {
    const Largest l = LargestDifference(run.frames[f].picture, ready[f]);
    if (l.difference > condition.tolerance && differing++ < 4)
      ADD_FAILURE() << "frame " << f << " differs from the ready run's by " << l.difference << " at " << l.x << ","
                    << l.y << " (main target " << run.frames[f].look.mainTarget << ", debris row "
                    << run.frames[f].look.debrisRow << ", reveal " << run.frames[f].look.revealRan << ")";
  }
  EXPECT_EQ(differing, 0);
}

// Each row runs a share of the mixes, so that a row stays a few seconds long (a
// debris mix runs up to 30 frames, then its replay): together they run every
// mix, and each row runs the reveal, the blit and the debris set, at 1 and 5
// up to a material change. At 30 the frames end before the programs are
// ready: the features' own start.
std::vector<MixUnder> SlowDriverRows() {
  const std::map<int, std::vector<std::string>> share = {
      {1,
       {"default", "motion_reveal", "inertia_low_pass", "volume_3d", "studio_and_volume_3d", "render_scale_50",
        "everything", "debris_auto"}},
      {5, {"inertia_per_pixel", "studio_3d", "edge_smoothing_person", "everything", "render_scale_50_debris_person"}},
      {30,
       {"default", "motion_reveal", "inertia_low_pass", "studio_and_volume_3d", "render_scale_50",
        "render_scale_50_debris", "everything", "debris_auto"}},
  };
  std::vector<MixUnder> rows;
  for (const ztest::HostCondition& c : ConditionsWhere(true))
    for (const Mix& m : MixesUnderConditions()) {
      const std::vector<std::string>& names = share.at(c.slowDriverNotYet);
      if (std::find(names.begin(), names.end(), m.name) != names.end()) rows.emplace_back(m, c);
    }
  return rows;
}

INSTANTIATE_TEST_SUITE_P(SlowTable, FeatureMixUnderSlowDriver, ::testing::ValuesIn(SlowDriverRows()), MixUnderName);

}  // namespace
