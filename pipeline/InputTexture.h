// Whether a name the host hands in as its input can be sampled as the 2D
// texture every pass reads it as.
#pragma once

#include <cstdint>

namespace zyk {

// True for the name of a 2D texture in the current context; false for a name
// that is no texture (never made, deleted) or a texture of another kind (an
// array, a cube map, a 3D texture), which every pass's bind would refuse.
// canAskTarget: the context answers the texture-target question (GL 4.5),
// asked once when GL is set up (a context's version does not change).
bool IsSampleable2DTexture(uint32_t name, bool canAskTarget);
bool ContextCanAskTextureTarget();

}  // namespace zyk
