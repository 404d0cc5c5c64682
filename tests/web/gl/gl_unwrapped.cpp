// gl_unwrapped.cpp - a web program linked with the GL layer that makes a GL
// call the layer does not stand in front of (glVertex2f, which would add a
// vertex to the emulation's primitive behind the layer's back): the import
// check (check_gl_imports.mjs) must name it.
#include <GL/gl.h>

int main() {
  glBegin(GL_TRIANGLES);
  glVertex2f(0.0f, 0.0f);
  glEnd();
  return 0;
}
