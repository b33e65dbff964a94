// Copies the visible picture into a history slot, stretched to the slot's size;
// the part of the input texture outside the picture never reaches a slot.
#pragma once

namespace zyk {

inline constexpr const char* kHistoryCopyFS = R"GLSL(#version 410 core
uniform sampler2D inputTexture;
uniform vec2 maxUV;
in vec2 uv;
out vec4 fragColor;
void main()
{
  fragColor = texture( inputTexture, uv * maxUV );
}
)GLSL";

}  // namespace zyk
