// The performance log and the pass-time report in this process, with a GL
// context for their queries and a fake clock for the log, so the log's 5-second
// windows and 3-second checks take no time. The real library's diagnostics are
// tested in child processes (tests/interface/host_diagnostics_test.cpp).
#include <GL/glew.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <regex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "host/GlObjectCensus.h"
#include "pipeline/PassTimer.h"
#include "pipeline/PerfLog.h"
#include "tests/support/TestEnvironment.h"

namespace {

double g_now = 0.0;
double FakeNow() { return g_now; }

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

bool Exists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

void MakeDirs(const std::string& path) { ASSERT_EQ(std::system(("mkdir -p '" + path + "'").c_str()), 0) << path; }
void Touch(const std::string& path) { std::ofstream(path).put('\n'); }

// Everything below the folder, one path a line, to prove nothing else appeared.
std::string Tree(const std::string& root) {
  std::string out;
  FILE* p = popen(("cd '" + root + "' && find . | LC_ALL=C sort").c_str(), "r");
  char buf[4096];
  while (p && std::fgets(buf, sizeof buf, p)) out += buf;
  if (p) pclose(p);
  return out;
}

// A driver whose query results are known and ready: every GL_QUERY_RESULT
// read answers the next of a sequence of nanosecond counts, and every result
// is available when asked, so the figures printed can be checked against the
// quantity, not only against their format.
class KnownQueryResults {
 public:
  // Each read returns start, start + step, start + 2 step, ...
  KnownQueryResults(GLuint64 start, GLuint64 step) : next_(start), step_(step) {
    g_self = this;
    real_ = std::exchange(__glewGetQueryObjectui64v, &Read);
    realAvailable_ = std::exchange(__glewGetQueryObjectiv, &Available);
  }
  ~KnownQueryResults() {
    __glewGetQueryObjectui64v = real_;
    __glewGetQueryObjectiv = realAvailable_;
    g_self = nullptr;
  }
  int reads() const { return reads_; }

 private:
  static void GLAPIENTRY Available(GLuint id, GLenum pname, GLint* value) {
    g_self->realAvailable_(id, pname, value);
    if (pname == GL_QUERY_RESULT_AVAILABLE) *value = GL_TRUE;  // the read that follows waits
  }
  PFNGLGETQUERYOBJECTIVPROC realAvailable_ = nullptr;
  static void GLAPIENTRY Read(GLuint id, GLenum pname, GLuint64* value) {
    if (pname != GL_QUERY_RESULT) return g_self->real_(id, pname, value);
    g_self->real_(id, pname, value);  // still waits, as the real read does
    *value = g_self->next_;
    g_self->next_ += g_self->step_;
    ++g_self->reads_;
  }
  static KnownQueryResults* g_self;
  PFNGLGETQUERYOBJECTUI64VPROC real_ = nullptr;
  GLuint64 next_, step_;
  int reads_ = 0;
};
KnownQueryResults* KnownQueryResults::g_self = nullptr;

class PerfLogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ztest::Context();
    char name[] = "/tmp/zyki-perf-XXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    root_ = name;
    for (const char* v : {"FX_PERF", "XDG_DOCUMENTS_DIR"}) unsetenv(v);
    const char* home = std::getenv("HOME");
    savedHome_ = home ? home : "";
    setenv("HOME", root_.c_str(), 1);
    zyk::ResetPerfLogForTesting();
    zyk::SetPerfClockForTesting(&FakeNow);
    g_now = 1000.0;
    log_ = zyk::PerfLog();
  }
  void TearDown() override {
    log_.Release();
    zyk::SetPerfClockForTesting(nullptr);
    zyk::ResetPerfLogForTesting();
    for (const char* v : {"FX_PERF", "XDG_DOCUMENTS_DIR"}) unsetenv(v);
    setenv("HOME", savedHome_.c_str(), 1);
    EXPECT_EQ(std::system(("rm -rf '" + root_ + "'").c_str()), 0);
  }
  // Frames 1/60 s apart, each taking 1 ms of CPU time, for the given seconds.
  void Run(double seconds, int vw = 64, int vh = 36, float scale = 1.0f) {
    const double end = g_now + seconds;
    while (g_now < end) {
      log_.FrameStart();
      g_now += 0.001;
      log_.FrameEnd(vw, vh, scale);
      glFlush();  // as a host's buffer swap does: the stamps reach the GPU
      g_now += 1.0 / 60.0 - 0.001;
    }
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  }
  std::string Documents() const { return root_ + "/Documents/ZykFX/"; }

  std::string root_, savedHome_;
  zyk::PerfLog log_;
};

