// native_window.h - what the virtual window system keeps of a window beyond
// the window manager's own fields: nothing; its windows have no surface.
#pragma once

namespace plat {

struct NativeWindow {};

}  // namespace plat
