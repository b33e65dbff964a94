// The draw path binds only what differs from what the host call has bound and
// a program sends only the uniform values that changed; both trust their own
// records instead of asking GL. These are the cases where a stale record
// would draw the wrong picture.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>

#include "ffgl/DrawPath.h"
#include "ffgl/GlObject.h"
#include "ffgl/GlShader.h"
#include "ffgl/HostStateGuard.h"
#include "ffgl/ScreenQuad.h"
#include "framework/shaders/AuxiliaryVertex.h"
#include "host/GlContext.h"
#include "pipeline/RenderTarget.h"

namespace {

// A texture and a framebuffer are both plain numbers to GL: given one for the
// other, a draw binds some unrelated object without a word. Their names do
// not mix, are never made from a bare number by accident, and a draw's target
// takes a framebuffer only.
using ffglex::FramebufferName;
using ffglex::TextureName;
static_assert(!std::is_convertible_v<TextureName, FramebufferName> &&
              !std::is_convertible_v<FramebufferName, TextureName>);
static_assert(!std::is_constructible_v<FramebufferName, TextureName> &&
              !std::is_constructible_v<TextureName, FramebufferName>);
static_assert(!std::is_convertible_v<uint32_t, TextureName> && !std::is_convertible_v<uint32_t, FramebufferName>);
static_assert(!std::is_convertible_v<TextureName, uint32_t> && !std::is_convertible_v<FramebufferName, uint32_t>);
static_assert(std::is_trivially_copyable_v<TextureName> && std::is_trivially_copyable_v<FramebufferName>);
static_assert(!std::is_invocable_v<decltype(&ffglex::DrawTarget::Ours), TextureName, int32_t, int32_t> &&
              std::is_invocable_v<decltype(&ffglex::DrawTarget::Ours), FramebufferName, int32_t, int32_t>);
static_assert(!std::is_invocable_v<decltype(&ffglex::DrawDescription::Add), ffglex::DrawDescription&, uint32_t,
                                   FramebufferName>);

constexpr const char* kCopyFS = R"GLSL(#version 410 core
uniform sampler2D src;
in vec2 uv;
out vec4 fragColor;
void main() { fragColor = texture(src, uv); }
)GLSL";

constexpr const char* kTintFS = R"GLSL(#version 410 core
uniform vec4 tint;
out vec4 fragColor;
void main() { fragColor = tint; }
)GLSL";

using Rgba = std::array<uint8_t, 4>;

// A 1x1 texture of one colour, made the way the plug-in makes its own.
ffglex::TextureObject SolidTexture(Rgba colour) {
  ffglex::TextureObject texture = ffglex::MakeTexture();
  ffglex::TextureSetupBinding bind(texture.typedName());
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, colour.data());
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  return texture;
}

Rgba FirstTexel(const zyk::RenderTarget& target) {
  uint8_t texels[4 * 4 * 4] = {};
  ffglex::TextureSetupBinding bind(target.texture());
  glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels);
  return {texels[0], texels[1], texels[2], texels[3]};
}

void Copy(const zyk::RenderTarget& target, const ffglex::GlProgram& program, const ffglex::ScreenQuad& quad,
          ffglex::TextureName texture) {
  ffglex::DrawDescription d;
  d.target = ffglex::DrawTarget::Ours(target.framebuffer(), target.width(), target.height());
  d.program = &program;
  d.quad = &quad;
  d.Add(0, texture);
  ffglex::Draw(d, [](const ffglex::GlProgram& p) { p.SetInt("src", 0); });
}

void Tint(const zyk::RenderTarget& target, const ffglex::GlProgram& program, const ffglex::ScreenQuad& quad,
          float r, float g, float b) {
  ffglex::DrawDescription d;
  d.target = ffglex::DrawTarget::Ours(target.framebuffer(), target.width(), target.height());
  d.program = &program;
  d.quad = &quad;
  ffglex::Draw(d, [&](const ffglex::GlProgram& p) { p.SetVec4("tint", r, g, b, 1.0f); });
}

class DrawPath : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    context_ = zhost::GlContext::Create(&error);
    ASSERT_TRUE(context_) << error;
    ASSERT_TRUE(quad_.Initialise());
    ASSERT_TRUE(target_.Make(4, 4, GL_RGBA8));
  }
  void TearDown() override {
    target_.Release();
    quad_.Release();
  }
  std::unique_ptr<zhost::GlContext> context_;
  ffglex::ScreenQuad quad_;
  zyk::RenderTarget target_;
};

const Rgba kRed = {255, 0, 0, 255};
const Rgba kGreen = {0, 255, 0, 255};

// GL unbinds a deleted texture or framebuffer, and may hand its name out
// again: the record of what is bound must follow, or a later draw skips
// binding a new object made under the old name and samples nothing.
TEST_F(DrawPath, RecordFollowsGlWhenBoundObjectsAreDeleted) {
  ffglex::GlProgram copy;
  ASSERT_TRUE(copy.Compile(zyk::kAuxiliaryVS, kCopyFS));
  ffglex::HostStateGuard hostCall;
  ffglex::TextureObject red = SolidTexture(kRed);
  auto scratch = std::make_unique<zyk::RenderTarget>();
  ASSERT_TRUE(scratch->Make(2, 2, GL_RGBA8));
  Copy(*scratch, copy, quad_, red.typedName());
  EXPECT_EQ(FirstTexel(*scratch), kRed);
  red.Reset();
  scratch.reset();
  const ffglex::KnownBindings known = ffglex::CurrentBindings();
  GLint draw = -1, texture = -1;
  glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &draw);
  glActiveTexture(GL_TEXTURE0);
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &texture);
  EXPECT_EQ(known.drawFramebuffer, static_cast<uint32_t>(draw));
  EXPECT_EQ(known.textures[0], static_cast<uint32_t>(texture));
  // And the next draw, a new texture on the same unit, shows it.
  const ffglex::TextureObject green = SolidTexture(kGreen);
  Copy(target_, copy, quad_, green.typedName());
  EXPECT_EQ(FirstTexel(target_), kGreen);
}

