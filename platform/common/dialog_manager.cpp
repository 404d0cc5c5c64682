// dialog_manager.cpp - modal dialogs made from the program's templates, with
// the desktop's rules for their buttons: dialog units become pixels from the
// dialog font's average character width and height; setting a check mark
// sends nothing; a click on a checked radio button notifies again; Enter
// presses the focused push button, else the default one (IDOK when none is
// marked); Escape and the close box cancel. The keyboard moves as there too:
// Tab and Shift+Tab only between the controls marked as tab stops, in
// template order; the arrow keys within the focused control's group (WS_GROUP
// to WS_GROUP), checking an automatic radio button they reach. The dialog's
// look and its input are the driver's (window_driver.h).
#include <memory>
#include <string>

#include "platform/common/call_watch.h"
#include "platform/common/window_driver.h"

namespace plat {
namespace {

using common::CallFails;

// The driver's dialogs; without any, a dialog is nothing but its objects.
const DialogDriver& Dialogs() {
  static const DialogDriver none;
  return Driver().dialogs != nullptr ? *Driver().dialogs : none;
}

std::uint32_t ButtonType(WindowHandle control) { return control->style & BS_TYPEMASK; }
bool IsButton(WindowHandle control) { return control->className == "Button"; }
bool IsToggle(WindowHandle control) {
  return IsButton(control) && (ButtonType(control) == BS_AUTOCHECKBOX || ButtonType(control) == BS_AUTORADIOBUTTON);
}
bool IsPushButton(WindowHandle control) {
  return IsButton(control) && (ButtonType(control) == BS_PUSHBUTTON || ButtonType(control) == BS_DEFPUSHBUTTON);
}
bool IsDialog(WindowHandle window) { return wm::Alive(window) && window->kind == WindowObject::Kind::Dialog; }

// Controls the keyboard can move to: shown and enabled buttons, boxes and
// radio buttons (not frames or labels).
bool TakesFocus(WindowHandle control) {
  return IsButton(control) && ButtonType(control) != BS_GROUPBOX && control->visible && control->enabled;
}

WindowHandle FindControl(WindowHandle dialog, int id) {
  if (!IsDialog(dialog)) return nullptr;
  for (WindowHandle control : dialog->controls) {
    if (control->controlId == id) return control;
  }
  return nullptr;
}

int IndexOf(WindowHandle dialog, WindowHandle control) {
  if (control == nullptr) return -1;
  for (std::size_t i = 0; i < dialog->controls.size(); ++i) {
    if (dialog->controls[i] == control) return static_cast<int>(i);
  }
  return -1;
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

bool SendToDialog(WindowHandle dialog, std::uint32_t message, WParam wParam, LParam lParam) {
  return dialog->dialogProc(dialog, message, wParam, lParam) != 0;
}

void Notify(WindowHandle dialog, int id, WindowHandle control) {
  SendToDialog(dialog, WM_COMMAND, MakeWParam(static_cast<std::uint16_t>(id), BN_CLICKED),
               reinterpret_cast<LParam>(control));
}

void SetCheck(WindowHandle control, std::uint32_t check) {
  if (control->check == check) return;
  control->check = check;
  if (Dialogs().updateControl != nullptr) Dialogs().updateControl(control);
}

void Cancel(WindowHandle dialog) {
  WindowHandle cancel = FindControl(dialog, IDCANCEL);
  if (cancel != nullptr && !cancel->enabled) return;
  Notify(dialog, IDCANCEL, cancel);
}

void FocusOn(WindowHandle control) {
  if (Dialogs().focusControl != nullptr) Dialogs().focusControl(control);
}

// Tab: the next tab stop after the focused control in template order (the
// first one when nothing has the focus), round the end.
void MoveByTab(WindowHandle dialog, bool backwards, WindowHandle focus) {
  const int count = static_cast<int>(dialog->controls.size());
  const int from = IndexOf(dialog, focus);
  for (int step = 1; step <= count; ++step) {
    int i = 0;
    if (from < 0) {
      i = backwards ? count - step : step - 1;
    } else {
      i = ((backwards ? from - step : from + step) % count + count) % count;
    }
    WindowHandle control = dialog->controls[static_cast<std::size_t>(i)];
    if (TakesFocus(control) && (control->style & WS_TABSTOP) != 0) {
      FocusOn(control);
      return;
    }
  }
}

// Arrow keys: the previous or next control of the focused control's group,
// round its ends. An automatic radio button reached so is checked and
// notifies, as a click on it would.
void MoveInGroup(WindowHandle dialog, bool backwards, WindowHandle focus) {
  const int from = IndexOf(dialog, focus);
  if (from < 0) return;
  int first = 0;
  int end = 0;
  GroupOf(dialog, from, &first, &end);
  const int size = end - first;
  for (int step = 1; step < size; ++step) {
    const int offset = ((from - first + (backwards ? -step : step)) % size + size) % size;
    WindowHandle control = dialog->controls[static_cast<std::size_t>(first + offset)];
    if (!TakesFocus(control)) continue;
    FocusOn(control);
    if (ButtonType(control) == BS_AUTORADIOBUTTON) dlg::Clicked(control);
    return;
  }
}

// The push button Enter presses when no push button has the focus: the first
// one marked as the default, else IDOK when that is a push button.
WindowHandle DefaultButton(WindowHandle dialog) {
  for (WindowHandle control : dialog->controls) {
    if (IsButton(control) && ButtonType(control) == BS_DEFPUSHBUTTON) return control;
  }
  WindowHandle ok = FindControl(dialog, IDOK);
  return ok != nullptr && IsPushButton(ok) ? ok : nullptr;
}

void PressEnter(WindowHandle dialog, WindowHandle focus) {
  WindowHandle target = focus;
  if (target == nullptr || !IsPushButton(target)) target = DefaultButton(dialog);
  if (target == nullptr) {
    // No default button: the desktop sends IDOK all the same.
    WindowHandle ok = FindControl(dialog, IDOK);
    if (ok != nullptr && !ok->enabled) return;
    Notify(dialog, IDOK, ok);
    return;
  }
  if (target->enabled) Notify(dialog, target->controlId, target);
}

int ToPixels(int dialogUnits, int base, int divisor) {
  // Rounded to the nearest pixel, as the desktop's MulDiv does.
  const long long product = static_cast<long long>(dialogUnits) * base;
  const long long half = divisor / 2;
  return static_cast<int>(product >= 0 ? (product + half) / divisor : (product - half) / divisor);
}

WindowHandle NewObject(WindowObject::Kind kind, WindowHandle parent) {
  auto window = std::make_unique<WindowObject>();
  window->kind = kind;
  window->parent = parent;
  return wm::AdoptWindow(std::move(window));
}

// A window as recorded: its control id; a dialog is left out.
std::string IdOf(WindowHandle window) {
  if (window == nullptr) return "null";
  if (window->kind == WindowObject::Kind::Dialog) return "dialog";
  return std::to_string(window->controlId);
}

void EndObjects(WindowHandle dialog) {
  dialog->destroyed = true;
  dialog->visible = false;
  for (WindowHandle control : dialog->controls) {
    control->destroyed = true;
    control->visible = false;
  }
}

}  // namespace

// ------------------------------------------------- what the driver reports ---

namespace dlg {

bool Running(WindowHandle dialog) { return IsDialog(dialog) && !dialog->dialogEnded && !wm::Queue().QuitPending(); }

bool Clicked(WindowHandle control) {
  if (!wm::Alive(control) || control->kind != WindowObject::Kind::Control) return false;
  WindowHandle dialog = control->parent;
  if (!Running(dialog) || !control->enabled || !control->visible || !IsButton(control) ||
      ButtonType(control) == BS_GROUPBOX)
    return false;
  if (ButtonType(control) == BS_AUTOCHECKBOX) {
    SetCheck(control, control->check == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED);
  } else if (ButtonType(control) == BS_AUTORADIOBUTTON) {
    int first = 0;
    int end = 0;
    GroupOf(dialog, IndexOf(dialog, control), &first, &end);
    for (int i = first; i < end; ++i) {
      WindowHandle other = dialog->controls[static_cast<std::size_t>(i)];
      if (other != control && IsButton(other) && ButtonType(other) == BS_AUTORADIOBUTTON) SetCheck(other, BST_UNCHECKED);
    }
    SetCheck(control, BST_CHECKED);
  }
  Notify(dialog, control->controlId, control);
  return true;
}

void KeyPressed(WindowHandle dialog, Key key, bool shift, WindowHandle focus) {
  if (!Running(dialog)) return;
  switch (key) {
    case Key::Tab:
      MoveByTab(dialog, shift, focus);
      return;
    case Key::Back:
    case Key::Forward:
      if (!shift) MoveInGroup(dialog, key == Key::Back, focus);
      return;
    case Key::Escape:
      Cancel(dialog);
      return;
    case Key::Enter:
      PressEnter(dialog, focus);
      return;
  }
}

WindowHandle Control(WindowHandle dialog, int id) { return FindControl(dialog, id); }

void CloseBox(WindowHandle dialog) {
  if (!Running(dialog)) return;
  // The desktop's dialogs take a close request as Cancel unless the
  // procedure handles WM_CLOSE itself.
  if (SendToDialog(dialog, WM_CLOSE, 0, 0)) return;
  if (Running(dialog)) Cancel(dialog);
}

}  // namespace dlg

// ----------------------------------------------------------- dialog calls ---

std::intptr_t DialogBoxParam(InstanceHandle, int resourceId, WindowHandle, DialogProc proc, LParam initParam) {
  if (Driver().dialogRequested != nullptr) Driver().dialogRequested(resourceId);
  const DialogDriver& driver = Dialogs();
  if (CallFails("DialogBoxParam", [&] { return std::to_string(resourceId) + ", " + std::to_string(initParam); }))
    return -1;
  const DialogTemplate* dialogTemplate = FindDialogResource(resourceId);
  if (dialogTemplate == nullptr || proc == nullptr) return -1;

  WindowHandle dialog = NewObject(WindowObject::Kind::Dialog, nullptr);
  dialog->className = "Dialog";
  dialog->title = dialogTemplate->caption != nullptr ? dialogTemplate->caption : "";
  dialog->style = dialogTemplate->style;
  dialog->exStyle = dialogTemplate->exStyle;
  dialog->dialogProc = proc;

  const bool ownFont = (dialogTemplate->style & DS_SETFONT) != 0;
  const char* face = ownFont ? dialogTemplate->fontFace : nullptr;
  const int pointSize = ownFont && dialogTemplate->pointSize > 0 ? dialogTemplate->pointSize : 8;
  DialogBaseUnits base;
  if (driver.measureFont != nullptr && !driver.measureFont(dialog, face, pointSize, &base)) {
    EndObjects(dialog);
    return -1;
  }
  auto px = [&](int du) { return ToPixels(du, base.x, 4); };
  auto py = [&](int du) { return ToPixels(du, base.y, 8); };
  dialog->client = Rect{0, 0, px(dialogTemplate->width), py(dialogTemplate->height)};

  WindowHandle firstTabStop = nullptr;
  for (int i = 0; i < dialogTemplate->controlCount; ++i) {
    const DialogControl& item = dialogTemplate->controls[i];
    WindowHandle control = NewObject(WindowObject::Kind::Control, dialog);
    control->className = item.controlClass == ControlClass::Button ? "Button" : "Static";
    control->title = item.label != nullptr ? item.label : "";
    control->style = item.style;
    control->controlId = item.id;
    control->enabled = (item.style & WS_DISABLED) == 0;
    control->visible = (item.style & WS_VISIBLE) != 0;
    control->client = Rect{px(item.x), py(item.y), px(item.x) + px(item.width), py(item.y) + py(item.height)};
    control->frame = control->client;
    dialog->controls.push_back(control);
    if (firstTabStop == nullptr && TakesFocus(control) && (item.style & WS_TABSTOP) != 0) firstTabStop = control;
  }
  if (driver.create != nullptr) driver.create(dialog, DefaultButton(dialog));

  const bool setFocus = SendToDialog(dialog, WM_INITDIALOG, reinterpret_cast<WParam>(firstTabStop), initParam);

  // The dialog shows even when its template does not say visible.
  if (dlg::Running(dialog)) {
    dialog->visible = true;
    if (driver.show != nullptr) {
      driver.show(dialog, px(dialogTemplate->x), py(dialogTemplate->y), setFocus ? firstTabStop : nullptr);
    }
  }
  while (dlg::Running(dialog)) {
    if (!driver::RunDialog(dialog)) break;
  }

  std::intptr_t result = -1;  // nothing the user did ended the dialog
  if (dialog->dialogEnded) {
    result = dialog->dialogResult;
  } else if (wm::Queue().QuitPending()) {
    result = 0;  // the quit message stays posted for the caller's loop
  }
  if (driver.destroy != nullptr) driver.destroy(dialog);
  EndObjects(dialog);
  return result;
}

bool EndDialog(WindowHandle dialog, std::intptr_t result) {
  CallFails("EndDialog", [&] { return std::to_string(result); });
  if (!IsDialog(dialog)) return false;
  if (!dialog->dialogEnded) {
    dialog->dialogEnded = true;
    dialog->dialogResult = result;
  }
  return true;
}

bool CheckDlgButton(WindowHandle dialog, int id, std::uint32_t check) {
  CallFails("CheckDlgButton", [&] { return std::to_string(id) + ", " + std::to_string(check); });
  WindowHandle control = FindControl(dialog, id);
  if (control == nullptr) return false;
  if (IsToggle(control)) SetCheck(control, check);  // push buttons, frames: nothing to mark
  return true;
}

std::uint32_t IsDlgButtonChecked(WindowHandle dialog, int id) {
  CallFails("IsDlgButtonChecked", [&] { return std::to_string(id); });
  WindowHandle control = FindControl(dialog, id);
  return control != nullptr && IsToggle(control) ? control->check : BST_UNCHECKED;
}

WindowHandle GetDlgItem(WindowHandle dialog, int id) {
  CallFails("GetDlgItem", [&] { return std::to_string(id); });
  return FindControl(dialog, id);
}

bool EnableWindow(WindowHandle window, bool enable) {
  CallFails("EnableWindow", [&] { return IdOf(window) + (enable ? ", true" : ", false"); });
  if (!wm::Alive(window)) return false;
  const bool wasDisabled = !window->enabled;
  window->enabled = enable;
  if (window->kind == WindowObject::Kind::Control && Dialogs().updateControl != nullptr) Dialogs().updateControl(window);
  return wasDisabled;
}

bool IsWindowEnabled(WindowHandle window) {
  CallFails("IsWindowEnabled", [&] { return IdOf(window); });
  return wm::Alive(window) && window->enabled;
}

}  // namespace plat
