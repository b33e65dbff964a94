// Runs the built zyki-render against the built plug-in, as a user would.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#ifndef _WIN32
#include <sys/wait.h>
#endif

#include "tools/render/Png.h"
#include "tools/render/RenderLoop.h"
#include "tools/render/Scene.h"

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
    dir_ = fs::path(::testing::TempDir()) / (std::string("zyki_render_") + info->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override {
    if (!HasFailure()) fs::remove_all(dir_);
  }

  // args is appended to the command line as given (already quoted where needed).
  Outcome Render(const std::string& args, bool withPlugin = true) {
    const fs::path out = dir_ / "stdout.txt", err = dir_ / "stderr.txt";
    std::string cmd = Quote(ZYKI_RENDER_EXE);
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

#ifdef ZYKI_HAVE_ZLIB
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
#endif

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

#ifdef ZYKI_HAVE_ZLIB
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
#endif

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
  };
  for (const Case& c : cases) {
    const Outcome r = Render(c.args + " --size 64x36 --frames 1 --out " + Quote(Out("fail")), c.withPlugin);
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

}  // namespace
}  // namespace zrender
