// sound_match.cpp - hears a recording of the show and says whether it is the
// show's sound: from its first second to its end, at the right pitch and
// speed, and silence after it.
//
// The reference is rendered from the show's own data/soundtrack.halvo the way
// the program plays it (opened as a stream, else as looping music with
// ramping, looped, summed by the same channel mixer), or read from a render
// already made (the capture's soundtrack.wav). Both are folded to mono and
// brought to 11025 Hz for the comparisons:
// - speed: the reference's first seconds, stretched by each ratio from 0.5 to
//   2 (3% steps, then 0.25% around the best), cross-correlated with the
//   recording's first seconds; the best ratio must be within --max-speed-error
//   of 1 (a mixer at the wrong rate shows as 0.5 or 2: an octave off);
// - start: where that best match of the unstretched reference sits;
// - each second: the recording's second at the start's offset, correlated with
//   the reference's (normalised, best lag within +-50 ms); and the lags of all
//   seconds fitted by a line, whose slope is the drift (ms per second);
// - silence: the loudest 50 ms of the recording after --silence-after seconds.
// Depends on the shared decoders and mixer (platform/common) and libsndfile.
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/common/audio_decoders.h"
#include "platform/common/audio_mixer.h"

namespace {

constexpr double kAnalysisRate = 11025.0;
constexpr double kPi = 3.14159265358979323846;

struct Options {
  std::string recording;
  std::string raw;  // "", "s16le" or "f32le"
  int rate = 0;
  int channels = 0;
  std::string data = "data";
  std::string reference;  // a WAV render instead of rendering data/
  double soundSeconds = -1;  // the sound must match this long from its start
  double maxStart = 2.0;  // the sound starts within this many seconds of the recording's start
  double search = 10.0;  // seconds of the recording searched for the start
  double silenceAfter = -1;  // silence from this many seconds after the start
  double silenceSeconds = 1.0;  // at least this much recording in the silence
  double silenceDb = -60.0;
  double minCorrelation = 0.6;
  double maxSpeedError = 0.005;
  double maxDrift = 2.0;  // ms per second
  int maxBadSeconds = 0;
  std::string writeReference;  // write the rendered reference as a WAV and go on
};

const char kUsage[] =
    "usage: sound_match [options] RECORDING\n"
    "  RECORDING             a sound file libsndfile reads (WAV, FLAC, ...), or raw\n"
    "                        samples with --raw\n"
    "  --raw s16le|f32le     RECORDING is raw interleaved samples of that format;\n"
    "                        needs --rate and --channels\n"
    "  --rate HZ             the raw recording's sample rate\n"
    "  --channels N          the raw recording's channels\n"
    "  --data DIR            the show's data folder (default: data); the reference is\n"
    "                        rendered from DIR/soundtrack.halvo as the program plays it\n"
    "  --reference WAV       compare with this render instead (the capture's\n"
    "                        soundtrack.wav)\n"
    "  --sound-seconds S     the show's sound must be heard for S seconds from its\n"
    "                        start (required)\n"
    "  --max-start S         ...and start within S seconds of the recording's start\n"
    "                        (default 2)\n"
    "  --search S            seconds of the recording searched for the start\n"
    "                        (default 10)\n"
    "  --silence-after S     silence from S seconds after the sound's start to the\n"
    "                        recording's end (default: not checked)\n"
    "  --silence-seconds S   ...over at least S seconds of recording (default 1)\n"
    "  --silence-db DB       the silence floor: no 50 ms louder (default -60 dBFS)\n"
    "  --min-correlation C   each second's correlation with the reference (default 0.6)\n"
    "  --max-bad-seconds N   seconds allowed below it (default 0)\n"
    "  --max-speed-error F   the best-matching speed within 1 +- F (default 0.005)\n"
    "  --max-drift MS        the lags' drift, in ms per second (default 2)\n"
    "  --write-reference WAV also write the reference render there\n"
    "Exits 0 when the recording passes, 1 when it does not, 2 on a usage or file error.\n";

bool ParseNumber(const char* text, double* out) {
  char* end = nullptr;
  *out = std::strtod(text, &end);
  return end != text && *end == '\0' && std::isfinite(*out);
}

bool ParseOptions(int argc, char** argv, Options* o, std::string* error) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--help") {
      std::fputs(kUsage, stdout);
      std::exit(0);
    }
    if (arg.rfind("--", 0) != 0) {
      if (!o->recording.empty()) return *error = "more than one recording", false;
      o->recording = arg;
      continue;
    }
    if (i + 1 >= argc) return *error = arg + " needs a value", false;
    const char* value = argv[++i];
    double number = 0;
    auto numeric = [&](double* target, double low) {
      if (!ParseNumber(value, &number) || number < low) return *error = arg + ": not a number of " + std::to_string(low) + " or more: " + value, false;
      *target = number;
      return true;
    };
    if (arg == "--raw") {
      o->raw = value;
      if (o->raw != "s16le" && o->raw != "f32le") return *error = "--raw takes s16le or f32le", false;
    } else if (arg == "--rate") {
      double r;
      if (!numeric(&r, 1000)) return false;
      o->rate = static_cast<int>(r);
    } else if (arg == "--channels") {
      double c;
      if (!numeric(&c, 1)) return false;
      o->channels = static_cast<int>(c);
    } else if (arg == "--data") {
      o->data = value;
    } else if (arg == "--reference") {
      o->reference = value;
    } else if (arg == "--write-reference") {
      o->writeReference = value;
    } else if (arg == "--sound-seconds") {
      if (!numeric(&o->soundSeconds, 0.5)) return false;
    } else if (arg == "--max-start") {
      if (!numeric(&o->maxStart, 0)) return false;
    } else if (arg == "--search") {
      if (!numeric(&o->search, 1)) return false;
    } else if (arg == "--silence-after") {
      if (!numeric(&o->silenceAfter, 0)) return false;
    } else if (arg == "--silence-seconds") {
      if (!numeric(&o->silenceSeconds, 0.05)) return false;
    } else if (arg == "--silence-db") {
      if (!ParseNumber(value, &o->silenceDb) || o->silenceDb >= 0) return *error = "--silence-db takes a level below 0", false;
    } else if (arg == "--min-correlation") {
      if (!numeric(&o->minCorrelation, 0) || o->minCorrelation > 1) return *error = "--min-correlation takes 0 to 1", false;
    } else if (arg == "--max-bad-seconds") {
      double n;
      if (!numeric(&n, 0)) return false;
      o->maxBadSeconds = static_cast<int>(n);
    } else if (arg == "--max-speed-error") {
      if (!numeric(&o->maxSpeedError, 0)) return false;
    } else if (arg == "--max-drift") {
      if (!numeric(&o->maxDrift, 0)) return false;
    } else {
      return *error = "unknown option " + arg, false;
    }
  }
  if (o->recording.empty()) return *error = "no recording named", false;
  if (o->soundSeconds < 0) return *error = "--sound-seconds is required", false;
  if (!o->raw.empty() && (o->rate == 0 || o->channels == 0)) return *error = "--raw needs --rate and --channels", false;
  if (o->raw.empty() && (o->rate != 0 || o->channels != 0)) return *error = "--rate and --channels are for --raw", false;
  return true;
}

