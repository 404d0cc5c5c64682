// web_windows.cpp - window classes and top-level windows in the page, the
// page's input turned into messages, display-mode changes and the cursor.
//
// A top-level window is an element of the desktop (id "desktop"): a frame
// with a title bar and a close control around a <canvas> of the client size,
// centred; a fullscreen window has no frame and its canvas, of the mode's
// size, fills the screen with its aspect kept. A display-mode switch is the
// browser's fullscreen for the desktop element: it needs the viewer's recent
// press (PLAY), and where the browser refuses it the switch fails as a
// display's would. Keys go to the focused window as the desktop's key
// messages; the page hidden is the window minimised, a mere loss of focus is
// not; the close control, and the page being left, are the close box. The
// browser keeps Escape while it shows a page fullscreen: it is asked for it
// (keyboard lock), and where it takes it anyway the fullscreen it ends is
// passed on as the Escape press it was.
// Limits: no resizing, moving or minimising by the program; one display.
// Depends on emscripten (EM_JS, EM_ASYNC_JS) and platform/common.
#include <emscripten.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "platform/common/window_frame.h"
#include "platform/web/web_internal.h"

namespace plat {

namespace {

// ------------------------------------------------------------- the page ---

// Every listener the backend needs, once. Each hands what happened to the
// program's side (pel_web_* below), which keeps it until PeekMessage pumps
// it, and wakes a wait that is waiting for the page.
EM_JS(void, pel_install_page_events, (), {
  const wake = () => {
    const w = Module['pelWake'];
    if (w) w();
  };
  const inModal = (target) => !!(target && target.closest && target.closest('.pel-modal'));
  const onKey = (event, down) => {
    if (inModal(event.target)) return;
    const taken = Module['_pel_web_key'](event.keyCode | 0, down ? 1 : 0, event.repeat ? 1 : 0,
                                          event.altKey ? 1 : 0);
    // Keys the program takes are its own; the browser's own shortcuts
    // (Ctrl+..., the function keys) stay the browser's.
    if (taken && !event.ctrlKey && !event.metaKey && !(event.keyCode >= 112 && event.keyCode <= 123)) {
      event.preventDefault();
    }
    wake();
  };
  document.addEventListener('keydown', (event) => onKey(event, true));
  document.addEventListener('keyup', (event) => onKey(event, false));
  document.addEventListener('visibilitychange', () => {
    Module['_pel_web_visibility'](document.hidden ? 1 : 0);
    wake();
  });
  window.addEventListener('blur', () => { Module['_pel_web_focus'](0); wake(); });
  window.addEventListener('focus', () => { Module['_pel_web_focus'](1); wake(); });
  document.addEventListener('fullscreenchange', () => {
    Module['_pel_web_fullscreen'](document.fullscreenElement ? 1 : 0);
    wake();
  });
  window.addEventListener('pagehide', () => { Module['_pel_web_leave'](); wake(); });
});

EM_JS(void, pel_create_window_element, (int number, const char* title, int width, int height, int framed,
                                         int fullscreen), {
  const desktop = document.getElementById('desktop') || document.body;
  const frame = document.createElement('div');
  frame.id = 'pel-window-' + number;
  frame.className = 'pel-window';
  frame.hidden = true;
  if (framed) {
    const bar = document.createElement('div');
    bar.className = 'pel-titlebar';
    const caption = document.createElement('span');
    caption.className = 'pel-title';
    caption.textContent = UTF8ToString(title);
    const close = document.createElement('button');
    close.type = 'button';
    close.className = 'pel-close';
    close.title = 'Close';
    close.setAttribute('aria-label', 'Close');
    close.textContent = '\u00d7';
    close.addEventListener('click', () => {
      Module['_pel_web_close'](number);
      const w = Module['pelWake'];
      if (w) w();
    });
    bar.append(caption, close);
    frame.append(bar);
  }
  const canvas = document.createElement('canvas');
  canvas.id = 'pel-canvas-' + number;
  canvas.className = 'pel-display';
  canvas.width = width;
  canvas.height = height;
  canvas.style.width = width + 'px';
  canvas.style.height = height + 'px';
  canvas.tabIndex = 0;
  frame.append(canvas);
  frame.classList.toggle('pel-fullscreen', !!fullscreen);
  frame.classList.toggle('pel-framed', !!framed);
  desktop.append(frame);
});

EM_JS(void, pel_set_window_fullscreen, (int number, int fullscreen), {
  const frame = document.getElementById('pel-window-' + number);
  if (frame) frame.classList.toggle('pel-fullscreen', !!fullscreen);
});

EM_JS(void, pel_show_window_element, (int number, int show), {
  const frame = document.getElementById('pel-window-' + number);
  if (!frame) return;
  frame.hidden = !show;
  if (show) {
    const canvas = document.getElementById('pel-canvas-' + number);
    if (canvas) canvas.focus({preventScroll: true});
  }
});

EM_JS(void, pel_remove_window_element, (int number), {
  const frame = document.getElementById('pel-window-' + number);
  if (frame) frame.remove();
});

// The desktop element fullscreen: 1 when the browser shows it so, 0 when it
// refuses (no recent press, fullscreen not allowed, no such feature).
EM_ASYNC_JS(int, pel_request_fullscreen, (), {
  const desktop = document.getElementById('desktop') || document.documentElement;
  if (!desktop.requestFullscreen) return 0;
  try {
    await Promise.race([
      desktop.requestFullscreen({navigationUI: 'hide'}),
      new Promise((resolve, reject) => setTimeout(() => reject(new Error('no answer')), 5000)),
    ]);
  } catch (e) {
    return 0;
  }
  if (document.fullscreenElement !== desktop) return 0;
  // Escape is the show's key: ask the browser to pass it on (it is then held
  // down to leave fullscreen).
  try {
    if (navigator.keyboard && navigator.keyboard.lock) navigator.keyboard.lock(['Escape']).catch(() => {});
  } catch (e) {
  }
  return 1;
});

EM_JS(void, pel_exit_fullscreen, (), {
  try {
    if (navigator.keyboard && navigator.keyboard.unlock) navigator.keyboard.unlock();
  } catch (e) {
  }
  if (document.fullscreenElement && document.exitFullscreen) document.exitFullscreen().catch(() => {});
});

EM_JS(void, pel_show_cursor, (int show), {
  const desktop = document.getElementById('desktop') || document.body;
  desktop.classList.toggle('pel-no-cursor', !show);
});

// The screen kept awake (the desktop's screen saver and power-saving held
// off) while `hold`; where the browser has no wake lock, nothing happens.
EM_JS(void, pel_hold_screen_awake, (int hold), {
  const held = Module['pelWakeLock'];
  if (!hold) {
    Module['pelWakeLock'] = null;
    if (held) held.then((lock) => lock && lock.release()).catch(() => {});
    return;
  }
  if (held || !navigator.wakeLock) return;
  Module['pelWakeLock'] = navigator.wakeLock.request('screen').catch(() => null);
});

EM_JS(int, pel_page_hidden, (), { return document.hidden ? 1 : 0; });

// -------------------------------------------------- classes and windows ---

struct ClassRecord {
  WindowClass windowClass;
  std::string name;
};

std::vector<ClassRecord>& Classes() {
  static std::vector<ClassRecord> classes;
  return classes;
}

std::vector<std::unique_ptr<WindowObject>>& TopLevels() {
  static std::vector<std::unique_ptr<WindowObject>> windows;
  return windows;
}

// The display mode set with CDS_FULLSCREEN, in force until restored: the
// desktop element fullscreen; the program's first frameless window of that
// size is shown in it.
bool g_modeChanged = false;
DisplayMode g_fullscreenMode{};
int g_cursorCount = 0;
// The window keys go to: the one last shown or given the focus.
WindowHandle g_focusWindow = nullptr;

ClassRecord* FindClass(const char* name) {
  if (name == nullptr) return nullptr;
  for (ClassRecord& record : Classes()) {
    if (record.name == name) return &record;
  }
  return nullptr;
}

bool IsTopLevel(WindowHandle window) {
  for (auto& w : TopLevels()) {
    if (w.get() == window) return true;
  }
  return false;
}

WindowHandle FindByElement(int number) {
  for (auto& w : TopLevels()) {
    if (w->elementNumber == number) return w.get();
  }
  return nullptr;
}

LResult Send(WindowHandle window, std::uint32_t message, WParam wParam, LParam lParam) {
  if (window == nullptr || window->proc == nullptr) return 0;
  return window->proc(window, message, wParam, lParam);
}

void Post(WindowHandle window, std::uint32_t message, WParam wParam, LParam lParam) {
  PostMessage(window, message, wParam, lParam);
}

LParam ClientSize(WindowHandle window) {
  return MakeLParam(static_cast<std::uint16_t>(window->clientWidth), static_cast<std::uint16_t>(window->clientHeight));
}

// The page's key codes are the desktop's virtual-key codes (that is where
// they come from); only the keys the desktop's backends pass on are kept.
int VirtualKey(int keyCode) {
  if (keyCode >= 'A' && keyCode <= 'Z') return keyCode;
  if (keyCode >= '0' && keyCode <= '9') return keyCode;
  if (keyCode >= VK_F1 && keyCode < VK_F1 + 12) return keyCode;
  switch (keyCode) {
    case VK_ESCAPE: case VK_RETURN: case VK_SPACE: case VK_TAB: case VK_BACK:
    case VK_LEFT: case VK_RIGHT: case VK_UP: case VK_DOWN:
    case VK_PRIOR: case VK_NEXT: case VK_HOME: case VK_END: case VK_INSERT: case VK_DELETE: case VK_PAUSE:
    case VK_SHIFT: case VK_CONTROL: case VK_MENU:
      return keyCode;
    default:
      return 0;
  }
}

// What the page reported, kept until PeekMessage turns it into messages.
struct PageEvent {
  enum class Type { Key, Hidden, Shown, FocusLost, FocusGained, FullscreenLeft, Close, Leave };
  Type type;
  int key = 0;
  bool down = false;
  bool repeat = false;
  bool alt = false;
  int element = 0;
  // A key event held back until a frame has been shown after this one (0:
  // none): a press the backend makes is held across a frame, as a person
  // holds a key, so that the program, which looks at its keys between
  // frames, sees it.
  unsigned afterFrame = 0;
  WindowHandle window = nullptr;  // the window a held-back key goes to
};

std::vector<PageEvent>& PendingEvents() {
  static std::vector<PageEvent> events;
  return events;
}

void PostKey(WindowHandle window, const PageEvent& key) {
  const int vk = key.key;
  const bool alt = key.alt || vk == VK_MENU || vk == VK_F1 + 9;  // Alt and F10 are system keys
  std::uint32_t lParam = 1u;
  if (alt && vk != VK_F1 + 9) lParam |= 1u << 29;
  if (key.repeat || !key.down) lParam |= 1u << 30;
  if (!key.down) lParam |= 1u << 31;
  const std::uint32_t message = alt ? (key.down ? WM_SYSKEYDOWN : WM_SYSKEYUP) : (key.down ? WM_KEYDOWN : WM_KEYUP);
  Post(window, message, static_cast<WParam>(vk), static_cast<LParam>(lParam));
}

// While a window has the focus it is asked, as the desktop asks before the
// screen saver or power-saving starts, whether they may run; a window that
// answers without the default handling keeps the screen awake.
bool g_screenSaverAllowed = true;

void AskAboutScreenSaver(WindowHandle window) {
  g_screenSaverAllowed = false;
  Send(window, WM_SYSCOMMAND, SC_SCREENSAVE, 0);
  const bool saverAllowed = g_screenSaverAllowed;
  g_screenSaverAllowed = false;
  Send(window, WM_SYSCOMMAND, SC_MONITORPOWER, 2);
  const bool powerAllowed = g_screenSaverAllowed;
  pel_hold_screen_awake(saverAllowed && powerAllowed ? 0 : 1);
}

void EnsurePageEvents() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  pel_install_page_events();
}

bool ModeListed(const DisplayMode& mode) {
  // The page can show any size, scaled to the screen; colour is what the
  // browser gives, 8 bits a channel, which 16, 24 and 32-bit modes all get.
  const std::uint32_t fields = mode.dmFields;
  if ((fields & DM_PELSWIDTH) != 0 && (mode.dmPelsWidth == 0 || mode.dmPelsWidth > 8192)) return false;
  if ((fields & DM_PELSHEIGHT) != 0 && (mode.dmPelsHeight == 0 || mode.dmPelsHeight > 8192)) return false;
  if ((fields & DM_BITSPERPEL) != 0 && mode.dmBitsPerPel != 16 && mode.dmBitsPerPel != 24 &&
      mode.dmBitsPerPel != 32) {
    return false;
  }
  return true;
}

}  // namespace

