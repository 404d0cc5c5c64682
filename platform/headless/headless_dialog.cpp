// headless_dialog.cpp - the modal dialog of the headless backend: controls
// made from the template, check marks kept in the controls, and a "user" who
// clicks the controls set by SetDialogClicks and then presses OK.
#include <cstdio>
#include <memory>
#include <string>

#include "platform/headless/headless_internal.h"

namespace plat {
namespace {

WindowHandle NewObject() { return headless::internal::AdoptWindow(std::make_unique<WindowObject>()); }

std::uint32_t ButtonType(WindowHandle control) { return control->style & BS_TYPEMASK; }
bool IsButton(WindowHandle control) { return control->className == "Button"; }

bool Open(WindowHandle dialog) {
  return dialog != nullptr && dialog->isDialog && !dialog->destroyed && !dialog->dialogEnded &&
         !headless::internal::Queue().QuitPending();
}

WindowHandle FindControl(WindowHandle dialog, int id) {
  if (dialog == nullptr || !dialog->isDialog) return nullptr;
  for (WindowHandle control : dialog->controls) {
    if (control->controlId == id) return control;
  }
  return nullptr;
}

// The radio buttons of `control`'s group: from the nearest control at or
// before it that starts a group, up to the next one that does.
void UncheckGroupOf(WindowHandle dialog, WindowHandle control) {
  const auto& controls = dialog->controls;
  std::size_t at = 0;
  while (controls[at] != control) ++at;
  std::size_t first = at;
  while (first > 0 && (controls[first]->style & WS_GROUP) == 0) --first;
  for (std::size_t i = first; i < controls.size(); ++i) {
    if (i > first && (controls[i]->style & WS_GROUP) != 0) break;
    WindowHandle other = controls[i];
    if (other != control && IsButton(other) && ButtonType(other) == BS_AUTORADIOBUTTON) other->check = BST_UNCHECKED;
  }
}

// What a mouse click on the control does; false when the control cannot be
// clicked (missing, hidden, disabled, a frame or a label).
bool Click(WindowHandle dialog, int id) {
  if (!Open(dialog)) return false;
  WindowHandle control = FindControl(dialog, id);
  if (control == nullptr || !control->enabled || !control->visible || !IsButton(control)) return false;
  switch (ButtonType(control)) {
    case BS_GROUPBOX:
      return false;
    case BS_AUTOCHECKBOX:
      control->check = control->check == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED;
      break;
    case BS_AUTORADIOBUTTON:
      control->check = BST_CHECKED;
      UncheckGroupOf(dialog, control);
      break;
    default:
      break;
  }
  dialog->dialogProc(dialog, WM_COMMAND, MakeWParam(static_cast<std::uint16_t>(id), BN_CLICKED),
                     reinterpret_cast<LParam>(control));
  return true;
}

}  // namespace

std::intptr_t DialogBoxParam(InstanceHandle, int resourceId, WindowHandle, DialogProc proc, LParam initParam) {
  const std::vector<int> clicks = headless::internal::TakeDialogClicks();
  const DialogTemplate* dialogTemplate = FindDialogResource(resourceId);
  if (dialogTemplate == nullptr || proc == nullptr) return -1;

  WindowHandle dialog = NewObject();
  dialog->isDialog = true;
  dialog->className = "Dialog";
  dialog->title = dialogTemplate->caption != nullptr ? dialogTemplate->caption : "";
  dialog->style = dialogTemplate->style;
  dialog->exStyle = dialogTemplate->exStyle;
  dialog->dialogProc = proc;
  for (int i = 0; i < dialogTemplate->controlCount; ++i) {
    const DialogControl& item = dialogTemplate->controls[i];
    WindowHandle control = NewObject();
    control->className = item.controlClass == ControlClass::Button ? "Button" : "Static";
    control->title = item.label != nullptr ? item.label : "";
    control->style = item.style;
    control->parent = dialog;
    control->controlId = item.id;
    control->enabled = (item.style & WS_DISABLED) == 0;
    control->visible = (item.style & WS_VISIBLE) != 0;
    dialog->controls.push_back(control);
  }
  dialog->visible = true;

  WindowHandle firstTabStop = nullptr;
  for (WindowHandle control : dialog->controls) {
    if ((control->style & WS_TABSTOP) != 0) {
      firstTabStop = control;
      break;
    }
  }
  proc(dialog, WM_INITDIALOG, reinterpret_cast<WParam>(firstTabStop), initParam);

  for (int id : clicks) {
    if (!Open(dialog)) break;
    if (!Click(dialog, id)) {
      std::fprintf(stderr, "headless backend: control %d of dialog %d cannot be clicked\n", id, resourceId);
    }
  }
  if (Open(dialog)) Click(dialog, IDOK);

  std::intptr_t result = -1;  // nothing the user did ended the dialog
  if (dialog->dialogEnded) {
    result = dialog->dialogResult;
  } else if (headless::internal::Queue().QuitPending()) {
    result = 0;  // the quit message stays posted for the caller's loop
  }
  dialog->destroyed = true;
  dialog->visible = false;
  for (WindowHandle control : dialog->controls) {
    control->destroyed = true;
    control->visible = false;
  }
  return result;
}

bool EndDialog(WindowHandle dialog, std::intptr_t result) {
  if (dialog == nullptr || !dialog->isDialog || dialog->destroyed) return false;
  if (!dialog->dialogEnded) {
    dialog->dialogEnded = true;
    dialog->dialogResult = result;
  }
  return true;
}

bool CheckDlgButton(WindowHandle dialog, int id, std::uint32_t check) {
  WindowHandle control = FindControl(dialog, id);
  if (control == nullptr) return false;
  if (IsButton(control)) {
    const std::uint32_t type = ButtonType(control);
    if (type == BS_AUTOCHECKBOX || type == BS_AUTORADIOBUTTON) control->check = check;
  }
  return true;
}

std::uint32_t IsDlgButtonChecked(WindowHandle dialog, int id) {
  WindowHandle control = FindControl(dialog, id);
  return control != nullptr ? control->check : BST_UNCHECKED;
}

WindowHandle GetDlgItem(WindowHandle dialog, int id) { return FindControl(dialog, id); }

bool EnableWindow(WindowHandle window, bool enable) {
  if (window == nullptr || window->destroyed) return false;
  const bool wasDisabled = !window->enabled;
  window->enabled = enable;
  return wasDisabled;
}

bool IsWindowEnabled(WindowHandle window) { return window != nullptr && !window->destroyed && window->enabled; }

}  // namespace plat
