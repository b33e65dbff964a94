// WebGL 2 has no timestamp queries and no 64-bit query results without an
// extension most browsers withhold. Pass timing and the performance log, their
// only users, are off in the browser (no FX_PASS_TIMES or FX_PERF in a page's
// environment, no marker file); these entry points let them link and, should
// they ever run, report nothing measured instead of failing.
#include <GLES3/gl3.h>

#include <cstdint>

extern "C" {

void glQueryCounter(GLuint, GLenum) {}

void glGetQueryObjectiv(GLuint, GLenum, GLint* params) {
  if (params) *params = 1;  // "available", so nothing waits for it
}

void glGetQueryObjectui64v(GLuint, GLenum, uint64_t* params) {
  if (params) *params = 0;
}

}  // extern "C"
