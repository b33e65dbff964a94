// zyki-render: renders the Zyki Tessaglide plug-in offline into PNG frames.
#include <exception>
#include <iostream>
#include <new>
#include <string>
#include <vector>

#include "tools/render/Args.h"
#include "tools/render/RenderLoop.h"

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
  try {
    return zrender::RunRender(options, std::cout, std::cerr);
  } catch (const std::bad_alloc&) {
    std::cerr << "zyki-render: out of memory (try a smaller --size)\n";
  } catch (const std::exception& e) {
    std::cerr << "zyki-render: " << e.what() << '\n';
  }
  return zrender::kExitFailure;
}
