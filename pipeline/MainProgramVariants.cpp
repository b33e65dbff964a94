#include "pipeline/MainProgramVariants.h"

namespace zyk {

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

void MainProgramVariants::Start(uint32_t skips, const std::string& fullFragment, const char* vertexText) {
  if (skips == 0 || skips >= kCount || !ffglex::ParallelCompileAvailable()) return;
  ffglex::PendingProgram& p = programs_[skips];
  if (!p.Started()) p.Start(vertexText, VariantText(fullFragment, skips));
}

const ffglex::GlProgram* MainProgramVariants::Get(uint32_t skips, const std::string& fullFragment,
                                                  const char* vertexText) {
  if (skips == 0 || skips >= kCount || !ffglex::ParallelCompileAvailable()) return nullptr;
  ffglex::PendingProgram& p = programs_[skips];
  if (!p.Started()) Start(skips, fullFragment, vertexText);
  return p.Ready() ? &p.program() : nullptr;
}

void MainProgramVariants::Poll() {
  for (ffglex::PendingProgram& p : programs_) p.Poll();
}

void MainProgramVariants::Release() {
  for (ffglex::PendingProgram& p : programs_) p.Release();
}

}  // namespace zyk
