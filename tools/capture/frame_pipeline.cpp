// frame_pipeline.cpp - a pool of frame buffers passed between the renderer,
// the workers and the encoder's writer under one lock. A buffer goes
// back to the pool once every stage that needs it is done with it; the work
// itself (digests, encoding, kept frames) is done outside the lock.
#include "tools/capture/frame_pipeline.h"

#include <algorithm>
#include <chrono>
#include <utility>

namespace capture {

std::uint64_t Fnv1a64(const unsigned char* bytes, std::size_t count) {
  std::uint64_t hash = 14695981039346656037ull;  // the offset basis
  for (std::size_t i = 0; i < count; ++i) {
    hash ^= bytes[i];
    hash *= 1099511628211ull;
  }
  return hash;
}

FramePipeline::FramePipeline(Settings settings) : settings_(std::move(settings)) {
  slots_.resize(static_cast<std::size_t>(std::max(1, settings_.buffers)));
  for (std::size_t i = 0; i < slots_.size(); ++i) free_.push_back(i);
  for (int i = 0; i < std::max(1, settings_.workers); ++i) threads_.emplace_back([this] { WorkLoop(); });
  if (settings_.encode) threads_.emplace_back([this] { EncodeLoop(); });
}

FramePipeline::~FramePipeline() { Finish(); }

void FramePipeline::Submit(std::vector<unsigned char>* pixels, int width, int height, std::uint64_t index, int second,
                           bool keep) {
  std::unique_lock<std::mutex> lock(mutex_);
  if (free_.empty()) {
    const auto started = std::chrono::steady_clock::now();
    bufferFree_.wait(lock, [this] { return !free_.empty(); });
    secondsWaited_ += std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  }
  const std::size_t id = free_.back();
  free_.pop_back();
  Slot& slot = slots_[id];
  slot.pixels.swap(*pixels);
  slot.frame.index = index;
  slot.frame.second = second;
  slot.frame.width = width;
  slot.frame.height = height;
  slot.frame.rgb = &slot.pixels;
  slot.keep = keep;
  slot.ready = false;
  slot.sequence = digests_.size();
  digests_.push_back(FrameDigest{index, second, 0});
  slot.users = settings_.encode ? 2 : 1;
  toDigest_.push_back(id);
  if (settings_.encode) toEncode_.push_back(id);
  work_.notify_all();
}

void FramePipeline::Release(std::unique_lock<std::mutex>&, std::size_t slot) {
  if (--slots_[slot].users == 0) {
    free_.push_back(slot);
    bufferFree_.notify_one();
  }
}

void FramePipeline::WorkLoop() {
  std::unique_lock<std::mutex> lock(mutex_);
  while (true) {
    work_.wait(lock, [this] { return stopping_ || !toDigest_.empty(); });
    if (toDigest_.empty()) return;  // stopping, and nothing left
    const std::size_t id = toDigest_.front();
    toDigest_.pop_front();
    Slot& slot = slots_[id];
    lock.unlock();
    const std::uint64_t digest = Fnv1a64(slot.pixels.data(), slot.pixels.size());
    const bool prepared = !settings_.encode || !settings_.prepare || settings_.prepare(slot.frame, &slot.prepared);
    lock.lock();
    slot.ready = true;
    slot.preparedOk = prepared;
    work_.notify_all();  // the encoder may be waiting for this frame
    // A kept frame is handed on after the encoder has it: writing it out takes
    // longer than a frame.
    if (slot.keep && settings_.keep) {
      lock.unlock();
      settings_.keep(slot.frame);
      lock.lock();
    }
    digests_[slot.sequence].fnv1a64 = digest;
    if (++digestsDone_ == digests_.size()) digested_.notify_all();
    Release(lock, id);
  }
}

void FramePipeline::EncodeLoop() {
  std::unique_lock<std::mutex> lock(mutex_);
  while (true) {
    work_.wait(lock, [this] { return !toEncode_.empty() ? slots_[toEncode_.front()].ready : stopping_; });
    if (toEncode_.empty()) return;
    const std::size_t id = toEncode_.front();
    toEncode_.pop_front();
    const bool stopped = encoderStopped_;
    lock.unlock();
    const Slot& slot = slots_[id];
    const std::vector<unsigned char>& bytes = settings_.prepare ? slot.prepared : slot.pixels;
    const bool taken = stopped || (slot.preparedOk && settings_.encode(bytes.data(), bytes.size()));
    lock.lock();
    if (!taken) {
      encoderStopped_ = true;
      encoderStoppedAt_ = slot.frame.index;
    }
    Release(lock, id);
  }
}

void FramePipeline::WaitDigested() {
  std::unique_lock<std::mutex> lock(mutex_);
  digested_.wait(lock, [this] { return digestsDone_ == digests_.size(); });
}

void FramePipeline::Finish() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  work_.notify_all();
  for (std::thread& thread : threads_) thread.join();
  threads_.clear();
}

}  // namespace capture
