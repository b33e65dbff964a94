#include "ffgl/HostStateGuard.h"

namespace ffglex {

HostStateGuard::HostStateGuard() : saved_(SaveHostState()), exceptionsAtStart_(std::uncaught_exceptions()) {}

HostStateGuard::~HostStateGuard() {
  // Unwinding: the scoped binders have run, but a binder that was being
  // built when the call failed never got to unbind.
  if (std::uncaught_exceptions() > exceptionsAtStart_) UnbindFrameworkUnits();
  RestoreHostState(saved_);
}

}  // namespace ffglex
