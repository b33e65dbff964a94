// The pass-through vertex program of every field, physics, blit and particle program.
#pragma once

namespace zyk {

inline constexpr const char* kAuxiliaryVS = R"GLSL(#version 410 core
layout( location = 0 ) in vec4 vPosition;
layout( location = 1 ) in vec2 vUV;
out vec2 uv;
void main()
{
  gl_Position = vPosition;
  uv = vUV;
}
)GLSL";

}  // namespace zyk
