// headless_internal.h - shared by the files of the headless backend only.
//
// The windows, queue, GL contexts and dialogs are the virtual window system's
// (platform/virtual); this backend keeps time by frames and presents them.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/platform.h"
#include "platform/virtual/virtual_window_system.h"

namespace plat::headless::internal {

// The clicks set for the next dialog, handed over once.
std::vector<int> TakeDialogClicks();
std::uint64_t NowMicros();

}  // namespace plat::headless::internal
