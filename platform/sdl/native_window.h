// native_window.h - what the SDL2 + GTK 3 backend keeps of a window beyond the
// window manager's own fields (common/window_object.h): a top-level window's
// SDL window, a dialog's or a control's GTK widget.
#pragma once

#include <cstdint>

struct SDL_Window;
typedef struct _GtkWidget GtkWidget;

namespace plat {

struct NativeWindow {
  SDL_Window* sdlWindow = nullptr;  // top-level windows
  std::uint32_t sdlWindowId = 0;
  GtkWidget* widget = nullptr;  // dialogs and controls, while the dialog runs
};

}  // namespace plat
