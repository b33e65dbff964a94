// The kit's fixed shader texts: the lines every main fragment program starts
// with, and the vertex program of the main, pre and state programs.
#pragma once

namespace ffglqs {

inline constexpr const char* kKitFragmentPrelude =
    "#version 410 core\n"
    "out vec4 fragColor;\n"
    "uniform vec2 resolution;\n"
    "uniform float time;\n"
    "uniform float deltaTime;\n"
    "uniform int frame;\n"
    "uniform float bpm;\n"
    "uniform float phase;\n"
    "in vec2 i_uv;\n"
    "uniform sampler2D inputTexture;\n";

// i_uv spans 0..maxUV, the part of the input texture that holds the picture.
inline constexpr const char* kKitVertexShader =
    "#version 410 core\n"
    "layout( location = 0 ) in vec4 vPosition;\n"
    "layout( location = 1 ) in vec2 vUV;\n"
    "uniform vec2 maxUV;\n"
    "out vec2 i_uv;\n"
    "void main()\n"
    "{\n"
    "\tgl_Position = vPosition;\n"
    "\ti_uv = vUV * maxUV;\n"
    "}\n";

}  // namespace ffglqs
