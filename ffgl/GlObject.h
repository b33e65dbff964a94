// The one way the plug-in owns a GL object: a move-only owner per object kind
// that deletes its object when it goes, and remembers the context the object
// was made in. GL names are per context: in a host with two unshared contexts
// the same name means a different object in each. An owner that goes while
// another context (or none) is current therefore leaves its object to its own
// context, which frees it when the host destroys it; deleting the name there
// would destroy an object of someone else.
#pragma once

#include <cstdint>
#include <utility>

#include "ffgl/GlNames.h"

namespace ffglex {

enum class GlObjectKind { kTexture, kFramebuffer, kRenderbuffer, kBuffer, kVertexArray, kQuery, kShader, kProgram };

// The typed name an owner hands out, for the kinds that have one.
template <GlObjectKind Kind>
struct TypedGlName {};
template <>
struct TypedGlName<GlObjectKind::kTexture> {
  using type = TextureName;
};
template <>
struct TypedGlName<GlObjectKind::kFramebuffer> {
  using type = FramebufferName;
};

// Deletes name when context is the current one; otherwise leaves it. Used by
// the owners only.
void DeleteGlObjectIn(GlObjectKind kind, uint32_t name, const void* context);
// The context the owners record, the one current now.
const void* CurrentGlContextForOwners();

template <GlObjectKind Kind>
class GlObject {
 public:
  GlObject() = default;
  ~GlObject() { Reset(); }
  GlObject(GlObject&& o) noexcept
      : name_(std::exchange(o.name_, 0u)), context_(std::exchange(o.context_, nullptr)) {}
  GlObject& operator=(GlObject&& o) noexcept {
    if (this != &o) {
      Reset();
      name_ = std::exchange(o.name_, 0u);
      context_ = std::exchange(o.context_, nullptr);
    }
    return *this;
  }
  GlObject(const GlObject&) = delete;
  GlObject& operator=(const GlObject&) = delete;

  // Takes over a name just made with the context current now; 0 gives an
  // empty owner.
  static GlObject Adopt(uint32_t name) {
    GlObject o;
    if (name) {
      o.name_ = name;
      o.context_ = CurrentGlContextForOwners();
    }
    return o;
  }

  // The raw number, for the kit's own GL calls.
  uint32_t name() const { return name_; }
  // What the passes hand each other (textures and framebuffers only).
  auto typedName() const { return typename TypedGlName<Kind>::type(name_); }
  explicit operator bool() const { return name_ != 0; }
  const void* context() const { return context_; }

  // Empty afterwards; the object is deleted only in its own context.
  void Reset() {
    if (name_) DeleteGlObjectIn(Kind, std::exchange(name_, 0u), context_);
    context_ = nullptr;
  }
  // Empty afterwards, the object left undeleted: for a name whose context is
  // gone (its number may already mean a newer object of a newer context), or
  // for the library's unload, when the GL may no longer be callable.
  void Forget() {
    name_ = 0;
    context_ = nullptr;
  }

 private:
  uint32_t name_ = 0;
  const void* context_ = nullptr;
};

using TextureObject = GlObject<GlObjectKind::kTexture>;
using FramebufferObject = GlObject<GlObjectKind::kFramebuffer>;
using RenderbufferObject = GlObject<GlObjectKind::kRenderbuffer>;
using BufferObject = GlObject<GlObjectKind::kBuffer>;
using VertexArrayObject = GlObject<GlObjectKind::kVertexArray>;
using QueryObject = GlObject<GlObjectKind::kQuery>;
using ShaderObject = GlObject<GlObjectKind::kShader>;
using ProgramObject = GlObject<GlObjectKind::kProgram>;

// New objects in the current context; empty when GL made none.
TextureObject MakeTexture();
FramebufferObject MakeFramebuffer();
RenderbufferObject MakeRenderbuffer();
BufferObject MakeBuffer();
VertexArrayObject MakeVertexArray();
QueryObject MakeQuery();
ShaderObject MakeShader(uint32_t stage);  // GL_VERTEX_SHADER, GL_FRAGMENT_SHADER
ProgramObject MakeProgram();

}  // namespace ffglex
