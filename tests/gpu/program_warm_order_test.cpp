// The order in which a builder's finished programs get their first draws when
// several finish before the same frame: programs whose arrival changes the
// picture come first, in the order they were started, and copies that draw
// what their fallback draws come after them, so a copy never holds back what
// a turned knob shows.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <string>
#include <thread>

#include "ffgl/ProgramBuilder.h"
#include "ffgl/ScreenQuad.h"
#include "framework/shaders/AuxiliaryVertex.h"
#include "host/GlContext.h"

namespace {

// A fragment text of its own per program, so no driver cache joins two builds.
std::string Fragment(float shade) {
  return "#version 410 core\nin vec2 uv;\nout vec4 fragColor;\nvoid main() { fragColor = vec4(uv * " +
         std::to_string(shade) + ", 0.0, 1.0); }\n";
}

TEST(ProgramWarmOrder, PictureChangingProgramsFirstInStartOrderThenCopies) {
  std::string error;
  auto context = zhost::GlContext::Create(&error);
  ASSERT_TRUE(context) << error;
  ffglex::ScreenQuad quad;
  ASSERT_TRUE(quad.Initialise());
  ffglex::ProgramBuilder builder;
  builder.Initialise();
  if (!builder.Background()) GTEST_SKIP() << "this context builds every program at once";

  // Keys sort against the start order, so neither order can stand in for the other.
  struct Program {
    const char* key;
    bool copy;
  };
  const Program started[] = {{"a copy first", true},    {"z picture first", false}, {"b copy second", true},
                             {"y picture second", false}, {"c copy third", true},   {"x picture third", false}};
  float shade = 0.1f;
  for (const Program& p : started) {
    builder.Start(p.key, zyk::kAuxiliaryVS, Fragment(shade), {}, p.copy);
    shade += 0.1f;
  }
  // Let the driver finish all of them before the first frame asks.
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));

  std::map<std::string, int> readyAt;  // frame of each program's first use
  for (int frame = 1; frame <= 200 && readyAt.size() < std::size(started); ++frame) {
    builder.Poll(quad);
    for (const Program& p : started)
      if (!readyAt.count(p.key) && builder.Ready(p.key)) readyAt[p.key] = frame;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_EQ(readyAt.size(), std::size(started)) << "not every program became ready";
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

  int lastPicture = 0, firstCopy = 1 << 30;
  int previousPicture = 0, previousCopy = 0;
  for (const Program& p : started) {
    SCOPED_TRACE(p.key);
    const int at = readyAt[p.key];
    if (p.copy) {
      firstCopy = std::min(firstCopy, at);
      EXPECT_GE(at, previousCopy) << "copies in start order";
      previousCopy = at;
    } else {
      lastPicture = std::max(lastPicture, at);
      EXPECT_GE(at, previousPicture) << "picture-changing programs in start order";
      previousPicture = at;
    }
  }
  EXPECT_LE(lastPicture, firstCopy) << "a copy was warmed before a program that changes the picture";
  builder.Release();
  quad.Release();
}

}  // namespace
