#include "ffgl/GlslDialect.h"

#include <cctype>

namespace zyk {

namespace {

bool StartsIdentifierHere(const std::string& text, size_t at) {
  if (at == 0) return true;
  const unsigned char before = static_cast<unsigned char>(text[at - 1]);
  return !std::isalnum(before) && before != '.' && before != '_';
}

bool CallFollows(const std::string& text, size_t after) {
  while (after < text.size() && (text[after] == ' ' || text[after] == '\t')) ++after;
  return after < text.size() && text[after] == '(';
}

}  // namespace

std::string RenameCalls(std::string text, const std::string& name, const std::string& replacement) {
  size_t pos = text.find(name);
  while (pos != std::string::npos) {
    if (StartsIdentifierHere(text, pos) && CallFollows(text, pos + name.size())) {
      text.replace(pos, name.size(), replacement);
      pos = text.find(name, pos + replacement.size());
    } else {
      pos = text.find(name, pos + 1);
    }
  }
  return text;
}

namespace {

constexpr const char* kEsHeader =
    "#version 300 es\n"
    "precision highp float;\n"
    "precision highp int;\n"
    "precision highp sampler2D;\n";

// GLSL ES 3.00 has no findLSB (ES 3.10 has); a binary search gives the same
// answer for every value, -1 for zero as the built-in does.
constexpr const char* kEsFindLsb =
    "int fxFindLSB( uint v ) {\n"
    "\tif( v == 0u ) return -1;\n"
    "\tint n = 0;\n"
    "\tif( ( v & 0xFFFFu ) == 0u ) { n += 16; v >>= 16; }\n"
    "\tif( ( v & 0xFFu ) == 0u ) { n += 8; v >>= 8; }\n"
    "\tif( ( v & 0xFu ) == 0u ) { n += 4; v >>= 4; }\n"
    "\tif( ( v & 0x3u ) == 0u ) { n += 2; v >>= 2; }\n"
    "\tif( ( v & 0x1u ) == 0u ) { n += 1; }\n"
    "\treturn n;\n"
    "}\n"
    "int fxFindLSB( int v ) { return fxFindLSB( uint( v ) ); }\n";

// Nor textureGather (ES 3.10 has it): the four texels of the bilinear footprint
// by index, edges clamped as our targets clamp them, in the built-in's order
// (i0, j1), (i1, j1), (i1, j0), (i0, j0).
constexpr const char* kEsTextureGather =
    "vec4 fxTextureGather( sampler2D s, vec2 p, int comp ) {\n"
    "\tivec2 last = textureSize( s, 0 ) - 1;\n"
    "\tivec2 i0 = ivec2( floor( p * vec2( last + 1 ) - 0.5 ) );\n"
    "\tivec2 a = clamp( i0, ivec2( 0 ), last ), b = clamp( i0 + 1, ivec2( 0 ), last );\n"
    "\treturn vec4( texelFetch( s, ivec2( a.x, b.y ), 0 )[comp], texelFetch( s, b, 0 )[comp],\n"
    "\t             texelFetch( s, ivec2( b.x, a.y ), 0 )[comp], texelFetch( s, a, 0 )[comp] );\n"
    "}\n"
    "vec4 fxTextureGather( sampler2D s, vec2 p ) { return fxTextureGather( s, p, 0 ); }\n";

struct EsStandIn {
  const char* name;
  const char* replacement;
  const char* definition;
};

constexpr EsStandIn kEsStandIns[] = {
    {"findLSB", "fxFindLSB", kEsFindLsb},
    {"textureGather", "fxTextureGather", kEsTextureGather},
};

bool IsIdentifierChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// Removes the word `precise` where it stands as a qualifier (a whole word
// followed by a blank); its declarations keep their type and name.
std::string DropPreciseQualifier(std::string text) {
  constexpr const char* kWord = "precise";
  constexpr size_t kLength = 7;
  size_t pos = text.find(kWord);
  while (pos != std::string::npos) {
    const size_t end = pos + kLength;
    const bool wholeWord = (pos == 0 || !IsIdentifierChar(text[pos - 1])) && end < text.size() &&
                           (text[end] == ' ' || text[end] == '\t');
    if (wholeWord) {
      size_t after = end;
      while (after < text.size() && (text[after] == ' ' || text[after] == '\t')) ++after;
      text.erase(pos, after - pos);
      pos = text.find(kWord, pos);
    } else {
      pos = text.find(kWord, pos + 1);
    }
  }
  return text;
}

}  // namespace

std::string ToGlslEs300(const std::string& text) {
  // The version line is the first non-blank line when there is one.
  size_t start = 0;
  while (start < text.size() && (text[start] == ' ' || text[start] == '\t' || text[start] == '\n' ||
                                 text[start] == '\r'))
    ++start;
  std::string body = text;
  if (text.compare(start, 8, "#version") == 0) {
    const size_t lineEnd = text.find('\n', start);
    body = lineEnd == std::string::npos ? std::string() : text.substr(lineEnd + 1);
  }
  body = DropPreciseQualifier(body);
  std::string standIns;
  for (const EsStandIn& standIn : kEsStandIns) {
    std::string rewritten = RenameCalls(body, standIn.name, standIn.replacement);
    if (rewritten != body) {
      standIns += standIn.definition;
      body = std::move(rewritten);
    }
  }
  return kEsHeader + standIns + body;
}

}  // namespace zyk
