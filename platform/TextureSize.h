// The allocated size of level 0 of the 2D texture bound to the active unit,
// where the GL can tell it (desktop GL); WebGL 2 has no such question.
#pragma once

namespace zyk::platform {

// False when the GL cannot tell; the caller then judges by what it can see.
bool BoundTextureSize(int* width, int* height);

}  // namespace zyk::platform
