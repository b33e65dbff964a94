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

struct ChildSpec {
  const TempHome* home;
  std::string env;  // "NAME=value ..." on top of a clean diagnostics environment
  std::string library;
  int frames;
  double seconds;
  int contexts;
};

// Runs the children side by side (most of their time is waiting for the
// renderer or the clock) and collects what each printed.
std::vector<ChildRun> RunChildren(const std::vector<ChildSpec>& specs) {
  std::string script;
  for (size_t i = 0; i < specs.size(); ++i) {
    const ChildSpec& c = specs[i];
    const std::string base = c.home->path + "/child" + std::to_string(i);
    script += "(env -u FX_PASS_TIMES -u FX_PERF -u XDG_DOCUMENTS_DIR -u ZYKI_FIXTURE "
              "HOME='" + c.home->path + "' " + c.env + " '" ZYKI_DIAGNOSTICS_CHILD "' '" + c.library + "' " +
              std::to_string(c.frames) + " " + std::to_string(c.seconds) + " " + std::to_string(c.contexts) +
              " > '" + base + ".out' 2> '" + base + ".err'; echo $? > '" + base + ".status') &\n";
  }
  script += "wait\n";
  EXPECT_EQ(std::system(("sh -c \"" + script + "\"").c_str()), 0);
  std::vector<ChildRun> runs;
  for (size_t i = 0; i < specs.size(); ++i) {
    const std::string base = specs[i].home->path + "/child" + std::to_string(i);
    ChildRun r;
    const std::string status = Slurp(base + ".status");
    r.status = status.empty() ? -1 : std::atoi(status.c_str());
    r.out = Slurp(base + ".out");
    r.err = Slurp(base + ".err");
    for (const char* ext : {".out", ".err", ".status"}) std::remove((base + ext).c_str());
    runs.push_back(r);
  }
  return runs;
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

// Memory, timing and the log all on, in two contexts one after the other: the
// second context's frames must not use query names that died with the first.
TEST(PassTimes, TwoLinesInSixtyFramesOnlyWithTheVariableInEveryContext) {
  TempHome home;
  const std::vector<ChildRun> runs = RunChildren({
      {&home, "FX_PASS_TIMES=", ZYKI_PLUGIN_PATH, 60, 0.0, 1},  // an empty value switches it on too
      {&home, "", ZYKI_PLUGIN_PATH, 60, 0.0, 1},
      {&home,
       "FX_PASS_TIMES=1 FX_PERF=1 ZYKI_FIXTURE='effect=memory-sizes;memory=state=1,2 history=3 pre=0.5'",
       ZYKI_FIXTURE_PLUGIN_PATH, 60, 0.0, 2},
  });
  ASSERT_EQ(runs.size(), 3u);
  EXPECT_EQ(runs[0].status, 0) << runs[0].out;
  EXPECT_EQ(CountReports(runs[0].err), 2) << runs[0].err;
  EXPECT_NE(runs[0].out.find("context 0: frames 60, queries +8, other objects +0"), std::string::npos) << runs[0].out;

  EXPECT_EQ(runs[1].status, 0) << runs[1].out;
  EXPECT_EQ(CountReports(runs[1].err), 0) << runs[1].err;
  EXPECT_NE(runs[1].out.find("context 0: frames 60, queries +0, other objects +0"), std::string::npos) << runs[1].out;

  EXPECT_EQ(runs[2].status, 0) << runs[2].out;
  EXPECT_EQ(CountReports(runs[2].err), 4) << runs[2].err;
  EXPECT_NE(runs[2].out.find("context 0: frames 60, queries +8, other objects +0"), std::string::npos) << runs[2].out;
  EXPECT_NE(runs[2].out.find("context 1: frames 60, queries +8, other objects +0"), std::string::npos) << runs[2].out;
}

// A little over one 5-second window: one line with the marker, no file without marker or variable.
TEST(PerfLog, OneLineWithTheMarkerAndNoFileWithout) {
  TempHome marked, unmarked;
  marked.Make("Documents/ZykFX");
  marked.Touch("Documents/ZykFX/perf_on");
  unmarked.Make("Documents/ZykFX");
  const std::vector<ChildRun> runs = RunChildren({{&marked, "", ZYKI_PLUGIN_PATH, 1, 5.4, 1},
                                                  {&unmarked, "", ZYKI_PLUGIN_PATH, 1, 5.4, 1}});
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[0].status, 0) << runs[0].out;
  EXPECT_EQ(runs[1].status, 0) << runs[1].out;

  const std::vector<std::string> lines = Lines(Slurp(marked.path + "/Documents/ZykFX/perf.log"));
  ASSERT_EQ(lines.size(), 1u);
  // The name, viewport and scale exactly; the figures' widths are checked where their values are known.
  const std::regex line(
      R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d  Zyki Tessaglide      64x36    scale 100%  +\d+\.\d fps  )"
      R"(gpu +-?\d+\.\d\d ms \(max +\d+\.\d\d\)  cpu +\d+\.\d\d ms \(max +\d+\.\d\d\))");
  EXPECT_TRUE(std::regex_match(lines[0], line)) << lines[0];

  EXPECT_FALSE(Exists(unmarked.path + "/Documents/ZykFX/perf.log"));
}

}  // namespace
