#include "host/PluginHost.h"

#include <cstring>

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace zhost {

namespace {

void* OpenLibrary(const std::string& path, std::string* error) {
#ifdef _WIN32
  HMODULE h = LoadLibraryA(path.c_str());
  if (!h && error) *error = "cannot load " + path + " (error " + std::to_string(GetLastError()) + ")";
  return reinterpret_cast<void*>(h);
#else
  void* h = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!h && error) {
    const char* why = dlerror();
    *error = "cannot load " + path + ": " + (why ? why : "unknown error");
  }
  return h;
#endif
}

void* FindSymbol(void* lib, const char* name) {
#ifdef _WIN32
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(lib), name));
#else
  return dlsym(lib, name);
#endif
}

void CloseLibrary(void* lib) {
#ifdef _WIN32
  FreeLibrary(static_cast<HMODULE>(lib));
#else
  dlclose(lib);
#endif
}

std::string CopyString(const void* p) { return p ? std::string(static_cast<const char*>(p)) : std::string(); }

}  // namespace

std::unique_ptr<PluginLibrary> PluginLibrary::Load(const std::string& path, std::string* error) {
  void* h = OpenLibrary(path, error);
  if (!h) return nullptr;
  auto main = reinterpret_cast<FF_Main_FuncPtr>(FindSymbol(h, "plugMain"));
  if (!main) {
    if (error) *error = path + " has no plugMain entry point";
    CloseLibrary(h);
    return nullptr;
  }
  std::unique_ptr<PluginLibrary> lib(new PluginLibrary());
  lib->handle_ = h;
  lib->main_ = main;
  lib->setLog_ = reinterpret_cast<FF_SetLogCallback_FuncPtr>(FindSymbol(h, "SetLogCallback"));
  return lib;
}

std::unique_ptr<PluginLibrary> PluginLibrary::Linked(FF_Main_FuncPtr main, FF_SetLogCallback_FuncPtr setLog) {
  if (!main) return nullptr;
  std::unique_ptr<PluginLibrary> lib(new PluginLibrary());
  lib->main_ = main;
  lib->setLog_ = setLog;
  return lib;
}

PluginLibrary::~PluginLibrary() {
  if (handle_) CloseLibrary(handle_);
}

FFMixed PluginLibrary::Call(FFUInt32 code, FFMixed input, FFInstanceID instance) const {
  return main_(code, input, instance);
}

void PluginLibrary::SetLogCallback(PFNLog fn) const {
  if (setLog_) setLog_(fn);
}

bool PluginLibrary::GetInfo(PluginDescription* out) const {
  auto* info = static_cast<const PluginInfoStruct*>(Call(FF_GET_INFO, FFMixedFromUInt(0)).PointerValue);
  if (!info || reinterpret_cast<uintptr_t>(info) == FF_FAIL) return false;
  out->apiMajor = info->APIMajorVersion;
  out->apiMinor = info->APIMinorVersion;
  out->uniqueId.assign(info->PluginUniqueID, strnlen(info->PluginUniqueID, 4));
  out->name.assign(info->PluginName, strnlen(info->PluginName, 16));
  out->type = info->PluginType;
  auto* ext = static_cast<const PluginExtendedInfoStruct*>(Call(FF_GET_EXTENDED_INFO, FFMixedFromUInt(0)).PointerValue);
  if (ext && reinterpret_cast<uintptr_t>(ext) != FF_FAIL) {
    out->pluginMajor = ext->PluginMajorVersion;
    out->pluginMinor = ext->PluginMinorVersion;
    out->description = CopyString(ext->Description);
    out->about = CopyString(ext->About);
  }
  return true;
}

uint32_t PluginLibrary::NumParameters() const {
  FFUInt32 n = CallU(FF_GET_NUM_PARAMETERS, FFMixedFromUInt(0));
  return n == FF_FAIL ? 0 : n;
}

std::string PluginLibrary::ParameterName(uint32_t index) const {
  FFMixed r = Call(FF_GET_PARAMETER_NAME, FFMixedFromUInt(index));
  if (r.UIntValue == FF_FAIL && sizeof(void*) == 4) return {};
  if (reinterpret_cast<uintptr_t>(r.PointerValue) == FF_FAIL) return {};
  return CopyString(r.PointerValue);
}

