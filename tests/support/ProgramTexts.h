// Every GL program the Tessaglide plug-in can build, as the texts it hands the
// driver: the main program and each of its copies, each debris material's copy
// of the drawing program, and every pass's program.
#pragma once

#include <string>
#include <vector>

namespace ztest {

struct ProgramText {
  std::string name;
  std::string vertex, fragment;  // GLSL 4.10 core, as built for a desktop context
};

std::vector<ProgramText> EveryProgramText();

}  // namespace ztest
