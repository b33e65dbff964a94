// A minimal FFGL 2 host: loads a plug-in library by path and offers one typed
// call per host operation. Used by the tests, the offline renderer and the
// benchmarks. Calls that need GL expect the caller's context to be current.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ffgl/FFGLTypes.h"

namespace zhost {

struct ParamInfo {
  uint32_t index = 0;
  std::string name;
  std::string displayName;  // empty when the plug-in would not answer
  std::string group;        // the host panel's fold; empty when the plug-in would not answer
  uint32_t type = 0;
  float defaultValue = 0;        // not meaningful for text parameters
  std::string defaultText;       // text parameters only
  float min = 0, max = 1;
  std::vector<std::string> labels;  // option parameters: element names
};

struct PluginDescription {
  uint32_t apiMajor = 0, apiMinor = 0;
  std::string uniqueId;  // 4 characters
  std::string name;      // up to 16 characters
  uint32_t type = 0;
  uint32_t pluginMajor = 0, pluginMinor = 0;
  std::string description, about;
};

class PluginLibrary {
 public:
  // Loads the library and resolves plugMain; null and a message on failure.
  static std::unique_ptr<PluginLibrary> Load(const std::string& path, std::string* error);
  // A plug-in linked into this program itself (the web page), reached through
  // its entry points all the same.
  static std::unique_ptr<PluginLibrary> Linked(FF_Main_FuncPtr main, FF_SetLogCallback_FuncPtr setLog);
  ~PluginLibrary();
  PluginLibrary(const PluginLibrary&) = delete;
  PluginLibrary& operator=(const PluginLibrary&) = delete;

  // The raw entry point, for tests that send what no typed call would.
  FFMixed Call(FFUInt32 code, FFMixed input, FFInstanceID instance = nullptr) const;
  FFUInt32 CallU(FFUInt32 code, FFMixed input, FFInstanceID instance = nullptr) const {
    return Call(code, input, instance).UIntValue;
  }
  bool HasSetLogCallback() const { return setLog_ != nullptr; }
  void SetLogCallback(PFNLog fn) const;

  // Descriptive questions (no instance).
  bool GetInfo(PluginDescription* out) const;
  uint32_t NumParameters() const;
  std::string ParameterName(uint32_t index) const;
  float ParameterDefault(uint32_t index) const;
  std::string ParameterDefaultText(uint32_t index) const;
  uint32_t ParameterType(uint32_t index) const;
  bool ParameterRange(uint32_t index, float* min, float* max) const;
  uint32_t NumElements(uint32_t index, FFInstanceID instance = nullptr) const;
  std::string ElementName(uint32_t index, uint32_t element, FFInstanceID instance = nullptr) const;
  float ElementValue(uint32_t index, uint32_t element, FFInstanceID instance = nullptr) const;
  FFUInt32 Capability(FFUInt32 cap) const;
  FFResult Deinitialise() const;
  // Every parameter with its metadata, as a host builds its panel.
  std::vector<ParamInfo> DescribeParameters(FFInstanceID instance = nullptr) const;

  // Another exported symbol of the library; null when it has none by that name.
  void* Symbol(const char* name) const;

  // Instance operations.
  FFInstanceID Instantiate(uint32_t width, uint32_t height) const;  // null on failure
  FFResult Deinstantiate(FFInstanceID instance) const;
  FFResult SetFloat(FFInstanceID instance, uint32_t index, float value) const;
  FFResult SetText(FFInstanceID instance, uint32_t index, const char* text) const;
  float GetFloat(FFInstanceID instance, uint32_t index) const;
  std::string GetText(FFInstanceID instance, uint32_t index) const;
  std::string DisplayText(FFInstanceID instance, uint32_t index) const;
  // Code 51 into a buffer of maxToWrite bytes; returns the result code.
  FFResult DisplayName(FFInstanceID instance, uint32_t index, char* buffer, uint32_t maxToWrite) const;
  std::string DisplayName(FFInstanceID instance, uint32_t index) const;
  // Code 50 (asked without an instance); empty when it fails.
  std::string ParameterGroup(uint32_t index) const;
  FFUInt32 InputStatus(FFInstanceID instance, uint32_t input) const;
  FFResult SetTime(FFInstanceID instance, double seconds) const;
  FFResult SetBeat(FFInstanceID instance, float bpm, float barPhase) const;
  FFResult Resize(FFInstanceID instance, uint32_t width, uint32_t height) const;
  // One input texture (name, picture size, allocated size) into the host framebuffer.
  FFResult Process(FFInstanceID instance, uint32_t texture, uint32_t width, uint32_t height,
                   uint32_t hwWidth, uint32_t hwHeight, uint32_t hostFbo) const;

 private:
  PluginLibrary() = default;
  void* handle_ = nullptr;
  FF_Main_FuncPtr main_ = nullptr;
  FF_SetLogCallback_FuncPtr setLog_ = nullptr;
};

// Finds a parameter's index by name; -1 when absent.
int FindParameter(const std::vector<ParamInfo>& params, const std::string& name);

}  // namespace zhost
