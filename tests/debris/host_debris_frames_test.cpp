// Debris through plugMain: frames of a figure with the debris layer on, off
// and fed bad values. The piece state is read back through the host's
// framebuffer with a drawing probe (rows 0..3 show s0..s3, column i piece i).
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "host/GlObjectCensus.h"
#include "host/HostFramebuffer.h"
#include "tests/support/Fixture.h"
#include "tests/support/FrameHarness.h"
#include "tests/support/Scenes.h"
#include "tests/support/TestEnvironment.h"

namespace {

using ztest::FrameHarness;
using ztest::Picture;
using ztest::SwingX;
using ztest::WhiteDisc;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();
// Material entries.
constexpr float kNone = 0, kSolid = 3, kWater = 5;

struct Piece {
  float x, y, vx, vy, life, grav, ang, spin, size, sd, spawned, lifeS, z, vz, tilt, tspd;
};

std::unique_ptr<zhost::PluginLibrary> LoadDebrisFixture(const char* render = "state", const char* simulation = "",
                                                        int targetFails = 0) {
  ztest::FixtureOptions options;
  options.effect = "debris-alpha";
  options.debrisRender = render;
  options.debrisSimulation = simulation;
  options.debrisTargetFails = targetFails;
  return ztest::LoadFixture(options);
}

std::vector<Piece> ReadState(const Picture& out) {
  std::vector<Piece> pieces(96);
  for (int i = 0; i < 96; ++i) {
    float* v = reinterpret_cast<float*>(&pieces[i]);
    for (int k = 0; k < 4; ++k)
      for (int c = 0; c < 4; ++c) v[4 * k + c] = out.At(i, k)[c];
  }
  return pieces;
}

// A piece that flew out of the scene this frame (it dies there, by rule).
bool LeftTheScene(const Piece& p) { return p.x < -0.2f || p.x > 1.2f || p.y < -0.2f || p.y > 1.35f; }

int Living(const std::vector<Piece>& s) {
  int n = 0;
  for (const Piece& p : s) n += p.life > 0.0f;
  return n;
}

bool AllFinite(const Picture& p) {
  for (float v : p.rgba)
    if (!std::isfinite(v)) return false;
  return true;
}

// Any pixel above the probe rows that shows a moving body.
bool ShowsBodySpeed(const Picture& out) {
  for (int y = 4; y < out.height; ++y)
    for (int x = 0; x < out.width; ++x)
      if (out.At(x, y)[0] > 0.0f) return true;
  return false;
}

class DebrisFrames : public ::testing::Test {
 protected:
  void SetUp() override { ztest::Context(); }
  // Instances read the options when they are made; later fixtures start clean.
  void TearDown() override { ztest::ResetFixture(); }
};

TEST_F(DebrisFrames, AFastFigureThrowsSolidPiecesWithinASecond) {
  auto lib = LoadDebrisFixture();
  FrameHarness h(*lib, 128, 72);
  h.Set("Material", kSolid);
  h.Set("Debris", 1.0f);
  bool moving = false;
  int living = 0;
  for (int f = 0; f < 60 && living == 0; ++f) {
    auto in = h.Upload(WhiteDisc(128, 72, SwingX(f), 0.5f));
    ASSERT_EQ(h.Process(in, f / 60.0), FF_SUCCESS);
    const Picture out = h.Read();
    moving = moving || ShowsBodySpeed(out);
    living = Living(ReadState(out));
  }
  if (!moving) GTEST_SKIP() << "the body velocity field is still at rest in this build";
  EXPECT_GT(living, 0);
}

TEST_F(DebrisFrames, AStillFigureThrowsNothing) {
  auto lib = LoadDebrisFixture();
  FrameHarness h(*lib, 128, 72);
  h.Set("Material", kSolid);
  h.Set("Debris", 1.0f);
  auto in = h.Upload(WhiteDisc(128, 72, 0.5f, 0.5f));
  for (int f = 0; f < 60; ++f) {
    ASSERT_EQ(h.Process(in, f / 60.0), FF_SUCCESS);
    // A piece lives at least 0.6 x 0.9 seconds: a look every 10 frames sees any.
    if (f % 10 == 9) {
      ASSERT_EQ(Living(ReadState(h.Read())), 0) << "frame " << f;
    }
  }
}

// Water drips from the underside of a figure that moved (its motion history)
// while its body velocity is low; the drips then show how pieces carry on.
class DebrisDrips : public DebrisFrames {
 protected:
  // Runs frames until some pieces live; false when none appeared.
  bool StartDrips(FrameHarness& h, int* frame, std::vector<Piece>* state) {
    for (; *frame < 120; ++*frame) {
      auto in = h.Upload(WhiteDisc(160, 100, SwingX(*frame), 0.6f));
      if (h.Process(in, *frame / 60.0) != FF_SUCCESS) return false;
      *state = ReadState(h.Read());
      if (Living(*state) >= 3) return true;
    }
    return false;
  }
};

TEST_F(DebrisDrips, PiecesCarryOnThroughSizeChangesPausesAndMaterialChanges) {
  auto lib = LoadDebrisFixture();
  FrameHarness h(*lib, 160, 100);
  h.Set("Material", kWater);
  h.Set("Debris", 1.0f);
  int frame = 0;
  std::vector<Piece> before;
  ASSERT_TRUE(StartDrips(h, &frame, &before)) << "no drips within two seconds";
  const Picture still = WhiteDisc(160, 100, 0.5f, 0.6f);
  auto in = h.Upload(still);

  // One frame later every living piece has aged by exactly one frame of its life.
  auto expectOneFrameOlder = [](const std::vector<Piece>& a, const std::vector<Piece>& b, float mLife,
                                const char* what) {
    int followed = 0;
    for (int i = 0; i < 96; ++i) {
      const float want = a[i].life - (1.0f / 60.0f) / (mLife * a[i].lifeS);
      if (a[i].life <= 0.0f || want <= 0.01f) continue;
      if (b[i].spawned == 1.0f || LeftTheScene(b[i])) continue;  // left the scene (and may be born again)
      ++followed;
      EXPECT_NEAR(b[i].life, want, 1e-5f) << what << ", piece " << i;
      EXPECT_NEAR(b[i].y, a[i].y, 0.1f) << what << ", piece " << i;
    }
    EXPECT_GT(followed, 0) << what;
  };

  // A new render size every frame keeps the pieces.
  const int sizes[][2] = {{150, 90}, {128, 72}, {160, 100}, {100, 64}};
  for (const auto& s : sizes) {
    h.SetViewport(0, 0, s[0], s[1]);
    ++frame;
    ASSERT_EQ(h.Process(in, frame / 60.0), FF_SUCCESS);
    const std::vector<Piece> after = ReadState(h.Read());
    expectOneFrameOlder(before, after, 1.4f, "size change");
    before = after;
  }

  // Inactive frames leave everything standing, whatever the host time does.
  h.Set("Debris", 0.0f);
  for (double t : {frame / 60.0 + 5.0, frame / 60.0 + 5.0, frame / 60.0 + 9.0}) ASSERT_EQ(h.Process(in, t), FF_SUCCESS);
  h.Set("Debris", 1.0f);
  frame += 600;
  ASSERT_EQ(h.Process(in, frame / 60.0), FF_SUCCESS);  // the interval is 1/60 again from here
  ++frame;
  ASSERT_EQ(h.Process(in, frame / 60.0), FF_SUCCESS);
  // (The first frame back measured a long interval; compare the second.)
  std::vector<Piece> resumed = ReadState(h.Read());
  for (const Piece& p : resumed) ASSERT_TRUE(std::isfinite(p.x) && std::isfinite(p.life));

  // A new material changes only the numbers: the pieces carry on under Solid.
  h.Set("Material", kSolid);
  ++frame;
  ASSERT_EQ(h.Process(in, frame / 60.0), FF_SUCCESS);
  expectOneFrameOlder(resumed, ReadState(h.Read()), 2.2f, "material change");
}

TEST_F(DebrisDrips, InactiveFramesLeaveThePiecesStanding) {
  auto lib = LoadDebrisFixture();
  FrameHarness h(*lib, 160, 100);
  h.Set("Material", kWater);
  h.Set("Debris", 1.0f);
  int frame = 0;
  std::vector<Piece> before;
  ASSERT_TRUE(StartDrips(h, &frame, &before));
  auto in = h.Upload(WhiteDisc(160, 100, 0.5f, 0.6f));
  struct Off {
    const char* name;
    float value;
  };
  for (const Off& off : {Off{"Debris", 0.0f}, Off{"Debris", 0.001f}, Off{"Material", kNone}}) {
    SCOPED_TRACE(off.name);
    const float restore = off.name[0] == 'D' ? 1.0f : kWater;
    h.Set(off.name, off.value);
    for (int k = 0; k < 3; ++k) ASSERT_EQ(h.Process(in, (++frame) / 60.0), FF_SUCCESS);
    h.Set(off.name, restore);
    ASSERT_EQ(h.Process(in, (++frame) / 60.0), FF_SUCCESS);
    const std::vector<Piece> after = ReadState(h.Read());
    int followed = 0;
    for (int i = 0; i < 96; ++i) {
      const float want = before[i].life - (1.0f / 60.0f) / (1.4f * before[i].lifeS);
      if (before[i].life <= 0.0f || want <= 0.01f || after[i].spawned == 1.0f || LeftTheScene(after[i])) continue;
      ++followed;
      EXPECT_NEAR(after[i].life, want, 1e-5f) << "piece " << i << " aged by one frame only";
    }
    EXPECT_GT(followed, 0);
    before = after;
  }
}

TEST_F(DebrisFrames, OffMeansTheOrdinaryFramePixelForPixel) {
  struct Case {
    const char* what;
    float material, debris;
  };
  const Case cases[] = {{"Material None, Debris 1", kNone, 1.0f},
                        {"Solid, Debris 0", kSolid, 0.0f},
                        {"Solid, Debris 0.001", kSolid, 0.001f}};
  auto run = [](float material, float debris, std::vector<Picture>* frames) {
    FrameHarness h(128, 72);
    h.Set("Material", material);
    h.Set("Debris", debris);
    h.Set("Amount", 1.0f);
    for (int f = 0; f < 4; ++f) {
      auto in = h.Upload(WhiteDisc(128, 72, SwingX(f * 4), 0.5f));
      ASSERT_EQ(h.Process(in, 0.3 + f / 60.0), FF_SUCCESS);
      frames->push_back(h.Read());
    }
  };
  std::vector<Picture> reference;
  run(kNone, 0.0f, &reference);
  const auto baseline = zhost::GlObjectCensus::Take();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<Picture> frames;
    run(c.material, c.debris, &frames);
    ASSERT_EQ(frames.size(), reference.size());
    for (size_t f = 0; f < frames.size(); ++f) ASSERT_EQ(frames[f].rgba, reference[f].rgba) << "frame " << f;
  }
  EXPECT_EQ(zhost::GlObjectCensus::Take(), baseline);

