// The offline render: load the plug-in, make a headless GL context, drive one
// instance frame by frame on a deterministic host clock, write PNG frames
// or a video.
#pragma once

#include <ostream>

#include "host/BarPhase.h"
#include "tools/render/Args.h"

namespace zrender {

// Exit codes of zyki-render.
constexpr int kExitOk = 0;
constexpr int kExitFailure = 1;  // plug-in, GL, input or output trouble
constexpr int kExitUsage = 2;    // bad command line or --set
constexpr int kExitInterrupted = 130;  // Ctrl-C, as shells report it

// Host time of a frame at a frame rate, in seconds.
inline double FrameTime(int frame, double fps) { return frame / fps; }
using zhost::BarPhase;

// Runs a whole render. Progress and the summary go to out, problems to err
// (one line each); returns an exit code.
int RunRender(const Options& options, std::ostream& out, std::ostream& err);

}  // namespace zrender
