// The library's two exports. Nothing may throw past this point into the host.
#include "ffgl/Dispatch.h"

extern "C" {

FF_EXPORT FFMixed FF_CALL plugMain(FFUInt32 functionCode, FFMixed inputValue, FFInstanceID instanceID) {
  return ffglex::Dispatch(functionCode, inputValue, instanceID);
}

FF_EXPORT void FF_CALL SetLogCallback(PFNLog callback) { ffglex::StoreLogCallback(callback); }

}  // extern "C"
