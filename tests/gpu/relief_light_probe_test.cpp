// The Studio 3D key light swings with the body's velocity from the physics
// field: on a flat, fully inside field the surface faces the viewer, so a
// light swung further to the side lights it less and one swung towards the
// middle lights it more; the spring displacement plays no part.
#include "tests/support/ProbeTestSupport.h"

namespace zprobe {
namespace {

using ReliefLightProbe = ProbeTest;

TEST_F(ReliefLightProbe, KeyLightSwingsWithTheBodyVelocity) {
  auto lit = [&](const Rgba& phys) {
    ProbeSetup setup = DefaultSetup();
    setup.textures["maskField"] = Texture::Solid({1, 1, 1, 0.5f});
    setup.textures["physField"] = Texture::Solid(phys);
    return Evaluate({"make3DPM(vec4(0.5, 0.5, 0.5, 1.0), vec2(0.5), 1.0, 0.0, 0.0)"}, setup)[0];
  };
  auto brightness = [](const Rgba& c) { return c[0] + c[1] + c[2]; };
  const Rgba atRest = lit({0, 0, 0, 0});
  // The key light sits at x = -0.45 - 0.8 v.x: moving right swings it further
  // out (-0.85), moving left at 0.28 brings it to -0.225, nearer overhead.
  const Rgba right = lit({0.5f, 0, 0, 0});
  const Rgba left = lit({-0.28f, 0, 0, 0});
  const Rgba springOnly = lit({0, 0, 0.05f, -0.05f});
  EXPECT_LT(brightness(right), brightness(atRest) - 0.01f);
  EXPECT_GT(brightness(left), brightness(atRest) + 0.01f);
  for (int c = 0; c < 4; ++c) EXPECT_NEAR(springOnly[c], atRest[c], 1e-6f) << "channel " << c;
  for (const Rgba& px : {atRest, right, left}) EXPECT_NEAR(px[3], 1.0f, 1e-6f);
}

}  // namespace
}  // namespace zprobe
