// What a host expects to find after a plug-in call: every piece of state the
// plug-in's own list (ffgl/HostGlState.h) names back as the host set it
// (bindings, its draw state, its own pieces the plug-in never touches), and
// texture 0 on every unit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "ffgl/HostGlState.h"

namespace zhost {

// The values of the pieces the guard does not save, in list order.
constexpr size_t OtherValueCount() {
  size_t n = 0;
  for (const ffglex::HostStateItem& item : ffglex::kHostStateItems)
    if (item.rule == ffglex::HostStateRule::kSetAside || item.rule == ffglex::HostStateRule::kHostsOwn)
      n += static_cast<size_t>(item.count);
  return n;
}
struct OtherHostValues {
  int32_t values[OtherValueCount()] = {};
};

// Every piece of the list as the host set it before the call: the guard's
// save, and the pieces only the host check reads, read when this is made.
struct HostGlState {
  HostGlState() = default;
  explicit HostGlState(const ffglex::SavedHostState& saved);
  ffglex::SavedHostState restored;
  OtherHostValues others;
};

// Binds fbo for draw and read and sets the viewport, with no program, vertex
// array or array buffer bound and unit 0 active, as a host does before a call.
HostGlState PrepareHostState(uint32_t fbo, int x, int y, int width, int height);

// Empty when the current state is what the host left; otherwise what differs.
std::string CheckHostState(const HostGlState& expected);

}  // namespace zhost
