// platform.h - what this program needs from the operating system, and nothing else.
//
// Windows and their messages, the one-second timer, message boxes and the setup
// dialog, display modes, the cursor, the GL pixel format and rendering context,
// memory bitmaps and picture decoding, glyph outlines, the tick count, and the
// six audio operations. Every backend folder (sdl/, win32/, scripted/...)
// implements all of it, with the pieces that need no window system shared from
// common/; no other folder includes a system header for these things.
//
// Each service keeps the inputs and results of the desktop call it stands for, so
// the program's own code can follow its steps, arguments, results and failure
// texts unchanged. Names and types here are this program's own.
#pragma once

#include <cstddef>
#include <cstdint>

namespace plat {

// ---------------------------------------------------------------- handles ---

struct InstanceObject;
struct WindowObject;
struct DeviceContextObject;
struct RenderContextObject;
struct GdiObject;  // a font or a bitmap: what SelectObject takes
struct IconObject;
struct CursorObject;
struct BrushObject;

using InstanceHandle = InstanceObject*;
using WindowHandle = WindowObject*;
using DeviceContext = DeviceContextObject*;
using RenderContext = RenderContextObject*;
using GdiHandle = GdiObject*;
using IconHandle = IconObject*;
using CursorHandle = CursorObject*;
using BrushHandle = BrushObject*;

using WParam = std::uintptr_t;
using LParam = std::intptr_t;
using LResult = std::intptr_t;

inline std::uint16_t LowWord(std::uintptr_t v) { return static_cast<std::uint16_t>(v & 0xFFFF); }
inline std::uint16_t HighWord(std::uintptr_t v) { return static_cast<std::uint16_t>((v >> 16) & 0xFFFF); }
inline LParam MakeLParam(std::uint16_t low, std::uint16_t high) {
  return static_cast<LParam>(static_cast<std::uint32_t>(low) | (static_cast<std::uint32_t>(high) << 16));
}
inline WParam MakeWParam(std::uint16_t low, std::uint16_t high) {
  return static_cast<WParam>(static_cast<std::uint32_t>(low) | (static_cast<std::uint32_t>(high) << 16));
}

// --------------------------------------------------------------- messages ---

constexpr std::uint32_t WM_NULL = 0x0000;
constexpr std::uint32_t WM_CREATE = 0x0001;
constexpr std::uint32_t WM_DESTROY = 0x0002;
constexpr std::uint32_t WM_SIZE = 0x0005;
constexpr std::uint32_t WM_ACTIVATE = 0x0006;
constexpr std::uint32_t WM_SETFOCUS = 0x0007;
constexpr std::uint32_t WM_KILLFOCUS = 0x0008;
constexpr std::uint32_t WM_CLOSE = 0x0010;
constexpr std::uint32_t WM_QUIT = 0x0012;
constexpr std::uint32_t WM_SHOWWINDOW = 0x0018;
constexpr std::uint32_t WM_KEYDOWN = 0x0100;
constexpr std::uint32_t WM_KEYUP = 0x0101;
constexpr std::uint32_t WM_CHAR = 0x0102;
constexpr std::uint32_t WM_SYSKEYDOWN = 0x0104;
constexpr std::uint32_t WM_SYSKEYUP = 0x0105;
constexpr std::uint32_t WM_SYSCHAR = 0x0106;
constexpr std::uint32_t WM_INITDIALOG = 0x0110;
constexpr std::uint32_t WM_COMMAND = 0x0111;
constexpr std::uint32_t WM_SYSCOMMAND = 0x0112;
constexpr std::uint32_t WM_TIMER = 0x0113;

// WM_ACTIVATE: low word of wParam
constexpr std::uint16_t WA_INACTIVE = 0;
constexpr std::uint16_t WA_ACTIVE = 1;
constexpr std::uint16_t WA_CLICKACTIVE = 2;

// WM_SIZE: wParam
constexpr WParam SIZE_RESTORED = 0;
constexpr WParam SIZE_MINIMIZED = 1;
constexpr WParam SIZE_MAXIMIZED = 2;

// WM_SYSCOMMAND: wParam (the low four bits are the platform's own)
constexpr WParam SC_CLOSE = 0xF060;
constexpr WParam SC_KEYMENU = 0xF100;
constexpr WParam SC_SCREENSAVE = 0xF140;
constexpr WParam SC_MONITORPOWER = 0xF170;

// PeekMessage
constexpr std::uint32_t PM_NOREMOVE = 0;
constexpr std::uint32_t PM_REMOVE = 1;

struct Message {
  WindowHandle window = nullptr;
  std::uint32_t message = WM_NULL;
  WParam wParam = 0;
  LParam lParam = 0;
  std::uint32_t time = 0;
};

// Virtual-key codes: letters and digits are their upper-case ASCII codes.
constexpr int VK_BACK = 0x08;
constexpr int VK_TAB = 0x09;
constexpr int VK_RETURN = 0x0D;
constexpr int VK_SHIFT = 0x10;
constexpr int VK_CONTROL = 0x11;
constexpr int VK_MENU = 0x12;  // Alt
constexpr int VK_PAUSE = 0x13;
constexpr int VK_ESCAPE = 0x1B;
constexpr int VK_SPACE = 0x20;
constexpr int VK_PRIOR = 0x21;
constexpr int VK_NEXT = 0x22;
constexpr int VK_END = 0x23;
constexpr int VK_HOME = 0x24;
constexpr int VK_LEFT = 0x25;
constexpr int VK_UP = 0x26;
constexpr int VK_RIGHT = 0x27;
constexpr int VK_DOWN = 0x28;
constexpr int VK_INSERT = 0x2D;
constexpr int VK_DELETE = 0x2E;
constexpr int VK_F1 = 0x70;  // VK_F1 + n - 1 for Fn, up to F12
constexpr int VK_F4 = 0x73;

// ------------------------------------------------------ windows and classes ---

using WindowProc = LResult (*)(WindowHandle window, std::uint32_t message, WParam wParam, LParam lParam);

// Class styles
constexpr std::uint32_t CS_VREDRAW = 0x0001;
constexpr std::uint32_t CS_HREDRAW = 0x0002;
constexpr std::uint32_t CS_OWNDC = 0x0020;

// Window styles
constexpr std::uint32_t WS_OVERLAPPED = 0x00000000;
constexpr std::uint32_t WS_POPUP = 0x80000000;
constexpr std::uint32_t WS_CHILD = 0x40000000;
constexpr std::uint32_t WS_MINIMIZE = 0x20000000;
constexpr std::uint32_t WS_VISIBLE = 0x10000000;
constexpr std::uint32_t WS_DISABLED = 0x08000000;
constexpr std::uint32_t WS_CLIPSIBLINGS = 0x04000000;
constexpr std::uint32_t WS_CLIPCHILDREN = 0x02000000;
constexpr std::uint32_t WS_CAPTION = 0x00C00000;
constexpr std::uint32_t WS_BORDER = 0x00800000;
constexpr std::uint32_t WS_SYSMENU = 0x00080000;
constexpr std::uint32_t WS_THICKFRAME = 0x00040000;
constexpr std::uint32_t WS_GROUP = 0x00020000;
constexpr std::uint32_t WS_TABSTOP = 0x00010000;
constexpr std::uint32_t WS_MINIMIZEBOX = 0x00020000;
constexpr std::uint32_t WS_MAXIMIZEBOX = 0x00010000;
constexpr std::uint32_t WS_OVERLAPPEDWINDOW =
    WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;

// Extended window styles
constexpr std::uint32_t WS_EX_WINDOWEDGE = 0x00000100;
constexpr std::uint32_t WS_EX_APPWINDOW = 0x00040000;

// ShowWindow commands
constexpr int SW_HIDE = 0;
constexpr int SW_SHOWNORMAL = 1;
constexpr int SW_SHOWMINIMIZED = 2;
constexpr int SW_SHOW = 5;
constexpr int SW_MINIMIZE = 6;
constexpr int SW_RESTORE = 9;

// Stock icon and cursor identifiers
constexpr int IDI_APPLICATION = 32512;
constexpr int IDI_WINLOGO = 32517;
constexpr int IDC_ARROW = 32512;

struct WindowClass {
  std::uint32_t style = 0;
  WindowProc windowProc = nullptr;
  int classExtraBytes = 0;
  int windowExtraBytes = 0;
  InstanceHandle instance = nullptr;
  IconHandle icon = nullptr;
  CursorHandle cursor = nullptr;
  BrushHandle background = nullptr;
  const char* menuName = nullptr;
  const char* className = nullptr;
};

struct Rect {
  std::int32_t left = 0;
  std::int32_t top = 0;
  std::int32_t right = 0;
  std::int32_t bottom = 0;
};

// The program's own module; `name` must be null.
InstanceHandle GetModuleHandle(const char* name);
IconHandle LoadStockIcon(int id);
CursorHandle LoadStockCursor(int id);

// Returns a non-zero class atom, or 0 when the class cannot be registered
// (for instance a class of that name is registered already).
std::uint16_t RegisterClass(const WindowClass* windowClass);
bool UnregisterClass(const char* className, InstanceHandle instance);

// Grows a client rectangle to the window rectangle of a window with these styles.
bool AdjustWindowRectEx(Rect* rect, std::uint32_t style, bool hasMenu, std::uint32_t exStyle);

// Creates a top-level window of a registered class; the class's window
// procedure receives WM_CREATE before this returns. Null on failure.
WindowHandle CreateWindowEx(std::uint32_t exStyle, const char* className, const char* title, std::uint32_t style,
                            int x, int y, int width, int height, WindowHandle parent, void* menu,
                            InstanceHandle instance, void* param);
bool DestroyWindow(WindowHandle window);
bool ShowWindow(WindowHandle window, int command);  // result: was the window visible before
bool SetForegroundWindow(WindowHandle window);
WindowHandle SetFocus(WindowHandle window);  // result: the window that had the focus
bool GetClientRect(WindowHandle window, Rect* rect);
bool GetWindowRect(WindowHandle window, Rect* rect);  // screen coordinates of the frame

// The default handling of a message: SC_CLOSE becomes WM_CLOSE, Alt+F4 becomes
// SC_CLOSE, WM_CLOSE destroys the window, SC_SCREENSAVE and SC_MONITORPOWER let
// the screen saver and power-saving run.
LResult DefWindowProc(WindowHandle window, std::uint32_t message, WParam wParam, LParam lParam);

// ------------------------------------------------------------ message queue ---

// Takes (PM_REMOVE) or looks at (PM_NOREMOVE) one message for this thread
// without waiting. A null window and a 0, 0 range mean any message. Returns
// whether a message was there. Order: posted messages, then input, then the
// quit message once nothing else is posted, then at most one WM_TIMER per due
// timer: ticks that fall due while nobody polls are delivered once.
bool PeekMessage(Message* message, WindowHandle window, std::uint32_t first, std::uint32_t last,
                 std::uint32_t removeFlag);
// Key messages become WM_CHAR messages as well; returns whether one was made.
bool TranslateMessage(const Message* message);
// Calls the window procedure of the message's window; its result.
LResult DispatchMessage(const Message* message);
void PostQuitMessage(int exitCode);
bool PostMessage(WindowHandle window, std::uint32_t message, WParam wParam, LParam lParam);

using TimerProc = void (*)(WindowHandle, std::uint32_t, std::uintptr_t, std::uint32_t);
// A timer keeps its own schedule: tick n falls due n periods after SetTimer,
// however late the ticks before it were taken, so n ticks take n periods.
// Returns the timer's identifier, 0 on failure.
std::uintptr_t SetTimer(WindowHandle window, std::uintptr_t id, std::uint32_t periodMs, TimerProc callback);
bool KillTimer(WindowHandle window, std::uintptr_t id);

// Milliseconds since an arbitrary start, wrapping at 2^32.
std::uint32_t GetTickCount();

// ------------------------------------------------------------ message boxes ---

constexpr std::uint32_t MB_OK = 0x00000000;
constexpr std::uint32_t MB_OKCANCEL = 0x00000001;
constexpr std::uint32_t MB_YESNO = 0x00000004;
constexpr std::uint32_t MB_ICONSTOP = 0x00000010;
constexpr std::uint32_t MB_ICONERROR = MB_ICONSTOP;
constexpr std::uint32_t MB_ICONQUESTION = 0x00000020;
constexpr std::uint32_t MB_ICONEXCLAMATION = 0x00000030;
constexpr std::uint32_t MB_ICONINFORMATION = 0x00000040;
constexpr std::uint32_t MB_TYPEMASK = 0x0000000F;
constexpr std::uint32_t MB_ICONMASK = 0x000000F0;

constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

// A modal box above every other window of the program, with the icon of its
// MB_ICON* flag, answered with the mouse or the keyboard (Enter presses the
// first button). Returns the button pressed. A YES/NO box is answered only by
// Yes or No: Escape and the close box do nothing there. Escape or closing an
// OK/CANCEL box answers Cancel, an OK box OK. 0 when no box can be shown at
// all (the text then goes to standard error).
int MessageBox(WindowHandle owner, const char* text, const char* caption, std::uint32_t type);

// ------------------------------------------------------------- the dialog ---

using DialogProc = bool (*)(WindowHandle dialog, std::uint32_t message, WParam wParam, LParam lParam);

constexpr std::uint32_t BST_UNCHECKED = 0;
constexpr std::uint32_t BST_CHECKED = 1;

// Runs the dialog of template `resourceId` modally: WM_INITDIALOG, then a
// WM_COMMAND (low word the control id, high word BN_CLICKED) for each click on a
// button, Enter (the default button) or Escape and the close box (IDCANCEL).
// Ends with the result given to EndDialog, or with 0 when a quit message is
// posted (the quit message stays posted). -1 when the dialog cannot be made.
std::intptr_t DialogBoxParam(InstanceHandle instance, int resourceId, WindowHandle owner, DialogProc proc,
                             LParam initParam);
bool EndDialog(WindowHandle dialog, std::intptr_t result);
// Sets a button's check mark; sends no WM_COMMAND.
bool CheckDlgButton(WindowHandle dialog, int id, std::uint32_t check);
std::uint32_t IsDlgButtonChecked(WindowHandle dialog, int id);
WindowHandle GetDlgItem(WindowHandle dialog, int id);
// Returns whether the window was disabled before.
bool EnableWindow(WindowHandle window, bool enable);
bool IsWindowEnabled(WindowHandle window);

constexpr std::uint16_t BN_CLICKED = 0;

// Dialog templates: resources are plain data that the program links in and the
// platform finds by number, as it finds the resources of a module.
constexpr std::uint32_t DS_SETFONT = 0x0040;
constexpr std::uint32_t DS_MODALFRAME = 0x0080;

constexpr std::uint32_t BS_PUSHBUTTON = 0x0000;
constexpr std::uint32_t BS_DEFPUSHBUTTON = 0x0001;
constexpr std::uint32_t BS_AUTOCHECKBOX = 0x0003;
constexpr std::uint32_t BS_GROUPBOX = 0x0007;
constexpr std::uint32_t BS_AUTORADIOBUTTON = 0x0009;
constexpr std::uint32_t BS_TYPEMASK = 0x000F;
constexpr std::uint32_t BS_FLAT = 0x8000;
constexpr std::uint32_t SS_LEFT = 0x0000;

enum class ControlClass { Button, Static };

struct DialogControl {
  int id;  // -1 for frames and labels that nothing addresses
  ControlClass controlClass;
  const char* label;  // "&&" shows as one "&"
  int x, y, width, height;  // dialog units
  std::uint32_t style;  // WS_VISIBLE, WS_CHILD, WS_TABSTOP, WS_GROUP, WS_DISABLED, BS_*, SS_*
};

struct DialogTemplate {
  std::uint32_t style;
  std::uint32_t exStyle;
  int x, y, width, height;  // dialog units
  const char* caption;
  int pointSize;
  const char* fontFace;
  const DialogControl* controls;
  int controlCount;
};

// Provided by the program (its resources): the dialog template of that number,
// or null.
const DialogTemplate* FindDialogResource(int resourceId);

// ------------------------------------------------------------ display modes ---

constexpr std::uint32_t DM_BITSPERPEL = 0x00040000;
constexpr std::uint32_t DM_PELSWIDTH = 0x00080000;
constexpr std::uint32_t DM_PELSHEIGHT = 0x00100000;
constexpr std::uint32_t DM_DISPLAYFREQUENCY = 0x00400000;

constexpr std::uint32_t CDS_FULLSCREEN = 0x00000004;

constexpr long DISP_CHANGE_SUCCESSFUL = 0;
constexpr long DISP_CHANGE_FAILED = -1;
constexpr long DISP_CHANGE_BADMODE = -2;

struct DisplayMode {
  std::uint32_t dmSize = 0;
  std::uint32_t dmFields = 0;
  std::uint32_t dmBitsPerPel = 0;
  std::uint32_t dmPelsWidth = 0;
  std::uint32_t dmPelsHeight = 0;
  std::uint32_t dmDisplayFrequency = 0;
};

// With a record and CDS_FULLSCREEN: switch the display to that mode now, for
// fullscreen windows, until restored or the process ends. The result is the
// switch's real outcome: DISP_CHANGE_BADMODE for a mode the display does not
// list, DISP_CHANGE_FAILED when the switch itself fails (the display is then
// as it was). With null and 0: restore the desktop's own mode.
long ChangeDisplaySettings(const DisplayMode* mode, std::uint32_t flags);

// Shows (true) or hides (false) the mouse cursor over the program's windows;
// returns the display count: the cursor shows while it is 0 or more.
int ShowCursor(bool show);

// ---------------------------------------------------- device and GL context ---

constexpr std::uint32_t PFD_DOUBLEBUFFER = 0x00000001;
constexpr std::uint32_t PFD_DRAW_TO_WINDOW = 0x00000004;
constexpr std::uint32_t PFD_SUPPORT_OPENGL = 0x00000020;
constexpr std::uint8_t PFD_TYPE_RGBA = 0;
constexpr std::uint8_t PFD_TYPE_COLORINDEX = 1;
constexpr std::uint8_t PFD_MAIN_PLANE = 0;

struct PixelFormatDescriptor {
  std::uint16_t nSize = 0;
  std::uint16_t nVersion = 0;
  std::uint32_t dwFlags = 0;
  std::uint8_t iPixelType = 0;
  std::uint8_t cColorBits = 0;
  std::uint8_t cRedBits = 0;
  std::uint8_t cRedShift = 0;
  std::uint8_t cGreenBits = 0;
  std::uint8_t cGreenShift = 0;
  std::uint8_t cBlueBits = 0;
  std::uint8_t cBlueShift = 0;
  std::uint8_t cAlphaBits = 0;
  std::uint8_t cAlphaShift = 0;
  std::uint8_t cAccumBits = 0;
  std::uint8_t cAccumRedBits = 0;
  std::uint8_t cAccumGreenBits = 0;
  std::uint8_t cAccumBlueBits = 0;
  std::uint8_t cAccumAlphaBits = 0;
  std::uint8_t cDepthBits = 0;
  std::uint8_t cStencilBits = 0;
  std::uint8_t cAuxBuffers = 0;
  std::uint8_t iLayerType = 0;
  std::uint8_t bReserved = 0;
  std::uint32_t dwLayerMask = 0;
  std::uint32_t dwVisibleMask = 0;
  std::uint32_t dwDamageMask = 0;
};

// A window's device context (its own one for CS_OWNDC classes: the same handle
// every time, and releasing it never fails); a null window gives the screen's.
DeviceContext GetDC(WindowHandle window);
int ReleaseDC(WindowHandle window, DeviceContext dc);  // 1 released, 0 not

// The index (1 or more) of the format that best fits the descriptor, 0 if none.
int ChoosePixelFormat(DeviceContext dc, const PixelFormatDescriptor* descriptor);
bool SetPixelFormat(DeviceContext dc, int format, const PixelFormatDescriptor* descriptor);

// OpenGL 1.1 compatible context on a device context whose pixel format is set.
RenderContext CreateGLContext(DeviceContext dc);
bool MakeGLContextCurrent(DeviceContext dc, RenderContext rc);  // both null: none current
bool DeleteGLContext(RenderContext rc);
// Presents the back buffer. Where the driver does not sync swaps to the
// display, the real backend waits here for the next tick of a virtual vertical
// blank at the display mode's refresh rate, so frames keep the display's pace.
bool SwapBuffers(DeviceContext dc);

// ------------------------------------------------- memory bitmaps, pictures ---

constexpr int LOGPIXELSX = 88;
constexpr int LOGPIXELSY = 90;
constexpr std::uint32_t BI_RGB = 0;
constexpr std::uint32_t DIB_RGB_COLORS = 0;

struct BitmapInfoHeader {
  std::uint32_t biSize = 0;
  std::int32_t biWidth = 0;
  std::int32_t biHeight = 0;  // positive: rows bottom-up
  std::uint16_t biPlanes = 0;
  std::uint16_t biBitCount = 0;
  std::uint32_t biCompression = 0;
  std::uint32_t biSizeImage = 0;
  std::int32_t biXPelsPerMeter = 0;
  std::int32_t biYPelsPerMeter = 0;
  std::uint32_t biClrUsed = 0;
  std::uint32_t biClrImportant = 0;
};

struct ColorQuad {
  std::uint8_t blue = 0;
  std::uint8_t green = 0;
  std::uint8_t red = 0;
  std::uint8_t reserved = 0;
};

struct BitmapInfo {
  BitmapInfoHeader header;
  ColorQuad colors[1];
};

DeviceContext CreateCompatibleDC(DeviceContext dc);
bool DeleteDC(DeviceContext dc);
int GetDeviceCaps(DeviceContext dc, int index);  // LOGPIXELSX, LOGPIXELSY: 96
// a * b / c rounded to the nearest integer; -1 when c is 0.
int MulDiv(int a, int b, int c);
// A 32-bit (BI_RGB) bitmap; `bits` receives the address of its pixels, each
// stored blue, green, red, reserved. Only 32-bit uncompressed bitmaps are made.
GdiHandle CreateDIBSection(DeviceContext dc, const BitmapInfo* info, std::uint32_t usage, void** bits,
                           void* section, std::uint32_t offset);
// Selects a bitmap or a font into a device context; the one it replaces.
GdiHandle SelectObject(DeviceContext dc, GdiHandle object);
bool DeleteObject(GdiHandle object);

// The current directory of the process; returns the length written, without
// the terminator, or the size needed (terminator included) when it does not fit.
std::uint32_t GetCurrentDirectory(std::uint32_t bufferSize, char* buffer);
// The separator this platform puts between a folder and a name in a path.
#ifdef _WIN32
constexpr char kPathSeparator = '\\';
#else
constexpr char kPathSeparator = '/';
#endif

// Text conversion: CP_ACP is the narrow encoding of this platform's file names
// (UTF-8 on Linux, the system's ANSI code page on Windows); CP_WINDOWS_1252 is
// the ANSI character set of fonts.
constexpr std::uint32_t CP_ACP = 0;
constexpr std::uint32_t CP_UTF8 = 65001;
constexpr std::uint32_t CP_WINDOWS_1252 = 1252;
// Converts `sourceLength` bytes (-1: through the terminator, which is then
// converted too) into at most `targetSize` UTF-16 units. Returns the units
// written, or the units needed when `targetSize` is 0; 0 on failure (invalid
// input or a target too small).
int MultiByteToWideChar(std::uint32_t codePage, std::uint32_t flags, const char* source, int sourceLength,
                        char16_t* target, int targetSize);

using Result = std::int32_t;  // negative: failure
constexpr Result S_OK = 0;
constexpr Result E_FAIL = static_cast<Result>(0x80004005u);
constexpr Result E_POINTER = static_cast<Result>(0x80004003u);
constexpr Result E_OUTOFMEMORY = static_cast<Result>(0x8007000Eu);
constexpr Result E_INVALIDARG = static_cast<Result>(0x80070057u);
constexpr Result E_NOTIMPL = static_cast<Result>(0x80004001u);

// A decoded picture. Sizes are HIMETRIC: hundredths of a millimetre, 2540 to
// the inch, at the platform's 96 pixels per inch.
class Picture {
 public:
  virtual Result get_Width(std::int32_t* width) = 0;
  virtual Result get_Height(std::int32_t* height) = 0;
  // Draws the source rectangle (HIMETRIC, y up from the picture's bottom edge,
  // so a negative height from y = height draws it upright) stretched onto the
  // destination rectangle (pixels) of the bitmap selected into `dc`.
  virtual Result Render(DeviceContext dc, std::int32_t x, std::int32_t y, std::int32_t cx, std::int32_t cy,
                        std::int32_t xSrc, std::int32_t ySrc, std::int32_t cxSrc, std::int32_t cySrc,
                        const Rect* bounds) = 0;
  virtual std::uint32_t Release() = 0;

