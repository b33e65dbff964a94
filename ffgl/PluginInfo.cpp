/*
 * Turns the registered texts into the structs the host reads and publishes them through one global
 * pointer.
 */
#include "ffgl/PluginInfo.h"

#include <cstring>
#include <memory>

// Null is a constant initialiser, set before any dynamic initialisation, so a registration run by
// another file's static object is not overwritten.
CFFGLPluginInfo* g_CurrPluginInfo = nullptr;

CFFGLPluginInfo::CFFGLPluginInfo(FPCREATEINSTANCEGL factory, const PluginDescriptionText& text,
                                 FFUInt32 apiMajor, FFUInt32 apiMinor, FFUInt32 type)
    : factory_(factory), description_(text.description), about_(text.about), shortName_(text.name) {
  info_.APIMajorVersion = apiMajor;
  info_.APIMinorVersion = apiMinor;
  // Fixed-size fields, not nul-terminated: longer text is cut.
  std::memset(info_.PluginUniqueID, 0, sizeof info_.PluginUniqueID);
  // With the 4-byte field, a 6-character id loses its last two characters, while a 2-character id
  // keeps two zero bytes behind it.
  std::memcpy(info_.PluginUniqueID, text.uniqueId.data(),
              text.uniqueId.size() < sizeof info_.PluginUniqueID ? text.uniqueId.size()
                                                                 : sizeof info_.PluginUniqueID);
  std::memset(info_.PluginName, 0, sizeof info_.PluginName);
  std::memcpy(info_.PluginName, text.name.data(),
              text.name.size() < sizeof info_.PluginName ? text.name.size() : sizeof info_.PluginName);
  info_.PluginType = type;
  extended_.PluginMajorVersion = text.majorVersion;
  extended_.PluginMinorVersion = text.minorVersion;
  // These pointers refer to this object's own strings, which must therefore stay unchanged while
  // the host may read them.
  extended_.Description = description_.c_str();
  extended_.About = about_.c_str();
  extended_.FreeFrameExtendedDataSize = 0;
  extended_.FreeFrameExtendedDataBlock = nullptr;
}

void RegisterEffectPlugin(FPCREATEINSTANCEGL factory, const PluginDescriptionText& text,
                          const PluginThumbnail& thumbnail) {
  // Lives for the whole process, like the library itself.
  static std::unique_ptr<CFFGLPluginInfo> info;
  // A second registration destroys the earlier description, and pointers taken from it die with
  // it.
  info.reset(new CFFGLPluginInfo(factory, text, 2, 1, FF_EFFECT));
  info->SetThumbnail(thumbnail);
  g_CurrPluginInfo = info.get();
}
