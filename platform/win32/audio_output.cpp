// audio_output.cpp - the audio operations over the system's waveform output
// (winmm waveOut).
//
// One output device, opened at 44100 Hz, 16-bit stereo; every handle is a
// channel of common/audio_mixer, as on Linux (a decoder from
// common/audio_decoders: the same libopenmpt and libsndfile code). A mixing
// thread keeps a few buffers queued on the device: each one the device has
// played is filled again from every playing channel and handed back.
// AudioInit opens the device itself, so no device means failure there, as the
// program expects.
#include <array>
#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "platform/common/audio_mixer.h"
#include "platform/win32/win32_internal.h"

// After the system headers it builds on.
#include <mmsystem.h>

namespace plat {

namespace {

constexpr std::size_t kBufferFrames = 2048;  // about 46 ms each
constexpr std::size_t kBufferCount = 4;

struct Output {
  HWAVEOUT device = nullptr;
  HANDLE bufferDone = nullptr;  // signalled by the device for every buffer played
  std::array<WAVEHDR, kBufferCount> headers{};
  std::array<std::vector<std::int16_t>, kBufferCount> samples;
  std::thread mixer;
  std::atomic<bool> stopping{false};
  audio::ChannelMixer channels;
  std::vector<float> sum;
};

Output& O() {
  static Output* output = new Output;
  return *output;
}

// Sums every playing channel into one buffer of 16-bit samples.
void Mix(Output& o, std::int16_t* out, std::size_t frames) {
  o.channels.Mix(o.sum.data(), frames);
  for (std::size_t i = 0; i < frames * audio::kOutputChannels; ++i) {
    const float v = o.sum[i] * 32767.0f;
    out[i] = static_cast<std::int16_t>(v < 0 ? v - 0.5f : v + 0.5f);
  }
}

// The mixing thread: refills and requeues every buffer the device is done with.
void RunMixer(Output* o) {
  while (!o->stopping.load()) {
    for (std::size_t i = 0; i < kBufferCount; ++i) {
      WAVEHDR& header = o->headers[i];
      if ((header.dwFlags & WHDR_DONE) == 0) continue;
      Mix(*o, o->samples[i].data(), kBufferFrames);
      header.dwFlags &= ~static_cast<DWORD>(WHDR_DONE);
      ::waveOutWrite(o->device, &header, sizeof header);
    }
    ::WaitForSingleObject(o->bufferDone, 100);
  }
}

void CloseDevice(Output& o) {
  if (o.mixer.joinable()) {
    o.stopping = true;
    ::SetEvent(o.bufferDone);
    o.mixer.join();
  }
  if (o.device != nullptr) {
    ::waveOutReset(o.device);  // every queued buffer comes back done
    for (WAVEHDR& header : o.headers) {
      if ((header.dwFlags & WHDR_PREPARED) != 0) ::waveOutUnprepareHeader(o.device, &header, sizeof header);
    }
    ::waveOutClose(o.device);
  }
  if (o.bufferDone != nullptr) ::CloseHandle(o.bufferDone);
  o.device = nullptr;
  o.bufferDone = nullptr;
  o.stopping = false;
}

}  // namespace

std::uint32_t AudioGetVersion() {
  return AUDIO_VERSION;
}

bool AudioInit(int device, std::uint32_t frequency, std::uint32_t flags, WindowHandle window) {
  Output& o = O();
  if (o.device != nullptr) return false;  // already initialised
  // -1 is the default device, 1 and up the system's devices in its order.
  UINT id = WAVE_MAPPER;
  if (device != -1) {
    if (device < 1 || static_cast<UINT>(device) > ::waveOutGetNumDevs()) return false;
    id = static_cast<UINT>(device - 1);
  }
  // The decoders all produce 44100 Hz; the device (or the system's mapper)
  // converts for hardware running at another rate.
  WAVEFORMATEX format{};
  format.wFormatTag = WAVE_FORMAT_PCM;
  format.nChannels = audio::kOutputChannels;
  format.nSamplesPerSec = audio::kOutputRate;
  format.wBitsPerSample = 16;
  format.nBlockAlign = static_cast<WORD>(format.nChannels * format.wBitsPerSample / 8);
  format.nAvgBytesPerSec = format.nSamplesPerSec * format.nBlockAlign;
  o.bufferDone = ::CreateEventA(nullptr, FALSE, FALSE, nullptr);
  if (o.bufferDone == nullptr) return false;
  if (::waveOutOpen(&o.device, id, &format, reinterpret_cast<DWORD_PTR>(o.bufferDone), 0, CALLBACK_EVENT) !=
      MMSYSERR_NOERROR) {
    o.device = nullptr;
    CloseDevice(o);
    return false;
  }
  // Output waits for AudioStart; the buffers are queued silent until then.
  ::waveOutPause(o.device);
  o.sum.assign(kBufferFrames * audio::kOutputChannels, 0.0f);
  for (std::size_t i = 0; i < kBufferCount; ++i) {
    o.samples[i].assign(kBufferFrames * audio::kOutputChannels, 0);
    WAVEHDR& header = o.headers[i];
    header = WAVEHDR{};
    header.lpData = reinterpret_cast<LPSTR>(o.samples[i].data());
    header.dwBufferLength = static_cast<DWORD>(o.samples[i].size() * sizeof(std::int16_t));
    ::waveOutPrepareHeader(o.device, &header, sizeof header);
    header.dwFlags |= WHDR_DONE;  // to be filled by the mixer
  }
  o.mixer = std::thread(RunMixer, &o);
  return true;
}

bool AudioStart() {
  Output& o = O();
  if (o.device == nullptr) return false;
  return ::waveOutRestart(o.device) == MMSYSERR_NOERROR;
}

AudioHandle AudioStreamCreateFile(bool inMemory, const void* file, std::uint32_t offset, std::uint32_t length,
                                  std::uint32_t flags) {
  if (O().device == nullptr || file == nullptr) return 0;
  auto decoder = audio::OpenStreamDecoder(audio::AudioSource::Of(inMemory, file, offset, length));
  if (decoder != nullptr && (flags & AUDIO_SAMPLE_LOOP) != 0) decoder->SetLooping(true);
  return O().channels.Add(std::move(decoder));
}

AudioHandle AudioMusicLoad(bool inMemory, const void* file, std::uint32_t offset, std::uint32_t length,
                           std::uint32_t flags) {
  if (O().device == nullptr || file == nullptr) return 0;
  return O().channels.Add(audio::OpenMusicDecoder(audio::AudioSource::Of(inMemory, file, offset, length),
                                                  (flags & AUDIO_MUSIC_LOOP) != 0, (flags & AUDIO_MUSIC_RAMP) != 0));
}

bool AudioStreamPlay(AudioHandle handle, bool flush, std::uint32_t flags) {
  if (O().device == nullptr) return false;
  // Looping once asked for (here or when the music was loaded) stays on.
  return O().channels.Play(handle, flush, (flags & AUDIO_SAMPLE_LOOP) != 0);
}

void AudioFree() {
  Output& o = O();
  CloseDevice(o);
  o.channels.Clear();
}

std::uint64_t AudioChannelGetPosition(AudioHandle handle) {
  return O().device == nullptr ? 0 : O().channels.Position(handle);
}

bool AudioChannelIsActive(AudioHandle handle) {
  return O().device != nullptr && O().channels.IsActive(handle);
}

}  // namespace plat
