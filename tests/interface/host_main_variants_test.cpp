// Frames drawn with the copies of the main program that leave out switched-off
// wrapper blocks are the frames the full program draws, pixel for pixel.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/Fixture.h"
#include "tests/support/FrameHarness.h"

namespace {

using ztest::FrameHarness;
using ztest::Picture;

Picture Moving(int w, int h, int frame) {
  return Picture::Make(w, h, [&](int x, int y, float* o) {
    const int sx = x - 8 - 4 * frame;
    const bool body = sx >= 0 && sx < 20 && y > 6 && y < h - 6;
    const float g = body ? 0.85f : 0.15f + 0.1f * static_cast<float>((x / 3 + y / 3) % 2);
    o[0] = g;
    o[1] = g * 0.7f;
    o[2] = g * 0.5f;
    o[3] = body ? 1.0f : 0.6f;
  });
}

// A keyed, textured disc swinging fast on transparency: pieces break off its edges.
Picture Keyed(int w, int h, int frame) {
  const float cx = 0.5f + 0.3f * std::sin(0.25f * static_cast<float>(frame));
  return Picture::Make(w, h, [&](int x, int y, float* o) {
    const float dx = ((x + 0.5f) / w - cx) * w / h, dy = (y + 0.5f) / h - 0.5f;
    const bool body = dx * dx + dy * dy < 0.0625f;
    const float g = 0.4f + 0.5f * static_cast<float>((x / 2 + y / 3) % 2);
    o[0] = o[1] = o[2] = body ? g : 0.0f;
    o[3] = body ? 1.0f : 0.0f;
  });
}

// A copy may be built a few frames late; a comparison in which it never drew
// would compare the full program with itself.
constexpr int kMostFramesBeforeTheCopy = 200;

struct FrameRun {
  std::vector<Picture> frames;  // the last two
  int count = 0;                // frames rendered
  uint32_t copyFramesCompared = 0;  // of the last two, those drawn with a copy
};

// With variants, renders until a copy has drawn a frame and then two more (at
// least four in all); without, exactly `count` frames. The last two are kept.
FrameRun Render(bool variants, const std::vector<std::pair<const char*, float>>& settings, const char* effect = "good",
           int count = 0) {
  ztest::FixtureOptions options;
  options.effect = effect;
  options.studio = true;
  options.volumeGate = true;
  options.noVariants = !variants;
  auto lib = ztest::LoadFixture(options);
  FrameHarness h(*lib, 96, 54);
  ztest::ResetFixture();
  EXPECT_TRUE(h.ok());
  for (const auto& s : settings) h.Set(s.first, s.second);
  FrameRun run;
  int end = count > 0 ? count : 4;
  uint32_t copiesBefore = 0;
  for (int f = 0; f < end; ++f) {
    if (f == end - 2) copiesBefore = ztest::FastPathsOf(*lib, h.instance()).mainCopy;
    auto in = h.Upload(Moving(96, 54, f));
    EXPECT_EQ(h.Process(in, 1.0 + f / 30.0), FF_SUCCESS);
    if (f >= end - 2) run.frames.push_back(h.Read());
    if (variants && count == 0 && ztest::FastPathsOf(*lib, h.instance()).mainCopy == 0) {
      if (f + 1 >= kMostFramesBeforeTheCopy) break;
      end = std::max(4, f + 4);
      run.frames.clear();
    }
  }
  run.count = end;
  run.copyFramesCompared = ztest::FastPathsOf(*lib, h.instance()).mainCopy - copiesBefore;
  return run;
}

TEST(MainProgramVariants, DrawWhatTheFullProgramDraws) {
  struct Case {
    const char* name;
    std::vector<std::pair<const char*, float>> settings;
    const char* effect = "good";
  };
  const Case cases[] = {
      {"every block off", {{"Inertia", 0.0f}, {"Studio_3D", 0.0f}, {"Motion_Mode", 0.0f}}},
      {"inertia on", {{"Inertia", 2.0f}, {"Studio_3D", 0.0f}}},
      {"studio on", {{"Inertia", 0.0f}, {"Studio_3D", 1.0f}}},
      {"reveal on", {{"Inertia", 0.0f}, {"Motion_Mode", 1.0f}, {"Motion", 1.0f}}},
      {"reveal nearly off, studio at its threshold", {{"Motion", 0.001f}, {"Studio_3D", 0.001f}}},
      {"not-a-number switches", {{"Inertia", std::nanf("")}, {"Studio_3D", std::nanf("")}}},
      // An effect whose volume look is gated on Gain: off, at the threshold, on, not a number.
      {"volume look off", {{"Gain", 0.0f}, {"Scope", 0.0f}}, "volume"},
      {"volume look at its threshold", {{"Gain", 0.001f}, {"Scope", 0.0f}}, "volume"},
      {"volume look on", {{"Gain", 0.8f}, {"Scope", 0.0f}}, "volume"},
      {"volume look not a number", {{"Gain", std::nanf("")}, {"Scope", 0.0f}}, "volume"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const FrameRun copyRun = Render(true, c.settings, c.effect);
    EXPECT_EQ(copyRun.copyFramesCompared, 2u) << "the compared frames were not drawn with a copy";
    const FrameRun fullRun = Render(false, c.settings, c.effect, copyRun.count);
    EXPECT_EQ(fullRun.copyFramesCompared, 0u);
    const std::vector<Picture>& full = fullRun.frames;
    const std::vector<Picture>& copies = copyRun.frames;
    ASSERT_EQ(full.size(), 2u);
    ASSERT_EQ(full.size(), copies.size());
    for (size_t f = 0; f < full.size(); ++f) {
      float worst = 0;
      for (size_t i = 0; i < full[f].rgba.size(); ++i) {
        const float a = full[f].rgba[i], b = copies[f].rgba[i];
        worst = std::max(worst, std::isnan(a) && std::isnan(b) ? 0.0f : std::fabs(a - b));
      }
      EXPECT_EQ(worst, 0.0f) << "frame " << f;
    }
  }
}

// The drawing program built for one material draws what the general one does,
// in every frame it draws, for every material, at two sizes. Two instances run
// in lockstep on the same input and host times: one draws with the material's
// copy (ready in the frame that first asks for it), the other only ever with
// the general program. The materials follow one another while pieces fly, as
// a performer turns the knob. Both programs do the same float operations on
// the same numbers, so they agree to the last bit; 1e-6 leaves room for
// nothing but that.
TEST(MainProgramVariants, DebrisMaterialCopiesDrawWhatTheGeneralProgramDraws) {
  // Per material: 240 frames drawn by copies at each size, the pieces of the
  // materials before still flying when the next one takes over.
  constexpr int kFramesCompared = 24;
  constexpr int kMostFrames = kFramesCompared + 60;  // a copy may start drawing a few frames late
  struct Size {
    int w, h;
  };
  for (const Size size : {Size{160, 90}, Size{96, 54}}) {
    // The input as it is, transparency kept: pieces show where the picture is clear.
    ztest::FixtureOptions options;
    options.effect = "debris-alpha";
    options.compileAtOnce = true;
    auto lib = ztest::LoadFixture(options);
    FrameHarness copy(*lib, size.w, size.h);
    options.noVariants = true;
    ztest::UseFixture(options);
    FrameHarness general(*lib, size.w, size.h);
    ztest::ResetFixture();
    ASSERT_TRUE(copy.ok() && general.ok());
    for (FrameHarness* h : {&copy, &general}) {
      h->Set("Scope", 1.0f);
      h->Set("Debris", 1.0f);
      h->Set("Inertia", 0.0f);
    }
    int frame = 0;
    // "Fragment" .. "Digital": every row of the table.
    for (int material = 2; material <= 11; ++material) {
      SCOPED_TRACE(testing::Message() << size.w << "x" << size.h << ", Material " << material);
      copy.Set("Material", static_cast<float>(material));
      general.Set("Material", static_cast<float>(material));
      int compared = 0, withPieces = 0;
      float worst = 0;
      int worstFrame = -1;
      for (int f = 0; f < kMostFrames && compared < kFramesCompared; ++f, ++frame) {
        const Picture input = Keyed(size.w, size.h, frame);
        const ztest::InputTexture texture = copy.Upload(input);
        const uint32_t before = ztest::FastPathsOf(*lib, copy.instance()).debrisMaterialCopy;
        ASSERT_EQ(copy.Process(texture, 1.0 + frame / 60.0), FF_SUCCESS);
        ASSERT_EQ(general.Process(texture, 1.0 + frame / 60.0), FF_SUCCESS);
        ASSERT_EQ(ztest::FastPathsOf(*lib, general.instance()).debrisMaterialCopy, 0u);
        if (ztest::FastPathsOf(*lib, copy.instance()).debrisMaterialCopy != before + 1) {
          ASSERT_EQ(compared, 0) << "frame " << f << ": the copy stopped drawing";
          continue;
        }
        ++compared;
        const Picture a = copy.Read(), b = general.Read();
        bool pieces = false;
        for (size_t i = 0; i < a.rgba.size(); ++i) {
          const float d = std::fabs(a.rgba[i] - b.rgba[i]);
          if (!(d <= worst)) {
            worst = d;
            worstFrame = f;
          }
          // Where the input is clear, only the pieces (and their shadows) draw.
          if (i % 4 == 3 && input.rgba[i] == 0.0f && b.rgba[i] > 0.05f) pieces = true;
        }
        withPieces += pieces ? 1 : 0;
      }
      EXPECT_EQ(compared, kFramesCompared) << "the material's copy drew too few frames";
      EXPECT_LE(worst, 1e-6f) << "worst in frame " << worstFrame;
      EXPECT_GE(withPieces, kFramesCompared / 2) << "pieces are in most compared frames";
    }
  }
}

}  // namespace
