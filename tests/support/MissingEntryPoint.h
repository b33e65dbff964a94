// A driver that lacks one entry point: GLEW (one shared libGLEW in the process,
// the plug-in's too) asks glXGetProcAddressARB for every entry point it loads,
// and the executable exports its own, found before the GL library's. While
// armed it answers nothing for the name in ZYKI_MISSING_ENTRY_POINT; every
// other name, and that one while disarmed, goes to the GL library's. Arm it
// around the plug-in's first instantiation (where the plug-in loads its entry
// points) and reload the host's own afterwards (glewInit): the pointers are
// shared, and the host's GL work needs some of the names the plug-in checks.
// Link it only into the program that plays that driver; Linux only.
#pragma once

#include <string>

namespace ztest {

// The name this process's driver lacks; empty when it lacks none.
std::string MissingEntryPoint();
void ArmMissingEntryPoint(bool on);
// How often GLEW asked for that name while armed and got nothing.
int MissingEntryPointRefusals();

}  // namespace ztest
