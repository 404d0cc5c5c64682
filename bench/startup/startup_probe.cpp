// startup_probe.cpp - how long the show takes to start, seen from outside
// through the X server alone: no hook in the program, nothing read from it.
//
// For each run it starts the program in the current folder and records, from
// the moment just before the process is spawned:
//   dialog mapped  - the setup dialog's window ("PeloramA") is mapped;
//   dialog shown   - its contents are drawn (the window shows at least three
//                    colours, so its controls are on screen, not only a
//                    background);
// then presses Enter (the dialog's default button is PLAY) and records, from
// the moment the key reached the server:
//   window mapped  - the show's window ("tavrin/pe") is mapped;
//   first frame    - the first frame is presented in it. The root window is
//                    painted magenta first; the show's window has no
//                    background of its own, so until the first buffer swap
//                    it shows the magenta beneath, and the first frame (black,
//                    as the show opens) replaces it.
// Then it presses Escape and waits for the program to end. Medians of the
// runs are printed with every run's figures.
//
// Usage: startup_probe [--runs N] PROGRAM  (with DISPLAY set, e.g. on Xvfb).
// Depends on Xlib and the XTest extension.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

extern char** environ;

namespace {

constexpr const char* kDialogName = "PeloramA";
constexpr const char* kShowName = "tavrin/pe";
constexpr unsigned long kMagenta = 0xFF00FF;  // on the 24-bit TrueColor visual
constexpr double kTimeoutMs = 60000;

double NowMs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// Windows vanish while they are looked at; such errors are expected.
int IgnoreErrors(Display*, XErrorEvent*) { return 0; }

std::string NameOf(Display* display, Window window) {
  const Atom names[] = {XInternAtom(display, "_NET_WM_NAME", False), XA_WM_NAME};
  for (Atom property : names) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, window, property, 0, 256, False, AnyPropertyType, &type, &format, &count, &after,
                           &data) == Success &&
        data != nullptr) {
      std::string name(reinterpret_cast<char*>(data), count);
      XFree(data);
      if (!name.empty()) return name;
    }
  }
  return "";
}

// The part of the window that lies on the screen (XGetImage refuses the
// rest), in the window's coordinates; false when it is not viewable.
bool VisiblePart(Display* display, Window window, int* x, int* y, int* width, int* height) {
  XWindowAttributes attributes{};
  if (XGetWindowAttributes(display, window, &attributes) == 0 || attributes.map_state != IsViewable) return false;
  int screenX = 0, screenY = 0;
  Window child = None;
  XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &screenX, &screenY, &child);
  const int left = std::max(0, -screenX), top = std::max(0, -screenY);
  const int right = std::min(attributes.width, DisplayWidth(display, DefaultScreen(display)) - screenX);
  const int bottom = std::min(attributes.height, DisplayHeight(display, DefaultScreen(display)) - screenY);
  *x = left;
  *y = top;
  *width = right - left;
  *height = bottom - top;
  return *width > 0 && *height > 0;
}

// Distinct colours in the window, up to `enough`.
int ColourCount(Display* display, Window window, int enough) {
  int x0 = 0, y0 = 0, width = 0, height = 0;
  if (!VisiblePart(display, window, &x0, &y0, &width, &height)) return 0;
  XImage* image = XGetImage(display, window, x0, y0, static_cast<unsigned>(width), static_cast<unsigned>(height),
                            AllPlanes, ZPixmap);
  if (image == nullptr) return 0;
  std::set<unsigned long> colours;
  for (int y = 0; y < height && static_cast<int>(colours.size()) < enough; y += 2) {
    for (int x = 0; x < width && static_cast<int>(colours.size()) < enough; x += 2) {
      colours.insert(XGetPixel(image, x, y) & 0xFFFFFF);
    }
  }
  XDestroyImage(image);
  return static_cast<int>(colours.size());
}

// The centre pixel of the window's visible part, or -1 when it cannot be read.
long CentrePixel(Display* display, Window window) {
  int x0 = 0, y0 = 0, width = 0, height = 0;
  if (!VisiblePart(display, window, &x0, &y0, &width, &height)) return -1;
  XImage* image = XGetImage(display, window, x0 + width / 2, y0 + height / 2, 1, 1, AllPlanes, ZPixmap);
  if (image == nullptr) return -1;
  const long pixel = static_cast<long>(XGetPixel(image, 0, 0) & 0xFFFFFF);
  XDestroyImage(image);
  return pixel;
}

void PressKey(Display* display, Window window, KeySym key) {
  XSetInputFocus(display, window, RevertToPointerRoot, CurrentTime);
  const KeyCode code = XKeysymToKeycode(display, key);
  XTestFakeKeyEvent(display, code, True, 0);
  XTestFakeKeyEvent(display, code, False, 0);
  XSync(display, False);
}

