// Every mix of features the plug-in offers, as parameter settings: the one
// table the frame tests walk (in the desktop and the ES dialect alike). A new
// feature is one more row here.
#pragma once

#include <utility>
#include <vector>

namespace ztest {

struct FeatureMix {
  const char* name;
  std::vector<std::pair<const char*, float>> params;
  // The host's viewport, larger than its 64 x 36 framebuffer when a row needs a
  // large render size (only the framebuffer's pixels are drawn).
  int viewportWidth = 64, viewportHeight = 36;
};

// Label indices: Motion_Mode 1 "Motion"; Scope 1 "Person"; Render_Scale 3 "50%";
// Material 1 "Auto", 2..11 the ten materials.
inline std::vector<FeatureMix> FeatureMixes() {
  std::vector<FeatureMix> rows = {
      {"default", {}},
      {"motion_reveal", {{"Motion_Mode", 1}, {"Motion", 1}, {"Motion_Sens", 1}}},
      {"inertia_per_pixel", {{"Inertia", 2}}},
      // Above 4 million render pixels the displacement is low-passed once per frame.
      {"inertia_low_pass", {{"Inertia", 2}}, 2400, 1800},
      {"studio_3d", {{"Studio_3D", 1}, {"Scope", 1}}},
      {"volume_3d", {{"Volume_3D", 1}, {"Scope", 1}}},
      {"studio_and_volume_3d", {{"Studio_3D", 1}, {"Volume_3D", 1}, {"Scope", 1}, {"Edge_Smooth", 1}}},
      {"edge_smoothing_person", {{"Scope", 1}, {"Edge_Smooth", 1}}},
      {"render_scale_50", {{"Render_Scale", 3}, {"Debris", 0}}},
      {"render_scale_50_debris", {{"Render_Scale", 3}, {"Debris", 1}, {"Material", 2}}},
      {"render_scale_50_debris_person", {{"Render_Scale", 3}, {"Debris", 1}, {"Material", 2}, {"Scope", 1}}},
      {"everything", {{"Motion_Mode", 1}, {"Inertia", 2}, {"Studio_3D", 1}, {"Volume_3D", 1}, {"Scope", 1},
                      {"Edge_Smooth", 1}, {"Render_Scale", 3}, {"Debris", 1}, {"Material", 1}}},
  };
  static const char* const kDebrisRows[] = {"debris_auto",     "debris_fragment", "debris_solid",
                                            "debris_leaf_paper", "debris_water",  "debris_viscous",
                                            "debris_gas_fire", "debris_light",    "debris_sparks",
                                            "debris_sand_dust", "debris_digital"};
  for (int m = 1; m <= 11; ++m)
    rows.push_back({kDebrisRows[m - 1], {{"Debris", 1}, {"Material", static_cast<float>(m)}, {"Scope", 1}}});
  return rows;
}

}  // namespace ztest
