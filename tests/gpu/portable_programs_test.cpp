// Every program the plug-in can build, checked beyond the one driver the other
// tests run on: the Khronos reference compiler reads each in the desktop
// dialect and in the ES 3.00 dialect browsers get, and each linked program
// stays within what every OpenGL 4.1 driver must offer.
#include <GL/glew.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "ffgl/GlShader.h"
#include "framework/ShaderAssembly.h"
#include "host/GlContext.h"
#include "tests/support/ProgramTexts.h"

namespace {

// The least OpenGL 4.1 guarantees (GL_MAX_TEXTURE_IMAGE_UNITS and
// GL_MAX_{VERTEX,FRAGMENT}_UNIFORM_COMPONENTS); a driver may offer no more.
constexpr int kGl41FragmentSamplers = 16;
constexpr int kGl41UniformComponents = 1024;

// The program count the plug-in builds today: a new program joins the list
// in tests/support/ProgramTexts.cpp, and this number with it.
constexpr size_t kProgramCount = 42;

class TempDir {
 public:
  TempDir() {
    char path[] = "/tmp/zyki-glsl-XXXXXX";
    if (mkdtemp(path)) path_ = path;
  }
  ~TempDir() {
    if (!path_.empty()) std::system(("rm -rf '" + path_ + "'").c_str());
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

struct Result {
  bool ok = false;
  std::string output;
};

// Compiles both stages and links them with glslangValidator.
Result Validate(const std::string& dir, const std::string& vertex, const std::string& fragment) {
  const std::string vs = dir + "/program.vert", fs = dir + "/program.frag";
  std::ofstream(vs, std::ios::binary) << vertex;
  std::ofstream(fs, std::ios::binary) << fragment;
  const std::string command = std::string("'") + ZYKI_GLSLANG_VALIDATOR + "' -l '" + vs + "' '" + fs + "' 2>&1";
  Result r;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return r;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) r.output.append(buffer, n);
  const int status = pclose(pipe);
  r.ok = status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0 && r.output.find("ERROR") == std::string::npos;
  return r;
}

int Components(GLenum type) {
  switch (type) {
    case GL_FLOAT: case GL_INT: case GL_UNSIGNED_INT: case GL_BOOL: return 1;
    case GL_FLOAT_VEC2: case GL_INT_VEC2: case GL_UNSIGNED_INT_VEC2: case GL_BOOL_VEC2: return 2;
    case GL_FLOAT_VEC3: case GL_INT_VEC3: case GL_UNSIGNED_INT_VEC3: case GL_BOOL_VEC3: return 3;
    case GL_FLOAT_VEC4: case GL_INT_VEC4: case GL_UNSIGNED_INT_VEC4: case GL_BOOL_VEC4: return 4;
    case GL_FLOAT_MAT2: return 4;
    case GL_FLOAT_MAT3: return 9;
    case GL_FLOAT_MAT4: return 16;
    default: return -1;  // a sampler, or a type this check does not know
  }
}

bool IsSampler(GLenum type) {
  switch (type) {
    case GL_SAMPLER_2D: case GL_SAMPLER_3D: case GL_SAMPLER_CUBE: case GL_SAMPLER_2D_ARRAY:
    case GL_INT_SAMPLER_2D: case GL_UNSIGNED_INT_SAMPLER_2D: case GL_SAMPLER_2D_SHADOW:
      return true;
    default:
      return false;
  }
}

// What a linked program's active uniforms take, counted against every stage
// at once: at least what either stage takes alone.
struct Use {
  int samplers = 0, components = 0;
  std::string unknown;  // a uniform of a type this check cannot count
};

Use UseOf(GLuint program) {
  Use use;
  GLint count = 0, longest = 0;
  glGetProgramiv(program, GL_ACTIVE_UNIFORMS, &count);
  glGetProgramiv(program, GL_ACTIVE_UNIFORM_MAX_LENGTH, &longest);
  std::vector<char> name(static_cast<size_t>(longest) + 1);
  for (GLint i = 0; i < count; ++i) {
    GLint size = 0;
    GLenum type = 0;
    glGetActiveUniform(program, static_cast<GLuint>(i), longest + 1, nullptr, &size, &type, name.data());
    if (IsSampler(type)) {
      use.samplers += size;
      use.components += size;  // a driver may hold a sampler in a uniform slot too
    } else if (Components(type) > 0) {
      use.components += size * Components(type);
    } else {
      use.unknown += std::string(name.data()) + " ";
    }
  }
  return use;
}

TEST(PortablePrograms, TheReferenceCompilerAcceptsEveryProgramInBothDialects) {
  const std::vector<ztest::ProgramText> programs = ztest::EveryProgramText();
  EXPECT_EQ(programs.size(), kProgramCount);
  std::ifstream validator(ZYKI_GLSLANG_VALIDATOR);
  ASSERT_TRUE(validator.good()) << "glslangValidator not found at " << ZYKI_GLSLANG_VALIDATOR
                                << "; scripts/setup.sh installs it (glslang-tools)";
  TempDir dir;
  ASSERT_FALSE(dir.path().empty());
  for (const ztest::ProgramText& p : programs) {
    SCOPED_TRACE(p.name);
    const Result desktop = Validate(dir.path(), p.vertex, p.fragment);
    EXPECT_TRUE(desktop.ok) << "GLSL 4.10:\n" << desktop.output;
    const Result es = Validate(dir.path(), zyk::ToGlslEs300(p.vertex), zyk::ToGlslEs300(p.fragment));
    EXPECT_TRUE(es.ok) << "GLSL ES 3.00:\n" << es.output;
  }
}

TEST(PortablePrograms, EveryLinkedProgramStaysWithinOpenGl41Minimums) {
  std::string error;
  const std::unique_ptr<zhost::GlContext> context = zhost::GlContext::Create(&error);
  ASSERT_TRUE(context) << error;
  int mostSamplers = 0, mostComponents = 0;
  std::string busiest;
  for (const ztest::ProgramText& p : ztest::EveryProgramText()) {
    SCOPED_TRACE(p.name);
    ffglex::GlProgram program;
    std::string log;
    ASSERT_TRUE(program.Compile(p.vertex, p.fragment, &log)) << log;
    const Use use = UseOf(program.name());
    EXPECT_EQ(use.unknown, "") << "uniforms of a type this check does not count";
    EXPECT_LE(use.samplers, kGl41FragmentSamplers);
    EXPECT_LE(use.components, kGl41UniformComponents);
    if (use.components > mostComponents) busiest = p.name;
    mostSamplers = std::max(mostSamplers, use.samplers);
    mostComponents = std::max(mostComponents, use.components);
  }
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  std::printf("most samplers in one program: %d of %d; most uniform components: %d of %d (%s)\n", mostSamplers,
              kGl41FragmentSamplers, mostComponents, kGl41UniformComponents, busiest.c_str());
}

}  // namespace
