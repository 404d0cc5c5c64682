// audio_decoders.cpp - libsndfile streams and libopenmpt music as 44100 Hz stereo.
#include "platform/common/audio_decoders.h"

#include <libopenmpt/libopenmpt.h>
#include <sndfile.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

namespace plat::audio {

// A length of 0 means everything from offset to the end of the file, because ByteRange::Open only
// shortens the range for a nonzero length.
AudioSource AudioSource::File(const std::string& path, std::uint64_t offset, std::uint64_t length) {
  AudioSource source;
  source.path = path;
  source.offset = offset;
  source.length = length;
  return source;
}

// Only the pointer is stored, so the block must stay alive while a stream decoder reads from it.
// Here a length of 0 is not "the rest": both factory functions below refuse it.
AudioSource AudioSource::Memory(const void* data, std::uint64_t length) {
  AudioSource source;
  source.memory = data;
  source.length = length;
  return source;
}

// The file argument has two meanings: the start of the data when inMemory is set, otherwise a
// null-terminated path. The length counts from the offset in both cases.
AudioSource AudioSource::Of(bool inMemory, const void* file, std::uint32_t offset, std::uint32_t length) {
  if (inMemory) {
    AudioSource source = Memory(file, length);
    source.offset = offset;
    return source;
  }
  return File(static_cast<const char*>(file), offset, length);
}

// Default 16-bit output for decoders that only produce floats: it pulls blocks of up to 512 frames
// through the float overload and converts them. A block shorter than asked for is taken as the end
// of the stream.
std::size_t Decoder::Read(std::int16_t* interleaved, std::size_t frames) {
  float block[2 * 512];
  std::size_t done = 0;
  while (done < frames) {
    std::size_t want = std::min<std::size_t>(512, frames - done);
    std::size_t got = Read(block, want);
    for (std::size_t i = 0; i < got * 2; ++i) {
      // Clamping first keeps the cast within 16 bits. Adding half a step away from zero turns the
      // cast's truncation into rounding: 0.5 becomes 16383.5, then 16384, and -1.0 becomes -32767,
      // so -32768 is never produced.
      float v = std::clamp(block[i], -1.0f, 1.0f) * 32767.0f;
      interleaved[done * 2 + i] = static_cast<std::int16_t>(v < 0 ? v - 0.5f : v + 0.5f);
    }
    done += got;
    if (got < want) break;
  }
  return done;
}

namespace {

void SetError(std::string* error, const std::string& text) {
  if (error != nullptr) *error = text;
}

// A byte range of a file or of memory, read through libsndfile's virtual I/O
// so that offsets and lengths work the same way for both.
class ByteRange {
 public:
  ~ByteRange() {
    if (file_ != nullptr) std::fclose(file_);
  }

  // For memory the offset is folded into the pointer and the length is taken as given. For a file
  // the range is cut to what exists: with 1000 bytes and offset 200, length 0 or 900 gives 800
  // bytes and length 300 gives 300. An offset past the end gives an empty range.
  bool Open(const AudioSource& source, std::string* error) {
    if (source.memory != nullptr) {
      memory_ = static_cast<const unsigned char*>(source.memory) + source.offset;
      size_ = static_cast<sf_count_t>(source.length);
      return true;
    }
    file_ = std::fopen(source.path.c_str(), "rb");
    if (file_ == nullptr) {
      SetError(error, "cannot open " + source.path + ": " + std::strerror(errno));
      return false;
    }
    if (fseeko(file_, 0, SEEK_END) != 0) {
      SetError(error, "cannot seek in " + source.path);
      return false;
    }
    sf_count_t fileSize = ftello(file_);
    base_ = static_cast<sf_count_t>(source.offset);
    if (base_ > fileSize) base_ = fileSize;
    size_ = fileSize - base_;
    if (source.length != 0 && static_cast<sf_count_t>(source.length) < size_) {
      size_ = static_cast<sf_count_t>(source.length);
    }
    return true;
  }

