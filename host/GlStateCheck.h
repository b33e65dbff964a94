// What a host expects to find after a plug-in call: its framebuffer bound for
// drawing and reading, its viewport, no program or vertex array, texture 0 on
// every unit, unit 0 active, and no blending, depth, stencil, scissor or culling.
#pragma once

#include <cstdint>
#include <string>

namespace zhost {

struct HostGlState {
  uint32_t drawFbo = 0, readFbo = 0;
  int viewport[4] = {0, 0, 0, 0};
};

// Binds fbo for draw and read and sets the viewport, as a host does before a call.
HostGlState PrepareHostState(uint32_t fbo, int x, int y, int width, int height);

// Empty when the current state is what the host left; otherwise what differs.
std::string CheckHostState(const HostGlState& expected);

}  // namespace zhost
