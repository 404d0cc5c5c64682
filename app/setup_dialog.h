// setup_dialog.h - the procedure of the setup dialog (template 101), which
// writes the chosen mode straight into the settings of program_state.h.
#pragma once

#include "platform/platform.h"

constexpr int kSetupDialogResource = 101;

// Control identifiers of the setup dialog template.
enum SetupControl : int {
  kIdPlay = plat::IDOK,
  kIdClose = plat::IDCANCEL,
  kIdShowFps = 1001,
  kIdResolution1024 = 1004,
  kIdResolution800 = 1003,
  kIdResolution1152 = 1012,
  kIdFullscreen = 1033,
  kIdWindow = 1007,
  kIdBits32 = 1008,
  kIdBits16 = 1009,
  kIdBits8 = 1010,
};

bool SetupDialogProc(plat::WindowHandle dialog, std::uint32_t message, plat::WParam wParam, plat::LParam lParam);
