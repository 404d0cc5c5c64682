// scripted_dialog.cpp - who answers the modal dialog in the scripted backend:
// a test's script (script_dialog.h), or Enter when none is set. The dialog and
// its controls are the virtual window system's.
#include <utility>

#include "platform/scripted/script_dialog.h"
#include "platform/scripted/script_internal.h"

namespace plat {
namespace {

script::DialogScript& PendingScript() {
  static script::DialogScript pending;
  return pending;
}

}  // namespace

namespace virt {

DialogUser TakeDialogUser(int) {
  script::DialogScript userScript = std::move(PendingScript());
  PendingScript() = nullptr;
  if (userScript) return userScript;
  return [](WindowHandle dialog) { PressEnter(dialog); };
}

}  // namespace virt

namespace script {

void SetDialogScript(DialogScript script) { PendingScript() = std::move(script); }
bool DialogOpen(WindowHandle dialog) { return virt::DialogOpen(dialog); }
void ClickButton(WindowHandle dialog, int id) { virt::Click(dialog, id); }
void PressEnter(WindowHandle dialog) { virt::PressEnter(dialog); }
void PressEscape(WindowHandle dialog) { virt::PressEscape(dialog); }
void CloseBox(WindowHandle dialog) { virt::CloseBox(dialog); }

}  // namespace script
}  // namespace plat
