// dialog_html.cpp - modal dialogs of the browser backend: an HTML dialog in the
// page's desktop built from the program's dialog templates, and the calls that
// work on its buttons.
//
// Dialog units become pixels from the dialog font's average character width
// and height measured in the page, as the desktop the templates were made for
// does; every control is placed at its own rectangle. Buttons behave like that
// desktop's: setting a check mark sends nothing, a click on a checked radio
// button notifies again, Enter presses the focused push button or else the
// default one, Escape and the close box cancel. The keyboard moves as there
// too: Tab and Shift+Tab only between the controls marked as tab stops, in
// template order; the arrow keys within the focused control's group (WS_GROUP
// to WS_GROUP), checking an automatic radio button they reach. There is no
// minimise box (a page has nowhere to minimise to) and no access keys.
//
// The page's half is page/dialog.js (elements, measuring, the queue of clicks
// and keys); everything the dialog decides is decided here, in the modal
// loop, which waits for the page's input between the events it takes.
// Depends on emscripten (EM_JS, ASYNCIFY through web::WaitForPageEvent) and
// the queue and page state of web_core.cpp.
#include <emscripten.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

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

// Dialogs and their controls are kept after they close, so a stale handle
// reaches an object whose element is gone (element number 0) instead of freed
// memory.
std::vector<std::unique_ptr<WindowObject>>& Objects() {
  static std::vector<std::unique_ptr<WindowObject>> objects;
  return objects;
}

WindowHandle NewObject(WindowObject::Kind kind) {
  Objects().push_back(std::make_unique<WindowObject>());
  Objects().back()->kind = kind;
  Objects().back()->elementNumber = web::NewElementNumber();
  return Objects().back().get();
}

std::uint32_t ButtonType(WindowHandle control) { return control->style & BS_TYPEMASK; }

bool IsButton(WindowHandle control) { return control->className == "Button"; }

bool IsToggle(WindowHandle control) {
  return IsButton(control) && (ButtonType(control) == BS_AUTOCHECKBOX || ButtonType(control) == BS_AUTORADIOBUTTON);
}

bool IsPushButton(WindowHandle control) {
  return IsButton(control) && (ButtonType(control) == BS_PUSHBUTTON || ButtonType(control) == BS_DEFPUSHBUTTON);
}

bool IsLiveDialog(WindowHandle dialog) {
  return dialog != nullptr && dialog->kind == WindowObject::Kind::Dialog && dialog->elementNumber != 0;
}

bool Running(WindowHandle dialog) { return IsLiveDialog(dialog) && !dialog->dialogEnded; }

WindowHandle FindControl(WindowHandle dialog, int id) {
  if (!IsLiveDialog(dialog)) return nullptr;
  for (WindowHandle control : dialog->controls) {
    if (control->controlId == id) return control;
  }
  return nullptr;
}

int IndexOfElement(WindowHandle dialog, int elementNumber) {
  if (elementNumber == 0) return -1;
  for (std::size_t i = 0; i < dialog->controls.size(); ++i) {
    if (dialog->controls[i]->elementNumber == elementNumber) return static_cast<int>(i);
  }
  return -1;
}

bool Send(WindowHandle dialog, std::uint32_t message, WParam wParam, LParam lParam) {
  return dialog->dialogProc(dialog, message, wParam, lParam);
}

void Notify(WindowHandle dialog, WindowHandle control) {
  Send(dialog, WM_COMMAND, MakeWParam(static_cast<std::uint16_t>(control->controlId), BN_CLICKED),
       reinterpret_cast<LParam>(control));
}

void SetChecked(WindowHandle control, bool checked) {
  control->check = checked ? BST_CHECKED : BST_UNCHECKED;
  if (control->elementNumber != 0) pel_dialog_set_checked(control->elementNumber, checked ? 1 : 0);
}

