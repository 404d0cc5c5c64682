/*
 * Holds posted messages, a pending quit and a set of timers, and hands them out through Peek in
 * that order of preference: posted messages first, oldest first, then the quit, then a timer that
 * is due. Quit and timer messages are not queued but built when Peek finds them wanted. No clock
 * is read here: callers pass the current tick count in.
 */
#include "platform/common/message_queue.h"

#include <algorithm>

namespace plat {

void MessageQueue::Post(const Message& message) { posted_.push_back(message); }

void MessageQueue::PostQuit(int exitCode) {
  quitPending_ = true;
  quitCode_ = exitCode;
}

void MessageQueue::SetTimer(WindowHandle window, std::uintptr_t id, std::uint32_t periodMs, std::uint32_t now) {
  // Setting a window and id pair again replaces its timer, so a pair has one entry at most.
  KillTimer(window, id);
  const std::uint32_t period = periodMs < kMinimumTimerPeriod ? kMinimumTimerPeriod : periodMs;
  timers_.push_back(Timer{window, id, period, now + period});
}

bool MessageQueue::KillTimer(WindowHandle window, std::uintptr_t id) {
  auto it = std::find_if(timers_.begin(), timers_.end(),
                         [&](const Timer& t) { return t.window == window && t.id == id; });
  if (it == timers_.end()) return false;
  timers_.erase(it);
  return true;
}

// A null window drops the timers that have no window but leaves every posted message in place.
void MessageQueue::ForgetWindow(WindowHandle window) {
  timers_.erase(std::remove_if(timers_.begin(), timers_.end(), [&](const Timer& t) { return t.window == window; }),
                timers_.end());
  posted_.erase(std::remove_if(posted_.begin(), posted_.end(),
                               [&](const Message& m) { return window != nullptr && m.window == window; }),
                posted_.end());
}

// The tick count wraps every 49 days; a tick is due from its time on, for
// half that span.
bool MessageQueue::IsDue(const Timer& timer, std::uint32_t now) {
  // The unsigned difference survives the wrap: due 0xFFFFFFF0 and now 0x10 give 32, so due; now 5
  // before due gives -5, so not yet.
  return static_cast<std::int32_t>(now - timer.due) >= 0;
}

bool MessageQueue::Matches(const Message& message, WindowHandle window, std::uint32_t first, std::uint32_t last) {
  if (window != nullptr && message.window != window) return false;
  if (first == 0 && last == 0) return true;
  return message.message >= first && message.message <= last;
}

bool MessageQueue::Peek(Message* message, WindowHandle window, std::uint32_t first, std::uint32_t last, bool remove,
                        std::uint32_t now) {
  for (auto it = posted_.begin(); it != posted_.end(); ++it) {
    if (!Matches(*it, window, first, last)) continue;
    *message = *it;  // with the time it was posted at
    if (remove) posted_.erase(it);
    return true;
  }
  if (quitPending_) {
    Message quit;
    quit.message = WM_QUIT;
    quit.wParam = static_cast<WParam>(quitCode_);
    quit.time = now;
    // Matched without the caller's window, so only the message range can hold a quit back.
    if (Matches(quit, nullptr, first, last)) {
      *message = quit;
      if (remove) quitPending_ = false;
      return true;
    }
  }
  // The first due timer in list order wins, not the longest overdue. Removing its tick moves due
  // past now by whole periods: due 100, period 50, now 230 adds (130 / 50 + 1) * 50 = 150, giving
  // 250.
  for (Timer& timer : timers_) {
    if (!IsDue(timer, now)) continue;
    Message tick;
    tick.window = timer.window;
    tick.message = WM_TIMER;
    tick.wParam = timer.id;
    tick.lParam = 0;
    tick.time = now;
    if (!Matches(tick, window, first, last)) continue;
    *message = tick;
    // The ticks missed meanwhile are dropped, not the schedule.
    if (remove) timer.due += ((now - timer.due) / timer.period + 1) * timer.period;
    return true;
  }
  return false;
}

// Gives -1 with no timers and 0 when one is due; posted messages and a pending quit do not count.
long MessageQueue::MillisecondsToNextTimer(std::uint32_t now) const {
  long best = -1;
  for (const Timer& timer : timers_) {
    const long wait = IsDue(timer, now) ? 0 : static_cast<long>(timer.due - now);
    if (best < 0 || wait < best) best = wait;
  }
  return best;
}

void MessageQueue::Clear() {
  posted_.clear();
  timers_.clear();
  quitPending_ = false;
  quitCode_ = 0;
}

}  // namespace plat
