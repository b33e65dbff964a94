// A linked program's active uniforms, read once when the program links: every
// set finds its location here, never by asking the driver, and a value the
// program already holds is not sent again. Threaded drivers answer a question
// only after their queue has drained, so a frame that asks nothing never waits.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ffglex {

class UniformTable {
 public:
  // Reads the program's active uniforms; false (and an empty table) when the
  // driver's list cannot be read, which makes the program a failed one.
  bool Read(uint32_t program);
  void Clear() {
    entries_.clear();
    sampler2DNames_.clear();
  }

  // The value a uniform last received from this table, so an unchanged value
  // need not go to the driver again; nullptr for a name the program does not
  // use (or that the driver optimised away).
  struct Entry {
    std::string name;
    int32_t location = -1;
    bool sent = false;
    uint32_t bits[4] = {};
  };
  Entry* Find(const char* name);
  size_t size() const { return entries_.size(); }
  // The 2D samplers, as the driver lists them (its order, its names).
  const std::vector<std::string>& Sampler2DNames() const { return sampler2DNames_; }

 private:
  std::vector<Entry> entries_;  // sorted by name
  std::vector<std::string> sampler2DNames_;
};

// True when entry holds exactly these bits; otherwise records them and
// returns false, so the caller sends them.
bool HoldsValue(UniformTable::Entry& entry, const uint32_t (&bits)[4]);

}  // namespace ffglex
