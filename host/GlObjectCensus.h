// Counts live GL object names of each kind, to prove a plug-in gave back what it made.
#pragma once

#include <string>

namespace zhost {

struct GlObjectCensus {
  int programs = 0, shaders = 0, textures = 0, framebuffers = 0, renderbuffers = 0,
      buffers = 0, vertexArrays = 0, queries = 0;
  static GlObjectCensus Take(unsigned maxName = 4096);
  int Total() const;
  std::string Describe() const;
  bool operator==(const GlObjectCensus& o) const;
  bool operator!=(const GlObjectCensus& o) const { return !(*this == o); }
};

}  // namespace zhost
