// capture_options.h - the capture tool's command line: where to write, how
// many frames per clock tick, the frame's size (a mode of the setup dialog or a
// window of any size), the FPS line, whether to make the video.
// Parsing only; nothing here touches files or the show.
#pragma once

#include <string>
#include <vector>

namespace capture {

struct Options {
  std::string outDir = "out";
  int framesPerTick = 60;
  int width = 640;
  int height = 480;
  bool fpsLine = false;
  bool video = true;  // false: frames, digests, soundtrack and sheet only
  bool help = false;
};

// False with a one-line reason in `error` when the arguments cannot be used.
bool ParseOptions(const std::vector<std::string>& args, Options* options, std::string* error);
std::string UsageText();

// Whether the size is one of the setup dialog's modes.
bool IsDialogMode(const Options& options);

// The controls a user clicks in the setup dialog before PLAY to get these
// options: the resolution's radio button (none for 640 x 480, the start mode),
// or "window" for a size the dialog does not offer, whose window takes the size
// the mode settings hold (the capture sets them before the show starts); then
// the "Show FPS" box.
std::vector<int> DialogClicksFor(const Options& options);

}  // namespace capture