// ---------------------------------------------------- the page's reports ---

extern "C" {

EMSCRIPTEN_KEEPALIVE int pel_web_key(int keyCode, int down, int repeat, int alt) {
  const int vk = VirtualKey(keyCode);
  if (vk == 0 || g_focusWindow == nullptr) return 0;
  PageEvent event{PageEvent::Type::Key};
  event.key = vk;
  event.down = down != 0;
  event.repeat = repeat != 0;
  event.alt = alt != 0;
  PendingEvents().push_back(event);
  return 1;
}

EMSCRIPTEN_KEEPALIVE void pel_web_visibility(int hidden) {
  PendingEvents().push_back(PageEvent{hidden != 0 ? PageEvent::Type::Hidden : PageEvent::Type::Shown});
}

EMSCRIPTEN_KEEPALIVE void pel_web_focus(int focused) {
  PendingEvents().push_back(PageEvent{focused != 0 ? PageEvent::Type::FocusGained : PageEvent::Type::FocusLost});
}

EMSCRIPTEN_KEEPALIVE void pel_web_fullscreen(int fullscreen) {
  if (fullscreen == 0) PendingEvents().push_back(PageEvent{PageEvent::Type::FullscreenLeft});
}

EMSCRIPTEN_KEEPALIVE void pel_web_close(int element) {
  PageEvent event{PageEvent::Type::Close};
  event.element = element;
  PendingEvents().push_back(event);
}

EMSCRIPTEN_KEEPALIVE void pel_web_leave() { PendingEvents().push_back(PageEvent{PageEvent::Type::Leave}); }

}  // extern "C"

