// The renderer's own output helpers: backgrounds and the progress text.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <sstream>

#include "tools/render/Background.h"
#include "tools/render/Output.h"
#include "tools/render/Progress.h"

namespace zrender {
namespace {

TEST(BackgroundTest, ParsesTheThreeForms) {
  struct Case {
    const char* text;
    bool ok;
    Background::Kind kind;
    uint8_t r, g, b;
  } const cases[] = {
      {"black", true, Background::Kind::kBlack, 0, 0, 0},
      {"checker", true, Background::Kind::kChecker, 0, 0, 0},
      {"#ff8000", true, Background::Kind::kColour, 255, 128, 0},
      {"#A0b0C0", true, Background::Kind::kColour, 0xA0, 0xB0, 0xC0},
      {"#ff800", false, {}, 0, 0, 0},
      {"#gg0000", false, {}, 0, 0, 0},
      {"ff8000", false, {}, 0, 0, 0},
      {"Black", false, {}, 0, 0, 0},
      {"", false, {}, 0, 0, 0},
  };
  for (const Case& c : cases) {
    Background bg;
    std::string error;
    ASSERT_EQ(ParseBackground(c.text, &bg, &error), c.ok) << c.text;
    if (!c.ok) {
      EXPECT_NE(error.find("black, checker or #rrggbb"), std::string::npos) << error;
      continue;
    }
    EXPECT_EQ(bg.kind, c.kind) << c.text;
    EXPECT_EQ(bg.r, c.r);
    EXPECT_EQ(bg.g, c.g);
    EXPECT_EQ(bg.b, c.b);
  }
}

TEST(BackgroundTest, CompositesStraightAlphaToOpaque) {
  Image img(16, 1);
  const uint8_t pixels[4][4] = {{200, 100, 50, 255}, {200, 100, 50, 0}, {255, 255, 255, 128}, {0, 0, 0, 64}};
  for (int x = 0; x < 4; ++x)
    for (int c = 0; c < 4; ++c) img.Pixel(x, 0)[c] = pixels[x][c];
  Background bg;
  ParseBackground("#204060", &bg, nullptr);
  CompositeOver(bg, &img);
  auto near = [](int v, double expected) { return std::abs(v - expected) <= 0.5 + 1e-9; };
  const double under[3] = {0x20, 0x40, 0x60};
  for (int x = 0; x < 4; ++x)
    for (int c = 0; c < 3; ++c) {
      const double a = pixels[x][3] / 255.0;
      EXPECT_TRUE(near(img.Pixel(x, 0)[c], pixels[x][c] * a + under[c] * (1 - a))) << "pixel " << x << " channel " << c;
      EXPECT_EQ(img.Pixel(x, 0)[3], 255);
    }
  // The checker alternates in squares: two greys along a transparent row.
  Image clear(16, 1);
  ParseBackground("checker", &bg, nullptr);
  CompositeOver(bg, &clear);
  EXPECT_EQ(clear.Pixel(0, 0)[0], clear.Pixel(7, 0)[0]);
  EXPECT_NE(clear.Pixel(0, 0)[0], clear.Pixel(8, 0)[0]);
}

TEST(ProgressTest, LineShowsFramesRateAndTimeLeft) {
  struct Case {
    int done, total;
    double seconds;
    bool bar;
    const char* expected;
  } const cases[] = {
      {0, 10, 0, false, "frame 0/10  0.0 fps"},
      {5, 10, 2.5, false, "frame 5/10  2.0 fps  0:03 left"},
      {10, 10, 5, false, "frame 10/10  2.0 fps"},
      {5, 10, 2.5, true, "[###---] frame 5/10  2.0 fps  0:03 left"},
      {1, 7201, 1, false, "frame 1/7201  1.0 fps  2:00:00 left"},
      // A clip longer than its estimate: the count grows, the bar stays full.
      {12, 10, 6, true, "[######] frame 12/12  2.0 fps"},
  };
  for (const Case& c : cases) EXPECT_EQ(Progress::Line(c.done, c.total, c.seconds, c.bar, 6), c.expected);
}

TEST(ProgressTest, PlainLinesEveryNFramesAndAtTheEnd) {
  std::ostringstream out;
  Progress p(out, Progress::Style::kLines, 7, 3);
  for (int f = 1; f <= 7; ++f) p.FrameDone(f);
  p.Finish();
  const std::string text = out.str();
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 3) << text;
  EXPECT_NE(text.find("frame 3/7"), std::string::npos);
  EXPECT_NE(text.find("frame 6/7"), std::string::npos);
  EXPECT_NE(text.find("frame 7/7"), std::string::npos);
  EXPECT_EQ(text.find('\r'), std::string::npos) << "no terminal control in logs";
  std::ostringstream quiet;
  Progress q(quiet, Progress::Style::kQuiet, 7);
  q.FrameDone(7);
  q.Finish();
  EXPECT_TRUE(quiet.str().empty());
}

TEST(OutputTest, VideoOutputsAreNamedByExtension) {
  for (const char* video : {"a.mp4", "dir/b.MOV", "c.webm", "d.gif", "e.m4v"}) EXPECT_TRUE(IsVideoOutput(video)) << video;
  for (const char* folder : {"out", "out/", "frames.d", "clip.mp4/", "x.png"}) EXPECT_FALSE(IsVideoOutput(folder)) << folder;
}

}  // namespace
}  // namespace zrender