// Interleaved samples folded to mono.
struct Sound {
  std::vector<float> mono;
  double rate = 0;
  int channels = 0;
  double Seconds() const { return rate > 0 ? mono.size() / rate : 0; }
};

std::vector<float> FoldToMono(const float* interleaved, std::size_t frames, int channels) {
  std::vector<float> mono(frames);
  for (std::size_t f = 0; f < frames; ++f) {
    float sum = 0;
    for (int c = 0; c < channels; ++c) sum += interleaved[f * channels + c];
    mono[f] = sum / channels;
  }
  return mono;
}

bool ReadRaw(const Options& o, Sound* sound, std::string* error) {
  FILE* file = std::fopen(o.recording.c_str(), "rb");
  if (file == nullptr) return *error = "cannot open " + o.recording + ": " + std::strerror(errno), false;
  std::vector<unsigned char> bytes;
  unsigned char block[65536];
  std::size_t got;
  while ((got = std::fread(block, 1, sizeof block, file)) > 0) bytes.insert(bytes.end(), block, block + got);
  std::fclose(file);
  const std::size_t width = o.raw == "s16le" ? 2 : 4;
  const std::size_t frames = bytes.size() / (width * o.channels);
  std::vector<float> samples(frames * o.channels);
  for (std::size_t i = 0; i < samples.size(); ++i) {
    const unsigned char* b = &bytes[i * width];
    if (width == 2) {
      samples[i] = static_cast<std::int16_t>(b[0] | (b[1] << 8)) / 32768.0f;
    } else {
      const std::uint32_t bits = b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<std::uint32_t>(b[3]) << 24);
      float value;
      std::memcpy(&value, &bits, 4);
      samples[i] = std::isfinite(value) ? value : 0.0f;
    }
  }
  sound->mono = FoldToMono(samples.data(), frames, o.channels);
  sound->rate = o.rate;
  sound->channels = o.channels;
  return true;
}

