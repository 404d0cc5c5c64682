// capture_pipeline_headless_test.cpp - the capture's frame pipeline: every
// frame digested and handed to the encoder whole and in order however the
// workers interleave, the kept frames handed on with their own pixels, the
// renderer held back only when every buffer is in use, and an encoder that
// stops taking frames. Synthetic frames; no GL, no ffmpeg.
#include <gtest/gtest.h>

#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tools/capture/frame_pipeline.h"

namespace {

using capture::FramePipeline;
using capture::PipelineFrame;

constexpr int kWidth = 7;
constexpr int kHeight = 5;

// Frame `index` as the renderer would read it back: every byte depends on the
// index, so frames never look alike.
std::vector<unsigned char> FrameBytes(std::uint64_t index) {
  std::vector<unsigned char> bytes(kWidth * kHeight * 3);
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<unsigned char>(index * 31 + i * 7);
  return bytes;
}

// Frames 0 to count - 1 through the pipeline, as the renderer hands them
// over, frame `kept` to be kept; then waits for all of them.
void SubmitAndFinish(FramePipeline& pipeline, std::uint64_t count, std::uint64_t kept) {
  std::vector<unsigned char> buffer;
  for (std::uint64_t i = 0; i < count; ++i) {
    buffer = FrameBytes(i);
    pipeline.Submit(&buffer, kWidth, kHeight, i, 0, i == kept);
  }
  pipeline.Finish();
}

// A gate the encoder waits at until the test opens it.
class Gate {
 public:
  void Wait() {
    std::unique_lock<std::mutex> lock(mutex_);
    open_.wait(lock, [this] { return isOpen_; });
  }
  void Open() {
    std::lock_guard<std::mutex> lock(mutex_);
    isOpen_ = true;
    open_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable open_;
  bool isOpen_ = false;
};

TEST(FrameDigest, IsFnv1aOf64Bits) {
  // The published FNV-1a test values, so digests of earlier captures compare.
  const std::pair<std::string, std::uint64_t> cases[] = {
      {"", 0xcbf29ce484222325ull}, {"a", 0xaf63dc4c8601ec8cull}, {"foobar", 0x85944171f73967e8ull}};
  for (const auto& [text, digest] : cases) {
    EXPECT_EQ(capture::Fnv1a64(reinterpret_cast<const unsigned char*>(text.data()), text.size()), digest) << text;
  }
}

TEST(FramePipeline, EveryFrameIsDigestedAndEncodedWholeAndInOrderAndKeptFramesKeepTheirPixels) {
  constexpr std::uint64_t kFrames = 200;
  std::vector<std::vector<unsigned char>> encoded;
  std::mutex keptMutex;
  std::map<std::uint64_t, std::vector<unsigned char>> kept;
  FramePipeline::Settings settings;
  settings.buffers = 4;
  settings.workers = 3;
  settings.encode = [&](const unsigned char* bytes, std::size_t count) {
    encoded.emplace_back(bytes, bytes + count);
    return true;
  };
  // What the encoder gets is the frame made ready by a worker; some frames
  // take longer, so the workers finish them out of order.
  settings.prepare = [](const PipelineFrame& frame, std::vector<unsigned char>* bytes) {
    if (frame.index % 5 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    bytes->assign(frame.rgb->rbegin(), frame.rgb->rend());
    bytes->push_back(static_cast<unsigned char>(frame.index));
    return true;
  };
  settings.keep = [&](const PipelineFrame& frame) {
    std::this_thread::sleep_for(std::chrono::milliseconds(3));  // a PNG takes a while
    std::lock_guard<std::mutex> lock(keptMutex);
    kept[frame.index] = *frame.rgb;
    EXPECT_EQ(frame.second, static_cast<int>((frame.index - 1000) / 10));
    EXPECT_EQ(frame.width, kWidth);
    EXPECT_EQ(frame.height, kHeight);
  };
  FramePipeline pipeline(settings);
  std::vector<unsigned char> buffer;
  for (std::uint64_t i = 0; i < kFrames; ++i) {
    buffer = FrameBytes(i);  // the renderer reads each frame into whatever buffer it got back
    pipeline.Submit(&buffer, kWidth, kHeight, 1000 + i, static_cast<int>(i / 10), i % 10 == 5);
  }
  pipeline.Finish();

  ASSERT_EQ(encoded.size(), kFrames);
  ASSERT_EQ(pipeline.Digests().size(), kFrames);
  for (std::uint64_t i = 0; i < kFrames; ++i) {
    const std::vector<unsigned char> frame = FrameBytes(i);
    std::vector<unsigned char> expected(frame.rbegin(), frame.rend());
    expected.push_back(static_cast<unsigned char>(1000 + i));
    EXPECT_EQ(encoded[i], expected) << "frame " << i;
    const capture::FrameDigest& digest = pipeline.Digests()[i];
    EXPECT_EQ(digest.index, 1000 + i);
    EXPECT_EQ(digest.second, static_cast<int>(i / 10));
    EXPECT_EQ(digest.fnv1a64, capture::Fnv1a64(frame.data(), frame.size())) << "frame " << i;
  }
  ASSERT_EQ(kept.size(), kFrames / 10);
  for (const auto& [index, pixels] : kept) EXPECT_EQ(pixels, FrameBytes(index - 1000)) << "kept frame " << index;
  EXPECT_FALSE(pipeline.EncoderStopped());
}

TEST(FramePipeline, WithoutPreparationTheEncoderTakesTheRgbRowsAndWithoutEncoderFramesAreStillDigested) {
  for (bool withEncoder : {true, false}) {
    std::vector<std::vector<unsigned char>> encoded;
    FramePipeline::Settings settings;
    if (withEncoder) {
      settings.encode = [&](const unsigned char* bytes, std::size_t count) {
        encoded.emplace_back(bytes, bytes + count);
        return true;
      };
    }
    int keptFrames = 0;
    settings.keep = [&](const PipelineFrame&) { ++keptFrames; };
    settings.workers = 1;
    FramePipeline pipeline(settings);
    SubmitAndFinish(pipeline, 20, 3);
    ASSERT_EQ(pipeline.Digests().size(), 20u) << withEncoder;
    EXPECT_EQ(keptFrames, 1) << withEncoder;
    if (withEncoder) {
      ASSERT_EQ(encoded.size(), 20u);
      for (std::uint64_t i = 0; i < 20; ++i) EXPECT_EQ(encoded[i], FrameBytes(i)) << i;
    }
  }
}

// Whether the thread is asleep in the kernel (blocked, not running or ready).
bool ThreadAsleep(pid_t tid) {
  std::ifstream stat("/proc/self/task/" + std::to_string(tid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  const std::size_t end = text.rfind(')');
  return end != std::string::npos && end + 2 < text.size() && text[end + 2] == 'S';
}

TEST(FramePipeline, TheRendererWaitsOnlyWhenEveryBufferIsInUse) {
  constexpr int kBuffers = 3;
  constexpr int kFrames = 10;
  Gate gate;
  std::atomic<int> encodedFrames{0};
  FramePipeline::Settings settings;
  settings.buffers = kBuffers;
  settings.encode = [&](const unsigned char*, std::size_t) {
    gate.Wait();
    ++encodedFrames;
    return true;
  };
  FramePipeline pipeline(settings);
  std::atomic<int> submitted{0};
  std::atomic<pid_t> rendererTid{0};
  // How many frames the encoder had taken when each Submit returned.
  std::vector<int> encodedWhenIn(kFrames, -1);
  std::thread renderer([&] {
    rendererTid = static_cast<pid_t>(syscall(SYS_gettid));
    std::vector<unsigned char> buffer;
    for (int i = 0; i < kFrames; ++i) {
      buffer = FrameBytes(i);
      pipeline.Submit(&buffer, kWidth, kHeight, i, 0, false);
      encodedWhenIn[i] = encodedFrames;
      ++submitted;
    }
  });
  // The encoder holds every buffer: the renderer gets that many frames in
  // and then sleeps in Submit, no further.
  while (submitted < kBuffers || (submitted == kBuffers && !ThreadAsleep(rendererTid))) std::this_thread::yield();
  EXPECT_EQ(submitted, kBuffers);
  // The frames it got in are digested all the same.
  pipeline.WaitDigested();
  EXPECT_EQ(pipeline.Digests().size(), static_cast<std::size_t>(kBuffers));
  EXPECT_EQ(encodedFrames, 0);
  gate.Open();
  renderer.join();
  pipeline.Finish();
  EXPECT_EQ(encodedFrames, kFrames);
  // The first frames went in at once; each later one only once the encoder
  // had given back a buffer, that of the frame kBuffers before it.
  for (int i = 0; i < kFrames; ++i) {
    if (i < kBuffers) {
      EXPECT_EQ(encodedWhenIn[i], 0) << "frame " << i << " waited for the encoder";
    } else {
      EXPECT_GE(encodedWhenIn[i], i - kBuffers + 1) << "frame " << i << " went in with no buffer free";
    }
  }
}

TEST(FramePipeline, AnEncoderThatStopsTakingFramesIsReportedAndTheFramesAreStillDigestedAndKept) {
  struct Case {
    const char* what;
    bool refuseInEncode;  // else the preparation fails
  };
  for (const Case& c : {Case{"the encoder refuses", true}, Case{"the preparation fails", false}}) {
    std::vector<std::uint64_t> encoded;
    int keptFrames = 0;
    FramePipeline::Settings settings;
    settings.encode = [&](const unsigned char* bytes, std::size_t) {
      const std::uint64_t index = bytes[0];
      if (c.refuseInEncode && index == 7) return false;
      encoded.push_back(index);
      return true;
    };
    settings.prepare = [&](const PipelineFrame& frame, std::vector<unsigned char>* bytes) {
      bytes->assign(1, static_cast<unsigned char>(frame.index));
      return c.refuseInEncode || frame.index != 7;
    };
    settings.keep = [&](const PipelineFrame&) { ++keptFrames; };
    settings.workers = 1;
    FramePipeline pipeline(settings);
    SubmitAndFinish(pipeline, 12, 10);
    EXPECT_TRUE(pipeline.EncoderStopped()) << c.what;
    EXPECT_EQ(pipeline.EncoderStoppedAt(), 7u) << c.what;
    EXPECT_EQ(encoded, (std::vector<std::uint64_t>{0, 1, 2, 3, 4, 5, 6})) << c.what << ": nothing after the refusal";
    EXPECT_EQ(pipeline.Digests().size(), 12u) << c.what;
    EXPECT_EQ(keptFrames, 1) << c.what;
  }
}

}  // namespace
