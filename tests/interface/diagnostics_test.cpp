// Pass timing and the performance log of the built library, each run in a
// child process whose environment the test sets (both are decided from the
// environment: pass timing once at library load).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  return lines;
}

bool Exists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

// A scratch folder that stands in for the user's home.
struct TempHome {
  std::string path;
  TempHome() {
    char name[] = "/tmp/zyki-home-XXXXXX";
    path = mkdtemp(name) ? name : "";
  }
  ~TempHome() { std::system(("rm -rf '" + path + "'").c_str()); }
  void Make(const std::string& relative) const { std::system(("mkdir -p '" + path + "/" + relative + "'").c_str()); }
  void Touch(const std::string& relative) const { std::ofstream(path + "/" + relative).put('\n'); }
};

struct ChildRun {
  int status = -1;
  std::string out, err;
};

// The child with a clean diagnostics environment plus `env` ("NAME=value ...").
ChildRun RunChild(const TempHome& home, const std::string& env, const char* library, int frames, double seconds,
                  int contexts = 1) {
  const std::string out = home.path + "/child.out", err = home.path + "/child.err";
  const std::string cmd = "env -u FX_PASS_TIMES -u FX_PERF -u XDG_DOCUMENTS_DIR -u ZYKI_FIXTURE_EFFECT "
                          "-u ZYKI_FIXTURE_MEMORY HOME='" + home.path + "' " + env + " '" ZYKI_DIAGNOSTICS_CHILD "' '" +
                          library + "' " + std::to_string(frames) + " " + std::to_string(seconds) + " " +
                          std::to_string(contexts) + " > '" + out + "' 2> '" + err + "'";
  ChildRun r;
  r.status = std::system(cmd.c_str());
  r.out = Slurp(out);
  r.err = Slurp(err);
  std::remove(out.c_str());
  std::remove(err.c_str());
  return r;
}

const std::regex kReport(
    R"(passes ms: stab \d+\.\d{3} fields \d+\.\d{3} hist \d+\.\d{3} pre \d+\.\d{3} state \d+\.\d{3} )"
    R"(main \d+\.\d{3} blit \d+\.\d{3} debris \d+\.\d{3})");

int CountReports(const std::string& err) {
  int n = 0;
  for (const std::string& line : Lines(err)) {
    if (line.rfind("passes ms:", 0) != 0) continue;
    EXPECT_TRUE(std::regex_match(line, kReport)) << line;
    ++n;
  }
  return n;
}

TEST(PassTimes, TwoLinesInSixtyFramesOnlyWithTheVariable) {
  struct Case {
    const char* env;
    int lines;
    const char* queries;
  };
  // An empty value switches it on too.
  for (const Case& c : {Case{"FX_PASS_TIMES=", 2, "queries +8"}, Case{"FX_PASS_TIMES=1", 2, "queries +8"},
                        Case{"", 0, "queries +0"}}) {
    SCOPED_TRACE(c.env);
    TempHome home;
    const ChildRun r = RunChild(home, c.env, ZYKI_PLUGIN_PATH, 60, 0.0);
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(CountReports(r.err), c.lines) << r.err;
    EXPECT_NE(r.out.find(c.queries), std::string::npos) << r.out;
  }
}

// Memory, timing and the log all on, in two contexts one after the other: the
// second context's frames must not use query names that died with the first.
TEST(PassTimes, ASecondContextAfterTheFirstWentAway) {
  TempHome home;
  const ChildRun r = RunChild(home,
                              "FX_PASS_TIMES= FX_PERF=1 ZYKI_FIXTURE_EFFECT=memory-sizes "
                              "ZYKI_FIXTURE_MEMORY='state=1,2 history=3 pre=0.5'",
                              ZYKI_FIXTURE_PLUGIN_PATH, 60, 0.0, 2);
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(CountReports(r.err), 4) << r.err;
  EXPECT_NE(r.out.find("context 0: frames 60, queries +8, other objects +0"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("context 1: frames 60, queries +8, other objects +0"), std::string::npos) << r.out;
}

TEST(PerfLog, OneLineAfterFiveSecondsWithTheMarker) {
  TempHome home;
  home.Make("Documents/ZykFX");
  home.Touch("Documents/ZykFX/perf_on");
  const ChildRun r = RunChild(home, "", ZYKI_PLUGIN_PATH, 1, 5.4);
  EXPECT_EQ(r.status, 0) << r.out;
  const std::vector<std::string> lines = Lines(Slurp(home.path + "/Documents/ZykFX/perf.log"));
  ASSERT_EQ(lines.size(), 1u);
  // The name, viewport and scale exactly; the figures' widths are checked where their values are known.
  const std::regex line(
      R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d  Zyki Tessaglide      64x36    scale 100%  +\d+\.\d fps  )"
      R"(gpu +-?\d+\.\d\d ms \(max +\d+\.\d\d\)  cpu +\d+\.\d\d ms \(max +\d+\.\d\d\))");
  EXPECT_TRUE(std::regex_match(lines[0], line)) << lines[0];
}

TEST(PerfLog, NoFileWithoutMarkerOrVariable) {
  TempHome home;
  home.Make("Documents/ZykFX");
  const ChildRun r = RunChild(home, "", ZYKI_PLUGIN_PATH, 1, 5.4);
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_FALSE(Exists(home.path + "/Documents/ZykFX/perf.log"));
}

}  // namespace
