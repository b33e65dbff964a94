// Turns an effect's fragment text into the framework's program texts: the main
// program (effect inside the main wrapper) and the optional pre and state texts.
#pragma once

#include <string>

namespace zyk {

struct ShaderSwitches {
  bool genericInertia = false;  // FX_GENERIC_INERTIA
  bool make3D = false;          // FX_MAKE_3D
  bool motionReveal = false;    // FX_MOTION_REVEAL
  bool brand = false;           // FX_BRAND
};

// Replaces the first "void main()" with "void <newName>()"; unchanged without one.
std::string RenameFirstMain(const std::string& text, const std::string& newName);
// Every "i_uv" becomes "fxUV" (plain substring rule).
std::string ReplaceInputCoordinate(const std::string& text);
// Sends calls of smoothstep, normalize, sqrt, pow, atan, log2 and log to their guarded fx forms.
std::string RewriteGuardedCalls(const std::string& text);
// The four #define lines of the switch header.
std::string SwitchHeader(const ShaderSwitches& switches);

// The framework part of the main fragment text (the kit adds its prelude and
// the parameter declarations in front).
std::string AssembleMainFragment(const std::string& effectText, const ShaderSwitches& switches);
std::string AssemblePreFragment(const std::string& effectText);
std::string AssembleStateFragment(const std::string& effectText);

}  // namespace zyk
