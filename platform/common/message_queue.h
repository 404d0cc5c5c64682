// message_queue.h - the thread's message queue as the backends keep it: posted
// and input messages in order, the quit message, and timers that keep their
// own schedule and whose ticks never stack up. Time is passed in by the caller
// (real or virtual milliseconds).
#pragma once

#include <cstdint>
#include <deque>
#include <vector>

#include "platform/platform.h"

namespace plat {

class MessageQueue {
 public:
  void Post(const Message& message);
  void PostQuit(int exitCode);
  bool QuitPending() const { return quitPending_; }

  // A timer with this window and id replaces the old one. Tick n falls due n
  // periods after `now`, however late the ones before it were taken. Periods
  // under kMinimumTimerPeriod are taken as that, as on the desktop.
  static constexpr std::uint32_t kMinimumTimerPeriod = 10;
  void SetTimer(WindowHandle window, std::uintptr_t id, std::uint32_t periodMs, std::uint32_t now);
  bool KillTimer(WindowHandle window, std::uintptr_t id);
  // Drops the timers and waiting messages of a destroyed window.
  void ForgetWindow(WindowHandle window);

  // Posted messages first, in order; then WM_QUIT once none is left; then one
  // WM_TIMER for the first timer that is due. A timer's tick is made once,
  // however many periods have passed, and its next tick falls due at the next
  // tick of its schedule after `now`. `window` null and `first` = `last` = 0 take any
  // message. With `remove` false the message stays. A posted message keeps the
  // time it was posted with; WM_QUIT and WM_TIMER carry `now`.
  bool Peek(Message* message, WindowHandle window, std::uint32_t first, std::uint32_t last, bool remove,
            std::uint32_t now);

  // Milliseconds until the earliest timer falls due (0 if one is due), or -1.
  long MillisecondsToNextTimer(std::uint32_t now) const;

  void Clear();

 private:
  struct Timer {
    WindowHandle window;
    std::uintptr_t id;
    std::uint32_t period;
    std::uint32_t due;  // the tick count at which the next tick falls due
  };
  static bool IsDue(const Timer& timer, std::uint32_t now);
  static bool Matches(const Message& message, WindowHandle window, std::uint32_t first, std::uint32_t last);

  std::deque<Message> posted_;
  std::vector<Timer> timers_;
  bool quitPending_ = false;
  int quitCode_ = 0;
};

}  // namespace plat
