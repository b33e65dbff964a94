// Every mix of features the framework offers, a few frames each: after every
// frame the host's GL state is as it was and every pixel is a valid
// premultiplied colour without NaN; after the instance is gone, every GL object
// it made is gone too. A new feature is one more row in the shared table.
// Under each of the host's conditions (tests/support/HostConditions.h) every
// mix draws the plain host's picture, within the condition's rounding.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <ostream>
#include <cmath>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "host/GlObjectCensus.h"
#include "tests/support/FeatureMixes.h"
#include "tests/support/FrameHarness.h"
#include "tests/support/HostConditions.h"
#include "tests/support/Scenes.h"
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

INSTANTIATE_TEST_SUITE_P(Table, FeatureMixUnderHostConditions,
                         ::testing::Combine(::testing::ValuesIn(MixesUnderConditions()),
                                            ::testing::ValuesIn(ztest::HostConditions())),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
                         });

}  // namespace