namespace web {

void PumpPageEvents() {
  EnsurePageEvents();
  std::vector<PageEvent> events;
  events.swap(PendingEvents());
  for (const PageEvent& event : events) {
    if (event.afterFrame != 0 && web::FramesShown() < event.afterFrame) {
      PendingEvents().push_back(event);
      continue;
    }
    switch (event.type) {
      case PageEvent::Type::Key:
        if (event.afterFrame != 0) {
          if (IsTopLevel(event.window)) PostKey(event.window, event);
        } else if (IsTopLevel(g_focusWindow)) {
          PostKey(g_focusWindow, event);
        }
        break;
      case PageEvent::Type::Hidden:
        for (auto& w : TopLevels()) {
          if (!w->visible) continue;
          Post(w.get(), WM_ACTIVATE, MakeWParam(WA_INACTIVE, 1), 0);
          Post(w.get(), WM_SIZE, SIZE_MINIMIZED, 0);
        }
        break;
      case PageEvent::Type::Shown:
        for (auto& w : TopLevels()) {
          if (!w->visible) continue;
          Post(w.get(), WM_ACTIVATE, MakeWParam(WA_ACTIVE, 0), 0);
          Post(w.get(), WM_SIZE, SIZE_RESTORED, ClientSize(w.get()));
        }
        break;
      case PageEvent::Type::FocusLost:
        if (IsTopLevel(g_focusWindow) && g_focusWindow->focused) {
          g_focusWindow->focused = false;
          Post(g_focusWindow, WM_ACTIVATE, MakeWParam(WA_INACTIVE, pel_page_hidden() ? 1 : 0), 0);
          pel_hold_screen_awake(0);
        }
        break;
      case PageEvent::Type::FocusGained:
        if (IsTopLevel(g_focusWindow) && !g_focusWindow->focused) {
          g_focusWindow->focused = true;
          Post(g_focusWindow, WM_ACTIVATE, MakeWParam(WA_ACTIVE, 0), 0);
          AskAboutScreenSaver(g_focusWindow);
        }
        break;
      case PageEvent::Type::FullscreenLeft:
        // The browser ended the fullscreen itself, on the viewer's Escape
        // (or its own key for it): the fullscreen window gets that press.
        if (g_modeChanged) {
          g_modeChanged = false;
          for (auto& w : TopLevels()) {
            if (!w->fullscreen) continue;
            PageEvent escape{PageEvent::Type::Key};
            escape.key = VK_ESCAPE;
            escape.down = true;
            PostKey(w.get(), escape);
            escape.down = false;
            escape.window = w.get();
            escape.afterFrame = web::FramesShown() + 1;
            PendingEvents().push_back(escape);
          }
        }
        break;
      case PageEvent::Type::Close:
        if (WindowHandle window = FindByElement(event.element)) Post(window, WM_SYSCOMMAND, SC_CLOSE, 0);
        break;
      case PageEvent::Type::Leave:
        for (auto& w : TopLevels()) Post(w.get(), WM_SYSCOMMAND, SC_CLOSE, 0);
        break;
    }
  }
}

}  // namespace web

