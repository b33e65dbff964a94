// The debris objects of one instance, driven directly in a headless context:
// what Prepare makes, what a size change keeps, what Run advances, and what
// Release gives back.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "debris/DebrisSystem.h"
#include "ffgl/PendingProgram.h"
#include "ffgl/ProgramBuilder.h"
#include "ffgl/ScreenQuad.h"
#include "host/GlObjectCensus.h"
#include "host/GlStateCheck.h"
#include "host/HostFramebuffer.h"
#include "tests/support/ShaderProbe.h"

namespace {

// Stops a test before its body when the shader probe cannot be had: a failed fatal assertion in
// SetUp makes GoogleTest skip the body, so no GL call below runs without it.
class DebrisSystemTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_NE(zprobe::ShaderProbe::Instance(&error), nullptr) << error;
  }

  // glReadPixels reads from a framebuffer, so the texture is attached to a temporary one. Texel
  // (x, y) starts at element 4 * (y * w + x). Framebuffer 0 is bound on return, not the one bound
  // before, so a caller that needs its own must bind it again.
  static std::vector<float> ReadTexture(ffglex::TextureName texture, int w, int h) {
    std::vector<float> texels(static_cast<size_t>(w) * h * 4);
    GLuint fbo = 0;
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture.id, 0);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_FLOAT, texels.data());
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &fbo);
    return texels;
  }
};

TEST_F(DebrisSystemTest, PrepareMakesTheSetOnceAndReleaseGivesItAllBack) {
  const auto before = zhost::GlObjectCensus::Take();
  ffglex::ProgramBuilder builder;  // not initialised: every program built at once
  zyk::DebrisSystem debris(builder);
  // A zero width and a negative height are both refused. The census taken further down is compared
  // with the one from before these calls, so anything they left behind would show there.
  EXPECT_FALSE(debris.Prepare(0, 36, 0));
  EXPECT_FALSE(debris.Prepare(64, -1, 0));
  ASSERT_TRUE(debris.Prepare(64, 36, 0));
  const auto made = zhost::GlObjectCensus::Take();
  EXPECT_EQ(made.programs, before.programs + 4) << "simulation, drawing, atlas and binning";
  EXPECT_EQ(made.framebuffers, before.framebuffers + 12) << "ten targets, the bin grid and the effect target";
  EXPECT_EQ(made.textures, before.textures + 12);
  for (int c = 0; c < 2; ++c) {
    for (int k = 0; k < 4; ++k) {
      for (float v : ReadTexture(debris.StateTexture(c, k), 96, 1)) ASSERT_EQ(v, 0.0f) << "cleared";
    }
  }
  // The names are held because object counts alone cannot tell a kept texture from one deleted and
  // made anew.
  const ffglex::TextureName s0 = debris.StateTexture(0, 0), atlas = debris.AtlasTexture(1);
  // A new size: only the effect target changes.
  ASSERT_TRUE(debris.Prepare(80, 40, 0));
  EXPECT_EQ(debris.EffectTarget()->width(), 80);
  EXPECT_EQ(debris.StateTexture(0, 0), s0);
  EXPECT_EQ(debris.AtlasTexture(1), atlas);
  // Equal counts after the resize mean the old effect target was given back when the new one was
  // made.
  EXPECT_EQ(zhost::GlObjectCensus::Take(), made);
  debris.Release();
  EXPECT_EQ(zhost::GlObjectCensus::Take(), before) << zhost::GlObjectCensus::Take().Describe();
  EXPECT_FALSE(debris.TargetsComplete());
  ASSERT_TRUE(debris.Prepare(16, 16, 0)) << "everything again after a release";
  debris.Release();
  EXPECT_EQ(zhost::GlObjectCensus::Take(), before);
}

