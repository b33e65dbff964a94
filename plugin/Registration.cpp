// What the library tells the host about itself, registered when it loads.
#include "ffgl/PluginInfo.h"
#include "plugin/PIXL_Tessaglide.h"
#include "plugin/Thumbnail.h"
#include "plugin/Version.h"

namespace {

// Passed by address at registration; each call makes a separate instance and hands it over through
// the pointer.
FFResult CreateTessaglide(CFFGLPlugin** instance) {
  *instance = new PIXL_Tessaglide();
  return FF_SUCCESS;
}

struct Registration {
  Registration() {
    PluginDescriptionText text;
    text.uniqueId = "ZT31";
    text.name = "Zyki Tessaglide";
    text.description = "";
    text.about = "";
    text.majorVersion = kPluginMajorVersion;
    text.minorVersion = kPluginMinorVersion;
    PluginThumbnail thumbnail;
    thumbnail.width = kThumbnailWidth;
    thumbnail.height = kThumbnailHeight;
    thumbnail.rgba = kThumbnailRgba;
    RegisterEffectPlugin(&CreateTessaglide, text, thumbnail);
  }
};

// Its constructor does the registering during the library's static initialisation, so nothing has
// to call it; the object itself holds no data.
const Registration g_registration;

}  // namespace
