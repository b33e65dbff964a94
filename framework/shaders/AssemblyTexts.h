// The small fixed texts the assembly puts around an effect's fragment text.
#pragma once

namespace zyk {

// Globals of the main program, after the switch header.
inline constexpr const char* kFrameworkDeclarations =
    "vec2 fxUV;\n"
    "vec2 fxUV0;\n"
    "uniform sampler2D revealField;\n"
    "uniform float fxRevealReady;\n"
    "uniform sampler2D inertiaField;\n"
    "uniform float fxInertiaPre;\n";

inline constexpr const char* kPreHeader =
    "#define FX_PRE 1\n"
    "vec2 fxUV;\n"
    "vec2 fxUV0;\n"
    "uniform sampler2D revealField;\n";

inline constexpr const char* kPreMain =
    "void main() { fragColor = clamp( fxPre( i_uv / maxUV ), vec4( -65000.0 ), vec4( 65000.0 ) ); }\n";

inline constexpr const char* kStateHeader =
    "#define FX_STATE 1\n"
    "vec2 fxUV;\n"
    "vec2 fxUV0;\n"
    "uniform sampler2D revealField;\n";

inline constexpr const char* kStateMain =
    "void main() { fragColor = clamp( fxState( i_uv / maxUV ), vec4( 0.0 ), vec4( 65000.0 ) ); }\n";

}  // namespace zyk