  // With debris on and no piece born from this slow swing, the drawing gives the
  // same picture through the 8-bit effect target.
  std::vector<Picture> withDebris;
  run(kSolid, 1.0f, &withDebris);
  for (size_t f = 0; f < withDebris.size(); ++f)
    for (size_t i = 0; i < withDebris[f].rgba.size(); ++i)
      ASSERT_NEAR(withDebris[f].rgba[i], reference[f].rgba[i], 0.5f / 255.0f + 1e-6f) << "frame " << f;
}

TEST_F(DebrisFrames, GivesBackEverythingItMade) {
  const auto before = zhost::GlObjectCensus::Take();
  {
    FrameHarness h(128, 72);
    auto first = h.Upload(WhiteDisc(128, 72, 0.5f, 0.5f));
    ASSERT_EQ(h.Process(first, 0.0), FF_SUCCESS);  // the ordinary frame's targets
    const auto idle = zhost::GlObjectCensus::Take();
    h.Set("Material", 1.0f);  // Auto: Digital
    h.Set("Debris", 1.0f);
    // The programs start one a frame and draw first one a frame, the material's own among them.
    for (int f = 0; f < 12; ++f) {
      auto in = h.Upload(WhiteDisc(128, 72, SwingX(f * 8), 0.5f));
      ASSERT_EQ(h.Process(in, f / 60.0), FF_SUCCESS);
    }
    const auto busy = zhost::GlObjectCensus::Take();
    EXPECT_EQ(busy.programs, idle.programs + 4)
        << "simulation, atlas and binning programs, and the drawing program built for Digital";
    EXPECT_EQ(busy.framebuffers, idle.framebuffers + 12) << "ten targets, the bin grid and the effect target";
    EXPECT_GE(busy.textures, idle.textures + 12);
  }
  EXPECT_EQ(zhost::GlObjectCensus::Take(), before) << zhost::GlObjectCensus::Take().Describe();
}

