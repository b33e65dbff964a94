#include "ffgl/Params.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cstdio>

namespace ffglqs {

namespace {
const std::string kEmpty;
}

Param::Param(std::string name, FFUInt32 type, float value)
    : value_(value), defaultValue_(value), name_(std::move(name)), displayName_(name_), type_(type) {}

void Param::SetValue(float value) {
  value_ = value;
  RaiseEvent(FF_EVENT_FLAG_VALUE);
}

void Param::SetText(const char*) {}

const std::string& Param::GetText() const { return kEmpty; }

std::string Param::DisplayText() const {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%g", static_cast<double>(value_));
  return buf;
}

const char* Param::StoreHostDisplay(const std::string& text) {
  const size_t n = std::min(text.size(), sizeof hostDisplay_ - 1);
  std::memcpy(hostDisplay_, text.data(), n);
  hostDisplay_[n] = '\0';
  return hostDisplay_;
}

const char* Param::ElementName(FFUInt32) const { return nullptr; }

float Param::ElementValue(FFUInt32) const { return 0.0f; }

std::shared_ptr<ParamRange> ParamRange::Create(std::string name, float value, RangeStruct range) {
  return std::make_shared<ParamRange>(std::move(name), value, range);
}

ParamRange::ParamRange(std::string name, float value, RangeStruct range)
    : Param(std::move(name), FF_TYPE_STANDARD, value), range_(range) {}

std::string ParamRange::DisplayText() const {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.3f", static_cast<double>(value_));
  return buf;
}

std::shared_ptr<ParamBool> ParamBool::Create(std::string name, bool value) {
  return std::make_shared<ParamBool>(std::move(name), value);
}

ParamBool::ParamBool(std::string name, bool value) : Param(std::move(name), FF_TYPE_BOOLEAN, value ? 1.0f : 0.0f) {}

void ParamBool::SetValue(float value) { Param::SetValue(value > 0.5f ? 1.0f : 0.0f); }

std::string ParamBool::DisplayText() const { return value_ > 0.5f ? "On" : "Off"; }

std::shared_ptr<ParamTrigger> ParamTrigger::Create(std::string name) {
  return std::make_shared<ParamTrigger>(std::move(name));
}

ParamTrigger::ParamTrigger(std::string name) : Param(std::move(name), FF_TYPE_EVENT, 0.0f) {}

void ParamTrigger::SetValue(float value) { Param::SetValue(value > 0.5f ? 1.0f : 0.0f); }

std::string ParamTrigger::DisplayText() const { return value_ > 0.5f ? "On" : "Off"; }

std::shared_ptr<ParamOption> ParamOption::Create(std::string name, std::vector<std::string> labels,
                                                 FFUInt32 defaultIndex) {
  return std::make_shared<ParamOption>(std::move(name), std::move(labels), defaultIndex);
}

ParamOption::ParamOption(std::string name, std::vector<std::string> labels, FFUInt32 defaultIndex)
    : Param(std::move(name), FF_TYPE_OPTION, 0.0f), labels_(std::move(labels)) {
  if (defaultIndex < labels_.size()) value_ = static_cast<float>(defaultIndex);
}

void ParamOption::SetValue(float value) {
  const float count = static_cast<float>(labels_.size());
  // The comparison is false for NaN, so a NaN also stores 0.
  if (!(value >= 0.0f && value < count)) {
    Param::SetValue(0.0f);
    return;
  }
  // Whole indices only: the panel shows the nearest label (halves up), and the
  // shaders and the frame compare the stored value with 0.5, so a fraction
  // would show one label while running another.
  const float nearest = std::floor(value + 0.5f);
  const float last = count - 1.0f;
  Param::SetValue(nearest > last ? last : nearest);
}

FFUInt32 ParamOption::Index() const {
  if (!(value_ >= 0.0f) || labels_.empty()) return 0;
  const float r = std::floor(value_ + 0.5f);
  const float last = static_cast<float>(labels_.size() - 1);
  return static_cast<FFUInt32>(r > last ? last : r);
}

std::string ParamOption::DisplayText() const { return labels_.empty() ? std::string() : labels_[Index()]; }

const char* ParamOption::ElementName(FFUInt32 index) const {
  return index < labels_.size() ? labels_[index].c_str() : nullptr;
}

float ParamOption::ElementValue(FFUInt32 index) const { return static_cast<float>(index); }

std::shared_ptr<ParamText> ParamText::Create(std::string name, std::string text) {
  return std::make_shared<ParamText>(std::move(name), std::move(text));
}

ParamText::ParamText(std::string name, std::string text)
    : Param(std::move(name), FF_TYPE_TEXT, 0.0f), text_(std::move(text)) {}

void ParamText::SetText(const char* text) {
  text_ = text ? text : "";
  RaiseEvent(FF_EVENT_FLAG_VALUE);
}

}  // namespace ffglqs
