// Counts heap allocations made by one loaded library's code (see the .cpp).
#pragma once

namespace ztest {

class AllocationCounter {
 public:
  // Watches the library that holds this symbol (its executable segment).
  static bool Watch(void* symbolInLibrary);
  static void Start();
  // Stops and returns the allocations counted since Start.
  static long Stop();
};

}  // namespace ztest
