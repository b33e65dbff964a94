#include "plugin/PIXL_Tessaglide.h"

#include "plugin/TessaglideShader.h"

namespace {

std::shared_ptr<ffglqs::Param> Range(const char* name, float value, float min, float max) {
  return ffglqs::ParamRange::Create(name, value, RangeStruct{min, max});
}

// Debris material the Auto label picks: Digital.
constexpr int kAutoMaterialDigital = 9;
// Full-frame effect: Scope defaults to Full Frame, Mask_Source to Alpha.
constexpr int kKindFullFrame = 2;

}  // namespace

PIXL_Tessaglide::PIXL_Tessaglide() {
  AddParam(Range("Threshold", 0.5f, 0.0f, 1.0f), "Glitch");
  AddParam(Range("Block", 0.08f, 0.02f, 0.4f), "Glitch");
  AddParam(Range("Amount", 0.4f, 0.0f, 1.0f), "Glitch");
  AddParam(Range("Rate", 2.0f, 0.0f, 10.0f), "Glitch");
  AddParam(ffglqs::ParamBool::Create("Invert", false), "Glitch");
  AddParam(Range("Volume_3D", 0.0f, 0.0f, 1.0f), "Look");
  AddParam(Range("Mix", 1.0f, 0.0f, 1.0f), "Output");
  SetupEffect(zyk::kTessaglideFragment, true, kAutoMaterialDigital, kKindFullFrame);
  // Its text's one vol3D call takes Volume_3D as the amount.
  GateVolumeLookOn("Volume_3D");
  // Last, after the framework's knobs, so that presets stored before it keep their meaning.
  // Free: Rate counts steps a second of the effect clock; Beat: steps a beat of the host.
  AddParam(ffglqs::ParamOption::Create("Sync", {"Free", "Beat"}, 0), "Glitch");
}

PIXL_Tessaglide::~PIXL_Tessaglide() = default;
