// Program text in the dialect the current context reads. Every program is
// written once, in desktop GLSL 4.10; contexts that take only GLSL ES (WebGL 2,
// OpenGL ES 3) get it rewritten at compile time.
#pragma once

#include <string>

namespace zyk {

// Renames calls of `name` (a whole identifier followed by an opening
// parenthesis) to `replacement`; the same word elsewhere stays.
std::string RenameCalls(std::string text, const std::string& name, const std::string& replacement);

// The same program text in the dialect of OpenGL ES 3.0 and WebGL 2 (GLSL ES
// 3.00), for contexts that take no desktop GLSL: the version line becomes
// "#version 300 es" followed by high precision for floats, integers and
// samplers (ES picks lower defaults, too coarse for the float fields), and the
// `precise` qualifier, which ES 3.00 lacks, goes, and calls of findLSB and
// textureGather, which it lacks too, go to functions of our own put in front. A text without a version line
// gets one. Everything else is GLSL both dialects read alike.
std::string ToGlslEs300(const std::string& text);

}  // namespace zyk
