#include <gtest/gtest.h>

#include "tools/render/Args.h"
#include "tools/render/FrameSource.h"
#include "tools/render/RenderLoop.h"

namespace zrender {
namespace {

std::vector<std::string> Split(const std::string& line) {
  std::vector<std::string> out;
  std::string cur;
  bool quoted = false;
  for (char c : line) {
    if (c == '\'') {
      quoted = !quoted;
    } else if (c == ' ' && !quoted) {
      if (!cur.empty()) out.push_back(cur);
      cur.clear();
    } else {
      cur += c;
    }
  }
  if (!cur.empty()) out.push_back(cur);
  return out;
}

TEST(ArgsTest, AcceptsEveryOptionInBothSpellings) {
  Options o;
  std::string error;
  ASSERT_TRUE(ParseArgs(Split("--plugin p.so --scene fullframe --size 320x180 --frames 7 --fps 25 --bpm 90 "
                              "--set Threshold=0.3 --set 'Render Scale=50%' --out=dir --prefix=x_ --quiet"),
                        &o, &error))
      << error;
  EXPECT_EQ(o.plugin, "p.so");
  EXPECT_EQ(o.scene, SceneKind::kFullFrame);
  EXPECT_EQ(o.width, 320);
  EXPECT_EQ(o.height, 180);
  EXPECT_TRUE(o.sizeGiven);
  EXPECT_EQ(o.frames, 7);
  EXPECT_DOUBLE_EQ(o.fps, 25);
  EXPECT_DOUBLE_EQ(o.bpm, 90);
  ASSERT_EQ(o.settings.size(), 2u);
  EXPECT_EQ(o.settings[1].name, "Render Scale");
  EXPECT_EQ(o.settings[1].value, "50%");
  EXPECT_EQ(o.out, "dir");
  EXPECT_EQ(o.prefix, "x_");
  EXPECT_TRUE(o.quiet);
}

TEST(ArgsTest, DefaultsNeedNoArguments) {
  Options o;
  std::string error;
  ASSERT_TRUE(ParseArgs({}, &o, &error));
  EXPECT_EQ(o.scene, SceneKind::kFigure);
  EXPECT_EQ(o.width, 640);
  EXPECT_EQ(o.height, 360);
  EXPECT_EQ(o.frames, 60);
  EXPECT_EQ(o.out, "out");
}

TEST(ArgsTest, RejectsBadCommandLines) {
  struct Case {
    const char* line;
    const char* inMessage;
  };
  const Case cases[] = {
      {"--size 0x0", "bad size"},
      {"--size 640", "bad size"},
      {"--size axb", "bad size"},
      {"--size -640x360", "bad size"},
      {"--size 640x360x2", "bad size"},
      {"--size 16385x100", "bad size"},
      {"--size 100x16385", "bad size"},
      {"--size ' 64x36'", "bad size"},
      {"--frames 0", "frame count"},
      {"--frames 2.5", "frame count"},
      {"--frames", "needs a value"},
      {"--fps 0", "frame rate"},
      {"--fps nan", "frame rate"},
      {"--fps fast", "frame rate"},
      {"--bpm -1", "tempo"},
      {"--scene forest", "unknown scene"},
      {"--scene figure --input a.png", "exclude"},
      {"--set Threshold", "NAME=VALUE"},
      {"--set =1", "NAME=VALUE"},
      {"--prefix a/b", "path"},
      {"--plugin ''", "needs"},
      {"--quiet=yes", "no value"},
      {"--frobnicate", "unknown option"},
      {"frames", "unknown option"},
      {"--background purple", "black, checker or #rrggbb"},
      {"--background #12345", "black, checker or #rrggbb"},
      {"--sheet s.png", "--sheet needs the runs"},
      {"--labels A|B out/a", "--labels needs --sheet"},
      {"--columns 0", "column count"},
      {"--frames 1000001", "frame count"},
      {"--input ''", "needs"},
      {"--out ''", "needs"},
  };
  for (const Case& c : cases) {
    Options o;
    std::string error;
    EXPECT_FALSE(ParseArgs(Split(c.line), &o, &error)) << c.line;
    EXPECT_NE(error.find(c.inMessage), std::string::npos) << c.line << " gave: " << error;
    EXPECT_EQ(error.find('\n'), std::string::npos) << "one line only: " << error;
  }
}

TEST(ArgsTest, VideoBackgroundAndSheetOptions) {
  Options o;
  std::string error;
  ASSERT_TRUE(ParseArgs(Split("--input clip.mp4 --out out.webm --background #102030 --fps 12.5"), &o, &error)) << error;
  EXPECT_EQ(o.input, "clip.mp4");
  EXPECT_EQ(o.out, "out.webm");
  EXPECT_TRUE(o.backgroundGiven);
  EXPECT_EQ(o.background.kind, Background::Kind::kColour);
  EXPECT_EQ(o.background.g, 0x20);
  EXPECT_TRUE(o.fpsGiven);
  EXPECT_DOUBLE_EQ(o.fps, 12.5);

  Options s;
  ASSERT_TRUE(ParseArgs(Split("--sheet sheet.png out/a --columns 4 out/b.mp4 --size 96x54"), &s, &error)) << error;
  EXPECT_EQ(s.sheet, "sheet.png");
  EXPECT_EQ(s.sheetRuns, (std::vector<std::string>{"out/a", "out/b.mp4"}));
  EXPECT_EQ(s.sheetColumns, 4);
  EXPECT_TRUE(s.sheetLabels.empty());
  EXPECT_FALSE(s.backgroundGiven);
  EXPECT_FALSE(s.fpsGiven);

  // Labels split at every bar; empty ones stay, so a tile can go without text.
  const struct {
    const char* labels;
    std::vector<std::string> expected;
  } labelCases[] = {
      {"Amount_0|0.4_(default)|1", {"Amount_0", "0.4_(default)", "1"}},
      {"|middle|", {"", "middle", ""}},
      {"one", {"one"}},
  };
  for (const auto& c : labelCases) {
    Options l;
    ASSERT_TRUE(ParseArgs(Split(std::string("--sheet s.png out/a --labels ") + c.labels), &l, &error)) << error;
    EXPECT_EQ(l.sheetLabels, c.expected) << c.labels;
  }
}

TEST(ArgsTest, LaterValuesWinAndSettingsAccumulate) {
  Options o;
  std::string error;
  ASSERT_TRUE(ParseArgs(Split("--out a --size 8x8 --set A=1 --out b --set B=2 --size 16x9"), &o, &error)) << error;
  EXPECT_EQ(o.out, "b");
  EXPECT_EQ(o.width, 16);
  ASSERT_EQ(o.settings.size(), 2u);
  EXPECT_EQ(o.settings[0].name, "A");
  EXPECT_EQ(o.settings[1].name, "B");
}

TEST(ArgsTest, HelpComesFromTheDeclarations) {
  Options o;
  std::string error;
  for (const char* flag : {"--help", "-h"}) {
    ASSERT_TRUE(ParseArgs({flag}, &o, &error)) << error;
    EXPECT_TRUE(o.help);
  }
  const std::string usage = UsageText();
  for (const char* option : {"--plugin", "--scene", "--input", "--size", "--frames", "--fps", "--bpm", "--set",
                             "--out", "--prefix", "--background", "--sheet", "--columns", "--labels", "--list-params",
                             "--quiet"})
    EXPECT_NE(usage.find(option), std::string::npos) << option;
}

TEST(ArgsTest, SizeLimitsAreInclusive) {
  int w = 0, h = 0;
  std::string error;
  EXPECT_TRUE(ParseSize("1x1", &w, &h, &error));
  EXPECT_TRUE(ParseSize("16384X16384", &w, &h, &error));
  EXPECT_EQ(w, 16384);
  EXPECT_EQ(h, 16384);
}

// A parameter panel shaped like the plug-in's: one of each kind.
std::vector<zhost::ParamInfo> Panel() {
  std::vector<zhost::ParamInfo> params(5);
  params[0].name = "Threshold";
  params[0].type = FF_TYPE_STANDARD;
  params[0].min = 0;
  params[0].max = 1;
  params[1].name = "Block";
  params[1].type = FF_TYPE_STANDARD;
  params[1].min = 0.02f;
  params[1].max = 0.4f;
  params[2].name = "Invert";
  params[2].type = FF_TYPE_BOOLEAN;
  params[3].name = "Render_Scale";
  params[3].displayName = "Render Scale";
  params[3].type = FF_TYPE_OPTION;
  params[3].labels = {"Auto", "Full", "75%", "50%"};
  params[4].name = "Caption";
  params[4].type = FF_TYPE_TEXT;
  for (uint32_t i = 0; i < params.size(); ++i) params[i].index = i;
  return params;
}

TEST(ArgsTest, ResolvesNamesAndValues) {
  struct Case {
    const char* name;
    const char* value;
    uint32_t index;
    float expected;
  };
  const Case cases[] = {
      {"Threshold", "0.25", 0, 0.25f},     {"threshold", "1", 0, 1.0f},      {"0", "0", 0, 0.0f},
      {"Block", "0.4", 1, 0.4f},           {"Invert", "true", 2, 1.0f},      {"Invert", "FALSE", 2, 0.0f},
      {"Invert", "1", 2, 1.0f},            {"Invert", "0", 2, 0.0f},         {"Render_Scale", "50%", 3, 3.0f},
      {"Render Scale", "full", 3, 1.0f},   {"render_scale", "2", 3, 2.0f},   {"3", "Auto", 3, 0.0f},
  };
  for (const Case& c : cases) {
    std::vector<ResolvedSetting> out;
    std::string error;
    ASSERT_TRUE(ResolveSettings(Panel(), {{c.name, c.value}}, &out, &error)) << c.name << "=" << c.value << ": " << error;
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].index, c.index) << c.name;
    EXPECT_FALSE(out[0].isText);
    EXPECT_FLOAT_EQ(out[0].value, c.expected) << c.name << "=" << c.value;
  }
  std::vector<ResolvedSetting> out;
  std::string error;
  ASSERT_TRUE(ResolveSettings(Panel(), {{"Caption", "a=b"}}, &out, &error));
  EXPECT_TRUE(out[0].isText);
  EXPECT_EQ(out[0].text, "a=b");
}

