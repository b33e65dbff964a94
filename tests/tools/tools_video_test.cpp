// Video through ffmpeg: children that start, fail and stop cleanly, and frames
// that survive the trip through an encoder.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <thread>
#include <unistd.h>

#include "tools/render/ChildProcess.h"
#include "tools/render/Platform.h"
#include "tools/render/Video.h"

namespace zrender {
namespace {

namespace fs = std::filesystem;

// No child of this process is left, running or as a zombie.
bool NoChildrenLeft() {
  int status = 0;
  return waitpid(-1, &status, WNOHANG) == -1 && errno == ECHILD;
}

class VideoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    PrepareSignals();  // as the renderer does: a vanished reader is an error, not a signal
    dir_ = fs::path(::testing::TempDir()) /
           (std::string("zyki_video_") + ::testing::UnitTest::GetInstance()->current_test_info()->name() + "_" +
            std::to_string(getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override {
    if (!HasFailure()) fs::remove_all(dir_);
  }
  std::string Path(const std::string& name) const { return (dir_ / name).string(); }

  // Left half opaque colour moving with the frame index, right half transparent.
  static Image Frame(int w, int h, int index) {
    Image img(w, h);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w / 2; ++x) {
        uint8_t* p = img.Pixel(x, y);
        p[0] = static_cast<uint8_t>(40 + index * 20);
        p[1] = 160;
        p[2] = 90;
        p[3] = 255;
      }
    return img;
  }

  fs::path dir_;
};

TEST_F(VideoTest, ChildrenReportExitCodesAndMissingPrograms) {
  std::string error;
  EXPECT_EQ(ChildProcess::Start({"zyki-no-such-program"}, ChildProcess::Pipe::kNone, "", &error), nullptr);
  EXPECT_NE(error.find("zyki-no-such-program not found"), std::string::npos) << error;
  auto child = ChildProcess::Start({"sh", "-c", "echo out; echo oops >&2; exit 3"}, ChildProcess::Pipe::kFromChild,
                                   Path("log.txt"), &error);
  ASSERT_NE(child, nullptr) << error;
  EXPECT_EQ(child->ReadAll(), "out\n");
  EXPECT_EQ(child->Wait(), 3);
  EXPECT_EQ(LastLogLine(Path("log.txt")), "oops");
  EXPECT_TRUE(NoChildrenLeft());
}

TEST_F(VideoTest, AbandonedChildrenAreStoppedAndReaped) {
  std::string error;
  const auto start = std::chrono::steady_clock::now();
  {
    auto sleeper = ChildProcess::Start({"sleep", "30"}, ChildProcess::Pipe::kBoth, "", &error);
    ASSERT_NE(sleeper, nullptr) << error;
  }  // dropped without a Wait
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  EXPECT_TRUE(NoChildrenLeft());
  // Writing to a child that has gone fails instead of killing the writer.
  auto quitter = ChildProcess::Start({"true"}, ChildProcess::Pipe::kToChild, "", &error);
  ASSERT_NE(quitter, nullptr) << error;
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  const std::vector<uint8_t> big(1 << 20, 7);
  EXPECT_FALSE(quitter->Write(big.data(), big.size()));
  EXPECT_EQ(quitter->Wait(), 0);
  EXPECT_TRUE(NoChildrenLeft());
}

TEST_F(VideoTest, MovKeepsAlphaAndFramesComeBackInOrder) {
  const int w = 32, h = 16, frames = 5;
  std::string error;
  auto writer = VideoWriter::Open(Path("a.mov"), w, h, 10, true, &error);
  ASSERT_NE(writer, nullptr) << error;
  for (int f = 0; f < frames; ++f) ASSERT_TRUE(writer->Write(Frame(w, h, f), &error)) << error;
  ASSERT_TRUE(writer->Finish(&error)) << error;
  EXPECT_FALSE(fs::exists(PartialName(Path("a.mov"))));

  ClipInfo info;
  ASSERT_TRUE(ProbeClip(Path("a.mov"), &info, &error)) << error;
  EXPECT_EQ(info.width, w);
  EXPECT_EQ(info.height, h);
  EXPECT_NEAR(info.fps, 10, 1e-6);
  EXPECT_EQ(info.frames, frames);
  auto reader = ClipReader::Open(Path("a.mov"), w, h, 10, &error);
  ASSERT_NE(reader, nullptr) << error;
  Image img;
  for (int f = 0; f < frames; ++f) {
    ASSERT_TRUE(reader->Next(&img, &error)) << f << ": " << error;
    const Image expected = Frame(w, h, f);
    for (int x : {2, w / 2 - 3}) EXPECT_NEAR(img.Pixel(x, h / 2)[0], expected.Pixel(x, h / 2)[0], 4) << f;
    EXPECT_GE(img.Pixel(2, h / 2)[3], 250) << "opaque stays opaque";
    EXPECT_LE(img.Pixel(w - 3, h / 2)[3], 5) << "transparent stays transparent";
  }
  EXPECT_FALSE(reader->Next(&img, &error));
  EXPECT_TRUE(error.empty()) << "a clean end: " << error;
  EXPECT_TRUE(NoChildrenLeft());
}

TEST_F(VideoTest, OddSizesArePaddedForChromaSubsampling) {
  std::string error;
  auto writer = VideoWriter::Open(Path("odd.mp4"), 33, 17, 25, false, &error);
  ASSERT_NE(writer, nullptr) << error;
  EXPECT_TRUE(writer->padded());
  for (int f = 0; f < 3; ++f) ASSERT_TRUE(writer->Write(Frame(33, 17, f), &error)) << error;
  ASSERT_TRUE(writer->Finish(&error)) << error;
  ClipInfo info;
  ASSERT_TRUE(ProbeClip(Path("odd.mp4"), &info, &error)) << error;
  EXPECT_EQ(info.width, 34);
  EXPECT_EQ(info.height, 18);
  EXPECT_EQ(info.frames, 3);
}

TEST_F(VideoTest, AbortedAndFailedWritesLeaveNoFile) {
  std::string error;
  {
    auto writer = VideoWriter::Open(Path("gone.mp4"), 32, 16, 25, false, &error);
    ASSERT_NE(writer, nullptr) << error;
    ASSERT_TRUE(writer->Write(Frame(32, 16, 0), &error)) << error;
    writer->Abort();
  }
  {
    auto writer = VideoWriter::Open(Path("dropped.webm"), 32, 16, 25, true, &error);
    ASSERT_NE(writer, nullptr) << error;
    ASSERT_TRUE(writer->Write(Frame(32, 16, 0), &error)) << error;
  }  // dropped unfinished, as on an early return
  EXPECT_EQ(VideoWriter::Open(Path("x.avi"), 32, 16, 25, false, &error), nullptr);
  EXPECT_NE(error.find(".mp4, .webm, .gif or .mov"), std::string::npos) << error;
  for (const auto& entry : fs::directory_iterator(dir_)) ADD_FAILURE() << "left behind: " << entry.path();
  EXPECT_TRUE(NoChildrenLeft());
}

TEST_F(VideoTest, ProbeRefusesWhatIsNotAClip) {
  {
    std::ofstream junk(Path("junk.mp4"));
    junk << "not a clip at all";
  }
  ASSERT_EQ(std::system(("ffmpeg -v error -f lavfi -i sine=d=0.2 -y \"" + Path("tone.wav") + "\"").c_str()), 0);
  struct Case {
    std::string path;
    const char* inMessage;
  } const cases[] = {
      {Path("junk.mp4"), "junk.mp4"},
      {Path("tone.wav"), "has no video stream"},
      {Path("missing.mp4"), "no such file"},
  };
  for (const Case& c : cases) {
    ClipInfo info;
    std::string error;
    EXPECT_FALSE(ProbeClip(c.path, &info, &error)) << c.path;
    EXPECT_NE(error.find(c.inMessage), std::string::npos) << error;
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;
  }
  EXPECT_TRUE(NoChildrenLeft());
}

}  // namespace
}  // namespace zrender