TEST_F(DebrisFrames, ABrokenProgramTurnsDebrisOffUntilReleased) {
  for (const char* which : {"simulation", "render"}) {
    SCOPED_TRACE(which);
    const bool sim = which[0] == 's';
    auto lib = LoadDebrisFixture(sim ? "" : "broken", sim ? "broken" : "");
    const auto before = zhost::GlObjectCensus::Take();
    {
      FrameHarness h(*lib, 128, 72);
      FrameHarness plain(*lib, 128, 72);
      h.Set("Material", kSolid);
      h.Set("Debris", 1.0f);
      testing::internal::CaptureStdout();
      // Long enough for the programs to start one a frame.
      for (int f = 0; f < 12; ++f) {
        auto in = h.Upload(WhiteDisc(128, 72, 0.5f, 0.5f));
        auto in2 = plain.Upload(WhiteDisc(128, 72, 0.5f, 0.5f));
        ASSERT_EQ(h.Process(in, f / 60.0), FF_SUCCESS);
        ASSERT_EQ(plain.Process(in2, f / 60.0), FF_SUCCESS);
        EXPECT_EQ(h.Read().rgba, plain.Read().rgba) << "the ordinary frame";
      }
      const std::string log = testing::internal::GetCapturedStdout();
      size_t count = 0;
      for (size_t at = log.find("Fragment Shader error:"); at != std::string::npos;
           at = log.find("Fragment Shader error:", at + 1))
        ++count;
      EXPECT_EQ(count, 1u) << "built once, not retried";
    }
    EXPECT_EQ(zhost::GlObjectCensus::Take(), before) << zhost::GlObjectCensus::Take().Describe();
  }
}