float PluginLibrary::ParameterDefault(uint32_t index) const {
  return FFMixedToFloat(Call(FF_GET_PARAMETER_DEFAULT, FFMixedFromUInt(index)));
}

std::string PluginLibrary::ParameterDefaultText(uint32_t index) const {
  FFMixed r = Call(FF_GET_PARAMETER_DEFAULT, FFMixedFromUInt(index));
  if (reinterpret_cast<uintptr_t>(r.PointerValue) == FF_FAIL) return {};
  return CopyString(r.PointerValue);
}

uint32_t PluginLibrary::ParameterType(uint32_t index) const {
  return CallU(FF_GET_PARAMETER_TYPE, FFMixedFromUInt(index));
}

bool PluginLibrary::ParameterRange(uint32_t index, float* min, float* max) const {
  GetRangeStruct r{};
  r.parameterNumber = index;
  if (CallU(FF_GET_RANGE, FFMixedFromPointer(&r)) != FF_SUCCESS) return false;
  *min = r.range.min;
  *max = r.range.max;
  return true;
}

uint32_t PluginLibrary::NumElements(uint32_t index, FFInstanceID instance) const {
  FFUInt32 n = CallU(FF_GET_NUM_PARAMETER_ELEMENTS, FFMixedFromUInt(index), instance);
  return n == FF_FAIL ? 0 : n;
}

std::string PluginLibrary::ElementName(uint32_t index, uint32_t element, FFInstanceID instance) const {
  GetParameterElementNameStruct s{index, element};
  FFMixed r = Call(FF_GET_PARAMETER_ELEMENT_NAME, FFMixedFromPointer(&s), instance);
  if (reinterpret_cast<uintptr_t>(r.PointerValue) == FF_FAIL) return {};
  return CopyString(r.PointerValue);
}

float PluginLibrary::ElementValue(uint32_t index, uint32_t element, FFInstanceID instance) const {
  GetParameterElementValueStruct s{index, element};
  return FFMixedToFloat(Call(FF_GET_PARAMETER_ELEMENT_VALUE, FFMixedFromPointer(&s), instance));
}

FFUInt32 PluginLibrary::Capability(FFUInt32 cap) const {
  return CallU(FF_GET_PLUGIN_CAPS, FFMixedFromUInt(cap));
}

FFResult PluginLibrary::Deinitialise() const { return CallU(FF_DEINITIALISE, FFMixedFromUInt(0)); }

std::vector<ParamInfo> PluginLibrary::DescribeParameters(FFInstanceID instance) const {
  std::vector<ParamInfo> out;
  uint32_t n = NumParameters();
  for (uint32_t i = 0; i < n; ++i) {
    ParamInfo p;
    p.index = i;
    p.name = ParameterName(i);
    p.type = ParameterType(i);
    if (p.type == FF_TYPE_TEXT || p.type == FF_TYPE_FILE)
      p.defaultText = ParameterDefaultText(i);
    else
      p.defaultValue = ParameterDefault(i);
    ParameterRange(i, &p.min, &p.max);
    if (p.type == FF_TYPE_OPTION) {
      uint32_t count = NumElements(i, instance);
      for (uint32_t e = 0; e < count; ++e) p.labels.push_back(ElementName(i, e, instance));
    }
    if (instance) p.displayName = DisplayName(instance, i);
    p.group = ParameterGroup(i);
    out.push_back(std::move(p));
  }
  return out;
}

void* PluginLibrary::Symbol(const char* name) const { return handle_ ? FindSymbol(handle_, name) : nullptr; }

FFInstanceID PluginLibrary::Instantiate(uint32_t width, uint32_t height) const {
  FFGLViewportStruct vp{0, 0, width, height};
  FFMixed r = Call(FF_INSTANTIATE_GL, FFMixedFromPointer(&vp));
  if (r.PointerValue == nullptr || reinterpret_cast<uintptr_t>(r.PointerValue) == FF_FAIL) return nullptr;
  return r.PointerValue;
}

FFResult PluginLibrary::Deinstantiate(FFInstanceID instance) const {
  return CallU(FF_DEINSTANTIATE_GL, FFMixedFromUInt(0), instance);
}

FFResult PluginLibrary::SetFloat(FFInstanceID instance, uint32_t index, float value) const {
  SetParameterStruct s{};
  s.ParameterNumber = index;
  s.NewParameterValue = FFMixedFromFloat(value);
  return CallU(FF_SET_PARAMETER, FFMixedFromPointer(&s), instance);
}

