#include "pipeline/CopySamplers.h"

#include <GL/glew.h>

namespace zyk {

namespace {

// Pictures of any size: the input, and the scaled target (a pool target at
// the output's scale).
constexpr ffglex::SamplerSlot kHistoryCopy[] = {{"inputTexture", 0, GL_RGBA8, 0, 0, 0, 0}};
constexpr ffglex::SamplerSlot kBlit[] = {{"src", 0, GL_RGBA8, 0, 0, 0, 0}};

}  // namespace

ffglex::SamplerSlots HistoryCopySlots() { return kHistoryCopy; }
ffglex::SamplerSlots BlitSlots() { return kBlit; }

}  // namespace zyk
