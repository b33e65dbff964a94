// The host's GL state around one host call that touches GL (GL
// initialisation, a frame, release): every piece the list in HostGlState.h
// names is saved when the guard is made and put back when the call's scope
// ends, whichever way it ends. A call that fails part-way, an exception
// included, must not leave the host drawing with our program or into our
// targets. The one save is also where the call's known bindings start
// (KnownBindings.h): the draw path binds only what differs from them, and this
// is the one place the host's own state comes back.
#pragma once

#include <exception>

#include "ffgl/HostGlState.h"
#include "ffgl/KnownBindings.h"

namespace ffglex {

class HostStateGuard {
 public:
  HostStateGuard();
  ~HostStateGuard();
  HostStateGuard(const HostStateGuard&) = delete;
  HostStateGuard& operator=(const HostStateGuard&) = delete;

 private:
  SavedHostState saved_;
  KnownBindings outer_;  // an enclosing call's, back when this one ends
  int exceptionsAtStart_ = 0;
};

}  // namespace ffglex
