// setup_dialog_test.cpp - the setup dialog's procedure driven through the
// scripted dialog: what each button writes into the mode settings, what the
// dialog returns, and the buttons it disables; plus the shape of template 101.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/program_state.h"
#include "app/setup_dialog.h"
#include "platform/platform.h"
#include "platform/scripted/script.h"
#include "platform/scripted/script_dialog.h"

namespace {

using plat::WindowHandle;
namespace script = plat::script;

// One message as it went into SetupDialogProc, together with the answer the procedure gave.
struct Seen {
  std::uint32_t message;
  plat::WParam wParam;
  plat::LParam lParam;
  bool result;
};
// Filled by WatchedProc and emptied by SetUp, so it holds the messages of one case. A test that
// runs several dialogs must call SetUp between them.
std::vector<Seen> g_seen;

// The procedure under test, with every message and its answer noted.
bool WatchedProc(WindowHandle dialog, std::uint32_t message, plat::WParam wParam, plat::LParam lParam) {
  const bool result = SetupDialogProc(dialog, message, wParam, lParam);
  // Noted after the call returns, since the answer is part of the entry. A message sent from
  // inside the procedure would therefore be listed before the one that caused it.
  g_seen.push_back(Seen{message, wParam, lParam, result});
  return result;
}

// The mode settings as one value. Current() and the case table below fill it by position, so a
// change in the field order must be made in both.
struct Settings {
  int width, height, bits;
  bool fullscreen;
  unsigned fpsCount;
};

// A copy, so later clicks do not alter a result already taken.
Settings Current() { return {g_screenWidth, g_screenHeight, g_colorBits, g_fullscreen, g_fpsToggleCount}; }

// Holds what the dialog tests share: known start settings, the call that opens the dialog with a
// script, and the list of commands the procedure received.
class SetupDialogTest : public ::testing::Test {
 protected:
  // Also called by hand inside loops, to give each table row a fresh start. No resolution button
  // writes 640 by 480, so finding that size afterwards shows that no resolution was chosen; 32
  // bits and fullscreen are values a button can write too.
  void SetUp() override {
    script::Reset();
    g_seen.clear();
    g_quitRequested = 0;
    g_screenWidth = 640;
    g_screenHeight = 480;
    g_colorBits = 32;
    g_fullscreen = true;
    g_fpsToggleCount = 0;
  }

  // The script plays the user while the dialog is open, and the dialog's result comes back once it
  // has ended. Scripts may thus capture the test's locals by reference.
  std::intptr_t Run(script::DialogScript userScript) {
    script::SetDialogScript(std::move(userScript));
    return plat::DialogBoxParam(nullptr, kSetupDialogResource, nullptr, WatchedProc, 0);
  }

