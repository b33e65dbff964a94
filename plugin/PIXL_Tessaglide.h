// Zyki Tessaglide: a rhythmic block glitch keyed to black and white.
#pragma once

#include "framework/FXBase.h"

class PIXL_Tessaglide : public FXBase {
 public:
  PIXL_Tessaglide();
  ~PIXL_Tessaglide() override;
};
