// The thread's message queue: order of posted, quit and timer messages, timer
// ticks that never stack up, and a timer schedule that late polls do not move.
#include "platform/common/message_queue.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// The number is turned straight into a handle, which the tests compare and pass along but don't
// dereference. Equal numbers give equal handles. Zero would give the null handle, which Peek is
// handed below to mean no window filter, so the tests count from 1.
plat::WindowHandle FakeWindow(int n) { return reinterpret_cast<plat::WindowHandle>(static_cast<std::uintptr_t>(n)); }

plat::Message Posted(plat::WindowHandle window, std::uint32_t message, plat::WParam wParam = 0) {
  plat::Message m;
  m.window = window;
  m.message = message;
  m.wParam = wParam;
  return m;
}

// The key-up is posted after PostQuit and still comes out before WM_QUIT, so the quit waits for
// the posted messages rather than taking its place among them. The timer, due since 1000, comes
// last although it has waited longest.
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
  // The quit is handed out once, and the overdue timer gives one tick, its next one falling due at
  // 6000, so nothing is left at 5000.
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
  // Taking the tick at 7000 sets the next one to 8000, a multiple of the period counted from 0, so
  // 7999 is still too early.
  EXPECT_FALSE(queue.Peek(&m, nullptr, 0, 0, true, 7000));
  EXPECT_FALSE(queue.Peek(&m, nullptr, 0, 0, true, 7999));
  EXPECT_TRUE(queue.Peek(&m, nullptr, 0, 0, true, 8000));
}

TEST(MessageQueue, LatePollsDoNotMoveTheSchedule) {
  // However long the program takes between polls, tick n is taken at the first
  // poll from n periods on, so sixteen ticks take sixteen periods.
  for (std::uint32_t pollEvery : {1u, 16u, 37u, 300u, 999u}) {
    SCOPED_TRACE(pollEvery);
    plat::MessageQueue queue;
    const std::uint32_t start = 123456;
    queue.SetTimer(FakeWindow(1), 1, 1000, start);
    std::vector<std::uint32_t> taken;
    plat::Message m;
    // Time moves in steps of pollEvery from the start, and the inner loop empties the queue at
    // each step. The steps are shorter than the period, so no two ticks merge and sixteen can be
    // collected.
    for (std::uint32_t t = start; taken.size() < 16; t += pollEvery) {
      while (queue.Peek(&m, nullptr, 0, 0, true, t)) {
        ASSERT_EQ(m.message, plat::WM_TIMER);
        taken.push_back(t - start);
      }
    }
    for (std::uint32_t n = 1; n <= 16; ++n) {
      // Rounds the due time up to a multiple of pollEvery. For tick 1 polled at 300, (1000 + 299)
      // / 300 is 4, so the tick is expected at 1200; drift would show as later ticks slipping past
      // this value.
      const std::uint32_t firstPollFromDue = (n * 1000 + pollEvery - 1) / pollEvery * pollEvery;
      EXPECT_EQ(taken[n - 1], firstPollFromDue) << "tick " << n;
    }
  }
}

TEST(MessageQueue, AfterAnOverdueTickTheNextFallsDueOnTheSchedule) {
  plat::MessageQueue queue;
  queue.SetTimer(FakeWindow(1), 1, 1000, 0);
  plat::Message m;
  ASSERT_TRUE(queue.Peek(&m, nullptr, 0, 0, true, 3500));  // ticks 1 to 3 as one
  EXPECT_FALSE(queue.Peek(&m, nullptr, 0, 0, true, 3999));
  // The next tick is due at 4000, not at 3500 + 1000, which leaves 500.
  EXPECT_EQ(queue.MillisecondsToNextTimer(3500), 500);
  EXPECT_TRUE(queue.Peek(&m, nullptr, 0, 0, true, 4000));
  // Looking without taking moves nothing.
  EXPECT_TRUE(queue.Peek(&m, nullptr, 0, 0, false, 5200));
  // The tick due at 5000 is still there after the look, and taking it late at 5200 leaves the next
  // at 6000.
  EXPECT_TRUE(queue.Peek(&m, nullptr, 0, 0, true, 5200));
  EXPECT_FALSE(queue.Peek(&m, nullptr, 0, 0, true, 5999));
  // Setting the timer again starts a new schedule from then.
  queue.SetTimer(FakeWindow(1), 1, 1000, 5300);
  // The old schedule would have ticked at 6000; setting the same timer at 5300 replaces it, so the
  // first tick is now due at 6300.
  EXPECT_FALSE(queue.Peek(&m, nullptr, 0, 0, true, 6000));
  EXPECT_TRUE(queue.Peek(&m, nullptr, 0, 0, true, 6300));
}

