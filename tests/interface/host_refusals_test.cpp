// A driver that says no, at every call that a GPU may refuse: the sweep runs
// the plug-in once refusing nothing and counts its calls of each kind
// (storage, framebuffer completeness, compile, link), then once per k with
// the k-th call of a kind refused, once or from the k-th on, each run in a
// child process (tests/interface/host_refusals_child.cpp says what each
// checks). Here a sample of k: the first, the last and the first of every
// shape of target, every fifth of the programs' calls (every other of these
// for the refusals from k on); with
// ZYKI_REFUSAL_SWEEP=full every k, ZYKI_REFUSAL_SWEEP_JOBS children at a time.
// Every run must end with nothing found; the table goes to the test's output.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/TestEnvironment.h"

namespace {

const char* const kKinds[] = {"storage", "framebuffer", "compile", "link"};
// How the plug-in's log says that it cleared the errors of a refused call.
constexpr const char* kRefusalLog = "The driver refused a GL call of ours:";

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

struct Child {
  Child(std::string kindName, std::string modeName, int call) : kind(kindName), mode(modeName), k(call) {}
  std::string kind, mode;
  int k = 0;
  int status = -1;
  std::vector<std::string> lines;  // its "@@ " lines, without the mark
  bool done = false;
  int refusalLogLines = 0;  // the plug-in's own line for a refused call of ours
};

struct Scratch {
  std::string path;
  Scratch() {
    char name[] = "/tmp/zyki-refusals-XXXXXX";
    path = mkdtemp(name) ? name : "/tmp";
  }
  ~Scratch() { std::system(("rm -rf '" + path + "'").c_str()); }
};

// Runs the children, `jobs` at a time; a child that runs past the time limit is a hang.
void RunChildren(std::vector<Child>& children, const Scratch& scratch, int jobs) {
  for (size_t start = 0; start < children.size(); start += static_cast<size_t>(jobs)) {
    std::string script;
    for (size_t i = start; i < children.size() && i < start + static_cast<size_t>(jobs); ++i) {
      const Child& c = children[i];
      const std::string base = scratch.path + "/run" + std::to_string(i);
      script += "(FX_DEMO_CLOCK=1 timeout 300 '" ZYKI_REFUSALS_CHILD "' '" + std::string(ztest::PluginPath()) +
                "' " + c.kind + " " + std::to_string(c.k) + " " + c.mode + " '" + scratch.path +
                "/reference.bin' > '" + base + ".out' 2>&1; echo $? > '" + base + ".status') &\n";
    }
    script += "wait\n";
    std::system(("sh -c \"" + script + "\"").c_str());
    for (size_t i = start; i < children.size() && i < start + static_cast<size_t>(jobs); ++i) {
      Child& c = children[i];
      const std::string base = scratch.path + "/run" + std::to_string(i);
      c.status = std::atoi(Slurp(base + ".status").c_str());
      std::istringstream out(Slurp(base + ".out"));
      for (std::string l; std::getline(out, l);) {
        c.refusalLogLines += l.rfind(kRefusalLog, 0) == 0;
        if (l.rfind("@@ ", 0) != 0) continue;
        l = l.substr(3);
        if (l == "done") c.done = true;
        else c.lines.push_back(l);
      }
    }
  }
}

std::vector<std::string> Findings(const Child& c) {
  std::vector<std::string> f;
  for (const std::string& l : c.lines)
    if (l.rfind("finding: ", 0) == 0) f.push_back(l.substr(9));
  if (!c.done) f.push_back(c.status == 124 ? "hung" : "crashed (status " + std::to_string(c.status) + ")");
  // Said once: every refused storage shows as a target without storage; a
  // refused completeness check may be of the host's framebuffer, not ours.
  const int expected = c.kind == "storage" ? 1 : 0;
  if (c.refusalLogLines > 1 || (c.kind != "framebuffer" && c.refusalLogLines != expected))
    f.push_back("the log says " + std::to_string(c.refusalLogLines) + " times that a refused call was cleared");
  return f;
}

// The sample: the first and last call of each kind; of storage and
// completeness the first call of every shape in every phase (instantiation,
// frames, release); of the programs every fifth.
std::set<int> Sample(const std::string& kind, int calls, const std::vector<std::string>& journal) {
  std::set<int> ks;
  if (calls == 0) return ks;
  ks.insert(1);
  ks.insert(calls);
  if (kind == "compile" || kind == "link") {
    for (int k = 1; k <= calls; k += 5) ks.insert(k);
    return ks;
  }
  std::set<std::string> shapes;
  for (const std::string& l : journal) {
    // "storage #12 480x270 format 881a in frame 3"
    std::istringstream in(l);
    std::string k, number, size, rest;
    in >> k >> number;
    if (k != kind) continue;
    std::getline(in, rest);
    const size_t frame = rest.find(" in frame");
    const std::string shape = (frame == std::string::npos ? rest : rest.substr(0, frame)) +
                              (frame == std::string::npos ? "" : " in frames");
    if (shapes.insert(shape).second) ks.insert(std::atoi(number.c_str() + 1));
  }
  return ks;
}

TEST(Refusals, EveryRefusalIsSurvivedAndCleared) {
  Scratch scratch;
  std::vector<Child> reference = {Child("none", "once", 0)};
  RunChildren(reference, scratch, 1);
  const std::vector<std::string> referenceFindings = Findings(reference[0]);
  ASSERT_TRUE(referenceFindings.empty()) << "the run without refusals: " << referenceFindings[0];
  int calls[4] = {};
  std::vector<std::string> journal;
  for (const std::string& l : reference[0].lines) {
    if (l.rfind("calls ", 0) == 0)
      std::sscanf(l.c_str(), "calls %d %d %d %d", &calls[0], &calls[1], &calls[2], &calls[3]);
    if (l.rfind("call ", 0) == 0) journal.push_back(l.substr(5));
  }
  ASSERT_GT(calls[0], 0) << "no storage counted: the driver is not in the plug-in's way";

  const char* sweep = std::getenv("ZYKI_REFUSAL_SWEEP");
  const bool full = sweep && std::string(sweep) == "full";
  const char* jobsText = std::getenv("ZYKI_REFUSAL_SWEEP_JOBS");
  const int jobs = jobsText && std::atoi(jobsText) > 0 ? std::atoi(jobsText) : 1;
  std::vector<Child> children;
  for (int kind = 0; kind < 4; ++kind) {
    std::set<int> ks;
    if (full) {
      for (int k = 1; k <= calls[kind]; ++k) ks.insert(k);
    } else {
      ks = Sample(kKinds[kind], calls[kind], journal);
    }
    for (int k : ks) children.emplace_back(kKinds[kind], "once", k);
    // A refusal from k on takes in every later call's: every other k of the sample does.
    int nth = 0;
    for (int k : ks)
      if (full || nth++ % 2 == 0) children.emplace_back(kKinds[kind], "from", k);
  }
  RunChildren(children, scratch, jobs);

  // The table: per kind and mode, the calls, the k tried, the runs with findings.
  std::ostringstream table;
  table << "| kind | calls | mode | k tried | runs with findings | fallbacks kept |\n|---|---|---|---|---|---|\n";
  std::ostringstream details;
  for (int kind = 0; kind < 4; ++kind)
    for (const char* mode : {"once", "from"}) {
      int tried = 0, bad = 0, fallbacks = 0;
      for (const Child& c : children) {
        if (c.kind != kKinds[kind] || c.mode != mode) continue;
        ++tried;
        const std::vector<std::string> f = Findings(c);
        for (const std::string& l : c.lines) fallbacks += l.rfind("fallback: ", 0) == 0;
        if (f.empty()) continue;
        ++bad;
        details << c.kind << " " << c.mode << " k=" << c.k << ":";
        for (const std::string& l : c.lines)
          if (l.rfind("refused ", 0) == 0) details << " [" << l << "]";
        for (const std::string& s : f) details << "\n    " << s;
        details << "\n";
      }
      table << "| " << kKinds[kind] << " | " << calls[kind] << " | " << mode << " | " << tried << " | " << bad
            << " | " << fallbacks << " |\n";
    }
  std::printf("%s\n%s", table.str().c_str(), details.str().c_str());
  EXPECT_EQ(details.str(), "") << "runs with findings";
}

}  // namespace
