// The allocated size and internal format of level 0 of the 2D texture bound
// to the active unit, where the GL can tell them (desktop GL); WebGL 2 has no
// such question.
#pragma once

namespace zyk::platform {

// False when the GL cannot tell; the caller then judges by what it can see.
bool BoundTextureSize(int* width, int* height);
// False when the GL cannot tell; *format is then left as it was.
bool BoundTextureInternalFormat(int* format);

}  // namespace zyk::platform