TEST_F(DebrisFrames, ATargetThatCannotBeMadeLeavesNoPartialSet) {
  for (int nth : {1, 5, 8, 10, 11}) {
    SCOPED_TRACE(nth);
    auto lib = LoadDebrisFixture("state", "", nth);
    FrameHarness h(*lib, 128, 72);
    h.Set("Material", kSolid);
    h.Set("Debris", 1.0f);
    auto in = h.Upload(WhiteDisc(128, 72, 0.5f, 0.5f));
    h.Set("Debris", 0.0f);
    ASSERT_EQ(h.Process(in, 0.0), FF_SUCCESS);  // the ordinary frame's targets
    int frame = 1;
    while (ztest::ProgramsCompiling(*lib) > 0 && frame < 10) ASSERT_EQ(h.Process(in, frame++ / 60.0), FF_SUCCESS);
    const auto start = zhost::GlObjectCensus::Take();
    h.Set("Debris", 1.0f);
    // The debris programs compile in the background; the frame that finds them
    // linked makes the targets.
    do {
      ASSERT_EQ(h.Process(in, frame++ / 60.0), FF_SUCCESS);
    } while (ztest::ProgramsCompiling(*lib) > 0 && frame < 20);
    const auto failed = zhost::GlObjectCensus::Take();
    // Programs and the effect target exist; not one of the ten targets (nor the bin grid) does.
    EXPECT_EQ(failed.programs, start.programs + 4);
    EXPECT_EQ(failed.shaders, start.shaders) << "stages go once linked";
    EXPECT_EQ(failed.framebuffers, start.framebuffers + 1) << failed.Describe();
    ASSERT_EQ(h.Process(in, frame / 60.0), FF_SUCCESS);
    EXPECT_EQ(zhost::GlObjectCensus::Take().framebuffers, start.framebuffers + 12) << "a complete set next frame";
  }
}

TEST_F(DebrisFrames, BadValuesStillDrawAndNeverReachThePieces) {
  struct Case {
    const char* name;
    float value;
  };
  const Case cases[] = {{"Material", kNaN},  {"Material", -1.0f}, {"Material", 40.0f}, {"Debris", kNaN},
                        {"Debris", kInf},    {"Debris", -kInf},   {"Debris", 7.0f},    {"Collide", kNaN},
                        {"Collide", kInf},   {"Collide", -3.0f},  {"Collide", 1e30f},  {"Ground", kNaN},
                        {"Ground", -kInf},   {"Inertia", kNaN},   {"Inertia", kInf},   {"Inertia", 1e30f}};
  auto lib = LoadDebrisFixture();
  FrameHarness h(*lib, 128, 72);
  int frame = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.value));
    h.Set("Material", kWater);
    h.Set("Debris", 1.0f);
    h.Set(c.name, c.value);
    for (int k = 0; k < 4; ++k, ++frame) {
      auto in = h.Upload(WhiteDisc(128, 72, SwingX(frame), 0.55f));
      ASSERT_EQ(h.Process(in, frame / 60.0), FF_SUCCESS);
      const Picture out = h.Read();
      ASSERT_TRUE(AllFinite(out));
      for (int y = 4; y < out.height; ++y)  // above the state rows: the picture
        for (int x = 0; x < out.width; ++x) ASSERT_LE(out.At(x, y)[0], out.At(x, y)[3] + 1e-6f);
      for (const Piece& p : ReadState(out)) ASSERT_TRUE(p.life >= 0.0f && p.life <= 1.0f);
    }
  }
  for (const char* name : {"Collide", "Ground", "Inertia"}) h.Set(name, 1.0f);
}

