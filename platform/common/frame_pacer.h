// frame_pacer.h - a steady pace for buffer swaps where the GL does not sync them
// to the display: after a swap, a wait for the next tick of a virtual vertical
// blank at the display mode's refresh rate (60 Hz where none is known), as a
// synced swap would wait for the real one.
//
// A driver that syncs pays nothing: the pacer reads the clock once per swap and
// never waits. It paces from the first swap when the swap interval was refused,
// and otherwise from the moment a run of consecutive swaps comes clearly faster
// than the refresh rate. A late frame is not held back a further tick: the
// virtual blank sets the fastest pace, never a slower one than the frames make.
//
// Plain C++ with no window system or GL: a backend calls Start when a context
// becomes current and AfterSwap after each swap; the clock and the wait are
// passed in, so tests run on virtual time.
#pragma once

#include <array>
#include <cstdint>
#include <functional>

namespace plat {

class FramePacer {
 public:
  // Nanoseconds of a monotonic clock.
  using Clock = std::function<std::int64_t()>;
  // Returns once the clock reads `deadline` or later.
  using WaitUntil = std::function<void(std::int64_t deadline)>;

  // This many swaps in a row, together taking under kFastRunShare of the time
  // that many refreshes take, say the driver does not sync. A synced driver
  // lets at most its few queued buffers through early, far from that.
  static constexpr int kFastRun = 30;
  static constexpr double kFastRunShare = 0.8;
  static constexpr int kDefaultRefreshHz = 60;

  // The steady clock of the C++ library and a sleep on it.
  FramePacer();
  FramePacer(Clock clock, WaitUntil waitUntil);

  // A context starts presenting on a display of `refreshHz` (0 or less: not
  // known); `swapIntervalAccepted` tells whether the driver took an interval of
  // one refresh per swap. Forgets what earlier swaps showed.
  void Start(int refreshHz, bool swapIntervalAccepted);
  // No context: swaps are no longer paced until the next Start.
  void Stop();

  // Right after each buffer swap. `observed` is false for swaps that say
  // nothing about the driver's pace (the window hidden or minimised): they
  // neither start the pacing nor count in a run, but are paced once it runs.
  void AfterSwap(bool observed = true);

  bool Pacing() const { return pacing_; }
  int RefreshHz() const { return refreshHz_; }

 private:
  std::int64_t Tick(std::int64_t index) const;  // clock time of virtual blank `index`
  void BeginPacing(std::int64_t now);

  Clock clock_;
  WaitUntil waitUntil_;
  bool started_ = false;
  int refreshHz_ = kDefaultRefreshHz;
  bool pacing_ = false;
  bool paceFromFirstSwap_ = false;
  // The virtual blanks: tick k falls at origin_ + k refresh periods; the last
  // frame was presented at tick lastTick_.
  std::int64_t origin_ = 0;
  std::int64_t lastTick_ = 0;
  // The times of the latest observed swaps, oldest first once full.
  std::array<std::int64_t, kFastRun + 1> run_{};
  int runLength_ = 0;
  int runNext_ = 0;
};

}  // namespace plat