TEST_F(DebrisSystemTest, ABrokenProgramSetsTheMarkUntilRelease) {
  const auto before = zhost::GlObjectCensus::Take();
  ffglex::ProgramBuilder builder;  // not initialised: every program built at once
  zyk::DebrisSystem debris(builder);
  debris.OverrideSimulationFragmentForTesting("#version 410 core\nvoid main() { broken }\n");
  // Both Prepare calls fall inside the capture, so a second compile would print its error a second
  // time.
  testing::internal::CaptureStdout();
  EXPECT_FALSE(debris.Prepare(64, 36, 0));
  EXPECT_FALSE(debris.Prepare(64, 36, 0));
  const std::string log = testing::internal::GetCapturedStdout();
  // The first and last positions agree only while the message was not printed twice.
  EXPECT_EQ(log.find("Fragment Shader error:"), log.rfind("Fragment Shader error:")) << "built once";
  EXPECT_TRUE(debris.BuildFailed());
  EXPECT_EQ(zhost::GlObjectCensus::Take(), before) << "nothing kept of a failed build";
  // The mark stood through the second Prepare; Release is what clears it.
  debris.Release();
  EXPECT_FALSE(debris.BuildFailed());
  debris.OverrideSimulationFragmentForTesting("");
  EXPECT_TRUE(debris.Prepare(64, 36, 0));
  debris.Release();
}

TEST_F(DebrisSystemTest, RunAdvancesTheCountersAndTheyOutliveARelease) {
  // Copies per material are built only where programs compile in the
  // background; here each is ready in the frame that asks for it.
  ffglex::ProgramBuilder builder;
  builder.Initialise();
  ASSERT_TRUE(builder.Background());
  ffglex::PendingProgram::CompleteAtStartForTesting(true);
  zyk::DebrisSystem debris(builder);
  ASSERT_TRUE(debris.Prepare(64, 36, 9));
  ffglex::ScreenQuad quad;
  ASSERT_TRUE(quad.Initialise());
  zhost::HostFramebuffer out(64, 36);
  // The state is recorded after the quad and the framebuffer are set up, so a difference found in
  // the loop comes from Run.
  const zhost::HostGlState host = zhost::PrepareHostState(out.fbo(), 0, 0, 64, 36);
  // The simulation samples the fields; an empty picture gives no births.
  zyk::FrameContext ctx;
  ctx.viewport[2] = 64;
  ctx.viewport[3] = 36;
  ctx.quad = &quad;
  ctx.maskField = debris.AtlasTexture(0);
  ctx.physField = debris.AtlasTexture(0);
  ctx.dt = 1.0f / 15.0f;
  ctx.params.material = {1.0f, true};
  ctx.params.debris = {1.0f, true};
  // Counting from 1 makes f the number of finished runs: the read index goes 1, 0, 1 and the clock
  // 1/15, 2/15, 3/15.
  for (int f = 1; f <= 3; ++f) {
    debris.Run(ctx);
    EXPECT_EQ(zhost::CheckHostState(host), "") << "frame " << f;
    EXPECT_EQ(debris.FrameCount(), static_cast<uint32_t>(f));
    EXPECT_EQ(debris.ReadIndex(), f % 2);
    EXPECT_FLOAT_EQ(debris.Clock(), f / 15.0f);
    EXPECT_EQ(debris.MaterialCopyFrames(), static_cast<uint32_t>(f)) << "drawn with the copy built for Digital";
  }
  debris.Release();
  EXPECT_EQ(debris.FrameCount(), 3u);
  EXPECT_EQ(debris.ReadIndex(), 1);
  EXPECT_FLOAT_EQ(debris.Clock(), 0.2f);
  ASSERT_TRUE(debris.Prepare(64, 36, 0));
  // The read index is still 1, so this is the copy the next run would read; life is kept in
  // texture 1, and zero life means a dead piece.
  for (float v : ReadTexture(debris.StateTexture(1, 1), 96, 1)) ASSERT_EQ(v, 0.0f) << "all pieces start dead again";
  debris.Release();
  quad.Release();
  // The switch is static and would otherwise stay on for later tests.
  ffglex::PendingProgram::CompleteAtStartForTesting(false);
  // Moves the host state to framebuffer 0 while the framebuffer used above still exists.
  zhost::PrepareHostState(0, 0, 0, 1, 1);
}

}  // namespace
