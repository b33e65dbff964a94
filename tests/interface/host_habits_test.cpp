// Hosts that break the interface's promise of a default GL state: each habit
// is set before instantiation and before every call, and the plug-in's own
// targets must come out as a default host's, the output as what the host's
// own state makes of a default host's picture, and every piece of the host's
// state as the host set it. The table of habits is in docs/testing.md.
#include <gtest/gtest.h>

#include <GL/glew.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "ffgl/GlShader.h"
#include "host/GlStateCheck.h"
#include "host/HostFramebuffer.h"
#include "host/PluginHost.h"
#include "tests/support/Fixture.h"
#include "tests/support/Scenes.h"
#include "tests/support/TestEnvironment.h"

namespace {

constexpr int kWidth = 64, kHeight = 36, kFrames = 6;
// What the host's framebuffer holds before each call, so that blending and
// masks have something to show.
constexpr float kBackground[4] = {0.2f, 0.4f, 0.6f, 0.8f};

// The host's own objects a habit needs.
struct HostObjects {
  GLuint unpackBuffer = 0;
  HostObjects() {
    // One frame's size, as a host that streams its pictures through it leaves it.
    glGenBuffers(1, &unpackBuffer);
    glBindBuffer(GL_PIXEL_UNPACK_BUFFER, unpackBuffer);
    glBufferData(GL_PIXEL_UNPACK_BUFFER, kWidth * kHeight * 4, nullptr, GL_STREAM_DRAW);
    glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
  }
  ~HostObjects() { glDeleteBuffers(1, &unpackBuffer); }
};

void BlendingOn(const HostObjects&) {
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
}
void ScissorLeftHalf(const HostObjects&) {
  glEnable(GL_SCISSOR_TEST);
  glScissor(0, 0, kWidth / 2, kHeight);
}
void FrontFacesCulled(const HostObjects&) {
  glEnable(GL_CULL_FACE);
  glCullFace(GL_FRONT);
}
void NoAlphaWritten(const HostObjects&) { glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_FALSE); }
void UnpackBufferBound(const HostObjects& o) { glBindBuffer(GL_PIXEL_UNPACK_BUFFER, o.unpackBuffer); }
void RasterizerDiscard(const HostObjects&) { glEnable(GL_RASTERIZER_DISCARD); }

struct Habit {
  const char* name;
  std::function<void(const HostObjects&)> set;
  // Steps of 8 bits the output may be off: blending meets our picture before
  // its rounding to 8 bits, the test's reference after it.
  int outputSteps = 0;
};

std::vector<Habit> Habits() {
  return {
      {"default host", [](const HostObjects&) {}},
      {"blending SRC_ALPHA, ONE_MINUS_SRC_ALPHA", BlendingOn, 1},
      {"scissor box on the left half", ScissorLeftHalf},
      {"front faces culled", FrontFacesCulled},
      {"colour mask without alpha", NoAlphaWritten},
      {"pixel-unpack buffer bound", UnpackBufferBound},
      {"rasterizer discard", RasterizerDiscard},
      {"all of them", [](const HostObjects& o) {
         for (auto set : {BlendingOn, ScissorLeftHalf, FrontFacesCulled, NoAlphaWritten, UnpackBufferBound,
                          RasterizerDiscard})
           set(o);
       },
       1},
  };
}

// The interface's default for every piece a habit changes.
void DefaultState(const GLint scissorBox[4]) {
  glDisable(GL_BLEND);
  glBlendFunc(GL_ONE, GL_ZERO);
  glDisable(GL_SCISSOR_TEST);
  glScissor(scissorBox[0], scissorBox[1], scissorBox[2], scissorBox[3]);
  glDisable(GL_CULL_FACE);
  glCullFace(GL_BACK);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
  glDisable(GL_RASTERIZER_DISCARD);
}

// A texture's level 0 as floats, whatever its format.
struct TextureContent {
  int width = 0, height = 0, format = 0;
  std::vector<float> texels;
  bool operator==(const TextureContent& o) const {
    return width == o.width && height == o.height && format == o.format && texels == o.texels;
  }
};

