// The GL object owners in two real, unshared contexts: an owner deletes its
// object when it goes in the context that made it, and leaves it when another
// context (or none) is current, where the same number names someone else's
// object. One case per object kind, then the render target built on them.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ffgl/GlObject.h"
#include "host/GlContext.h"
#include "pipeline/RenderTarget.h"

namespace {

// The made object is brought to life where GL only reserves a name until the
// first bind or use, so that glIs* can see it.
struct Texture {
  using Owner = ffglex::TextureObject;
  static Owner Make() {
    Owner o = ffglex::MakeTexture();
    glBindTexture(GL_TEXTURE_2D, o.name());
    glBindTexture(GL_TEXTURE_2D, 0);
    return o;
  }
  static bool Exists(uint32_t n) { return glIsTexture(n) == GL_TRUE; }
};

struct Framebuffer {
  using Owner = ffglex::FramebufferObject;
  static Owner Make() {
    Owner o = ffglex::MakeFramebuffer();
    glBindFramebuffer(GL_FRAMEBUFFER, o.name());
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    return o;
  }
  static bool Exists(uint32_t n) { return glIsFramebuffer(n) == GL_TRUE; }
};

struct Buffer {
  using Owner = ffglex::BufferObject;
  static Owner Make() {
    Owner o = ffglex::MakeBuffer();
    glBindBuffer(GL_ARRAY_BUFFER, o.name());
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    return o;
  }
  static bool Exists(uint32_t n) { return glIsBuffer(n) == GL_TRUE; }
};

struct VertexArray {
  using Owner = ffglex::VertexArrayObject;
  static Owner Make() {
    Owner o = ffglex::MakeVertexArray();
    glBindVertexArray(o.name());
    glBindVertexArray(0);
    return o;
  }
  static bool Exists(uint32_t n) { return glIsVertexArray(n) == GL_TRUE; }
};

struct Query {
  using Owner = ffglex::QueryObject;
  static Owner Make() {
    Owner o = ffglex::MakeQuery();
    glBeginQuery(GL_SAMPLES_PASSED, o.name());
    glEndQuery(GL_SAMPLES_PASSED);
    return o;
  }
  static bool Exists(uint32_t n) { return glIsQuery(n) == GL_TRUE; }
};

struct Shader {
  using Owner = ffglex::ShaderObject;
  static Owner Make() { return ffglex::MakeShader(GL_FRAGMENT_SHADER); }
  static bool Exists(uint32_t n) { return glIsShader(n) == GL_TRUE; }
};

struct Program {
  using Owner = ffglex::ProgramObject;
  static Owner Make() { return ffglex::MakeProgram(); }
  static bool Exists(uint32_t n) { return glIsProgram(n) == GL_TRUE; }
};

// Two unshared contexts for the whole program; mine is current between tests.
struct Contexts {
  std::unique_ptr<zhost::GlContext> mine, other;
  std::string error;
  Contexts() {
    mine = zhost::GlContext::Create(&error);
    if (mine) other = zhost::GlContext::Create(&error);
    if (mine) mine->MakeCurrent();
  }
};

Contexts& Two() {
  static Contexts contexts;
  return contexts;
}

template <typename Kind>
class GlObjectOwner : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(Two().mine && Two().other) << Two().error;
    ASSERT_TRUE(Two().mine->MakeCurrent());
  }
  void TearDown() override { Two().mine->MakeCurrent(); }
};

using Kinds = ::testing::Types<Texture, Framebuffer, Buffer, VertexArray, Query, Shader, Program>;
TYPED_TEST_SUITE(GlObjectOwner, Kinds);

TYPED_TEST(GlObjectOwner, DeletesItsObjectWhenItGoesAndMovesAsOneOwner) {
  using Owner = typename TypeParam::Owner;
  uint32_t gone = 0;
  {
    Owner o = TypeParam::Make();
    gone = o.name();
    ASSERT_NE(gone, 0u);
    ASSERT_TRUE(TypeParam::Exists(gone));
    EXPECT_EQ(o.context(), ffglex::CurrentGlContextForOwners());
  }
  EXPECT_FALSE(TypeParam::Exists(gone)) << "deleted when its owner went";

  Owner first = TypeParam::Make();
  const uint32_t moved = first.name();
  Owner second = std::move(first);
  EXPECT_FALSE(first) << "the moved-from owner is empty";
  first.Reset();
  EXPECT_TRUE(TypeParam::Exists(moved)) << "an empty owner deletes nothing";

  Owner third = TypeParam::Make();
  const uint32_t replaced = third.name();
  third = std::move(second);
  EXPECT_FALSE(TypeParam::Exists(replaced)) << "the object an owner held goes when another is moved in";
  EXPECT_EQ(third.name(), moved);
  third.Reset();
  EXPECT_FALSE(TypeParam::Exists(moved));
  EXPECT_FALSE(third);
}