bool ReadSoundFile(const std::string& path, Sound* sound, std::string* error) {
  SF_INFO info{};
  SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
  if (file == nullptr) return *error = "cannot read " + path + ": " + sf_strerror(nullptr), false;
  std::vector<float> samples(static_cast<std::size_t>(info.frames) * info.channels);
  const sf_count_t frames = sf_readf_float(file, samples.data(), info.frames);
  sf_close(file);
  sound->mono = FoldToMono(samples.data(), static_cast<std::size_t>(std::max<sf_count_t>(frames, 0)), info.channels);
  sound->rate = info.samplerate;
  sound->channels = info.channels;
  return true;
}

// What the program does with its soundtrack: a stream if the file opens as
// one, else music (looping, normal ramping), played looping, summed by the
// channel mixer in the output's 1024-frame blocks.
bool RenderReference(const std::string& dataDir, double seconds, Sound* sound, std::vector<float>* stereo,
                     std::string* what, std::string* error) {
  namespace audio = plat::audio;
  const std::string path = dataDir + "/soundtrack.halvo";
  std::string why;
  auto decoder = audio::OpenStreamDecoder(audio::AudioSource::File(path), &why);
  if (decoder == nullptr) decoder = audio::OpenMusicDecoder(audio::AudioSource::File(path), true, true, &why);
  if (decoder == nullptr) return *error = "cannot decode " + path + ": " + why, false;
  decoder->SetLooping(true);
  *what = path + " (" + decoder->Describe() + ", looping)";
  audio::ChannelMixer mixer;
  const plat::AudioHandle handle = mixer.Add(std::move(decoder));
  mixer.Play(handle, false, true);
  const std::size_t frames = static_cast<std::size_t>(seconds * audio::kOutputRate);
  const std::size_t block = 1024;
  stereo->assign((frames / block + 1) * block * audio::kOutputChannels, 0.0f);
  for (std::size_t at = 0; at < frames; at += block) mixer.Mix(stereo->data() + at * audio::kOutputChannels, block);
  sound->mono = FoldToMono(stereo->data(), stereo->size() / audio::kOutputChannels, audio::kOutputChannels);
  sound->rate = audio::kOutputRate;
  sound->channels = audio::kOutputChannels;
  return true;
}

bool WriteWav(const std::string& path, const std::vector<float>& stereo, std::string* error) {
  SF_INFO info{};
  info.samplerate = plat::audio::kOutputRate;
  info.channels = plat::audio::kOutputChannels;
  info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
  SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
  if (file == nullptr) return *error = "cannot write " + path + ": " + sf_strerror(nullptr), false;
  sf_writef_float(file, stereo.data(), static_cast<sf_count_t>(stereo.size() / info.channels));
  sf_close(file);
  return true;
}

// The resampler's kernel, a Hann-windowed sinc 16 zero crossings wide on each
// side, tabulated finely and read with linear interpolation.
constexpr int kKernelZeros = 16;
constexpr int kKernelSteps = 1024;  // table entries per zero crossing

const std::vector<float>& Kernel() {
  static const std::vector<float> table = [] {
    std::vector<float> t(kKernelZeros * kKernelSteps + 2);
    for (std::size_t i = 0; i < t.size(); ++i) {
      const double u = static_cast<double>(i) / kKernelSteps;
      const double sinc = u == 0 ? 1.0 : std::sin(kPi * u) / (kPi * u);
      t[i] = u >= kKernelZeros ? 0.0f : static_cast<float>(sinc * (0.5 + 0.5 * std::cos(kPi * u / kKernelZeros)));
    }
    return t;
  }();
  return table;
}

