// The setup dialog's resource in the Windows program, read back from the
// module as the system's dialog manager reads it, against the template data
// the other backends build their dialog from: the generated script and the
// resource compiler must carry every field over unchanged. Then the dialog the
// system makes from it, with the program's dialog procedure, used as a user
// uses it: its marks, its mode buttons disabled by "window" and enabled again
// by "fullscreen", the settings its buttons write, and PLAY, its default
// button.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "app/program_state.h"
#include "app/setup_dialog.h"
#include "platform/platform.h"

// After platform.h, as in the backend: its names are declared before the
// system's macros exist.
#include <windows.h>
#undef DialogBoxParam

namespace {

// A reader of the binary dialog template (DLGTEMPLATE and its items).
class TemplateReader {
 public:
  TemplateReader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

  std::uint16_t Word() {
    EXPECT_LE(at_ + 2, size_) << "read past the resource";
    if (at_ + 2 > size_) return 0;
    const std::uint16_t v = static_cast<std::uint16_t>(data_[at_] | (data_[at_ + 1] << 8));
    at_ += 2;
    return v;
  }
  std::uint32_t Dword() {
    const std::uint32_t low = Word();
    return low | (static_cast<std::uint32_t>(Word()) << 16);
  }
  std::int16_t Short() { return static_cast<std::int16_t>(Word()); }
  // A zero-terminated UTF-16 string of ASCII text.
  std::string String() {
    std::string out;
    for (std::uint16_t c = Word(); c != 0; c = Word()) out += static_cast<char>(c);
    return out;
  }
  // A name or an ordinal: 0 (none), 0xFFFF then the ordinal, or a string.
  std::string NameOrOrdinal() {
    const std::size_t start = at_;
    const std::uint16_t first = Word();
    if (first == 0) return "";
    if (first == 0xFFFF) return "#" + std::to_string(Word());
    at_ = start;
    return String();
  }
  void AlignToDword() { at_ = (at_ + 3) & ~std::size_t{3}; }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

// A control's class as the system finds it: by the predefined class's
// ordinal, or by name, whose case does not matter.
std::string ClassOf(const std::string& nameOrOrdinal) {
  if (nameOrOrdinal == "#128") return "button";
  if (nameOrOrdinal == "#130") return "static";
  std::string lower;
  for (char ch : nameOrOrdinal) lower += static_cast<char>(ch >= 'A' && ch <= 'Z' ? ch - 'A' + 'a' : ch);
  return lower;
}

TEST(DialogResource, ModuleHoldsTemplate101FieldForField) {
  const plat::DialogTemplate* expected = plat::FindDialogResource(kSetupDialogResource);
  ASSERT_NE(expected, nullptr);

  HRSRC found = ::FindResourceA(nullptr, MAKEINTRESOURCEA(kSetupDialogResource), MAKEINTRESOURCEA(5));
  ASSERT_NE(found, nullptr) << "no dialog resource 101 in the module";
  HGLOBAL loaded = ::LoadResource(nullptr, found);
  ASSERT_NE(loaded, nullptr);
  const auto* bytes = static_cast<const std::uint8_t*>(::LockResource(loaded));
  TemplateReader r(bytes, ::SizeofResource(nullptr, found));

  EXPECT_EQ(r.Dword(), expected->style);
  EXPECT_EQ(r.Dword(), expected->exStyle);
  const int count = r.Word();
  ASSERT_EQ(count, expected->controlCount);
  EXPECT_EQ(r.Short(), expected->x);
  EXPECT_EQ(r.Short(), expected->y);
  EXPECT_EQ(r.Short(), expected->width);
  EXPECT_EQ(r.Short(), expected->height);
  EXPECT_EQ(r.NameOrOrdinal(), "") << "menu";
  EXPECT_EQ(r.NameOrOrdinal(), "") << "window class";
  EXPECT_EQ(r.String(), expected->caption);
  EXPECT_EQ(r.Word(), expected->pointSize);
  EXPECT_EQ(r.String(), expected->fontFace);

  for (int i = 0; i < count; ++i) {
    const plat::DialogControl& c = expected->controls[i];
    SCOPED_TRACE(std::string("control ") + std::to_string(i + 1) + " \"" + c.label + "\"");
    r.AlignToDword();
    EXPECT_EQ(r.Dword(), c.style);
    EXPECT_EQ(r.Dword(), 0u) << "extended style";
    EXPECT_EQ(r.Short(), c.x);
    EXPECT_EQ(r.Short(), c.y);
    EXPECT_EQ(r.Short(), c.width);
    EXPECT_EQ(r.Short(), c.height);
    EXPECT_EQ(r.Short(), c.id);
    EXPECT_EQ(ClassOf(r.NameOrOrdinal()), c.controlClass == plat::ControlClass::Button ? "button" : "static");
    EXPECT_EQ(r.NameOrOrdinal(), c.label);
    EXPECT_EQ(r.Word(), 0) << "creation data";
  }
}

BOOL CALLBACK FindSetupDialog(HWND window, LPARAM out) {
  DWORD process = 0;
  ::GetWindowThreadProcessId(window, &process);
  char title[32] = {};
  ::GetWindowTextA(window, title, sizeof title);
  if (process != ::GetCurrentProcessId() || std::string(title) != "PeloramA" || !::IsWindowVisible(window)) {
    return TRUE;
  }
  *reinterpret_cast<HWND*>(out) = window;
  return FALSE;
}

// The setup dialog of this process once it is on the screen; null after 60 s
// or once `over` is set.
HWND WaitForSetupDialog(const std::atomic<bool>& over) {
  for (int i = 0; i < 6000 && !over; ++i) {
    HWND found = nullptr;
    ::EnumWindows(FindSetupDialog, reinterpret_cast<LPARAM>(&found));
    if (found != nullptr) return found;
    ::Sleep(10);
  }
  return nullptr;
}

TEST(SetupDialog, RunsWithItsMarksItsModeButtonsAndItsSettingsUntilPlay) {
  g_screenWidth = 640;
  g_screenHeight = 480;
  g_colorBits = 32;
  g_fullscreen = true;
  const int modeButtons[] = {kIdResolution1024, kIdResolution800, kIdResolution1152, kIdBits32, kIdBits16, kIdBits8};
  std::map<std::string, std::vector<int>> seen;  // what the user saw, step by step
  bool found = false;
  bool playIsDefault = false;
  std::atomic<bool> over{false};
  const DWORD dialogThread = ::GetCurrentThreadId();

  // The user, in a thread of their own: the dialog's own thread runs its
  // modal loop meanwhile and carries out each click sent to it.
  std::thread user([&] {
    HWND dialog = WaitForSetupDialog(over);
    found = dialog != nullptr;
    if (!found) {
      ::PostThreadMessageA(dialogThread, WM_QUIT, 0, 0);  // ends the modal loop
      return;
    }
    // A click on an enabled button (a disabled one takes none), carried out
    // by the dialog's thread before this one goes on.
    auto click = [&](int id) {
      HWND button = ::GetDlgItem(dialog, id);
      DWORD_PTR unused = 0;
      if (::IsWindowEnabled(button)) ::SendMessageTimeoutA(button, BM_CLICK, 0, 0, SMTO_NORMAL, 30000, &unused);
    };
    auto note = [&](const std::string& step) {
      std::vector<int>& states = seen[step];
      for (int id : {kIdResolution1024, kIdResolution800, kIdResolution1152, kIdBits32, kIdBits16, kIdBits8,
                     kIdFullscreen, kIdWindow, kIdShowFps}) {
        states.push_back(static_cast<int>(::IsDlgButtonChecked(dialog, id)));
      }
      for (int id : modeButtons) states.push_back(::IsWindowEnabled(::GetDlgItem(dialog, id)) ? 1 : 0);
    };
    // The button Enter presses, as the dialog manager tells it.
    playIsDefault = (::SendMessageA(::GetDlgItem(dialog, kIdPlay), WM_GETDLGCODE, 0, 0) & DLGC_DEFPUSHBUTTON) != 0;
    note("opened");
    click(kIdWindow);
    note("window");
    click(kIdFullscreen);
    click(kIdResolution1024);
    click(kIdBits8);
    note("fullscreen, 1024, 8");
    click(kIdPlay);
  });
  const std::intptr_t result =
      plat::DialogBoxParam(nullptr, kSetupDialogResource, nullptr, SetupDialogProc, 0);
  over = true;
  user.join();
  ASSERT_TRUE(found) << "the setup dialog never showed";
  EXPECT_EQ(result, 1) << "PLAY ends the dialog with 1";
  EXPECT_TRUE(playIsDefault) << "PLAY is not the default button";

  // Checked: 1024, 800, 1152, 32, 16, 8, fullscreen, window, FPS; then
  // enabled: the six mode buttons.
  EXPECT_EQ(seen["opened"], (std::vector<int>{0, 1, 0, 0, 1, 0, 1, 0, 0, 1, 1, 1, 1, 1, 1}))
      << "\"800&&600\", \"16\" and \"fullscreen\" checked, every mode button enabled";
  EXPECT_EQ(seen["window"], (std::vector<int>{0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0}))
      << "\"window\" checked, every mode button disabled";
  EXPECT_EQ(seen["fullscreen, 1024, 8"], (std::vector<int>{1, 0, 0, 0, 0, 1, 1, 0, 0, 1, 1, 1, 1, 1, 1}))
      << "the radio groups keep one mark each; the mode buttons enabled again";
  // "1024&&864" is 1024 x 768 and "8" is 16 bits.
  EXPECT_EQ(g_screenWidth, 1024);
  EXPECT_EQ(g_screenHeight, 768);
  EXPECT_EQ(g_colorBits, 16);
  EXPECT_TRUE(g_fullscreen);
}

}  // namespace
