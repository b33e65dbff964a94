/*
 * Turns the texts given with --set into typed parameter values, and describes the parameter list
 * as text. ResolveSettings takes the settings in order, finds each parameter with FindParam and
 * lets ResolveOne parse the value by the parameter's type. The first problem ends the work and
 * leaves its message in error. Nothing is sent to the plug-in here: the result is a list of
 * indexes, values and descriptions for the caller.
 */
#include "tools/render/Args.h"

// Matching --set against the loaded plug-in's parameters: ours, not the parser's,
// because the names and labels are only known once the plug-in is loaded.

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <sstream>

#include "host/Fail.h"

namespace zrender {

namespace {

using zhost::Fail;

std::string Lower(std::string s) {
  // tolower is undefined for negative values and char may be signed, so each byte goes through
  // unsigned char.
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
  // Asking for a leading digit refuses the signs and blanks that strtol would accept.
  if (text.empty() || !std::isdigit(static_cast<unsigned char>(text[0]))) return false;
  errno = 0;
  char* end = nullptr;
  const long v = std::strtol(text.c_str(), &end, 10);
  // The end check refuses trailing text, as in 3x, and out keeps its old value on failure.
  if (errno != 0 || *end != '\0' || v < minV || v > maxV) return false;
  *out = v;
  return true;
}

bool ParseNumber(const std::string& text, double* out) {
  if (text.empty() || std::isspace(static_cast<unsigned char>(text[0]))) return false;
  errno = 0;
  char* end = nullptr;
  const double v = std::strtod(text.c_str(), &end);
  // strtod accepts inf and nan, so the finite check is what keeps them out of a parameter.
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
  // The exact name comes first, so two names that differ only in case both stay reachable. Then
  // Blur_Size finds "blur size", as name or display name, and only a text that matches neither is
  // read as a position. The result points into params and holds only while that vector is
  // unchanged.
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
      // Exact labels win over those that differ in case, and labels win over indexes: with the
      // labels 4, 2, 1 the value 2 means index 1, not index 2.
      for (int pass = 0; pass < 2; ++pass)
        for (size_t i = 0; i < p.labels.size(); ++i)
          if (pass == 0 ? p.labels[i] == s.value : Lower(p.labels[i]) == Lower(s.value)) {
            r->value = static_cast<float>(i);
            r->description = p.name + " = " + p.labels[i];
            return true;
          }
      long index = 0;
      // With no labels to count, indexes up to 1048575 are accepted; a float holds each of them
      // exactly.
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
      // The limits are floats but the typed number is a double: a maximum of 0.7 is stored as
      // about 0.69999999, and without the slack a typed 0.7 would be refused.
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

bool ResolveSettings(const std::vector<zhost::ParamInfo>& params, const std::vector<Setting>& settings,
                     std::vector<ResolvedSetting>* resolved, std::string* error) {
  // A failure leaves the settings resolved before it in the list, so use the list only when true
  // comes back. Repeated names stay separate entries, in order.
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
    // Pads names to 14 characters; a longer one is printed whole and pushes the rest of its row
    // right.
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
