#include "ffgl/SamplerSlots.h"

#include "ffgl/DrawPath.h"
#include "ffgl/GlShader.h"

namespace ffglex {

uint32_t SamplerSlots::Gates() const {
  uint32_t gates = 0;
  for (const SamplerSlot& s : *this) gates |= s.gate;
  return gates;
}

namespace {

bool Listed(SamplerSlots slots, const std::string& sampler) {
  for (const SamplerSlot& s : slots)
    if (sampler == s.sampler) return true;
  return false;
}

}  // namespace

std::string SamplerSlotFault(const GlProgram& program, SamplerSlots slots) {
  uint32_t taken = 0;
  for (const SamplerSlot& s : slots) {
    if (s.unit >= kMaxDrawTextures) return std::string(s.sampler) + " is on unit " + std::to_string(s.unit) +
                                           ", beyond the " + std::to_string(kMaxDrawTextures) + " a draw binds";
    if ((taken >> s.unit) & 1u) return std::string(s.sampler) + " shares unit " + std::to_string(s.unit);
    taken |= 1u << s.unit;
  }
  if (slots.effectMayAdd) return std::string();
  for (const std::string& sampler : program.Sampler2DNames())
    if (!Listed(slots, sampler)) return "the program's " + sampler + " has no unit in its list";
  return std::string();
}

bool FixSamplerUnits(const GlProgram& program, SamplerSlots slots) {
  if (slots.empty() || !program.IsReady()) return true;
  const std::string fault = SamplerSlotFault(program, slots);
  if (!fault.empty()) {
    WriteShaderLog(kProgramLinkError, "its sampler-slot list does not fit it: " + fault);
    return false;
  }
  WithProgramCurrent(program, [&](const GlProgram& p) {
    for (const SamplerSlot& s : slots) p.SetInt(s.sampler, static_cast<int>(s.unit));
  });
  return true;
}

void AddSlotTextures(DrawDescription& d, SamplerSlots slots, const TextureName* textures, size_t textureCount,
                     uint32_t openGates) {
  for (const SamplerSlot& s : slots)
    if ((s.gate == 0 || (s.gate & openGates) != 0) && s.source < textureCount) d.Add(s.unit, textures[s.source]);
}

}  // namespace ffglex
