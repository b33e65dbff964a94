#include "tests/support/TestEnvironment.h"

#include <cstdio>
#include <cstdlib>

namespace ztest {

const char* PluginPath() {
  const char* overridePath = std::getenv("ZYKI_PLUGIN");
  return overridePath ? overridePath : ZYKI_PLUGIN_PATH;
}

const zhost::PluginLibrary& Plugin() {
  static std::unique_ptr<zhost::PluginLibrary> lib = [] {
    std::string error;
    auto l = zhost::PluginLibrary::Load(PluginPath(), &error);
    if (!l) {
      std::fprintf(stderr, "%s\n", error.c_str());
      std::abort();
    }
    return l;
  }();
  return *lib;
}

zhost::GlContext& Context() {
  static std::unique_ptr<zhost::GlContext> ctx = [] {
    std::string error;
    auto c = zhost::GlContext::Create(&error);
    if (!c) {
      std::fprintf(stderr, "no GL context: %s\n", error.c_str());
      std::abort();
    }
    return c;
  }();
  ctx->MakeCurrent();
  return *ctx;
}

zhost::GlContext* EsContext(std::string* error) {
  static std::string made;
  static std::unique_ptr<zhost::GlContext> ctx = [] { return zhost::GlContext::CreateEs(&made); }();
  if (error) *error = made;
  if (ctx) ctx->MakeCurrent();
  return ctx.get();
}

}  // namespace ztest