  // The whole range in one block (music is loaded whole).
  bool ReadAll(std::vector<unsigned char>* bytes) {
    // The read starts from the beginning whatever was consumed before, and anything less than the
    // full size counts as failure. An empty range succeeds with no bytes.
    bytes->resize(static_cast<std::size_t>(size_));
    position_ = 0;
    return Read(bytes->data(), size_) == size_;
  }

  sf_count_t Size() const { return size_; }

  // Positions are relative to the range, not the file. A target past the end stops at the end; a
  // negative one returns -1 and leaves the position alone.
  sf_count_t Seek(sf_count_t offset, int whence) {
    sf_count_t target = offset;
    if (whence == SEEK_CUR) target += position_;
    if (whence == SEEK_END) target += size_;
    if (target < 0) return -1;
    position_ = std::min(target, size_);
    return position_;
  }

  sf_count_t Read(void* out, sf_count_t count) {
    // Clipping to the bytes left keeps libsndfile from seeing data that follows the range in a
    // larger file.
    count = std::max<sf_count_t>(0, std::min(count, size_ - position_));
    if (count == 0) return 0;
    if (memory_ != nullptr) {
      std::memcpy(out, memory_ + position_, static_cast<std::size_t>(count));
    } else {
      // Seek moves only position_, so the file itself has to be positioned before each read.
      if (fseeko(file_, base_ + position_, SEEK_SET) != 0) return 0;
      count = static_cast<sf_count_t>(std::fread(out, 1, static_cast<std::size_t>(count), file_));
    }
    position_ += count;
    return count;
  }

  sf_count_t Tell() const { return position_; }

  // The lambdas capture nothing, so they convert to the plain function pointers libsndfile wants;
  // the ByteRange arrives as the user-data pointer given to sf_open_virtual. Writing reports 0
  // bytes because the range is read-only.
  static SF_VIRTUAL_IO Callbacks() {
    SF_VIRTUAL_IO io{};
    io.get_filelen = [](void* self) { return static_cast<ByteRange*>(self)->Size(); };
    io.seek = [](sf_count_t offset, int whence, void* self) { return static_cast<ByteRange*>(self)->Seek(offset, whence); };
    io.read = [](void* out, sf_count_t count, void* self) { return static_cast<ByteRange*>(self)->Read(out, count); };
    io.write = [](const void*, sf_count_t, void*) -> sf_count_t { return 0; };
    io.tell = [](void* self) { return static_cast<ByteRange*>(self)->Tell(); };
    return io;
  }

 private:
  std::FILE* file_ = nullptr;
  const unsigned char* memory_ = nullptr;
  sf_count_t base_ = 0;
  sf_count_t size_ = 0;
  sf_count_t position_ = 0;
};

// A libsndfile stream, mixed to stereo and resampled linearly to 44100 Hz.
class StreamDecoder : public Decoder {
 public:
  // The handle is closed in the destructor body, while bytes_, which its callbacks use, still
  // exists.
  ~StreamDecoder() override {
    if (file_ != nullptr) sf_close(file_);
  }

  bool Open(const AudioSource& source, std::string* error) {
    if (!bytes_.Open(source, error)) return false;
    io_ = ByteRange::Callbacks();
    // libsndfile expects the format field to be zero when opening for reading.
    std::memset(&info_, 0, sizeof info_);
    // The handle keeps the address of bytes_, so this object must not be moved or copied once
    // open.
    file_ = sf_open_virtual(&io_, SFM_READ, &info_, &bytes_);
    if (file_ == nullptr) {
      // With no handle to ask, a null argument fetches the error of the failed open.
      SetError(error, sf_strerror(nullptr));
      return false;
    }
    if (info_.channels < 1 || info_.samplerate < 1) {
      SetError(error, "stream without channels or sample rate");
      return false;
    }
    // Source frames to advance per output frame: a 22050 Hz stream steps by 0.5, an 88200 Hz
    // stream by 2.
    step_ = static_cast<double>(info_.samplerate) / kOutputRate;
    raw_.resize(static_cast<std::size_t>(kBlockFrames) * static_cast<std::size_t>(info_.channels));
    return true;
  }

