// What the frame's passes may ask of the effect object, and nothing more: the
// kit's uniforms for a program other than the one the kit bound, and the
// effect's extension points around the main draw. Everything else a pass needs
// comes in the frame context; a pass never reaches the effect object itself.
// The hook names are the framework's (effects override them in FXBase); the
// interface around them is ours.
#pragma once

#include <cstdint>

namespace ffglex {
class GlProgram;
}

namespace zyk {

class FrameHooks {
 public:
  // The standard uniforms, then one uniform per parameter, on a bound program.
  virtual void SendKitUniforms(const ffglex::GlProgram& program) const = 0;
  // The effect's hooks, in the order the main pass calls them.
  virtual void BrandBind(uint32_t mainProgram) = 0;
  virtual void BeforeMainDraw() = 0;
  virtual void AfterMainDraw() = 0;
  virtual void BrandUnbind() = 0;

 protected:
  ~FrameHooks() = default;
};

}  // namespace zyk
