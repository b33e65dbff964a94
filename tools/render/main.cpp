// zyki-render: renders the Zyki Tessaglide plug-in offline into PNG frames or a
// video, or lays earlier renders out as a contact sheet.
#include <exception>
#include <iostream>
#include <new>
#include <string>
#include <vector>

#include "tools/render/Args.h"
#include "tools/render/Platform.h"
#include "tools/render/RenderLoop.h"
#include "tools/render/Sheet.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  zrender::Options options;
  std::string error;
  if (!zrender::ParseArgs(args, &options, &error)) {
    std::cerr << "zyki-render: " << error << '\n';
    return zrender::kExitUsage;
  }
  if (options.help) {
    std::cout << zrender::UsageText();
    return zrender::kExitOk;
  }
  zrender::PrepareSignals();
  try {
    if (!options.sheet.empty()) return zrender::RunSheet(options, std::cout, std::cerr);
    return zrender::RunRender(options, std::cout, std::cerr);
  } catch (const std::bad_alloc&) {
    std::cerr << "zyki-render: out of memory (try a smaller --size)\n";
  } catch (const std::exception& e) {
    std::cerr << "zyki-render: " << e.what() << '\n';
  }
  return zrender::kExitFailure;
}
