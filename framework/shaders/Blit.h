// Stretches the scaled picture to the host's viewport; the texture's linear filter enlarges it.
#pragma once

namespace zyk {

inline constexpr const char* kBlitFS = R"GLSL(#version 410 core
uniform sampler2D src;
in vec2 uv;
out vec4 fragColor;
void main()
{
  fragColor = texture( src, uv );
}
)GLSL";

}  // namespace zyk