// The group of the control at `index`: from the control that starts it
// (WS_GROUP) up to the next one that starts another, [first, end).
void GroupOf(WindowHandle dialog, int index, int* first, int* end) {
  const auto& controls = dialog->controls;
  const int count = static_cast<int>(controls.size());
  *first = index;
  while (*first > 0 && (controls[static_cast<std::size_t>(*first)]->style & WS_GROUP) == 0) --*first;
  *end = index + 1;
  while (*end < count && (controls[static_cast<std::size_t>(*end)]->style & WS_GROUP) == 0) ++*end;
}

// A click, as the automatic buttons take it: a check box turns its mark over,
// a radio button takes the mark from the others of its group (and keeps it
// when it had it); then the procedure hears of it.
void Click(WindowHandle dialog, WindowHandle control) {
  if (!Running(dialog) || !control->enabled || !control->visible || !IsButton(control) ||
      ButtonType(control) == BS_GROUPBOX)
    return;
  if (ButtonType(control) == BS_AUTOCHECKBOX) {
    SetChecked(control, !control->check);
  } else if (ButtonType(control) == BS_AUTORADIOBUTTON) {
    const auto& controls = dialog->controls;
    int first = 0;
    int end = 0;
    GroupOf(dialog, IndexOfElement(dialog, control->elementNumber), &first, &end);
    for (int i = first; i < end; ++i) {
      WindowHandle other = controls[static_cast<std::size_t>(i)];
      if (other != control && ButtonType(other) == BS_AUTORADIOBUTTON && other->check) SetChecked(other, false);
    }
    if (!control->check) SetChecked(control, true);
  }
  Notify(dialog, control);
}

void Cancel(WindowHandle dialog) {
  WindowHandle cancel = FindControl(dialog, IDCANCEL);
  if (cancel != nullptr && !cancel->enabled) return;
  Send(dialog, WM_COMMAND, MakeWParam(static_cast<std::uint16_t>(IDCANCEL), BN_CLICKED),
       reinterpret_cast<LParam>(cancel));
}

// Controls the keyboard can move to: shown and enabled buttons, boxes and
// radio buttons (not frames or labels).
bool TakesFocus(WindowHandle control) {
  return IsButton(control) && ButtonType(control) != BS_GROUPBOX && control->visible && control->enabled;
}

void MoveFocusTo(WindowHandle control) { pel_dialog_focus(control->elementNumber); }

// Tab: the next tab stop after the focused control in template order (the
// first one when nothing has the focus), round the end.
void MoveByTab(WindowHandle dialog, int from, bool backwards) {
  const int count = static_cast<int>(dialog->controls.size());
  for (int step = 1; step <= count; ++step) {
    int i = 0;
    if (from < 0) {
      i = backwards ? count - step : step - 1;
    } else {
      i = ((backwards ? from - step : from + step) % count + count) % count;
    }
    WindowHandle control = dialog->controls[static_cast<std::size_t>(i)];
    if (TakesFocus(control) && (control->style & WS_TABSTOP) != 0) {
      MoveFocusTo(control);
      return;
    }
  }
}

// Arrow keys: the previous or next control of the focused control's group,
// round its ends. An automatic radio button reached so is checked and
// notifies, as a click on it would.
void MoveInGroup(WindowHandle dialog, int from, bool backwards) {
  if (from < 0) return;
  int first = 0;
  int end = 0;
  GroupOf(dialog, from, &first, &end);
  const int size = end - first;
  for (int step = 1; step < size; ++step) {
    const int offset = ((from - first + (backwards ? -step : step)) % size + size) % size;
    WindowHandle control = dialog->controls[static_cast<std::size_t>(first + offset)];
    if (!TakesFocus(control)) continue;
    MoveFocusTo(control);
    if (ButtonType(control) == BS_AUTORADIOBUTTON) Click(dialog, control);
    return;
  }
}

WindowHandle DefaultButton(WindowHandle dialog) {
  for (WindowHandle control : dialog->controls) {
    if (IsButton(control) && ButtonType(control) == BS_DEFPUSHBUTTON) return control;
  }
  WindowHandle ok = FindControl(dialog, IDOK);
  return ok != nullptr && IsPushButton(ok) ? ok : nullptr;
}

