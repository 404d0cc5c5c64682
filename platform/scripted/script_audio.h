// script_audio.h - the answers of the scripted backend's audio operations, for tests.
//
// Every audio call is recorded like any other ("AudioInit(-1, 44100, 0, window)");
// what it answers comes from here. FailCall on a call's name makes it fail too.
// The scripted layer keeps the real layer's rule that nothing opens or plays
// before a device has been initialised. Plays nothing.
#pragma once

#include <cstdint>

#include "platform/platform.h"

namespace plat::script {

struct AudioAnswers {
  std::uint32_t version = AUDIO_VERSION;  // what AudioGetVersion reports
  bool devicePresent = true;              // AudioInit succeeds
  AudioHandle streamHandle = 0x10001;     // AudioStreamCreateFile's handle; 0: the file does not open
  AudioHandle musicHandle = 0x20001;      // AudioMusicLoad's handle; 0: the file does not open
};

void SetAudioAnswers(const AudioAnswers& answers);
const AudioAnswers& CurrentAudioAnswers();
// Default answers and no device initialised.
void ResetAudio();
// Whether AudioInit has succeeded since the last ResetAudio or AudioFree.
bool AudioDeviceInitialised();

}  // namespace plat::script
