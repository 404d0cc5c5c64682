// soundtrack.cpp - checks the audio layer, opens the default device and starts
// the soundtrack, as a stream or else as tracker music, looped. The music then
// plays on its own; nothing stops it or frees it before the process ends.
#include "assets/soundtrack.h"

#include "display/display_window.h"

plat::AudioHandle g_music = 0;

namespace {

constexpr const char* kSoundtrackPath = "data/soundtrack.halvo";
constexpr std::uint32_t kMusicFlags = plat::AUDIO_MUSIC_LOOP | plat::AUDIO_MUSIC_RAMP;  // 5

}  // namespace

int StartSoundtrack() {
  if (plat::AudioGetVersion() != plat::AUDIO_VERSION) {
    plat::MessageBox(nullptr, "BASS version 1.7 was not loaded", "Incorrect BASS.DLL", plat::MB_OK);
    return 0;
  }
  if (!plat::AudioInit(-1, 44100, 0, g_window)) {
    plat::MessageBox(nullptr, "Can't initialize device", "Error init", plat::MB_OK);
    return -1;
  }
  plat::AudioStart();  // its result does not matter: at worst the show is silent

  g_music = plat::AudioStreamCreateFile(false, kSoundtrackPath, 0, 0, 0);
  if (g_music == 0) {
    g_music = plat::AudioMusicLoad(false, kSoundtrackPath, 0, 0, kMusicFlags);
    if (g_music == 0) return 0;
  }
  // The same call for either kind of handle.
  plat::AudioStreamPlay(g_music, false, plat::AUDIO_SAMPLE_LOOP);
  return 1;
}
