// headless.h - control of the headless backend, for the program that links it
// (the capture tool).
//
// The headless backend implements platform.h with no window system and no
// devices: windows are offscreen Mesa pbuffers of their client size, time is a
// virtual clock that moves only when a frame is presented, the setup dialog is
// answered from a list of clicks, message boxes print to standard error and
// answer with their first button, and the audio device is silent: it remembers
// what was played and when, so its output can be mixed afterwards.
// It does not encode anything; the caller decides what to do with the frames.
// Depends on platform/common (offscreen GL, message queue, audio decoders).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace plat::headless {

// One presented frame: RGB rows (three bytes a pixel) from the top down, in
// `pixels`. The sink may keep them by swapping in a buffer of its own, of any
// size: the backend reads later frames into whatever it is left with, so a
// sink that hands buffers back and forth copies nothing.
struct PresentedFrame {
  std::vector<unsigned char>* pixels = nullptr;  // width * height * 3 bytes
  int width = 0;
  int height = 0;
  std::uint64_t index = 0;         // 0 for the first frame presented
  std::uint64_t clockMicros = 0;   // virtual time at which it was drawn
};
using FrameSink = std::function<void(const PresentedFrame&)>;

// Called by SwapBuffers with each finished frame; after it returns the clock
// moves on by one frame. No sink: frames are still counted and timed.
void SetFrameSink(FrameSink sink);

// How many presented frames make one second of virtual time (default 60).
// The clock is kept as a frame count, so exactly this many frames fall in
// every second, with no rounding drift.
void SetFramesPerSecond(int frames);
int FramesPerSecond();

// Virtual time since start-up, in microseconds; GetTickCount and the timers
// follow it.
std::uint64_t ClockMicros();
std::uint64_t FramesPresented();

// What the "user" does in the next modal dialog: click these controls in
// order (as a mouse click would: check boxes toggle, radio buttons take the
// mark of their group, disabled or missing controls ignore the click), then
// press the OK button. The default is no clicks.
void SetDialogClicks(std::vector<int> controlIds);

// Every message box shown so far, as "caption: text".
const std::vector<std::string>& MessageBoxes();

// A sound handed to the silent device for playing.
struct PlayedSound {
  std::string description;     // the decoder's own description
  std::uint64_t startMicros;   // virtual time of the play call
  bool looping;
};
std::vector<PlayedSound> PlayedSounds();

// What the device would have put out from virtual time 0 for `frames` stereo
// frames at 44100 Hz: every played sound from its start, summed and clipped as
// a real output would, as interleaved 16-bit samples.
std::vector<std::int16_t> MixOutput(std::uint64_t frames);

// The same output a stretch at a time, as it is played: the next `frames`
// frames after those the earlier calls gave (the first call starts at virtual
// time 0). Stretches mixed this way join into what MixOutput gives for them
// all, so long as every sound is played before its stretch is mixed; a sound
// played again starts over at its new time. MixOutput in between starts the
// decoders over, so a run uses one or the other.
std::vector<std::int16_t> MixNextOutput(std::uint64_t frames);

}  // namespace plat::headless
