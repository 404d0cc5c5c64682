// dialog_html.cpp - the browser backend's dialogs for the dialog manager
// (common/dialog_manager.cpp): an HTML dialog in the page's desktop, its font
// measured in the page, every control placed at its own rectangle, and the
// page's clicks, keys and close control passed on. There is no minimise box
// (a page has nowhere to minimise to) and no access keys.
//
// The page's half is page/dialog.js (elements, measuring, the queue of clicks
// and keys); everything the dialog decides is the dialog manager's, in the
// modal loop, which waits for the page's input between the events it takes.
// Depends on emscripten (EM_JS, ASYNCIFY through web::WaitForPageEvent) and
// the queue and page state of web_core.cpp.
#include <emscripten.h>

#include <string>

#include "platform/common/window_driver.h"
#include "platform/web/web_internal.h"

// ---- the page's side (page/dialog.js); every call is a no-op without it.

// clang-format off
EM_JS(int, pel_dialog_available, (), {
  return typeof globalThis.pelDialog === "object" && typeof globalThis.pelModalKeys === "object" ? 1 : 0;
});
EM_JS(void, pel_dialog_base_units, (const char* face, int pointSize, int* x, int* y), {
  const units = globalThis.pelDialog.baseUnits(UTF8ToString(face), pointSize);
  HEAP32[x >> 2] = units.x;
  HEAP32[y >> 2] = units.y;
});
EM_JS(void, pel_dialog_create, (int number, const char* caption, const char* face, int pointSize, int width,
                                int height, int baseX, int baseY), {
  globalThis.pelDialog.create(number, UTF8ToString(caption), UTF8ToString(face), pointSize, width, height,
                              baseX, baseY);
});
EM_JS(void, pel_dialog_add_control, (int dialog, int number, int id, int kind, const char* label, int x, int y,
                                     int width, int height, int isDefault, int enabled, int visible), {
  globalThis.pelDialog.addControl(dialog, number, id, kind, UTF8ToString(label), x, y, width, height,
                                  isDefault !== 0, enabled !== 0, visible !== 0);
});
EM_JS(void, pel_dialog_show, (int number, int x, int y), {
  globalThis.pelDialog.show(number, x, y);
});
EM_JS(void, pel_dialog_set_checked, (int number, int checked), {
  globalThis.pelDialog.setChecked(number, checked !== 0);
});
EM_JS(void, pel_dialog_set_enabled, (int number, int enabled), {
  globalThis.pelDialog.setEnabled(number, enabled !== 0);
});
EM_JS(void, pel_dialog_focus, (int number), {
  globalThis.pelDialog.focus(number);
});
EM_JS(int, pel_dialog_next_event, (int dialog, int* kind, int* target, int* key, int* modifiers), {
  const e = globalThis.pelDialog.nextEvent(dialog);
  if (!e) return 0;
  HEAP32[kind >> 2] = e.kind;
  HEAP32[target >> 2] = e.target;
  HEAP32[key >> 2] = e.key;
  HEAP32[modifiers >> 2] = e.modifiers;
  return 1;
});
EM_JS(void, pel_dialog_destroy, (int number), {
  globalThis.pelDialog.destroy(number);
});
// clang-format on

