// What the plug-in has bound during a host call, known rather than read back.
// The host call's guard fills it from the one save it makes, the draw path
// keeps it as it binds, and the guard puts the host's pieces back from its
// save. Threaded drivers answer a question only after their queue has drained;
// a frame that knows its bindings never asks.
#pragma once

#include <cstdint>

#include "ffgl/GlObject.h"
#include "ffgl/HostGlState.h"

namespace ffglex {

struct KnownBindings {
  bool known = false;  // inside a host call's guard; outside, nothing is known
  uint32_t hostDrawFramebuffer = 0;
  int32_t hostViewport[4] = {};
  uint32_t drawFramebuffer = 0;
  int32_t viewport[4] = {};
  uint32_t program = 0;
  uint32_t vertexArray = 0;
  uint32_t activeUnit = 0;
  uint32_t textures[kFrameworkUnits] = {};
  uint32_t knownUnits = 0;  // one bit per unit whose texture is known
  uint32_t usedUnits = 0;   // one bit per unit this call bound a texture on
  // The host's draw state (the kOurs pieces) from the save, and whether ours is set now.
  SavedHostState host;
  bool hostDrawStateIsOurs = true;
  bool ourDrawState = false;
  // The host's pixel-unpack buffer, once a storage in this call has asked.
  bool unpackBufferKnown = false;
  uint32_t unpackBuffer = 0;
};

// The calling thread's record (a host renders one context per thread at a time).
KnownBindings& CurrentBindings();

// From the guard's save: the host's framebuffer, viewport, program, vertex
// array, active unit and draw state are known; no unit's texture is.
KnownBindings BindingsFromSave(const SavedHostState& saved);

// A deleted object is no longer bound anywhere in the current context.
void ForgetDeletedObject(GlObjectKind kind, uint32_t name);

// The end of a host call: texture 0 on every unit the call bound a texture on.
void UnbindUsedUnits();

// The end of a host call: the host's draw state back where ours was set.
void GiveBackHostDrawState();

}  // namespace ffglex
