// The debris simulation program on the GPU: crafted state, picture, mask,
// motion and body-velocity textures go in through the real pass, the four
// 96 x 1 targets come back, and each piece is compared with its formulas
// (tests/debris/DebrisReference.h).
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "debris/DebrisSimulation.h"
#include "ffgl/ScreenQuad.h"
#include "pipeline/RenderTarget.h"
#include "tests/debris/DebrisReference.h"
#include "tests/support/ShaderProbe.h"

namespace {

using zdebris::Birth;
using zdebris::H21;
using zdebris::Numbers;
using zdebris::Piece;
using zdebris::Rgba;
using zdebris::Scene;

// Piece i is texel i in every state texture and target, so this count is both their width and the
// length of a State.
constexpr int kN = zyk::kDebrisPieces;
constexpr float kAspect = 16.0f / 9.0f;
using State = std::vector<Piece>;

const zyk::DebrisMaterial& Row(int r) { return zyk::kDebrisMaterials[r]; }
// Indexes into kDebrisMaterials, so they must follow that table's row order. The tests also lean
// on traits of the rows: kSolid gives no drips, kSandDust has an mSpawn of 3, kDigital lives 1.2 s
// and kGasFire rises.
enum RowName { kFragment = 0, kSolid = 1, kWater = 3, kGasFire = 5, kSandDust = 8, kDigital = 9 };

// The wide blur falling from 1 to 0 across x = 0.5 over +-0.125: body on the
// left, silhouette near x = 0.5, outward normal (1, 0).
Rgba BodyOnTheLeft(float x, float) {
  // The slope of -4 gives 0.7 at x = 0.45 and 0.5 at x = 0.5, then reaches the clamps at x = 0.375
  // and x = 0.625.
  const float b = std::clamp(0.5f - (x - 0.5f) * 4.0f, 0.0f, 1.0f);
  // The blur goes in the third channel. The first is its hard version, 1 only where the blur is
  // above 0.5, that is left of x = 0.5.
  return {b > 0.5f ? 1.0f : 0.0f, 0.9f, b, 1.0f};
}

// Fixture that owns the program, the quad and the four targets. Step does the round trip: it
// splits the pieces over four textures, uploads them with the scene's fields, runs the pass and
// joins the targets into pieces again. No state stays behind between calls, so a test that runs
// several frames must feed each result back in itself.
class DebrisSimulation : public ::testing::Test {
 protected:
  // A fatal failure here keeps the test body from running, so the tests use the program, the quad
  // and the targets without checking them again.
  void SetUp() override {
    std::string error;
    ASSERT_NE(zprobe::ShaderProbe::Instance(&error), nullptr) << error;
    ASSERT_TRUE(zyk::BuildDebrisSimulation(program_));
    ASSERT_TRUE(quad_.Initialise());
    for (auto& t : targets_) ASSERT_TRUE(t.Make(kN, 1, GL_RGBA32F));
  }
  // GoogleTest calls this even when SetUp stopped half-way, so a Release may meet an object that
  // was not made yet.
  void TearDown() override {
    for (auto& t : targets_) t.Release();
    quad_.Release();
    program_.Release();
  }

  // Makes a texture of w x h RGBA texels, so texels must hold w * h * 4 floats. The caller owns
  // the returned name and has to delete it.
  static GLuint Upload(int w, int h, const std::vector<float>& texels, bool linear) {
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    // Full float storage keeps the crafted values unrounded. The gate tests need this, as they
    // tell apart values that differ by a single float step.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA32F, w, h, 0, GL_RGBA, GL_FLOAT, texels.data());
    // State is read per piece, so blending neighbouring texels would mix two pieces; only the
    // picture-like fields are filtered linearly.
    const GLint filter = linear ? GL_LINEAR : GL_NEAREST;
    // Only level 0 is filled. The default minifying filter expects mipmaps and would leave the
    // texture incomplete, so it must be replaced.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    // Pieces can move beyond 0..1, and a sample taken out there must repeat the edge texel instead
    // of wrapping round to the opposite side.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glBindTexture(GL_TEXTURE_2D, 0);
    return name;
  }

  // A field sampled at texel centres of a 160 x 90 grid (linear pieces sample exactly).
  static GLuint UploadField(const zdebris::Field& f) {
    const int w = 160, h = 90;
    std::vector<float> texels;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        // The half texel moves the sample to the texel's centre: column 0 is evaluated at 0.5 /
        // 160 = 0.003125. Row 0 is stored first, which OpenGL places at texture coordinate 0, so y
        // rises in the texture as it does in f.
        const Rgba c = f((x + 0.5f) / w, (y + 0.5f) / h);
        texels.insert(texels.end(), c.begin(), c.end());
      }
    return Upload(w, h, texels, true);
  }

