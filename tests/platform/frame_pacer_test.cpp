// The frame pacer on virtual time: a driver that syncs is never held up, one
// that does not is held to the virtual vertical blank, late frames are not
// held back further, and swaps of a hidden window start nothing.
#include "platform/common/frame_pacer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

constexpr std::int64_t kMs = 1000000;  // nanoseconds

// A driver and a renderer on a virtual clock. Each frame takes `render`
// nanoseconds to make; a synced driver's swap returns at the next real blank.
class VirtualDisplay {
 public:
  explicit VirtualDisplay(std::int64_t oversleep = 0)
      : pacer_([this] { return now_; },
               [this, oversleep](std::int64_t deadline) {
                 deadlines_.push_back(deadline);
                 if (now_ < deadline) now_ = deadline;
                 now_ += oversleep;
               }) {}

  plat::FramePacer& Pacer() { return pacer_; }
  std::int64_t Now() const { return now_; }
  const std::vector<std::int64_t>& Deadlines() const { return deadlines_; }
  const std::vector<std::int64_t>& Presents() const { return presents_; }

  // One frame: rendered, swapped (waiting for the real blank when `syncHz`
  // is set, with `queued` buffers let through early), then paced.
  void Frame(std::int64_t render, bool observed = true, int syncHz = 0, int queued = 0) {
    now_ += render;
    if (syncHz > 0) {
      const std::int64_t period = 1000 * kMs / syncHz;
      if (queuedLeft_ < 0) queuedLeft_ = queued;
      if (queuedLeft_ > 0) {
        --queuedLeft_;
      } else {
        now_ = (now_ / period + 1) * period;
      }
    }
    pacer_.AfterSwap(observed);
    presents_.push_back(now_);
  }
  void Advance(std::int64_t nanos) { now_ += nanos; }
  // A stall lets the queued buffers drain, so that many swaps return early again.
  void Drain() { queuedLeft_ = -1; }

 private:
  std::int64_t now_ = 5000 * kMs;
  int queuedLeft_ = -1;
  std::vector<std::int64_t> deadlines_;
  std::vector<std::int64_t> presents_;
  plat::FramePacer pacer_;
};

