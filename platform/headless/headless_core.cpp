// headless_core.cpp - what the headless backend adds to the virtual window
// system: a virtual clock kept as a frame count, presenting a frame (read
// back, handed to the frame sink, then the clock moves on), the display modes
// of the setup dialog, message boxes on standard error, and the control
// functions of headless.h. Nothing is recorded and nothing fails.
#include <GL/gl.h>

#include <algorithm>
#include <cstdio>
#include <utility>

#include "platform/headless/headless.h"
#include "platform/headless/headless_internal.h"

namespace plat {
namespace {

// The tick count starts well past zero, as on a machine that has been up for an
// hour: the FPS line's first update relies on the count being far above one
// second.
constexpr std::uint32_t kTickCountAtStart = 3600000;

struct State {
  // Virtual time: microseconds at the last change of rate, plus frames since.
  int framesPerSecond = 60;
  std::uint64_t baseMicros = 0;
  std::uint64_t framesSinceBase = 0;
  std::uint64_t framesPresented = 0;
  headless::FrameSink sink;
  std::vector<unsigned char> pixels;  // read back into, reused from frame to frame

  std::vector<int> dialogClicks;
  std::vector<std::string> boxes;
};

State& S() {
  static State* state = new State;
  return *state;
}

}  // namespace

// ------------------------------------------------- virtual window system ---

namespace virt {

std::uint32_t TickCount() {
  return kTickCountAtStart + static_cast<std::uint32_t>(headless::internal::NowMicros() / 1000);
}

// The display modes of the setup dialog, at each of its depths.
bool DisplayModeAvailable(const DisplayMode& mode) {
  static const std::uint32_t sizes[][2] = {{640, 480}, {800, 600}, {1024, 768}, {1152, 864}};
  static const std::uint32_t depths[] = {32, 24, 16};
  for (const auto& size : sizes) {
    for (std::uint32_t bits : depths) {
      const bool width = (mode.dmFields & DM_PELSWIDTH) == 0 || mode.dmPelsWidth == size[0];
      const bool height = (mode.dmFields & DM_PELSHEIGHT) == 0 || mode.dmPelsHeight == size[1];
      const bool depth = (mode.dmFields & DM_BITSPERPEL) == 0 || mode.dmBitsPerPel == bits;
      if (width && height && depth) return true;
    }
  }
  return false;
}

bool PixelFormatAccepted(int format) { return format == 1; }

// The frame is finished: read it back, hand it over, and let one frame's worth
// of virtual time pass.
void Present(DeviceContext dc, RenderContext rc) {
  State& s = S();
  if (rc != nullptr && rc->dc == dc) {
    if (s.sink) {
      rc->gl->ReadRgbPixels(&s.pixels);
      headless::PresentedFrame frame;
      frame.pixels = &s.pixels;
      frame.width = rc->gl->Width();
      frame.height = rc->gl->Height();
      frame.index = s.framesPresented;
      frame.clockMicros = headless::internal::NowMicros();
      s.sink(frame);
    } else {
      glFinish();
    }
  }
  ++s.framesPresented;
  ++s.framesSinceBase;
}

const char* BackendName() { return "headless backend"; }

}  // namespace virt

// ---------------------------------------------------------------- control ---

namespace headless {

void SetFrameSink(FrameSink sink) { S().sink = std::move(sink); }

void SetFramesPerSecond(int frames) {
  if (frames < 1) frames = 1;
  State& s = S();
  s.baseMicros = internal::NowMicros();
  s.framesSinceBase = 0;
  s.framesPerSecond = frames;
}

int FramesPerSecond() { return S().framesPerSecond; }
std::uint64_t ClockMicros() { return internal::NowMicros(); }
std::uint64_t FramesPresented() { return S().framesPresented; }
void SetDialogClicks(std::vector<int> controlIds) { S().dialogClicks = std::move(controlIds); }
const std::vector<std::string>& MessageBoxes() { return S().boxes; }

namespace internal {

std::vector<int> TakeDialogClicks() { return std::exchange(S().dialogClicks, {}); }

// Computed from the frame count, so every second holds exactly the same
// number of frames however the division rounds.
std::uint64_t NowMicros() {
  const State& s = S();
  return s.baseMicros + s.framesSinceBase * 1000000u / static_cast<std::uint64_t>(s.framesPerSecond);
}

}  // namespace internal
}  // namespace headless

// ----------------------------------------------- messages and message boxes ---

// Nobody is there to read a box: its text goes to standard error and it is
// answered as Enter would answer it, with the first button.
int MessageBox(WindowHandle, const char* text, const char* caption, std::uint32_t type) {
  std::string line = std::string(caption == nullptr ? "" : caption) + ": " + (text == nullptr ? "" : text);
  std::replace(line.begin(), line.end(), '\n', ' ');
  std::fprintf(stderr, "%s\n", line.c_str());
  S().boxes.push_back(line);
  return (type & MB_TYPEMASK) == MB_YESNO ? IDYES : IDOK;
}

}  // namespace plat
