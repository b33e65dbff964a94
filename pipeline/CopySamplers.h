// The slot lists of the pipeline's copying programs: the history copy and
// the scaled output's blit, each reading one picture on unit 0.
#pragma once

#include "ffgl/SamplerSlots.h"

namespace zyk {

ffglex::SamplerSlots HistoryCopySlots();  // the input picture
ffglex::SamplerSlots BlitSlots();         // the scaled target

}  // namespace zyk
