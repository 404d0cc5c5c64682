// x_close_window.cpp - asks an X window to close the way a window manager's
// close box does: a WM_DELETE_WINDOW client message. Usage: x_close_window ID
// With --via-wm, the window manager is asked instead (_NET_CLOSE_WINDOW to the
// root window, as a task bar asks it), and it is the one that tells the window.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
  const bool viaManager = argc == 3 && std::string(argv[1]) == "--via-wm";
  if (argc != 2 && !viaManager) {
    std::fprintf(stderr, "usage: %s [--via-wm] WINDOW_ID\n", argv[0]);
    return 2;
  }
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "x_close_window: no display\n");
    return 1;
  }
  const Window window = static_cast<Window>(std::strtoul(argv[argc - 1], nullptr, 0));
  XEvent event{};
  if (viaManager) {
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "_NET_CLOSE_WINDOW", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = CurrentTime;
    event.xclient.data.l[1] = 2;  // asked for by a pager or task bar: a person's request
    const Window root = DefaultRootWindow(display);
    const Status sent =
        XSendEvent(display, root, False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
    XSync(display, False);
    XCloseDisplay(display);
    return sent != 0 ? 0 : 1;
  }
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  const Status sent = XSendEvent(display, window, False, NoEventMask, &event);
  XSync(display, False);
  XCloseDisplay(display);
  return sent != 0 ? 0 : 1;
}