void OnKey(WindowHandle dialog, int key, int focusedElement, int modifiers) {
  const int from = IndexOfElement(dialog, focusedElement);
  const bool shift = (modifiers & kModShift) != 0;
  const bool other = (modifiers & kModOther) != 0;
  switch (key) {
    case kKeyTab:
      if (!other) MoveByTab(dialog, from, shift);
      return;
    case kKeyBack:
    case kKeyForward:
      if (!other && !shift) MoveInGroup(dialog, from, key == kKeyBack);
      return;
    case kKeyEscape:
      Cancel(dialog);
      return;
    case kKeyEnter: {
      // The push button that has the focus, else the default one.
      WindowHandle target = from >= 0 ? dialog->controls[static_cast<std::size_t>(from)] : nullptr;
      if (target == nullptr || !IsPushButton(target)) target = DefaultButton(dialog);
      if (target != nullptr) Click(dialog, target);
      return;
    }
    default:
      return;
  }
}

// A wait for the page's input ends at the latest after this, so that a quit
// posted from elsewhere is seen.
constexpr std::uint32_t kLongestWaitMs = 250;

// Takes what the page queued for this dialog, in order, until the dialog ends
// or the program is asked to quit.
void HandleEvents(WindowHandle dialog) {
  int kind = 0;
  int target = 0;
  int key = 0;
  int modifiers = 0;
  while (Running(dialog) && !web::Queue().QuitPending() &&
         pel_dialog_next_event(dialog->elementNumber, &kind, &target, &key, &modifiers) != 0) {
    switch (kind) {
      case kEventClick: {
        const int index = IndexOfElement(dialog, target);
        if (index >= 0) Click(dialog, dialog->controls[static_cast<std::size_t>(index)]);
        break;
      }
      case kEventKey:
        OnKey(dialog, key, target, modifiers);
        break;
      case kEventClose:
        // The desktop's dialogs take a close request as Cancel unless the
        // procedure handles WM_CLOSE itself.
        if (!Send(dialog, WM_CLOSE, 0, 0) && Running(dialog)) Cancel(dialog);
        break;
      default:
        break;
    }
  }
}

int KindOf(const DialogControl& item) {
  if (item.controlClass == ControlClass::Static) return kStatic;
  switch (item.style & BS_TYPEMASK) {
    case BS_AUTOCHECKBOX: return kCheckBox;
    case BS_AUTORADIOBUTTON: return kRadioButton;
    case BS_GROUPBOX: return kGroupBox;
    default: return kPushButton;
  }
}

int ToPixels(int dialogUnits, int base, int divisor) {
  // Rounded to the nearest pixel, as the desktop's MulDiv does.
  const long long product = static_cast<long long>(dialogUnits) * base;
  const long long half = divisor / 2;
  return static_cast<int>(product >= 0 ? (product + half) / divisor : (product - half) / divisor);
}

}  // namespace

