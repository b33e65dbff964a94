// The host's GL state list: the guard that wraps every host call puts back each
// piece the list names, and the host-side check sees each piece it names.
#include <gtest/gtest.h>

#include <GL/glew.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "ffgl/GlShader.h"
#include "ffgl/HostGlState.h"
#include "ffgl/HostStateGuard.h"
#include "host/GlContext.h"
#include "host/GlStateCheck.h"
#include "host/HostFramebuffer.h"
#include "tests/support/TestEnvironment.h"

namespace {

constexpr const char* kVertexText = "#version 410 core\nvoid main() { gl_Position = vec4(0.0); }\n";
constexpr const char* kFragmentText = "#version 410 core\nout vec4 c;\nvoid main() { c = vec4(1.0); }\n";

// GL objects of our own to disturb the host's state with.
struct Objects {
  GLuint fbo = 0, texture = 0, vertexArray = 0, buffer = 0;
  ffglex::GlProgram program;
  Objects() {
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 4, 4, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glBindTexture(GL_TEXTURE_2D, 0);
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glGenVertexArrays(1, &vertexArray);
    glGenBuffers(1, &buffer);
    EXPECT_TRUE(program.Compile(kVertexText, kFragmentText));
  }
  ~Objects() {
    glDeleteBuffers(1, &buffer);
    glDeleteVertexArrays(1, &vertexArray);
    glDeleteFramebuffers(1, &fbo);
    glDeleteTextures(1, &texture);
  }
};

struct Disturbance {
  const char* item;  // the list's name for the piece it changes
  std::function<void(const Objects&)> change;
};

std::vector<Disturbance> Disturbances() {
  return {
      {"draw framebuffer", [](const Objects& o) { glBindFramebuffer(GL_DRAW_FRAMEBUFFER, o.fbo); }},
      {"read framebuffer", [](const Objects& o) { glBindFramebuffer(GL_READ_FRAMEBUFFER, o.fbo); }},
      {"viewport", [](const Objects&) { glViewport(0, 0, 4, 4); }},
      {"program", [](const Objects& o) { glUseProgram(o.program.name()); }},
      {"vertex array", [](const Objects& o) { glBindVertexArray(o.vertexArray); }},
      {"array buffer", [](const Objects& o) { glBindBuffer(GL_ARRAY_BUFFER, o.buffer); }},
      {"active unit", [](const Objects&) { glActiveTexture(GL_TEXTURE5); }},
  };
}

// The host's draw state and its own pieces: the guard leaves what it did not
// switch itself, so each is changed outside a call and the check must see it.
std::vector<Disturbance> DrawStateDisturbances() {
  return {
      {"blend", [](const Objects&) { glEnable(GL_BLEND); }},
      {"scissor", [](const Objects&) { glEnable(GL_SCISSOR_TEST); }},
      {"cull", [](const Objects&) { glEnable(GL_CULL_FACE); }},
      {"rasterizer discard", [](const Objects&) { glEnable(GL_RASTERIZER_DISCARD); }},
      {"colour mask", [](const Objects&) { glColorMask(GL_TRUE, GL_FALSE, GL_TRUE, GL_TRUE); }},
      {"pixel unpack buffer", [](const Objects& o) { glBindBuffer(GL_PIXEL_UNPACK_BUFFER, o.buffer); }},
      {"blend source", [](const Objects&) { glBlendFuncSeparate(GL_SRC_ALPHA, GL_ZERO, GL_ONE, GL_ZERO); }},
      {"blend destination", [](const Objects&) { glBlendFuncSeparate(GL_ONE, GL_ONE, GL_ONE, GL_ZERO); }},
      {"blend source alpha", [](const Objects&) { glBlendFuncSeparate(GL_ONE, GL_ZERO, GL_SRC_ALPHA, GL_ZERO); }},
      {"blend destination alpha", [](const Objects&) { glBlendFuncSeparate(GL_ONE, GL_ZERO, GL_ONE, GL_ONE); }},
      {"scissor box", [](const Objects&) { glScissor(1, 2, 3, 4); }},
      {"cull face", [](const Objects&) { glCullFace(GL_FRONT); }},
      {"depth", [](const Objects&) { glEnable(GL_DEPTH_TEST); }},
      {"stencil", [](const Objects&) { glEnable(GL_STENCIL_TEST); }},
  };
}

// Back to the interface's default for every piece above.
void DefaultDrawState() {
  glDisable(GL_BLEND);
  glDisable(GL_SCISSOR_TEST);
  glDisable(GL_CULL_FACE);
  glDisable(GL_RASTERIZER_DISCARD);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
  glBlendFuncSeparate(GL_ONE, GL_ZERO, GL_ONE, GL_ZERO);
  glCullFace(GL_BACK);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_STENCIL_TEST);
}

class HostState : public ::testing::Test {
 protected:
  void SetUp() override {
    ztest::Context();
    hostTarget_ = std::make_unique<zhost::HostFramebuffer>(24, 16);
  }
  void TearDown() override {
    zhost::PrepareHostState(0, 0, 0, 1, 1);
    hostTarget_.reset();
  }
  uint32_t HostFbo() const { return hostTarget_->fbo(); }
  std::unique_ptr<zhost::HostFramebuffer> hostTarget_;
};

TEST_F(HostState, EveryRestoredPieceHasACase) {
  const std::vector<Disturbance> cases = Disturbances();
  for (const ffglex::HostStateItem& item : ffglex::kHostStateItems) {
    if (item.rule != ffglex::HostStateRule::kRestored) continue;
    bool found = false;
    for (const Disturbance& d : cases) found = found || std::string(d.item) == item.name;
    EXPECT_TRUE(found) << item.name;
  }
}