std::uint16_t RegisterClass(const WindowClass* windowClass) {
  if (windowClass == nullptr || windowClass->className == nullptr || windowClass->windowProc == nullptr) return 0;
  if (FindClass(windowClass->className) != nullptr) return 0;
  Classes().push_back(ClassRecord{*windowClass, windowClass->className});
  return static_cast<std::uint16_t>(0xC000 + Classes().size());
}

bool UnregisterClass(const char* className, InstanceHandle) {
  auto& classes = Classes();
  auto it = std::find_if(classes.begin(), classes.end(),
                         [&](const ClassRecord& r) { return className != nullptr && r.name == className; });
  if (it == classes.end()) return false;
  for (auto& w : TopLevels()) {
    if (w->className == it->name) return false;  // a window of the class still exists
  }
  classes.erase(it);
  return true;
}

WindowHandle CreateWindowEx(std::uint32_t exStyle, const char* className, const char* title, std::uint32_t style,
                            int x, int y, int width, int height, WindowHandle, void*, InstanceHandle, void*) {
  ClassRecord* record = FindClass(className);
  if (record == nullptr) return nullptr;
  EnsurePageEvents();

  auto window = std::make_unique<WindowObject>();
  window->kind = WindowObject::Kind::TopLevel;
  window->className = className;
  window->title = title == nullptr ? "" : title;
  window->style = style;
  window->exStyle = exStyle;
  window->proc = record->windowClass.windowProc;
  window->elementNumber = web::NewElementNumber();

  const Rect insets = FrameInsets(style, exStyle);
  window->clientWidth = std::max(1, width - insets.left - insets.right);
  window->clientHeight = std::max(1, height - insets.top - insets.bottom);
  window->x = x + insets.left;
  window->y = y + insets.top;

  const bool popup = (style & WS_POPUP) != 0 && (style & WS_CAPTION) == 0;
  // A frameless window covering the changed display mode is the fullscreen window.
  window->fullscreen = popup && g_modeChanged &&
                       static_cast<std::uint32_t>(window->clientWidth) == g_fullscreenMode.dmPelsWidth &&
                       static_cast<std::uint32_t>(window->clientHeight) == g_fullscreenMode.dmPelsHeight;
  pel_create_window_element(window->elementNumber, window->title.c_str(), window->clientWidth, window->clientHeight,
                            popup ? 0 : 1, window->fullscreen ? 1 : 0);
  pel_show_cursor(g_cursorCount >= 0 ? 1 : 0);

  if ((record->windowClass.style & CS_OWNDC) != 0) {
    window->ownDC = new DeviceContextObject;
    window->ownDC->window = window.get();
  }
  TopLevels().push_back(std::move(window));
  WindowHandle handle = TopLevels().back().get();
  Send(handle, WM_CREATE, 0, 0);
  return handle;
}