namespace plat {
namespace {

// What page/dialog.js queues: its numbers are the ones below.
enum EventKind { kEventClick = 1, kEventKey = 2, kEventClose = 3 };
enum EventKey { kKeyEnter = 1, kKeyEscape = 2, kKeyTab = 3, kKeyBack = 4, kKeyForward = 5 };
enum Modifier { kModShift = 1, kModOther = 2 };
// The kinds of control page/dialog.js makes.
enum ControlKind { kPushButton = 1, kCheckBox = 2, kRadioButton = 3, kGroupBox = 4, kStatic = 5 };

// The dialog being made: its font, between measuring and making.
std::string g_face;
int g_pointSize = 8;
DialogBaseUnits g_base;

WindowHandle ControlOfElement(WindowHandle dialog, int elementNumber) {
  if (elementNumber == 0) return nullptr;
  for (WindowHandle control : dialog->controls) {
    if (control->elementNumber == elementNumber) return control;
  }
  return nullptr;
}

int KindOf(WindowHandle control) {
  if (control->className == "Static") return kStatic;
  switch (control->style & BS_TYPEMASK) {
    case BS_AUTOCHECKBOX: return kCheckBox;
    case BS_AUTORADIOBUTTON: return kRadioButton;
    case BS_GROUPBOX: return kGroupBox;
    default: return kPushButton;
  }
}

void OnKey(WindowHandle dialog, int key, int focusedElement, int modifiers) {
  const bool shift = (modifiers & kModShift) != 0;
  const bool other = (modifiers & kModOther) != 0;
  WindowHandle focus = ControlOfElement(dialog, focusedElement);
  switch (key) {
    case kKeyTab:
      if (!other) dlg::KeyPressed(dialog, dlg::Key::Tab, shift, focus);
      break;
    case kKeyBack:
    case kKeyForward:
      if (!other && !shift) dlg::KeyPressed(dialog, key == kKeyBack ? dlg::Key::Back : dlg::Key::Forward, false, focus);
      break;
    case kKeyEscape:
      dlg::KeyPressed(dialog, dlg::Key::Escape, false, focus);
      break;
    case kKeyEnter:
      dlg::KeyPressed(dialog, dlg::Key::Enter, false, focus);
      break;
    default:
      break;
  }
}

// A wait for the page's input ends at the latest after this, so that a quit
// posted from elsewhere is seen.
constexpr std::uint32_t kLongestWaitMs = 250;

// ------------------------------------------------------------ the driver ---

bool MeasureDialogFont(WindowHandle dialog, const char* face, int pointSize, DialogBaseUnits* units) {
  if (pel_dialog_available() == 0) return false;
  dialog->elementNumber = web::NewElementNumber();
  g_face = face != nullptr ? face : "";
  g_pointSize = pointSize;
  pel_dialog_base_units(g_face.c_str(), pointSize, &units->x, &units->y);
  g_base = *units;
  return true;
}

void CreateDialog(WindowHandle dialog, WindowHandle defaultButton) {
  pel_dialog_create(dialog->elementNumber, dialog->title.c_str(), g_face.c_str(), g_pointSize, dialog->client.right,
                    dialog->client.bottom, g_base.x, g_base.y);
  for (WindowHandle control : dialog->controls) {
    control->elementNumber = web::NewElementNumber();
    const Rect& r = control->client;
    pel_dialog_add_control(dialog->elementNumber, control->elementNumber, control->controlId, KindOf(control),
                           control->title.c_str(), r.left, r.top, r.right - r.left, r.bottom - r.top,
                           control == defaultButton ? 1 : 0, control->enabled ? 1 : 0, control->visible ? 1 : 0);
  }
}

// Shown at the template's place, moved as little as needed to stay whole in
// the desktop.
void ShowDialog(WindowHandle dialog, int x, int y, WindowHandle focus) {
  pel_dialog_show(dialog->elementNumber, x, y);
  if (focus != nullptr) pel_dialog_focus(focus->elementNumber);
  web::SetPageState("dialog");
}

void DestroyDialog(WindowHandle dialog) {
  pel_dialog_destroy(dialog->elementNumber);
  dialog->elementNumber = 0;
  for (WindowHandle control : dialog->controls) control->elementNumber = 0;
}

void UpdateControl(WindowHandle control) {
  if (control->elementNumber == 0) return;
  const std::uint32_t type = control->style & BS_TYPEMASK;
  if (control->className == "Button" && (type == BS_AUTOCHECKBOX || type == BS_AUTORADIOBUTTON)) {
    pel_dialog_set_checked(control->elementNumber, control->check != BST_UNCHECKED ? 1 : 0);
  }
  pel_dialog_set_enabled(control->elementNumber, control->enabled ? 1 : 0);
}

void FocusControl(WindowHandle control) {
  if (control->elementNumber != 0) pel_dialog_focus(control->elementNumber);
}

}  // namespace

namespace web {

extern const DialogDriver kPageDialogs{MeasureDialogFont, CreateDialog, ShowDialog,
                                       DestroyDialog,     UpdateControl, FocusControl};

}  // namespace web

// Takes what the page queued for this dialog, in order, until the dialog ends
// or the program is asked to quit; then waits for more (the page wakes the
// wait with each click or key it queues).
bool driver::RunDialog(WindowHandle dialog) {
  int kind = 0;
  int target = 0;
  int key = 0;
  int modifiers = 0;
  while (dlg::Running(dialog) &&
         pel_dialog_next_event(dialog->elementNumber, &kind, &target, &key, &modifiers) != 0) {
    switch (kind) {
      case kEventClick:
        if (WindowHandle control = ControlOfElement(dialog, target)) dlg::Clicked(control);
        break;
      case kEventKey:
        OnKey(dialog, key, target, modifiers);
        break;
      case kEventClose:
        dlg::CloseBox(dialog);
        break;
      default:
        break;
    }
  }
  if (dlg::Running(dialog)) web::WaitForPageEvent(kLongestWaitMs);
  return true;
}

}  // namespace plat
