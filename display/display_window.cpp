// display_window.cpp - opens and closes the display window and its GL context,
// handles its messages and sets the viewport and projection.
#include "display/display_window.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include "app/program_state.h"
#include "display/renderer_init.h"

// Brings up the window in a fixed chain: window class, optional mode switch, window, device
// context, pixel format and GL context, followed by the first viewport and InitRenderer. The
// handles live in globals, so CloseDisplayWindow can take down whatever a failed or finished run
// left. Messages arrive separately in DisplayWindowProc, which turns them into plain state: the
// key table, the active flag and the seconds count.
plat::InstanceHandle g_instance = nullptr;
plat::WindowHandle g_window = nullptr;
plat::DeviceContext g_deviceContext = nullptr;
plat::RenderContext g_renderContext = nullptr;
bool g_windowActive = true;
bool g_keyDown[256] = {};
// Grows in whole steps of 1.0 from WM_TIMER, so it counts timer messages handled rather than
// reading a clock.
float g_showSeconds = 0.0f;

namespace {

constexpr const char* kClassName = "OpenGL";

void SetupError(const char* text) {
  plat::MessageBox(nullptr, text, "ERROR", plat::MB_OK | plat::MB_ICONEXCLAMATION);
}

void ShutdownError(const char* text) {
  plat::MessageBox(nullptr, text, "SHUTDOWN ERROR", plat::MB_OK | plat::MB_ICONINFORMATION);
}

// The platform sends key codes below 256; anything else is ignored rather than
// written outside the table.
void SetKey(plat::WParam key, bool down) {
  // sizeof counts bytes, which equals the 256 entries only because a bool takes one byte here.
  // Code 255 is stored, 256 is dropped.
  if (key < sizeof(g_keyDown)) g_keyDown[key] = down;
}

}  // namespace

// The null tests let OpenDisplayWindow call this after failing partway. The order matters: the
// context is made non-current before it is deleted, the device context goes back while its window
// still exists, and the class comes last because it cannot be unregistered while a window uses it.
void CloseDisplayWindow() {
  if (g_fullscreen) {
    plat::ChangeDisplaySettings(nullptr, 0);
    plat::ShowCursor(true);
  }
  if (g_renderContext != nullptr) {
    if (!plat::MakeGLContextCurrent(nullptr, nullptr)) ShutdownError("Release Of DC And RC Failed.");
    if (!plat::DeleteGLContext(g_renderContext)) ShutdownError("Release Rendering Context Failed.");
    g_renderContext = nullptr;
  }
  if (g_deviceContext != nullptr && plat::ReleaseDC(g_window, g_deviceContext) == 0) {
    ShutdownError("Release Device Context Failed.");
  }
  if (g_window != nullptr && !plat::DestroyWindow(g_window)) ShutdownError("Could Not Release hWnd.");
  if (!plat::UnregisterClass(kClassName, g_instance)) ShutdownError("Could Not Unregister Class.");
}

