// The command line of zyki-render: parsing into Options, and the matching of
// --set NAME=VALUE against the plug-in's parameter list once it is loaded.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/PluginHost.h"
#include "tools/render/Background.h"
#include "tools/render/Scene.h"

namespace zrender {

struct Setting {
  std::string name, value;
};

struct Options {
  std::string plugin;  // empty: look next to the executable
  SceneKind scene = SceneKind::kFigure;
  // A PNG still, a numbered PNG sequence (%d / %0Nd / ###), or any clip ffmpeg reads.
  std::string input;
  int width = 640, height = 360;
  bool sizeGiven = false;
  int frames = 60;
  bool framesGiven = false;
  double fps = 30;
  bool fpsGiven = false;
  double bpm = 120;
  std::vector<Setting> settings;
  // A folder of PNG frames, or a video file named by its extension (.mp4 ...).
  std::string out = "out";
  std::string prefix = "frame_";
  Background background;
  bool backgroundGiven = false;  // also flattens outputs that could keep alpha
  // --sheet FILE.png RUN...: a contact sheet of earlier runs instead of a render.
  std::string sheet;
  std::vector<std::string> sheetRuns;
  int sheetColumns = 6;
  // --labels A|B|...: the text under each tile in reading order, in place of the
  // run's name and the frame's time; empty when not given.
  std::vector<std::string> sheetLabels;
  bool listParams = false;
  bool quiet = false;
  bool help = false;
};

// args excludes the program name. False with a one-line message on bad input.
bool ParseArgs(const std::vector<std::string>& args, Options* options, std::string* error);
bool ParseSize(const std::string& text, int* width, int* height, std::string* error);
// Generated from the same declarations the parser uses.
std::string UsageText();

// A setting resolved to what the host sends.
struct ResolvedSetting {
  uint32_t index = 0;
  bool isText = false;
  float value = 0;
  std::string text;
  std::string description;  // "Render_Scale = 50% (3)", for the report
};

// Matches names (exact, then display name or any case with blanks for
// underscores, then a numeric index) and values (booleans true/false/1/0,
// option labels or indices, numbers within the parameter's range, text).
bool ResolveSettings(const std::vector<zhost::ParamInfo>& params, const std::vector<Setting>& settings,
                     std::vector<ResolvedSetting>* resolved, std::string* error);

// The plug-in's parameters as a table for --list-params.
std::string DescribeParameterList(const std::vector<zhost::ParamInfo>& params);

}  // namespace zrender