  // One frame of the real pass; returns the four written targets as pieces.
  State Step(const State& in, const Scene& scene, const Numbers& n) {
    std::vector<float> s[4];
    for (int k = 0; k < 4; ++k) s[k].resize(kN * 4);
    // Treats a Piece as 16 floats in a row and gives texture k floats 4k to 4k + 3: position and
    // velocity in 0, life to spin in 1, size to lifeS in 2, z to tspd in 3. A change to the order
    // or size of Piece breaks this copy and the one that reads back.
    for (int i = 0; i < kN; ++i)
      for (int k = 0; k < 4; ++k) std::memcpy(&s[k][i * 4], reinterpret_cast<const float*>(&in[i]) + 4 * k, 16);
    // Collects every texture made for this frame, so that one call can delete them all once the
    // targets have been read.
    std::vector<GLuint> made;
    zyk::DebrisSimulationInputs inputs;
    auto use = [&](ffglex::TextureName& input, GLuint name) {
      made.push_back(name);
      input = ffglex::TextureName(name);
    };
    for (int k = 0; k < 4; ++k) use(inputs.state[k], Upload(kN, 1, s[k], false));
    use(inputs.effect, UploadField(scene.effect));
    use(inputs.physics, UploadField(scene.physics));
    use(inputs.field, UploadField(scene.field));
    use(inputs.motion, UploadField(scene.motion));
    inputs.useMotion = scene.useMotion;
    zyk::DebrisStep step;
    step.dt = n.dt;
    step.amount = n.amount;
    step.inertia = n.inertia;
    step.seed = n.seed;
    step.aspect = n.aspect;
    step.collide = n.collide;
    step.ground = n.ground;
    // Only a pointer is handed over, so n has to outlive the call to RunDebrisSimulation.
    step.material = &n.m;
    const zyk::RenderTarget* write[4] = {&targets_[0], &targets_[1], &targets_[2], &targets_[3]};
    zyk::RunDebrisSimulation(program_, write, inputs, step, quad_);
    State out(kN);
    std::vector<float> texels(kN * 4);
    for (int k = 0; k < 4; ++k) {
      // Each target is read through its own framebuffer. A texel is four floats, 16 bytes, so the
      // rows meet the default pack alignment without padding.
      glBindFramebuffer(GL_FRAMEBUFFER, targets_[k].framebuffer().id);
      glReadPixels(0, 0, kN, 1, GL_RGBA, GL_FLOAT, texels.data());
      for (int i = 0; i < kN; ++i) std::memcpy(reinterpret_cast<float*>(&out[i]) + 4 * k, &texels[i * 4], 16);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteTextures(static_cast<GLsizei>(made.size()), made.data());
    // OpenGL keeps an error until it is asked for, so this also catches one raised earlier, in an
    // upload or in the pass itself.
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    return out;
  }

  // Compares all 16 floats, each on its own, so one failure names every value that is off.
  static void ExpectPiece(const Piece& got, const Piece& want, float tolerance, const std::string& what) {
    const float* g = reinterpret_cast<const float*>(&got);
    const float* w = reinterpret_cast<const float*>(&want);
    // Must list the fields in the order they have in Piece, since entry c labels its c-th float.
    static const char* kNames[16] = {"x",    "y",  "vx",      "vy",    "life", "grav", "ang",  "spin",
                                     "size", "sd", "spawned", "lifeS", "z",    "vz",   "tilt", "tspd"};
    for (int c = 0; c < 16; ++c) {
      // The tolerance is absolute up to a magnitude of 1 and relative beyond it: with 2e-3, a
      // wanted 0.5 may be off by 0.002 and a wanted -4 by 0.008.
      const float tol = tolerance * std::max(1.0f, std::fabs(w[c]));
      EXPECT_TRUE(std::isfinite(g[c]) && std::fabs(g[c] - w[c]) <= tol)
          << what << ": " << kNames[c] << " got " << g[c] << ", want " << w[c];
    }
  }

  // A piece is alive only while its life is above 0. A life that is not a number fails the
  // comparison and counts as dead.
  static int Living(const State& s) {
    int n = 0;
    for (const Piece& p : s) n += p.life > 0.0f;
    return n;
  }

  ffglex::GlProgram program_;
  ffglex::ScreenQuad quad_;
  zyk::RenderTarget targets_[4];
};

// A living piece of the given material, gently falling, half-way through its life.
Piece Flying(float x, float y, float vx, float vy, const zyk::DebrisMaterial& m) {
  // Fields not set below, such as z, ang and spawned, keep the defaults of Piece; tests that need
  // other values overwrite them afterwards.
  Piece p;
  p.x = x;
  p.y = y;
  p.vx = vx;
  p.vy = vy;
  // Age is (1 - life) x mLife, so this piece has used up half of its material's mLife.
  p.life = 0.5f;
  p.grav = m.mG;
  p.size = 0.5f * (m.mSizeMin + m.mSizeMax);
  p.lifeS = 1.0f;
  p.spin = 2.0f;
  p.tspd = 1.0f;
  p.tilt = 0.4f;
  p.vz = 0.3f;
  return p;
}

TEST_F(DebrisSimulation, DeadPiecesAreBornOnAMovingEdgeAndFlaggedForOneFrame) {
  Scene scene;
  scene.field = BodyOnTheLeft;
  // Scaled to heights, x counts 0.5 x 16/9 x 1.6 = 1.42 and y counts 0.25 x 1.6 = 0.4, a speed of
  // about 1.48.
  scene.physics = [](float, float) { return Rgba{0.5f, 0.25f, 0, 0}; };  // well above 0.15 heights/s
  Numbers n;
  n.m = Row(kSolid);
  n.seed = zyk::DebrisSeed(1);
  const State first = Step(State(kN), scene, n);
  int born = 0, compared = 0;
  for (int i = 0; i < kN; ++i) {
    bool b;
    float margin;
    const Piece want = Birth(Piece(), scene, n, static_cast<float>(i), &b, &margin);
    // A small margin means that some birth condition was nearly a tie, where the GPU's rounding
    // may fairly decide the other way. Such pieces are left out rather than given a wider
    // tolerance.
    if (margin < 2e-3f) continue;
    ++compared;
    born += b;
    ExpectPiece(first[i], want, 2e-3f, "piece " + std::to_string(i));
    if (b) {
      // The accepted band reaches 0.65 of the blur's half width, 0.08125 to either side. At a
      // slope of 4 that is a blur between 0.175 and 0.825.
      EXPECT_NEAR(first[i].x, 0.5f, 0.125f * 0.65f + 1e-3f) << "born on the silhouette";
      EXPECT_GT(first[i].vx, 0.0f) << "popped outward and carried along";
    }
  }
  // Keeps the margin rule from emptying the test: most pieces must really have been compared, and
  // enough of them born.
  EXPECT_GT(compared, 80);
  ASSERT_GT(born, 10);

  n.seed = zyk::DebrisSeed(2);
  const State second = Step(first, scene, n);
  for (int i = 0; i < kN; ++i) {
    // Only pieces born in the first frame are followed; a dead one may be born in this second
    // frame and would then rightly carry the flag.
    if (first[i].spawned != 1.0f) continue;
    EXPECT_EQ(second[i].spawned, 0.0f) << "piece " << i << " keeps its flag one frame only";
    EXPECT_GT(second[i].life, 0.98f);
    // Starts from the GPU's own first frame, so its rounding there does not add to the difference
    // measured here.
    ExpectPiece(second[i], zdebris::Advance(first[i], scene, n, static_cast<float>(i)), 2e-3f,
                "second frame of piece " + std::to_string(i));
  }
}

TEST_F(DebrisSimulation, ASlowBodyGivesOnlyDripsFromItsUnderside) {
  // 0.05 x 16/9 x 1.6 = 0.142, just under the 0.15 that an ordinary birth needs, so only drips are
  // left.
  const auto slow = [](float, float) { return Rgba{0.05f, 0.0f, 0, 0}; };  // 0.142 heights/s
  // Wide blur rising with y: the body is above, its outward normal points down.
  const auto bodyAbove = [](float, float y) {
    return Rgba{1, 0.9f, std::clamp(0.5f + (y - 0.5f) * 4.0f, 0.0f, 1.0f), 1};
  };
  // The mirror image: the blur falls with y, so the outward normal points up and the edge is no
  // underside.
  const auto bodyBelow = [](float, float y) {
    return Rgba{1, 0.9f, std::clamp(0.5f - (y - 0.5f) * 4.0f, 0.0f, 1.0f), 1};
  };
  struct Case {
    const char* what;
    int row;
    zdebris::Field field;
    bool drips;
  };
  const Case cases[] = {{"solid under a slow body", kSolid, bodyAbove, false},
                        {"water under a slow body", kWater, bodyAbove, true},
                        {"water on top of a slow body", kWater, bodyBelow, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Scene scene;
    scene.physics = slow;
    scene.field = c.field;
    Numbers n;
    n.m = Row(c.row);
    int drips = 0;
    // Each frame starts from dead pieces again and differs only in its seed, which gives more
    // places and rolls to judge by.
    for (uint32_t frame = 1; frame <= 3; ++frame) {
      n.seed = zyk::DebrisSeed(frame);
      const State got = Step(State(kN), scene, n);
      for (int i = 0; i < kN; ++i) {
        bool b;
        float margin;
        const Piece want = Birth(Piece(), scene, n, static_cast<float>(i), &b, &margin);
        if (margin < 2e-3f) continue;
        ExpectPiece(got[i], want, 2e-3f, "piece " + std::to_string(i));
        // A drip does not take on the body's motion: it starts straight down at 0.05, though the
        // body moves sideways.
        if (got[i].life > 0) {
          ++drips;
          EXPECT_EQ(got[i].vx, 0.0f);
          EXPECT_FLOAT_EQ(got[i].vy, -0.05f);
          EXPECT_EQ(got[i].vz, 0.0f);
        }
      }
      // Counts all the pieces, including those skipped above for their margin: where drips are
      // ruled out, not one piece may live.
      if (!c.drips) {
        EXPECT_EQ(Living(got), 0);
      }
    }
    if (c.drips) {
      EXPECT_GT(drips, 0);
    }
  }
}

TEST_F(DebrisSimulation, BirthChanceIsCappedAt95Percent) {
  // Every place qualifies, so a piece is born exactly when its roll is below the cap.
  Scene scene;
  // A blur of 0.5 is the middle of the silhouette band, so the place a piece tries makes no
  // difference.
  scene.field = [](float, float) { return Rgba{0, 0, 0.5f, 1}; };
  scene.physics = [](float, float) { return Rgba{0.5f, 0, 0, 0}; };
  Numbers n;
  n.m = Row(kSandDust);  // mSpawn 3: 0.6 x 3 = 1.8 uncapped
  int aboveCap = 0;
  for (uint32_t frame = 1; frame <= 4; ++frame) {
    n.seed = zyk::DebrisSeed(frame);
    const State got = Step(State(kN), scene, n);
    for (int i = 0; i < kN; ++i) {
      // The roll depends only on the piece's index and the seed, so the test can work it out
      // without running the search.
      const float roll = H21(static_cast<float>(i), n.seed);
      if (std::fabs(roll - 0.95f) < 2e-3f) continue;
      aboveCap += roll > 0.95f;
      EXPECT_EQ(got[i].life > 0, roll < 0.95f) << "piece " << i << " roll " << roll;
    }
  }
  // Without such rolls the test would pass even if the chance were not capped at all.
  EXPECT_GT(aboveCap, 0) << "the frames must include rolls between 0.95 and 1";
}

// Each birth gate at its own value lets the piece be born ("below" rejects,
// so the value itself passes); one step under it none is. Every other
// condition holds everywhere, so a piece is born exactly when its roll is below
// the chance.
TEST_F(DebrisSimulation, BirthGatesPassAtTheirExactValues) {
  const float under = -1.0f;  // a value one float below the gate
  // Gives the next float down, the largest value that must still be rejected. Any value at or
  // below -1 would not move downwards.
  auto below = [&](float v) { return std::nextafter(v, under); };
  // 0.09375 x 1.6 rounds to 0.15 exactly in single precision.
  const float speedY = 0.09375f;
  ASSERT_EQ(speedY * 1.6f, 0.15f);
  struct Case {
    const char* what;
    float motion, alpha, velocityY;
    bool born;
  };
  // Each pair moves one gate and holds the other two at values that pass, so a missing birth can
  // be blamed on that gate alone.
  const Case cases[] = {
      {"motion history exactly 0.3", 0.3f, 1.0f, 0.5f, true},
      {"motion history under 0.3", below(0.3f), 1.0f, 0.5f, false},
      {"picture alpha exactly 0.6", 1.0f, 0.6f, 0.5f, true},
      {"picture alpha under 0.6", 1.0f, below(0.6f), 0.5f, false},
      {"body speed exactly 0.15 heights/s", 1.0f, 1.0f, speedY, true},
      {"body speed under 0.15 heights/s", 1.0f, 1.0f, below(speedY), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Scene scene;
    scene.useMotion = true;
    scene.field = [](float, float) { return Rgba{1, 0.9f, 0.5f, 1}; };  // on the silhouette everywhere
    scene.motion = [&](float, float) { return Rgba{c.motion, 0, 0, 0}; };
    scene.effect = [&](float, float) { return Rgba{c.alpha, c.alpha, c.alpha, c.alpha}; };
    // Moves along y only, so the speed is velocityY x 1.6 and the aspect ratio cannot disturb the
    // exact 0.15.
    scene.physics = [&](float, float) { return Rgba{0, c.velocityY, 0, 0}; };
    Numbers n;
    n.m = Row(kSolid);  // no drips
    n.seed = zyk::DebrisSeed(1);
    // Must match the chance used by the pass, cap included, because the expectation below is
    // decided by this number.
    const float chance = std::min(n.amount * 0.6f * n.m.mSpawn, 0.95f);
    const State got = Step(State(kN), scene, n);
    int rolledIn = 0;
    for (int i = 0; i < kN; ++i) {
      const float roll = H21(static_cast<float>(i), n.seed);
      if (std::fabs(roll - chance) < 2e-3f) continue;
      rolledIn += roll < chance;
      EXPECT_EQ(got[i].life > 0, c.born && roll < chance) << "piece " << i << " roll " << roll;
    }
    // Enough pieces must pass their roll; otherwise the cases without births would succeed through
    // bad rolls and not through the gate.
    EXPECT_GT(rolledIn, 10);
  }
}

// The search tries 24 places, k = 0..23, and no more. Only a small square
// around one piece's place k shows the picture; every other gate holds
// everywhere. The piece is one whose roll admits a birth and whose place k lies
// clear of its earlier places, so the square holds none of them.
TEST_F(DebrisSimulation, TheBirthSearchTriesExactly24Places) {
  // Must equal the grid size in UploadField, since the distances below are counted in its texels.
  constexpr float kW = 160.0f, kH = 90.0f;  // the crafted textures' grid
  // The place that piece i tries on its k-th attempt. It repeats the hashing of the search and has
  // to change with it; the birth position checked at the end confirms that the two agree.
  auto place = [](float i, float seed, int k) {
    const float fk = static_cast<float>(k);
    return std::array<float, 2>{H21(1.37f * i + fk, 1.1f * seed), H21(2.11f * fk + i, 1.7f * seed + 3.0f)};
  };
  // In texels of the grid, the larger of the two axis distances.
  auto apart = [&](const std::array<float, 2>& a, const std::array<float, 2>& b) {
    // Two places 0.02 apart in x and 0.05 apart in y are 3.2 and 4.5 texels apart, so the result
    // is 4.5.
    return std::max(std::fabs(a[0] - b[0]) * kW, std::fabs(a[1] - b[1]) * kH);
  };
  struct Case {
    const char* what;
    int k;
    bool born;
  };
  const Case cases[] = {{"only the 25th place shows the picture: no birth", 24, false},
                        {"only the 24th place shows the picture: born there", 23, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Numbers n;
    n.m = Row(kSolid);  // no drips
    const float chance = std::min(n.amount * 0.6f * n.m.mSpawn, 0.95f);
    int piece = -1;
    std::array<float, 2> target{};
    // The loop ends at the first piece found, so n.seed stays the seed of that frame and is used
    // for the draw below.
    for (uint32_t frame = 1; frame <= 8 && piece < 0; ++frame) {
      n.seed = zyk::DebrisSeed(frame);
      for (int i = 0; i < kN && piece < 0; ++i) {
        const float fi = static_cast<float>(i);
        if (!(H21(fi, n.seed) < chance - 2e-3f)) continue;
        const auto ck = place(fi, n.seed, c.k);
        // Keeps the square off the border: 0.05 is 8 texels in x and 4.5 in y, more than the 1.5
        // it reaches.
        if (ck[0] < 0.05f || ck[0] > 0.95f || ck[1] < 0.05f || ck[1] > 0.95f) continue;
        bool clear = true;
        // Opaque centres reach 1.5 texels and linear filtering spreads them by less than one more,
        // so a place 4 texels away on either axis sees none of the square.
        for (int j = 0; j < c.k; ++j) clear = clear && apart(place(fi, n.seed, j), ck) >= 4.0f;
        if (!clear) continue;
        piece = i;
        target = ck;
      }
    }
    ASSERT_GE(piece, 0) << "no piece with place " << c.k << " clear of the earlier ones";
    // The picture is opaque on the texel centres within 1.5 texels of the place,
    // so the place itself samples alpha 1 and a place 4 texels off samples 0.
    Scene scene;
    scene.field = [](float, float) { return Rgba{1, 0.9f, 0.5f, 1}; };  // on the silhouette everywhere
    scene.physics = [](float, float) { return Rgba{0.5f, 0.25f, 0, 0}; };
    scene.effect = [&](float x, float y) {
      const bool in = std::fabs(x - target[0]) * kW <= 1.5f && std::fabs(y - target[1]) * kH <= 1.5f;
      return in ? Rgba{1, 1, 1, 1} : Rgba{0, 0, 0, 0};
    };
    const State got = Step(State(kN), scene, n);
    bool born;
    float margin;
    const Piece want = Birth(Piece(), scene, n, static_cast<float>(piece), &born, &margin);
    // Checks the crafted scene first: if the formulas do not find the expected place either,
    // comparing the GPU would prove nothing.
    ASSERT_EQ(born, c.born) << "the formulas' own search";
    ASSERT_GE(margin, 2e-3f);
    // Only the chosen piece counts. Others may happen to hit the square with one of their own
    // places.
    EXPECT_EQ(got[piece].life > 0, c.born) << "piece " << piece;
    if (c.born) {
      EXPECT_NEAR(got[piece].x, target[0], 1e-5f);
      EXPECT_NEAR(got[piece].y, target[1], 1e-5f);
      EXPECT_EQ(got[piece].spawned, 1.0f);
    }
    ExpectPiece(got[piece], want, 2e-3f, "piece " + std::to_string(piece));
  }
}

TEST_F(DebrisSimulation, LivingPiecesFollowTheirFormulas) {
  // A body on the left at rest, the floor on; each piece shows one rule.
  Scene scene;
  scene.field = BodyOnTheLeft;
  struct Case {
    const char* what;
    int row;
    float collide, ground;
    Piece piece;
    std::function<void(const Piece& before, const Piece& after)> check;
  };
  // The inverse of age = (1 - life) x mLife: with a life span of 1.2 s, an age of 0.06 s gives a
  // life of 0.95.
  auto atAge = [](Piece p, float age, const zyk::DebrisMaterial& m) {
    p.life = 1.0f - age / m.mLife;
    return p;
  };
  const auto& solid = Row(kSolid);
  // At x = 0.45 the blur is 0.7, inside the body, and the piece is moving further in, so only a
  // contact can turn its vx positive.
  Piece inBody = Flying(0.45f, 0.6f, -0.3f, 0.0f, solid);
  // The floor lies at 0.03 and a piece rests half its size above it. For a size of 0.021 that is
  // 0.0405, so this one starts 0.001 too low and has to be lifted.
  Piece onFloor = Flying(0.7f, 0.03f + 0.5f * 0.021f - 0.001f, 0.2f, 0.0f, solid);
  Piece falling = Flying(0.7f, 0.02f, 0.0f, -1.0f, solid);
  // One frame of 1/60 s at speed 1 is about 0.017, which takes this piece from -0.195 past the
  // limit of -0.2.
  Piece leaving = Flying(0.7f, -0.195f, 0.0f, -1.0f, solid);
  // Without a wall the frame ends near 0.001 - 0.5 / 60 = -0.007, which is what the Collide 0 case
  // looks for.
  Piece wall = Flying(0.001f, 0.5f, -0.5f, 0.0f, solid);
  Piece rising = Flying(0.8f, 0.01f, 0.0f, 0.0f, Row(kGasFire));
  Piece topOut = Flying(0.8f, 1.349f, 0.0f, 1.0f, Row(kGasFire));
  Piece deep = inBody;
  deep.z = 0.3f;
  // The contact gates at their own values: age "above" 0.08 s, |z| "below" 0.28,
  // gravity "above" 0.05. Digital's life of 1.2 s makes (1 - 0.933333337) x 1.2
  // exactly 0.08 in single precision; one float less life is just over it.
  const auto& digital = Row(kDigital);
  Piece agedExactly = Flying(0.45f, 0.6f, -0.3f, 0.0f, digital);
  agedExactly.life = 0.933333337f;
  Piece agedJustOver = agedExactly;
  agedJustOver.life = std::nextafter(agedExactly.life, 0.0f);
  Piece atDepth = inBody;
  atDepth.z = 0.28f;
  Piece atNearDepth = inBody;
  atNearDepth.z = -0.28f;
  Piece justInDepth = inBody;
  justInDepth.z = std::nextafter(0.28f, 0.0f);
  Piece lightFalling = falling;
  lightFalling.grav = 0.05f;
  Piece justHeavyFalling = falling;
  justHeavyFalling.grav = std::nextafter(0.05f, 1.0f);
  const Case cases[] = {
      {"bounces off the body", kSolid, 1, 1, inBody,
       [](const Piece& b, const Piece& a) {
         EXPECT_GT(a.vx, 0.0f);
         // Turning the velocity is not enough: the piece must also end to the right of where plain
         // motion would take it, 0.45 - 0.3 / 60 = 0.445.
         EXPECT_GT(a.x, b.x + b.vx / 60.0f);
       }},
      {"too young to be pushed out", kSolid, 1, 1, atAge(inBody, 0.05f, solid),
       [](const Piece&, const Piece& a) { EXPECT_LT(a.vx, 0.0f); }},
      {"too deep to be pushed out", kSolid, 1, 1, deep, [](const Piece&, const Piece& a) { EXPECT_LT(a.vx, 0.0f); }},
      {"no body with Collide 0", kSolid, 0, 1, inBody, [](const Piece&, const Piece& a) { EXPECT_LT(a.vx, 0.0f); }},
      {"exactly 0.08 s old: not yet pushed out", kDigital, 1, 1, agedExactly,
       [](const Piece&, const Piece& a) { EXPECT_LT(a.vx, 0.0f); }},
      {"just over 0.08 s old: bounces", kDigital, 1, 1, agedJustOver,
       [](const Piece&, const Piece& a) { EXPECT_GT(a.vx, 0.0f); }},
      {"exactly 0.28 behind the body plane: not pushed out", kSolid, 1, 1, atDepth,
       [](const Piece&, const Piece& a) { EXPECT_LT(a.vx, 0.0f); }},
      {"exactly 0.28 in front of it: not pushed out", kSolid, 1, 1, atNearDepth,
       [](const Piece&, const Piece& a) { EXPECT_LT(a.vx, 0.0f); }},
      {"just within 0.28: bounces", kSolid, 1, 1, justInDepth,
       [](const Piece&, const Piece& a) { EXPECT_GT(a.vx, 0.0f); }},
      {"gravity exactly 0.05: no floor", kSolid, 1, 1, lightFalling,
       [](const Piece&, const Piece& a) { EXPECT_LT(a.vy, -0.9f); }},
      {"gravity just over 0.05: lands", kSolid, 1, 1, justHeavyFalling,
       [](const Piece&, const Piece& a) { EXPECT_GT(a.vy, 0.4f); }},
      {"settles on the floor", kSolid, 1, 1, onFloor,
       [](const Piece&, const Piece& a) {
         EXPECT_FLOAT_EQ(a.y, 0.03f + 0.5f * a.size);
         EXPECT_EQ(a.vy, 0.0f);
       }},
      {"bounces off the floor", kSolid, 1, 1, falling, [](const Piece&, const Piece& a) { EXPECT_GT(a.vy, 0.4f); }},
      {"no floor with Ground 0.5", kSolid, 1, 0.5f, falling,
       [](const Piece&, const Piece& a) { EXPECT_LT(a.vy, -1.0f); }},
      {"no floor with Collide 0", kSolid, 0, 1, falling, [](const Piece&, const Piece& a) { EXPECT_LT(a.vy, -1.0f); }},
      {"dies below -0.2", kSolid, 1, 0.5f, leaving, [](const Piece&, const Piece& a) { EXPECT_EQ(a.life, 0.0f); }},
      {"bounces off the left wall", kSolid, 1, 1, wall, [](const Piece&, const Piece& a) { EXPECT_GT(a.vx, 0.0f); }},
      {"no wall with Collide 0", kSolid, 0, 1, wall, [](const Piece&, const Piece& a) { EXPECT_LT(a.x, 0.0f); }},
      {"a rising piece never lands", kGasFire, 1, 1, rising,
       [](const Piece&, const Piece& a) { EXPECT_LT(a.y, 0.03f); }},
      {"a rising piece dies above 1.35", kGasFire, 1, 1, topOut,
       [](const Piece&, const Piece& a) { EXPECT_EQ(a.life, 0.0f); }},
  };
  State in(kN);
  // Case c is piece c, so there may be no more cases than kN.
  for (size_t c = 0; c < std::size(cases); ++c) in[c] = cases[c].piece;
  // One draw per case, with its material and contact values; each checks its own piece.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Numbers n;
    n.m = Row(c.row);
    n.collide = c.collide;
    n.ground = c.ground;
    n.amount = 0.002f;  // the dead pieces stay dead (no place qualifies anyway)
    const State got = Step(in, scene, n);
    // The index comes from the element's address, so c has to stay a reference into cases; a copy
    // would give a meaningless number.
    const int i = static_cast<int>(&c - cases);
    ExpectPiece(got[i], zdebris::Advance(in[i], scene, n, static_cast<float>(i)), 1e-4f, c.what);
    c.check(in[i], got[i]);
  }
}

TEST_F(DebrisSimulation, ASlowFloorBounceSettlesAndTheTiltLiesDown) {
  Scene scene;
  Numbers n;
  n.m = Row(kSolid);
  State s(kN);
  s[0] = Flying(0.5f, 0.3f, 0.1f, 0.0f, n.m);
  s[0].tilt = 2.8f;  // nearest multiple of pi: pi
  s[0].tspd = 0.0f;
  // Nearly fresh, because the 90 frames at 1/60 s take 1.5 s and the piece must still be alive at
  // the end.
  s[0].life = 0.99f;
  bool landed = false;
  for (int frame = 0; frame < 90; ++frame) {
    // Worked out before Step, which overwrites the state it starts from.
    const Piece want = zdebris::Advance(s[0], scene, n, 0.0f);
    s = Step(s, scene, n);
    ExpectPiece(s[0], want, 1e-3f, "frame " + std::to_string(frame));
    s[0] = want;  // keep following the formulas, not the driver's rounding
    landed = landed || s[0].y <= 0.03f + 0.5f * s[0].size + 1e-6f;
  }
  EXPECT_TRUE(landed);
  // By now s[0] holds the formulas' result, not the GPU's. These last checks hold for the GPU
  // through the comparison made in each frame.
  EXPECT_FLOAT_EQ(s[0].y, 0.03f + 0.5f * s[0].size);
  EXPECT_EQ(s[0].vy, 0.0f) << "settled";
  EXPECT_NEAR(s[0].tilt, 3.14159f, 1e-3f);
}

TEST_F(DebrisSimulation, OneLongFrameFollowsTheSamePathAsFourShortOnes) {
  Scene scene;  // no body, no births
  Numbers n;
  n.m = Row(kSolid);
  // Contacts are settled once per frame and so depend on its length; only free flight can be the
  // same for both ways of stepping.
  n.collide = 0.0f;
  State s(kN);
  for (int i = 0; i < 8; ++i) s[i] = Flying(0.1f + 0.1f * i, 0.8f, 0.3f - 0.1f * i, 0.5f - 0.2f * i, n.m);
  s[8] = Flying(0.5f, 0.5f, 0.0f, 0.0f, Row(kFragment));
  n.dt = 1.0f / 15.0f;
  const State once = Step(s, scene, n);
  n.dt = 1.0f / 60.0f;
  State quarter = s;
  // Four frames of 1/60 s cover the same 1/15 s. A plain Euler step would put the long frame in
  // another place, so the tight tolerances demand motion that does not depend on how the time is
  // divided.
  for (int k = 0; k < 4; ++k) quarter = Step(quarter, scene, n);
  for (int i = 0; i < 9; ++i) {
    SCOPED_TRACE(i);
    EXPECT_NEAR(once[i].x, quarter[i].x, 1e-5f);
    EXPECT_NEAR(once[i].y, quarter[i].y, 1e-5f);
    EXPECT_NEAR(once[i].vx, quarter[i].vx, 1e-4f);
    EXPECT_NEAR(once[i].vy, quarter[i].vy, 1e-4f);
    EXPECT_NEAR(once[i].life, quarter[i].life, 1e-5f);
  }
  // The shortest and longest frames stay finite and follow the formulas.
  for (float dt : {1.0f / 240.0f, 1.0f / 15.0f}) {
    n.dt = dt;
    const State got = Step(s, scene, n);
    for (int i = 0; i < 8; ++i) ExpectPiece(got[i], zdebris::Advance(s[i], scene, n, float(i)), 1e-4f, "dt step");
  }
}

TEST_F(DebrisSimulation, TheSeedRepeatsAfter9973Frames) {
  Scene scene;
  scene.field = BodyOnTheLeft;
  scene.physics = [](float, float) { return Rgba{0.5f, 0.25f, 0, 0}; };
  Numbers n;
  n.m = Row(kSolid);
  n.seed = zyk::DebrisSeed(1);
  const State a = Step(State(kN), scene, n);
  // 9974 is 1 + 9973, one full period after the first seed.
  n.seed = zyk::DebrisSeed(9974);
  const State b = Step(State(kN), scene, n);
  // Compares bits, not values within a tolerance: the same seed must repeat the same births
  // exactly.
  EXPECT_EQ(std::memcmp(a.data(), b.data(), sizeof(Piece) * kN), 0);
  // Two states without a living piece would be equal as well, so some births are required.
  EXPECT_GT(Living(a), 0);
}

TEST_F(DebrisSimulation, NotANumberKillsThePieceInsteadOfKeepingItForever) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  Numbers n;
  n.m = Row(kSolid);
  State s(kN);
  // Pieces 0 to 7 each get a bad value in a different field, piece 5 in two, so that a field left
  // unchecked shows up by its piece number.
  for (int i = 0; i < 8; ++i) s[i] = Flying(0.5f, 0.5f, 0.1f, 0.1f, n.m);
  s[0].x = nan;
  s[1].vy = inf;
  s[2].life = nan;
  s[3].size = nan;
  s[4].lifeS = inf;
  s[5].tilt = nan;
  s[5].z = -inf;
  s[6].spin = nan;
  s[7].grav = nan;
  // Births where the body velocity itself is not a number.
  Scene scene;
  scene.field = BodyOnTheLeft;
  // The silhouette offers places to be born, but a velocity that is not a number must neither
  // enter a new piece nor bring the eight killed ones back.
  scene.physics = [&](float, float) { return Rgba{nan, inf, 0, 0}; };
  // Each frame feeds on the last one's output, so a bad value that slipped through would be
  // carried on and found.
  for (int frame = 0; frame < 3; ++frame) {
    s = Step(s, scene, n);
    for (int i = 0; i < kN; ++i) {
      const float* v = reinterpret_cast<const float*>(&s[i]);
      for (int c = 0; c < 16; ++c) ASSERT_TRUE(std::isfinite(v[c])) << "piece " << i << " value " << c;
    }
    for (int i = 0; i < 8; ++i) EXPECT_EQ(s[i].life, 0.0f) << "piece " << i;
  }
}

}  // namespace
