#include "ffgl/GlObject.h"

#include <GL/glew.h>

#include "ffgl/KnownBindings.h"
#include "platform/CurrentGlContext.h"

namespace ffglex {

const void* CurrentGlContextForOwners() { return zyk::platform::CurrentGlContext(); }

void DeleteGlObjectIn(GlObjectKind kind, uint32_t name, const void* context) {
  if (CurrentGlContextForOwners() != context) return;
  // GL unbinds a deleted object from the current context; the known bindings follow.
  ForgetDeletedObject(kind, name);
  switch (kind) {
    case GlObjectKind::kTexture:
      glDeleteTextures(1, &name);
      break;
    case GlObjectKind::kFramebuffer:
      glDeleteFramebuffers(1, &name);
      break;
    case GlObjectKind::kRenderbuffer:
      glDeleteRenderbuffers(1, &name);
      break;
    case GlObjectKind::kBuffer:
      glDeleteBuffers(1, &name);
      break;
    case GlObjectKind::kVertexArray:
      glDeleteVertexArrays(1, &name);
      break;
    case GlObjectKind::kQuery:
      glDeleteQueries(1, &name);
      break;
    case GlObjectKind::kShader:
      glDeleteShader(name);
      break;
    case GlObjectKind::kProgram:
      glDeleteProgram(name);
      break;
  }
}

namespace {

template <typename Owner, typename Generate>
Owner Generated(Generate generate) {
  GLuint name = 0;
  generate(1, &name);
  return Owner::Adopt(name);
}

}  // namespace

TextureObject MakeTexture() { return Generated<TextureObject>(glGenTextures); }
FramebufferObject MakeFramebuffer() { return Generated<FramebufferObject>(glGenFramebuffers); }
RenderbufferObject MakeRenderbuffer() { return Generated<RenderbufferObject>(glGenRenderbuffers); }
BufferObject MakeBuffer() { return Generated<BufferObject>(glGenBuffers); }
VertexArrayObject MakeVertexArray() { return Generated<VertexArrayObject>(glGenVertexArrays); }
QueryObject MakeQuery() { return Generated<QueryObject>(glGenQueries); }
ShaderObject MakeShader(uint32_t stage) { return ShaderObject::Adopt(glCreateShader(stage)); }
ProgramObject MakeProgram() { return ProgramObject::Adopt(glCreateProgram()); }

}  // namespace ffglex
