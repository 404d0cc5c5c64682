// web_windows.cpp - the browser backend's driver of the window manager
// (common/window_driver.h): top-level windows in the page, the page's input
// turned into the manager's calls, display-mode changes, the cursor and the
// screen kept awake.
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
#include <vector>

#include "platform/common/window_driver.h"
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

// ------------------------------------------------------------- windows ---

// Whether the desktop element is fullscreen for a display mode the program set.
bool g_fullscreenShown = false;

WindowHandle FindByElement(int number) {
  for (const auto& w : wm::AllWindows()) {
    if (wm::IsTopLevel(w.get()) && w->elementNumber == number) return w.get();
  }
  return nullptr;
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
  wm::KeyPressed(window, key.key, key.down, key.repeat, key.alt);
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
  if (vk == 0 || wm::FocusWindow() == nullptr) return 0;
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
          PostKey(event.window, event);
        } else if (WindowHandle focus = wm::FocusWindow()) {
          PostKey(focus, event);
        }
        break;
      case PageEvent::Type::Hidden:
      case PageEvent::Type::Shown:
        for (const auto& w : wm::AllWindows()) {
          if (!wm::IsTopLevel(w.get()) || !w->visible) continue;
          if (event.type == PageEvent::Type::Hidden) {
            wm::SurfaceMinimised(w.get());
          } else {
            wm::SurfaceRestored(w.get());
          }
        }
        break;
      case PageEvent::Type::FocusLost:
        wm::FocusLost(wm::FocusWindow(), pel_page_hidden() != 0);
        break;
      case PageEvent::Type::FocusGained:
        wm::FocusGained(wm::FocusWindow());
        break;
      case PageEvent::Type::FullscreenLeft:
        // The browser ended the fullscreen itself, on the viewer's Escape
        // (or its own key for it): the fullscreen window gets that press.
        if (g_fullscreenShown) {
          g_fullscreenShown = false;
          for (const auto& w : wm::AllWindows()) {
            if (!wm::IsTopLevel(w.get()) || !w->fullscreen) continue;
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
        if (WindowHandle window = FindByElement(event.element)) wm::SurfaceClosed(window);
        break;
      case PageEvent::Type::Leave:
        for (const auto& w : wm::AllWindows()) wm::SurfaceClosed(w.get());
        break;
    }
  }
}

}  // namespace web

// ------------------------------------------------------------- the driver ---

namespace {

bool CreateSurface(WindowHandle window) {
  EnsurePageEvents();
  window->elementNumber = web::NewElementNumber();
  const bool popup = (window->style & WS_POPUP) != 0 && (window->style & WS_CAPTION) == 0;
  pel_create_window_element(window->elementNumber, window->title.c_str(), window->client.right - window->client.left,
                            window->client.bottom - window->client.top, popup ? 0 : 1, window->fullscreen ? 1 : 0);
  return true;
}

void DestroySurface(WindowHandle window) { pel_remove_window_element(window->elementNumber); }

// Minimising and restoring belong to the viewer's browser, not the program.
// A window shown has the page's focus at once: there is no other window.
bool ShowSurface(WindowHandle window, int command) {
  if (command == SW_HIDE) {
    pel_show_window_element(window->elementNumber, 0);
    return false;
  }
  if (window->visible) return false;
  pel_show_window_element(window->elementNumber, 1);
  web::SetPageState("show");
  return true;
}

void LeaveFullscreen(WindowHandle window) { pel_set_window_fullscreen(window->elementNumber, 0); }

}  // namespace

long driver::ChangeDisplayMode(const DisplayMode* mode, bool set) {
  if (mode == nullptr) {
    g_fullscreenShown = false;
    pel_exit_fullscreen();
    return DISP_CHANGE_SUCCESSFUL;
  }
  if (!ModeListed(*mode)) return DISP_CHANGE_BADMODE;
  if (!set) return DISP_CHANGE_SUCCESSFUL;
  EnsurePageEvents();
  if (pel_request_fullscreen() == 0) {
    g_fullscreenShown = false;
    return DISP_CHANGE_FAILED;
  }
  // Whatever the fullscreen change reported while it was being made is
  // the switch itself, not the viewer leaving it.
  auto& pending = PendingEvents();
  pending.erase(std::remove_if(pending.begin(), pending.end(),
                               [](const PageEvent& e) { return e.type == PageEvent::Type::FullscreenLeft; }),
                pending.end());
  g_fullscreenShown = true;
  return DISP_CHANGE_SUCCESSFUL;
}

namespace {

void ShowPointer(bool show) { pel_show_cursor(show ? 1 : 0); }
void HoldScreenAwake(bool hold) { pel_hold_screen_awake(hold ? 1 : 0); }

}  // namespace

void FillDriver(WindowDriver& d) {
  d.createSurface = CreateSurface;
  d.destroySurface = DestroySurface;
  d.showSurface = ShowSurface;
  d.leaveFullscreen = LeaveFullscreen;
  d.showPointer = ShowPointer;
  d.holdScreenAwake = HoldScreenAwake;
  d.pumpEvents = web::PumpPageEvents;
  d.dialogs = &web::kPageDialogs;
}

}  // namespace plat
