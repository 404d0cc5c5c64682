// sdl_internal.h - shared by the files of the SDL2 + GTK 3 backend only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/common/window_object.h"
#include "platform/platform.h"

namespace plat {

struct DialogDriver;
struct SoundDriver;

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
// The driver's sound device: SDL2 audio output (audio_output.cpp).
extern const SoundDriver kSdlSound;

}  // namespace sdl
}  // namespace plat
