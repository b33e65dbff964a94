// Runs the built zyki-render against the built plug-in, as a user would.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#ifndef _WIN32
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "tools/render/Background.h"
#include "tools/render/Platform.h"
#include "tools/render/Png.h"
#include "tools/render/RenderLoop.h"
#include "tools/render/Scene.h"
#ifdef ZYKI_HAVE_VIDEO
#include "tools/render/Video.h"
#endif

namespace zrender {
namespace {

namespace fs = std::filesystem;

struct Outcome {
  int exitCode = -1;
  std::string out, err;
};

std::string Slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string Quote(const std::string& s) { return "\"" + s + "\""; }

class RenderCliTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // The process's own folder: two checkouts may run their suites at once on one machine.
    dir_ = fs::path(::testing::TempDir()) /
           (std::string("zyki_render_") + info->name() + "_" + std::to_string(getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override {
    if (!HasFailure()) fs::remove_all(dir_);
  }

  // args is appended to the command line as given (already quoted where needed).
  // shellPrefix runs before the renderer in the same shell: "ulimit -f 2;", "PATH=/x".
  Outcome Render(const std::string& args, bool withPlugin = true, const std::string& shellPrefix = "") {
    const fs::path out = dir_ / "stdout.txt", err = dir_ / "stderr.txt";
    std::string cmd = shellPrefix + " " + Quote(ZYKI_RENDER_EXE);
    if (withPlugin) cmd += " --plugin " + Quote(ZYKI_TEST_PLUGIN);
    cmd += " " + args + " >" + Quote(out.string()) + " 2>" + Quote(err.string());
#ifdef _WIN32
    cmd = "\"" + cmd + "\"";  // cmd.exe strips one pair of outer quotes
#endif
    const int status = std::system(cmd.c_str());
    Outcome r;
#ifdef _WIN32
    r.exitCode = status;
#else
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;  // a crash is never a valid answer
#endif
    r.out = Slurp(out);
    r.err = Slurp(err);
    return r;
  }

  std::string Out(const std::string& name) const { return (dir_ / name).string(); }

  fs::path dir_;
};

TEST_F(RenderCliTest, RendersTheBuiltInScenes) {
  for (const char* scene : {"figure", "fullframe"}) {
    const std::string outDir = Out(scene);
    const Outcome r = Render(std::string("--scene ") + scene + " --size 64x36 --frames 3 --out " + Quote(outDir));
    ASSERT_EQ(r.exitCode, kExitOk) << r.err;
    EXPECT_EQ(r.err.find("GL state"), std::string::npos) << "the plug-in left host GL state changed:\n" << r.err;
    EXPECT_NE(r.out.find("ms/frame"), std::string::npos) << r.out;
    for (int f = 0; f < 3; ++f) {
      char name[32];
      std::snprintf(name, sizeof name, "frame_%05d.png", f);
      Image img;
      std::string error;
      ASSERT_TRUE(ReadPng((fs::path(outDir) / name).string(), &img, &error)) << error;
      EXPECT_EQ(img.width, 64);
      EXPECT_EQ(img.height, 36);
    }
    EXPECT_FALSE(fs::exists(fs::path(outDir) / "frame_00003.png"));
  }
}

TEST_F(RenderCliTest, HostTimeDrivesTheEffectClock) {
  // A still input at one frame per second and one step per second: on the
  // host's clock every frame shows a new block pattern (on the wall clock the
  // whole short run would sit in step 0), and a second run repeats the first.
  std::string error;
  ASSERT_TRUE(WritePng(Out("still.png"), RenderScene(SceneKind::kFullFrame, 64, 36, 1.0), &error)) << error;
  const std::string common =
      " --input " + Quote(Out("still.png")) + " --frames 5 --fps 1 --set Rate=1 --set Debris=0 --quiet --out ";
  ASSERT_EQ(Render(common + Quote(Out("a"))).exitCode, kExitOk);
  ASSERT_EQ(Render(common + Quote(Out("b"))).exitCode, kExitOk);
  const fs::path a = Out("a"), b = Out("b");
  for (const char* name : {"frame_00000.png", "frame_00003.png", "frame_00004.png"})
    EXPECT_EQ(Slurp(a / name), Slurp(b / name)) << name;
  EXPECT_NE(Slurp(a / "frame_00003.png"), Slurp(a / "frame_00004.png"));
}

TEST_F(RenderCliTest, AcceptsSettingsByNameLabelAndIndex) {
  const char* settings[] = {
      "--set Threshold=0.2 --set Block=0.3 --set Amount=0.9",
      "--set Invert=true --set \"Render Scale=50%\"",
      "--set Render_Scale=1 --set Studio_3D=1 --set Material=Digital",
      "--set 4=0 --set Mix=0",
  };
  for (const char* s : settings) {
    const Outcome r = Render(std::string("--size 64x36 --frames 2 --prefix p_ ") + s + " --out " + Quote(Out("set")));
    EXPECT_EQ(r.exitCode, kExitOk) << s << "\n" << r.err;
    EXPECT_TRUE(fs::exists(fs::path(Out("set")) / "p_00001.png")) << s;
  }
}

TEST_F(RenderCliTest, RendersAStillAndASequence) {
  Image pic = RenderScene(SceneKind::kFullFrame, 40, 30, 1.0);
  std::string error;
  ASSERT_TRUE(WritePng(Out("still.png"), pic, &error)) << error;
  for (int i = 1; i <= 3; ++i) ASSERT_TRUE(WritePng(Out("seq_00" + std::to_string(i) + ".png"), pic, &error));

  Outcome r = Render("--input " + Quote(Out("still.png")) + " --frames 2 --out " + Quote(Out("o1")));
  ASSERT_EQ(r.exitCode, kExitOk) << r.err;
  Image img;
  ASSERT_TRUE(ReadPng((fs::path(Out("o1")) / "frame_00001.png").string(), &img, &error)) << error;
  EXPECT_EQ(img.width, 40) << "output takes the input's size";
  EXPECT_EQ(img.height, 30);

  r = Render("--input " + Quote(Out("seq_###.png")) + " --size 64x36 --out " + Quote(Out("o2")));
  ASSERT_EQ(r.exitCode, kExitOk) << r.err;
  EXPECT_TRUE(fs::exists(fs::path(Out("o2")) / "frame_00002.png"));
  EXPECT_FALSE(fs::exists(fs::path(Out("o2")) / "frame_00003.png")) << "frame count is the sequence length";
  ASSERT_TRUE(ReadPng((fs::path(Out("o2")) / "frame_00000.png").string(), &img, &error)) << error;
  EXPECT_EQ(img.width, 64) << "--size scales the input";
}

TEST_F(RenderCliTest, FailsWithOneClearLine) {
  {
    std::ofstream junk(Out("junk.png"));
    junk << "not a picture";
  }
  struct Case {
    std::string args;
    bool withPlugin;
    int exitCode;
    const char* inMessage;
  };
  const Case cases[] = {
      {"--plugin " + Quote(Out("missing/Zyki_Tessaglide.so")), false, kExitFailure, "plug-in not found"},
      {"--plugin " + Quote(Out("junk.png")), false, kExitFailure, "cannot load"},
      {"--set Nonsense=1", true, kExitUsage, "unknown parameter"},
      {"--set Render_Scale=33%", true, kExitUsage, "unknown label"},
      {"--set Invert=perhaps", true, kExitUsage, "Invert"},
      {"--set Threshold=7", true, kExitUsage, "out of range"},
      {"--size 0x0", true, kExitUsage, "bad size"},
      {"--size wide", true, kExitUsage, "bad size"},
      {"--size 20000x100", true, kExitUsage, "bad size"},
      {"--frames -3", true, kExitUsage, "frame count"},
      {"--input " + Quote(Out("nothing_here.png")), true, kExitFailure, "cannot read input"},
      {"--input " + Quote(Out("junk.png")), true, kExitFailure, "cannot read input"},
      {"--input " + Quote(Out("none_%04d.png")), true, kExitFailure, "cannot read input"},
      {"--bogus", true, kExitUsage, "unknown option"},
      {"--frames 0", true, kExitUsage, "frame count"},
      {"--frames 99999999", true, kExitUsage, "frame count"},
      {"--set Threshold=abc", true, kExitUsage, "takes a number"},
      {"--set 99=1", true, kExitUsage, "unknown parameter"},
      {"--background purple", true, kExitUsage, "bad background"},
      {"--out " + Quote(Out("missing/deeper/frames")), true, kExitFailure, "does not exist"},
      {"--out " + Quote(Out("junk.png")), true, kExitFailure, "not a folder"},
      {"--out /proc/zyki-frames", true, kExitFailure, "cannot"},
  };
  for (const Case& c : cases) {
    const bool ownOut = c.args.find("--out") != std::string::npos;
    const Outcome r = Render(c.args + " --size 64x36 --frames 1" + (ownOut ? "" : " --out " + Quote(Out("fail"))),
                             c.withPlugin);
    EXPECT_EQ(r.exitCode, c.exitCode) << c.args << "\n" << r.err;
    EXPECT_NE(r.err.find(c.inMessage), std::string::npos) << c.args << " said: " << r.err;
    // One line, and nothing written.
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << c.args << " said: " << r.err;
    EXPECT_FALSE(fs::exists(fs::path(Out("fail")) / "frame_00000.png")) << c.args;
  }
}

TEST_F(RenderCliTest, FindsThePluginOfItsOwnBuild) {
  const Outcome r = Render("--size 64x36 --frames 1 --quiet --out " + Quote(Out("found")), false);
  EXPECT_EQ(r.exitCode, kExitOk) << r.err;
  EXPECT_TRUE(fs::exists(fs::path(Out("found")) / "frame_00000.png"));
}

TEST_F(RenderCliTest, ListsParameters) {
  const Outcome r = Render("--list-params");
  ASSERT_EQ(r.exitCode, kExitOk) << r.err;
  for (const char* name : {"Threshold", "Block", "Amount", "Invert", "Studio_3D", "Render_Scale", "50%"})
    EXPECT_NE(r.out.find(name), std::string::npos) << name;
}

#ifdef ZYKI_HAVE_VIDEO
// A short generated clip: ffmpeg's test pattern, tiny, in a few shapes.
bool MakeClip(const std::string& path, const std::string& size, int frames, const std::string& extra = "") {
  const std::string cmd = "ffmpeg -v error -y -f lavfi -i testsrc=s=" + size + ":r=12 -frames:v " +
                          std::to_string(frames) + " -c:v libx264 -pix_fmt yuv420p " + extra + " " + Quote(path);
  return std::system(cmd.c_str()) == 0;
}

double MeanDifference(const Image& a, const Image& b) {
  double sum = 0;
  for (size_t i = 0; i < a.rgba.size(); ++i) sum += std::abs(a.rgba[i] - b.rgba[i]);
  return sum / static_cast<double>(a.rgba.size());
}

TEST_F(RenderCliTest, ClipRoundTripMatchesThePngPath) {
  ASSERT_TRUE(MakeClip(Out("clip.mp4"), "64x36", 8));
  const std::string common = "--input " + Quote(Out("clip.mp4")) + " --set Debris=0 --quiet --out ";
  Outcome r = Render(common + Quote(Out("out.mp4")));
  ASSERT_EQ(r.exitCode, kExitOk) << r.err;
  r = Render(common + Quote(Out("frames")));
  ASSERT_EQ(r.exitCode, kExitOk) << r.err;

  ClipInfo info;
  std::string error;
  ASSERT_TRUE(ProbeClip(Out("out.mp4"), &info, &error)) << error;
  EXPECT_EQ(info.width, 64) << "size from the clip";
  EXPECT_EQ(info.height, 36);
  EXPECT_EQ(info.frames, 8) << "length from the clip";
  EXPECT_NEAR(info.fps, 12, 1e-6) << "rate from the clip";
  EXPECT_TRUE(fs::exists(fs::path(Out("frames")) / "frame_00007.png"));
  EXPECT_FALSE(fs::exists(fs::path(Out("frames")) / "frame_00008.png"));

  // Frame 3 of the video against the PNG frame flattened the same way: equal
  // within what the encoder's 4:2:0 and quantiser may change.
  auto reader = ClipReader::Open(Out("out.mp4"), 64, 36, 12, &error);
  ASSERT_NE(reader, nullptr) << error;
  Image fromVideo;
  for (int f = 0; f <= 3; ++f) ASSERT_TRUE(reader->Next(&fromVideo, &error)) << f << ": " << error;
  Image fromPng;
  ASSERT_TRUE(ReadPng((fs::path(Out("frames")) / "frame_00003.png").string(), &fromPng, &error)) << error;
  CompositeOver(Background{}, &fromPng);
  EXPECT_LT(MeanDifference(fromVideo, fromPng), 6.0);
  // And it is not the input passed through: the effect did something.
  auto input = ClipReader::Open(Out("clip.mp4"), 64, 36, 12, &error);
  ASSERT_NE(input, nullptr) << error;
  Image original;
  for (int f = 0; f <= 3; ++f) ASSERT_TRUE(input->Next(&original, &error));
  EXPECT_GT(MeanDifference(original, fromPng), 6.0);
}

TEST_F(RenderCliTest, AwkwardClipsAreHandled) {
  // Odd sides: PNG frames keep them, 4:2:0 video gets one pixel of padding.
  ASSERT_TRUE(MakeClip(Out("odd.mkv"), "33x19", 3, "-pix_fmt yuv444p"));
  Outcome r = Render("--input " + Quote(Out("odd.mkv")) + " --quiet --out " + Quote(Out("odd.mp4")));
  ASSERT_EQ(r.exitCode, kExitOk) << r.err;
  EXPECT_NE(r.out.find("padded"), std::string::npos) << r.out;
  ClipInfo info;
  std::string error;
  ASSERT_TRUE(ProbeClip(Out("odd.mp4"), &info, &error)) << error;
  EXPECT_EQ(info.width, 34);
  EXPECT_EQ(info.height, 20);
  r = Render("--input " + Quote(Out("odd.mkv")) + " --quiet --out " + Quote(Out("odd")));
  ASSERT_EQ(r.exitCode, kExitOk) << r.err;
  Image img;
  ASSERT_TRUE(ReadPng((fs::path(Out("odd")) / "frame_00002.png").string(), &img, &error)) << error;
  EXPECT_EQ(img.width, 33);

  // A variable frame rate is read at a constant one, and said.
  ASSERT_TRUE(MakeClip(Out("vfr.mp4"), "32x18", 12, "-vf \"select='not(mod(n,3))+eq(n,1)'\" -vsync vfr"));
  r = Render("--input " + Quote(Out("vfr.mp4")) + " --out " + Quote(Out("vfr")));
  EXPECT_EQ(r.exitCode, kExitOk) << r.err;
  EXPECT_NE(r.out.find("variable frame rate"), std::string::npos) << r.out;

  // A clip cut short after its index: what decodes is rendered, with a warning.
  ASSERT_TRUE(MakeClip(Out("whole.mp4"), "64x36", 24, "-movflags +faststart"));
  const std::string whole = Slurp(Out("whole.mp4"));
  {
    std::ofstream cut(Out("cut.mp4"), std::ios::binary);
    cut << whole.substr(0, whole.size() * 2 / 3);
  }
  r = Render("--input " + Quote(Out("cut.mp4")) + " --quiet --out " + Quote(Out("cut")));
  EXPECT_EQ(r.exitCode, kExitOk) << r.err;
  EXPECT_NE(r.err.find("warning"), std::string::npos) << r.err;
  EXPECT_TRUE(fs::exists(fs::path(Out("cut")) / "frame_00000.png"));
  EXPECT_FALSE(fs::exists(fs::path(Out("cut")) / "frame_00023.png"));
}

TEST_F(RenderCliTest, VideoFailuresSayOneLineAndLeaveNothing) {
  ASSERT_TRUE(MakeClip(Out("clip.mp4"), "64x36", 4));
  ASSERT_EQ(std::system(("ffmpeg -v error -y -f lavfi -i sine=d=0.3 " + Quote(Out("tone.wav"))).c_str()), 0);
  const std::string clip = Slurp(Out("clip.mp4"));  // index at the end: cut, nothing is readable
  {
    std::ofstream cut(Out("broken.mp4"), std::ios::binary);
    cut << clip.substr(0, clip.size() / 2);
    std::ofstream junk(Out("junk.mov"));
    junk << "not a clip";
  }
  fs::create_directories(Out("empty_path"));
  struct Case {
    std::string args, shellPrefix, product;
    const char* inMessage;
  };
  const std::string scene = "--scene fullframe --size 64x36 --frames 12 ";
  const Case cases[] = {
      {scene + "--out " + Quote(Out("a.mp4")), "PATH=" + Quote(Out("empty_path")), Out("a.mp4"), "ffmpeg not found"},
      {"--input " + Quote(Out("clip.mp4")) + " --out " + Quote(Out("b")), "PATH=" + Quote(Out("empty_path")), Out("b"),
       "ffprobe not found"},
      {"--input " + Quote(Out("junk.mov")) + " --out " + Quote(Out("c.mp4")), "", Out("c.mp4"), "cannot read input"},
      {"--input " + Quote(Out("tone.wav")) + " --out " + Quote(Out("d.mp4")), "", Out("d.mp4"), "no video stream"},
      {"--input " + Quote(Out("broken.mp4")) + " --out " + Quote(Out("e.mp4")), "", Out("e.mp4"), "cannot read input"},
      {"--input " + Quote(Out("nothing.mp4")) + " --out " + Quote(Out("f.mp4")), "", Out("f.mp4"), "no such file"},
      {scene + "--out " + Quote(Out("missing/g.mp4")), "", Out("missing/g.mp4"), "does not exist"},
      {scene + "--out /proc/zyki.mp4", "", "/proc/zyki.mp4", "cannot write"},
      // A full disk, as a file size limit: the encoder fails part way.
      {scene + "--out " + Quote(Out("h.mp4")), "ulimit -f 2;", Out("h.mp4"), "ffmpeg"},
      {"--scene fullframe --size 160x90 --frames 3 --out " + Quote(Out("i")), "ulimit -f 2;", Out("i/frame_00000.png"),
       "cannot write"},
  };
  for (const Case& c : cases) {
    const Outcome r = Render(c.args + " --quiet", true, c.shellPrefix);
    EXPECT_EQ(r.exitCode, kExitFailure) << c.args << "\n" << r.err;
    EXPECT_NE(r.err.find(c.inMessage), std::string::npos) << c.args << " said: " << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << c.args << " said: " << r.err;
    EXPECT_FALSE(fs::exists(c.product)) << c.args;
    EXPECT_FALSE(fs::exists(PartialName(c.product))) << c.args;
  }
}

TEST_F(RenderCliTest, BackgroundFlattensAndAlphaSurvivesWhereItCan) {
  // The keyed figure scene is mostly transparent: a corner pixel shows the fill.
  const std::string common = "--scene figure --size 48x28 --frames 1 --quiet --out ";
  ASSERT_EQ(Render(common + Quote(Out("plain"))).exitCode, kExitOk);
  ASSERT_EQ(Render(common + Quote(Out("red")) + " --background '#ff0000'").exitCode, kExitOk);
  ASSERT_EQ(Render(common + Quote(Out("red.mp4")) + " --background '#ff0000'").exitCode, kExitOk);
  ASSERT_EQ(Render(common + Quote(Out("keep.mov"))).exitCode, kExitOk);
  Image img;
  std::string error;
  ASSERT_TRUE(ReadPng((fs::path(Out("plain")) / "frame_00000.png").string(), &img, &error)) << error;
  EXPECT_EQ(img.Pixel(0, 0)[3], 0) << "PNG frames keep alpha";
  ASSERT_TRUE(ReadPng((fs::path(Out("red")) / "frame_00000.png").string(), &img, &error)) << error;
  EXPECT_EQ(img.Pixel(0, 0)[0], 255);
  EXPECT_EQ(img.Pixel(0, 0)[3], 255);
  for (const char* clip : {"red.mp4", "keep.mov"}) {
    auto reader = ClipReader::Open(Out(clip), 48, 28, 30, &error);
    ASSERT_NE(reader, nullptr) << error;
    ASSERT_TRUE(reader->Next(&img, &error)) << clip << ": " << error;
    if (std::string(clip) == "red.mp4") {
      EXPECT_GT(img.Pixel(1, 1)[0], 230) << "flattened over the chosen red";
      EXPECT_LT(img.Pixel(1, 1)[1], 25);
    } else {
      EXPECT_LT(img.Pixel(1, 1)[3], 5) << ".mov keeps the transparency";
    }
  }
}
#endif

#ifdef ZYKI_HAVE_SHEET
TEST_F(RenderCliTest, SheetLaysRunsOutWithLabels) {
  const std::string common = " --size 48x28 --frames 3 --quiet --out ";
  ASSERT_EQ(Render("--scene figure" + common + Quote(Out("first"))).exitCode, kExitOk);
  ASSERT_EQ(Render("--scene fullframe" + common + Quote(Out("second.mp4"))).exitCode, kExitOk);
  const Outcome r = Render("--sheet " + Quote(Out("sheet.png")) + " --columns 3 --size 48x28 " + Quote(Out("first")) +
                           " " + Quote(Out("second.mp4")), false);
  ASSERT_EQ(r.exitCode, kExitOk) << r.err;
  Image sheet;
  std::string error;
  ASSERT_TRUE(ReadPng(Out("sheet.png"), &sheet, &error)) << error;
  // Two rows of three 48x28 tiles with a label band under each, 8 pixels apart.
  EXPECT_EQ(sheet.width, 8 + 3 * (48 + 8));
  EXPECT_EQ(sheet.height, 8 + 2 * (28 + 20 + 8));
  // The first tile is the first frame, over a checkerboard.
  Image frame;
  ASSERT_TRUE(ReadPng((fs::path(Out("first")) / "frame_00000.png").string(), &frame, &error)) << error;
  Background checker;
  checker.kind = Background::Kind::kChecker;
  CompositeOver(checker, &frame);
  for (int y = 0; y < 28; y += 3)
    for (int x = 0; x < 48; x += 3)
      ASSERT_EQ(std::memcmp(sheet.Pixel(8 + x, 8 + y), frame.Pixel(x, y), 4), 0) << x << "," << y;
  // Under every tile a label: light text on the dark band.
  for (int row = 0; row < 2; ++row)
    for (int col = 0; col < 3; ++col) {
      int light = 0;
      for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 48; ++x) light += sheet.Pixel(8 + col * 56 + x, 8 + row * 56 + 28 + y)[0] > 128;
      EXPECT_GT(light, 10) << "row " << row << " column " << col;
    }

  struct Case {
    std::string args;
    int exitCode;
    const char* inMessage;
  } const cases[] = {
      {"--sheet " + Quote(Out("s.jpg")) + " " + Quote(Out("first")), kExitUsage, "FILE.png"},
      {"--sheet " + Quote(Out("s.png")) + " " + Quote(Out("nowhere")), kExitFailure, "does not exist"},
      {"--sheet " + Quote(Out("s.png")) + " " + Quote(Out("empty_folder")), kExitFailure, "no PNG frames"},
      {"--sheet " + Quote(Out("missing/s.png")) + " " + Quote(Out("first")), kExitFailure, "does not exist"},
  };
  fs::create_directories(Out("empty_folder"));
  for (const Case& c : cases) {
    const Outcome bad = Render(c.args, false);
    EXPECT_EQ(bad.exitCode, c.exitCode) << c.args << "\n" << bad.err;
    EXPECT_NE(bad.err.find(c.inMessage), std::string::npos) << c.args << " said: " << bad.err;
    EXPECT_EQ(std::count(bad.err.begin(), bad.err.end(), '\n'), 1) << bad.err;
    EXPECT_FALSE(fs::exists(Out("s.png")));
  }
}

TEST_F(RenderCliTest, SheetLabelsReplaceNameAndTime) {
  ASSERT_EQ(Render("--scene figure --size 48x28 --frames 3 --quiet --out " + Quote(Out("run"))).exitCode, kExitOk);
  const std::string sheetArgs = " --columns 3 --size 48x28 " + Quote(Out("run"));
  ASSERT_EQ(Render("--sheet " + Quote(Out("named.png")) + sheetArgs, false).exitCode, kExitOk);
  const Outcome r = Render("--sheet " + Quote(Out("labelled.png")) + " --labels \"|Wide W|\"" + sheetArgs, false);
  ASSERT_EQ(r.exitCode, kExitOk) << r.err;
  Image named, labelled;
  std::string error;
  ASSERT_TRUE(ReadPng(Out("named.png"), &named, &error)) << error;
  ASSERT_TRUE(ReadPng(Out("labelled.png"), &labelled, &error)) << error;
  ASSERT_EQ(labelled.width, named.width);
  ASSERT_EQ(labelled.height, named.height);
  // Tiles are the same; under them only the given text: nothing under the first
  // and last tile (their labels are empty), the label under the middle one.
  auto lightInBand = [](const Image& sheet, int col) {
    int light = 0;
    for (int y = 0; y < 20; ++y)
      for (int x = 0; x < 48; ++x) light += sheet.Pixel(8 + col * 56 + x, 8 + 28 + y)[0] > 128;
    return light;
  };
  for (int y = 0; y < 28; ++y)
    ASSERT_EQ(std::memcmp(labelled.Pixel(8, 8 + y), named.Pixel(8, 8 + y), 48 * 4), 0) << "row " << y;
  EXPECT_EQ(lightInBand(labelled, 0), 0);
  EXPECT_GT(lightInBand(labelled, 1), 10);
  EXPECT_EQ(lightInBand(labelled, 2), 0);
  EXPECT_GT(lightInBand(named, 0), 10) << "without --labels the run's name and time are there";

  const Outcome bad = Render("--sheet " + Quote(Out("short.png")) + " --labels \"A|B\"" + sheetArgs, false);
  EXPECT_EQ(bad.exitCode, kExitUsage) << bad.err;
  EXPECT_NE(bad.err.find("2 labels for 3 tiles"), std::string::npos) << bad.err;
  EXPECT_FALSE(fs::exists(Out("short.png")));
}
#endif

}  // namespace
}  // namespace zrender
