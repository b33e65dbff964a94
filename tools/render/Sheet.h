// The contact sheet: frames of several runs (frame folders or clips) on one
// PNG, a row per run in time order, each tile labelled with the run's name and
// the time of the frame.
#pragma once

#include <ostream>

#include "tools/render/Args.h"
#include "tools/render/RenderLoop.h"

namespace zrender {

#ifdef ZYKI_HAVE_SHEET
// Uses options.sheet (the PNG to write), sheetRuns, sheetColumns, the tile size
// (--size, default 200 pixels wide) and the frame rate of folders (--fps).
int RunSheet(const Options& options, std::ostream& out, std::ostream& err);
#else
inline int RunSheet(const Options&, std::ostream&, std::ostream& err) {
  err << "zyki-render: this build cannot make contact sheets\n";
  return kExitFailure;
}
#endif

}  // namespace zrender