// A period of 0 behaves as kMinimumTimerPeriod. The last check asks again at the same moment:
// without the minimum, such a timer would be due at each poll and a loop that drains the queue
// would not end.
TEST(MessageQueue, APeriodUnderTheMinimumIsTakenAsTheMinimum) {
  plat::MessageQueue queue;
  queue.SetTimer(FakeWindow(1), 1, 0, 0);
  plat::Message m;
  EXPECT_FALSE(queue.Peek(&m, nullptr, 0, 0, true, plat::MessageQueue::kMinimumTimerPeriod - 1));
  EXPECT_TRUE(queue.Peek(&m, nullptr, 0, 0, true, plat::MessageQueue::kMinimumTimerPeriod));
  EXPECT_FALSE(queue.Peek(&m, nullptr, 0, 0, true, plat::MessageQueue::kMinimumTimerPeriod));
}

TEST(MessageQueue, TicksFollowTheClockAcrossItsWrap) {
  plat::MessageQueue queue;
  const auto window = FakeWindow(1);
  // This is 256 below 2^32, so start + 1000 wraps round to 744. Due times must be compared by
  // unsigned difference, since the due time is a smaller number than the start.
  const std::uint32_t start = 0xFFFFFF00u;
  queue.SetTimer(window, 1, 1000, start);
  plat::Message m;
  EXPECT_FALSE(queue.Peek(&m, nullptr, 0, 0, true, start + 999));
  EXPECT_TRUE(queue.Peek(&m, nullptr, 0, 0, true, start + 1000));  // wrapped past 2^32
  EXPECT_FALSE(queue.Peek(&m, nullptr, 0, 0, true, start + 1999));
  EXPECT_TRUE(queue.Peek(&m, nullptr, 0, 0, true, start + 2500));
  EXPECT_FALSE(queue.Peek(&m, nullptr, 0, 0, true, start + 2999));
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
  // A zero range means no filter by message, and the window filter lets the second message pass
  // the first, which stays queued.
  ASSERT_TRUE(queue.Peek(&m, FakeWindow(2), 0, 0, true, 0));
  EXPECT_EQ(m.message, plat::WM_SIZE);
  // A range that matches nothing queued returns false and leaves the key-down in place for the
  // next call, whose range includes both its ends.
  EXPECT_FALSE(queue.Peek(&m, nullptr, plat::WM_TIMER, plat::WM_TIMER, true, 0));
  ASSERT_TRUE(queue.Peek(&m, nullptr, plat::WM_KEYDOWN, plat::WM_KEYUP, true, 0));
  EXPECT_EQ(m.window, FakeWindow(1));
}

// By 100 the ten-millisecond timer would be long due, so an empty queue shows that both the timer
// and the posted message went with the window.
TEST(MessageQueue, AForgottenWindowLeavesNoTimersOrMessages) {
  plat::MessageQueue queue;
  queue.SetTimer(FakeWindow(1), 1, 10, 0);
  queue.Post(Posted(FakeWindow(1), plat::WM_SIZE));
  queue.ForgetWindow(FakeWindow(1));
  plat::Message m;
  EXPECT_FALSE(queue.Peek(&m, nullptr, 0, 0, true, 100));
}

}  // namespace