// Waits until a top-level window of that name is mapped; its id, or None.
Window WaitForWindow(Display* display, const char* name, double deadline, pid_t child) {
  const Window root = DefaultRootWindow(display);
  std::vector<Window> unnamed;  // mapped before their name was set
  while (NowMs() < deadline) {
    while (XPending(display) > 0) {
      XEvent event;
      XNextEvent(display, &event);
      if (event.type == MapNotify && event.xmap.event == root) unnamed.push_back(event.xmap.window);
    }
    for (auto it = unnamed.begin(); it != unnamed.end(); ++it) {
      if (NameOf(display, *it) == name) {
        const Window found = *it;
        unnamed.erase(it);
        return found;
      }
    }
    int status = 0;
    if (waitpid(child, &status, WNOHANG) == child) return None;
    usleep(200);
  }
  return None;
}

struct RunTimes {
  double dialogMapped = -1, dialogShown = -1, windowMapped = -1, firstFrame = -1;
  bool magentaSeen = false;
};

bool RunOnce(Display* display, const char* program, RunTimes* times) {
  const Window root = DefaultRootWindow(display);
  XSetWindowBackground(display, root, kMagenta);
  XClearWindow(display, root);
  XSelectInput(display, root, SubstructureNotifyMask);
  XSync(display, True);  // drop old events

  // The program's own output (loader diagnostics) goes to a log, not ours.
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "startup-show-output.txt", O_WRONLY | O_CREAT | O_APPEND,
                                   0644);
  posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
  char* argv[] = {const_cast<char*>(program), nullptr};
  pid_t child = -1;
  const double start = NowMs();
  const int spawned = posix_spawn(&child, program, &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) {
    std::fprintf(stderr, "startup_probe: cannot start %s\n", program);
    return false;
  }
  bool ok = false;
  const double deadline = start + kTimeoutMs;
  const Window dialog = WaitForWindow(display, kDialogName, deadline, child);
  if (dialog != None) {
    times->dialogMapped = NowMs() - start;
    while (NowMs() < deadline && ColourCount(display, dialog, 3) < 3) usleep(200);
    times->dialogShown = NowMs() - start;

    PressKey(display, dialog, XK_Return);
    const double play = NowMs();
    const Window show = WaitForWindow(display, kShowName, play + kTimeoutMs, child);
    if (show != None) {
      times->windowMapped = NowMs() - play;
      long pixel = -1;
      while (NowMs() < play + kTimeoutMs) {
        pixel = CentrePixel(display, show);
        if (pixel == static_cast<long>(kMagenta)) times->magentaSeen = true;
        if (pixel >= 0 && pixel != static_cast<long>(kMagenta)) break;
        usleep(100);
      }
      times->firstFrame = NowMs() - play;
      ok = pixel >= 0;
      PressKey(display, show, XK_Escape);
    }
  }
  // The show ends on Escape; one that does not is stopped.
  const double stopBy = NowMs() + 30000;
  int status = 0;
  while (waitpid(child, &status, WNOHANG) != child) {
    if (NowMs() > stopBy) {
      kill(child, SIGTERM);
      waitpid(child, &status, 0);
      break;
    }
    usleep(1000);
  }
  return ok;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  if (n == 0) return -1;
  return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  int runs = 5;
  const char* program = nullptr;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc) {
      runs = std::max(1, std::atoi(argv[++i]));
    } else {
      program = argv[i];
    }
  }
  if (program == nullptr) {
    std::fprintf(stderr, "usage: startup_probe [--runs N] PROGRAM   (run in the folder that holds data/)\n");
    return 2;
  }
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "startup_probe: no X display (DISPLAY=%s)\n", std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "");
    return 1;
  }
  int event = 0, error = 0, major = 0, minor = 0;
  if (!XTestQueryExtension(display, &event, &error, &major, &minor)) {
    std::fprintf(stderr, "startup_probe: the X server has no XTest extension\n");
    return 1;
  }
  XSetErrorHandler(IgnoreErrors);

  std::vector<double> mapped, shown, windowMapped, firstFrame;
  std::printf("%-5s %16s %16s %22s %22s\n", "run", "dialog mapped", "dialog shown", "PLAY->window mapped",
              "PLAY->first frame");
  for (int run = 1; run <= runs; ++run) {
    RunTimes t;
    if (!RunOnce(display, program, &t)) {
      std::printf("%-5d failed (dialog %.1f ms, show window %.1f ms)\n", run, t.dialogShown, t.windowMapped);
      continue;
    }
    std::printf("%-5d %13.1f ms %13.1f ms %19.1f ms %19.1f ms%s\n", run, t.dialogMapped, t.dialogShown,
                t.windowMapped, t.firstFrame, t.magentaSeen ? "" : "  (window never showed the root beneath)");
    mapped.push_back(t.dialogMapped);
    shown.push_back(t.dialogShown);
    windowMapped.push_back(t.windowMapped);
    firstFrame.push_back(t.firstFrame);
  }
  if (mapped.empty()) return 1;
  std::printf("%-5s %13.1f ms %13.1f ms %19.1f ms %19.1f ms\n", "median", Median(mapped), Median(shown),
              Median(windowMapped), Median(firstFrame));
  std::printf("targets: process start to dialog shown < 300 ms (%s), PLAY to first frame < 500 ms (%s)\n",
              Median(shown) < 300 ? "met" : "MISSED", Median(firstFrame) < 500 ? "met" : "MISSED");
  XCloseDisplay(display);
  return 0;
}
