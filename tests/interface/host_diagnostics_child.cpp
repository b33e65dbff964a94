// Renders frames with a plug-in library in a process of its own, so the
// diagnostics' environment (read once, at library load) is the test's to set:
//
//   zyki_diagnostics_child <library> <frames> <seconds> <contexts>
//
// Runs the frame loop in each of <contexts> GL contexts in turn, the previous
// one destroyed before the next is made, and prints per context what the
// plug-in left behind. Exit status 0 when every frame was clean.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "host/GlContext.h"
#include "host/GlObjectCensus.h"
#include "host/PluginHost.h"
#include "tests/support/FrameLoop.h"

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: %s <library> <frames> <seconds> <contexts>\n", argv[0]);
    return 2;
  }
  std::string error;
  auto lib = zhost::PluginLibrary::Load(argv[1], &error);
  if (!lib) {
    std::printf("load: %s\n", error.c_str());
    return 1;
  }
  int status = 0;
  for (int c = 0; c < std::atoi(argv[4]); ++c) {
    auto context = zhost::GlContext::Create(&error);
    if (!context) {
      std::printf("GL context: %s\n", error.c_str());
      return 1;
    }
    const zhost::GlObjectCensus before = zhost::GlObjectCensus::Take();
    const ztest::FrameLoopResult r = ztest::RunFrameLoop(*lib, 64, 36, std::atoi(argv[2]), std::atof(argv[3]));
    const zhost::GlObjectCensus after = zhost::GlObjectCensus::Take();
    std::printf("context %d: frames %d, queries %+d, other objects %+d\n", c, r.frames, after.queries - before.queries,
                (after.Total() - after.queries) - (before.Total() - before.queries));
    if (!r.problem.empty()) {
      std::printf("context %d: %s\n", c, r.problem.c_str());
      status = 1;
    }
  }
  std::fflush(stdout);
  return status;
}
