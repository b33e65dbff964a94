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

// The small picture a host's effect browser shows (function code 42): rows top
// first, r g b a bytes per pixel, held by the library for its whole life.
struct PluginThumbnail {
  FFUInt32 width = 0, height = 0;
  const unsigned char* rgba = nullptr;  // width * height * 4 bytes, or null for none
};

class CFFGLPluginInfo {
 public:
  CFFGLPluginInfo(FPCREATEINSTANCEGL factory, const PluginDescriptionText& text, FFUInt32 apiMajor,
                  FFUInt32 apiMinor, FFUInt32 type);

  const PluginInfoStruct* GetPluginInfo() const { return &info_; }
  const PluginExtendedInfoStruct* GetPluginExtendedInfo() const { return &extended_; }
  FPCREATEINSTANCEGL GetFactoryMethod() const { return factory_; }
  const char* GetShortName() const { return shortName_.c_str(); }
  const PluginThumbnail& GetThumbnail() const { return thumbnail_; }
  void SetThumbnail(const PluginThumbnail& thumbnail) { thumbnail_ = thumbnail; }

 private:
  FPCREATEINSTANCEGL factory_;
  std::string description_, about_, shortName_;
  PluginInfoStruct info_{};
  PluginExtendedInfoStruct extended_{};
  PluginThumbnail thumbnail_{};
};

// The one registered description; null until a registration ran.
extern CFFGLPluginInfo* g_CurrPluginInfo;

// Records the description with FFGL interface 2.1 and type effect.
void RegisterEffectPlugin(FPCREATEINSTANCEGL factory, const PluginDescriptionText& text,
                          const PluginThumbnail& thumbnail = PluginThumbnail());
