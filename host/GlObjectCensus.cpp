/*
 * Probes GL names one by one and tallies the live ones by kind, so that counts taken at two
 * moments can be compared. Equality looks at the numbers alone, not at which names are live. Take
 * needs a current context.
 */
#include "host/GlObjectCensus.h"

#include <GL/glew.h>

#include <sstream>

namespace zhost {

GlObjectCensus GlObjectCensus::Take(unsigned maxName) {
  GlObjectCensus c;
  // Starts at 1 because 0 never names an object; names above maxName go uncounted.
  for (GLuint n = 1; n <= maxName; ++n) {
    if (glIsProgram(n)) ++c.programs;
    if (glIsShader(n)) ++c.shaders;
    // A name that glGenTextures reserved but nothing has bound yet is not a texture, so it is not
    // counted.
    if (glIsTexture(n)) ++c.textures;
    if (glIsFramebuffer(n)) ++c.framebuffers;
    if (glIsRenderbuffer(n)) ++c.renderbuffers;
    if (glIsBuffer(n)) ++c.buffers;
    if (glIsVertexArray(n)) ++c.vertexArrays;
    if (glIsQuery(n)) ++c.queries;
  }
  return c;
}

int GlObjectCensus::Total() const {
  return programs + shaders + textures + framebuffers + renderbuffers + buffers + vertexArrays + queries;
}

std::string GlObjectCensus::Describe() const {
  std::ostringstream o;
  o << "programs " << programs << ", shaders " << shaders << ", textures " << textures << ", framebuffers "
    << framebuffers << ", renderbuffers " << renderbuffers << ", buffers " << buffers << ", vertex arrays "
    << vertexArrays << ", queries " << queries;
  return o.str();
}

bool GlObjectCensus::operator==(const GlObjectCensus& o) const {
  return programs == o.programs && shaders == o.shaders && textures == o.textures &&
         framebuffers == o.framebuffers && renderbuffers == o.renderbuffers && buffers == o.buffers &&
         vertexArrays == o.vertexArrays && queries == o.queries;
}

}  // namespace zhost