bool OpenDisplayWindow(const char* title, std::int32_t width, std::int32_t height, std::int32_t bits, bool fullscreen) {
  plat::Rect windowRect;
  windowRect.left = 0;
  windowRect.top = 0;
  windowRect.right = width;
  windowRect.bottom = height;
  // Kept in a global because the request may be turned down below, and CloseDisplayWindow must
  // know whether there is a mode and a cursor to restore.
  g_fullscreen = fullscreen;

  g_instance = plat::GetModuleHandle(nullptr);
  plat::WindowClass windowClass;
  windowClass.style = plat::CS_HREDRAW | plat::CS_VREDRAW | plat::CS_OWNDC;
  windowClass.windowProc = DisplayWindowProc;
  windowClass.classExtraBytes = 0;
  windowClass.windowExtraBytes = 0;
  windowClass.instance = g_instance;
  windowClass.icon = plat::LoadStockIcon(plat::IDI_WINLOGO);
  windowClass.cursor = plat::LoadStockCursor(plat::IDC_ARROW);
  // With no background brush the system does not erase the window, so nothing is painted over the
  // GL picture.
  windowClass.background = nullptr;
  windowClass.menuName = nullptr;
  windowClass.className = kClassName;
  if (plat::RegisterClass(&windowClass) == 0) {
    SetupError("Failed To Register The Window Class.");
    return false;
  }

  if (g_fullscreen) {
    plat::DisplayMode mode;
    mode.dmSize = sizeof(mode);
    mode.dmPelsWidth = static_cast<std::uint32_t>(width);
    mode.dmPelsHeight = static_cast<std::uint32_t>(height);
    mode.dmBitsPerPel = static_cast<std::uint32_t>(bits);
    mode.dmFields = plat::DM_BITSPERPEL | plat::DM_PELSWIDTH | plat::DM_PELSHEIGHT;
    if (plat::ChangeDisplaySettings(&mode, plat::CDS_FULLSCREEN) != plat::DISP_CHANGE_SUCCESSFUL) {
      if (plat::MessageBox(nullptr,
                           "The Requested Fullscreen Mode Is Not Supported By\nYour Video Card. Use Windowed Mode "
                           "Instead?",
                           "Jorv GL", plat::MB_YESNO | plat::MB_ICONEXCLAMATION) == plat::IDYES) {
        // From here on the global, not the parameter, decides: the style choice below then takes
        // the framed window.
        g_fullscreen = false;
      } else {
        plat::MessageBox(nullptr, "Program Will Now Close.", "ERROR", plat::MB_OK | plat::MB_ICONSTOP);
        return false;
      }
    }
  }

  std::uint32_t exStyle;
  std::uint32_t style;
  if (g_fullscreen) {
    exStyle = plat::WS_EX_APPWINDOW;
    style = plat::WS_POPUP;
    plat::ShowCursor(false);
  } else {
    exStyle = plat::WS_EX_APPWINDOW | plat::WS_EX_WINDOWEDGE;
    style = plat::WS_OVERLAPPEDWINDOW;
  }
  // Grows the rectangle so that the client area, not the outer frame, gets the requested size.
  // Left and top can turn negative, hence the subtractions below: a frame giving -8, -31, 648, 488
  // makes a 656 x 519 window around 640 x 480.
  plat::AdjustWindowRectEx(&windowRect, style, false, exStyle);

  g_window = plat::CreateWindowEx(exStyle, kClassName, title, style | plat::WS_CLIPSIBLINGS | plat::WS_CLIPCHILDREN, 0,
                                  0, windowRect.right - windowRect.left, windowRect.bottom - windowRect.top, nullptr,
                                  nullptr, g_instance, nullptr);
  if (g_window == nullptr) {
    // Closing comes before the message, so a fullscreen run has its desktop mode and cursor back
    // when the box opens. The later failures keep this order.
    CloseDisplayWindow();
    SetupError("Window Creation Error.");
    return false;
  }

  // One message every 1000 ms; WM_TIMER adds a second for each.
  plat::SetTimer(g_window, 1, 1000, nullptr);

  g_deviceContext = plat::GetDC(g_window);
  if (g_deviceContext == nullptr) {
    CloseDisplayWindow();
    SetupError("Can't Create A GL Device Context.");
    return false;
  }

  plat::PixelFormatDescriptor descriptor;
  descriptor.nSize = sizeof(descriptor);
  descriptor.nVersion = 1;
  descriptor.dwFlags = plat::PFD_DRAW_TO_WINDOW | plat::PFD_SUPPORT_OPENGL | plat::PFD_DOUBLEBUFFER;
  descriptor.iPixelType = plat::PFD_TYPE_RGBA;
  descriptor.cColorBits = static_cast<std::uint8_t>(bits);
  descriptor.cDepthBits = 16;
  descriptor.cStencilBits = 1;
  descriptor.iLayerType = plat::PFD_MAIN_PLANE;

  const int pixelFormat = plat::ChoosePixelFormat(g_deviceContext, &descriptor);
  if (pixelFormat == 0) {
    CloseDisplayWindow();
    SetupError("Can't Find A Suitable PixelFormat.");
    return false;
  }
  // Must precede CreateGLContext, since a GL context takes its pixel format from the device
  // context.
  if (!plat::SetPixelFormat(g_deviceContext, pixelFormat, &descriptor)) {
    CloseDisplayWindow();
    SetupError("Can't Set The PixelFormat.");
    return false;
  }

  g_renderContext = plat::CreateGLContext(g_deviceContext);
  if (g_renderContext == nullptr) {
    CloseDisplayWindow();
    SetupError("Can't Create A GL Rendering Context.");
    return false;
  }
  if (!plat::MakeGLContextCurrent(g_deviceContext, g_renderContext)) {
    CloseDisplayWindow();
    SetupError("Can't Activate The GL Rendering Context.");
    return false;
  }

  plat::ShowWindow(g_window, plat::SW_SHOW);
  plat::SetForegroundWindow(g_window);
  plat::SetFocus(g_window);
  // Issues GL calls, so it has to come after the context is made current; InitRenderer needs the
  // same.
  ResizeViewport(width, height);

  if (InitRenderer() == 0) {
    CloseDisplayWindow();
    SetupError("Can't load texture or music.");
    WriteLog(g_errorLog, "--  ERROR: Can't load texture or music\n ");
    return false;
  }
  return true;
}

void ResizeViewport(std::int32_t width, std::int32_t height) {
  // A minimized window can report height 0, which would divide by zero in the aspect ratio. 640 x
  // 480 gives about 1.33.
  if (height == 0) height = 1;
  glViewport(0, 0, width, height);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  gluPerspective(45.0, static_cast<GLdouble>(width) / static_cast<GLdouble>(height), 0.1f, 100.0);
  // Leaves the modelview matrix selected, so later transforms do not land in the projection.
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
}

plat::LResult DisplayWindowProc(plat::WindowHandle window, std::uint32_t message, plat::WParam wParam,
                                plat::LParam lParam) {
  switch (message) {
    case plat::WM_ACTIVATE:
      // The high word is the minimized flag, so losing focus alone leaves the window marked
      // active.
      g_windowActive = plat::HighWord(wParam) == 0;
      return 0;
    case plat::WM_SYSCOMMAND:
      // Returning 0 swallows the request, keeping the screen saver and monitor power-down away;
      // other system commands go on to the default handler.
      if (wParam == plat::SC_SCREENSAVE || wParam == plat::SC_MONITORPOWER) return 0;
      break;
    case plat::WM_CLOSE:
      plat::PostQuitMessage(0);
      plat::ReleaseDC(window, g_deviceContext);
      return 0;
    case plat::WM_KEYDOWN:
      SetKey(wParam, true);
      return 0;
    case plat::WM_KEYUP:
      SetKey(wParam, false);
      return 0;
    case plat::WM_SIZE:
      // The client size is packed in lParam, width low and height high: 0x01E00280 is 640 x 480.
      ResizeViewport(plat::LowWord(static_cast<std::uintptr_t>(lParam)),
                     plat::HighWord(static_cast<std::uintptr_t>(lParam)));
      return 0;
    case plat::WM_TIMER:
      g_showSeconds += 1.0f;
      return 0;
    default:
      break;
  }
  return plat::DefWindowProc(window, message, wParam, lParam);
}
