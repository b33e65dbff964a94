// The text half of the setup: renaming main, the input coordinate, the guarded
// calls, and the order of the assembled pieces.
#include <gtest/gtest.h>

#include <string>

#include "ffgl/GlslDialect.h"
#include "framework/ShaderAssembly.h"
#include "framework/shaders/AssemblyTexts.h"
#include "framework/shaders/CommonPrelude.h"
#include "framework/shaders/MainWrapper.h"
#include "framework/shaders/SafeMath.h"
#include "plugin/PIXL_Tessaglide.h"
#include "plugin/TessaglideShader.h"

namespace {

// One input text and the exact text expected back. The name becomes the suffix of the test's name,
// so it must be unique within the list and hold only letters, digits and underscores.
struct RewriteCase {
  const char* name;
  const char* in;
  const char* out;
};

class GuardedCalls : public ::testing::TestWithParam<RewriteCase> {};

// Compares the whole text, so each case also proves that everything around the call is left alone.
TEST_P(GuardedCalls, Rewrite) { EXPECT_EQ(zyk::RewriteGuardedCalls(GetParam().in), GetParam().out); }

// A name is replaced only when it stands as a whole identifier, with no letter, digit, underscore
// or dot before it, and an opening bracket follows after nothing but blanks or tabs. In "s.pow(a)
// + pow(a,b)" the first fails on the dot and the second becomes fxPow. A line end before the
// bracket stops the match. The rewrite works on plain text and does not parse GLSL, which is why
// comments and declarations change too. Names that already start with fx do not match, so a second
// pass changes nothing in them.
INSTANTIATE_TEST_SUITE_P(
    Rules, GuardedCalls,
    ::testing::Values(
        RewriteCase{"plain", "x = pow(a, b);", "x = fxPow(a, b);"},
        RewriteCase{"at_text_start", "sqrt(x)", "fxSqrt(x)"},
        RewriteCase{"blanks_and_tabs_kept", "pow \t (a,b)", "fxPow \t (a,b)"},
        RewriteCase{"line_end_stops_it", "pow\n(a,b)", "pow\n(a,b)"},
        RewriteCase{"blank_then_line_end", "pow \n(a,b)", "pow \n(a,b)"},
        RewriteCase{"end_of_text", "x = pow", "x = pow"},
        RewriteCase{"not_a_call", "float pow2 = powder;", "float pow2 = powder;"},
        RewriteCase{"inside_identifier", "mypow(a,b) + _pow(a,b)", "mypow(a,b) + _pow(a,b)"},
        RewriteCase{"after_dot", "s.pow(a) + pow(a,b)", "s.pow(a) + fxPow(a,b)"},
        RewriteCase{"digit_before", "x2sqrt(y)", "x2sqrt(y)"},
        RewriteCase{"operator_before", "-sqrt(y)*(sqrt(z))", "-fxSqrt(y)*(fxSqrt(z))"},
        RewriteCase{"inversesqrt_untouched", "inversesqrt(v)", "inversesqrt(v)"},
        RewriteCase{"log2_not_log", "log2(x) + log(x)", "fxLog2(x) + fxLog(x)"},
        RewriteCase{"all_seven",
                    "smoothstep(a,b,c) normalize(v) sqrt(x) pow(x,y) atan(y,x) log2(x) log(x)",
                    "fxSmoothstep(a,b,c) fxNormalize(v) fxSqrt(x) fxPow(x,y) fxAtan(y,x) fxLog2(x) fxLog(x)"},
        RewriteCase{"nested", "pow(sqrt(x), 2.0)", "fxPow(fxSqrt(x), 2.0)"},
        RewriteCase{"adjacent_calls", "pow(a,b)pow(c,d)", "fxPow(a,b)fxPow(c,d)"},
        RewriteCase{"already_guarded_stays", "fxPow(a,b) fxSmoothstep(a,b,c)", "fxPow(a,b) fxSmoothstep(a,b,c)"},
        RewriteCase{"in_a_comment_too", "// pow(x)", "// fxPow(x)"},
        RewriteCase{"declaration_is_a_call_shape", "float sqrt (float x)", "float fxSqrt (float x)"}),
    [](const auto& info) { return std::string(info.param.name); });

// These cases carry no name, so the tests are numbered by their position in the list.
struct InputCoordCase {
  const char* in;
  const char* out;
};

class InputCoordinate : public ::testing::TestWithParam<InputCoordCase> {};

TEST_P(InputCoordinate, Replace) { EXPECT_EQ(zyk::ReplaceInputCoordinate(GetParam().in), GetParam().out); }

// Unlike the guarded calls, this is a plain substring replacement without identifier borders:
// i_uv2 becomes fxUV2, and "xi_uvi_uv" is replaced twice. An effect variable that merely contains
// i_uv is therefore renamed as well, the same way at each use.
INSTANTIATE_TEST_SUITE_P(Rules, InputCoordinate,
                         ::testing::Values(InputCoordCase{"vec2 p = i_uv;", "vec2 p = fxUV;"},
                                           InputCoordCase{"i_uv2 + i_uv", "fxUV2 + fxUV"},
                                           InputCoordCase{"xi_uvi_uv", "xfxUVfxUV"},
                                           InputCoordCase{"i_u v", "i_u v"}, InputCoordCase{"", ""}));

TEST(RenameFirstMain, OnlyTheFirstExactSignature) {
  // The first match counts even inside a comment, and then the real entry point keeps its name. An
  // effect must not spell out the signature ahead of its main.
  EXPECT_EQ(zyk::RenameFirstMain("// void main()\nvoid main() {}", "fxMainZyk"),
            "// void fxMainZyk()\nvoid main() {}");
  // Other spacing or a void parameter list does not match, and the text comes back unchanged.
  EXPECT_EQ(zyk::RenameFirstMain("void main( ) {}", "fxMainZyk"), "void main( ) {}");
  EXPECT_EQ(zyk::RenameFirstMain("void main(void) {}", "fxMainZyk"), "void main(void) {}");
  EXPECT_EQ(zyk::RenameFirstMain("no entry", "fxMainZyk"), "no entry");
}

// Each switch is written out even when it is off, as 0 rather than left undefined, so the header
// has the same four lines for any combination.
TEST(SwitchHeader, FourLinesInOrder) {
  zyk::ShaderSwitches s;
  s.genericInertia = true;
  s.make3D = true;
  s.motionReveal = true;
  s.brand = false;
  EXPECT_EQ(zyk::SwitchHeader(s),
            "#define FX_GENERIC_INERTIA 1\n#define FX_MAKE_3D 1\n#define FX_MOTION_REVEAL 1\n#define FX_BRAND 0\n");
  EXPECT_EQ(zyk::SwitchHeader(zyk::ShaderSwitches{}),
            "#define FX_GENERIC_INERTIA 0\n#define FX_MAKE_3D 0\n#define FX_MOTION_REVEAL 0\n#define FX_BRAND 0\n");
}

// Follows a small effect through the whole assembly. Its coordinate is replaced and its main
// renamed first; then prelude, effect and wrapper are joined and the guarded calls rewritten
// across all three. The switches, declarations and safe library go in front without that rewrite:
// a guarded function whose own built-in call was rewritten would call itself, and GLSL forbids
// recursion.
TEST(MainFragment, PiecesInOrder) {
  const std::string effect = "float k = pow(2.0, i_uv.x);\nvoid main() { fragColor = vec4(k); }\n";
  zyk::ShaderSwitches s;
  s.make3D = true;
  const std::string text = zyk::AssembleMainFragment(effect, s);
  const std::string expected =
      zyk::SwitchHeader(s) + zyk::kFrameworkDeclarations + zyk::kSafeMathLibrary +
      zyk::RewriteGuardedCalls(std::string(zyk::kCommonPrelude) +
                               "float k = pow(2.0, fxUV.x);\nvoid fxMainZyk() { fragColor = vec4(k); }\n" +
                               zyk::kMainWrapper);
  EXPECT_EQ(text, expected);
  // Both rewrites meet in one expression: pow(2.0, i_uv.x) ends up as fxPow(2.0, fxUV.x).
  EXPECT_NE(text.find("fxPow(2.0, fxUV.x)"), std::string::npos);
  // The safe library keeps its own built-in calls.
  EXPECT_NE(text.find(zyk::kSafeMathLibrary), std::string::npos);
  // The first i_uv after the renamed effect main must be the same one as the first after void
  // main(), so none is left between the two.
  EXPECT_EQ(text.find("i_uv", text.find("void fxMainZyk")), text.find("i_uv", text.find("void main()")))
      << "only the wrapper still reads i_uv";
}

// Unlike the main program, these two keep i_uv2 as written, because the coordinate replacement is
// not applied to them. Calls are still guarded, so sqrt(p.x) becomes fxSqrt(p.x). The effect's
// main gets an unused name, which leaves main free for the piece appended last.
TEST(MemoryFragments, PreAndStateKeepTheEffectsCoordinateAndMain) {
  const std::string effect =
      "vec4 fxPre(vec2 p) { return vec4(sqrt(p.x)); }\nvec4 fxState(vec2 p) { return vec4(i_uv2); }\n"
      "void main() { fragColor = vec4(1.0); }\n";
  const std::string pre = zyk::AssemblePreFragment(effect);
  const std::string state = zyk::AssembleStateFragment(effect);
  const std::string renamed =
      "vec4 fxPre(vec2 p) { return vec4(sqrt(p.x)); }\nvec4 fxState(vec2 p) { return vec4(i_uv2); }\n"
      "void fxUnusedMainZyk() { fragColor = vec4(1.0); }\n";
  EXPECT_EQ(pre, std::string(zyk::kPreHeader) + zyk::kSafeMathLibrary +
                     zyk::RewriteGuardedCalls(std::string(zyk::kCommonPrelude) + renamed + zyk::kPreMain));
  EXPECT_EQ(state, std::string(zyk::kStateHeader) + zyk::kSafeMathLibrary +
                       zyk::RewriteGuardedCalls(std::string(zyk::kCommonPrelude) + renamed + zyk::kStateMain));
  // Neither text may carry the switch header or the inertia names, which would tie these programs
  // to parts they do not include.
  for (const std::string* t : {&pre, &state}) {
    EXPECT_NE(t->find("i_uv2"), std::string::npos);
    EXPECT_EQ(t->find("FX_GENERIC_INERTIA"), std::string::npos);
    EXPECT_EQ(t->find("fxInertiaPre"), std::string::npos);
    EXPECT_EQ(t->find("inertiaField"), std::string::npos);
  }
}

TEST(Tessaglide, SwitchesAndText) {
  PIXL_Tessaglide fx;
  EXPECT_TRUE(fx.genericInertia);
  EXPECT_TRUE(fx.motionReveal);
  EXPECT_TRUE(fx.motionEnabled);
  EXPECT_FALSE(fx.brandEnabled);
  EXPECT_EQ(fx.autoMaterial, 9);
  // With both texts empty, this effect brings no pre or state program of its own.
  EXPECT_TRUE(fx.preFragmentText.empty());
  EXPECT_TRUE(fx.stateFragmentText.empty());
  const std::string& text = fx.FragmentText();
  // Searching backwards from position 0 can match only at the start, so a result of 0 means the
  // text begins with these four lines. They agree with the flags checked above.
  EXPECT_EQ(text.rfind("#define FX_GENERIC_INERTIA 1\n#define FX_MAKE_3D 1\n#define FX_MOTION_REVEAL 1\n"
                       "#define FX_BRAND 0\n",
                       0),
            0u);
  const std::string effect = zyk::kTessaglideFragment;
  // The effect's own source mentions neither name, although genericInertia is on.
  EXPECT_EQ(effect.find("bodyVel"), std::string::npos);
  EXPECT_EQ(effect.find("inertia"), std::string::npos);
  // The effect's comment banner comes through the assembly unchanged.
  EXPECT_NE(text.find("// ---------------------------------------------------------------- PIXL helpers"),
            std::string::npos);
  EXPECT_NE(text.find("void fxMainZyk()"), std::string::npos);
}

}  // namespace

