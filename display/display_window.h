// display_window.h - the one display window, its GL rendering context, its
// window procedure, the one-second show clock and the viewport.
#pragma once

#include <cstdint>

#include "platform/platform.h"

extern plat::InstanceHandle g_instance;
extern plat::WindowHandle g_window;
extern plat::DeviceContext g_deviceContext;
extern plat::RenderContext g_renderContext;
extern bool g_windowActive;  // false while the window is minimised
extern bool g_keyDown[256];  // by virtual-key code
extern float g_showSeconds;  // timer ticks received, in whole steps of 1.0

bool OpenDisplayWindow(const char* title, std::int32_t width, std::int32_t height, std::int32_t bits, bool fullscreen);
void CloseDisplayWindow();
void ResizeViewport(std::int32_t width, std::int32_t height);
plat::LResult DisplayWindowProc(plat::WindowHandle window, std::uint32_t message, plat::WParam wParam,
                                plat::LParam lParam);
