// Program texts made of shared parts, joined when the compiler builds the
// library: the result is one constant text, as if it had been written out.
#pragma once

#include <array>
#include <cstddef>

namespace zyk {

template <std::size_t... N>
constexpr std::array<char, (N + ... + 0) - sizeof...(N) + 1> JoinTexts(const char (&... parts)[N]) {
  std::array<char, (N + ... + 0) - sizeof...(N) + 1> joined{};
  std::size_t at = 0;
  const auto append = [&](const char* part, std::size_t size) {
    for (std::size_t i = 0; i + 1 < size; ++i) joined[at++] = part[i];  // each part without its terminator
  };
  (append(parts, N), ...);
  return joined;
}

}  // namespace zyk
