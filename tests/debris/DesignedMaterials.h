// The ten debris materials as the design's table writes them. Tests compare the
// code's table and the uniforms the programs get with these numbers, typed from
// that table and never read from the code, so a slipped digit fails a test.
#pragma once

#include <cstdint>

namespace zdebris {

struct DesignedMaterial {
  const char* name;
  float g, tau, inherit, pop, spin, flutA, flutW, stretch, expand, twinkle, additive;
  float life, sizeMin, sizeMax, spawn, drip, quant, turb;
  int32_t shape;
  float sizeBy, rest, fric, collide;
};

// clang-format off
inline constexpr DesignedMaterial kDesignedMaterials[10] = {
  // name        g      tau   inh  pop   spin flutA flutW stretch expand twinkle additive  life sizeMin sizeMax spawn drip quant turb  shape sizeBy rest  fric  collide
  {"Fragment",   0.03f, 0.3f, 2,   0.13f, 3.5f, 0,    0,    0,      0,     0,      0,       1.8f, 0.012f, 0.034f, 1,    0,   0,    0,     0,    0.3f,  0.25f, 0.4f, 1},
  {"Solid",      4.9f,  2.5f, 1.2f, 0.35f, 6,   0,    0,    0,      0,     0,      0,       2.2f, 0.012f, 0.03f,  1,    0,   0,    0,     1,    1,     0.45f, 0.3f, 1},
  {"Leaf Paper", 4.9f,  0.09f, 1.4f, 0.2f, 1.5f, 0.28f, 5,  0,      0,     0,      0,       3,    0.016f, 0.032f, 1,    0,   0,    0,     2,    0.5f,  0.1f,  0.6f, 1},
  {"Water",      4.9f,  1.5f, 1.3f, 0.45f, 0,   0,    0,    0.12f,  0,     0,      0,       1.4f, 0.004f, 0.012f, 2.2f, 1,   0,    0,     3,   -1,     0.05f, 0.25f, 1},
  {"Viscous",    4.9f,  0.9f, 0.9f, 0.15f, 0,   0,    0,    0.25f,  0,     0,      0,       1.6f, 0.008f, 0.022f, 1,    1,   0,    0,     3,   -0.5f,  0,     0.9f, 1},
  {"Gas Fire",  -0.9f,  0.45f, 0.8f, 0.1f, 0.8f, 0,   0,    0,      2.2f,  0,      0.5f,    2,    0.02f,  0.045f, 1.2f, 0,   0,    0.25f, 4,    1,     0,     0.05f, 1},
  {"Light",      0,     0.35f, 0.7f, 0.08f, 0,  0,    0,    0,      0,     1,      1,       1,    0.006f, 0.016f, 1.6f, 0,   0,    0.05f, 5,    0,     0,     0,    0},
  {"Sparks",     2.2f,  0.7f, 1.6f, 0.3f,  0,   0,    0,    0.35f,  0,     0.3f,   1,       0.9f, 0.004f, 0.01f,  2,    0,   0,    0,     6,   -0.3f,  0.5f,  0.2f, 1},
  {"Sand Dust",  4.9f,  0.22f, 1.1f, 0.15f, 0,  0,    0,    0.05f,  0,     0,      0,       1.6f, 0.003f, 0.007f, 3,    0,   0,    0.02f, 7,    0,     0.2f,  0.5f, 1},
  {"Digital",    3,     0.6f, 1,   0.12f, 0,    0,    0,    0,      0,     0,      0,       1.2f, 0.008f, 0.02f,  1.2f, 0,   1,    0,     8,    0.5f,  0.3f,  0.3f, 1},
};
// clang-format on

}  // namespace zdebris