// Time, name (16 wide), viewport, scale, fps, gpu average and max, cpu average and max;
// the widths of the numbers are checked where the values are known.
const std::regex kLine(
    R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d  (.{16})  ([ \d]{4}\d)x(.{5}) scale (.{3})%  ( *\d+\.\d) fps  )"
    R"(gpu ( *-?\d+\.\d\d) ms \(max ( *\d+\.\d\d)\)  cpu ( *\d+\.\d\d) ms \(max ( *\d+\.\d\d)\)\n)");

// The tree with one more path, in the order Tree lists it.
std::string TreeWith(const std::string& tree, const std::string& added) {
  std::vector<std::string> lines;
  std::istringstream in(tree + added + "\n");
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  std::sort(lines.begin(), lines.end());
  std::string out;
  for (const auto& l : lines) out += l + "\n";
  return out;
}

TEST_F(PerfLogTest, WhereTheLineGoes) {
  struct Case {
    const char* what;
    std::function<void(const std::string& root)> prepare;
    const char* logFile;  // relative to the root, or null: no line anywhere
  };
  const Case cases[] = {
      {"marker in the documents folder",
       [](const std::string& r) {
         MakeDirs(r + "/Documents/ZykFX");
         Touch(r + "/Documents/ZykFX/perf_on");
       },
       "Documents/ZykFX/perf.log"},
      {"XDG_DOCUMENTS_DIR names the documents folder",
       [](const std::string& r) {
         MakeDirs(r + "/Documents/ZykFX");
         Touch(r + "/Documents/ZykFX/perf_on");
         MakeDirs(r + "/Docs/ZykFX");
         Touch(r + "/Docs/ZykFX/perf_on");
         setenv("XDG_DOCUMENTS_DIR", (r + "/Docs").c_str(), 1);
       },
       "Docs/ZykFX/perf.log"},
      {"FX_PERF without a marker: the first candidate",
       [](const std::string& r) {
         MakeDirs(r + "/Documents/ZykFX");
         setenv("FX_PERF", "", 1);
       },
       "Documents/ZykFX/perf.log"},
      {"a folder name that is not ASCII",
       [](const std::string& r) {
         MakeDirs(r + "/Dokumente ñ ü 文書/ZykFX");
         Touch(r + "/Dokumente ñ ü 文書/ZykFX/perf_on");
         setenv("XDG_DOCUMENTS_DIR", (r + "/Dokumente ñ ü 文書").c_str(), 1);
       },
       "Dokumente ñ ü 文書/ZykFX/perf.log"},
      {"FX_PERF and no folder", [](const std::string&) { setenv("FX_PERF", "1", 1); }, nullptr},
      {"ZykFX is a file",
       [](const std::string& r) {
         MakeDirs(r + "/Documents");
         Touch(r + "/Documents/ZykFX");
         setenv("FX_PERF", "1", 1);
       },
       nullptr},
      {"perf.log cannot be opened",
       [](const std::string& r) {
         MakeDirs(r + "/Documents/ZykFX/perf.log");
         Touch(r + "/Documents/ZykFX/perf_on");
       },
       nullptr},
      {"a very long documents path",
       [](const std::string& r) {
         setenv("XDG_DOCUMENTS_DIR", (r + "/" + std::string(5000, 'd')).c_str(), 1);
         setenv("FX_PERF", "1", 1);
       },
       nullptr},
      {"an empty HOME names no folder",
       [](const std::string&) {
         setenv("HOME", "", 1);
         setenv("FX_PERF", "1", 1);
       },
       nullptr},
      {"neither marker nor FX_PERF", [](const std::string& r) { MakeDirs(r + "/Documents/ZykFX"); }, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    c.prepare(root_);
    const std::string before = Tree(root_);
    Run(5.5);
    if (c.logFile) {
      const std::string text = Slurp(root_ + "/" + c.logFile);
      EXPECT_TRUE(std::regex_match(text, kLine)) << "[" << text << "]";
      EXPECT_EQ(Tree(root_), TreeWith(before, std::string("./") + c.logFile)) << "only the log file is new";
    } else {
      EXPECT_EQ(Tree(root_), before) << "nothing made";
    }
  }
}

TEST_F(PerfLogTest, LineFormatAndWindow) {
  MakeDirs(Documents());
  Touch(Documents() + "perf_on");
  struct Case {
    float scale;
    int vw, vh;
    const char* viewport;
    const char* scaleText;
  };
  const std::string path = Documents() + "perf.log";
  for (const Case& c : {Case{1.0f, 64, 36, "   64x36   ", "100"}, Case{0.75f, 1920, 1080, " 1920x1080 ", " 75"},
                        Case{0.5f, 12345, 7, "12345x7    ", " 50"}}) {
    SCOPED_TRACE(c.viewport);
    std::remove(path.c_str());
    zyk::ResetPerfLogForTesting();
    log_ = zyk::PerfLog();
    Run(5.2, c.vw, c.vh, c.scale);
    const std::string text = Slurp(path);
    std::smatch m;
    ASSERT_TRUE(std::regex_match(text, m, kLine)) << "[" << text << "]";
    EXPECT_EQ(m[1].str(), std::string(16, ' ')) << "no plug-in registered in this process";
    EXPECT_EQ(m[2].str() + "x" + m[3].str(), c.viewport);
    EXPECT_EQ(m[4].str(), c.scaleText);
    EXPECT_EQ(m[5].str().size(), 5u);
    EXPECT_NEAR(std::stod(m[5].str()), 60.0, 0.3);
    EXPECT_EQ(m[6].str().size(), 6u);
    // Stamps with no GPU work between them may be equal on a software renderer, and are then skipped.
    EXPECT_TRUE(m[6].str() == " -1.00" || std::stod(m[6].str()) >= 0.0) << m[6].str();
    EXPECT_EQ(m[7].str().size(), 6u);
    EXPECT_EQ(m[8].str(), " 1.00") << "cpu average";
    EXPECT_EQ(m[9].str(), " 1.00") << "cpu max";
    log_.Release();
  }
}

// Stamps 2.5 ms apart in every pair: the GPU figures print as 2.50; the CPU
// ones follow the fake clock's 1 ms a frame.
TEST_F(PerfLogTest, KnownTimesPrintAsThatManyMilliseconds) {
  MakeDirs(Documents());
  Touch(Documents() + "perf_on");
  {
    KnownQueryResults known(1000000000, 2500000);  // begin, end, next begin...: the begin of each pair read first
    // Consecutive pairs start 5 ms apart: every pair's end is 2.5 ms after its begin.
    Run(5.2);
    EXPECT_GT(known.reads(), 100);
  }
  const std::string text = Slurp(Documents() + "perf.log");
  std::smatch m;
  ASSERT_TRUE(std::regex_match(text, m, kLine)) << "[" << text << "]";
  EXPECT_EQ(m[6].str(), "  2.50") << "gpu average";
  EXPECT_EQ(m[7].str(), "  2.50") << "gpu max";
  EXPECT_EQ(m[8].str(), " 1.00") << "cpu average";
  EXPECT_EQ(m[9].str(), " 1.00") << "cpu max";
}

TEST_F(PerfLogTest, AWindowWithoutAGpuSampleWritesMinusOne) {
  MakeDirs(Documents());
  Touch(Documents() + "perf_on");
  log_.FrameStart();
  g_now += 5.0;  // one frame that spans the whole window
  log_.FrameEnd(64, 36, 1.0f);
  const std::string text = Slurp(Documents() + "perf.log");
  std::smatch m;
  ASSERT_TRUE(std::regex_match(text, m, kLine)) << text;
  EXPECT_EQ(m[5].str(), "  0.2");
  EXPECT_EQ(m[6].str(), " -1.00");
  EXPECT_EQ(m[7].str(), "  0.00");
  EXPECT_EQ(m[8].str(), "5000.00");
}

TEST_F(PerfLogTest, FollowsTheMarkerWithinThreeSeconds) {
  MakeDirs(Documents());
  Run(0.5);
  EXPECT_FALSE(log_.Active());
  Touch(Documents() + "perf_on");
  Run(3.1);
  EXPECT_TRUE(log_.Active());
  const double on = g_now;
  std::remove((Documents() + "perf_on").c_str());
  Run(3.1);
  EXPECT_FALSE(log_.Active());
  EXPECT_FALSE(Exists(Documents() + "perf.log")) << "turned off " << g_now - on << " s after turning on";
  Touch(Documents() + "perf_on");
  Run(3.1);
  ASSERT_TRUE(log_.Active());
  Run(4.0);
  EXPECT_FALSE(Exists(Documents() + "perf.log")) << "turning on restarts the window";
  Run(2.0);
  EXPECT_TRUE(Exists(Documents() + "perf.log"));
}

TEST_F(PerfLogTest, ReleaseGivesBackItsQueries) {
  MakeDirs(Documents());
  Touch(Documents() + "perf_on");
  const zhost::GlObjectCensus before = zhost::GlObjectCensus::Take();
  Run(0.2);
  EXPECT_EQ(zhost::GlObjectCensus::Take().queries, before.queries + 8);
  log_.Release();
  EXPECT_EQ(zhost::GlObjectCensus::Take(), before);
  Run(0.2);
  EXPECT_EQ(zhost::GlObjectCensus::Take().queries, before.queries + 8) << "made again by the next frame";
}

// Pass timing: one line per 30 frames, however the slots were used.
TEST(PassTimes, OneLineEveryThirtyFramesWithUnusedSlotsAtZero) {
  ztest::Context();
  zyk::EnablePassTimingForTesting(true);
  const int queriesBefore = zhost::GlObjectCensus::Take().queries;
  testing::internal::CaptureStderr();
  for (int frame = 0; frame < 59; ++frame) {
    for (int slot : {0, 1, 5}) zyk::PassTimerSwitch(slot);
    zyk::PassTimeReport();
  }
  const std::string text = testing::internal::GetCapturedStderr();
  zyk::EnablePassTimingForTesting(false);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  const std::regex line(
      R"(passes ms: stab \d+\.\d{3} fields \d+\.\d{3} hist 0\.000 pre 0\.000 state 0\.000 main \d+\.\d{3} )"
      R"(blit 0\.000 debris 0\.000\n)");
  EXPECT_TRUE(std::regex_match(text, line)) << "[" << text << "]";
  // A query name becomes an object when first begun: the three slots used, each made once.
  EXPECT_EQ(zhost::GlObjectCensus::Take().queries, queriesBefore + 3);
}

// 1.5 ms in every used slot of every frame prints as 1.500 for those slots.
TEST(PassTimes, AKnownElapsedTimePrintsAsThatManyMilliseconds) {
  ztest::Context();
  zyk::EnablePassTimingForTesting(true);
  // Line up with the report's count of 30: report until a line comes.
  for (int frame = 0; frame < 30; ++frame) {
    testing::internal::CaptureStderr();
    zyk::PassTimeReport();
    if (!testing::internal::GetCapturedStderr().empty()) break;
  }
  std::string text;
  {
    KnownQueryResults known(1500000, 0);
    testing::internal::CaptureStderr();
    for (int frame = 0; frame < 30; ++frame) {
      for (int slot : {1, 5, 7}) zyk::PassTimerSwitch(slot);
      zyk::PassTimeReport();
    }
    text = testing::internal::GetCapturedStderr();
    EXPECT_EQ(known.reads(), 90);
  }
  zyk::EnablePassTimingForTesting(false);
  EXPECT_EQ(text,
            "passes ms: stab 0.000 fields 1.500 hist 0.000 pre 0.000 state 0.000 main 1.500 blit 0.000 debris 1.500\n");
}

}  // namespace
