// No frame waits for the shader compiler: over a sweep that turns every knob
// whose change builds a program, the plug-in never asks a shader or program
// built inside a frame for its status or log, nor binds it, before the driver
// reported it complete; and once everything is built the frames are the frames
// of a run whose programs were all ready from the start.
//
// The waits are counted by wrapping GLEW's entry points, which the plug-in and
// this test share (one libGLEW in the process), after the plug-in loaded them.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "host/GlObjectCensus.h"
#include "tests/support/Fixture.h"
#include "tests/support/FrameHarness.h"

namespace {

using ztest::FrameHarness;
using ztest::Picture;

constexpr GLenum kCompletionStatus = 0x91B1;

// Which objects were made while the wrappers were in, which the driver said
// are complete, and how often one was used before that.
struct WaitLog {
  std::set<GLuint> shaders, programs, completeShaders, completePrograms;
  int waits = 0;
  std::vector<std::string> what;
  void Wait(const char* call, GLuint name) {
    ++waits;
    if (what.size() < 10) what.push_back(std::string(call) + " " + std::to_string(name));
  }
};
WaitLog g_log;

PFNGLCREATESHADERPROC g_createShader;
PFNGLCREATEPROGRAMPROC g_createProgram;
PFNGLGETSHADERIVPROC g_getShaderiv;
PFNGLGETPROGRAMIVPROC g_getProgramiv;
PFNGLGETSHADERINFOLOGPROC g_getShaderInfoLog;
PFNGLGETPROGRAMINFOLOGPROC g_getProgramInfoLog;
PFNGLUSEPROGRAMPROC g_useProgram;

bool ShaderPending(GLuint s) { return g_log.shaders.count(s) && !g_log.completeShaders.count(s); }
bool ProgramPending(GLuint p) { return g_log.programs.count(p) && !g_log.completePrograms.count(p); }

GLuint GLAPIENTRY CreateShader(GLenum type) {
  const GLuint s = g_createShader(type);
  g_log.shaders.insert(s);
  g_log.completeShaders.erase(s);
  return s;
}
GLuint GLAPIENTRY CreateProgram() {
  const GLuint p = g_createProgram();
  g_log.programs.insert(p);
  g_log.completePrograms.erase(p);
  return p;
}
void GLAPIENTRY GetShaderiv(GLuint s, GLenum pname, GLint* v) {
  if (pname != kCompletionStatus && ShaderPending(s)) g_log.Wait("glGetShaderiv", s);
  g_getShaderiv(s, pname, v);
  if (pname == kCompletionStatus && *v == GL_TRUE) g_log.completeShaders.insert(s);
}
void GLAPIENTRY GetProgramiv(GLuint p, GLenum pname, GLint* v) {
  if (pname != kCompletionStatus && ProgramPending(p)) g_log.Wait("glGetProgramiv", p);
  g_getProgramiv(p, pname, v);
  if (pname == kCompletionStatus && *v == GL_TRUE) g_log.completePrograms.insert(p);
}
void GLAPIENTRY GetShaderInfoLog(GLuint s, GLsizei n, GLsizei* len, GLchar* log) {
  if (ShaderPending(s)) g_log.Wait("glGetShaderInfoLog", s);
  g_getShaderInfoLog(s, n, len, log);
}
void GLAPIENTRY GetProgramInfoLog(GLuint p, GLsizei n, GLsizei* len, GLchar* log) {
  if (ProgramPending(p)) g_log.Wait("glGetProgramInfoLog", p);
  g_getProgramInfoLog(p, n, len, log);
}
void GLAPIENTRY UseProgram(GLuint p) {
  if (p && ProgramPending(p)) g_log.Wait("glUseProgram", p);
  g_useProgram(p);
}

// Counts waits from construction to destruction.
class WaitCounter {
 public:
  WaitCounter() {
    g_log = WaitLog();
    g_createShader = std::exchange(__glewCreateShader, &CreateShader);
    g_createProgram = std::exchange(__glewCreateProgram, &CreateProgram);
    g_getShaderiv = std::exchange(__glewGetShaderiv, &GetShaderiv);
    g_getProgramiv = std::exchange(__glewGetProgramiv, &GetProgramiv);
    g_getShaderInfoLog = std::exchange(__glewGetShaderInfoLog, &GetShaderInfoLog);
    g_getProgramInfoLog = std::exchange(__glewGetProgramInfoLog, &GetProgramInfoLog);
    g_useProgram = std::exchange(__glewUseProgram, &UseProgram);
  }
  ~WaitCounter() {
    __glewCreateShader = g_createShader;
    __glewCreateProgram = g_createProgram;
    __glewGetShaderiv = g_getShaderiv;
    __glewGetProgramiv = g_getProgramiv;
    __glewGetShaderInfoLog = g_getShaderInfoLog;
    __glewGetProgramInfoLog = g_getProgramInfoLog;
    __glewUseProgram = g_useProgram;
  }
  WaitCounter(const WaitCounter&) = delete;
  WaitCounter& operator=(const WaitCounter&) = delete;
  int waits() const { return g_log.waits; }
  int programsMade() const { return static_cast<int>(g_log.programs.size()); }
  std::string Describe() const {
    std::string s;
    for (const std::string& w : g_log.what) s += w + "; ";
    return s;
  }
};

// A keyed disc swinging on transparency: a subject for the mask, motion and debris.
Picture Swinging(int w, int h, int frame) {
  const float cx = 0.5f + 0.3f * std::sin(0.3f * static_cast<float>(frame));
  return Picture::Make(w, h, [&](int x, int y, float* o) {
    const float dx = ((x + 0.5f) / w - cx) * w / h, dy = (y + 0.5f) / h - 0.5f;
    const bool body = dx * dx + dy * dy < 0.07f;
    const float g = 0.35f + 0.5f * static_cast<float>((x / 2 + y / 3) % 2);
    o[0] = body ? g : 0.0f;
    o[1] = body ? g * 0.8f : 0.0f;
    o[2] = body ? g * 0.6f : 0.0f;
    o[3] = body ? 1.0f : 0.0f;
  });
}

using Settings = std::vector<std::pair<const char*, float>>;

// Material labels: 0 None, 3 Solid, 7 Gas Fire, 11 Digital. Render_Scale: 0 Auto, 2 75%, 3 50%.
// Gain gates the fixture's volume look.
const std::vector<Settings>& Sweep() {
  static const std::vector<Settings> sweep = {
      {{"Scope", 1.0f}, {"Debris", 1.0f}},
      {{"Studio_3D", 1.0f}},
      {{"Inertia", 0.0f}},
      {{"Gain", 0.0f}},
      {{"Motion_Mode", 1.0f}},
      {{"Motion", 0.0f}},
      {{"Render_Scale", 3.0f}},
      {{"Material", 3.0f}},
      {{"Material", 11.0f}},
      {{"Material", 7.0f}},
      {{"Edge_Smooth", 0.0f}},
      {{"Scope", 0.0f}},
      {{"Studio_3D", 0.0f}},
      {{"Render_Scale", 0.0f}},
      {{"Inertia", 2.0f}},
      {{"Gain", 1.0f}},
      {{"Motion", 1.0f}},
      {{"Motion_Mode", 0.0f}},
      {{"Scope", 1.0f}},
      {{"Edge_Smooth", 0.5f}},
      {{"Material", 0.0f}},
      // Every knob at once, a new combination each frame.
      {{"Studio_3D", 1.0f}, {"Inertia", 0.0f}, {"Gain", 0.0f}, {"Motion_Mode", 1.0f}, {"Material", 9.0f}},
      {{"Studio_3D", 0.0f}, {"Inertia", 1.0f}, {"Gain", 1.0f}, {"Motion_Mode", 0.0f}, {"Render_Scale", 2.0f}},
      {{"Studio_3D", 1.0f}, {"Inertia", 0.0f}, {"Gain", 1.0f}, {"Motion_Mode", 1.0f}, {"Material", 4.0f}},
      {{"Studio_3D", 0.0f}, {"Inertia", 0.0f}, {"Gain", 0.0f}, {"Motion", 0.0f}, {"Render_Scale", 3.0f}},
      // The settings the last frames are drawn with: no debris, no reveal
      // (their histories depend on when their programs became ready).
      {{"Studio_3D", 1.0f}, {"Inertia", 2.0f}, {"Gain", 1.0f}, {"Motion_Mode", 0.0f}, {"Motion", 1.0f},
       {"Material", 0.0f}, {"Render_Scale", 3.0f}, {"Edge_Smooth", 0.8f}},
  };
  return sweep;
}

// Frames after each turn; the "every knob at once" turns get one frame each.
int FramesAfter(size_t turn) { return turn >= 21 && turn <= 24 ? 1 : 3; }

constexpr int kW = 96, kH = 54;
constexpr int kCompared = 2;

struct SweepRun {
  std::vector<Picture> last;
  int waits = -1;
  int programsMade = 0;
  std::string waitsSeen;
};

// The "volume" effect with the Studio 3D look and its Volume 3D gated on Gain.
ztest::FixtureOptions StudioVolumeFixture() {
  ztest::FixtureOptions options;
  options.effect = "volume";
  options.studio = true;
  options.volumeGate = true;
  return options;
}

// countWaits: wrap the entry points once the instance exists.
SweepRun RunSweep(bool readyFromStart, bool countWaits) {
  ztest::FixtureOptions options = StudioVolumeFixture();
  options.compileAtOnce = readyFromStart;
  auto lib = ztest::LoadFixture(options);
  SweepRun run;
  {
    FrameHarness h(*lib, kW, kH);
    ztest::ResetFixture();
    EXPECT_TRUE(h.ok());
    std::unique_ptr<WaitCounter> counter;
    if (countWaits) counter = std::make_unique<WaitCounter>();
    int frame = 0;
    const auto& sweep = Sweep();
    for (size_t t = 0; t < sweep.size(); ++t) {
      for (const auto& s : sweep[t]) h.Set(s.first, s.second);
      const int frames = t + 1 == sweep.size() ? 8 : FramesAfter(t);
      for (int f = 0; f < frames; ++f, ++frame) {
        auto in = h.Upload(Swinging(kW, kH, frame));
        EXPECT_EQ(h.Process(in, 1.0 + frame / 60.0), FF_SUCCESS) << "frame " << frame;
        if (t + 1 == sweep.size() && f >= frames - kCompared) run.last.push_back(h.Read());
      }
    }
    if (counter) {
      run.waits = counter->waits();
      run.programsMade = counter->programsMade();
      run.waitsSeen = counter->Describe();
    }
  }
  return run;
}

TEST(CompileWaits, NoFrameWaitsAndTheLastFramesMatchProgramsReadyFromTheStart) {
  const SweepRun ready = RunSweep(true, false);
  const SweepRun sweep = RunSweep(false, true);
  EXPECT_EQ(sweep.waits, 0) << sweep.waitsSeen;
  // The sweep did build programs inside frames: copies, reveal, blit, debris.
  EXPECT_GE(sweep.programsMade, 8);
  ASSERT_EQ(ready.last.size(), static_cast<size_t>(kCompared));
  ASSERT_EQ(sweep.last.size(), static_cast<size_t>(kCompared));
  for (int f = 0; f < kCompared; ++f) {
    float worst = 0;
    for (size_t i = 0; i < ready.last[f].rgba.size(); ++i)
      worst = std::max(worst, std::fabs(ready.last[f].rgba[i] - sweep.last[f].rgba[i]));
    EXPECT_EQ(worst, 0.0f) << "frame " << f;
  }
}

// An instance destroyed while programs compile frees them; one whose knobs
// change every frame while they compile starts each copy once and leaks none.
TEST(CompileWaits, ReleaseFreesProgramsStillCompiling) {
  auto lib = ztest::LoadFixture(StudioVolumeFixture());
  FrameHarness first(*lib, kW, kH);  // the context and the entry points, before counting
  for (int frames : {0, 1, 2}) {
    SCOPED_TRACE(frames);
    const auto before = zhost::GlObjectCensus::Take();
    const int compilingBefore = ztest::ProgramsCompiling(*lib);
    {
      FrameHarness h(*lib, kW, kH);
      ASSERT_TRUE(h.ok());
      for (const auto& s : Settings{{"Scope", 1.0f}, {"Debris", 1.0f}, {"Material", 3.0f}, {"Studio_3D", 1.0f},
                                    {"Motion_Mode", 1.0f}, {"Render_Scale", 3.0f}})
        h.Set(s.first, s.second);
      for (int f = 0; f < frames; ++f) {
        h.Set("Inertia", static_cast<float>(f));
        h.Set("Gain", static_cast<float>(f));
        auto in = h.Upload(Swinging(kW, kH, f));
        ASSERT_EQ(h.Process(in, 1.0 + f / 60.0), FF_SUCCESS);
      }
      EXPECT_GT(ztest::ProgramsCompiling(*lib), compilingBefore) << "destroyed while programs compile";
    }
    EXPECT_EQ(ztest::ProgramsCompiling(*lib), compilingBefore);
    EXPECT_EQ(zhost::GlObjectCensus::Take(), before) << zhost::GlObjectCensus::Take().Describe();
  }
  ztest::ResetFixture();
}

}  // namespace
