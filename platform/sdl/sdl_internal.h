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

// display_mode_switch.cpp: a window shown fullscreen at a mode that the
// display cannot take is as large as the screen, and stands for a window of
// the mode's size. ScaledSize gives that size (false for any other window);
// ShownSize the size the program sees, the mode's or SDL's own.
bool ScaledSize(SDL_Window* window, int* width, int* height);
void ShownSize(SDL_Window* window, int* width, int* height);

// scaled_frame.cpp: the frames of such a window, drawn offscreen at the mode's
// size with the pixel format's buffers (its context current) and each shown
// scaled to the screen by a swap.
struct ScaledFrame;
ScaledFrame* StartScaledFrames(int width, int height, const PixelFormatDescriptor& format);
void ShowScaledFrame(ScaledFrame* frame, SDL_Window* window);
// Their buffers go with the context; they are freed here only while it is current.
void EndScaledFrames(ScaledFrame* frame, bool contextCurrent);

}  // namespace sdl
}  // namespace plat
