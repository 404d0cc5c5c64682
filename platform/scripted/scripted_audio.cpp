// scripted_audio.cpp - the six audio operations (and the tool additions) of the
// scripted backend: recorded, answered from script_audio.h, silent.
#include <cstdio>
#include <set>
#include <string>

#include "platform/scripted/script_audio.h"
#include "platform/scripted/script_internal.h"

namespace plat {

namespace {

// Stands in for an audio device without playing anything: each operation first goes through
// Record, which logs it and says whether it must fail, and then works on one shared state. That
// state holds the answers a test has set, whether a device is initialised, and the handles opened
// and playing. The order matters: AudioInit, then an opener, which stores its handle, then
// AudioStreamPlay, which accepts stored handles only. AudioFree and ResetAudio both drop this
// progress, but only ResetAudio also restores the default answers.
struct AudioState {
  script::AudioAnswers answers;
  bool initialised = false;
  std::set<AudioHandle> opened;
  std::set<AudioHandle> playing;
};

AudioState& A() {
  // Built on first use and never deleted, so it stays usable while other static objects are
  // constructed or destroyed.
  static AudioState* state = new AudioState;
  return *state;
}

const char* Bool(bool value) { return value ? "true" : "false"; }

// The file argument as recorded: a quoted name, or "memory" for a block.
std::string FileArgument(bool inMemory, const void* file) {
  // A memory block has no name to quote and is not read, so only its presence is recorded.
  if (inMemory) return file == nullptr ? "null" : "memory";
  return script::internal::Quote(static_cast<const char*>(file));
}

std::string OpenerArguments(bool inMemory, const void* file, std::uint32_t offset, std::uint32_t length,
                            std::uint32_t flags) {
  return std::string(Bool(inMemory)) + ", " + FileArgument(inMemory, file) + ", " + std::to_string(offset) + ", " +
         std::to_string(length) + ", " + std::to_string(flags);
}

AudioHandle Open(const char* name, AudioHandle answer, bool inMemory, const void* file, std::uint32_t offset,
                 std::uint32_t length, std::uint32_t flags) {
  bool fail = script::internal::Record(name, OpenerArguments(inMemory, file, offset, length, flags));
  // Tested after Record, so a refused open is still in the record. A zero answer is never stored,
  // which keeps 0 from becoming a playable handle.
  if (fail || !A().initialised || answer == 0) return 0;
  A().opened.insert(answer);
  return answer;
}

}  // namespace

namespace script {

void SetAudioAnswers(const AudioAnswers& answers) { A().answers = answers; }
const AudioAnswers& CurrentAudioAnswers() { return A().answers; }

void ResetAudio() {
  A() = AudioState();
}

bool AudioDeviceInitialised() { return A().initialised; }

}  // namespace script

std::uint32_t AudioGetVersion() {
  script::internal::Record("AudioGetVersion");
  return A().answers.version;
}

bool AudioInit(int device, std::uint32_t frequency, std::uint32_t flags, WindowHandle window) {
  bool fail = script::internal::Record("AudioInit", std::to_string(device) + ", " + std::to_string(frequency) + ", " +
                                                        std::to_string(flags) + ", " + (window ? "window" : "null"));
  // A second AudioInit without AudioFree in between returns false and leaves the device
  // initialised.
  if (fail || !A().answers.devicePresent || A().initialised) return false;
  A().initialised = true;
  return true;
}

bool AudioStart() {
  bool fail = script::internal::Record("AudioStart");
  return !fail && A().initialised;
}

AudioHandle AudioStreamCreateFile(bool inMemory, const void* file, std::uint32_t offset, std::uint32_t length,
                                  std::uint32_t flags) {
  return Open("AudioStreamCreateFile", A().answers.streamHandle, inMemory, file, offset, length, flags);
}

AudioHandle AudioMusicLoad(bool inMemory, const void* file, std::uint32_t offset, std::uint32_t length,
                           std::uint32_t flags) {
  return Open("AudioMusicLoad", A().answers.musicHandle, inMemory, file, offset, length, flags);
}

bool AudioStreamPlay(AudioHandle handle, bool flush, std::uint32_t flags) {
  char text[16];
  // Hexadecimal here, while the channel queries record decimal: the default stream handle appears
  // as 0x10001 here and as 65537 there.
  std::snprintf(text, sizeof text, "0x%x", handle);
  bool fail = script::internal::Record("AudioStreamPlay",
                                       std::string(text) + ", " + Bool(flush) + ", " + std::to_string(flags));
  if (fail || A().opened.count(handle) == 0) return false;
  A().playing.insert(handle);
  return true;
}

void AudioFree() {
  script::internal::Record("AudioFree");
  // The copy is needed because the next assignment replaces the whole state, answers included.
  script::AudioAnswers keep = A().answers;
  A() = AudioState();
  A().answers = keep;
}

std::uint64_t AudioChannelGetPosition(AudioHandle handle) {
  script::internal::Record("AudioChannelGetPosition", std::to_string(handle));
  return 0;  // nothing is mixed here
}

bool AudioChannelIsActive(AudioHandle handle) {
  script::internal::Record("AudioChannelIsActive", std::to_string(handle));
  // Nothing ends by itself: a handle once played stays active until AudioFree or ResetAudio.
  return A().playing.count(handle) != 0;
}

}  // namespace plat