  // Each output frame lies between previous_ and next_ at fraction phase_, and all three persist
  // between calls, so block boundaries are seamless. Two source frames A and B at 22050 Hz come
  // out as A, their midpoint, B, B.
  std::size_t Read(float* out, std::size_t frames) override {
    std::size_t done = 0;
    // The first call, or the first after Rewind, loads both interpolation frames. If not even one
    // can be read, the stream is finished and the call returns 0.
    if (!started_) {
      started_ = true;
      if (!Pull(previous_)) finished_ = true;
      hasNext_ = !finished_ && Pull(next_);
    }
    while (done < frames && !finished_) {
      // After the last source frame there is nothing to blend towards, so that frame is held until
      // the phase passes it.
      const float* target = hasNext_ ? next_ : previous_;
      float t = static_cast<float>(phase_);
      out[done * 2] = previous_[0] + (target[0] - previous_[0]) * t;
      out[done * 2 + 1] = previous_[1] + (target[1] - previous_[1]) * t;
      ++done;
      phase_ += step_;
      // A loop, since a step above 1 can cross several source frames for one output frame; each
      // one must be pulled to keep the place in the stream.
      while (phase_ >= 1.0) {
        phase_ -= 1.0;
        if (!hasNext_) {
          finished_ = true;
          break;
        }
        previous_[0] = next_[0];
        previous_[1] = next_[1];
        hasNext_ = Pull(next_);
      }
    }
    return done;
  }

  // The flag is read only when Pull runs out of data. Once Pull has reported the end, turning
  // looping on does not revive the stream; Rewind does.
  void SetLooping(bool loop) override { loop_ = loop; }

  bool Rewind() override {
    if (sf_seek(file_, 0, SEEK_SET) < 0) return false;
    // Clearing started_ makes the next Read load both frames again, and the equal block counters
    // below force a fresh block instead of leftovers. The loop setting is kept.
    started_ = finished_ = hasNext_ = false;
    phase_ = 0;
    blockFrames_ = blockPosition_ = 0;
    return true;
  }

  double DurationSeconds() const override {
    return info_.frames > 0 ? static_cast<double>(info_.frames) / info_.samplerate : -1.0;
  }

  std::string Describe() const override {
    SF_FORMAT_INFO format{};
    // The mask drops the sample encoding and byte order, leaving the container type whose name is
    // looked up.
    format.format = info_.format & SF_FORMAT_TYPEMASK;
    std::string name = "unknown";
    if (sf_command(nullptr, SFC_GET_FORMAT_INFO, &format, sizeof format) == 0 && format.name != nullptr) {
      name = format.name;
    }
    return "sndfile: " + name + ", " + std::to_string(info_.channels) + " channel(s) at " +
           std::to_string(info_.samplerate) + " Hz";
  }

 private:
  static constexpr sf_count_t kBlockFrames = 1024;

  // The next source frame as stereo; false at the end (after looping, if on).
  bool Pull(float* frame) {
    if (blockPosition_ == blockFrames_) {
      blockFrames_ = sf_readf_float(file_, raw_.data(), kBlockFrames);
      blockPosition_ = 0;
      // Wrapping is tried once per call, so a stream that yields nothing even after the seek ends
      // instead of spinning here.
      if (blockFrames_ <= 0 && loop_ && info_.frames != 0 && sf_seek(file_, 0, SEEK_SET) == 0) {
        blockFrames_ = sf_readf_float(file_, raw_.data(), kBlockFrames);
      }
      if (blockFrames_ <= 0) {
        blockFrames_ = 0;
        return false;
      }
    }
    const float* source = raw_.data() + blockPosition_ * info_.channels;
    frame[0] = source[0];
    // Mono is copied to both sides; channels beyond the second are dropped, not mixed in.
    frame[1] = info_.channels > 1 ? source[1] : source[0];
    ++blockPosition_;
    return true;
  }

