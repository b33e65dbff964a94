// The host-call fuzzer's deterministic mode: a fixed seed makes a bounded
// number of pseudo-random inputs, each run as one host session; prints the
// counts and fails when fewer calls than asked for were made.
//   host_call_fuzz_replay [inputs] [bytes per input] [seed] [minimum calls] [shard] [shards]
// A shard plays its own contiguous share of the same inputs (and asks for that
// share of the calls), so the shards of one seed together play exactly the
// inputs one run would, each in a process of its own.
#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "tests/fuzz/HostCallSession.h"

namespace {

uint64_t SplitMix(uint64_t& state) {
  uint64_t z = (state += 0x9e3779b97f4a7c15ull);
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
  return z ^ (z >> 31);
}

uint64_t Arg(int argc, char** argv, int i, uint64_t fallback) {
  return argc > i ? std::strtoull(argv[i], nullptr, 0) : fallback;
}

}  // namespace

int main(int argc, char** argv) {
  const uint64_t inputs = Arg(argc, argv, 1, 200);
  const uint64_t bytes = Arg(argc, argv, 2, 16384);
  uint64_t state = Arg(argc, argv, 3, 1);
  const uint64_t minimumCalls = Arg(argc, argv, 4, 0);
  const uint64_t shards = std::max<uint64_t>(1, Arg(argc, argv, 6, 1));
  const uint64_t shard = std::min(Arg(argc, argv, 5, 0), shards - 1);
  const uint64_t first = inputs * shard / shards, end = inputs * (shard + 1) / shards;
  const uint64_t shareOfCalls = inputs ? minimumCalls * (end - first) / inputs : 0;
  zfuzz::HostCallSession& session = zfuzz::HostCallSession::Get();
  std::vector<uint8_t> data(bytes);
  for (uint64_t n = 0; n < inputs; ++n) {
    for (size_t i = 0; i < data.size(); i += 8) {
      const uint64_t r = SplitMix(state);
      for (size_t k = 0; k < 8 && i + k < data.size(); ++k) data[i + k] = static_cast<uint8_t>(r >> (8 * k));
    }
    if (n >= first && n < end) session.Run(data.data(), data.size());
  }
  const zfuzz::Counts& c = session.counts();
  std::printf("host-call fuzzer: %" PRIu64 " inputs, %" PRIu64 " host calls, %" PRIu64 " frames (%" PRIu64
              " succeeded), %" PRIu64 " instances made\n",
              c.inputs, c.calls, c.frames, c.framesSucceeded, c.instancesMade);
  std::printf("host-call fuzzer: %.1f s in frames, %.1f s in instantiations\n", c.frameSeconds,
              c.instantiateSeconds);
  if (c.calls < shareOfCalls) {
    std::printf("host-call fuzzer: fewer calls than the %" PRIu64 " asked for\n", shareOfCalls);
    return 1;
  }
  return 0;
}
