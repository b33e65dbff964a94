#include "tests/support/MissingEntryPoint.h"

#include <dlfcn.h>

#include <cstdlib>
#include <cstring>

namespace {

using EntryPoint = void (*)();
using GetProcAddress = EntryPoint (*)(const unsigned char*);

bool g_armed = false;
int g_refusals = 0;

const char* Missing() {
  static const char* const name = std::getenv("ZYKI_MISSING_ENTRY_POINT");
  return name ? name : "";
}

}  // namespace

extern "C" __attribute__((visibility("default"))) EntryPoint glXGetProcAddressARB(const unsigned char* name) {
  static const auto real = reinterpret_cast<GetProcAddress>(dlsym(RTLD_NEXT, "glXGetProcAddressARB"));
  if (!name) return nullptr;
  if (g_armed && *Missing() && std::strcmp(reinterpret_cast<const char*>(name), Missing()) == 0) {
    ++g_refusals;
    return nullptr;
  }
  return real ? real(name) : nullptr;
}

namespace ztest {

std::string MissingEntryPoint() { return Missing(); }
void ArmMissingEntryPoint(bool on) { g_armed = on; }
int MissingEntryPointRefusals() { return g_refusals; }

}  // namespace ztest
