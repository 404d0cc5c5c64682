// soundtrack.h - the show's music, "data/soundtrack.halvo": a four-channel
// ProTracker module ("M.K.") composed here, with instruments synthesised here.
//
// Eight bars in A minor at 120 beats a minute, drums, bass, arpeggio, pad and
// lead, then a short ring-out: 16.5 seconds before the song ends and loops.
// Writes the module's bytes only; plays nothing. Depends on the C++ library.
#pragma once

#include <string>

namespace datagen {

// How long the song plays before it ends, in seconds.
inline constexpr double kSoundtrackSeconds = 16.5;

// The whole module file.
std::string ComposeSoundtrack();

}  // namespace datagen