TEST(ArgsTest, RejectsUnknownNamesLabelsAndValues) {
  struct Case {
    const char* name;
    const char* value;
    const char* inMessage;
  };
  const Case cases[] = {
      {"Thresh", "0.5", "unknown parameter"}, {"5", "0.5", "unknown parameter"},
      {"Threshold", "1.5", "out of range"},   {"Block", "0.01", "out of range"},
      {"Threshold", "half", "number"},        {"Threshold", "", "number"},
      {"Invert", "maybe", "true, false"},     {"Invert", "2", "true, false"},
      {"Render_Scale", "33%", "unknown label"}, {"Render_Scale", "4", "unknown label"},
      {"Render_Scale", "-1", "unknown label"},
  };
  for (const Case& c : cases) {
    std::vector<ResolvedSetting> out;
    std::string error;
    EXPECT_FALSE(ResolveSettings(Panel(), {{c.name, c.value}}, &out, &error)) << c.name << "=" << c.value;
    EXPECT_NE(error.find(c.inMessage), std::string::npos) << c.name << "=" << c.value << " gave: " << error;
  }
}

TEST(ArgsTest, UnknownLabelMessageListsTheLabels) {
  std::vector<ResolvedSetting> out;
  std::string error;
  ASSERT_FALSE(ResolveSettings(Panel(), {{"Render_Scale", "33%"}}, &out, &error));
  EXPECT_NE(error.find("Auto, Full, 75%, 50%"), std::string::npos) << error;
}