// The other context holds objects of its own under the same low numbers; an
// owner of mine that goes there, or with no context current, must leave both.
TYPED_TEST(GlObjectOwner, GoingInAnotherContextOrNoneLeavesEveryObject) {
  using Owner = typename TypeParam::Owner;
  Owner mine[2] = {TypeParam::Make(), TypeParam::Make()};
  const uint32_t names[2] = {mine[0].name(), mine[1].name()};

  ASSERT_TRUE(Two().other->MakeCurrent());
  // Until the other context's own objects cover both numbers.
  std::vector<Owner> theirs;
  while (!(TypeParam::Exists(names[0]) && TypeParam::Exists(names[1])) && theirs.size() < 256)
    theirs.push_back(TypeParam::Make());
  for (uint32_t n : names) ASSERT_TRUE(TypeParam::Exists(n)) << "the other context has an object numbered " << n;

  mine[0].Reset();
  EXPECT_FALSE(mine[0]);
  for (uint32_t n : names) EXPECT_TRUE(TypeParam::Exists(n)) << "the other context's object " << n << " survives";
  theirs.clear();
  for (uint32_t n : names) EXPECT_FALSE(TypeParam::Exists(n)) << "their owners delete them in their context";

  Two().other->ReleaseCurrent();
  { Owner goesWithoutContext = std::move(mine[1]); }

  ASSERT_TRUE(Two().mine->MakeCurrent());
  for (uint32_t n : names) {
    EXPECT_TRUE(TypeParam::Exists(n)) << "left in the context that made it";
    Owner back = Owner::Adopt(n);  // given back here, it goes as usual
  }
  for (uint32_t n : names) EXPECT_FALSE(TypeParam::Exists(n));
}

TYPED_TEST(GlObjectOwner, ForgetLeavesTheObjectEvenInItsOwnContext) {
  using Owner = typename TypeParam::Owner;
  Owner o = TypeParam::Make();
  const uint32_t n = o.name();
  o.Forget();
  EXPECT_FALSE(o);
  EXPECT_TRUE(TypeParam::Exists(n));
  Owner back = Owner::Adopt(n);
}

// A render target released with another context current (the pool's case:
// its last holder renders in another context) leaves its texture and
// framebuffer, and reads as released.
TEST(RenderTargetOwner, ReleasedInAnotherContextLeavesItsObjects) {
  ASSERT_TRUE(Two().mine && Two().other) << Two().error;
  ASSERT_TRUE(Two().mine->MakeCurrent());
  zyk::RenderTarget target;
  ASSERT_TRUE(target.Make(16, 8, GL_RGBA8));
  const uint32_t texture = target.texture().id, framebuffer = target.framebuffer().id;

  ASSERT_TRUE(Two().other->MakeCurrent());
  std::vector<zyk::RenderTarget> theirs;
  while (!(glIsTexture(texture) && glIsFramebuffer(framebuffer)) && theirs.size() < 256) {
    theirs.emplace_back();
    ASSERT_TRUE(theirs.back().Make(4, 4, GL_RGBA8));
  }
  ASSERT_TRUE(glIsTexture(texture) && glIsFramebuffer(framebuffer)) << "the other context uses the same numbers";
  target.Release();
  EXPECT_FALSE(target.Exists());
  EXPECT_EQ(target.width(), 0);
  EXPECT_EQ(target.height(), 0);
  EXPECT_TRUE(glIsTexture(texture) && glIsFramebuffer(framebuffer)) << "the other context's objects survive";
  theirs.clear();

  ASSERT_TRUE(Two().mine->MakeCurrent());
  EXPECT_TRUE(glIsTexture(texture) && glIsFramebuffer(framebuffer)) << "left in the context that made them";
  ffglex::TextureObject::Adopt(texture);
  ffglex::FramebufferObject::Adopt(framebuffer);
  EXPECT_FALSE(glIsTexture(texture) || glIsFramebuffer(framebuffer));
}

}  // namespace
