// x_watch_window.cpp - watches what a window shows, as a viewer would, until
// it goes: the frames presented into it and regular screenshots of it.
//
//   x_watch_window WINDOW_ID|--name NAME [--every MS] [--timeout S] [--end RGB WxH+X+Y]
//
// With --name it first waits (every 5 ms, up to the time-out) for a window of
// that name to be created, mapped or not, so that its very first frame is seen.
// Frames: the DAMAGE extension reports every rectangle drawn into the window;
// their area summed, over the window's area, is the number of whole frames
// presented (a frame that draws only part of the window counts as that part).
// Screenshots: every MS milliseconds (default 40) the window's contents are read
// with XGetImage and summed up as its brightest channel (0 to 1) and, with
// --end, the root-mean-square difference (0 to 1, over the three channels) of
// the WxH area at X,Y from the raw 8-bit RGB picture RGB of that size.
// Prints, with wall-clock times (seconds since the epoch, as `date +%s.%N`):
//   watch T ID                 watching begins
//   first T                    the first drawing into the window
//   shot T FRAMES MAX RMSE     a screenshot (RMSE -1 without --end)
//   gone T FRAMES              the window was unmapped or destroyed
//   timeout T FRAMES           --timeout seconds passed (default 120); exits 1
//   most FRAMES MS             the most frames within any MS milliseconds of the
//                              X server's own time stamps of the drawing (--span
//                              MS, default 1000), after gone: a pace free of
//                              this watcher's own delays in reading events
// Depends on Xlib and libXdamage only.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xdamage.h>
#include <sys/select.h>
#include <sys/time.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

double Now() {
  timeval tv{};
  gettimeofday(&tv, nullptr);
  return tv.tv_sec + tv.tv_usec / 1e6;
}

bool g_gone = false;

int OnXError(Display*, XErrorEvent* e) {
  if (e->error_code == BadWindow || e->error_code == BadDrawable) g_gone = true;  // BadMatch: not viewable for a moment
  return 0;
}

// The window named `name` under `parent` (the program's own, or the frame a
// window manager put round it), or 0.
Window FindNamed(Display* display, Window parent, const char* name) {
  Window root, up, *children = nullptr;
  unsigned count = 0;
  if (!XQueryTree(display, parent, &root, &up, &children, &count)) return 0;
  Window found = 0;
  for (unsigned i = 0; i < count && found == 0; ++i) {
    // WM_NAME, whatever its encoding (SDL writes it as UTF-8 text).
    XTextProperty title{};
    if (XGetWMName(display, children[i], &title) && title.value != nullptr) {
      if (title.nitems == std::strlen(name) && std::memcmp(title.value, name, title.nitems) == 0) found = children[i];
      XFree(title.value);
    }
    if (found == 0) found = FindNamed(display, children[i], name);
  }
  if (children != nullptr) XFree(children);
  return found;
}

