// The GL error flags belong to the host: an error it left pending must still
// be pending when it looks, so no path of ours reads them. Except one: where
// a call of ours visibly failed (storage the driver did not make, a
// framebuffer it calls incomplete), the error it raised is ours, and a host
// that checks after each plug-in call would blame the effect for it. There
// the flags are read until clear (an error the host left just before is read
// away with ours: GL cannot tell them apart), and the log says so once.
#pragma once

namespace ffglex {

// Reads the error flags until clear; `what` names the failed call for the log.
void ClearOwnGlErrors(const char* what);

}  // namespace ffglex