// The ES dialect: a new version line with high precision, `precise` gone as a
// qualifier only, everything else untouched.
struct EsCase {
  // Used as the test's name suffix, under the same naming rules as in RewriteCase.
  const char* name;
  // Strings rather than character pointers, because the expected texts are built by joining
  // kEsHead with the rest.
  std::string in, out;
};

// GLSL ES wants its version line first, before even a blank line. Its fragment shaders have no
// default float precision, and the defaults for int and sampler2D are lower than highp, so all
// three are set here.
const std::string kEsHead =
    "#version 300 es\nprecision highp float;\nprecision highp int;\nprecision highp sampler2D;\n";

class EsDialect : public ::testing::TestWithParam<EsCase> {};

TEST_P(EsDialect, Convert) { EXPECT_EQ(zyk::ToGlslEs300(GetParam().in), GetParam().out); }

// The old version line goes together with blank lines before it, and a text without one still gets
// the new head. The qualifier is removed with all the blanks after it, while indentation before it
// stays: "precise  float d;" becomes "float d;". It must be a whole word followed by a blank, so
// "precise:", "imprecise ;" and "precise_n" are kept.
INSTANTIATE_TEST_SUITE_P(
    Cases, EsDialect,
    ::testing::Values(
        EsCase{"core_version_line", "#version 410 core\nout vec4 c;\n", kEsHead + "out vec4 c;\n"},
        EsCase{"blank_lines_before_version", "\n  #version 410 core\nvoid main() {}\n", kEsHead + "void main() {}\n"},
        EsCase{"no_version_line", "void main() {}\n", kEsHead + "void main() {}\n"},
        EsCase{"version_line_alone", "#version 410 core", kEsHead},
        EsCase{"precise_qualifier", "#version 410 core\n\tprecise vec2 q = p;\nprecise  float d;\n",
               kEsHead + "\tvec2 q = p;\nfloat d;\n"},
        EsCase{"precise_in_other_words_stays", "#version 410 core\n// precise: x\nfloat imprecise ;\nint precise_n;\n",
               kEsHead + "// precise: x\nfloat imprecise ;\nint precise_n;\n"},
        EsCase{"rest_untouched", "#version 410 core\n#define FX_MAKE_3D 1\nlayout(location = 1) out vec4 s;\n",
               kEsHead + "#define FX_MAKE_3D 1\nlayout(location = 1) out vec4 s;\n"}),
    [](const ::testing::TestParamInfo<EsCase>& info) { return std::string(info.param.name); });

// GLSL ES 3.00 has no findLSB, so calls go to a replacement function. GLSL needs a function
// declared before its use, hence the check that the definition's position is lower than the
// call's. The head must still come first, ahead of that definition.
TEST(EsDialectFindLsb, CallsGoToOurOwnDefinedBeforeTheText) {
  const std::string es = zyk::ToGlslEs300("#version 410 core\nint i = findLSB( bits ) + findLSB (b);\nint myfindLSB;\n");
  ASSERT_EQ(es.rfind(kEsHead, 0), 0u) << es;
  const size_t definition = es.find("int fxFindLSB( uint v )");
  // Only the name changes: the blanks around the brackets survive, and myfindLSB is left alone
  // because letters precede the match.
  const size_t use = es.find("int i = fxFindLSB( bits ) + fxFindLSB (b);\nint myfindLSB;\n");
  ASSERT_NE(definition, std::string::npos) << es;
  ASSERT_NE(use, std::string::npos) << es;
  EXPECT_LT(definition, use);
  // A text that never calls findLSB does not get the extra definition.
  EXPECT_EQ(zyk::ToGlslEs300("#version 410 core\nint x;\n").find("fxFindLSB"), std::string::npos);
}
