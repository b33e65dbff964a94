#include "ffgl/HostStateGuard.h"

namespace ffglex {

HostStateGuard::HostStateGuard()
    : saved_(SaveHostState()), outer_(CurrentBindings()), exceptionsAtStart_(std::uncaught_exceptions()) {
  CurrentBindings() = BindingsFromSave(saved_);
}

HostStateGuard::~HostStateGuard() {
  // Unwinding: a call cut short may have bound where nothing recorded it.
  if (std::uncaught_exceptions() > exceptionsAtStart_)
    UnbindFrameworkUnits();
  else
    UnbindUsedUnits();
  GiveBackHostDrawState();
  RestoreHostState(saved_);
  // The enclosing call's units may have lost their textures here.
  KnownBindings& b = CurrentBindings();
  b = outer_;
  b.knownUnits = 0;
}

}  // namespace ffglex