// Windowed-sinc resampling from `inRate` to `outRate`, low-passed below the
// lower of the two Nyquist frequencies.
std::vector<float> Resample(const std::vector<float>& in, double inRate, double outRate) {
  const std::vector<float>& kernel = Kernel();
  const double step = inRate / outRate;
  const double cutoff = std::min(1.0, outRate / inRate);
  const double halfWidth = kKernelZeros / cutoff;
  const std::size_t count = static_cast<std::size_t>(in.size() / step);
  std::vector<float> out(count);
  for (std::size_t n = 0; n < count; ++n) {
    const double t = n * step;
    const long first = std::max(0L, static_cast<long>(std::ceil(t - halfWidth)));
    const long last = std::min(static_cast<long>(in.size()) - 1, static_cast<long>(std::floor(t + halfWidth)));
    double sum = 0;
    for (long i = first; i <= last; ++i) {
      const double at = std::fabs(t - i) * cutoff * kKernelSteps;
      const std::size_t j = static_cast<std::size_t>(at);
      const double frac = at - j;
      sum += in[i] * (kernel[j] + frac * (kernel[j + 1] - kernel[j]));
    }
    out[n] = static_cast<float>(sum * cutoff);
  }
  return out;
}

// A complex product without the library's checks for infinities (which
// make the FFT several times slower).
inline std::complex<double> Times(std::complex<double> a, std::complex<double> b) {
  return {a.real() * b.real() - a.imag() * b.imag(), a.real() * b.imag() + a.imag() * b.real()};
}

void Fft(std::vector<std::complex<double>>& a, bool inverse) {
  const std::size_t n = a.size();
  static std::vector<std::complex<double>> twiddles;  // e^(-2 pi i k / n), k < n / 2
  if (twiddles.size() != n / 2) {
    twiddles.resize(n / 2);
    for (std::size_t k = 0; k < n / 2; ++k) twiddles[k] = std::polar(1.0, -2 * kPi * k / n);
  }
  for (std::size_t i = 1, j = 0; i < n; ++i) {
    std::size_t bit = n >> 1;
    for (; j & bit; bit >>= 1) j ^= bit;
    j ^= bit;
    if (i < j) std::swap(a[i], a[j]);
  }
  for (std::size_t len = 2; len <= n; len <<= 1) {
    const std::size_t stride = n / len;
    for (std::size_t i = 0; i < n; i += len) {
      for (std::size_t k = 0; k < len / 2; ++k) {
        const std::complex<double> w = inverse ? std::conj(twiddles[k * stride]) : twiddles[k * stride];
        const std::complex<double> u = a[i + k], v = Times(a[i + k + len / 2], w);
        a[i + k] = u + v;
        a[i + k + len / 2] = u - v;
      }
    }
  }
  if (inverse)
    for (auto& x : a) x /= static_cast<double>(n);
}

// The normalised cross-correlation of `pattern` with `signal` at every lag k
// from 0 to signal.size() - pattern.size(): sum(p[i] s[i+k]) / (|p| |s[k..]|).
// Lags where either is silent get 0.
class Correlator {
 public:
  explicit Correlator(const std::vector<float>& signal, std::size_t longestPattern) : signal_(signal) {
    size_ = 1;
    while (size_ < signal.size() + longestPattern) size_ <<= 1;
    spectrum_.assign(size_, 0);
    for (std::size_t i = 0; i < signal.size(); ++i) spectrum_[i] = signal[i];
    Fft(spectrum_, false);
    energy_.assign(signal.size() + 1, 0);
    for (std::size_t i = 0; i < signal.size(); ++i) energy_[i + 1] = energy_[i] + double(signal[i]) * signal[i];
  }

  std::vector<double> Correlate(const std::vector<float>& pattern) const {
    if (pattern.size() > signal_.size() || pattern.size() > size_ / 2) return {};
    std::vector<std::complex<double>> p(size_, 0);
    double patternEnergy = 0;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
      p[i] = pattern[i];
      patternEnergy += double(pattern[i]) * pattern[i];
    }
    Fft(p, false);
    for (std::size_t i = 0; i < size_; ++i) p[i] = Times(std::conj(p[i]), spectrum_[i]);
    Fft(p, true);
    const std::size_t lags = signal_.size() - pattern.size() + 1;
    std::vector<double> out(lags, 0);
    for (std::size_t k = 0; k < lags; ++k) {
      const double e = energy_[k + pattern.size()] - energy_[k];
      const double norm = std::sqrt(patternEnergy * e);
      out[k] = norm > 1e-9 * pattern.size() ? p[k].real() / norm : 0;
    }
    return out;
  }

 private:
  const std::vector<float>& signal_;
  std::size_t size_;
  std::vector<std::complex<double>> spectrum_;
  std::vector<double> energy_;
};

