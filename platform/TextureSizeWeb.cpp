// WebGL 2 cannot report a texture's size; a texture that could not be made
// leaves its framebuffer incomplete, which the caller checks as well.
#include "platform/TextureSize.h"

namespace zyk::platform {

bool BoundTextureSize(int*, int*) { return false; }

// Nor its format: the page's warm-ups keep the format they assume.
bool BoundTextureInternalFormat(int*) { return false; }

}  // namespace zyk::platform
