// setup_dialog_template.cpp - dialog template 101, the setup dialog, as plain
// data: frame style, place and size in dialog units, caption, font, and the
// seventeen controls in creation (and tab) order.
//
// Only data: the backends build the dialog from it, the procedure in
// app/setup_dialog.cpp gives it its meaning. Depends on platform/platform.h.
#include "app/setup_dialog.h"
#include "platform/platform.h"

namespace {

using plat::ControlClass;
using plat::DialogControl;

// FindDialogResource hands out a pointer to one constant template, which in turn points at the
// control table. Both have static storage, so the pointer stays valid for the whole run and the
// caller must not free it. The style bits here are shared by each row of the table, which adds its
// own on top.
constexpr std::uint32_t kChild = plat::WS_CHILD | plat::WS_VISIBLE;

// Row order matters beyond tabbing: a radio group runs from a button with WS_GROUP up to the next
// control that has it. The three resolutions, the two screen modes and the three bit depths thus
// form separate groups, and a row moved across such a start would join another group. Rows with id
// -1 are frames and labels. In a caption a single ampersand marks a shortcut key, so "800&&600"
// shows as 800&600.
constexpr DialogControl kSetupControls[] = {
    {kIdPlay, ControlClass::Button, "PLAY!!!", 6, 158, 50, 14, kChild | plat::BS_DEFPUSHBUTTON | plat::WS_TABSTOP},
    {kIdClose, ControlClass::Button, "Close", 86, 158, 50, 14, kChild | plat::BS_PUSHBUTTON | plat::WS_TABSTOP},
    {-1, ControlClass::Button, "screen mode", 71, 70, 65, 43, kChild | plat::BS_GROUPBOX | plat::BS_FLAT},
    {-1, ControlClass::Button, "bits", 6, 113, 66, 43, kChild | plat::BS_GROUPBOX | plat::BS_FLAT},
    {-1, ControlClass::Button, "Resulution", 6, 70, 66, 43, kChild | plat::BS_GROUPBOX | plat::BS_FLAT},
    {-1, ControlClass::Static, "a sixteen-second OpenGL show", 4, 175, 136, 8, kChild | plat::SS_LEFT},
    {-1, ControlClass::Static, "v.0.9", 62, 164, 17, 8, kChild | plat::SS_LEFT},
    {kIdShowFps, ControlClass::Button, "Show FPS", 81, 124, 49, 10,
     kChild | plat::BS_AUTOCHECKBOX | plat::WS_TABSTOP},
    {-1, ControlClass::Button, "other", 71, 113, 66, 43, kChild | plat::BS_GROUPBOX | plat::BS_FLAT},
    {kIdResolution1024, ControlClass::Button, "1024&&864", 16, 78, 48, 9,
     kChild | plat::BS_AUTORADIOBUTTON | plat::WS_GROUP},
    {kIdResolution800, ControlClass::Button, "800&&600", 16, 88, 44, 10, kChild | plat::BS_AUTORADIOBUTTON},
    {kIdResolution1152, ControlClass::Button, "1152&&864", 16, 98, 48, 10, kChild | plat::BS_AUTORADIOBUTTON},
    {kIdFullscreen, ControlClass::Button, "fullscreen", 81, 81, 46, 10,
     kChild | plat::BS_AUTORADIOBUTTON | plat::WS_GROUP},
    {kIdWindow, ControlClass::Button, "window", 81, 91, 40, 10, kChild | plat::BS_AUTORADIOBUTTON},
    {kIdBits32, ControlClass::Button, "32", 15, 123, 24, 10, kChild | plat::BS_AUTORADIOBUTTON | plat::WS_GROUP},
    {kIdBits16, ControlClass::Button, "16", 15, 133, 24, 10, kChild | plat::BS_AUTORADIOBUTTON},
    {kIdBits8, ControlClass::Button, "8", 15, 143, 20, 10, kChild | plat::BS_AUTORADIOBUTTON},
};

// Dialog units scale with the font, so a change of font resizes the dialog and its controls
// together. At 143 by 190 the table fits: the widest row ends at 4 + 136 = 140 and the lowest at
// 175 + 8 = 183. The control count is computed from the array, so added rows are counted without
// an edit here.
constexpr plat::DialogTemplate kSetupDialog = {
    plat::WS_POPUP | plat::WS_CAPTION | plat::WS_SYSMENU | plat::WS_MINIMIZEBOX | plat::DS_MODALFRAME |
        plat::DS_SETFONT,
    0,
    250,
    100,
    143,
    190,
    "PeloramA",
    8,
    "MS Sans Serif",
    kSetupControls,
    static_cast<int>(sizeof kSetupControls / sizeof kSetupControls[0]),
};

}  // namespace

// Any other id gives null, which the caller has to check before using the result.
const plat::DialogTemplate* plat::FindDialogResource(int resourceId) {
  return resourceId == kSetupDialogResource ? &kSetupDialog : nullptr;
}
