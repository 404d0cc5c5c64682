// sdl_internal.h - shared by the files of the SDL2 + GTK 3 backend only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/common/window_object.h"
#include "platform/platform.h"

namespace plat {

struct DialogDriver;

namespace sdl {

inline MessageQueue& Queue() { return wm::Queue(); }
// Starts SDL's video (and events) once; false when no display can be reached.
bool EnsureVideo();
// Starts GTK once; false when it cannot reach a display.
bool EnsureGtk();
// Runs pending GTK events without blocking, so GTK windows stay drawn while
// the program's own loop runs.
void PumpGtk();
// The GL attributes a new window is made with: a pixel format's, or the
// defaults (null). Implemented in sdl_gl.cpp.
void ApplyWindowGLAttributes(const PixelFormatDescriptor* descriptor);
// Whether a pixel format can be set on the window of `dc` (its SDL window is
// made again under other GL attributes when needed). Implemented in sdl_gl.cpp.
bool ApplyPixelFormat(DeviceContext dc, int format, const PixelFormatDescriptor* descriptor);
// Replaces a window's SDL window with one made under the format's GL
// attributes, before the window is first shown. Implemented in sdl_windows.cpp.
bool RecreateSdlWindow(WindowHandle window, const PixelFormatDescriptor* descriptor);
// The driver's dialogs: GTK dialogs (dialog_gtk.cpp).
extern const DialogDriver kGtkDialogs;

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