struct Area {
  int w = 0, h = 0, x = 0, y = 0;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: x_watch_window WINDOW_ID|--name NAME [--every MS] [--timeout S] [--end RGB WxH+X+Y]\n");
    return 2;
  }
  Window window = 0;
  const char* name = nullptr;
  int firstOption = 2;
  if (std::strcmp(argv[1], "--name") == 0 && argc > 2) {
    name = argv[2];
    firstOption = 3;
  } else {
    window = std::strtoul(argv[1], nullptr, 0);
  }
  double every = 0.04, timeout = 120;
  long span = 1000;
  std::vector<unsigned char> endPicture;
  Area endArea;
  for (int i = firstOption; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--every" && i + 1 < argc) {
      every = std::atof(argv[++i]) / 1000;
    } else if (arg == "--span" && i + 1 < argc) {
      span = std::atol(argv[++i]);
    } else if (arg == "--timeout" && i + 1 < argc) {
      timeout = std::atof(argv[++i]);
    } else if (arg == "--end" && i + 2 < argc) {
      FILE* f = std::fopen(argv[++i], "rb");
      if (f == nullptr || std::sscanf(argv[++i], "%dx%d+%d+%d", &endArea.w, &endArea.h, &endArea.x, &endArea.y) != 4) {
        std::fprintf(stderr, "x_watch_window: cannot read the end picture or its area\n");
        return 2;
      }
      endPicture.resize(static_cast<std::size_t>(endArea.w) * endArea.h * 3);
      const std::size_t got = std::fread(endPicture.data(), 1, endPicture.size(), f);
      std::fclose(f);
      if (got != endPicture.size()) {
        std::fprintf(stderr, "x_watch_window: the end picture holds %zu bytes, not %zu\n", got, endPicture.size());
        return 2;
      }
    } else {
      std::fprintf(stderr, "x_watch_window: unknown argument %s\n", arg.c_str());
      return 2;
    }
  }

  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "x_watch_window: no display\n");
    return 2;
  }
  XSetErrorHandler(OnXError);
  const double started = Now();
  while (name != nullptr && window == 0) {
    window = FindNamed(display, DefaultRootWindow(display), name);
    g_gone = false;  // a window that went while the tree was read
    if (window == 0) {
      if (Now() - started > timeout) {
        std::printf("timeout %.3f 0\n", Now());
        return 1;
      }
      usleep(5000);
    }
  }
  int damageEvent = 0, damageError = 0;
  if (!XDamageQueryExtension(display, &damageEvent, &damageError)) {
    std::fprintf(stderr, "x_watch_window: the display has no DAMAGE extension\n");
    return 2;
  }
  XWindowAttributes attributes{};
  if (!XGetWindowAttributes(display, window, &attributes)) {
    std::fprintf(stderr, "x_watch_window: no window 0x%lx\n", window);
    return 2;
  }
  double windowArea = double(attributes.width) * attributes.height;
  XSelectInput(display, window, StructureNotifyMask);
  XDamageCreate(display, window, XDamageReportRawRectangles);
  XSync(display, False);
  std::printf("watch %.3f 0x%lx\n", Now(), window);
  std::fflush(stdout);

  const double deadline = started + timeout;
  double frames = 0;
  bool drawn = false;
  std::vector<std::pair<unsigned long, double>> drawings;  // (server time ms, share of a frame)
  double nextShot = Now();
  const int fd = ConnectionNumber(display);
  while (!g_gone) {
    while (XPending(display) > 0) {
      XEvent event;
      XNextEvent(display, &event);
      if (event.type == damageEvent + XDamageNotify) {
        const auto* d = reinterpret_cast<XDamageNotifyEvent*>(&event);
        frames += double(d->area.width) * d->area.height / windowArea;
        drawings.emplace_back(d->timestamp, double(d->area.width) * d->area.height / windowArea);
        if (!drawn) {
          drawn = true;
          std::printf("first %.3f\n", Now());
        }
      } else if (event.type == ConfigureNotify) {
        attributes.width = event.xconfigure.width;
        attributes.height = event.xconfigure.height;
        windowArea = double(attributes.width) * attributes.height;
      } else if (event.type == DestroyNotify || (event.type == UnmapNotify && drawn)) {
        g_gone = true;  // an unmapping before the first frame is the window being set up
      }
    }
    if (g_gone) break;
    const double now = Now();
    if (now >= deadline) {
      std::printf("timeout %.3f %.2f\n", now, frames);
      return 1;
    }
    if (now >= nextShot) {
      nextShot = now + every;
      XImage* image = XGetImage(display, window, 0, 0, attributes.width, attributes.height, AllPlanes, ZPixmap);
      XSync(display, False);
      if (image == nullptr) continue;  // gone, or not viewable for a moment
      const double taken = Now();
      const unsigned long rm = image->red_mask, gm = image->green_mask, bm = image->blue_mask;
      auto channel = [](unsigned long pixel, unsigned long mask) {
        int shift = 0;
        while (mask != 0 && (mask & 1) == 0) mask >>= 1, ++shift;
        return static_cast<int>(((pixel >> shift) & mask) * 255 / (mask ? mask : 1));
      };
      int brightest = 0;
      double squares = 0;
      for (int y = 0; y < image->height; ++y) {
        for (int x = 0; x < image->width; ++x) {
          const unsigned long p = XGetPixel(image, x, y);
          const int r = channel(p, rm), g = channel(p, gm), b = channel(p, bm);
          brightest = std::max(brightest, std::max(r, std::max(g, b)));
          const int ex = x - endArea.x, ey = y - endArea.y;
          if (!endPicture.empty() && ex >= 0 && ey >= 0 && ex < endArea.w && ey < endArea.h) {
            const unsigned char* e = &endPicture[(static_cast<std::size_t>(ey) * endArea.w + ex) * 3];
            squares += double(r - e[0]) * (r - e[0]) + double(g - e[1]) * (g - e[1]) + double(b - e[2]) * (b - e[2]);
          }
        }
      }
      XDestroyImage(image);
      const double rmse = endPicture.empty() ? -1 : std::sqrt(squares / (3.0 * endArea.w * endArea.h)) / 255;
      std::printf("shot %.3f %.2f %.3f %.4f\n", taken, frames, brightest / 255.0, rmse);
      std::fflush(stdout);
      continue;
    }
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(fd, &readable);
    const double wait = std::max(0.0, std::min(nextShot, deadline) - now);
    timeval tv{static_cast<time_t>(wait), static_cast<suseconds_t>((wait - std::floor(wait)) * 1e6)};
    select(fd + 1, &readable, nullptr, nullptr, &tv);
  }
  std::printf("gone %.3f %.2f\n", Now(), frames);
  // The first drawing may be the window's background when mapped: not a frame.
  double most = 0, inSpan = 0;
  for (std::size_t from = 1, to = 1; to < drawings.size(); ++to) {
    inSpan += drawings[to].second;
    while (drawings[to].first - drawings[from].first >= static_cast<unsigned long>(span)) inSpan -= drawings[from++].second;
    most = std::max(most, inSpan);
  }
  std::printf("most %.2f %ld\n", most, span);
  return 0;
}
