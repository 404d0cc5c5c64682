// setup_dialog.cpp - the setup dialog's procedure: each button writes its value
// straight into the mode settings; PLAY ends the dialog, Close asks the program
// to quit.
//
// Holds no state: the check marks live in the dialog's automatic buttons. Uses
// only platform.h and the settings of program_state.h.
#include "app/setup_dialog.h"

#include "app/program_state.h"

namespace {

// Disabled while "window" is chosen, and enabled again by "fullscreen", in
// this order.
constexpr int kModeButtons[] = {kIdResolution1024, kIdResolution800, kIdResolution1152,
                                kIdBits16,         kIdBits8,         kIdBits32};

void EnableModeButtons(plat::WindowHandle dialog, bool enable) {
  for (int id : kModeButtons) plat::EnableWindow(plat::GetDlgItem(dialog, id), enable);
}

}  // namespace

bool SetupDialogProc(plat::WindowHandle dialog, std::uint32_t message, plat::WParam wParam, plat::LParam) {
  switch (message) {
    case plat::WM_INITDIALOG:
      // Only the marks: the settings keep their start values (640 x 480,
      // 32 bits, fullscreen) until a button of the group is clicked.
      plat::CheckDlgButton(dialog, kIdResolution800, plat::BST_CHECKED);
      plat::CheckDlgButton(dialog, kIdBits16, plat::BST_CHECKED);
      plat::CheckDlgButton(dialog, kIdFullscreen, plat::BST_CHECKED);
      return false;  // no initial focus set by the platform

    case plat::WM_COMMAND:
      switch (plat::LowWord(wParam)) {
        case kIdPlay:
          plat::EndDialog(dialog, 1);
          return true;
        case kIdClose:
          // The quit message ends the dialog's modal loop.
          g_quitRequested = 1;
          plat::PostQuitMessage(0);
          return false;
        case kIdShowFps:
          g_fpsToggleCount += 1;
          return false;
        // The labels and the values differ on purpose: "1024&&864" is
        // 1024 x 768, "16" is 24 bits and "8" is 16 bits.
        case kIdResolution1024:
          g_screenWidth = 1024;
          g_screenHeight = 768;
          return false;
        case kIdResolution800:
          g_screenWidth = 800;
          g_screenHeight = 600;
          return false;
        case kIdResolution1152:
          g_screenWidth = 1152;
          g_screenHeight = 864;
          return false;
        case kIdBits32:
          g_colorBits = 32;
          return false;
        case kIdBits16:
          g_colorBits = 24;
          return false;
        case kIdBits8:
          g_colorBits = 16;
          return false;
        case kIdWindow:
          EnableModeButtons(dialog, false);
          g_fullscreen = false;
          return false;
        case kIdFullscreen:
          EnableModeButtons(dialog, true);
          g_fullscreen = true;
          return false;
        default:
          return false;
      }

    default:
      return false;
  }
}
