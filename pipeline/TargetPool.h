// The process-wide pool of shared scratch targets (RGBA8, picture size), keyed
// by GL context and size, reference counted. One render thread, no locks.
#pragma once

#include <cstdint>

#include "pipeline/RenderTarget.h"

namespace zyk {

struct PoolEntry;

// An instance's handle on at most one pool entry; the handle going releases it.
class PoolReference {
 public:
  PoolReference() = default;
  ~PoolReference() { Release(); }
  PoolReference(const PoolReference&) = delete;
  PoolReference& operator=(const PoolReference&) = delete;

  // Afterwards the reference names an existing entry of the current context and this size.
  bool Acquire(int32_t w, int32_t h);
  // Lowers the entry's count; the last holder deletes the entry's target.
  void Release();
  bool Empty() const { return entry_ == nullptr; }
  const RenderTarget* Target() const;

 private:
  PoolEntry* entry_ = nullptr;
};

// For diagnostics and tests: how many entries the pool holds now.
int PoolEntryCount();

}  // namespace zyk
