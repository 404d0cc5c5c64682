// x_screen_modes.cpp - the display modes of a virtual X screen, through XRandR.
//   x_screen_modes add WxH...  gives the screen's first output these modes (60 Hz)
//   x_screen_modes shows       prints what its first output controller shows:
//                              WIDTHxHEIGHT, or "off"
// Xvfb offers one mode, its own size, until modes are added; a program can
// then switch to them as to a monitor's.
#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

bool AddMode(Display* x, const char* size) {
  unsigned width = 0, height = 0;
  if (std::sscanf(size, "%ux%u", &width, &height) != 2 || width == 0 || height == 0) return false;
  XRRScreenResources* resources = XRRGetScreenResourcesCurrent(x, DefaultRootWindow(x));
  if (resources == nullptr || resources->noutput == 0) return false;
  std::string name = std::string(size) + "-e2e";
  XRRModeInfo info;
  std::memset(&info, 0, sizeof(info));
  info.width = width;
  info.height = height;
  info.hTotal = width + 160;
  info.vTotal = height + 30;
  info.dotClock = static_cast<unsigned long>(info.hTotal) * info.vTotal * 60;
  info.name = name.data();
  info.nameLength = static_cast<unsigned>(name.size());
  const RRMode mode = XRRCreateMode(x, DefaultRootWindow(x), &info);
  XRRAddOutputMode(x, resources->outputs[0], mode);
  XSync(x, False);
  XRRFreeScreenResources(resources);
  return mode != 0;
}

std::string Shows(Display* x) {
  XRRScreenResources* resources = XRRGetScreenResourcesCurrent(x, DefaultRootWindow(x));
  if (resources == nullptr || resources->ncrtc == 0) return "off";
  XRRCrtcInfo* crtc = XRRGetCrtcInfo(x, resources, resources->crtcs[0]);
  const std::string shows =
      crtc == nullptr || crtc->mode == 0 ? "off" : std::to_string(crtc->width) + "x" + std::to_string(crtc->height);
  if (crtc != nullptr) XRRFreeCrtcInfo(crtc);
  XRRFreeScreenResources(resources);
  return shows;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || (std::strcmp(argv[1], "add") != 0 && std::strcmp(argv[1], "shows") != 0)) {
    std::fprintf(stderr, "usage: %s add WxH... | shows\n", argv[0]);
    return 2;
  }
  Display* x = XOpenDisplay(nullptr);
  int event = 0, error = 0;
  if (x == nullptr || !XRRQueryExtension(x, &event, &error)) {
    std::fprintf(stderr, "x_screen_modes: no display with XRandR\n");
    return 1;
  }
  int status = 0;
  if (std::strcmp(argv[1], "add") == 0) {
    for (int i = 2; i < argc; ++i) {
      if (!AddMode(x, argv[i])) {
        std::fprintf(stderr, "x_screen_modes: cannot add %s\n", argv[i]);
        status = 1;
      }
    }
  } else {
    std::printf("%s\n", Shows(x).c_str());
  }
  XCloseDisplay(x);
  return status;
}