TEST(ArgsTest, ExpandsSequencePatterns) {
  struct Case {
    const char* pattern;
    long n;
    const char* expected;
  };
  const Case cases[] = {
      {"a_%04d.png", 7, "a_0007.png"}, {"a_%d.png", 12, "a_12.png"},    {"a_####.png", 3, "a_0003.png"},
      {"a_#.png", 42, "a_42.png"},     {"dir/%02d.png", 5, "dir/05.png"}, {"still.png", 3, "still.png"},
  };
  for (const Case& c : cases) EXPECT_EQ(ExpandPattern(c.pattern, c.n), c.expected) << c.pattern;
  EXPECT_TRUE(IsSequencePattern("shot_%04d.png"));
  EXPECT_TRUE(IsSequencePattern("shot_###.png"));
  EXPECT_FALSE(IsSequencePattern("shot_100%.png"));
  EXPECT_FALSE(IsSequencePattern("shot.png"));
}

TEST(ArgsTest, HostClockFollowsFrameIndex) {
  EXPECT_DOUBLE_EQ(FrameTime(0, 30), 0.0);
  EXPECT_DOUBLE_EQ(FrameTime(45, 30), 1.5);
  // 120 bpm, four beats to the bar: a bar lasts two seconds.
  EXPECT_NEAR(BarPhase(0.5, 120), 0.25, 1e-9);
  EXPECT_NEAR(BarPhase(3.0, 120), 0.5, 1e-9);
  EXPECT_NEAR(BarPhase(4.0, 120), 0.0, 1e-9);
}

}  // namespace
}  // namespace zrender
