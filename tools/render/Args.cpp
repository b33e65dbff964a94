#include "tools/render/Args.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <sstream>

#include "tools/render/Png.h"

namespace zrender {

namespace {

bool Fail(std::string* error, const std::string& why) {
  if (error) *error = why;
  return false;
}

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Case-insensitive, blanks and underscores alike: how people type names.
std::string Loose(const std::string& s) {
  std::string out = Lower(s);
  for (char& c : out)
    if (c == ' ') c = '_';
  return out;
}

bool ParseInt(const std::string& text, long minV, long maxV, long* out) {
  if (text.empty() || !std::isdigit(static_cast<unsigned char>(text[0]))) return false;
  errno = 0;
  char* end = nullptr;
  const long v = std::strtol(text.c_str(), &end, 10);
  if (errno != 0 || *end != '\0' || v < minV || v > maxV) return false;
  *out = v;
  return true;
}

bool ParseNumber(const std::string& text, double* out) {
  if (text.empty() || std::isspace(static_cast<unsigned char>(text[0]))) return false;
  errno = 0;
  char* end = nullptr;
  const double v = std::strtod(text.c_str(), &end);
  if (errno != 0 || *end != '\0' || !std::isfinite(v)) return false;
  *out = v;
  return true;
}

std::string FormatFloat(float v) {
  std::ostringstream s;
  s << v;
  return s.str();
}

bool ParseBool(const std::string& text, float* out) {
  const std::string t = Lower(text);
  if (t == "true" || t == "1" || t == "on" || t == "yes") {
    *out = 1;
    return true;
  }
  if (t == "false" || t == "0" || t == "off" || t == "no") {
    *out = 0;
    return true;
  }
  return false;
}

const zhost::ParamInfo* FindParam(const std::vector<zhost::ParamInfo>& params, const std::string& name) {
  for (const auto& p : params)
    if (p.name == name) return &p;
  const std::string loose = Loose(name);
  for (const auto& p : params)
    if (Loose(p.name) == loose || (!p.displayName.empty() && Loose(p.displayName) == loose)) return &p;
  long index = 0;
  if (ParseInt(name, 0, static_cast<long>(params.size()) - 1, &index)) return &params[static_cast<size_t>(index)];
  return nullptr;
}

std::string JoinLabels(const std::vector<std::string>& labels) {
  std::string out;
  for (size_t i = 0; i < labels.size(); ++i) out += (i ? ", " : "") + labels[i];
  return out;
}

bool ResolveOne(const zhost::ParamInfo& p, const Setting& s, ResolvedSetting* r, std::string* error) {
  r->index = p.index;
  const std::string what = "--set " + s.name + "=" + s.value + ": ";
  switch (p.type) {
    case FF_TYPE_BOOLEAN:
    case FF_TYPE_EVENT:
      if (!ParseBool(s.value, &r->value))
        return Fail(error, what + p.name + " is a switch; use true, false, 1 or 0");
      r->description = p.name + " = " + (r->value ? "true" : "false");
      return true;
    case FF_TYPE_OPTION: {
      for (int pass = 0; pass < 2; ++pass)
        for (size_t i = 0; i < p.labels.size(); ++i)
          if (pass == 0 ? p.labels[i] == s.value : Lower(p.labels[i]) == Lower(s.value)) {
            r->value = static_cast<float>(i);
            r->description = p.name + " = " + p.labels[i];
            return true;
          }
      long index = 0;
      const long count = p.labels.empty() ? 1 << 20 : static_cast<long>(p.labels.size());
      if (ParseInt(s.value, 0, count - 1, &index)) {
        r->value = static_cast<float>(index);
        r->description = p.name + " = " + (p.labels.empty() ? s.value : p.labels[static_cast<size_t>(index)]);
        return true;
      }
      return Fail(error, what + "unknown label '" + s.value + "' for " + p.name + " (labels: " + JoinLabels(p.labels) +
                             "; or an index 0.." + std::to_string(count - 1) + ")");
    }
    case FF_TYPE_TEXT:
    case FF_TYPE_FILE:
      r->isText = true;
      r->text = s.value;
      r->description = p.name + " = \"" + s.value + "\"";
      return true;
    default: {
      double v = 0;
      if (!ParseNumber(s.value, &v)) return Fail(error, what + p.name + " takes a number");
      const double slack = 1e-6 * std::max(1.0, std::fabs(static_cast<double>(p.max) - p.min));
      if (v < p.min - slack || v > p.max + slack)
        return Fail(error, what + p.name + " is out of range " + FormatFloat(p.min) + ".." + FormatFloat(p.max));
      r->value = static_cast<float>(v);
      r->description = p.name + " = " + FormatFloat(r->value);
      return true;
    }
  }
}

const char* TypeName(uint32_t type) {
  switch (type) {
    case FF_TYPE_BOOLEAN: return "switch";
    case FF_TYPE_EVENT: return "event";
    case FF_TYPE_OPTION: return "option";
    case FF_TYPE_TEXT: return "text";
    case FF_TYPE_FILE: return "file";
    default: return "range";
  }
}

}  // namespace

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

bool ParseArgs(const std::vector<std::string>& args, Options* o, std::string* error) {
  bool sceneGiven = false;
  for (size_t i = 0; i < args.size(); ++i) {
    std::string arg = args[i], value;
    bool hasInlineValue = false;
    if (arg.rfind("--", 0) == 0) {
      const size_t eq = arg.find('=');
      if (eq != std::string::npos) {
        value = arg.substr(eq + 1);
        arg = arg.substr(0, eq);
        hasInlineValue = true;
      }
    }
    auto flag = [&]() {
      if (hasInlineValue) return Fail(error, arg + " takes no value");
      return true;
    };
    auto next = [&]() {
      if (hasInlineValue) return true;
      if (i + 1 >= args.size()) return Fail(error, arg + " needs a value");
      value = args[++i];
      return true;
    };
    if (arg == "--help" || arg == "-h") {
      if (!flag()) return false;
      o->help = true;
    } else if (arg == "--list-params") {
      if (!flag()) return false;
      o->listParams = true;
    } else if (arg == "--quiet" || arg == "-q") {
      if (!flag()) return false;
      o->quiet = true;
    } else if (arg == "--plugin") {
      if (!next()) return false;
      if (value.empty()) return Fail(error, "--plugin needs a path");
      o->plugin = value;
    } else if (arg == "--scene") {
      if (!next()) return false;
      if (!ParseSceneKind(value, &o->scene))
        return Fail(error, "unknown scene '" + value + "': use figure or fullframe");
      sceneGiven = true;
    } else if (arg == "--input") {
      if (!next()) return false;
      if (value.empty()) return Fail(error, "--input needs a file or pattern");
      o->input = value;
    } else if (arg == "--size") {
      if (!next() || !ParseSize(value, &o->width, &o->height, error)) return false;
      o->sizeGiven = true;
    } else if (arg == "--frames") {
      long n = 0;
      if (!next()) return false;
      if (!ParseInt(value, 1, 1000000, &n)) return Fail(error, "bad frame count '" + value + "': expected 1..1000000");
      o->frames = static_cast<int>(n);
      o->framesGiven = true;
    } else if (arg == "--fps") {
      if (!next()) return false;
      if (!ParseNumber(value, &o->fps) || o->fps <= 0 || o->fps > 1000)
        return Fail(error, "bad frame rate '" + value + "': expected a number above 0 and up to 1000");
    } else if (arg == "--bpm") {
      if (!next()) return false;
      if (!ParseNumber(value, &o->bpm) || o->bpm <= 0 || o->bpm > 999)
        return Fail(error, "bad tempo '" + value + "': expected a number above 0 and up to 999");
    } else if (arg == "--set") {
      if (!next()) return false;
      const size_t eq = value.find('=');
      if (eq == std::string::npos || eq == 0) return Fail(error, "bad --set '" + value + "': expected NAME=VALUE");
      o->settings.push_back({value.substr(0, eq), value.substr(eq + 1)});
    } else if (arg == "--out") {
      if (!next()) return false;
      if (value.empty()) return Fail(error, "--out needs a folder");
      o->outDir = value;
    } else if (arg == "--prefix") {
      if (!next()) return false;
      if (value.find_first_of("/\\") != std::string::npos) return Fail(error, "--prefix must not contain a path");
      o->prefix = value;
    } else {
      return Fail(error, "unknown option '" + args[i] + "' (see --help)");
    }
  }
  if (sceneGiven && !o->input.empty()) return Fail(error, "--scene and --input exclude each other");
  return true;
}

std::string UsageText() {
  return "usage: zyki-render [options]\n"
         "Renders frames through the Zyki Tessaglide plug-in into PNG files.\n"
         "  --plugin PATH        plug-in library (default: Zyki_Tessaglide next to this program)\n"
         "  --scene NAME         built-in input: figure (keyed, transparent) or fullframe (default figure)\n"
         "  --input FILE         a PNG still, or a numbered sequence: shot_%04d.png or shot_####.png\n"
         "  --size WxH           output size (default 640x360, or the input's size)\n"
         "  --frames N           number of frames (default 60, or the sequence length)\n"
         "  --fps F              frames per second of the host clock (default 30)\n"
         "  --bpm B              tempo sent as beat info (default 120)\n"
         "  --set NAME=VALUE     set a parameter by name, display name or index; repeatable.\n"
         "                       switches take true/false/1/0, options a label or an index\n"
         "  --out DIR            output folder (default out)\n"
         "  --prefix TEXT        file name prefix (default frame_)\n"
         "  --list-params        print the plug-in's parameters and exit\n"
         "  --quiet              no progress line\n"
         "Frames are written as DIR/PREFIX00000.png with straight alpha.\n";
}

bool ResolveSettings(const std::vector<zhost::ParamInfo>& params, const std::vector<Setting>& settings,
                     std::vector<ResolvedSetting>* resolved, std::string* error) {
  resolved->clear();
  for (const Setting& s : settings) {
    const zhost::ParamInfo* p = FindParam(params, s.name);
    if (!p) return Fail(error, "--set " + s.name + "=" + s.value + ": unknown parameter '" + s.name + "' (see --list-params)");
    ResolvedSetting r;
    if (!ResolveOne(*p, s, &r, error)) return false;
    resolved->push_back(r);
  }
  return true;
}

std::string DescribeParameterList(const std::vector<zhost::ParamInfo>& params) {
  std::ostringstream out;
  for (const auto& p : params) {
    out << (p.index < 10 ? " " : "") << p.index << "  " << p.name;
    for (size_t n = p.name.size(); n < 14; ++n) out << ' ';
    out << "  " << TypeName(p.type);
    if (p.type == FF_TYPE_OPTION) {
      out << "  [" << JoinLabels(p.labels) << "]";
      const size_t d = static_cast<size_t>(p.defaultValue);
      if (d < p.labels.size()) out << " default " << p.labels[d];
    } else if (p.type == FF_TYPE_BOOLEAN || p.type == FF_TYPE_EVENT) {
      out << "  default " << (p.defaultValue != 0 ? "true" : "false");
    } else if (p.type == FF_TYPE_TEXT || p.type == FF_TYPE_FILE) {
      out << "  default \"" << p.defaultText << "\"";
    } else {
      out << "  " << FormatFloat(p.min) << ".." << FormatFloat(p.max) << " default " << FormatFloat(p.defaultValue);
    }
    out << '\n';
  }
  return out.str();
}

}  // namespace zrender
