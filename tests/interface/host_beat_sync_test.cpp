// Sync on Beat through plugMain: which step of the pattern every frame shows,
// read by matching the frame against Free renders made inside each step (in
// Free the step number is floor(host time x Rate) here, FX_DEMO_CLOCK).
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "host/BarPhase.h"
#include "tests/support/FrameHarness.h"
#include "tests/support/TestEnvironment.h"

namespace {

using ztest::FrameHarness;
using ztest::Picture;

constexpr int kW = 64, kH = 36;
constexpr float kFree = 0.0f, kBeat = 1.0f;
const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInf = std::numeric_limits<float>::infinity();

// Opaque cells far from the key's threshold, so that only the blocks' moves change the picture.
Picture Cells() {
  return Picture::Make(kW, kH, [](int x, int y, float* o) {
    const float g = ((x / 3) * 7 + (y / 3) * 3) % 5 < 2 ? 0.9f : 0.1f;
    o[0] = o[1] = o[2] = g;
    o[3] = 1;
  });
}

bool Same(const Picture& a, const Picture& b) { return a.rgba == b.rgba; }

// An instance with the knobs every case shares; Rate as given.
struct Instance {
  FrameHarness h{kW, kH};
  ztest::InputTexture in;
  Instance(float sync, float rate) {
    h.Set("Amount", 0.6f);
    h.Set("Rate", rate);
    h.Set("Sync", sync);
    in = h.Upload(Cells());
  }
  Picture Frame(double hostTime) {
    EXPECT_EQ(h.Process(in, hostTime), FF_SUCCESS);
    return h.Read();
  }
  void Beat(float bpm, float phase) {
    ASSERT_EQ(ztest::Plugin().SetBeat(h.instance(), bpm, phase), FF_SUCCESS);
  }
};

// The picture of step n: a Free render at a host time inside it.
class Steps {
 public:
  // One set of pictures per Rate for every test here: they are most of the frames to draw.
  // Kept for the whole process (the harness's GL objects go with the context):
  // the table is never destroyed, so its pictures stay reachable to the end.
  static Steps& At(float rate) {
    static auto* all = new std::map<float, Steps*>;
    auto it = all->find(rate);
    if (it == all->end()) it = all->emplace(rate, new Steps(rate)).first;
    return *it->second;
  }
  const Picture& Of(int n) {
    auto it = pictures_.find(n);
    if (it == pictures_.end()) it = pictures_.emplace(n, free_.Frame((n + 0.5) / rate_)).first;
    return it->second;
  }
  // The step in lo..hi a picture shows; -1 when none.
  int Shown(const Picture& p, int lo, int hi) {
    for (int n = std::max(lo, 0); n <= hi; ++n)
      if (Same(p, Of(n))) return n;
    return -1;
  }

