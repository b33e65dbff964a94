#include "pipeline/TargetPool.h"

#include <GL/glew.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "platform/CurrentGlContext.h"

namespace zyk {

struct PoolEntry {
  const void* context = nullptr;  // the one current when it was made: its target lives there
  int32_t width = 0, height = 0;
  uint32_t internalFormat = GL_RGBA8;
  int32_t refCount = 0;
  RenderTarget target;
};

namespace {

// Entries own their targets; a target goes with its entry, deleted in its own
// context or left to it (another context's names may be the same numbers).
struct PoolList {
  std::vector<std::unique_ptr<PoolEntry>> entries;
  // The library is being unloaded (a heap list would leak on every unload):
  // entries still listed are only forgotten, as neither a current context nor
  // a callable GL can be assumed then.
  ~PoolList() {
    for (auto& e : entries) e->target.Forget();
  }
};

// Made on first use.
std::vector<std::unique_ptr<PoolEntry>>& Pool() {
  static PoolList pool;
  return pool.entries;
}

bool Matches(const PoolEntry& e, const void* context, int32_t w, int32_t h) {
  return e.context == context && e.width == w && e.height == h && e.internalFormat == GL_RGBA8 &&
         e.target.Exists();
}

}  // namespace

bool PoolReference::Acquire(int32_t w, int32_t h) {
  const void* context = platform::CurrentGlContext();
  if (entry_ && Matches(*entry_, context, w, h)) return true;
  Release();
  auto& pool = Pool();
  for (auto& e : pool) {
    if (Matches(*e, context, w, h)) {
      ++e->refCount;
      entry_ = e.get();
      return true;
    }
  }
  auto entry = std::make_unique<PoolEntry>();
  entry->context = context;
  entry->width = w;
  entry->height = h;
  entry->refCount = 1;
  if (!entry->target.Make(w, h, GL_RGBA8)) return false;
  entry_ = entry.get();
  pool.push_back(std::move(entry));
  return true;
}

void PoolReference::Release() {
  PoolEntry* e = entry_;
  entry_ = nullptr;
  if (!e) return;
  if (e->refCount-- > 1) return;
  auto& pool = Pool();
  // Released with another context current, the entry's target leaves its
  // objects to their own context (see RenderTarget).
  auto it = std::find_if(pool.begin(), pool.end(), [e](const auto& p) { return p.get() == e; });
  if (it != pool.end()) pool.erase(it);
}

const RenderTarget* PoolReference::Target() const { return entry_ ? &entry_->target : nullptr; }

int PoolEntryCount() { return static_cast<int>(Pool().size()); }

}  // namespace zyk
