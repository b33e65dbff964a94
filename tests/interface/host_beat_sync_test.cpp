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

// The step a host at 60 frames a second shows at frame k: floor(4 x (bars + phase) x Rate),
// from the phase as the host sends it (a float).
struct HostAt60 {
  double bpm;
  double Seconds(int k) const { return k / 60.0; }
  float Phase(int k) const { return static_cast<float>(zhost::BarPhase(Seconds(k), bpm)); }
  double Bars(int k) const {
    const double whole = std::floor(Seconds(k) * bpm / 60.0 / 4.0);
    // A phase that rounds up to 1 is the next bar's start, as the host means it.
    return Phase(k) >= 1.0f ? whole + 1.0 : whole;
  }
  int Step(int k, float rate) const {
    const float p = Phase(k) >= 1.0f ? 0.0f : Phase(k);
    return static_cast<int>(std::floor(static_cast<float>(4.0 * (Bars(k) + p)) * rate));
  }
};

struct LandingCase {
  double bpm;
  float rate;
  int frames;  // covers more than one bar line
};

class StepLanding : public ::testing::TestWithParam<LandingCase> {};

// Only the frames on either side of a step are sent, and one every half
// second between: the count must follow a host whose frames are up to half a
// bar apart.
TEST_P(StepLanding, AStepLandsExactlyWhereThePhaseWrapsOrPassesABeat) {
  const LandingCase c = GetParam();
  const HostAt60 host{c.bpm};
  Steps& steps = Steps::At(c.rate);
  Instance beat(kBeat, c.rate);
  int changes = 0, wraps = 0;
  for (int k = 0; k < c.frames; ++k) {
    const bool first = k % 30 == 0;
    const bool stepsNext = host.Step(k + 1, c.rate) != host.Step(k, c.rate);
    const bool steppedHere = !first && host.Step(k, c.rate) != host.Step(k - 1, c.rate);
    if (!first && !stepsNext && !steppedHere) continue;
    if (steppedHere) {
      ++changes;
      // The frames where a step lands are those where the phase wrapped or passed a quarter x 1/Rate.
      const float before = host.Phase(k - 1), now = host.Phase(k);
      const bool wrapped = now < before;
      wraps += wrapped;
      const float grid = 0.25f / c.rate;
      EXPECT_TRUE(wrapped || std::floor(now / grid) != std::floor(before / grid)) << "frame " << k;
    }
    beat.Beat(static_cast<float>(c.bpm), host.Phase(k));
    const Picture p = beat.Frame(host.Seconds(k));
    const int expected = host.Step(k, c.rate);
    EXPECT_EQ(steps.Shown(p, expected - 2, expected + 2), expected)
        << "frame " << k << ", phase " << host.Phase(k) << (steppedHere ? " (a step lands)" : " (the frame before)");
  }
  EXPECT_GE(wraps, 1);
  EXPECT_GE(changes, 2);
}

INSTANTIATE_TEST_SUITE_P(Tempos, StepLanding,
                         ::testing::Values(LandingCase{90.0, 1.0f, 200},     // bar: 160 frames
                                           LandingCase{128.0, 1.0f, 140},    // bar: 112.5 frames
                                           LandingCase{174.0, 1.0f, 110},    // bar: 82.8 frames
                                           LandingCase{128.0, 0.25f, 240},   // one step a bar
                                           LandingCase{174.0, 2.0f, 100}));  // eighths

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
