// frame_pipeline.h - what the capture does with the presented frames, off the
// render thread: a digest of every frame, every frame made ready for the video
// encoder and handed to it in order, and the frames asked for handed on whole
// (for the contact sheet and the kept PNG frames).
//
// The renderer hands a frame over by swapping buffers with the pipeline and
// goes on at once; it waits only while every buffer of the bounded pool is
// still in use. A few worker threads work out the digests, make the encoder's
// bytes and hand on the kept frames, several frames at a time; one writer
// thread feeds the encoder, frame after frame. Knows nothing of ffmpeg, files
// or the show: the encoder is a function that takes bytes, and kept frames go
// to a function of the caller's.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace capture {

// FNV-1a, 64 bits, of the bytes: a frame's digest.
std::uint64_t Fnv1a64(const unsigned char* bytes, std::size_t count);

// A frame as the pipeline passes it on: RGB rows from the top down.
struct PipelineFrame {
  std::uint64_t index = 0;
  int second = 0;
  int width = 0;
  int height = 0;
  const std::vector<unsigned char>* rgb = nullptr;  // valid during the call
};

struct FrameDigest {
  std::uint64_t index = 0;
  int second = 0;
  std::uint64_t fnv1a64 = 0;
};

class FramePipeline {
 public:
  struct Settings {
    int buffers = 16;  // frames in flight at most, the renderer's own buffer aside
    int workers = 3;
    // Takes each frame's bytes, in the order submitted; false once it takes no
    // more (the frames after that are digested and kept all the same). Empty:
    // no encoder.
    std::function<bool(const unsigned char* bytes, std::size_t count)> encode;
    // Turns a frame into the bytes `encode` takes, on a worker thread (safe to
    // call from several at once); false when it cannot, which stops the
    // encoder as a refused frame does. Empty: `encode` takes the RGB rows.
    std::function<bool(const PipelineFrame&, std::vector<unsigned char>* bytes)> prepare;
    // Receives the frames submitted with `keep`, on a worker thread, one at a
    // time per thread: it must be safe to call from two threads at once.
    std::function<void(const PipelineFrame&)> keep;
  };

  explicit FramePipeline(Settings settings);
  ~FramePipeline();
  FramePipeline(const FramePipeline&) = delete;
  FramePipeline& operator=(const FramePipeline&) = delete;

  // Takes the frame's width * height * 3 bytes by swapping `pixels` with a free
  // buffer (of any size: the caller reads its next frame into it). Waits only
  // while no buffer is free. Not to be called from two threads at once.
  void Submit(std::vector<unsigned char>* pixels, int width, int height, std::uint64_t index, int second, bool keep);

  // Waits until every frame submitted so far has been digested and kept; the
  // encoder may still be taking frames.
  void WaitDigested();

  // Waits until every submitted frame has been digested, encoded and kept,
  // then stops the threads. Called again, it does nothing. No Submit after it.
  void Finish();

  // In the order submitted; complete once WaitDigested or Finish has returned.
  const std::vector<FrameDigest>& Digests() const { return digests_; }
  // Whether the encoder refused a frame, and the index of the first it refused.
  bool EncoderStopped() const { return encoderStopped_; }
  std::uint64_t EncoderStoppedAt() const { return encoderStoppedAt_; }
  // How long Submit waited for a free buffer, in all.
  double SecondsWaited() const { return secondsWaited_; }

 private:
  struct Slot {
    std::vector<unsigned char> pixels;
    std::vector<unsigned char> prepared;  // what the encoder takes, when it is not `pixels`
    PipelineFrame frame;
    std::size_t sequence = 0;  // position in digests_
    bool keep = false;
    bool ready = false;        // for the encoder
    bool preparedOk = true;
    int users = 0;             // stages still to see it
  };

  void WorkLoop();
  void EncodeLoop();
  void Release(std::unique_lock<std::mutex>& lock, std::size_t slot);

  Settings settings_;
  std::vector<Slot> slots_;
  std::mutex mutex_;
  std::condition_variable bufferFree_;
  std::condition_variable work_;
  std::condition_variable digested_;
  std::size_t digestsDone_ = 0;
  std::vector<std::size_t> free_;
  std::deque<std::size_t> toDigest_;
  std::deque<std::size_t> toEncode_;
  bool stopping_ = false;
  std::vector<std::thread> threads_;
  std::vector<FrameDigest> digests_;
  bool encoderStopped_ = false;
  std::uint64_t encoderStoppedAt_ = 0;
  double secondsWaited_ = 0;
};

}  // namespace capture
