// The one shape of a failure that a function reports as false and a text:
// `return Fail(error, "why");`, the text set only when the caller asked for it.
#pragma once

#include <string>

namespace zhost {

inline bool Fail(std::string* error, const std::string& why) {
  if (error) *error = why;
  return false;
}

}  // namespace zhost