std::vector<float> Slice(const std::vector<float>& v, long from, long to) {
  from = std::max(0L, from);
  to = std::min(static_cast<long>(v.size()), to);
  return to > from ? std::vector<float>(v.begin() + from, v.begin() + to) : std::vector<float>();
}

double Db(double rms) { return rms > 0 ? 20 * std::log10(rms) : -999; }

double RmsDb(const std::vector<float>& v, long from, long to) {
  from = std::max(0L, from);
  to = std::min(static_cast<long>(v.size()), to);
  if (to <= from) return -999;
  double sum = 0;
  for (long i = from; i < to; ++i) sum += double(v[i]) * v[i];
  return Db(std::sqrt(sum / (to - from)));
}

// The loudest 50 ms window between `from` and `to` (samples), in dBFS.
double LoudestDb(const std::vector<float>& v, double rate, long from, long to, double* at) {
  const long window = static_cast<long>(rate * 0.05);
  double loudest = -999;
  *at = from / rate;
  for (long w = std::max(0L, from); w < to; w += window) {
    const double db = RmsDb(v, w, std::min(to, w + window));
    if (db > loudest) {
      loudest = db;
      *at = w / rate;
    }
  }
  return loudest;
}

struct Peak {
  double value = -2;
  long lag = 0;
};

