// libFuzzer entry: each input is one host session (see HostCallSession.h).
#include <cstddef>
#include <cstdint>

#include "tests/fuzz/HostCallSession.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  zfuzz::HostCallSession::Get().Run(data, size);
  return 0;
}
