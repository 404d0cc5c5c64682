// virtual_dialog.cpp - who uses a modal dialog of the virtual window system:
// the backend's user (a test's script, a list of clicks) is taken when the
// dialog is asked for and acts once the dialog is up; what it does goes
// through the dialog manager as a real user's clicks and keys would. Nothing
// is drawn or measured: positions stay in dialog units.
#include "platform/common/window_driver.h"
#include "platform/virtual/virtual_window_system.h"

namespace plat {
namespace {

virt::DialogUser& PendingUser() {
  static virt::DialogUser* user = new virt::DialogUser;
  return *user;
}

}  // namespace

namespace virt {

void DialogRequested(int resourceId) { PendingUser() = TakeDialogUser(resourceId); }

// The user acts once; whatever it leaves open stays open, and nothing more
// can come.
bool RunDialog(WindowHandle dialog) {
  const DialogUser user = std::move(PendingUser());
  PendingUser() = nullptr;
  if (user) user(dialog);
  return false;
}

bool DialogOpen(WindowHandle dialog) { return dlg::Running(dialog); }

bool Click(WindowHandle dialog, int id) {
  WindowHandle control = dlg::Control(dialog, id);
  return control != nullptr && dlg::Clicked(control);
}

void PressEnter(WindowHandle dialog) { dlg::KeyPressed(dialog, dlg::Key::Enter, false, nullptr); }
void PressEscape(WindowHandle dialog) { dlg::KeyPressed(dialog, dlg::Key::Escape, false, nullptr); }
void CloseBox(WindowHandle dialog) { dlg::CloseBox(dialog); }

}  // namespace virt
}  // namespace plat