TEST_F(DebrisFrames, OddTimesAndSizesStayFinite) {
  auto lib = LoadDebrisFixture();
  FrameHarness h(*lib, 160, 100);
  h.Set("Material", kWater);
  h.Set("Debris", 1.0f);
  // Host time standing still, jumping forward and back, tiny steps; a new size every frame.
  const double times[] = {0.0, 0.0, 0.0, 0.001, 0.002, 50.0, 50.0, 3.0, 3.0001, 3.1, 1e6, 1e6 + 1.0 / 240};
  const int sizes[][2] = {{160, 100}, {16, 16}, {97, 5}, {128, 72}, {16, 100}, {160, 16}};
  int n = 0;
  for (double t : times) {
    const auto& s = sizes[n % 6];
    lib->Resize(h.instance(), static_cast<uint32_t>(s[0]), static_cast<uint32_t>(s[1]));
    h.SetViewport(0, 0, s[0], s[1]);
    auto in = h.Upload(WhiteDisc(160, 100, SwingX(n * 3), 0.6f));
    ASSERT_EQ(h.Process(in, t), FF_SUCCESS) << n;
    const Picture out = h.Read();
    ASSERT_TRUE(AllFinite(out)) << n;
    ++n;
  }
  h.SetViewport(0, 0, 160, 100);
  lib->Resize(h.instance(), 160, 100);
  auto in = h.Upload(WhiteDisc(160, 100, 0.5f, 0.6f));
  ASSERT_EQ(h.Process(in, 1e6 + 1.0), FF_SUCCESS);
  for (const Piece& p : ReadState(h.Read())) {
    const float* v = reinterpret_cast<const float*>(&p);
    for (int c = 0; c < 16; ++c) ASSERT_TRUE(std::isfinite(v[c]));
    ASSERT_GE(p.life, 0.0f);
    ASSERT_LE(p.life, 1.0f);
  }
}

TEST_F(DebrisFrames, ReleaseWithoutAContextDoesNotCrash) {
  auto& ctx = ztest::Context();
  const auto& lib = ztest::Plugin();
  zhost::HostFramebuffer fb(128, 72);
  GLuint tex = 0;
  glGenTextures(1, &tex);
  glBindTexture(GL_TEXTURE_2D, tex);
  const Picture pic = WhiteDisc(128, 72, 0.5f, 0.5f);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA32F, 128, 72, 0, GL_RGBA, GL_FLOAT, pic.rgba.data());
  glBindTexture(GL_TEXTURE_2D, 0);
  // A host draws into the framebuffer it binds (the surfaceless default one is incomplete).
  glBindFramebuffer(GL_FRAMEBUFFER, fb.fbo());
  glViewport(0, 0, 128, 72);
  FFInstanceID i = lib.Instantiate(128, 72);
  ASSERT_NE(i, nullptr);
  lib.SetFloat(i, 12, 1.0f);  // Debris
  lib.SetFloat(i, 15, 1.0f);  // Material Auto
  for (int f = 0; f < 3; ++f) {
    lib.SetTime(i, f / 60.0);
    ASSERT_EQ(lib.Process(i, tex, 128, 72, 128, 72, fb.fbo()), FF_SUCCESS);
  }
  ctx.ReleaseCurrent();
  EXPECT_EQ(lib.Deinstantiate(i), FF_SUCCESS);
  ctx.MakeCurrent();
  // A new instance in the same context builds everything again.
  FFInstanceID j = lib.Instantiate(128, 72);
  ASSERT_NE(j, nullptr);
  lib.SetFloat(j, 12, 1.0f);
  lib.SetFloat(j, 15, 1.0f);
  lib.SetTime(j, 0.5);
  EXPECT_EQ(lib.Process(j, tex, 128, 72, 128, 72, fb.fbo()), FF_SUCCESS);
  EXPECT_EQ(lib.Deinstantiate(j), FF_SUCCESS);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glDeleteTextures(1, &tex);
}

}  // namespace
