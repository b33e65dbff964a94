// The plug-in description the host reads (get info, get extended info) and the
// factory that makes plug-in objects. One registration per library.
#pragma once

#include <string>

#include "ffgl/FFGLTypes.h"

class CFFGLPlugin;

typedef FFResult (*FPCREATEINSTANCEGL)(CFFGLPlugin** instance);

struct PluginDescriptionText {
  std::string uniqueId;  // cut to 4 characters
  std::string name;      // cut to 16 characters
  std::string description;
  std::string about;
  FFUInt32 majorVersion = 1;
  FFUInt32 minorVersion = 0;
};

class CFFGLPluginInfo {
 public:
  CFFGLPluginInfo(FPCREATEINSTANCEGL factory, const PluginDescriptionText& text, FFUInt32 apiMajor,
                  FFUInt32 apiMinor, FFUInt32 type);

  const PluginInfoStruct* GetPluginInfo() const { return &info_; }
  const PluginExtendedInfoStruct* GetPluginExtendedInfo() const { return &extended_; }
  FPCREATEINSTANCEGL GetFactoryMethod() const { return factory_; }
  const char* GetShortName() const { return shortName_.c_str(); }

 private:
  FPCREATEINSTANCEGL factory_;
  std::string description_, about_, shortName_;
  PluginInfoStruct info_{};
  PluginExtendedInfoStruct extended_{};
};

// The one registered description; null until a registration ran.
extern CFFGLPluginInfo* g_CurrPluginInfo;

// Records the description with FFGL interface 2.1 and type effect.
void RegisterEffectPlugin(FPCREATEINSTANCEGL factory, const PluginDescriptionText& text);