Peak BestOf(const std::vector<double>& c) {
  Peak p;
  for (std::size_t k = 0; k < c.size(); ++k)
    if (c[k] > p.value) p = {c[k], static_cast<long>(k)};
  return p;
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  std::string error;
  if (!ParseOptions(argc, argv, &o, &error)) {
    std::fprintf(stderr, "sound_match: %s\n\n%s", error.c_str(), kUsage);
    return 2;
  }
  Sound recording;
  if (!(o.raw.empty() ? ReadSoundFile(o.recording, &recording, &error) : ReadRaw(o, &recording, &error))) {
    std::fprintf(stderr, "sound_match: %s\n", error.c_str());
    return 2;
  }
  std::printf("recording: %s, %.0f Hz, %d channel(s), %.3f s\n", o.recording.c_str(), recording.rate,
              recording.channels, recording.Seconds());

  // The reference: long enough for every second of the recording after any start.
  Sound reference;
  std::string what;
  std::vector<float> stereo;
  const double needed = std::max(recording.Seconds(), o.soundSeconds) + 2;
  if (o.reference.empty()) {
    if (!RenderReference(o.data, needed, &reference, &stereo, &what, &error)) {
      std::fprintf(stderr, "sound_match: %s\n", error.c_str());
      return 2;
    }
    if (!o.writeReference.empty() && !WriteWav(o.writeReference, stereo, &error)) {
      std::fprintf(stderr, "sound_match: %s\n", error.c_str());
      return 2;
    }
  } else {
    if (!ReadSoundFile(o.reference, &reference, &error)) {
      std::fprintf(stderr, "sound_match: %s\n", error.c_str());
      return 2;
    }
    what = o.reference;
  }
  std::printf("reference: %s, %.0f Hz, %.3f s\n", what.c_str(), reference.rate, reference.Seconds());

  const std::vector<float> rec = Resample(recording.mono, recording.rate, kAnalysisRate);
  const std::vector<float> ref = Resample(reference.mono, reference.rate, kAnalysisRate);
  const double fa = kAnalysisRate;
  std::vector<std::string> failures;

  // Speed: the reference's first seconds stretched by each ratio, found in the
  // recording's first --search seconds; at a quarter of the analysis rate
  // (content up to 1.4 kHz), which tells speeds 0.25% apart.
  const double fc = fa / 4;
  const std::vector<float> recCoarse = Resample(rec, fa, fc);
  const std::vector<float> refCoarse = Resample(ref, fa, fc);
  const double head = std::min(3.0, std::max(0.5, o.soundSeconds / 2));
  const std::vector<float> refHead = Slice(refCoarse, 0, static_cast<long>(head * fc));
  const std::vector<float> searched = Slice(recCoarse, 0, static_cast<long>((o.search + 2 * head) * fc));
  const Correlator headFinder(searched, static_cast<std::size_t>(2 * head * fc) + 1);
  auto matchAt = [&](double speed) {
    return BestOf(headFinder.Correlate(Resample(refHead, fc, fc / speed)));
  };
  double bestSpeed = 1.0;
  Peak best = matchAt(1.0);
  for (double s = 0.5; s <= 2.0001; s *= 1.03) {
    const Peak p = matchAt(s);
    if (p.value > best.value) best = p, bestSpeed = s;
  }
  const double coarse = bestSpeed;
  for (double s = coarse * 0.97; s <= coarse * 1.0301; s *= 1.0025) {
    const Peak p = matchAt(s);
    if (p.value > best.value) best = p, bestSpeed = s;
  }
  const Peak atOne = matchAt(1.0);
  if (atOne.value >= best.value) best = atOne, bestSpeed = 1.0;
  std::printf("speed: the recording matches the reference best at %.4f x its speed (correlation %.3f; 0.5-2 searched)\n",
              bestSpeed, best.value);
  if (best.value < o.minCorrelation) {
    failures.push_back("the show's sound is not in the recording's first " + std::to_string(int(o.search)) +
                       " s at any speed from 0.5 to 2 (best correlation " + std::to_string(best.value) + ")");
  } else if (std::fabs(bestSpeed - 1.0) > o.maxSpeedError) {
    char text[200];
    std::snprintf(text, sizeof text, "the sound plays at %.3f x its speed (pitch %+.1f semitones), not 1 +- %.3f",
                  bestSpeed, 12 * std::log2(bestSpeed), o.maxSpeedError);
    failures.push_back(text);
  }

  // Start: where the unstretched reference begins in the recording, refined
  // at the analysis rate around the coarse match.
  long start = static_cast<long>(atOne.lag * fa / fc);
  double startCorrelation = atOne.value;
  {
    const long around = static_cast<long>(0.01 * fa);
    const long from = std::max(0L, start - around);
    const std::vector<float> pattern = Slice(ref, 0, static_cast<long>(head * fa));
    const std::vector<float> window = Slice(rec, from, start + around + static_cast<long>(pattern.size()));
    if (window.size() >= pattern.size()) {
      const Peak fine = BestOf(Correlator(window, pattern.size()).Correlate(pattern));
      start = from + fine.lag;
      startCorrelation = fine.value;
    }
  }
  std::printf("start: the show's sound begins %.3f s into the recording (correlation %.3f)\n", start / fa,
              startCorrelation);
  if (atOne.value >= o.minCorrelation && start / fa > o.maxStart) {
    char text[160];
    std::snprintf(text, sizeof text, "the sound starts %.3f s into the recording, later than %.3f s", start / fa,
                  o.maxStart);
    failures.push_back(text);
  }

  // Each second of the sound, at the start's offset, lag within +-50 ms.
  const long maxLag = static_cast<long>(0.05 * fa);
  const int seconds = static_cast<int>(std::ceil(o.soundSeconds - 1e-9));
  const double recStart = start * recording.rate / fa;  // in the recording's own samples
  int bad = 0;
  std::vector<std::pair<double, double>> lags;  // (second, lag ms) of the seconds that match
  std::printf("second  recording dB  reference dB  correlation  lag ms  verdict\n");
  for (int k = 0; k < seconds; ++k) {
    const double length = std::min(1.0, o.soundSeconds - k);
    const long from = static_cast<long>(k * fa), to = static_cast<long>((k + length) * fa);
    const std::vector<float> pattern = Slice(ref, from, to);
    // The window reaches maxLag either side where the recording has it.
    const long window0 = std::max(0L, start + from - maxLag);
    const long window1 = std::min(static_cast<long>(rec.size()), start + to + maxLag);
    const std::vector<float> window = Slice(rec, window0, window1);
    const long lagBase = window0 - (start + from);  // the lag of the window's first sample
    const double recDb = RmsDb(recording.mono, static_cast<long>(recStart + k * recording.rate),
                               static_cast<long>(recStart + (k + length) * recording.rate));
    const double refDb = RmsDb(pattern, 0, static_cast<long>(pattern.size()));
    Peak p;
    const char* verdict;
    if (window1 < start + to) {
      verdict = "MISSING (the recording ends)";
      ++bad;
    } else if (refDb < o.silenceDb) {
      verdict = "quiet in the reference";
    } else {
      p = BestOf(Correlator(window, pattern.size()).Correlate(pattern));
      if (recDb < o.silenceDb) {
        verdict = "SILENT";
        ++bad;
      } else if (p.value < o.minCorrelation) {
        verdict = "OTHER SOUND";
        ++bad;
      } else {
        verdict = "show's sound";
        lags.emplace_back(k, (p.lag + lagBase) * 1000 / fa);
      }
    }
    std::printf("%6d  %12.1f  %12.1f  %11.3f  %+6.1f  %s\n", k, std::max(recDb, -200.0), std::max(refDb, -200.0),
                p.value < -1 ? 0.0 : p.value, p.value < -1 ? 0.0 : (p.lag + lagBase) * 1000 / fa, verdict);
  }
  if (bad > o.maxBadSeconds) {
    failures.push_back(std::to_string(bad) + " of the sound's " + std::to_string(seconds) +
                       " seconds are not the show's (at most " + std::to_string(o.maxBadSeconds) + " allowed)");
  }

  // Drift: the lags' slope, by least squares.
  if (lags.size() >= 3) {
    double sx = 0, sy = 0, sxx = 0, sxy = 0;
    for (auto& [x, y] : lags) sx += x, sy += y, sxx += x * x, sxy += x * y;
    const double n = lags.size();
    const double slope = (n * sxy - sx * sy) / (n * sxx - sx * sx);
    std::printf("drift: %+.3f ms per second over %zu seconds (speed %.5f x)\n", slope, lags.size(),
                1.0 / (1.0 + slope / 1000));
    if (std::fabs(slope) > o.maxDrift) {
      char text[120];
      std::snprintf(text, sizeof text, "the sound drifts %+.2f ms per second against the reference (at most %.2f)",
                    slope, o.maxDrift);
      failures.push_back(text);
    }
  }

  // Where the sound ends: the last 50 ms above the floor.
  {
    const long window = static_cast<long>(recording.rate * 0.05);
    long last = -1;
    for (long w = 0; w + 1 < static_cast<long>(recording.mono.size()); w += window)
      if (RmsDb(recording.mono, w, w + window) >= o.silenceDb) last = w + window;
    if (last < 0) {
      std::printf("end: the recording is silent throughout\n");
    } else {
      std::printf("end: the last sound is %.3f s after the sound's start (%.3f s into the recording)\n",
                  (last - recStart) / recording.rate, last / recording.rate);
    }
  }

  if (o.silenceAfter >= 0) {
    const long from = static_cast<long>(recStart + o.silenceAfter * recording.rate);
    const long to = static_cast<long>(recording.mono.size());
    const double span = (to - from) / recording.rate;
    double at = 0;
    const double loudest = LoudestDb(recording.mono, recording.rate, from, to, &at);
    std::printf("silence: from %.3f s after the start, %.3f s of recording, loudest 50 ms %.1f dBFS at %.3f s\n",
                o.silenceAfter, std::max(span, 0.0), std::max(loudest, -200.0), at - recStart / recording.rate);
    if (span < o.silenceSeconds) {
      char text[160];
      std::snprintf(text, sizeof text, "the recording holds %.3f s after %.3f s, not the %.3f s of silence asked for",
                    std::max(span, 0.0), o.silenceAfter, o.silenceSeconds);
      failures.push_back(text);
    } else if (loudest >= o.silenceDb) {
      char text[160];
      std::snprintf(text, sizeof text, "sound after the end: %.1f dBFS %.3f s after the start (floor %.1f)", loudest,
                    at - recStart / recording.rate, o.silenceDb);
      failures.push_back(text);
    }
  }

  if (failures.empty()) {
    std::printf("PASS: the show's sound, %.3f s from %.3f s into the recording%s\n", o.soundSeconds, start / fa,
                o.silenceAfter >= 0 ? ", then silence" : "");
    return 0;
  }
  for (const auto& f : failures) std::printf("FAIL: %s\n", f.c_str());
  return 1;
}
