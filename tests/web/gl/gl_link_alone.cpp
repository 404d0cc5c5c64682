// gl_link_alone.cpp - a web program that makes one GL call and none of the
// others the layer stands in front of: it must still link with pel_web_gl,
// whose own calls into the emulation need no call of the program's to be
// resolved. Built with the web build; the build failing is the test.
#include <GL/gl.h>

int main() {
  glClear(GL_COLOR_BUFFER_BIT);
  return 0;
}