bool DestroyWindow(WindowHandle window) {
  if (!IsTopLevel(window)) return false;
  Send(window, WM_DESTROY, 0, 0);
  web::Queue().ForgetWindow(window);
  pel_remove_window_element(window->elementNumber);
  if (g_focusWindow == window) {
    g_focusWindow = nullptr;
    pel_hold_screen_awake(0);
  }
  delete window->ownDC;
  auto& windows = TopLevels();
  windows.erase(std::remove_if(windows.begin(), windows.end(), [&](const auto& w) { return w.get() == window; }),
                windows.end());
  return true;
}

bool ShowWindow(WindowHandle window, int command) {
  if (!IsTopLevel(window)) return false;
  const bool wasVisible = window->visible;
  if (command == SW_HIDE) {
    pel_show_window_element(window->elementNumber, 0);
    window->visible = false;
    return wasVisible;
  }
  // Minimising and restoring belong to the viewer's browser, not the program.
  if (!wasVisible) {
    pel_show_window_element(window->elementNumber, 1);
    window->visible = true;
    web::SetPageState("show");
    // As on the desktop, showing a new window activates it and reports its
    // client size, before ShowWindow returns.
    g_focusWindow = window;
    window->focused = true;
    Send(window, WM_SHOWWINDOW, 1, 0);
    Send(window, WM_ACTIVATE, MakeWParam(WA_ACTIVE, 0), 0);
    Send(window, WM_SIZE, SIZE_RESTORED, ClientSize(window));
    AskAboutScreenSaver(window);
  }
  return wasVisible;
}