TEST(FramePacer, ADriverThatSyncsIsNeverHeldUp) {
  struct Case {
    const char* name;
    int refreshHz;
    std::int64_t render;
    int queued;  // buffers a synced driver lets through before blocking
  };
  const Case cases[] = {
      {"fast renderer, 60 Hz", 60, 1 * kMs, 0},
      {"fast renderer, triple buffered", 60, 1 * kMs, 3},
      {"slow renderer, 60 Hz", 60, 25 * kMs, 2},
      {"144 Hz display", 144, 2 * kMs, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    VirtualDisplay display;
    display.Pacer().Start(c.refreshHz, true);
    for (int i = 0; i < 2000; ++i) {
      if (i % 200 == 199) {
        display.Advance(300 * kMs);  // a stall, then the queue lets a burst through
        display.Drain();
      }
      display.Frame(c.render, true, c.refreshHz, c.queued);
    }
    EXPECT_FALSE(display.Pacer().Pacing());
    EXPECT_TRUE(display.Deadlines().empty());
  }
}

TEST(FramePacer, ARefusedSwapIntervalPacesFromTheFirstSwapOnTheVirtualBlank) {
  for (int hz : {0, 60, 75}) {
    SCOPED_TRACE(hz);
    const int effectiveHz = hz > 0 ? hz : plat::FramePacer::kDefaultRefreshHz;
    VirtualDisplay display;
    display.Pacer().Start(hz, false);
    EXPECT_EQ(display.Pacer().RefreshHz(), effectiveHz);
    display.Frame(1 * kMs);
    const std::int64_t origin = display.Now();
    EXPECT_TRUE(display.Pacer().Pacing());
    for (int i = 0; i < 3 * effectiveHz; ++i) display.Frame(3 * kMs);
    // Every frame after the first waited for its own tick; three seconds of
    // ticks land exactly three seconds on.
    ASSERT_EQ(display.Deadlines().size(), static_cast<std::size_t>(3 * effectiveHz));
    for (std::size_t k = 0; k < display.Deadlines().size(); ++k) {
      EXPECT_EQ(display.Deadlines()[k], origin + static_cast<std::int64_t>(k + 1) * 1000 * kMs / effectiveHz) << k;
    }
    EXPECT_EQ(display.Deadlines().back(), origin + 3000 * kMs);
  }
}

TEST(FramePacer, SwapsClearlyFasterThanTheRefreshStartThePacing) {
  struct Case {
    double rateOverRefresh;  // swaps per refresh period of an unsynced driver
    bool paced;
  };
  const Case cases[] = {{0.5, false}, {1.0, false}, {1.15, false}, {1.5, true}, {3.0, true}, {25.0, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rateOverRefresh);
    VirtualDisplay display;
    display.Pacer().Start(60, true);
    const auto render = static_cast<std::int64_t>(1000 * kMs / 60 / c.rateOverRefresh);
    int pacedFrom = -1;
    for (int i = 0; i < 600 && pacedFrom < 0; ++i) {
      display.Frame(render);
      if (display.Pacer().Pacing()) pacedFrom = i;
    }
    EXPECT_EQ(pacedFrom >= 0, c.paced);
    // The pace is taken up as soon as one run of swaps has shown it.
    if (c.paced) {
      EXPECT_EQ(pacedFrom, plat::FramePacer::kFastRun);
    } else {
      EXPECT_TRUE(display.Deadlines().empty());
    }
  }
}

TEST(FramePacer, OncePacingFramesComeAtTheRefreshRateAndOversleepDoesNotAddUp) {
  VirtualDisplay display(/*oversleep=*/2 * kMs);
  display.Pacer().Start(60, true);
  while (!display.Pacer().Pacing()) display.Frame(1 * kMs);
  const std::size_t first = display.Presents().size();
  const std::int64_t start = display.Presents().back();
  for (int i = 0; i < 600; ++i) display.Frame(1 * kMs);
  // Ten seconds of ticks: each wait aims at its own tick, not at the last
  // wake-up plus a period.
  EXPECT_EQ(display.Presents().size() - first, 600u);
  EXPECT_EQ(display.Deadlines().back(), start + 10000 * kMs);
  EXPECT_EQ(display.Presents().back(), start + 10000 * kMs + 2 * kMs);
}

TEST(FramePacer, ALateFrameIsPresentedAtOnceAndTheNextWaitsForTheFollowingTick) {
  VirtualDisplay display;
  display.Pacer().Start(50, false);  // 20 ms ticks
  display.Frame(1 * kMs);
  const std::int64_t origin = display.Now();
  display.Frame(5 * kMs);   // waits for tick 1
  display.Frame(31 * kMs);  // late: ends 11 ms past tick 2
  display.Frame(2 * kMs);   // waits for tick 3
  ASSERT_EQ(display.Presents().size(), 4u);
  EXPECT_EQ(display.Presents()[1], origin + 20 * kMs);
  EXPECT_EQ(display.Presents()[2], origin + 51 * kMs);
  EXPECT_EQ(display.Presents()[3], origin + 60 * kMs);
  // A renderer slower than the display is never held up: its own pace.
  const std::size_t waits = display.Deadlines().size();
  for (int i = 0; i < 100; ++i) display.Frame(33 * kMs);
  EXPECT_EQ(display.Deadlines().size(), waits);
}

TEST(FramePacer, SwapsOfAHiddenWindowStartNothingButArePacedOnceItRuns) {
  VirtualDisplay display;
  display.Pacer().Start(60, true);
  // Fast swaps that are not on the screen, and runs of visible ones broken by
  // them before they are long enough: no pacing.
  for (int i = 0; i < 500; ++i) display.Frame(1 * kMs, /*observed=*/false);
  for (int round = 0; round < 20; ++round) {
    for (int i = 0; i < plat::FramePacer::kFastRun - 1; ++i) display.Frame(1 * kMs);
    display.Frame(1 * kMs, false);
  }
  EXPECT_FALSE(display.Pacer().Pacing());
  EXPECT_TRUE(display.Deadlines().empty());

  while (!display.Pacer().Pacing()) display.Frame(1 * kMs);
  const std::size_t waits = display.Deadlines().size();
  for (int i = 0; i < 10; ++i) display.Frame(1 * kMs, false);
  EXPECT_EQ(display.Deadlines().size(), waits + 10);
}

TEST(FramePacer, StartAndStopForgetWhatEarlierSwapsShowed) {
  VirtualDisplay display;
  display.Pacer().Start(60, false);
  display.Frame(1 * kMs);
  EXPECT_TRUE(display.Pacer().Pacing());
  display.Pacer().Stop();
  for (int i = 0; i < 100; ++i) display.Frame(1 * kMs);
  EXPECT_TRUE(display.Deadlines().empty()) << "no context, no pace";
  // A new context whose driver syncs starts unpaced again; a run cut short
  // before the restart does not carry over.
  display.Pacer().Start(60, true);
  for (int i = 0; i < plat::FramePacer::kFastRun - 1; ++i) display.Frame(1 * kMs);
  display.Pacer().Start(60, true);
  for (int i = 0; i < plat::FramePacer::kFastRun - 1; ++i) display.Frame(1 * kMs);
  EXPECT_FALSE(display.Pacer().Pacing());
}

TEST(FramePacer, BeforeStartNothingIsPaced) {
  VirtualDisplay display;
  for (int i = 0; i < 100; ++i) display.Frame(1 * kMs);
  EXPECT_FALSE(display.Pacer().Pacing());
  EXPECT_TRUE(display.Deadlines().empty());
}

}  // namespace
