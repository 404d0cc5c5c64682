#include "platform/common/frame_pacer.h"

#include <chrono>
#include <thread>
#include <utility>

namespace plat {
namespace {

constexpr std::int64_t kNanosPerSecond = 1000000000;

std::int64_t SteadyNow() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

void SleepUntil(std::int64_t deadline) {
  std::this_thread::sleep_until(std::chrono::steady_clock::time_point(std::chrono::nanoseconds(deadline)));
}

}  // namespace

FramePacer::FramePacer() : FramePacer(SteadyNow, SleepUntil) {}

FramePacer::FramePacer(Clock clock, WaitUntil waitUntil) : clock_(std::move(clock)), waitUntil_(std::move(waitUntil)) {}

void FramePacer::Start(int refreshHz, bool swapIntervalAccepted) {
  started_ = true;
  refreshHz_ = refreshHz > 0 ? refreshHz : kDefaultRefreshHz;
  pacing_ = false;
  paceFromFirstSwap_ = !swapIntervalAccepted;
  runLength_ = 0;
  runNext_ = 0;
}

void FramePacer::Stop() {
  started_ = false;
  pacing_ = false;
  runLength_ = 0;
  runNext_ = 0;
}

std::int64_t FramePacer::Tick(std::int64_t index) const {
  // Whole seconds and the rest apart, so no rounding adds up over the ticks.
  return origin_ + (index / refreshHz_) * kNanosPerSecond + (index % refreshHz_) * kNanosPerSecond / refreshHz_;
}

void FramePacer::BeginPacing(std::int64_t now) {
  pacing_ = true;
  origin_ = now;
  lastTick_ = 0;
}

void FramePacer::AfterSwap(bool observed) {
  if (!started_) return;
  const std::int64_t now = clock_();
  if (!pacing_) {
    if (paceFromFirstSwap_) {
      BeginPacing(now);  // this frame opens the first period
      return;
    }
    if (!observed) {
      runLength_ = 0;  // a run is made of swaps seen one after another
      return;
    }
    run_[static_cast<std::size_t>(runNext_)] = now;
    runNext_ = (runNext_ + 1) % static_cast<int>(run_.size());
    if (runLength_ < static_cast<int>(run_.size())) ++runLength_;
    if (runLength_ < static_cast<int>(run_.size())) return;
    const std::int64_t oldest = run_[static_cast<std::size_t>(runNext_)];
    const double refreshes = static_cast<double>(now - oldest) * refreshHz_ / kNanosPerSecond;
    if (refreshes < kFastRun * kFastRunShare) BeginPacing(now);
    return;
  }
  const std::int64_t next = Tick(lastTick_ + 1);
  if (now < next) {
    waitUntil_(next);
    lastTick_ += 1;
    return;
  }
  // Late: presented at once; the next frame waits for the first tick after now.
  const std::int64_t elapsed = now - origin_;
  lastTick_ = (elapsed / kNanosPerSecond) * refreshHz_ + (elapsed % kNanosPerSecond) * refreshHz_ / kNanosPerSecond;
}

}  // namespace plat
