/*
 * Collects the vertex and fragment sources of the plug-in's programs into one list, each under a
 * label that tells a reader which one it is. The main text is assembled by an effect object and
 * then cut into its copies, the debris copies come from the material table, and the remaining
 * passes are fixed texts. Nothing is compiled here.
 */
#include "tests/support/ProgramTexts.h"

#include <cstdint>

#include "debris/DebrisMaterials.h"
#include "debris/DebrisRender.h"
#include "ffgl/KitShaders.h"
#include "framework/shaders/AuxiliaryVertex.h"
#include "framework/shaders/Blit.h"
#include "framework/shaders/DebrisAtlas.h"
#include "framework/shaders/DebrisRender.h"
#include "framework/shaders/DebrisSimulationProgram.h"
#include "framework/shaders/FieldPrograms.h"
#include "framework/shaders/PhysicsPrograms.h"
#include "pipeline/MainProgramVariants.h"
#include "plugin/PIXL_Tessaglide.h"

namespace ztest {

std::vector<ProgramText> EveryProgramText() {
  std::vector<ProgramText> all;
  // The main program as the kit builds it (prelude, parameter declarations,
  // framework text), then every copy that leaves wrapper blocks out.
  PIXL_Tessaglide effect;
  // Kept in a variable because each copy below is derived from this assembled text, not from the
  // bare FragmentText.
  const std::string full = effect.BuildKitFragment(effect.FragmentText());
  all.push_back({"main", ffglqs::kKitVertexShader, full});
  // Starts at 1 because the full text is already listed as "main". With a kCount of 4 the labels
  // would run from "main copy 1" to "main copy 3".
  for (uint32_t skips = 1; skips < zyk::MainProgramVariants::kCount; ++skips) {
    all.push_back({"main copy " + std::to_string(skips), ffglqs::kKitVertexShader,
                   zyk::MainProgramVariants::VariantText(full, skips)});
  }
  for (int row = 0; row < zyk::kDebrisMaterialCount; ++row) {
    // The label carries the index into kDebrisMaterials, so a reported text leads back to its row.
    all.push_back({"debris drawing copy for material row " + std::to_string(row), zyk::kAuxiliaryVS,
                   zyk::DebrisRenderTextFor(zyk::kDebrisMaterials[row])});
  }
  // These passes share kAuxiliaryVS, so a row needs just a label and a fragment text. A new pass
  // is missing from the result until it has a row here.
  const struct {
    const char* name;
    const char* fragment;
  } passes[] = {
      {"mask build", zyk::kMaskBuildFS},
      {"field blur", zyk::kFieldBlurFS},
      {"field smoothing", zyk::kFieldSmoothFS},
      {"input smoothing", zyk::kInputSmoothFS},
      {"motion", zyk::kMotionFS},
      {"reveal change", zyk::kRevealChangeFS},
      {"reveal", zyk::kRevealFS},
      {"physics", zyk::kPhysicsFS},
      {"physics signal", zyk::kPhysicsSignalFS},
      {"physics step", zyk::kPhysicsStepFS},
      {"inertia low-pass", zyk::kInertiaFS},
      {"blit", zyk::kBlitFS},
      {"debris simulation", zyk::kDebrisSimulationFS},
      {"debris atlas", zyk::kDebrisAtlasFS},
      {"debris bins", zyk::kDebrisBinFS},
      {"debris drawing", zyk::kDebrisRenderFS},
  };
  for (const auto& p : passes) all.push_back({p.name, zyk::kAuxiliaryVS, p.fragment});
  return all;
}

}  // namespace ztest
