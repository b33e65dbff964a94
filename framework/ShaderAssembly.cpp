/*
 * Builds the GLSL fragment texts for the main, pre and state programs by string edits on one
 * effect text. Each text takes the effect with its entry point renamed, puts the common prelude
 * before it and a wrapper or main text after it, then redirects the listed math calls in that
 * joined part. The functions keep no state and return new strings, so the order of steps inside
 * each assembler is the only order that counts.
 */
#include "framework/ShaderAssembly.h"

#include "ffgl/GlslDialect.h"
#include "framework/shaders/AssemblyTexts.h"
#include "framework/shaders/CommonPrelude.h"
#include "framework/shaders/MainWrapper.h"
#include "framework/shaders/SafeMath.h"

namespace zyk {

namespace {

constexpr const char* kMainSignature = "void main()";

struct GuardedCall {
  const char* name;
  const char* replacement;
};

// Order matters: log2 before log, so "log2(" becomes fxLog2 and never fxLog2's tail.
constexpr GuardedCall kGuardedCalls[] = {
    {"smoothstep", "fxSmoothstep"}, {"normalize", "fxNormalize"}, {"sqrt", "fxSqrt"}, {"pow", "fxPow"},
    {"atan", "fxAtan"},             {"log2", "fxLog2"},           {"log", "fxLog"},
};

}  // namespace

// The match is exact: "void main(void)" or a second space leaves the text unchanged, with no error
// reported.
std::string RenameFirstMain(const std::string& text, const std::string& newName) {
  std::string out = text;
  const size_t at = out.find(kMainSignature);
  if (at != std::string::npos) out.replace(at, std::string(kMainSignature).size(), "void " + newName + "()");
  return out;
}

// Matches plain substrings, not whole identifiers: "i_uv2" becomes "fxUV2".
std::string ReplaceInputCoordinate(const std::string& text) {
  std::string out = text;
  size_t pos = out.find("i_uv");
  while (pos != std::string::npos) {
    out.replace(pos, 4, "fxUV");
    pos = out.find("i_uv", pos + 4);
  }
  return out;
}

std::string RewriteGuardedCalls(const std::string& text) {
  std::string out = text;
  for (const auto& call : kGuardedCalls) out = RenameCalls(std::move(out), call.name, call.replacement);
  return out;
}

// An off switch is still defined, as 0, so shader code must test the value; #ifdef would hold
// either way.
std::string SwitchHeader(const ShaderSwitches& s) {
  auto line = [](const char* macro, bool on) { return std::string("#define ") + macro + " " + (on ? "1" : "0") + "\n"; };
  return line("FX_GENERIC_INERTIA", s.genericInertia) + line("FX_MAKE_3D", s.make3D) +
         line("FX_MOTION_REVEAL", s.motionReveal) + line("FX_BRAND", s.brand);
}

std::string AssembleMainFragment(const std::string& effectText, const ShaderSwitches& switches) {
  const std::string effect = ReplaceInputCoordinate(RenameFirstMain(effectText, "fxMainZyk"));
  const std::string joined = std::string(kCommonPrelude) + effect + kMainWrapper;
  // The math library joins after the rewrite, so built-in calls inside it keep their names.
  return SwitchHeader(switches) + kFrameworkDeclarations + kSafeMathLibrary + RewriteGuardedCalls(joined);
}

namespace {

std::string AssembleMemoryFragment(const std::string& effectText, const char* header, const char* main) {
  // Unlike the main text, i_uv stays as written here.
  const std::string effect = RenameFirstMain(effectText, "fxUnusedMainZyk");
  const std::string joined = std::string(kCommonPrelude) + effect + main;
  return header + std::string(kSafeMathLibrary) + RewriteGuardedCalls(joined);
}

}  // namespace

std::string AssemblePreFragment(const std::string& effectText) {
  return AssembleMemoryFragment(effectText, kPreHeader, kPreMain);
}

std::string AssembleStateFragment(const std::string& effectText) {
  return AssembleMemoryFragment(effectText, kStateHeader, kStateMain);
}

}  // namespace zyk
