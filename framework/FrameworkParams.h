// The framework's parameters, each written once: the row says what the host
// is offered (name, kind, range, default, labels, panel group, when it is
// added) and which field of the frame's parameters it fills. The setup
// registers the rows in this order, the frame reads every row into its
// field; a new framework parameter is one row here (and its field in
// FrameParams when the framework's C++ reads it).
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "ffgl/Params.h"
#include "pipeline/FrameContext.h"

namespace zyk {

// When the setup registers a row. Read-only rows are read every frame but
// never registered: the effect may define them (its own "Delay") or name
// them (the parameter it gates the volume look on).
enum class ParamAdded { kAlways, kWithMotion, kWithStudio3D, kReadOnly };

enum class ParamKind { kRange, kOption };

// A default that may depend on the setup's kind (1, 2, any other value).
struct KindDefault {
  // Not explicit: most rows write one value for every kind.
  constexpr KindDefault(float all) : kind1(all), kind2(all), other(all) {}
  constexpr KindDefault(float k1, float k2, float rest) : kind1(k1), kind2(k2), other(rest) {}
  constexpr float For(int kind) const { return kind == 1 ? kind1 : kind == 2 ? kind2 : other; }
  float kind1, kind2, other;
};

// An option's labels: up to four fixed ones, then, where asked, one label per
// row of the debris material table, in its order.
struct OptionLabels {
  std::array<const char*, 4> fixed{};
  bool thenMaterials = false;
};

struct FrameworkParam {
  const char* name;  // null: the parameter the effect gates the volume look on
  ParamAdded added;
  ParamKind kind;
  const char* group;
  KindDefault defaultValue;
  float min, max;  // ranges only
  OptionLabels labels;  // options only
  ParamRead FrameParams::*field;
};

namespace param_rows {

constexpr FrameworkParam Range(const char* name, ParamAdded added, const char* group, float value, float min,
                               float max, ParamRead FrameParams::*field) {
  return {name, added, ParamKind::kRange, group, value, min, max, {}, field};
}

constexpr FrameworkParam Option(const char* name, ParamAdded added, const char* group, KindDefault value,
                                OptionLabels labels, ParamRead FrameParams::*field) {
  return {name, added, ParamKind::kOption, group, value, 0.0f, 0.0f, labels, field};
}

constexpr FrameworkParam ReadOnly(const char* name, ParamRead FrameParams::*field) {
  return {name, ParamAdded::kReadOnly, ParamKind::kRange, "", 0.0f, 0.0f, 0.0f, {}, field};
}

}  // namespace param_rows

// In the order the host is offered them; appended only, so stored presets keep their meaning.
// Option defaults are label indices: Scope 0 Full Frame, 1 Person; Mask_Source 0 Alpha, 1 Luma Key.
inline constexpr FrameworkParam kFrameworkParams[] = {
    param_rows::Option("Motion_Mode", ParamAdded::kWithMotion, "Motion", 0.0f, {{"No Motion", "Motion"}},
                       &FrameParams::motionMode),
    param_rows::Range("Motion", ParamAdded::kWithMotion, "Motion", 1.0f, 0.0f, 1.0f, &FrameParams::motion),
    param_rows::Range("Motion_Sens", ParamAdded::kWithMotion, "Motion", 0.6f, 0.0f, 1.0f, &FrameParams::motionSens),
    param_rows::Range("Motion_Decay", ParamAdded::kWithMotion, "Motion", 0.92f, 0.0f, 0.99f,
                      &FrameParams::motionDecay),
    param_rows::Range("Studio_3D", ParamAdded::kWithStudio3D, "Look", 0.0f, 0.0f, 1.0f, &FrameParams::studio3D),
    param_rows::Range("Debris", ParamAdded::kAlways, "Debris", 0.35f, 0.0f, 1.0f, &FrameParams::debris),
    param_rows::Range("Collide", ParamAdded::kAlways, "Debris", 1.0f, 0.0f, 1.0f, &FrameParams::collide),
    param_rows::Range("Ground", ParamAdded::kAlways, "Debris", 1.0f, 0.0f, 1.0f, &FrameParams::ground),
    param_rows::Option("Material", ParamAdded::kAlways, "Debris", 0.0f, {{"None", "Auto"}, true},
                       &FrameParams::material),
    param_rows::Range("Edge_Smooth", ParamAdded::kAlways, "Subject", 0.8f, 0.0f, 1.0f, &FrameParams::edgeSmooth),
    param_rows::Range("Inertia", ParamAdded::kAlways, "Motion", 1.0f, 0.0f, 2.0f, &FrameParams::inertia),
    param_rows::Option("Scope", ParamAdded::kAlways, "Subject", {1.0f, 0.0f, 1.0f}, {{"Full Frame", "Person"}},
                       &FrameParams::scope),
    param_rows::Option("Mask_Source", ParamAdded::kAlways, "Subject", {1.0f, 0.0f, 0.0f},
                       {{"Alpha (ZykAlpha)", "Luma Key"}}, &FrameParams::maskSource),
    param_rows::Range("Luma_Key", ParamAdded::kAlways, "Subject", 0.12f, 0.0f, 1.0f, &FrameParams::lumaKey),
    param_rows::Option("Render_Scale", ParamAdded::kAlways, "Output", 0.0f, {{"Auto", "Full", "75%", "50%"}},
                       &FrameParams::renderScale),
    // The effect's own past-frame interval, when it defines one.
    param_rows::ReadOnly("Delay", &FrameParams::delay),
    // Read only when the effect gates the volume look on one of its parameters.
    param_rows::ReadOnly(nullptr, &FrameParams::volumeGate),
};

// The option's labels, in the order the host is offered them.
std::vector<std::string> LabelsOf(const FrameworkParam& row);

// The kit's parameter object for a registered row, with the kind's default.
std::shared_ptr<ffglqs::Param> MakeFrameworkParam(const FrameworkParam& row, int kind);

}  // namespace zyk
