// What a host expects to find after a plug-in call: every piece of state the
// plug-in's own list (ffgl/HostGlState.h) names as restored back as the host
// set it, texture 0 on every unit, and no capability the plug-in never enables
// switched on.
#pragma once

#include <cstdint>
#include <string>

#include "ffgl/HostGlState.h"

namespace zhost {

// Every restored piece as the host set it before the call.
struct HostGlState {
  ffglex::SavedHostState restored;
};

// Binds fbo for draw and read and sets the viewport, with no program, vertex
// array or array buffer bound and unit 0 active, as a host does before a call.
HostGlState PrepareHostState(uint32_t fbo, int x, int y, int width, int height);

// Empty when the current state is what the host left; otherwise what differs.
std::string CheckHostState(const HostGlState& expected);

}  // namespace zhost