// Every texture alive now that is not the host's, in the order they were made
// (the driver gives out names in increasing order).
std::vector<TextureContent> ReadOurTextures(const std::set<GLuint>& hosts) {
  std::vector<TextureContent> out;
  for (GLuint name = 1; name < 4096; ++name) {
    if (hosts.count(name) || !glIsTexture(name)) continue;
    glBindTexture(GL_TEXTURE_2D, name);
    TextureContent c;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &c.width);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &c.height);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &c.format);
    c.texels.resize(static_cast<size_t>(c.width) * c.height * 4);
    if (!c.texels.empty()) glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_FLOAT, c.texels.data());
    out.push_back(std::move(c));
  }
  glBindTexture(GL_TEXTURE_2D, 0);
  return out;
}

struct HabitRun {
  std::vector<std::vector<uint8_t>> outputs;  // one per frame
  std::vector<TextureContent> targets;        // after the last frame
  std::vector<std::string> problems;
};

// What a host's state makes of a picture: the picture drawn with a full-screen
// quad of the same two triangles as the plug-in's, over the background.
class HostStateReference {
 public:
  HostStateReference() {
    static const char* kVertex =
        "#version 410 core\nlayout(location = 0) in vec4 p;\nvoid main() { gl_Position = p; }\n";
    static const char* kFragment =
        "#version 410 core\nuniform sampler2D pic;\nout vec4 c;\n"
        "void main() { c = texelFetch(pic, ivec2(gl_FragCoord.xy), 0); }\n";
    EXPECT_TRUE(program_.Compile(kVertex, kFragment));
    static const float kCorners[] = {-1, -1, 0, 1, 1, -1, 0, 1, 1, 1, 0, 1, -1, -1, 0, 1, 1, 1, 0, 1, -1, 1, 0, 1};
    glGenVertexArrays(1, &vertexArray_);
    glGenBuffers(1, &buffer_);
    glBindVertexArray(vertexArray_);
    glBindBuffer(GL_ARRAY_BUFFER, buffer_);
    glBufferData(GL_ARRAY_BUFFER, sizeof kCorners, kCorners, GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, 0, nullptr);
    glBindVertexArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
  }
  ~HostStateReference() {
    glDeleteBuffers(1, &buffer_);
    glDeleteVertexArrays(1, &vertexArray_);
  }

  std::vector<uint8_t> Make(const std::vector<uint8_t>& picture, const Habit& habit, const HostObjects& objects,
                            const GLint scissorBox[4]) {
    zhost::HostTexture source(kWidth, kHeight);
    source.Upload(picture.data(), kWidth, kHeight);
    zhost::HostFramebuffer target(kWidth, kHeight);
    target.Clear(kBackground[0], kBackground[1], kBackground[2], kBackground[3]);
    glBindFramebuffer(GL_FRAMEBUFFER, target.fbo());
    glViewport(0, 0, kWidth, kHeight);
    glUseProgram(program_.name());
    glUniform1i(glGetUniformLocation(program_.name(), "pic"), 0);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, source.name());
    glBindVertexArray(vertexArray_);
    habit.set(objects);
    glDrawArrays(GL_TRIANGLES, 0, 6);
    DefaultState(scissorBox);
    glBindVertexArray(0);
    glBindTexture(GL_TEXTURE_2D, 0);
    glUseProgram(0);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    return target.Read();
  }

 private:
  ffglex::GlProgram program_;
  GLuint vertexArray_ = 0, buffer_ = 0;
};

class HostHabits : public ::testing::Test {
 protected:
  void SetUp() override {
    ztest::Context();
    glGetIntegerv(GL_SCISSOR_BOX, scissorBox_);
    ztest::FixtureOptions options = ztest::StudioVolumeFixture(/*compileAtOnce=*/true);
    lib_ = ztest::LoadFixture(options);
    objects_ = std::make_unique<HostObjects>();
    for (int f = 0; f < kFrames; ++f) {
      const ztest::Picture p = ztest::MovingFigure(kWidth, kHeight, 2 * f);
      std::vector<uint8_t> bytes(p.rgba.size());
      for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<uint8_t>(std::lround(std::clamp(p.rgba[i], 0.0f, 1.0f) * 255.0f));
      inputs_.emplace_back(kWidth, kHeight);
      inputs_.back().Upload(bytes.data(), kWidth, kHeight);
    }
  }
  void TearDown() override {
    DefaultState(scissorBox_);
    ztest::ResetFixture();
  }