TEST_F(HostState, EveryOtherPieceHasACase) {
  const std::vector<Disturbance> cases = DrawStateDisturbances();
  for (const ffglex::HostStateItem& item : ffglex::kHostStateItems) {
    if (item.rule == ffglex::HostStateRule::kRestored || item.rule == ffglex::HostStateRule::kUnbound) continue;
    bool found = false;
    for (const Disturbance& d : cases) found = found || std::string(d.item) == item.name;
    EXPECT_TRUE(found) << item.name;
  }
}

TEST_F(HostState, TheCheckSeesEachPieceOfTheHostsDrawState) {
  const Objects objects;
  GLint box[4] = {};
  glGetIntegerv(GL_SCISSOR_BOX, box);
  for (const Disturbance& d : DrawStateDisturbances()) {
    SCOPED_TRACE(d.item);
    const zhost::HostGlState host = zhost::PrepareHostState(HostFbo(), 2, 1, 20, 14);
    d.change(objects);
    const std::string seen = zhost::CheckHostState(host);
    EXPECT_EQ(seen.rfind(d.item, 0), 0u) << "the check names the changed piece first and only: " << seen;
    EXPECT_EQ(seen.find(';'), seen.size() - 2) << seen;
    DefaultDrawState();
    glScissor(box[0], box[1], box[2], box[3]);
    EXPECT_EQ(zhost::CheckHostState(host), "");
  }
}

TEST_F(HostState, TheCheckSeesAndTheGuardPutsBackEachPiece) {
  const Objects objects;
  for (const Disturbance& d : Disturbances()) {
    SCOPED_TRACE(d.item);
    const zhost::HostGlState host = zhost::PrepareHostState(HostFbo(), 2, 1, 20, 14);
    {
      ffglex::HostStateGuard guard;
      d.change(objects);
      const std::string seen = zhost::CheckHostState(host);
      EXPECT_EQ(seen.rfind(d.item, 0), 0u) << "the check names the changed piece first and only: " << seen;
      EXPECT_EQ(seen.find(';'), seen.size() - 2) << seen;
    }
    EXPECT_EQ(zhost::CheckHostState(host), "");
  }
}

TEST_F(HostState, AThrowLeavesNoTextureOnTheFrameworkUnits) {
  const Objects objects;
  const zhost::HostGlState host = zhost::PrepareHostState(HostFbo(), 0, 0, 24, 16);
  try {
    ffglex::HostStateGuard guard;
    for (GLuint u = 0; u < ffglex::kFrameworkUnits; ++u) {
      glActiveTexture(GL_TEXTURE0 + u);
      glBindTexture(GL_TEXTURE_2D, objects.texture);
    }
    throw std::runtime_error("a pass fails half-way");
  } catch (const std::runtime_error&) {
  }
  EXPECT_EQ(zhost::CheckHostState(host), "");
}

// A program name saved at the start that no longer names a program by the end
// (deleted in the meantime) must not be made current: that is an error in the
// host's context, and the host would find it on its next glGetError.
TEST_F(HostState, AProgramThatIsGoneIsNotMadeCurrentAgain) {
  const zhost::HostGlState host = zhost::PrepareHostState(HostFbo(), 0, 0, 24, 16);
  ffglex::GlProgram program;
  ASSERT_TRUE(program.Compile(kVertexText, kFragmentText));
  const GLuint name = program.name();
  glUseProgram(name);
  const ffglex::SavedHostState saved = ffglex::SaveHostState();
  glUseProgram(0);
  program.Release();
  ASSERT_FALSE(glIsProgram(name));
  ffglex::RestoreHostState(saved);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  GLint current = -1;
  glGetIntegerv(GL_CURRENT_PROGRAM, &current);
  EXPECT_EQ(current, 0);
  EXPECT_EQ(zhost::CheckHostState(host), "");
}

// Through the library as a host calls it: a host that keeps its own vertex
// array, buffer and program bound and works on unit 3 finds them so after
// instantiation, frames (debris on: the main pass into our target, then the
// simulation, atlas and composite) and release.
TEST_F(HostState, EveryGlCallOfThePlugInLeavesTheHostsOwnState) {
  const Objects host;
  const auto& lib = ztest::Plugin();
  zhost::HostTexture input(32, 24);
  zhost::PrepareHostState(HostFbo(), 1, 1, 22, 14);
  glBindVertexArray(host.vertexArray);
  glBindBuffer(GL_ARRAY_BUFFER, host.buffer);
  glUseProgram(host.program.name());
  glActiveTexture(GL_TEXTURE3);
  const zhost::HostGlState expected{ffglex::SaveHostState()};

  FFInstanceID instance = lib.Instantiate(24, 16);
  ASSERT_NE(instance, nullptr);
  EXPECT_EQ(zhost::CheckHostState(expected), "") << "after instantiation";
  const auto params = lib.DescribeParameters(instance);
  for (const auto& [name, value] : {std::pair<const char*, float>{"Material", 3.0f}, {"Debris", 1.0f},
                                    {"Render_Scale", 3.0f}})
    ASSERT_EQ(lib.SetFloat(instance, static_cast<uint32_t>(zhost::FindParameter(params, name)), value), FF_SUCCESS);
  for (int frame = 0; frame < 3; ++frame) {
    ASSERT_EQ(lib.SetTime(instance, 1.0 + frame / 30.0), FF_SUCCESS);
    EXPECT_EQ(lib.Process(instance, input.name(), 32, 24, 32, 24, HostFbo()), FF_SUCCESS);
    EXPECT_EQ(zhost::CheckHostState(expected), "") << "after frame " << frame;
  }
  EXPECT_EQ(lib.Deinstantiate(instance), FF_SUCCESS);
  EXPECT_EQ(zhost::CheckHostState(expected), "") << "after release";
}

}  // namespace
