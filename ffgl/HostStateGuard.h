// The host's GL state around one host call that touches GL (GL
// initialisation, a frame, release): every piece the list in HostGlState.h
// names is saved when the guard is made and put back when the call's scope
// ends, whichever way it ends. A call that fails part-way, an exception
// included, must not leave the host drawing with our program or into our
// targets. Inner passes keep their own scoped bindings; this is the one place
// the host's own state comes back.
#pragma once

#include <exception>

#include "ffgl/HostGlState.h"

namespace ffglex {

class HostStateGuard {
 public:
  HostStateGuard();
  ~HostStateGuard();
  HostStateGuard(const HostStateGuard&) = delete;
  HostStateGuard& operator=(const HostStateGuard&) = delete;

 private:
  SavedHostState saved_;
  int exceptionsAtStart_ = 0;
};

}  // namespace ffglex
