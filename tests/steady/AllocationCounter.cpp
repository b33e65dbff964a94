// Counts the heap allocations that the plug-in's own code makes: this program's
// replacement operator new walks a few frames of its caller's stack and counts
// the call when any of them lies in the plug-in library. The driver's own
// allocations (Mesa allocates per draw) are not ours and are not counted.
#include "tests/steady/AllocationCounter.h"

#include <dlfcn.h>
#include <execinfo.h>
#include <link.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

std::atomic<bool> g_counting{false};
std::atomic<long> g_count{0};
uintptr_t g_begin = 0, g_end = 0;
thread_local bool t_inside = false;

void Note() {
  if (!g_counting.load(std::memory_order_relaxed) || t_inside) return;
  t_inside = true;
  void* frames[8];
  const int n = backtrace(frames, 8);
  for (int i = 1; i < n; ++i) {
    const uintptr_t pc = reinterpret_cast<uintptr_t>(frames[i]);
    if (pc >= g_begin && pc < g_end) {
      g_count.fetch_add(1, std::memory_order_relaxed);
      break;
    }
  }
  t_inside = false;
}

void* Allocate(std::size_t size) {
  Note();
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}

}  // namespace

void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace ztest {

bool AllocationCounter::Watch(void* symbolInLibrary) {
  Dl_info info{};
  if (!dladdr(symbolInLibrary, &info) || !info.dli_fbase) return false;
  struct Search {
    uintptr_t base, begin, end;
  } search{reinterpret_cast<uintptr_t>(info.dli_fbase), 0, 0};
  dl_iterate_phdr(
      [](dl_phdr_info* lib, size_t, void* data) {
        auto* s = static_cast<Search*>(data);
        for (int i = 0; i < lib->dlpi_phnum; ++i) {
          const ElfW(Phdr)& ph = lib->dlpi_phdr[i];
          if (ph.p_type != PT_LOAD || !(ph.p_flags & PF_X)) continue;
          const uintptr_t start = lib->dlpi_addr + ph.p_vaddr;
          if (s->base < lib->dlpi_addr || s->base > start + ph.p_memsz) continue;
          if (lib->dlpi_addr != s->base) continue;
          s->begin = start;
          s->end = start + ph.p_memsz;
          return 1;
        }
        return 0;
      },
      &search);
  if (!search.begin) return false;
  // The first walk loads the unwinder, which allocates; do it before counting.
  void* frames[2];
  backtrace(frames, 2);
  g_begin = search.begin;
  g_end = search.end;
  return true;
}

void AllocationCounter::Start() {
  g_count = 0;
  g_counting = true;
}

long AllocationCounter::Stop() {
  g_counting = false;
  return g_count.load();
}

}  // namespace ztest