  // Commands the procedure saw, as their control ids.
  static std::vector<int> Commands() {
    // Built from g_seen, so commands a test passes straight to SetupDialogProc, without
    // WatchedProc, do not appear here.
    std::vector<int> ids;
    for (const Seen& seen : g_seen) {
      if (seen.message == plat::WM_COMMAND) ids.push_back(plat::LowWord(seen.wParam));
    }
    return ids;
  }
};

// The resolution and depth buttons, which "window" greys out and "fullscreen" enables again.
const int kModeIds[] = {kIdResolution1024, kIdResolution800, kIdResolution1152, kIdBits16, kIdBits8, kIdBits32};

// The dialog opens with "800&&600", "16" and "fullscreen" marked, as the
// user sees it; marking them sends the procedure no command.
TEST_F(SetupDialogTest, InitDialogChecksThreeButtonsAndLeavesSettingsAlone) {
  std::vector<std::uint32_t> marks;
  const std::intptr_t result = Run([&](WindowHandle dialog) {
    // The marks are read inside the script, while the dialog still exists. Their order here is the
    // order of the expected list: the ones at places two, four and seven stand for "800&&600",
    // "fullscreen" and "16".
    for (int id : {kIdResolution1024, kIdResolution800, kIdResolution1152, kIdFullscreen, kIdWindow, kIdBits32,
                   kIdBits16, kIdBits8, kIdShowFps})
      marks.push_back(plat::IsDlgButtonChecked(dialog, id));
    script::ClickButton(dialog, kIdPlay);
  });

  EXPECT_EQ(result, 1);
  const std::vector<std::uint32_t> expected = {0, 1, 0, 1, 0, 0, 1, 0, 0};
  EXPECT_EQ(marks, expected);
  ASSERT_FALSE(g_seen.empty());
  EXPECT_EQ(g_seen.front().message, plat::WM_INITDIALOG);
  EXPECT_FALSE(g_seen.front().result) << "WM_INITDIALOG must leave the focus to nobody";
  // Checking the marks sent no command; the only one is PLAY.
  EXPECT_EQ(Commands(), std::vector<int>{kIdPlay});

  // "800&&600" and "16" show checked, yet the start values hold.
  const Settings s = Current();
  EXPECT_EQ(s.width, 640);
  EXPECT_EQ(s.height, 480);
  EXPECT_EQ(s.bits, 32);
  EXPECT_TRUE(s.fullscreen);
  EXPECT_EQ(s.fpsCount, 0u);
  EXPECT_EQ(g_quitRequested, 0);
}

// The clicks are made in the order given and followed by Enter. The expected settings are the
// complete state, so a button that also changed a neighbouring setting would be caught.
struct ClickCase {
  const char* name;
  std::vector<int> clicks;
  Settings expected;
};

// The labels and the values differ in places: "1024&&864" sets 768 lines, "16" sets 24 bits and
// "8" sets 16. These values are what the dialog is held to, whatever its labels say.
TEST_F(SetupDialogTest, EachButtonWritesItsValue) {
  const ClickCase cases[] = {
      {"1024&&864 gives 768 lines", {kIdResolution1024}, {1024, 768, 32, true, 0}},
      {"800&&600", {kIdResolution800}, {800, 600, 32, true, 0}},
      {"1152&&864", {kIdResolution1152}, {1152, 864, 32, true, 0}},
      {"16 gives 24 bits", {kIdBits16}, {640, 480, 24, true, 0}},
      {"8 gives 16 bits", {kIdBits8}, {640, 480, 16, true, 0}},
      {"32 after 8", {kIdBits8, kIdBits32}, {640, 480, 32, true, 0}},
      {"window", {kIdWindow}, {640, 480, 32, false, 0}},
      {"window then fullscreen", {kIdWindow, kIdFullscreen}, {640, 480, 32, true, 0}},
      {"Show FPS once", {kIdShowFps}, {640, 480, 32, true, 1}},
      {"Show FPS twice", {kIdShowFps, kIdShowFps}, {640, 480, 32, true, 2}},
      {"the last resolution wins", {kIdResolution1152, kIdResolution1024}, {1024, 768, 32, true, 0}},
      {"choices made before window still apply", {kIdResolution800, kIdBits8, kIdWindow}, {800, 600, 16, false, 0}},
      {"frames and labels do nothing", {-1}, {640, 480, 32, true, 0}},
  };
  for (const ClickCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Without this the settings of one row would leak into the next: "Show FPS twice" would start
    // from the count of 1 left by "Show FPS once" and end at 3.
    SetUp();
    const std::intptr_t result = Run([&](WindowHandle dialog) {
      for (int id : c.clicks) script::ClickButton(dialog, id);
      // Enter reaches the procedure as the PLAY command, which is why kIdPlay closes the expected
      // list below.
      script::PressEnter(dialog);
    });
    EXPECT_EQ(result, 1);
    const Settings s = Current();
    EXPECT_EQ(s.width, c.expected.width);
    EXPECT_EQ(s.height, c.expected.height);
    EXPECT_EQ(s.bits, c.expected.bits);
    EXPECT_EQ(s.fullscreen, c.expected.fullscreen);
    EXPECT_EQ(s.fpsCount, c.expected.fpsCount);
    EXPECT_EQ(g_quitRequested, 0);
    // Every click on a button reached the procedure, with its handle.
    std::vector<int> expectedCommands;
    // The id -1 belongs to frames and labels, which send no command. For "32 after 8" the list
    // becomes kIdBits8, kIdBits32, kIdPlay; for the -1 row it is kIdPlay alone.
    for (int id : c.clicks)
      if (id != -1) expectedCommands.push_back(id);
    expectedCommands.push_back(kIdPlay);
    EXPECT_EQ(Commands(), expectedCommands);
  }
}

TEST_F(SetupDialogTest, CommandsCarryTheControlAndOnlyPlayAnswersTrue) {
  Run([&](WindowHandle dialog) {
    // The order matters: "window" comes after the mode buttons because it disables them, and PLAY
    // comes last because it ends the dialog.
    for (int id : {kIdShowFps, kIdResolution1024, kIdResolution800, kIdResolution1152, kIdBits32, kIdBits16,
                   kIdBits8, kIdWindow, kIdFullscreen, kIdPlay}) {
      const std::size_t before = g_seen.size();
      script::ClickButton(dialog, id);
      // Exactly one new message per click makes g_seen.back() below the message of this click. A
      // failed ASSERT leaves the script's lambda, not the whole test.
      ASSERT_EQ(g_seen.size(), before + 1) << id;
      const Seen& seen = g_seen.back();
      EXPECT_EQ(seen.message, plat::WM_COMMAND);
      EXPECT_EQ(plat::HighWord(seen.wParam), plat::BN_CLICKED);
      EXPECT_EQ(seen.lParam, reinterpret_cast<plat::LParam>(plat::GetDlgItem(dialog, id)));
      EXPECT_EQ(seen.result, id == kIdPlay) << id;
    }
  });
}

// These messages go straight to the procedure, past the dialog and WatchedProc, so the answers are
// checked on the spot and nothing else acts on the messages.
TEST_F(SetupDialogTest, UnknownCommandsAndOtherMessagesChangeNothing) {
  const std::intptr_t result = Run([&](WindowHandle dialog) {
    // The notification code in the high word is not looked at.
    EXPECT_FALSE(SetupDialogProc(dialog, plat::WM_COMMAND, plat::MakeWParam(4242, 0), 0));
    // The low word alone picks the action: kIdBits8 with code 5 sets 16 bits just as a click does.
    EXPECT_FALSE(SetupDialogProc(dialog, plat::WM_COMMAND, plat::MakeWParam(kIdBits8, 5), 0));
    EXPECT_EQ(g_colorBits, 16);
    // Put back to the start value so that the final check of 32 can show that the close and timer
    // messages changed nothing.
    g_colorBits = 32;
    // The bare message neither ends the dialog nor asks to quit. The close box takes another
    // route, arriving as the kIdClose command, as the test of the ways to close shows.
    EXPECT_FALSE(SetupDialogProc(dialog, plat::WM_CLOSE, 0, 0));
    EXPECT_FALSE(SetupDialogProc(dialog, plat::WM_TIMER, 1, 0));
    EXPECT_TRUE(script::DialogOpen(dialog));
    script::PressEnter(dialog);
  });
  EXPECT_EQ(result, 1);
  const Settings s = Current();
  EXPECT_EQ(s.width, 640);
  EXPECT_EQ(s.bits, 32);
  EXPECT_TRUE(s.fullscreen);
  EXPECT_EQ(g_quitRequested, 0);
}

// What the user sees of the buttons: "window" greys out the six resolution
// and depth buttons, and only those; "fullscreen" brings them back.
TEST_F(SetupDialogTest, WindowDisablesTheSixModeButtonsAndFullscreenEnablesThem) {
  // "fullscreen" has to stay enabled among these, since it is the button that brings the mode
  // buttons back.
  const int otherIds[] = {kIdPlay, kIdClose, kIdShowFps, kIdFullscreen, kIdWindow};
  std::vector<bool> afterWindow, afterFullscreen, othersAfterWindow, othersAfterFullscreen;
  Run([&](WindowHandle dialog) {
    script::ClickButton(dialog, kIdWindow);
    for (int id : kModeIds) afterWindow.push_back(plat::IsWindowEnabled(plat::GetDlgItem(dialog, id)));
    for (int id : otherIds) othersAfterWindow.push_back(plat::IsWindowEnabled(plat::GetDlgItem(dialog, id)));

    // Disabled buttons ignore clicks: the values stay.
    script::ClickButton(dialog, kIdResolution1152);
    // Enabled, this click would set 16 bits, so the 32 checked below proves that it was ignored.
    // The same click after "fullscreen" does give 16.
    script::ClickButton(dialog, kIdBits8);
    EXPECT_EQ(g_screenWidth, 640);
    EXPECT_EQ(g_colorBits, 32);
    EXPECT_EQ(plat::IsDlgButtonChecked(dialog, kIdResolution800), plat::BST_CHECKED);

    script::ClickButton(dialog, kIdFullscreen);
    for (int id : kModeIds) afterFullscreen.push_back(plat::IsWindowEnabled(plat::GetDlgItem(dialog, id)));
    for (int id : otherIds) othersAfterFullscreen.push_back(plat::IsWindowEnabled(plat::GetDlgItem(dialog, id)));
    script::ClickButton(dialog, kIdBits8);
    script::PressEnter(dialog);
  });

  EXPECT_EQ(afterWindow, std::vector<bool>(6, false));
  EXPECT_EQ(afterFullscreen, std::vector<bool>(6, true));
  EXPECT_EQ(othersAfterWindow, std::vector<bool>(std::size(otherIds), true));
  EXPECT_EQ(othersAfterFullscreen, std::vector<bool>(std::size(otherIds), true));
  EXPECT_EQ(g_colorBits, 16) << "\"8\" works again after fullscreen";
  EXPECT_TRUE(g_fullscreen);
}

// The mark flips with each click while g_fpsToggleCount keeps counting up. The two agree through
// the count's parity: after clicks one to four the marks are 1, 0, 1, 0 and the counts 1, 2, 3, 4.
TEST_F(SetupDialogTest, ShowFpsTogglesItsMarkAndCountsEveryClick) {
  std::vector<std::uint32_t> marks;
  Run([&](WindowHandle dialog) {
    for (int i = 0; i < 3; ++i) {
      script::ClickButton(dialog, kIdShowFps);
      marks.push_back(plat::IsDlgButtonChecked(dialog, kIdShowFps));
    }
    script::ClickButton(dialog, kIdShowFps);
    marks.push_back(plat::IsDlgButtonChecked(dialog, kIdShowFps));
    script::PressEnter(dialog);
  });
  EXPECT_EQ(marks, (std::vector<std::uint32_t>{1, 0, 1, 0}));
  EXPECT_EQ(g_fpsToggleCount, 4u);
  EXPECT_EQ(g_fpsToggleCount % 2, 0u) << "an even count draws no FPS line";
}

// The opening marks write nothing, so "16" is shown as chosen while the depth is still 32. A click
// on it must send its command even though the mark does not change, and that makes the depth 24.
TEST_F(SetupDialogTest, ClickingTheAlreadyCheckedButtonStillSelectsItsValue) {
  Run([&](WindowHandle dialog) {
    ASSERT_EQ(plat::IsDlgButtonChecked(dialog, kIdBits16), plat::BST_CHECKED);
    script::ClickButton(dialog, kIdBits16);
    script::ClickButton(dialog, kIdResolution800);
    script::PressEnter(dialog);
  });
  EXPECT_EQ(g_colorBits, 24);
  EXPECT_EQ(g_screenWidth, 800);
  EXPECT_EQ(g_screenHeight, 600);
}

// "1152&&864" takes the mark from "800&&600" and "window" takes it from "fullscreen", but "16"
// keeps its mark, even though "window" has disabled the depth buttons.
TEST_F(SetupDialogTest, RadioButtonsUncheckOnlyTheirOwnGroup) {
  std::vector<std::uint32_t> marks;
  Run([&](WindowHandle dialog) {
    script::ClickButton(dialog, kIdResolution1152);
    script::ClickButton(dialog, kIdWindow);
    for (int id : {kIdResolution1024, kIdResolution800, kIdResolution1152, kIdFullscreen, kIdWindow, kIdBits32,
                   kIdBits16, kIdBits8})
      marks.push_back(plat::IsDlgButtonChecked(dialog, id));
    script::PressEnter(dialog);
  });
  EXPECT_EQ(marks, (std::vector<std::uint32_t>{0, 0, 1, 0, 1, 0, 1, 0}));
}

TEST_F(SetupDialogTest, CloseEscapeAndCloseBoxAllQuitWithoutEndingTheDialog) {
  // A plain function pointer is enough, as the lambdas below capture nothing.
  struct Way {
    const char* name;
    void (*act)(WindowHandle);
  };
  const Way ways[] = {
      {"Close", [](WindowHandle d) { script::ClickButton(d, kIdClose); }},
      {"Escape", [](WindowHandle d) { script::PressEscape(d); }},
      {"close box", [](WindowHandle d) { script::CloseBox(d); }},
  };
  for (const Way& way : ways) {
    SCOPED_TRACE(way.name);
    SetUp();
    // Starts as true so that a script that never ran fails the check below.
    bool openAfter = true;
    const std::intptr_t result = Run([&](WindowHandle dialog) {
      // An ordinary command before the close shows that the list holds what came earlier, and that
      // the later click on PLAY adds nothing to it.
      script::ClickButton(dialog, kIdWindow);
      way.act(dialog);
      openAfter = script::DialogOpen(dialog);
      // The dialog is gone: later clicks reach nobody.
      script::ClickButton(dialog, kIdPlay);
    });
    EXPECT_FALSE(openAfter);
    // The result is 0 although EndDialog was not called: the posted quit message is what ends the
    // dialog here. PLAY returns 1 and a dialog that cannot be made returns -1, so the caller can
    // tell the three apart.
    EXPECT_EQ(result, 0);
    EXPECT_EQ(g_quitRequested, 1);
    EXPECT_TRUE(script::CallsNamed({"EndDialog"}).empty());
    EXPECT_EQ(script::CallsNamed({"PostQuitMessage"}), std::vector<std::string>{"PostQuitMessage(0)"});
    EXPECT_EQ(Commands(), (std::vector<int>{kIdWindow, kIdClose}));
    // The quit message stays for the program's loop, with code 0.
    plat::Message message;
    // PeekMessage does not wait: it returns false if the queue is empty. The null window and the
    // zero range let any message through.
    ASSERT_TRUE(plat::PeekMessage(&message, nullptr, 0, 0, plat::PM_REMOVE));
    EXPECT_EQ(message.message, plat::WM_QUIT);
    EXPECT_EQ(message.wParam, 0u);
  }
}

TEST_F(SetupDialogTest, PlayEndsWithOneAndNothingElseHappensAfter) {
  const std::intptr_t result = Run([&](WindowHandle dialog) {
    script::ClickButton(dialog, kIdPlay);
    EXPECT_FALSE(script::DialogOpen(dialog));
    script::ClickButton(dialog, kIdShowFps);
  });
  EXPECT_EQ(result, 1);
  EXPECT_EQ(g_fpsToggleCount, 0u);
  EXPECT_EQ(script::CallsNamed({"EndDialog"}), std::vector<std::string>{"EndDialog(1)"});
  plat::Message message;
  // A quit message left here would end the program's main loop as soon as it started.
  EXPECT_FALSE(plat::PeekMessage(&message, nullptr, 0, 0, plat::PM_REMOVE)) << "PLAY posts nothing";
}

// With no script set, the scripted dialog presses PLAY by itself. The WinMain tests that set no
// dialog script rely on this to reach the show.
TEST_F(SetupDialogTest, UnansweredDialogPressesPlay) {
  EXPECT_EQ(plat::DialogBoxParam(nullptr, kSetupDialogResource, nullptr, WatchedProc, 0), 1);
  EXPECT_EQ(Commands(), std::vector<int>{kIdPlay});
}

TEST_F(SetupDialogTest, DialogThatCannotBeMadeReturnsMinusOne) {
  script::FailCall("DialogBoxParam", 1);
  // The script must not run, and g_seen stays empty because the procedure does not even get
  // WM_INITDIALOG.
  EXPECT_EQ(Run([](WindowHandle) { ADD_FAILURE() << "no dialog, no script"; }), -1);
  EXPECT_TRUE(g_seen.empty());
  EXPECT_EQ(plat::DialogBoxParam(nullptr, 999, nullptr, WatchedProc, 0), -1) << "no such template";
}

// ----------------------------------------------------------- template 101 ---

// The frame and the seventeen controls, in template order, as the dialog was
// designed: identifier, kind, label, rectangle in dialog units and style.
TEST(SetupDialogTemplate, HoldsTheFrameAndTheSeventeenControlsInOrder) {
  const plat::DialogTemplate* t = plat::FindDialogResource(kSetupDialogResource);
  ASSERT_NE(t, nullptr);
  // The whole style word is compared, so an added flag fails as well as a missing one.
  EXPECT_EQ(t->style, plat::WS_POPUP | plat::WS_CAPTION | plat::WS_SYSMENU | plat::WS_MINIMIZEBOX | plat::DS_MODALFRAME |
                          plat::DS_SETFONT);
  EXPECT_EQ(t->exStyle, 0u);
  EXPECT_EQ(t->x, 250);
  EXPECT_EQ(t->y, 100);
  EXPECT_EQ(t->width, 143);
  EXPECT_EQ(t->height, 190);
  EXPECT_STREQ(t->caption, "PeloramA");
  EXPECT_EQ(t->pointSize, 8);
  EXPECT_STREQ(t->fontFace, "MS Sans Serif");

  using plat::ControlClass;
  constexpr std::uint32_t kShown = plat::WS_CHILD | plat::WS_VISIBLE;
  constexpr std::uint32_t kFrame = kShown | plat::BS_GROUPBOX | plat::BS_FLAT;
  constexpr std::uint32_t kText = kShown | plat::SS_LEFT;
  constexpr std::uint32_t kRadio = kShown | plat::BS_AUTORADIOBUTTON;
  struct Row {
    int id;
    ControlClass kind;
    const char* label;  // null: any one line of text
    int x, y, width, height;
    std::uint32_t style;
  };
  // The order is part of the contract: radio buttons belong to the group opened by the nearest
  // WS_GROUP control before them, so moving a row can change which buttons unmark each other.
  const Row rows[] = {
      {1, ControlClass::Button, "PLAY!!!", 6, 158, 50, 14, kShown | plat::BS_DEFPUSHBUTTON | plat::WS_TABSTOP},
      {2, ControlClass::Button, "Close", 86, 158, 50, 14, kShown | plat::BS_PUSHBUTTON | plat::WS_TABSTOP},
      {-1, ControlClass::Button, "screen mode", 71, 70, 65, 43, kFrame},
      {-1, ControlClass::Button, "bits", 6, 113, 66, 43, kFrame},
      {-1, ControlClass::Button, "Resulution", 6, 70, 66, 43, kFrame},
      {-1, ControlClass::Static, nullptr, 4, 175, 136, 8, kText},
      {-1, ControlClass::Static, "v.0.9", 62, 164, 17, 8, kText},
      {1001, ControlClass::Button, "Show FPS", 81, 124, 49, 10, kShown | plat::BS_AUTOCHECKBOX | plat::WS_TABSTOP},
      {-1, ControlClass::Button, "other", 71, 113, 66, 43, kFrame},
      {1004, ControlClass::Button, "1024&&864", 16, 78, 48, 9, kRadio | plat::WS_GROUP},
      {1003, ControlClass::Button, "800&&600", 16, 88, 44, 10, kRadio},
      {1012, ControlClass::Button, "1152&&864", 16, 98, 48, 10, kRadio},
      {1033, ControlClass::Button, "fullscreen", 81, 81, 46, 10, kRadio | plat::WS_GROUP},
      {1007, ControlClass::Button, "window", 81, 91, 40, 10, kRadio},
      {1008, ControlClass::Button, "32", 15, 123, 24, 10, kRadio | plat::WS_GROUP},
      {1009, ControlClass::Button, "16", 15, 133, 24, 10, kRadio},
      {1010, ControlClass::Button, "8", 15, 143, 20, 10, kRadio},
  };
  // Must stop the test on a mismatch, because the loop below indexes rows by the template's own
  // count.
  ASSERT_EQ(t->controlCount, static_cast<int>(std::size(rows)));
  for (int i = 0; i < t->controlCount; ++i) {
    const plat::DialogControl& c = t->controls[i];
    const Row& row = rows[i];
    SCOPED_TRACE("control " + std::to_string(i + 1));
    EXPECT_EQ(c.id, row.id);
    EXPECT_EQ(c.controlClass, row.kind);
    ASSERT_NE(c.label, nullptr);
    if (row.label != nullptr) {
      EXPECT_STREQ(c.label, row.label);
    } else {
      EXPECT_GT(std::string(c.label).size(), 0u);
      EXPECT_EQ(std::string(c.label).find('\n'), std::string::npos) << "one line";
    }
    EXPECT_EQ(c.x, row.x);
    EXPECT_EQ(c.y, row.y);
    EXPECT_EQ(c.width, row.width);
    EXPECT_EQ(c.height, row.height);
    EXPECT_EQ(c.style, row.style) << std::hex << c.style << " against " << row.style;
  }
}

TEST(SetupDialogTemplate, GroupMarksMakeTheThreeRadioGroupsAndEverythingFitsTheFrame) {
  const plat::DialogTemplate* t = plat::FindDialogResource(kSetupDialogResource);
  ASSERT_NE(t, nullptr);
  EXPECT_STREQ(t->caption, "PeloramA");
  ASSERT_EQ(t->controlCount, 17);

  // Radio groups as the marks make them: a WS_GROUP control starts one.
  std::vector<std::vector<int>> groups;
  bool inRadioGroup = false;
  int defaults = 0;
  for (int i = 0; i < t->controlCount; ++i) {
    const plat::DialogControl& c = t->controls[i];
    // The button type is a number in the low bits, not a set of flags: BS_DEFPUSHBUTTON is 1 and
    // BS_AUTORADIOBUTTON is 9, so testing a single bit would confuse them. The mask cuts the type
    // out for a full comparison.
    const std::uint32_t type = c.style & plat::BS_TYPEMASK;
    // The class is checked too, since static controls use the same low bits for their own styles.
    const bool radio = c.controlClass == plat::ControlClass::Button && type == plat::BS_AUTORADIOBUTTON;
    // A WS_GROUP mark on a control of another kind ends the radio group, so a radio button after
    // it without a mark of its own fails the check below.
    if ((c.style & plat::WS_GROUP) != 0) inRadioGroup = radio;
    if (radio) {
      // Also guards groups.back(): the flag is true only once a marked radio button has been met,
      // and that button adds its group before its id is stored. Thus 1004 opens a group that 1003
      // and 1012 join, and 1033 opens the next.
      ASSERT_TRUE(inRadioGroup) << c.label;
      if ((c.style & plat::WS_GROUP) != 0) groups.emplace_back();
      groups.back().push_back(c.id);
    }
    if (c.controlClass == plat::ControlClass::Button && type == plat::BS_DEFPUSHBUTTON) {
      ++defaults;
      // Enter presses the default button, so this must be PLAY, whose id is IDOK.
      EXPECT_EQ(c.id, plat::IDOK);
    }
    EXPECT_NE(c.style & plat::WS_VISIBLE, 0u) << c.label;
    EXPECT_GE(c.x, 0) << c.label;
    EXPECT_GE(c.y, 0) << c.label;
    // The tightest fit is the long text line: 4 + 136 = 140 of 143 units across and 175 + 8 = 183
    // of 190 down.
    EXPECT_LE(c.x + c.width, t->width) << c.label;
    EXPECT_LE(c.y + c.height, t->height) << c.label;
  }
  EXPECT_EQ(defaults, 1);
  const std::vector<std::vector<int>> expected = {
      {kIdResolution1024, kIdResolution800, kIdResolution1152},
      {kIdFullscreen, kIdWindow},
      {kIdBits32, kIdBits16, kIdBits8},
  };
  EXPECT_EQ(groups, expected);
  // An unknown id gives null, which is also why the tests above assert the pointer before using
  // it.
  EXPECT_EQ(plat::FindDialogResource(102), nullptr);
}

}  // namespace
