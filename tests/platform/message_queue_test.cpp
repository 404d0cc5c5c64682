// The thread's message queue: order of posted, quit and timer messages, and
// timer ticks that never stack up.
#include "platform/common/message_queue.h"

#include <gtest/gtest.h>

namespace {

plat::WindowHandle FakeWindow(int n) { return reinterpret_cast<plat::WindowHandle>(static_cast<std::uintptr_t>(n)); }

plat::Message Posted(plat::WindowHandle window, std::uint32_t message, plat::WParam wParam = 0) {
  plat::Message m;
  m.window = window;
  m.message = message;
  m.wParam = wParam;
  return m;
}

TEST(MessageQueue, PostedMessagesComeInOrderThenQuitThenTimers) {
  plat::MessageQueue queue;
  const auto window = FakeWindow(1);
  queue.SetTimer(window, 1, 1000, 0);
  queue.Post(Posted(window, plat::WM_KEYDOWN, 27));
  queue.PostQuit(3);
  queue.Post(Posted(window, plat::WM_KEYUP, 27));

  plat::Message m;
  const std::uint32_t now = 5000;  // the timer is long overdue
  ASSERT_TRUE(queue.Peek(&m, nullptr, 0, 0, true, now));
  EXPECT_EQ(m.message, plat::WM_KEYDOWN);
  ASSERT_TRUE(queue.Peek(&m, nullptr, 0, 0, true, now));
  EXPECT_EQ(m.message, plat::WM_KEYUP);
  ASSERT_TRUE(queue.Peek(&m, nullptr, 0, 0, true, now));
  EXPECT_EQ(m.message, plat::WM_QUIT);
  EXPECT_EQ(m.wParam, 3u);
  ASSERT_TRUE(queue.Peek(&m, nullptr, 0, 0, true, now));
  EXPECT_EQ(m.message, plat::WM_TIMER);
  EXPECT_EQ(m.window, window);
  EXPECT_EQ(m.wParam, 1u);
  EXPECT_FALSE(queue.Peek(&m, nullptr, 0, 0, true, now));
}

TEST(MessageQueue, TicksThatFallDueWhileNobodyPollsArriveAsOne) {
  plat::MessageQueue queue;
  const auto window = FakeWindow(1);
  queue.SetTimer(window, 1, 1000, 0);
  plat::Message m;
  EXPECT_FALSE(queue.Peek(&m, nullptr, 0, 0, true, 999));
  // Seven periods pass unpolled: one tick, then none until a period later.
  ASSERT_TRUE(queue.Peek(&m, nullptr, 0, 0, true, 7000));
  EXPECT_EQ(m.message, plat::WM_TIMER);
  EXPECT_FALSE(queue.Peek(&m, nullptr, 0, 0, true, 7000));
  EXPECT_FALSE(queue.Peek(&m, nullptr, 0, 0, true, 7999));
  EXPECT_TRUE(queue.Peek(&m, nullptr, 0, 0, true, 8000));
}

TEST(MessageQueue, TicksFollowTheClockAcrossItsWrap) {
  plat::MessageQueue queue;
  const auto window = FakeWindow(1);
  const std::uint32_t start = 0xFFFFFF00u;
  queue.SetTimer(window, 1, 1000, start);
  plat::Message m;
  EXPECT_FALSE(queue.Peek(&m, nullptr, 0, 0, true, start + 999));
  EXPECT_TRUE(queue.Peek(&m, nullptr, 0, 0, true, start + 1000));  // wrapped past 2^32
}

TEST(MessageQueue, LookingWithoutRemovingLeavesTheMessage) {
  plat::MessageQueue queue;
  queue.Post(Posted(FakeWindow(1), plat::WM_SIZE));
  plat::Message m;
  ASSERT_TRUE(queue.Peek(&m, nullptr, 0, 0, false, 0));
  ASSERT_TRUE(queue.Peek(&m, nullptr, 0, 0, true, 0));
  EXPECT_EQ(m.message, plat::WM_SIZE);
  EXPECT_FALSE(queue.Peek(&m, nullptr, 0, 0, true, 0));
}

TEST(MessageQueue, FiltersByWindowAndRange) {
  plat::MessageQueue queue;
  queue.Post(Posted(FakeWindow(1), plat::WM_KEYDOWN));
  queue.Post(Posted(FakeWindow(2), plat::WM_SIZE));
  plat::Message m;
  ASSERT_TRUE(queue.Peek(&m, FakeWindow(2), 0, 0, true, 0));
  EXPECT_EQ(m.message, plat::WM_SIZE);
  EXPECT_FALSE(queue.Peek(&m, nullptr, plat::WM_TIMER, plat::WM_TIMER, true, 0));
  ASSERT_TRUE(queue.Peek(&m, nullptr, plat::WM_KEYDOWN, plat::WM_KEYUP, true, 0));
  EXPECT_EQ(m.window, FakeWindow(1));
}

TEST(MessageQueue, AForgottenWindowLeavesNoTimersOrMessages) {
  plat::MessageQueue queue;
  queue.SetTimer(FakeWindow(1), 1, 10, 0);
  queue.Post(Posted(FakeWindow(1), plat::WM_SIZE));
  queue.ForgetWindow(FakeWindow(1));
  plat::Message m;
  EXPECT_FALSE(queue.Peek(&m, nullptr, 0, 0, true, 100));
}

}  // namespace