std::intptr_t DialogBoxParam(InstanceHandle, int resourceId, WindowHandle, DialogProc proc, LParam initParam) {
  const DialogTemplate* dialogTemplate = FindDialogResource(resourceId);
  if (dialogTemplate == nullptr || proc == nullptr || pel_dialog_available() == 0) return -1;

  const bool ownFont = (dialogTemplate->style & DS_SETFONT) != 0;
  const char* face = ownFont && dialogTemplate->fontFace != nullptr ? dialogTemplate->fontFace : "";
  const int pointSize = ownFont && dialogTemplate->pointSize > 0 ? dialogTemplate->pointSize : 8;
  int baseX = 0;
  int baseY = 0;
  pel_dialog_base_units(face, pointSize, &baseX, &baseY);
  auto px = [&](int du) { return ToPixels(du, baseX, 4); };
  auto py = [&](int du) { return ToPixels(du, baseY, 8); };

  WindowHandle dialog = NewObject(WindowObject::Kind::Dialog);
  dialog->className = "Dialog";
  dialog->title = dialogTemplate->caption != nullptr ? dialogTemplate->caption : "";
  dialog->style = dialogTemplate->style;
  dialog->exStyle = dialogTemplate->exStyle;
  dialog->dialogProc = proc;
  pel_dialog_create(dialog->elementNumber, dialog->title.c_str(), face, pointSize, px(dialogTemplate->width),
                    py(dialogTemplate->height), baseX, baseY);

  bool hasDefault = false;
  WindowHandle firstTabStop = nullptr;
  for (int i = 0; i < dialogTemplate->controlCount; ++i) {
    const DialogControl& item = dialogTemplate->controls[i];
    WindowHandle control = NewObject(WindowObject::Kind::Control);
    control->className = item.controlClass == ControlClass::Button ? "Button" : "Static";
    control->title = item.label != nullptr ? item.label : "";
    control->style = item.style;
    control->controlId = item.id;
    control->parent = dialog;
    control->enabled = (item.style & WS_DISABLED) == 0;
    control->visible = (item.style & WS_VISIBLE) != 0;
    dialog->controls.push_back(control);

    // One default button: the first marked so (the page draws it so).
    const bool isDefault = !hasDefault && IsButton(control) && ButtonType(control) == BS_DEFPUSHBUTTON;
    hasDefault = hasDefault || isDefault;
    pel_dialog_add_control(dialog->elementNumber, control->elementNumber, item.id, KindOf(item),
                           control->title.c_str(), px(item.x), py(item.y), px(item.width), py(item.height),
                           isDefault ? 1 : 0, control->enabled ? 1 : 0, control->visible ? 1 : 0);
    if (firstTabStop == nullptr && TakesFocus(control) && (item.style & WS_TABSTOP) != 0) firstTabStop = control;
  }

  const bool setFocus = Send(dialog, WM_INITDIALOG, reinterpret_cast<WParam>(firstTabStop), initParam);

  // The dialog shows even when its template does not say visible, at the
  // template's place, moved as little as needed to stay whole in the desktop.
  dialog->visible = true;
  pel_dialog_show(dialog->elementNumber, px(dialogTemplate->x), py(dialogTemplate->y));
  if (setFocus && firstTabStop != nullptr) MoveFocusTo(firstTabStop);

  web::SetPageState("dialog");
  for (;;) {
    HandleEvents(dialog);
    if (!Running(dialog) || web::Queue().QuitPending()) break;
    // The page wakes the wait with each click or key it queues.
    web::WaitForPageEvent(kLongestWaitMs);
  }

  const std::intptr_t result = dialog->dialogEnded ? dialog->dialogResult : 0;
  pel_dialog_destroy(dialog->elementNumber);
  dialog->elementNumber = 0;
  dialog->visible = false;
  for (WindowHandle control : dialog->controls) {
    control->elementNumber = 0;
    control->visible = false;
  }
  return result;
}

bool EndDialog(WindowHandle dialog, std::intptr_t result) {
  if (!IsLiveDialog(dialog)) return false;
  if (!dialog->dialogEnded) {
    dialog->dialogEnded = true;
    dialog->dialogResult = result;
  }
  return true;
}

bool CheckDlgButton(WindowHandle dialog, int id, std::uint32_t check) {
  WindowHandle control = FindControl(dialog, id);
  if (control == nullptr) return false;
  if (!IsToggle(control)) return true;  // push buttons, frames: nothing to mark
  SetChecked(control, check != BST_UNCHECKED);
  return true;
}

std::uint32_t IsDlgButtonChecked(WindowHandle dialog, int id) {
  WindowHandle control = FindControl(dialog, id);
  if (control == nullptr || !IsToggle(control)) return BST_UNCHECKED;
  return control->check ? BST_CHECKED : BST_UNCHECKED;
}

WindowHandle GetDlgItem(WindowHandle dialog, int id) { return FindControl(dialog, id); }

bool EnableWindow(WindowHandle window, bool enable) {
  if (window == nullptr) return false;
  const bool wasDisabled = !window->enabled;
  window->enabled = enable;
  if (window->kind == WindowObject::Kind::Control && window->elementNumber != 0)
    pel_dialog_set_enabled(window->elementNumber, enable ? 1 : 0);
  return wasDisabled;
}

bool IsWindowEnabled(WindowHandle window) { return window != nullptr && window->enabled; }

}  // namespace plat
