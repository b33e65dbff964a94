// Asks a plug-in library what a host asks before rendering, and prints the answers in a
// fixed text form, so the Linux and Windows builds of the plug-in can be compared line by
// line. Also checks that instantiation without a current GL context fails cleanly, and
// that the thumbnail is a picture written within the size it reports.
//
//   zyki_plugin_probe describe <library>   description and parameters; then one
//                                           instantiation with no GL context anywhere
//   zyki_plugin_probe no-context <library> a good instantiation in a context, then one
//                                           after the context was released
//   zyki_plugin_probe perf-log <library>   (Windows) where the performance log's lines go
// Exit status 0 when every instantiation gave the expected result.
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "host/GlContext.h"
#include "host/PluginHost.h"
#ifdef _WIN32
#include "tests/windows/PerfLogProbe.h"
#endif

namespace {

const char* TypeName(uint32_t type) {
  switch (type) {
    case FF_TYPE_BOOLEAN: return "bool";
    case FF_TYPE_EVENT: return "event";
    case FF_TYPE_STANDARD: return "range";
    case FF_TYPE_OPTION: return "option";
    case FF_TYPE_INTEGER: return "integer";
    case FF_TYPE_TEXT: return "text";
    case FF_TYPE_FILE: return "file";
    default: return "other";
  }
}

// The raw instantiation result: a host sees the failure value, not a null pointer.
FFMixed RawInstantiate(const zhost::PluginLibrary& lib, uint32_t width, uint32_t height) {
  FFGLViewportStruct viewport{0, 0, width, height};
  FFMixed input;
  input.PointerValue = &viewport;
  return lib.Call(FF_INSTANTIATE_GL, input);
}

void FF_CALL IgnoreLog(const char*) {}

bool IsFailure(FFMixed result) { return result.UIntValue == FF_FAIL; }

bool ExpectFailedInstantiation(const zhost::PluginLibrary& lib, const char* situation) {
  const FFMixed r = RawInstantiate(lib, 64, 36);
  std::printf("instantiate %s: 0x%08X (%s)\n", situation, static_cast<unsigned>(r.UIntValue),
              IsFailure(r) ? "failure value" : "NOT the failure value");
  if (!IsFailure(r) && r.PointerValue) lib.Deinstantiate(r.PointerValue);
  return IsFailure(r);
}

// The thumbnail as a host's browser asks for it (size, then pixels). Prints its size,
// a checksum of its bytes (the two builds must carry the same picture) and what
// was wrong; false when it is not a picture or a byte past it was written.
bool DescribeThumbnail(const zhost::PluginLibrary& lib) {
  GetThumbnailStruct size{0, 0, nullptr};
  if (lib.CallU(FF_GET_THUMBNAIL, FFMixedFromPointer(&size)) != FF_SUCCESS || !size.width || !size.height) {
    std::printf("thumbnail: none\n");
    return false;
  }
  const size_t bytes = size_t{size.width} * size.height * 4, guard = 64;
  std::vector<unsigned char> buffer(bytes + guard, 0x5A);
  GetThumbnailStruct picture{0, 0, buffer.data()};
  const bool copied = lib.CallU(FF_GET_THUMBNAIL, FFMixedFromPointer(&picture)) == FF_SUCCESS;
  bool pastItUntouched = true;
  for (size_t i = bytes; i < buffer.size(); ++i) pastItUntouched = pastItUntouched && buffer[i] == 0x5A;
  bool opaque = true;
  std::set<unsigned> colours;
  uint32_t hash = 2166136261u;  // FNV-1a
  for (size_t i = 0; i < bytes; ++i) hash = (hash ^ buffer[i]) * 16777619u;
  for (size_t i = 0; i < bytes; i += 4) {
    opaque = opaque && buffer[i + 3] == 255;
    colours.insert(buffer[i] | buffer[i + 1] << 8 | buffer[i + 2] << 16);
  }
  const bool nullFails = lib.CallU(FF_GET_THUMBNAIL, FFMixedFromPointer(nullptr)) == FF_FAIL;
  const bool ok = copied && pastItUntouched && opaque && colours.size() > 1 && nullFails;
  std::printf("thumbnail: %ux%u, fnv1a 0x%08X, %s, %s, %s, %s colours, null pointer %s\n",
              static_cast<unsigned>(size.width), static_cast<unsigned>(size.height), static_cast<unsigned>(hash),
              copied ? "copied" : "NOT copied", pastItUntouched ? "nothing written past it" : "WRITTEN PAST IT",
              opaque ? "opaque" : "NOT opaque", colours.size() > 1 ? "several" : "ONE", nullFails ? "fails" : "DOES NOT FAIL");
  return ok;
}

int Describe(const zhost::PluginLibrary& lib) {
  lib.SetLogCallback(&IgnoreLog);  // as a host does, before its first question
  zhost::PluginDescription d;
  if (!lib.GetInfo(&d)) {
    std::printf("get info: failed\n");
    return 1;
  }
  std::printf("name: %s\nid: %s\ntype: %u\nffgl: %u.%u\nversion: %u.%u\n", d.name.c_str(), d.uniqueId.c_str(),
              static_cast<unsigned>(d.type), static_cast<unsigned>(d.apiMajor), static_cast<unsigned>(d.apiMinor),
              static_cast<unsigned>(d.pluginMajor), static_cast<unsigned>(d.pluginMinor));
  std::printf("set log callback exported: %s\n", lib.HasSetLogCallback() ? "yes" : "no");
  const auto params = lib.DescribeParameters();
  std::printf("parameters: %u\n", static_cast<unsigned>(params.size()));
  for (const auto& p : params) {
    std::printf("  %2u %-16s %-7s group %-8s", static_cast<unsigned>(p.index), p.name.c_str(), TypeName(p.type),
                p.group.empty() ? "(none)" : p.group.c_str());
    if (p.type == FF_TYPE_TEXT || p.type == FF_TYPE_FILE) {
      std::printf(" default \"%s\"", p.defaultText.c_str());
    } else {
      std::printf(" default %.6g range %.6g..%.6g", p.defaultValue, p.min, p.max);
    }
    for (const auto& label : p.labels) std::printf(" [%s]", label.c_str());
    std::printf("\n");
  }
  const bool thumbnail = DescribeThumbnail(lib);
  std::fflush(stdout);
  // This process has never had a GL context.
  return ExpectFailedInstantiation(lib, "with no GL context in the process") && thumbnail ? 0 : 1;
}

int NoContextAfterRelease(const zhost::PluginLibrary& lib) {
  std::string error;
  auto context = zhost::GlContext::Create(&error);
  if (!context) {
    std::printf("GL context: %s\n", error.c_str());
    return 1;
  }
  const FFMixed good = RawInstantiate(lib, 64, 36);
  std::printf("instantiate with a current GL context: %s\n", IsFailure(good) ? "failed" : "ok");
  if (IsFailure(good)) return 1;
  lib.Deinstantiate(good.PointerValue);
  context->ReleaseCurrent();
  std::fflush(stdout);
  return ExpectFailedInstantiation(lib, "after the host released its GL context") ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  const bool perfLog = argc == 3 && std::strcmp(argv[1], "perf-log") == 0;
  if (argc != 3 || (std::strcmp(argv[1], "describe") != 0 && std::strcmp(argv[1], "no-context") != 0 && !perfLog)) {
    std::fprintf(stderr, "usage: %s describe|no-context|perf-log <plug-in library>\n", argv[0]);
    return 2;
  }
  std::string error;
  auto lib = zhost::PluginLibrary::Load(argv[2], &error);
  if (!lib) {
    std::printf("load: %s\n", error.c_str());
    return 1;
  }
#ifdef _WIN32
  if (perfLog) {
    const int status = ztest::PerfLogProbe(*lib);
    lib->Deinitialise();
    return status;
  }
#else
  if (perfLog) {
    std::printf("perf-log: Windows only\n");
    return 2;
  }
#endif
  const int status = std::strcmp(argv[1], "describe") == 0 ? Describe(*lib) : NoContextAfterRelease(*lib);
  lib->Deinitialise();
  std::fflush(stdout);
  return status;
}
