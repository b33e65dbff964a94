#include "pipeline/MainProgramVariants.h"

#include <GL/glew.h>

#include "pipeline/WarmUpShapes.h"

namespace zyk {

namespace {

std::string Key(uint32_t skips) { return "main copy " + std::to_string(skips); }

}  // namespace

std::string MainProgramVariants::VariantText(const std::string& fullFragment, uint32_t skips) {
  const size_t lineEnd = fullFragment.find('\n');
  if (lineEnd == std::string::npos) return fullFragment;
  std::string text = fullFragment.substr(0, lineEnd + 1);
  if (skips & kSkipStudio3D) text += "#define FX_SKIP_MAKE_3D 1\n";
  if (skips & kSkipReveal) text += "#define FX_SKIP_REVEAL 1\n";
  if (skips & kSkipInertia) text += "#define FX_SKIP_INERTIA 1\n";
  if (skips & kSkipVolume) text += "#define FX_SKIP_VOL3D 1\n";
  text += fullFragment.substr(lineEnd + 1);
  return text;
}

void MainProgramVariants::Initialise(std::string fullFragment, std::string vertexText, SamplerSwitches bound) {
  bound_ = bound;
  fullFragment_ = builder_.Background() ? std::move(fullFragment) : std::string();
  vertexText_ = std::move(vertexText);
}

bool MainProgramVariants::Offered(uint32_t skips) const {
  return skips != 0 && skips < kCount && !fullFragment_.empty();
}

void MainProgramVariants::Start(uint32_t skips) {
  if (!Offered(skips)) return;
  const std::string key = Key(skips);
  if (builder_.Started(key)) return;
  builder_.Start(key, vertexText_, VariantText(fullFragment_, skips), MainOutputShape(bound_), true);
}

const ffglex::GlProgram* MainProgramVariants::Get(uint32_t skips) {
  if (!Offered(skips)) return nullptr;
  Start(skips);
  return builder_.Ready(Key(skips));
}

void MainProgramVariants::Release() {
  for (uint32_t skips = 1; skips < kCount; ++skips) builder_.Forget(Key(skips));
  fullFragment_.clear();
}

}  // namespace zyk