bool SetForegroundWindow(WindowHandle window) { return IsTopLevel(window); }

WindowHandle SetFocus(WindowHandle window) {
  WindowHandle previous = IsTopLevel(g_focusWindow) ? g_focusWindow : nullptr;
  if (IsTopLevel(window)) {
    g_focusWindow = window;
    window->focused = true;
  }
  return previous;
}

bool GetClientRect(WindowHandle window, Rect* rect) {
  if (!IsTopLevel(window) || rect == nullptr) return false;
  *rect = Rect{0, 0, window->clientWidth, window->clientHeight};
  return true;
}

bool GetWindowRect(WindowHandle window, Rect* rect) {
  if (!IsTopLevel(window) || rect == nullptr) return false;
  const Rect insets = FrameInsets(window->style, window->exStyle);
  *rect = Rect{window->x - insets.left, window->y - insets.top, window->x + window->clientWidth + insets.right,
               window->y + window->clientHeight + insets.bottom};
  return true;
}

LResult DefWindowProc(WindowHandle window, std::uint32_t message, WParam wParam, LParam lParam) {
  switch (message) {
    case WM_SYSKEYDOWN:
      if (wParam == static_cast<WParam>(VK_F4) && (lParam & (1 << 29)) != 0) {
        return Send(window, WM_SYSCOMMAND, SC_CLOSE, 0);
      }
      return 0;
    case WM_SYSCOMMAND:
      switch (wParam & 0xFFF0) {
        case SC_CLOSE:
          return Send(window, WM_CLOSE, 0, 0);
        case SC_SCREENSAVE:
        case SC_MONITORPOWER:
          g_screenSaverAllowed = true;
          return 0;
        default:
          return 0;
      }
    case WM_CLOSE:
      DestroyWindow(window);
      return 0;
    default:
      return 0;
  }
}

long ChangeDisplaySettings(const DisplayMode* mode, std::uint32_t flags) {
  if (mode == nullptr) {
    // Back to the desktop's own mode: fullscreen windows leave fullscreen.
    g_modeChanged = false;
    pel_exit_fullscreen();
    for (auto& w : TopLevels()) {
      if (w->fullscreen) pel_set_window_fullscreen(w->elementNumber, 0);
      w->fullscreen = false;
    }
    return DISP_CHANGE_SUCCESSFUL;
  }
  if (!ModeListed(*mode)) return DISP_CHANGE_BADMODE;
  if ((flags & CDS_FULLSCREEN) == 0) return DISP_CHANGE_SUCCESSFUL;
  EnsurePageEvents();
  // The switch is made now, and its outcome is the answer.
  if (pel_request_fullscreen() == 0) {
    g_modeChanged = false;
    return DISP_CHANGE_FAILED;
  }
  // Whatever the fullscreen change reported while it was being made is
  // the switch itself, not the viewer leaving it.
  auto& pending = PendingEvents();
  pending.erase(std::remove_if(pending.begin(), pending.end(),
                               [](const PageEvent& e) { return e.type == PageEvent::Type::FullscreenLeft; }),
                pending.end());
  g_fullscreenMode = *mode;
  g_modeChanged = true;
  return DISP_CHANGE_SUCCESSFUL;
}

int ShowCursor(bool show) {
  g_cursorCount += show ? 1 : -1;
  pel_show_cursor(g_cursorCount >= 0 ? 1 : 0);
  return g_cursorCount;
}

}  // namespace plat
