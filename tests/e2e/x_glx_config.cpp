// x_glx_config.cpp - the buffers of one GLX frame-buffer configuration of the
// X display, as the GL describes them: what a context made on it has.
//   x_glx_config FBCONFIG_ID
// prints one line in the GL probe's form (gl_probe.c):
//   red R green G blue B alpha A depth D stencil S doublebuffer 0|1
// For programs whose GL cannot be probed from inside (Wine's), whose system
// names the configuration its context was made current with.
#include <GL/glx.h>
#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FBCONFIG_ID\n", argv[0]);
    return 2;
  }
  const int wanted = static_cast<int>(std::strtol(argv[1], nullptr, 0));
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "x_glx_config: no display\n");
    return 1;
  }
  int count = 0;
  GLXFBConfig* configs = glXGetFBConfigs(display, DefaultScreen(display), &count);
  for (int i = 0; i < count; ++i) {
    int id = 0;
    glXGetFBConfigAttrib(display, configs[i], GLX_FBCONFIG_ID, &id);
    if (id != wanted) continue;
    static const int names[] = {GLX_RED_SIZE,   GLX_GREEN_SIZE,   GLX_BLUE_SIZE,   GLX_ALPHA_SIZE,
                                GLX_DEPTH_SIZE, GLX_STENCIL_SIZE, GLX_DOUBLEBUFFER};
    int v[7] = {};
    for (int n = 0; n < 7; ++n) glXGetFBConfigAttrib(display, configs[i], names[n], &v[n]);
    std::printf("red %d green %d blue %d alpha %d depth %d stencil %d doublebuffer %d\n", v[0], v[1], v[2], v[3],
                v[4], v[5], v[6] ? 1 : 0);
    XFree(configs);
    XCloseDisplay(display);
    return 0;
  }
  std::fprintf(stderr, "x_glx_config: the display has no configuration %s\n", argv[1]);
  if (configs != nullptr) XFree(configs);
  XCloseDisplay(display);
  return 1;
}