  ByteRange bytes_;
  SF_VIRTUAL_IO io_{};
  SF_INFO info_{};
  SNDFILE* file_ = nullptr;
  std::vector<float> raw_;
  sf_count_t blockFrames_ = 0;
  sf_count_t blockPosition_ = 0;
  double step_ = 1.0;
  double phase_ = 0.0;
  float previous_[2] = {0, 0};
  float next_[2] = {0, 0};
  bool hasNext_ = false;
  bool started_ = false;
  bool finished_ = false;
  bool loop_ = false;
};

// A tracker module rendered by libopenmpt.
class MusicDecoder : public Decoder {
 public:
  ~MusicDecoder() override {
    if (module_ != nullptr) openmpt_module_destroy(module_);
  }

  bool Open(const AudioSource& source, bool loop, bool ramp, std::string* error) {
    ByteRange range;
    if (!range.Open(source, error)) return false;
    // This buffer and the range last only for this call: libopenmpt does not need the data once
    // the module is created.
    std::vector<unsigned char> bytes;
    if (!range.ReadAll(&bytes)) {
      SetError(error, "cannot read " + source.path);
      return false;
    }
    int code = 0;
    const char* message = nullptr;
    module_ = openmpt_module_create_from_memory2(bytes.data(), bytes.size(), openmpt_log_func_silent, nullptr,
                                                 openmpt_error_func_ignore, nullptr, &code, &message, nullptr);
    if (module_ == nullptr) {
      // The message is copied into the caller's string before being freed on the next line.
      SetError(error, message != nullptr ? message : "not a module");
      openmpt_free_string(message);
      return false;
    }
    openmpt_free_string(message);
    // -1 is libopenmpt's recommended ramping; 0 switches it off.
    openmpt_module_set_render_param(module_, OPENMPT_MODULE_RENDER_VOLUMERAMPING_STRENGTH, ramp ? -1 : 0);
    SetLooping(loop);
    return true;
  }

  std::size_t Read(float* out, std::size_t frames) override {
    std::size_t done = 0;
    while (done < frames) {
      // The library may deliver fewer frames than asked, so only 0 is treated as the end.
      std::size_t got = openmpt_module_read_interleaved_float_stereo(module_, kOutputRate, frames - done, out + done * 2);
      if (got == 0) break;
      done += got;
    }
    return done;
  }

  // Replaces the base class conversion, letting libopenmpt produce the 16-bit samples itself.
  std::size_t Read(std::int16_t* out, std::size_t frames) override {
    std::size_t done = 0;
    while (done < frames) {
      std::size_t got = openmpt_module_read_interleaved_stereo(module_, kOutputRate, frames - done, out + done * 2);
      if (got == 0) break;
      done += got;
    }
    return done;
  }

  // A repeat count of -1 plays forever, 0 plays once.
  void SetLooping(bool loop) override { openmpt_module_set_repeat_count(module_, loop ? -1 : 0); }

  bool Rewind() override {
    openmpt_module_set_position_seconds(module_, 0.0);
    return true;
  }

  double DurationSeconds() const override { return openmpt_module_get_duration_seconds(module_); }

  std::string Describe() const override {
    const char* type = openmpt_module_get_metadata(module_, "type");
    std::string text = std::string("openmpt: ") + (type != nullptr ? type : "module");
    openmpt_free_string(type);
    return text;
  }

 private:
  openmpt_module* module_ = nullptr;
};

}  // namespace

std::unique_ptr<Decoder> OpenStreamDecoder(const AudioSource& source, std::string* error) {
  // Refused here because a length of 0 carries no end for a memory block, while for a file it
  // selects the rest.
  if (source.memory != nullptr && source.length == 0) {
    SetError(error, "a memory source needs a length");
    return nullptr;
  }
  auto decoder = std::make_unique<StreamDecoder>();
  if (!decoder->Open(source, error)) return nullptr;
  return decoder;
}

std::unique_ptr<Decoder> OpenMusicDecoder(const AudioSource& source, bool loop, bool ramp, std::string* error) {
  if (source.memory != nullptr && source.length == 0) {
    SetError(error, "a memory source needs a length");
    return nullptr;
  }
  auto decoder = std::make_unique<MusicDecoder>();
  // On failure the half-opened decoder is destroyed on return, and its destructor copes with a
  // module that was never created.
  if (!decoder->Open(source, loop, ramp, error)) return nullptr;
  return decoder;
}

}  // namespace plat::audio