FFResult PluginLibrary::SetText(FFInstanceID instance, uint32_t index, const char* text) const {
  SetParameterStruct s{};
  s.ParameterNumber = index;
  s.NewParameterValue = FFMixedFromPointer(text);
  return CallU(FF_SET_PARAMETER, FFMixedFromPointer(&s), instance);
}

float PluginLibrary::GetFloat(FFInstanceID instance, uint32_t index) const {
  return FFMixedToFloat(Call(FF_GET_PARAMETER, FFMixedFromUInt(index), instance));
}

std::string PluginLibrary::GetText(FFInstanceID instance, uint32_t index) const {
  FFMixed r = Call(FF_GET_PARAMETER, FFMixedFromUInt(index), instance);
  if (reinterpret_cast<uintptr_t>(r.PointerValue) == FF_FAIL) return {};
  return CopyString(r.PointerValue);
}

std::string PluginLibrary::DisplayText(FFInstanceID instance, uint32_t index) const {
  FFMixed r = Call(FF_GET_PARAMETER_DISPLAY, FFMixedFromUInt(index), instance);
  if (reinterpret_cast<uintptr_t>(r.PointerValue) == FF_FAIL) return {};
  return CopyString(r.PointerValue);
}

FFResult PluginLibrary::DisplayName(FFInstanceID instance, uint32_t index, char* buffer,
                                    uint32_t maxToWrite) const {
  GetStringStruct s{};
  s.parameterNumber = index;
  s.stringBuffer.address = buffer;
  s.stringBuffer.maxToWrite = maxToWrite;
  return CallU(FF_GET_PARAMETER_DISPLAY_NAME, FFMixedFromPointer(&s), instance);
}

std::string PluginLibrary::DisplayName(FFInstanceID instance, uint32_t index) const {
  char buf[256];
  std::memset(buf, 0, sizeof buf);
  if (DisplayName(instance, index, buf, sizeof buf - 1) != FF_SUCCESS) return {};
  return std::string(buf);
}

std::string PluginLibrary::ParameterGroup(uint32_t index) const {
  char buf[256];
  std::memset(buf, 0, sizeof buf);
  GetStringStruct s{};
  s.parameterNumber = index;
  s.stringBuffer.address = buf;
  s.stringBuffer.maxToWrite = sizeof buf - 1;
  if (CallU(FF_GET_PARAMETER_GROUP, FFMixedFromPointer(&s)) != FF_SUCCESS) return {};
  return std::string(buf);
}

FFUInt32 PluginLibrary::InputStatus(FFInstanceID instance, uint32_t input) const {
  return CallU(FF_GET_INPUT_STATUS, FFMixedFromUInt(input), instance);
}

FFResult PluginLibrary::SetTime(FFInstanceID instance, double seconds) const {
  return CallU(FF_SET_TIME, FFMixedFromPointer(&seconds), instance);
}

FFResult PluginLibrary::SetBeat(FFInstanceID instance, float bpm, float barPhase) const {
  SetBeatinfoStruct s{bpm, barPhase};
  return CallU(FF_SET_BEATINFO, FFMixedFromPointer(&s), instance);
}

FFResult PluginLibrary::Resize(FFInstanceID instance, uint32_t width, uint32_t height) const {
  FFGLViewportStruct vp{0, 0, width, height};
  return CallU(FF_RESIZE, FFMixedFromPointer(&vp), instance);
}

FFResult PluginLibrary::Process(FFInstanceID instance, uint32_t texture, uint32_t width, uint32_t height,
                                uint32_t hwWidth, uint32_t hwHeight, uint32_t hostFbo) const {
  FFGLTextureStruct tex{width, height, hwWidth, hwHeight, texture};
  FFGLTextureStruct* inputs[1] = {&tex};
  ProcessOpenGLStruct p{1, inputs, hostFbo};
  return CallU(FF_PROCESS_OPENGL, FFMixedFromPointer(&p), instance);
}

int FindParameter(const std::vector<ParamInfo>& params, const std::string& name) {
  for (const auto& p : params)
    if (p.name == name) return static_cast<int>(p.index);
  return -1;
}

}  // namespace zhost
