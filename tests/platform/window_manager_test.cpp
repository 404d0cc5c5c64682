// The window manager's rules that hold on every backend that stands in for a
// window system, seen through the scripted one: a destroyed window's handle
// stays safe and is refused by every call; every message posted carries the
// tick count; TranslateMessage makes the character of a key press; a class
// with windows of its own stays registered; DefWindowProc closes on Alt+F4
// and the close box, and destroys on WM_CLOSE; ChangeDisplaySettings without
// CDS_FULLSCREEN only asks whether the display lists the mode.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/scripted/script.h"

namespace {

// A message of the program's own (the desktop's WM_USER).
constexpr std::uint32_t kPrivateMessage = 0x0400;

// Messages in the order the window procedure received them, shared by the procedure and the tests.
// A message that is only waiting in the queue is not here; Drain shows those.
std::vector<plat::Message> g_seen;

// Records before handing on, because DefWindowProc can call this procedure again from inside the
// call: for Alt+F4 the key must stand ahead of the WM_SYSCOMMAND it leads to. The time is not
// filled in, so tests of the tick count read the messages from Drain instead.
plat::LResult RecordingProc(plat::WindowHandle window, std::uint32_t message, plat::WParam wParam,
                            plat::LParam lParam) {
  plat::Message m;
  m.window = window;
  m.message = message;
  m.wParam = wParam;
  m.lParam = lParam;
  g_seen.push_back(m);
  return plat::DefWindowProc(window, message, wParam, lParam);
}

std::vector<std::uint32_t> SeenMessages() {
  std::vector<std::uint32_t> messages;
  for (const plat::Message& m : g_seen) messages.push_back(m.message);
  return messages;
}

class WindowManagerTest : public testing::Test {
 protected:
  // Starts from a reset backend with one visible window of class "Watched". One test also calls
  // this directly, so it must work repeatedly within a single test.
  void SetUp() override {
    plat::script::Reset();
    g_seen.clear();
    plat::WindowClass windowClass{};
    windowClass.style = plat::CS_OWNDC;
    windowClass.windowProc = RecordingProc;
    windowClass.className = "Watched";
    ASSERT_NE(plat::RegisterClass(&windowClass), 0);
    window_ = plat::CreateWindowEx(0, "Watched", "watched", plat::WS_POPUP | plat::WS_VISIBLE, 0, 0, 320, 240,
                                   nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(window_, nullptr);
    // Creating a visible window may itself call the procedure; clearing again leaves each test
    // with only the messages it causes.
    g_seen.clear();
  }
  void TearDown() override { plat::script::Reset(); }

  // Every message waiting, taken off the queue.
  std::vector<plat::Message> Drain() {
    std::vector<plat::Message> taken;
    plat::Message m;
    while (plat::PeekMessage(&m, nullptr, 0, 0, plat::PM_REMOVE)) {
      // A quit message ends the drain and is not returned, though PM_REMOVE has already taken it
      // off the queue.
      if (m.message == plat::WM_QUIT) break;
      taken.push_back(m);
    }
    return taken;
  }

  plat::WindowHandle window_ = nullptr;
};

TEST_F(WindowManagerTest, ADestroyedWindowsHandleIsRefusedByEveryCall) {
  ASSERT_TRUE(plat::DestroyWindow(window_));
  // Nothing has been dispatched yet, so WM_DESTROY must have reached the procedure from within
  // DestroyWindow itself.
  ASSERT_EQ(SeenMessages(), std::vector<std::uint32_t>{plat::WM_DESTROY});
  g_seen.clear();

  plat::Rect rect{1, 2, 3, 4};
  EXPECT_FALSE(plat::DestroyWindow(window_)) << "destroyed twice";
  EXPECT_FALSE(plat::PostMessage(window_, kPrivateMessage, 0, 0));
  EXPECT_EQ(plat::SetTimer(window_, 1, 1000, nullptr), 0u);
  EXPECT_FALSE(plat::ShowWindow(window_, plat::SW_SHOW));
  EXPECT_FALSE(plat::SetForegroundWindow(window_));
  EXPECT_FALSE(plat::GetClientRect(window_, &rect));
  EXPECT_FALSE(plat::GetWindowRect(window_, &rect));
  EXPECT_EQ(plat::GetDC(window_), nullptr);
  // Built by hand to stand for a message taken off the queue while the window still lived and
  // dispatched after it was gone.
  plat::Message stale;
  stale.window = window_;
  stale.message = kPrivateMessage;
  EXPECT_EQ(plat::DispatchMessage(&stale), 0);
  EXPECT_TRUE(g_seen.empty()) << "the procedure of a destroyed window was called";
  EXPECT_TRUE(Drain().empty()) << "messages reached the queue for a destroyed window";
  EXPECT_FALSE(plat::script::InfoOf(window_).visible);
}

TEST_F(WindowManagerTest, EveryMessagePostedCarriesTheTickCount) {
  plat::script::AdvanceClock(250);
  // Read before posting and compared after the clock has moved on by 40: a message stamped when it
  // is taken off the queue would be 40 late and fail.
  const std::uint32_t posted = plat::GetTickCount();
  ASSERT_TRUE(plat::PostMessage(window_, kPrivateMessage, 1, 0));
  ASSERT_TRUE(plat::PostMessage(nullptr, kPrivateMessage, 2, 0)) << "a thread message";
  plat::script::PostInput(window_, plat::WM_KEYDOWN, 'A', 1);
  plat::script::AdvanceClock(40);
  const auto taken = Drain();
  ASSERT_EQ(taken.size(), 3u);
  for (const plat::Message& m : taken) EXPECT_EQ(m.time, posted) << "message " << m.message << " " << m.wParam;
}

TEST_F(WindowManagerTest, TranslateMessageMakesTheCharacterOfAKeyPressOnly) {
  // The character is compared only where translated is true; for the other cases its 0 is a
  // filler.
  struct Case {
    std::uint32_t message;
    plat::WParam key;
    bool translated;
    plat::WParam character;
  };
  const Case cases[] = {
      {plat::WM_KEYDOWN, 'A', true, 'a'},
      {plat::WM_KEYDOWN, '7', true, '7'},
      {plat::WM_KEYDOWN, plat::VK_ESCAPE, true, 27},
      {plat::WM_KEYDOWN, plat::VK_RETURN, true, 13},
      {plat::WM_KEYDOWN, plat::VK_F1, false, 0},
      {plat::WM_KEYDOWN, plat::VK_SHIFT, false, 0},
      {plat::WM_KEYUP, 'A', false, 0},
  };
  for (const Case& c : cases) {
    // Moves the clock so that each case has a tick count of its own, and a time left over from the
    // case before would show.
    plat::script::AdvanceClock(10);
    plat::Message key;
    key.window = window_;
    key.message = c.message;
    key.wParam = c.key;
    key.lParam = 1;
    key.time = plat::GetTickCount();
    EXPECT_EQ(plat::TranslateMessage(&key), c.translated) << "key " << c.key;
    // The key message was never posted, so whatever is in the queue now was put there by
    // TranslateMessage: one WM_CHAR or nothing.
    const auto taken = Drain();
    if (!c.translated) {
      EXPECT_TRUE(taken.empty()) << "key " << c.key;
      continue;
    }
    ASSERT_EQ(taken.size(), 1u) << "key " << c.key;
    EXPECT_EQ(taken[0].message, plat::WM_CHAR);
    EXPECT_EQ(taken[0].wParam, c.character);
    EXPECT_EQ(taken[0].window, window_);
    EXPECT_EQ(taken[0].lParam, 1);
    EXPECT_EQ(taken[0].time, key.time) << "the character comes at its key's time";
  }
}

TEST_F(WindowManagerTest, AClassWithAWindowStaysRegisteredUntilTheWindowIsGone) {
  EXPECT_FALSE(plat::UnregisterClass("Watched", nullptr));
  plat::WindowClass again{};
  again.windowProc = RecordingProc;
  again.className = "Watched";
  EXPECT_EQ(plat::RegisterClass(&again), 0) << "registered twice";
  // The order matters: the same UnregisterClass call that was refused above succeeds once the
  // class's last window is destroyed.
  ASSERT_TRUE(plat::DestroyWindow(window_));
  EXPECT_TRUE(plat::UnregisterClass("Watched", nullptr));
  EXPECT_EQ(plat::CreateWindowEx(0, "Watched", "", plat::WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr),
            nullptr);
}

TEST_F(WindowManagerTest, DefWindowProcClosesOnAltF4AndTheCloseBoxAndDestroysOnClose) {
  struct Case {
    const char* what;
    std::uint32_t message;
    plat::WParam wParam;
    plat::LParam lParam;
    // The full sequence the procedure must see, beginning with the posted message itself. It must
    // not be empty, since its last entry decides whether the window should be gone.
    std::vector<std::uint32_t> expected;
  };
  // Bit 29 of a key message's lParam says Alt is held, and the low word is the repeat count, here
  // 1: together 0x20000001. The first case passes plain 1, so F4 goes no further.
  const plat::LParam altDown = static_cast<plat::LParam>(1u | (1u << 29));
  const Case cases[] = {
      {"F4 without Alt", plat::WM_SYSKEYDOWN, plat::VK_F4, 1, {plat::WM_SYSKEYDOWN}},
      {"Alt+F4", plat::WM_SYSKEYDOWN, plat::VK_F4, altDown,
       {plat::WM_SYSKEYDOWN, plat::WM_SYSCOMMAND, plat::WM_CLOSE, plat::WM_DESTROY}},
      {"the close box", plat::WM_SYSCOMMAND, plat::SC_CLOSE, 0,
       {plat::WM_SYSCOMMAND, plat::WM_CLOSE, plat::WM_DESTROY}},
      {"WM_CLOSE", plat::WM_CLOSE, 0, 0, {plat::WM_CLOSE, plat::WM_DESTROY}},
  };
  for (const Case& c : cases) {
    // A case may destroy the window, so each one gets a new window and an empty record.
    SetUp();
    plat::script::PostInput(window_, c.message, c.wParam, c.lParam);
    // The queue is emptied before the first dispatch, and nothing drains it afterwards. The
    // follow-on messages are therefore recorded only if DefWindowProc delivers them straight to
    // the procedure rather than posting them.
    for (const plat::Message& m : Drain()) plat::DispatchMessage(&m);
    EXPECT_EQ(SeenMessages(), c.expected) << c.what;
    const bool destroyed = c.expected.back() == plat::WM_DESTROY;
    EXPECT_EQ(plat::script::InfoOf(window_).destroyed, destroyed) << c.what;
  }
}

}  // namespace

namespace {

// A 32-bit mode of the given size. dmFields names the members that count, and the non-zero dmSize
// tells it from the empty mode reported when none is set.
plat::DisplayMode Mode(std::uint32_t width, std::uint32_t height) {
  plat::DisplayMode mode;
  mode.dmSize = sizeof(plat::DisplayMode);
  mode.dmPelsWidth = width;
  mode.dmPelsHeight = height;
  mode.dmBitsPerPel = 32;
  mode.dmFields = plat::DM_PELSWIDTH | plat::DM_PELSHEIGHT | plat::DM_BITSPERPEL;
  return mode;
}

}  // namespace

TEST_F(WindowManagerTest, ChangeDisplaySettingsSetsAModeOnlyWithFullscreen) {
  // The scripted display lists 640 x 480, 800 x 600, 1024 x 768 and 1152 x 864 at 32 bits.
  const plat::DisplayMode listed = Mode(800, 600);
  const plat::DisplayMode unlisted = Mode(123, 45);
  EXPECT_EQ(plat::ChangeDisplaySettings(&listed, 0), plat::DISP_CHANGE_SUCCESSFUL);
  EXPECT_EQ(plat::ChangeDisplaySettings(&unlisted, 0), plat::DISP_CHANGE_BADMODE);
  EXPECT_EQ(plat::script::CurrentDisplayMode().dmSize, 0u) << "asking sets nothing";

  const plat::DisplayMode set = Mode(640, 480);
  ASSERT_EQ(plat::ChangeDisplaySettings(&set, plat::CDS_FULLSCREEN), plat::DISP_CHANGE_SUCCESSFUL);
  // Asked again while 640 x 480 is set: neither a successful question about 800 x 600 nor a
  // refused attempt to set 123 x 45 may disturb the current mode.
  EXPECT_EQ(plat::ChangeDisplaySettings(&listed, 0), plat::DISP_CHANGE_SUCCESSFUL);
  EXPECT_EQ(plat::ChangeDisplaySettings(&unlisted, plat::CDS_FULLSCREEN), plat::DISP_CHANGE_BADMODE);
  EXPECT_EQ(plat::script::CurrentDisplayMode().dmPelsWidth, 640u) << "the mode set stays";
  EXPECT_EQ(plat::script::CurrentDisplayMode().dmPelsHeight, 480u);

  // A null mode gives up the one set, after which the reported dmSize is 0 again.
  EXPECT_EQ(plat::ChangeDisplaySettings(nullptr, 0), plat::DISP_CHANGE_SUCCESSFUL);
  EXPECT_EQ(plat::script::CurrentDisplayMode().dmSize, 0u) << "back to the desktop's own mode";
}