 private:
  explicit Steps(float rate) : rate_(rate), free_(kFree, rate) {}
  float rate_;
  Instance free_;
  std::map<int, Picture> pictures_;
};

TEST(BeatSync, NeighbouringStepsDrawDifferentPictures) {
  // Otherwise matching a frame to its step would prove nothing.
  Steps& steps = Steps::At(1.0f);
  for (int n = 0; n < 8; ++n) EXPECT_FALSE(Same(steps.Of(n), steps.Of(n + 1))) << "step " << n;
}

// The step a host at 60 frames a second shows at frame k: floor(beats x Rate),
// its beats counted from frame 0, every bar beginning on a whole beat.
int HostStep(const zhost::MetreHost& host, int k, float rate) {
  return static_cast<int>(std::floor(host.Beats(k) * rate));
}

struct LandingCase {
  int bpm;
  float rate;
  int frames;         // covers more than one bar line
  int halfBeats = 8;  // the host's beats to the bar x 2
  // From this bar on the steps are the host's; before it, in other metres
  // than four beats, the bars are counted as four while their length is learnt.
  int fromBar = 0;
};

class StepLanding : public ::testing::TestWithParam<LandingCase> {};

// Only the frames on either side of a step are sent, and one every half
// second between: the count must follow a host whose frames are up to half a
// bar apart. In four beats to the bar the count is the host's from the first
// frame; in other metres the step on the line of bar `fromBar` is the base.
TEST_P(StepLanding, AStepLandsExactlyWhereThePhaseWrapsOrPassesABeat) {
  const LandingCase c = GetParam();
  const zhost::MetreHost host{c.bpm, c.halfBeats};
  Steps& steps = Steps::At(c.rate);
  Instance beat(kBeat, c.rate);
  int changes = 0, wraps = 0, last = 0, base = -1, baseFrame = 0;
  for (int k = 0; k < c.frames; ++k) {
    const bool first = k % 30 == 0;
    const bool stepsNext = HostStep(host, k + 1, c.rate) != HostStep(host, k, c.rate);
    const bool steppedHere = k > 0 && HostStep(host, k, c.rate) != HostStep(host, k - 1, c.rate);
    if (!first && !stepsNext && !steppedHere) continue;
    const bool counted = host.Bar(k) >= c.fromBar;
    if (steppedHere && counted) {
      ++changes;
      // The frames where a step lands are those where the phase wrapped or passed a beat x 1/Rate.
      const float before = host.Phase(k - 1), now = host.Phase(k);
      const bool wrapped = now < before;
      wraps += wrapped;
      const float grid = 1.0f / static_cast<float>(host.BeatsPerBar()) / c.rate;
      EXPECT_TRUE(wrapped || std::floor(now / grid) != std::floor(before / grid)) << "frame " << k;
    }
    beat.Beat(static_cast<float>(c.bpm), host.Phase(k));
    const Picture p = beat.Frame(host.Seconds(k));
    SCOPED_TRACE(testing::Message() << "frame " << k << ", bar " << host.Bar(k) << ", phase " << host.Phase(k)
                                    << (steppedHere ? " (a step lands)" : " (the frame before)"));
    if (!counted) {
      // Learning the bar: forward only.
      const int n = steps.Shown(p, last, last + 8);
      ASSERT_GE(n, last) << "not a step from " << last << " to " << last + 8;
      last = n;
      continue;
    }
    if (base < 0) {
      ASSERT_TRUE(c.fromBar == 0 || steppedHere) << "the bar line is a step";
      base = c.fromBar == 0 ? 0 : steps.Shown(p, last, last + 8);
      baseFrame = c.fromBar == 0 ? 0 : k;
      ASSERT_GE(base, last);
    }
    const int expected = base + HostStep(host, k, c.rate) - (c.fromBar == 0 ? 0 : HostStep(host, baseFrame, c.rate));
    EXPECT_EQ(steps.Shown(p, expected - 2, expected + 2), expected);
  }
  EXPECT_GE(wraps, 1);
  EXPECT_GE(changes, 2);
}

INSTANTIATE_TEST_SUITE_P(Tempos, StepLanding,
                         ::testing::Values(LandingCase{90, 1.0f, 200},     // bar: 160 frames
                                           LandingCase{128, 1.0f, 140},    // bar: 112.5 frames
                                           LandingCase{174, 1.0f, 110},    // bar: 82.8 frames
                                           LandingCase{128, 0.25f, 240},   // one step a bar
                                           LandingCase{174, 2.0f, 100},    // eighths
                                           // Other metres, from the third bar: beats fall on frames in 3/4 and 7/4.
                                           LandingCase{120, 1.0f, 420, 6, 2},    // 3/4, bar: 90 frames
                                           LandingCase{120, 1.0f, 880, 14, 2},   // 7/4, bar: 210 frames
                                           LandingCase{140, 1.0f, 500, 7, 2},    // 3.5 beats, bar: 90 frames
                                           LandingCase{150, 2.0f, 380, 10, 2}));  // 5/4 in eighths

// A cue in the host: its bar phase jumps forward by more than half a bar (the
// frame it comes on shows the new beat) and later back (held until the host
// is where the count was), in 4/4 and in a 3/4 the count has learnt. Frames a
// quarter second apart up to the line of the fourth bar, then the cues; Rate 1.
TEST(BeatSync, ACueJumpIsFollowedOnItsFrame) {
  struct Cue {
    int frame;  // after the bar line
    int jump;   // frames the host's phase moves on at once
    int beat;   // the beat of the bar shown: the step from the bar line's
  };
  const struct {
    int halfBeats;
    std::vector<Cue> cues;
  } hosts[] = {
      // A beat is 30 frames; the bar 120 frames in 4/4, 90 in 3/4.
      {8, {{6, 80, 2}, {7, 0, 2}, {10, -40, 2}, {40, 0, 2}, {50, 0, 3}}},
      {6, {{6, 50, 1}, {7, 0, 1}, {10, -40, 1}, {40, 0, 1}, {50, 0, 2}}},
  };
  Steps& steps = Steps::At(1.0f);
  for (const auto& h : hosts) {
    SCOPED_TRACE(testing::Message() << h.halfBeats / 2.0 << " beats to the bar");
    const zhost::MetreHost host{120, h.halfBeats};
    Instance beat(kBeat, 1.0f);
    const int line = 3 * h.halfBeats * 15;  // bar 3's first frame
    int last = 0;
    for (int k = 0; k < line; k += 15) {
      beat.Beat(120.0f, host.Phase(k));
      const int n = steps.Shown(beat.Frame(host.Seconds(k)), last, last + 6);
      ASSERT_GE(n, last) << "frame " << k;
      last = n;
    }
    beat.Beat(120.0f, host.Phase(line));
    const int base = steps.Shown(beat.Frame(host.Seconds(line)), last, last + 6);
    ASSERT_GT(base, last) << "the bar line is a step";
    int offset = 0;
    for (const Cue& c : h.cues) {
      offset += c.jump;
      const zhost::MetreHost cued{120, h.halfBeats, offset};
      beat.Beat(120.0f, cued.Phase(line + c.frame));
      EXPECT_EQ(steps.Shown(beat.Frame(host.Seconds(line + c.frame)), base, base + 4), base + c.beat)
          << c.frame << " frames after the bar line, the phase moved on by " << c.jump << " frames";
    }
  }
}

TEST(BeatSync, FreeDrawsTheEffectClocksStepsWhateverTheBeat) {
  Steps& steps = Steps::At(2.0f);
  Instance free(kFree, 2.0f);
  const struct {
    double t;
    float bpm, phase;
  } frames[] = {{0.2, 128.0f, 0.9f}, {0.7, 174.0f, 0.1f}, {1.3, 0.0f, kNaN}, {2.6, 90.0f, 0.5f}, {2.9, 90.0f, 0.4f}};
  for (const auto& f : frames) {
    free.Beat(f.bpm, f.phase);
    const int expected = static_cast<int>(std::floor(f.t * 2.0));
    EXPECT_EQ(steps.Shown(free.Frame(f.t), 0, 8), expected) << "t = " << f.t;
  }
}

// A host that recomputes its phase from the new tempo after a change (the
// phase jumps) and one that keeps it continuous: the step never goes back,
// and it goes on moving.
TEST(BeatSync, ATempoChangeMidBarNeverStepsBack) {
  for (bool continuous : {false, true}) {
    SCOPED_TRACE(continuous ? "continuous phase" : "phase recomputed from the new tempo");
    Steps& steps = Steps::At(1.0f);
    Instance beat(kBeat, 1.0f);
    zhost::TempoTrack track(120.0);
    int last = 0;
    for (int k = 0; k <= 16; ++k) {
      const double t = k * 0.25;
      // 120 BPM, 90 from mid-bar (t = 1.0, phase 0.5), 174 from t = 2.5.
      const double bpm = t < 1.0 ? 120.0 : t < 2.5 ? 90.0 : 174.0;
      if (bpm != track.Bpm()) track.SetBpm(t, bpm);
      const double phase = continuous ? track.Phase(t) : zhost::BarPhase(t, bpm);
      beat.Beat(static_cast<float>(bpm), static_cast<float>(phase));
      const int n = steps.Shown(beat.Frame(t), last, last + 3);
      ASSERT_GE(n, last) << "t = " << t << " (" << n << ": not a step from " << last << " to " << last + 3 << ")";
      last = n;
    }
    // 4 s at these tempos is 8.6 beats (7.6 where the jump back is held); a count stuck at a hold shows 2.
    EXPECT_GE(last, 7);
  }
}

// A host that sends no usable phase or tempo: the count runs on at the last good tempo, or 120.
struct RunOnCase {
  const char* what;
  bool sends;
  std::vector<float> bpms;  // per frame, the last repeated
  float phase;
  double startBeats;  // the count on the first frame
  double beatsPerSecond;
};

class RunOn : public ::testing::TestWithParam<RunOnCase> {};

TEST_P(RunOn, ThePatternMovesAtTheTempo) {
  const RunOnCase c = GetParam();
  Steps& steps = Steps::At(1.0f);
  Instance beat(kBeat, 1.0f);
  // 0.13 s apart (the demo clock's steps are at most 0.25 s); no expected count falls within 0.02 of a step.
  for (int k = 0; k < 8; ++k) {
    const double t = 0.05 + 0.13 * k;
    if (c.sends) beat.Beat(c.bpms[std::min<size_t>(k, c.bpms.size() - 1)], c.phase);
    const int expected = static_cast<int>(std::floor(c.startBeats + c.beatsPerSecond * 0.13 * k));
    EXPECT_EQ(steps.Shown(beat.Frame(t), 0, expected + 2), expected) << "frame " << k;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Hosts, RunOn,
    ::testing::Values(RunOnCase{"never sends beat info", false, {}, 0.0f, 0.0, 2.0},
                      RunOnCase{"always the same phase", true, {90.0f}, 0.3f, 1.2, 1.5},
                      RunOnCase{"tempo turns bad", true, {90.0f, 0.0f, -10.0f, kNaN, kInf, -kInf}, 0.3f, 1.2, 1.5},
                      RunOnCase{"never a good tempo", true, {0.0f, -1.0f, kNaN}, 0.3f, 1.2, 2.0},
                      RunOnCase{"phase above the bar", true, {90.0f}, 1.7f, 0.0, 1.5},
                      RunOnCase{"phase below the bar", true, {90.0f}, -0.4f, 0.0, 1.5},
                      // The first frame's clock step runs from the clock's start: 0.05 s.
                      RunOnCase{"phase not finite", true, {90.0f}, kNaN, 0.075, 1.5}),
    [](const ::testing::TestParamInfo<RunOnCase>& info) {
      std::string name = info.param.what;
      for (char& ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
      return name;
    });

// Bad phases with the host's time standing still, so only the phases move the count.
TEST(BeatSync, BadPhasesAreClampedOrHeldAndNeverStepBack) {
  Steps& steps = Steps::At(1.0f);
  Instance beat(kBeat, 1.0f);
  const struct {
    float phase;
    int step;  // floor(4 x (bars + phase))
    const char* why;
  } frames[] = {{0.10f, 0, "the first phase starts the count"},
                {0.30f, 1, "forward"},
                {0.20f, 1, "back by 0.1: held"},
                {kNaN, 1, "not finite: held"},
                {0.60f, 2, "forward"},
                {kInf, 2, "not finite: held"},
                {-0.3f, 4, "clamped to 0, back by 0.6: the next bar"},
                {0.45f, 5, "forward"},
                {0.05f, 5, "back by 0.4: held"},
                {1.7f, 5, "clamped to the bar line, 0.45 behind it: held"},
                {0.70f, 6, "forward"},
                {0.15f, 8, "back by 0.55: the next bar"}};
  for (const auto& f : frames) {
    beat.Beat(128.0f, f.phase);
    EXPECT_EQ(steps.Shown(beat.Frame(1.0), 0, 10), f.step) << "phase " << f.phase << ": " << f.why;
  }
}

}  // namespace
