// sdl_internal.h - shared by the files of the SDL2 + GTK 3 backend only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/common/gdi_objects.h"
#include "platform/common/message_queue.h"
#include "platform/platform.h"

struct SDL_Window;
typedef struct _GtkWidget GtkWidget;

namespace plat {

struct WindowObject {
  enum class Kind { TopLevel, Dialog, Control };
  Kind kind = Kind::TopLevel;
  std::string className;
  std::string title;
  std::uint32_t style = 0;
  std::uint32_t exStyle = 0;
  WindowProc proc = nullptr;
  SDL_Window* sdlWindow = nullptr;  // top-level windows
  std::uint32_t sdlWindowId = 0;
  bool fullscreen = false;
  bool visible = false;
  bool focused = false;
  DeviceContext ownDC = nullptr;
  // Dialogs and controls (GTK).
  GtkWidget* widget = nullptr;
  WindowHandle parent = nullptr;
  int controlId = 0;
  std::uint32_t controlStyle = 0;
  bool enabled = true;
  DialogProc dialogProc = nullptr;
  bool dialogEnded = false;
  std::intptr_t dialogResult = 0;
  std::vector<WindowHandle> controls;
};

namespace sdl {

MessageQueue& Queue();
// Starts SDL's video (and events) once; false when no display can be reached.
bool EnsureVideo();
// Starts GTK once; false when it cannot reach a display.
bool EnsureGtk();
// Runs pending GTK events without blocking, so GTK windows stay drawn while
// the program's own loop runs.
void PumpGtk();
// Every SDL event waiting is turned into messages on the queue.
void PumpSdlEvents();

}  // namespace sdl
}  // namespace plat
