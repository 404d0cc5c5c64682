// window_frame.h - the thickness of a top-level window's frame for its styles,
// the same in every backend, so a window rectangle and its client area relate
// as AdjustWindowRectEx says.
#pragma once

#include <cstdint>

#include "platform/platform.h"

namespace plat {

// Left, top, right and bottom thickness of the frame around the client area.
Rect FrameInsets(std::uint32_t style, std::uint32_t exStyle);

}  // namespace plat
