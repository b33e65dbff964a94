// The FFGL 2 dispatch: maps a host's function code to the registered plug-in.
#pragma once

#include "ffgl/FFGLTypes.h"

namespace ffglex {

// Never throws; answers the failure value for anything it cannot serve.
FFMixed Dispatch(FFUInt32 functionCode, FFMixed inputValue, FFInstanceID instanceID) noexcept;
void StoreLogCallback(PFNLog callback) noexcept;

}  // namespace ffglex
