// capture_options.cpp - parses the capture tool's options.
#include "tools/capture/capture_options.h"

#include <cstdio>
#include <cstdlib>

#include "app/setup_dialog.h"

namespace capture {

namespace {

// Turns the command line into an Options value, and an Options value into clicks in the setup
// dialog. ParseOptions walks the arguments once, splits off each value, checks numbers through
// ParseInt and ParseResolution, and hands out the result only when everything passed. kResolutions
// is the shared table: DialogModeFor looks a size up in it, and both IsDialogMode and
// DialogClicksFor go by that answer, so a mode added there reaches both. No state is kept between
// calls.
struct DialogResolution {
  int width;
  int height;
  int controlId;  // 0: the mode the program starts with, no click needed
};

// What the dialog's buttons give (its "1024&&864" button gives 1024 x 768).
constexpr DialogResolution kResolutions[] = {
    {640, 480, 0}, {800, 600, kIdResolution800}, {1024, 768, kIdResolution1024}, {1152, 864, kIdResolution1152}};

constexpr int kMaxFramesPerTick = 1000;
// The largest frame: 2160 lines, as video sites take them. Sides are even, as
// the encoder's 4:2:0 pixels need.
constexpr int kMaxWidth = 3840;
constexpr int kMaxHeight = 2160;

// Takes plain decimal digits only: a sign, a space or an empty text is refused, and `value` is
// then left alone. With nine digits at most, the largest number, 999999999, still fits an int, so
// atoi cannot overflow.
bool ParseInt(const std::string& text, int* value) {
  if (text.empty() || text.size() > 9) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  *value = std::atoi(text.c_str());
  return true;
}

// Splits at the first x of either case, so "640x480x2" leaves "480x2" for the height and ParseInt
// refuses it. The outputs are written only after both sides pass.
bool ParseResolution(const std::string& text, int* width, int* height) {
  const std::size_t x = text.find_first_of("xX");
  if (x == std::string::npos) return false;
  int w = 0, h = 0;
  if (!ParseInt(text.substr(0, x), &w) || !ParseInt(text.substr(x + 1), &h)) return false;
  if (w < 2 || h < 2 || w > kMaxWidth || h > kMaxHeight || w % 2 != 0 || h % 2 != 0) return false;
  *width = w;
  *height = h;
  return true;
}

// Both sides must match the same row: 1024x768 is a mode, while 1024x864 gives null and so a
// window. The pointer leads into the static table and stays valid.
const DialogResolution* DialogModeFor(const Options& options) {
  for (const DialogResolution& r : kResolutions) {
    if (r.width == options.width && r.height == options.height) return &r;
  }
  return nullptr;
}

}  // namespace

// The limits and defaults are written out by hand here, and the limits again in ParseOptions'
// messages; a change to the constants or to the defaults in Options has to be repeated in them.
std::string UsageText() {
  return "usage: capture [--out DIR] [--frames-per-tick N] [--resolution WxH] [--fps-line] [--no-video]\n"
         "               [--help]\n"
         "\n"
         "Records the show to video, run where its data/ folder is (build/bin). The show's\n"
         "own code runs offscreen on a virtual clock: every clock tick (one second of the\n"
         "show) holds exactly N frames, and the video plays them at N frames per second,\n"
         "so it runs in real time whatever this machine's speed.\n"
         "\n"
         "  --out DIR            where to write (default out/): pelorama.mp4 (H.264 and AAC),\n"
         "                       contact-sheet.png, soundtrack.wav and frames/ (the frame\n"
         "                       of each clock second as PNG, and a digest of every frame)\n"
         "  --frames-per-tick N  frames per clock tick, an even number from 2 to 1000\n"
         "                       (default 60)\n"
         "  --resolution WxH     the frame's size, even sides up to 3840x2160 (default\n"
         "                       640x480): the setup dialog's modes (640x480, 800x600,\n"
         "                       1024x768, 1152x864) are played fullscreen as chosen\n"
         "                       there, any other size (1440x1080, 1920x1080, 2880x2160)\n"
         "                       in a window of that size; always 32 bits per pixel\n"
         "  --fps-line           tick \"Show FPS\" in the setup dialog\n"
         "  --no-video           write everything but the video (no ffmpeg needed)\n"
         "  --help               this text\n";
}

bool ParseOptions(const std::vector<std::string>& args, Options* options, std::string* error) {
  // Filled here and copied out at the end, so a failed parse leaves the caller's options as they
  // were. When an option is repeated, the last one counts.
  Options result;
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string name = args[i];
    std::string value;
    bool hasValue = false;
    const std::size_t equals = name.find('=');
    // Only the first equals sign splits, so --out=a=b names the folder "a=b".
    if (name.rfind("--", 0) == 0 && equals != std::string::npos) {
      value = name.substr(equals + 1);
      name = name.substr(0, equals);
      hasValue = true;
    }
    const bool takesValue = name == "--out" || name == "--frames-per-tick" || name == "--resolution";
    if (takesValue && !hasValue) {
      if (i + 1 >= args.size()) {
        *error = name + " needs a value";
        return false;
      }
      // The next argument is taken whole, even if it starts with dashes, and the increment keeps
      // the loop from reading it as an option.
      value = args[++i];
    } else if (!takesValue && hasValue) {
      *error = name + " takes no value";
      return false;
    }

    if (name == "--help" || name == "-h") {
      // Parsing goes on after this, so a bad argument further along still fails the call.
      result.help = true;
    } else if (name == "--fps-line") {
      result.fpsLine = true;
    } else if (name == "--no-video") {
      result.video = false;
    } else if (name == "--out") {
      if (value.empty()) {
        *error = "--out needs a folder";
        return false;
      }
      result.outDir = value;
    } else if (name == "--frames-per-tick") {
      // The show presents its frames in pairs and reads the clock's messages
      // only between pairs, so a tick can fall only after an even count.
      int n = 0;
      if (!ParseInt(value, &n) || n < 2 || n > kMaxFramesPerTick || n % 2 != 0) {
        *error = "--frames-per-tick must be an even number from 2 to 1000 (the show presents frames in pairs), not \"" +
                 value + "\"";
        return false;
      }
      result.framesPerTick = n;
    } else if (name == "--resolution") {
      if (!ParseResolution(value, &result.width, &result.height)) {
        *error = "--resolution must be WIDTHxHEIGHT with even sides from 2 up to 3840x2160 (1440x1080, 1920x1080, "
                 "2880x2160, ...), not \"" +
                 value + "\"";
        return false;
      }
    } else {
      *error = "unknown option \"" + args[i] + "\"";
      return false;
    }
  }
  *options = result;
  return true;
}

bool IsDialogMode(const Options& options) { return DialogModeFor(options) != nullptr; }

// 1920x1080 with the FPS line gives kIdWindow, then kIdShowFps; 640x480 without it gives an empty
// list.
std::vector<int> DialogClicksFor(const Options& options) {
  std::vector<int> clicks;
  const DialogResolution* mode = DialogModeFor(options);
  if (mode == nullptr) {
    clicks.push_back(kIdWindow);
  } else if (mode->controlId != 0) {
    clicks.push_back(mode->controlId);
  }
  if (options.fpsLine) clicks.push_back(kIdShowFps);
  return clicks;
}

}  // namespace capture
