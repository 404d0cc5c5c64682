// script_dialog.h - answering modal dialogs in the scripted backend, for tests.
//
// DialogBoxParam builds the dialog's controls from the program's template,
// calls the procedure with WM_INITDIALOG, then runs the script a test has set,
// with the dialog's handle. The script acts as a user would: clicks buttons,
// presses Enter or Escape, closes the box. Each action calls the procedure
// synchronously, as the real dialog's message loop would, and does nothing once
// the dialog has ended (EndDialog, or a quit message posted). Nothing here draws
// or measures anything; positions stay in dialog units.
//
// Recorded calls (script.h Calls()): "DialogBoxParam(101, 0)" (resource, init
// value), "EndDialog(1)", "CheckDlgButton(1003, 1)", "IsDlgButtonChecked(1003)",
// "GetDlgItem(1004)", "EnableWindow(1004, false)", "IsWindowEnabled(1004)";
// a window is named by its control id, a dialog is left out. The user's
// actions are not recorded. FailCall("DialogBoxParam") makes it return -1.
#pragma once

#include <functional>

#include "platform/platform.h"

namespace plat::script {

using DialogScript = std::function<void(WindowHandle dialog)>;

// The next DialogBoxParam runs `script` (once) after WM_INITDIALOG. With no
// script set, the dialog is answered with Enter. A dialog the script leaves
// open makes DialogBoxParam return -1, a result no user can cause. Reset()
// does not forget a script no dialog has used; SetDialogScript(nullptr) does.
void SetDialogScript(DialogScript script);

// A mouse click on control `id`. A disabled or missing control, a frame or a
// label ignores it. An automatic check box toggles its mark; an automatic radio
// button checks itself and unchecks the other radio buttons of its group (from
// the control marked WS_GROUP up to the next one), even when it was checked
// already. Then the procedure gets WM_COMMAND, wParam (id, BN_CLICKED), lParam
// the control's handle.
void ClickButton(WindowHandle dialog, int id);
// Enter: a click on the default push button (IDOK when none is marked), unless
// that button is disabled.
void PressEnter(WindowHandle dialog);
// Escape: WM_COMMAND with IDCANCEL, unless the IDCANCEL button is disabled.
void PressEscape(WindowHandle dialog);
// The close box: WM_CLOSE to the procedure; when it does not handle it, the
// same as Escape.
void CloseBox(WindowHandle dialog);

// Whether the dialog still runs its modal loop.
bool DialogOpen(WindowHandle dialog);

}  // namespace plat::script