 protected:
  virtual ~Picture() = default;
};

struct InterfaceId {
  std::uint32_t value;
};
constexpr InterfaceId IID_Picture{0x7BF80980u};

// Decodes the picture file at a UTF-16 path (a URL is refused: no network is
// used). On success `*picture` holds a new picture with one reference.
Result LoadPicturePath(const char16_t* path, void* caller, std::uint32_t reserved, std::uint32_t transparentColor,
                       InterfaceId interfaceId, Picture** picture);

// ------------------------------------------------------------ outline fonts ---

constexpr int FW_NORMAL = 400;
constexpr int FW_BOLD = 700;
constexpr std::uint32_t ANSI_CHARSET = 0;
constexpr std::uint32_t OUT_TT_PRECIS = 4;
constexpr std::uint32_t CLIP_DEFAULT_PRECIS = 0;
constexpr std::uint32_t ANTIALIASED_QUALITY = 4;
constexpr std::uint32_t DEFAULT_PITCH = 0;
constexpr std::uint32_t FF_DONTCARE = 0;

constexpr int WGL_FONT_LINES = 0;
constexpr int WGL_FONT_POLYGONS = 1;

struct PointFloat {
  float x = 0;
  float y = 0;
};

struct GlyphMetricsFloat {
  float gmfBlackBoxX = 0;
  float gmfBlackBoxY = 0;
  PointFloat gmfptGlyphOrigin;
  float gmfCellIncX = 0;
  float gmfCellIncY = 0;
};

// The nearest installed face to the one asked for; a negative height asks for
// that character height. Null when no face at all can be found.
GdiHandle CreateFont(int height, int width, int escapement, int orientation, int weight, std::uint32_t italic,
                     std::uint32_t underline, std::uint32_t strikeOut, std::uint32_t charSet,
                     std::uint32_t outPrecision, std::uint32_t clipPrecision, std::uint32_t quality,
                     std::uint32_t pitchAndFamily, const char* faceName);

// Builds `count` display lists from `listBase` on, one per character code from
// `first` on (codes taken through the font's ANSI character set), from the
// outlines of the font selected into `dc`, in the GL context current on it.
// Glyphs are one em high, filled front and back, extruded `extrusion` em along
// negative z, each list ending by moving the origin by the glyph's advance;
// metrics are in em units. `deviation` 0 flattens the curves to within one
// design unit of the font.
bool UseFontOutlines(DeviceContext dc, std::uint32_t first, std::uint32_t count, std::uint32_t listBase,
                     float deviation, float extrusion, int format, GlyphMetricsFloat* metrics);

// -------------------------------------------------------------------- audio ---

constexpr std::uint32_t AUDIO_VERSION = 0x70001;  // what this layer reports: 1.7
constexpr std::uint32_t AUDIO_SAMPLE_LOOP = 4;
constexpr std::uint32_t AUDIO_MUSIC_RAMP = 1;
constexpr std::uint32_t AUDIO_MUSIC_LOOP = 4;

using AudioHandle = std::uint32_t;  // 0: none

std::uint32_t AudioGetVersion();
// Opens the output device (-1 the default one) at `frequency` Hz; false when
// there is no device to play on.
bool AudioInit(int device, std::uint32_t frequency, std::uint32_t flags, WindowHandle window);
bool AudioStart();
// A sampled stream (WAV, FLAC, Ogg, MP3...) from a file, or from memory when
// `inMemory`; 0 when it cannot be opened or no device is initialised.
AudioHandle AudioStreamCreateFile(bool inMemory, const void* file, std::uint32_t offset, std::uint32_t length,
                                  std::uint32_t flags);
// Tracker music (MOD, XM, S3M, IT...), likewise.
AudioHandle AudioMusicLoad(bool inMemory, const void* file, std::uint32_t offset, std::uint32_t length,
                           std::uint32_t flags);
// Plays a stream or music handle; AUDIO_SAMPLE_LOOP loops it.
bool AudioStreamPlay(AudioHandle handle, bool flush, std::uint32_t flags);

// ---- audio: added for tools and tests; the show itself calls only the six above.
// Stops all playback, frees every handle and closes the device; AudioInit may
// then run again.
void AudioFree();
// Frames of `handle` mixed into the output so far, at 44100 Hz; 0 for a handle
// that does not exist.
std::uint64_t AudioChannelGetPosition(AudioHandle handle);
// Whether the handle is playing: started and not yet at its end.
bool AudioChannelIsActive(AudioHandle handle);

}  // namespace plat