// A value a program already holds is not sent again; a program built anew
// holds none of its old values, so the same value must reach it again.
TEST_F(DrawPath, SendsUnchangedValuesAgainToAProgramBuiltAnew) {
  ffglex::GlProgram tint;
  ASSERT_TRUE(tint.Compile(zyk::kAuxiliaryVS, kTintFS));
  ffglex::HostStateGuard hostCall;
  Tint(target_, tint, quad_, 1.0f, 0.0f, 0.0f);
  EXPECT_EQ(FirstTexel(target_), kRed);
  ASSERT_TRUE(tint.Compile(zyk::kAuxiliaryVS, kTintFS));
  Tint(target_, tint, quad_, 1.0f, 0.0f, 0.0f);
  EXPECT_EQ(FirstTexel(target_), kRed);
  // And a changed value after an unchanged one arrives.
  Tint(target_, tint, quad_, 0.0f, 1.0f, 0.0f);
  EXPECT_EQ(FirstTexel(target_), kGreen);
}

constexpr const char* kVectorsFS = R"GLSL(#version 410 core
uniform vec2 pair;
uniform vec4 quad4;
uniform int showPair;
out vec4 fragColor;
void main() { fragColor = showPair == 1 ? vec4(pair, 0.0, 0.0) : quad4; }
)GLSL";

// The value record compares whole vectors: a change in any one component, the
// others held, reaches the program, and so does the change back.
TEST_F(DrawPath, EveryComponentOfAVectorArrivesWhenItChangesAlone) {
  zyk::RenderTarget floats;
  ASSERT_TRUE(floats.Make(4, 4, GL_RGBA32F));
  ffglex::GlProgram program;
  ASSERT_TRUE(program.Compile(zyk::kAuxiliaryVS, kVectorsFS));
  ffglex::HostStateGuard hostCall;
  using Vec4 = std::array<float, 4>;
  const auto drawn = [&](bool pair, const Vec4& v) {
    ffglex::DrawDescription d;
    d.target = ffglex::DrawTarget::Ours(floats.framebuffer(), floats.width(), floats.height());
    d.program = &program;
    d.quad = &quad_;
    ffglex::Draw(d, [&](const ffglex::GlProgram& p) {
      p.SetInt("showPair", pair ? 1 : 0);
      if (pair)
        p.SetVec2("pair", v[0], v[1]);
      else
        p.SetVec4("quad4", v[0], v[1], v[2], v[3]);
    });
    Vec4 texel{};
    float texels[4 * 4 * 4] = {};
    ffglex::TextureSetupBinding bind(floats.texture());
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_FLOAT, texels);
    for (int k = 0; k < 4; ++k) texel[k] = texels[k];
    return texel;
  };
  for (const bool pair : {true, false}) {
    SCOPED_TRACE(pair ? "vec2" : "vec4");
    const int n = pair ? 2 : 4;
    const Vec4 base = pair ? Vec4{0.25f, 0.5f, 0, 0} : Vec4{0.1f, 0.2f, 0.3f, 0.4f};
    EXPECT_EQ(drawn(pair, base), base);
    for (int k = 0; k < n; ++k) {
      SCOPED_TRACE("component " + std::to_string(k));
      Vec4 changed = base;
      changed[k] = 0.875f;
      EXPECT_EQ(drawn(pair, changed), changed) << "changed alone";
      EXPECT_EQ(drawn(pair, base), base) << "changed back";
    }
  }
  floats.Release();
}

// Outside a host call (tools, tests) nothing is known: a draw brings its own
// save and leaves the framebuffer, program and units as it found them.
TEST_F(DrawPath, LeavesTheStateAsFoundOutsideAHostCall) {
  ffglex::GlProgram copy;
  ASSERT_TRUE(copy.Compile(zyk::kAuxiliaryVS, kCopyFS));
  zyk::RenderTarget own;
  ASSERT_TRUE(own.Make(2, 2, GL_RGBA8));
  const ffglex::TextureObject red = SolidTexture(kRed);
  glBindFramebuffer(GL_FRAMEBUFFER, own.framebuffer().id);
  glUseProgram(0);
  Copy(target_, copy, quad_, red.typedName());
  EXPECT_EQ(FirstTexel(target_), kRed);
  GLint draw = 0, read = 0, program = -1, texture = -1;
  glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &draw);
  glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &read);
  glGetIntegerv(GL_CURRENT_PROGRAM, &program);
  glActiveTexture(GL_TEXTURE0);
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &texture);
  EXPECT_EQ(static_cast<uint32_t>(draw), own.framebuffer().id);
  EXPECT_EQ(static_cast<uint32_t>(read), own.framebuffer().id);
  EXPECT_EQ(program, 0);
  EXPECT_EQ(texture, 0);
  EXPECT_FALSE(ffglex::CurrentBindings().known);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

}  // namespace
