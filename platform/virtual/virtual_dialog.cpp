// virtual_dialog.cpp - modal dialogs of the virtual window system: controls
// made from the program's template, check marks kept in the controls, the
// clicks and keys of a user, and the dialog calls of platform.h. Who the user
// is (a test's script, a list of clicks) is the backend's TakeDialogUser.
// Nothing is drawn or measured; positions stay in dialog units.
#include <memory>
#include <string>

#include "platform/virtual/virtual_window_system.h"

namespace plat {
namespace {

using virt::Call;

WindowHandle NewObject(WindowObject::Kind kind) {
  auto window = std::make_unique<WindowObject>();
  window->kind = kind;
  return virt::AdoptWindow(std::move(window));
}

bool IsDialog(WindowHandle window) { return window != nullptr && window->kind == WindowObject::Kind::Dialog; }

std::uint32_t ButtonType(WindowHandle control) { return control->style & BS_TYPEMASK; }
bool IsButton(WindowHandle control) { return control->className == "Button"; }

WindowHandle FindControl(WindowHandle dialog, int id) {
  if (!IsDialog(dialog)) return nullptr;
  for (WindowHandle control : dialog->controls) {
    if (control->controlId == id) return control;
  }
  return nullptr;
}

// A window as recorded: its control id; a dialog is left out.
std::string IdOf(WindowHandle window) {
  if (window == nullptr) return "null";
  if (IsDialog(window)) return "dialog";
  return std::to_string(window->controlId);
}

bool Send(WindowHandle dialog, std::uint32_t message, WParam wParam, LParam lParam) {
  return dialog->dialogProc(dialog, message, wParam, lParam);
}

void Notify(WindowHandle dialog, int id, WindowHandle control) {
  Send(dialog, WM_COMMAND, MakeWParam(static_cast<std::uint16_t>(id), BN_CLICKED), reinterpret_cast<LParam>(control));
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

void Cancel(WindowHandle dialog) {
  WindowHandle cancel = FindControl(dialog, IDCANCEL);
  if (cancel != nullptr && !cancel->enabled) return;
  Notify(dialog, IDCANCEL, cancel);
}

}  // namespace

// ------------------------------------------------------------ dialog user ---

namespace virt {

bool DialogOpen(WindowHandle dialog) {
  return IsDialog(dialog) && !dialog->destroyed && !dialog->dialogEnded &&
         !Queue().QuitPending();
}

bool Click(WindowHandle dialog, int id) {
  if (!DialogOpen(dialog)) return false;
  WindowHandle control = FindControl(dialog, id);
  if (control == nullptr || !control->enabled || !control->visible || !IsButton(control)) return false;
  switch (ButtonType(control)) {
    case BS_GROUPBOX:
      return false;  // a frame only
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
  Notify(dialog, id, control);
  return true;
}

void PressEnter(WindowHandle dialog) {
  if (!DialogOpen(dialog)) return;
  WindowHandle target = nullptr;
  for (WindowHandle control : dialog->controls) {
    if (IsButton(control) && ButtonType(control) == BS_DEFPUSHBUTTON) {
      target = control;
      break;
    }
  }
  const int id = target != nullptr ? target->controlId : IDOK;
  if (target == nullptr) target = FindControl(dialog, IDOK);
  if (target != nullptr && !target->enabled) return;
  Notify(dialog, id, target);
}

void PressEscape(WindowHandle dialog) {
  if (!DialogOpen(dialog)) return;
  Cancel(dialog);
}

void CloseBox(WindowHandle dialog) {
  if (!DialogOpen(dialog)) return;
  if (Send(dialog, WM_CLOSE, 0, 0)) return;
  if (!DialogOpen(dialog)) return;
  Cancel(dialog);
}

}  // namespace virt

// ---------------------------------------------------------- dialog calls ---

std::intptr_t DialogBoxParam(InstanceHandle, int resourceId, WindowHandle, DialogProc proc, LParam initParam) {
  const virt::DialogUser user = virt::TakeDialogUser(resourceId);
  if (Call("DialogBoxParam", [&] { return std::to_string(resourceId) + ", " + std::to_string(initParam); }))
    return -1;
  const DialogTemplate* dialogTemplate = FindDialogResource(resourceId);
  if (dialogTemplate == nullptr || proc == nullptr) return -1;

  WindowHandle dialog = NewObject(WindowObject::Kind::Dialog);
  dialog->className = "Dialog";
  dialog->title = dialogTemplate->caption != nullptr ? dialogTemplate->caption : "";
  dialog->style = dialogTemplate->style;
  dialog->exStyle = dialogTemplate->exStyle;
  dialog->dialogProc = proc;
  for (int i = 0; i < dialogTemplate->controlCount; ++i) {
    const DialogControl& item = dialogTemplate->controls[i];
    WindowHandle control = NewObject(WindowObject::Kind::Control);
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
  Send(dialog, WM_INITDIALOG, reinterpret_cast<WParam>(firstTabStop), initParam);

  if (virt::DialogOpen(dialog) && user) user(dialog);

  std::intptr_t result = -1;  // nothing the user did ended the dialog
  if (dialog->dialogEnded) {
    result = dialog->dialogResult;
  } else if (virt::Queue().QuitPending()) {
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
  Call("EndDialog", [&] { return std::to_string(result); });
  if (!IsDialog(dialog) || dialog->destroyed) return false;
  if (!dialog->dialogEnded) {
    dialog->dialogEnded = true;
    dialog->dialogResult = result;
  }
  return true;
}

bool CheckDlgButton(WindowHandle dialog, int id, std::uint32_t check) {
  Call("CheckDlgButton", [&] { return std::to_string(id) + ", " + std::to_string(check); });
  WindowHandle control = FindControl(dialog, id);
  if (control == nullptr) return false;
  if (IsButton(control)) {
    const std::uint32_t type = ButtonType(control);
    if (type == BS_AUTOCHECKBOX || type == BS_AUTORADIOBUTTON) control->check = check;
  }
  return true;
}

std::uint32_t IsDlgButtonChecked(WindowHandle dialog, int id) {
  Call("IsDlgButtonChecked", [&] { return std::to_string(id); });
  WindowHandle control = FindControl(dialog, id);
  return control != nullptr ? control->check : BST_UNCHECKED;
}

WindowHandle GetDlgItem(WindowHandle dialog, int id) {
  Call("GetDlgItem", [&] { return std::to_string(id); });
  return FindControl(dialog, id);
}

bool EnableWindow(WindowHandle window, bool enable) {
  Call("EnableWindow", [&] { return IdOf(window) + (enable ? ", true" : ", false"); });
  if (window == nullptr || window->destroyed) return false;
  const bool wasDisabled = !window->enabled;
  window->enabled = enable;
  return wasDisabled;
}

bool IsWindowEnabled(WindowHandle window) {
  Call("IsWindowEnabled", [&] { return IdOf(window); });
  return window != nullptr && !window->destroyed && window->enabled;
}

}  // namespace plat
