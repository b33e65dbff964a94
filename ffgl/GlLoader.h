// Loads the GL entry points once per process (GLEW), at the first instantiation.
#pragma once

namespace ffglex {

// True when the entry points the plug-in uses are available. The first call
// decides; its answer holds for the life of the process.
bool EnsureGlLoaded();

}  // namespace ffglex