  // The habit before instantiation and before every call; the state checked after each.
  HabitRun RunWith(const Habit& habit) {
    HabitRun run;
    zhost::HostFramebuffer output(kWidth, kHeight);
    std::set<GLuint> hosts = {output.texture()};
    for (const zhost::HostTexture& t : inputs_) hosts.insert(t.name());
    auto call = [&](const char* what, const std::function<FFResult()>& f) {
      habit.set(*objects_);
      const zhost::HostGlState expected = zhost::PrepareHostState(output.fbo(), 0, 0, kWidth, kHeight);
      const FFResult result = f();
      const std::string problem = zhost::CheckHostState(expected);
      if (!problem.empty()) run.problems.push_back(std::string(what) + ": " + problem);
      if (result != FF_SUCCESS) run.problems.push_back(std::string(what) + " failed");
      DefaultState(scissorBox_);
    };
    FFInstanceID instance = nullptr;
    call("instantiation", [&] {
      instance = lib_->Instantiate(kWidth, kHeight);
      return instance ? FF_SUCCESS : FF_FAIL;
    });
    if (!instance) return run;
    const auto params = lib_->DescribeParameters(instance);
    for (const auto& [name, value] : {std::pair<const char*, float>{"Motion_Mode", 1.0f}, {"Studio_3D", 1.0f},
                                      {"Inertia", 2.0f}, {"Render_Scale", 3.0f}, {"Material", 3.0f},
                                      {"Debris", 1.0f}}) {
      const int index = zhost::FindParameter(params, name);
      EXPECT_GE(index, 0) << name;
      if (index >= 0) lib_->SetFloat(instance, static_cast<uint32_t>(index), value);
    }
    for (int f = 0; f < kFrames; ++f) {
      output.Clear(kBackground[0], kBackground[1], kBackground[2], kBackground[3]);
      lib_->SetTime(instance, 1.0 + f / 30.0);
      const std::string what = "frame " + std::to_string(f);
      const zhost::HostTexture& in = inputs_[static_cast<size_t>(f)];
      call(what.c_str(),
           [&] { return lib_->Process(instance, in.name(), kWidth, kHeight, kWidth, kHeight, output.fbo()); });
      run.outputs.push_back(output.Read());
    }
    run.targets = ReadOurTextures(hosts);
    call("release", [&] { return lib_->Deinstantiate(instance); });
    return run;
  }

  GLint scissorBox_[4] = {};
  std::unique_ptr<zhost::PluginLibrary> lib_;
  std::unique_ptr<HostObjects> objects_;
  std::vector<zhost::HostTexture> inputs_;
};

// Our targets are our own: whatever the host left on, they hold what a default
// host's run made, texel for texel. Its framebuffer is the host's: it gets what
// its own state makes of a default host's picture.
TEST_F(HostHabits, OurTargetsAndTheHostsStateDoNotCareWhatTheHostLeftOn) {
  const std::vector<Habit> habits = Habits();
  const HabitRun reference = RunWith(habits[0]);
  ASSERT_EQ(reference.outputs.size(), static_cast<size_t>(kFrames));
  ASSERT_FALSE(reference.targets.empty());
  HostStateReference picture;
  for (const Habit& habit : habits) {
    SCOPED_TRACE(habit.name);
    const HabitRun run = RunWith(habit);
    for (const std::string& p : run.problems) ADD_FAILURE() << p;
    ASSERT_EQ(run.outputs.size(), static_cast<size_t>(kFrames));
    int differing = 0;
    std::ostringstream which;
    for (size_t i = 0; i < reference.targets.size(); ++i) {
      const TextureContent& content = reference.targets[i];
      if (i >= run.targets.size() || !(run.targets[i] == content)) {
        ++differing;
        which << " " << content.width << "x" << content.height;
      }
    }
    EXPECT_EQ(run.targets.size(), reference.targets.size());
    EXPECT_EQ(differing, 0) << differing << " of " << reference.targets.size() << " textures differ:" << which.str();
    for (int f = 0; f < kFrames; ++f) {
      const std::vector<uint8_t> expected =
          picture.Make(reference.outputs[static_cast<size_t>(f)], habit, *objects_, scissorBox_);
      const std::vector<uint8_t>& got = run.outputs[static_cast<size_t>(f)];
      int off = 0, worst = 0;
      for (size_t i = 0; i < got.size(); ++i) {
        const int d = std::abs(static_cast<int>(got[i]) - static_cast<int>(expected[i]));
        worst = std::max(worst, d);
        if (d > habit.outputSteps) ++off;
      }
      EXPECT_EQ(off, 0) << "frame " << f << ": " << off << " of " << got.size()
                        << " channels differ by more than " << habit.outputSteps << " steps (worst " << worst << ")";
    }
  }
}

}  // namespace
