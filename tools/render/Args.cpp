/*
 * Turns the argument list into Options in two stages. Declare binds plain texts directly to
 * Options and values that need converting to Raw, with rules that try a conversion and discard its
 * result. Once CLI11 has accepted the texts, ParseArgs converts the Raw fields with the same parse
 * functions and then checks options that depend on one another. Parser exceptions pass through
 * Reword to become one-line messages. Numeric limits therefore stand both in a rule and in the
 * later conversion, and the two must change together.
 */
#include "tools/render/Args.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <functional>

#include "host/Fail.h"
#include "tools/render/Png.h"

namespace zrender {

namespace {

using zhost::Fail;

// Reads a plain decimal number and leaves out untouched on failure. The first character must be a
// digit because strtol itself would skip blanks and accept a sign, so "-5", "+5" and " 5" are
// refused here.
bool ParseInt(const std::string& text, long minV, long maxV, long* out) {
  if (text.empty() || !std::isdigit(static_cast<unsigned char>(text[0]))) return false;
  // strtol reports overflow through errno and does not reset it on success, so an old value has to
  // be cleared first.
  errno = 0;
  char* end = nullptr;
  const long v = std::strtol(text.c_str(), &end, 10);
  // The end test refuses trailing text: "12x" converts to 12 but leaves end at the x. Both limits
  // are inclusive.
  if (errno != 0 || *end != '\0' || v < minV || v > maxV) return false;
  *out = v;
  return true;
}

// Accepts a decimal above minExclusive and up to maxV, so with limits 0 and 1000 "0" fails and
// "1000" passes. strtod skips leading blanks, hence the explicit test for them, and it understands
// "inf" and "nan", which isfinite turns away.
bool ParseNumber(const std::string& text, double minExclusive, double maxV, double* out) {
  if (text.empty() || std::isspace(static_cast<unsigned char>(text[0]))) return false;
  errno = 0;
  char* end = nullptr;
  const double v = std::strtod(text.c_str(), &end);
  if (errno != 0 || *end != '\0' || !std::isfinite(v) || v <= minExclusive || v > maxV) return false;
  *out = v;
  return true;
}

// Small enough for an int, which lets ParseArgs narrow the parsed long without loss.
constexpr long kMaxFrames = 1000000;

// Values arrive as text and are checked by our own rules, so every mistake gets
// the same one-line message whatever the parser would have said.
using Rule = std::function<std::string(const std::string&)>;
// CLI11 treats an empty string from a validator as success and other text as the error message,
// which is the contract of a Rule. The validator gets an empty description, so it adds no text of
// its own to the help.
CLI::Validator Check(Rule rule) {
  return CLI::Validator([rule](std::string& value) { return rule(value); }, "");
}

// Runs the real conversion into locals that are thrown away; ParseArgs repeats it later on the
// stored text. The message comes from ParseSize itself, so the limits are worded in one place.
std::string SizeRule(const std::string& v) {
  int w, h;
  std::string error;
  return ParseSize(v, &w, &h, &error) ? std::string() : error;
}
std::string FramesRule(const std::string& v) {
  long n;
  return ParseInt(v, 1, kMaxFrames, &n) ? std::string()
                                        : "bad frame count '" + v + "': expected 1.." + std::to_string(kMaxFrames);
}
std::string FpsRule(const std::string& v) {
  double d;
  return ParseNumber(v, 0, 1000, &d) ? std::string()
                                     : "bad frame rate '" + v + "': expected a number above 0 and up to 1000";
}
std::string BpmRule(const std::string& v) {
  double d;
  return ParseNumber(v, 0, 999, &d) ? std::string() : "bad tempo '" + v + "': expected a number above 0 and up to 999";
}
std::string SceneRule(const std::string& v) {
  SceneKind k;
  return ParseSceneKind(v, &k) ? std::string() : "unknown scene '" + v + "': use figure or fullframe";
}
// An '=' at position 0 would mean an empty name and is refused. An empty value is allowed: "A="
// passes.
std::string SetRule(const std::string& v) {
  const size_t eq = v.find('=');
  return eq == std::string::npos || eq == 0 ? "bad --set '" + v + "': expected NAME=VALUE" : std::string();
}
std::string BackgroundRule(const std::string& v) {
  Background b;
  std::string error;
  return ParseBackground(v, &b, &error) ? std::string() : error;
}
std::string PrefixRule(const std::string& v) {
  return v.find_first_of("/\\") != std::string::npos ? "--prefix must not contain a path" : std::string();
}
std::string ColumnsRule(const std::string& v) {
  long n;
  return ParseInt(v, 1, 64, &n) ? std::string() : "bad column count '" + v + "': expected 1..64";
}
// Reword searches for this exact wording to rebuild the message, so change both together.
std::string NotEmpty(const std::string& v) { return v.empty() ? "needs a value" : std::string(); }

// The text form of every option, as declared to the parser.
struct Raw {
  // A field stays empty when its option was not given, which is how ParseArgs tells a default from
  // an explicit choice.
  std::string size, frames, fps, bpm, scene, background, columns, labels;
  std::vector<std::string> sets;
};

// The app keeps references to the fields of o and raw and fills them during parse, so both must
// stay alive until parsing is done. Option defaults apply to options added after they are set, so
// that call has to precede the add_option calls.
void Declare(CLI::App& app, Options& o, Raw& raw) {
  app.description(
      "Renders the Zyki Tessaglide plug-in offline: a built-in scene, a PNG still or sequence, or a video clip "
      "in; PNG frames or a video file out.");
  app.set_help_flag("-h,--help", "print this help and exit");
  // An option given twice takes its last value, so a script's defaults can be overridden.
  app.option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
  app.add_option("--plugin", o.plugin, "plug-in library (default: Zyki_Tessaglide next to this program)")
      ->type_name("PATH")
      ->check(Check(NotEmpty));
  app.add_option("--scene", raw.scene, "built-in input: figure (keyed, transparent) or fullframe (default figure)")
      ->type_name("NAME")
      ->check(Check(SceneRule));
  app.add_option("--input", o.input,
                 "a PNG still, a numbered PNG sequence (shot_%04d.png, shot_####.png), or any video clip ffmpeg "
                 "reads (.mp4, .mov, .webm, .gif ...)")
      ->type_name("FILE")
      ->check(Check(NotEmpty));
  app.add_option("--size", raw.size, "output size (default 640x360, or the input's size)")
      ->type_name("WxH")
      ->check(Check(SizeRule));
  app.add_option("--frames", raw.frames, "number of frames (default 60, or the length of the sequence or clip)")
      ->type_name("N")
      ->check(Check(FramesRule));
  app.add_option("--fps", raw.fps, "frames per second (default 30, or the clip's rate)")
      ->type_name("F")
      ->check(Check(FpsRule));
  app.add_option("--bpm", raw.bpm, "tempo sent with each frame's bar phase, four beats to the bar (default 120)")->type_name("B")->check(Check(BpmRule));
  // Here repeats add up instead of replacing one another. A vector option would normally go on
  // taking the words that follow it; with extra arguments off, each --set takes one value, and in
  // "--set A=1 run1" the word run1 is left for the positional runs.
  app.add_option("--set", raw.sets,
                 "set a parameter by name, display name or index; repeatable. Switches take true/false/1/0, "
                 "options a label or an index")
      ->type_name("NAME=VALUE")
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll)
      ->allow_extra_args(false)
      ->check(Check(SetRule));
  app.add_option("--out", o.out,
                 "a folder of PNG frames (default out), or a video file: .mp4, .webm, .gif or .mov")
      ->type_name("PATH")
      ->check(Check(NotEmpty));
  app.add_option("--prefix", o.prefix, "file name prefix of PNG frames (default frame_)")
      ->type_name("TEXT")
      ->check(Check(PrefixRule));
  app.add_option("--background", raw.background,
                 "black, checker or #rrggbb: what shows through transparency in outputs that cannot keep alpha "
                 "(.mp4, .gif; default black); given, it flattens every output")
      ->type_name("FILL")
      ->check(Check(BackgroundRule));
  app.add_option("--sheet", o.sheet,
                 "make a contact sheet FILE.png of earlier runs (the RUN arguments: frame folders or clips) "
                 "instead of rendering")
      ->type_name("FILE.png")
      ->check(Check(NotEmpty));
  app.add_option("--columns", raw.columns, "frames per run on the sheet (default 6)")
      ->type_name("N")
      ->check(Check(ColumnsRule));
  app.add_option("--labels", raw.labels,
                 "with --sheet: the text under each tile, left to right and row by row, separated by |, in place "
                 "of the run's name and the frame's time; one per tile")
      ->type_name("A|B|...")
      ->check(Check(NotEmpty));
  // The name has no dashes, so this is positional and collects stray words even without --sheet.
  // ParseArgs reports them in that case.
  app.add_option("runs", o.sheetRuns, "with --sheet: frame folders or clips, one row each, labelled by name")
      ->type_name("RUN")
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
  // Without the override switch CLI11 would accept "--list-params=false"; with it such a value
  // raises an error, which Reword handles.
  app.add_flag("--list-params", o.listParams, "print the plug-in's parameters and exit")->disable_flag_override();
  app.add_flag("-q,--quiet", o.quiet, "no progress output")->disable_flag_override();
  app.footer(
      "PNG frames are written as PATH/PREFIX00000.png with straight alpha; .mov (ProRes 4444) and .webm (VP9) keep "
      "alpha too. Video needs the ffmpeg program.");
}

// CLI11's messages, reworded to name the option and say what to do.
std::string Reword(const CLI::ParseError& e, const std::vector<std::string>& args) {
  // The cases are recognised by searching the parser's own message text, so they depend on CLI11's
  // wording. A message that matches none of them is returned as it is.
  const std::string what = e.what();
  const std::string name = e.get_name();
  if (name == "ExtrasError" || what.find("not expected") != std::string::npos) {
    // Keeps the first word after the colon: a message ending in "not expected: --foo bar" yields
    // "--foo". Without a colon the first word of the whole message is used.
    const size_t colon = what.find(": ");
    std::string first = colon == std::string::npos ? what : what.substr(colon + 2);
    first = first.substr(0, first.find(' '));
    return "unknown option '" + first + "' (see --help)";
  }
  if (what.find("flag override") != std::string::npos) {
    // Looks in the original arguments for the switch to blame: "--quiet=1" gives "--quiet",
    // accepted if the message mentions "quiet". The short form "-q=1" does not start with two
    // dashes and so gets the general sentence below.
    for (const std::string& a : args)
      if (a.rfind("--", 0) == 0 && a.find('=') != std::string::npos) {
        const std::string flag = a.substr(0, a.find('='));
        if (what.find(flag.substr(2)) != std::string::npos) return flag + " takes no value";
      }
    return "a switch was given a value; switches take no value";
  }
  if (what.find("required") != std::string::npos && what.find("missing") != std::string::npos)
    return what.substr(0, what.find(':')) + " needs a value";
  // This is the text of NotEmpty with the option's name put in front by the parser; cutting at the
  // first colon leaves the name.
  if (what.find(": needs a value") != std::string::npos) return what.substr(0, what.find(':')) + " needs a value";
  return what;
}

}  // namespace

