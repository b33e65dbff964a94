// A linked GL program from vertex and fragment text; move-only, one owner.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ffgl/GlObject.h"
#include "ffgl/UniformTable.h"

namespace ffglex {

class GlProgram {
 public:
  GlProgram() = default;

  // Compiles and links; on failure writes the log to standard output (and the
  // debugger on Windows), also into *log when given, and leaves nothing allocated.
  bool Compile(const std::string& vertexText, const std::string& fragmentText, std::string* log = nullptr);
  void Release();
  // Takes over a program that is already linked and reads its uniforms; false,
  // with nothing kept, when the driver cannot list them.
  bool Adopt(ProgramObject linkedProgram);
  bool IsReady() const { return program_.name() != 0; }
  uint32_t name() const { return program_.name(); }

  // Uniforms by name, from the table read at link; a name the program does not
  // use is ignored, and a value the program already holds is not sent again.
  // The program must be the current one when a value changes.
  void SetFloat(const char* name, float v) const;
  void SetVec2(const char* name, float x, float y) const;
  void SetVec4(const char* name, float x, float y, float z, float w) const;
  void SetInt(const char* name, int v) const;
  // The program's 2D samplers, from the same table.
  const std::vector<std::string>& Sampler2DNames() const { return uniforms_.Sampler2DNames(); }

 private:
  ProgramObject program_;
  mutable UniformTable uniforms_;
};

// The text as the current context reads it: unchanged for desktop GL, in the
// GLSL ES 3.00 dialect for OpenGL ES and WebGL 2 contexts. Every shader
// source handed to GL goes through this.
std::string ShaderTextForCurrentContext(const std::string& text);
// OpenGL ES and WebGL 2 contexts read GLSL ES only and name the default
// framebuffer's colour buffer GL_BACK; their version string says which they are.
bool CurrentContextIsEs();

// Writes a compile or link message where the kit's messages go.
void WriteShaderLog(const char* heading, const std::string& log);
// The driver's info log of a shader or a program.
std::string ShaderInfoLog(uint32_t shader);
std::string ProgramInfoLog(uint32_t program);

// The log's headings, one per way a build fails.
inline constexpr const char* kVertexShaderError = "Vertex Shader error:";
inline constexpr const char* kFragmentShaderError = "Fragment Shader error:";
inline constexpr const char* kProgramLinkError = "Program link error:";
inline constexpr const char* kUniformsUnreadable = "the linked program's uniforms could not be read";

// The two halves of every build, shared by the build here and now (GlProgram)
// and the build in the driver's background (PendingProgram): a stage handed
// its text in the context's dialect and compiled, its status not yet asked;
// and both stages attached, the quad's attributes bound and the link started.
ShaderObject StartStageCompile(uint32_t stage, const std::string& text);
ProgramObject StartLink(const ShaderObject& vertex, const ShaderObject& fragment);

}  // namespace ffglex
