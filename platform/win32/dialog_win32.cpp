// dialog_win32.cpp - the setup dialog: the system's own modal dialog made from
// the program's dialog resource (the .rc generated from the template data, see
// pelorama.rc), run by the system's dialog manager, and its controls.
//
// Enter, Escape, Tab, the arrow keys within a radio group, the close box and a
// quit message ending the modal loop are the dialog manager's behaviours.
#include "platform/win32/win32_internal.h"

namespace plat {

using win32::Ours;
using win32::Sys;

namespace {

// What the system's dialog procedure needs to call the program's.
struct DialogCall {
  DialogProc proc = nullptr;
  LParam initParam = 0;
};

INT_PTR CALLBACK DialogProcedure(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    auto* call = reinterpret_cast<DialogCall*>(lParam);
    ::SetWindowLongPtrA(dialog, DWLP_USER, reinterpret_cast<LONG_PTR>(call));
    return call->proc(Ours(dialog), message, static_cast<WParam>(wParam), call->initParam) ? TRUE : FALSE;
  }
  auto* call = reinterpret_cast<DialogCall*>(::GetWindowLongPtrA(dialog, DWLP_USER));
  if (call == nullptr) return FALSE;  // before WM_INITDIALOG
  return call->proc(Ours(dialog), message, static_cast<WParam>(wParam), static_cast<LParam>(lParam)) ? TRUE
                                                                                                      : FALSE;
}

}  // namespace

std::intptr_t DialogBoxParam(InstanceHandle instance, int resourceId, WindowHandle owner, DialogProc proc,
                             LParam initParam) {
  if (proc == nullptr) return -1;
  DialogCall call{proc, initParam};
  return static_cast<std::intptr_t>(::DialogBoxParamA(Sys(instance), MAKEINTRESOURCEA(resourceId), Sys(owner),
                                                      DialogProcedure, reinterpret_cast<LPARAM>(&call)));
}

bool EndDialog(WindowHandle dialog, std::intptr_t result) {
  return ::EndDialog(Sys(dialog), static_cast<INT_PTR>(result)) != 0;
}

bool CheckDlgButton(WindowHandle dialog, int id, std::uint32_t check) {
  return ::CheckDlgButton(Sys(dialog), id, check) != 0;
}

std::uint32_t IsDlgButtonChecked(WindowHandle dialog, int id) { return ::IsDlgButtonChecked(Sys(dialog), id); }

WindowHandle GetDlgItem(WindowHandle dialog, int id) { return Ours(::GetDlgItem(Sys(dialog), id)); }

bool EnableWindow(WindowHandle window, bool enable) { return ::EnableWindow(Sys(window), enable ? TRUE : FALSE) != 0; }

bool IsWindowEnabled(WindowHandle window) { return ::IsWindowEnabled(Sys(window)) != 0; }

}  // namespace plat