// Splits at the first x of either case, so "640x360" gives 640 and 360, while "640x360x2" fails
// because "360x2" is not a whole number. Width and height are written only after both sides have
// passed.
bool ParseSize(const std::string& text, int* width, int* height, std::string* error) {
  const size_t x = text.find_first_of("xX");
  long w = 0, h = 0;
  const std::string why = "bad size '" + text + "': expected WxH with both sides 1.." + std::to_string(kMaxImageSide);
  if (x == std::string::npos || !ParseInt(text.substr(0, x), 1, kMaxImageSide, &w) ||
      !ParseInt(text.substr(x + 1), 1, kMaxImageSide, &h))
    return Fail(error, why);
  *width = static_cast<int>(w);
  *height = static_cast<int>(h);
  return true;
}

// Options that were not given keep the values already in o. On failure o may be partly filled,
// since CLI11 writes into it directly.
bool ParseArgs(const std::vector<std::string>& args, Options* o, std::string* error) {
  CLI::App app;
  Raw raw;
  Declare(app, *o, raw);
  std::vector<std::string> reversed(args.rbegin(), args.rend());  // CLI11 takes them last first
  try {
    app.parse(reversed);
  } catch (const CLI::CallForHelp&) {
    // Counts as success, but the conversions and cross-checks below are skipped, so a caller has
    // to look at help before using the other fields. CallForHelp derives from ParseError, which is
    // why its handler comes first.
    o->help = true;
    return true;
  } catch (const CLI::ParseError& e) {
    return Fail(error, Reword(e, args));
  }
  // The rules above have accepted the texts; these conversions cannot fail.
  if (!raw.size.empty()) {
    // No error string is passed because SizeRule has already accepted this same text.
    ParseSize(raw.size, &o->width, &o->height, nullptr);
    o->sizeGiven = true;
  }
  long n = 0;
  if (!raw.frames.empty() && ParseInt(raw.frames, 1, kMaxFrames, &n)) {
    o->frames = static_cast<int>(n);
    o->framesGiven = true;
  }
  if (!raw.fps.empty()) o->fpsGiven = ParseNumber(raw.fps, 0, 1000, &o->fps);
  if (!raw.bpm.empty()) ParseNumber(raw.bpm, 0, 999, &o->bpm);
  if (!raw.scene.empty()) ParseSceneKind(raw.scene, &o->scene);
  if (!raw.background.empty()) o->backgroundGiven = ParseBackground(raw.background, &o->background, nullptr);
  if (!raw.columns.empty() && ParseInt(raw.columns, 1, 64, &n)) o->sheetColumns = static_cast<int>(n);
  if (!raw.labels.empty()) {
    // Cuts at each bar and keeps empty pieces, so a tile can have a blank label: "A||B" gives "A",
    // "" and "B", and "A|" gives "A" and "".
    for (size_t start = 0;;) {
      const size_t bar = raw.labels.find('|', start);
      o->sheetLabels.push_back(raw.labels.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
      if (bar == std::string::npos) break;
      start = bar + 1;
    }
  }
  for (const std::string& s : raw.sets) {
    // SetRule has ensured that an '=' exists. The first one separates the parts, so "A=b=c"
    // becomes name "A" and value "b=c".
    const size_t eq = s.find('=');
    o->settings.push_back({s.substr(0, eq), s.substr(eq + 1)});
  }
  // Tests the raw text because o->scene has a default and cannot show whether --scene was given.
  if (!raw.scene.empty() && !o->input.empty()) return Fail(error, "--scene and --input exclude each other");
  if (!o->sheetLabels.empty() && o->sheet.empty()) return Fail(error, "--labels needs --sheet");
  // Outside sheet mode a bare word has no meaning, so the first one is reported with the same
  // wording Reword uses.
  if (o->sheet.empty() && !o->sheetRuns.empty())
    return Fail(error, "unknown option '" + o->sheetRuns.front() + "' (see --help)");
  if (!o->sheet.empty() && o->sheetRuns.empty())
    return Fail(error, "--sheet needs the runs to show: frame folders or clips after the options");
  return true;
}

// Nothing is parsed here; the Options and Raw objects exist because Declare needs fields to bind
// to.
std::string UsageText() {
  CLI::App app{"", "zyki-render"};
  Options o;
  Raw raw;
  Declare(app, o, raw);
  return app.help();
}

}  // namespace zrender
