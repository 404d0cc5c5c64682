// soundtrack.h - starts "data/soundtrack.halvo" through the audio layer.
#pragma once

#include "platform/platform.h"

extern plat::AudioHandle g_music;

// 1 playing; 0 wrong version or the file opens neither way; -1 no device.
int StartSoundtrack();
