// soundtrack.cpp - instruments, score and module writer; see soundtrack.h.
//
// The module layout: a 20-byte title, 31 sample headers of 30 bytes (22-byte
// name, length in words, finetune, volume 0-64, loop start and loop length in
// words, all big-endian), the song length, a restart byte, 128 pattern
// numbers, the tag "M.K.", the patterns (64 rows of 4 channels of 4 bytes:
// sample and 12-bit Amiga period, then effect and parameter), and last the
// samples as signed 8-bit PCM.
//
// A sample played at period p runs at 3546895 / p samples a second (a PAL
// Amiga's clock), so C-2 (period 428) plays 8287 samples a second and a tone
// with a 32-sample cycle sounds at about 259 Hz there: the pitched instruments
// below are built from whole cycles of 32 or 64 samples, and the drums are
// computed at the rate of the note they are played on.
#include "tools/datagen/soundtrack.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include "tools/datagen/canvas.h"

namespace datagen {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kPaulaClock = 3546895.0;
constexpr int kChannels = 4;
constexpr int kRowsPerPattern = 64;
constexpr int kRowsPerBar = 16;

// Amiga periods of the three octaves, C-1 to B-3, at finetune 0.
constexpr int kPeriods[36] = {856, 808, 762, 720, 678, 640, 604, 570, 538, 508, 480, 453,
                              428, 404, 381, 360, 339, 320, 302, 285, 269, 254, 240, 226,
                              214, 202, 190, 180, 170, 160, 151, 143, 135, 127, 120, 113};

// Note index 0..35 from a name such as "C-1", "G#2" or "B-3".
constexpr int N(const char* name) {
  int semitone = 0;
  switch (name[0]) {
    case 'C': semitone = 0; break;
    case 'D': semitone = 2; break;
    case 'E': semitone = 4; break;
    case 'F': semitone = 5; break;
    case 'G': semitone = 7; break;
    case 'A': semitone = 9; break;
    case 'B': semitone = 11; break;
    default: break;
  }
  if (name[1] == '#') ++semitone;
  return (name[2] - '1') * 12 + semitone;
}

double RateAt(int note) { return kPaulaClock / kPeriods[note]; }

struct Sample {
  std::string name;
  std::vector<float> wave;  // -1..1
  int volume = 64;
  int loopStart = 0;  // in samples, even
  int loopLength = 0; // in samples, even; 0 for no loop
};

void Normalise(std::vector<float>& wave, float peak) {
  float m = 0;
  for (float v : wave) m = std::max(m, std::fabs(v));
  if (m > 0)
    for (float& v : wave) v *= peak / m;
}

void FadeTail(std::vector<float>& wave, int length) {
  const int n = int(wave.size());
  for (int i = std::max(0, n - length); i < n; ++i) wave[size_t(i)] *= float(n - i) / float(length);
}

// Signed noise from the generator's own hash, the same on every machine.
float Noise(Random& rnd) { return rnd.Signed(); }

Sample Kick() {
  const double rate = RateAt(N("C-3"));
  Sample s{"kick", {}, 64, 0, 0};
  const int n = int(rate * 0.40);
  Random rnd(1);
  double phase = 0;
  for (int i = 0; i < n; ++i) {
    const double t = i / rate;
    const double f = 46 + 125 * std::exp(-t / 0.032);
    phase += 2 * kPi * f / rate;
    double v = std::sin(phase) * std::exp(-t / 0.19);
    v += 0.25 * Noise(rnd) * std::exp(-t / 0.002);
    v = std::tanh(1.8 * v) / std::tanh(1.8);
    s.wave.push_back(float(v));
  }
  FadeTail(s.wave, int(rate * 0.02));
  Normalise(s.wave, 0.95f);
  return s;
}

// White noise through two first-order high-pass steps: a bright hiss.
std::vector<float> Hiss(int n, uint32_t seed, double keep) {
  Random rnd(seed);
  std::vector<float> out;
  double prevIn = 0, prevOut = 0, prevIn2 = 0, prevOut2 = 0;
  for (int i = 0; i < n; ++i) {
    const double x = Noise(rnd);
    const double y = keep * (prevOut + x - prevIn);
    prevIn = x, prevOut = y;
    const double z = keep * (prevOut2 + y - prevIn2);
    prevIn2 = y, prevOut2 = z;
    out.push_back(float(z));
  }
  return out;
}

Sample Snare() {
  const double rate = RateAt(N("C-3"));
  Sample s{"snare", {}, 64, 0, 0};
  const int n = int(rate * 0.30);
  const std::vector<float> hiss = Hiss(n, 2, 0.80);
  for (int i = 0; i < n; ++i) {
    const double t = i / rate;
    double v = 0.55 * std::sin(2 * kPi * 188 * t) * std::exp(-t / 0.045);
    v += 0.22 * std::sin(2 * kPi * 331 * t) * std::exp(-t / 0.03);
    v += 1.1 * hiss[size_t(i)] * std::exp(-t / 0.10);
    s.wave.push_back(float(std::tanh(1.3 * v)));
  }
  FadeTail(s.wave, int(rate * 0.02));
  Normalise(s.wave, 0.95f);
  return s;
}

Sample HiHat() {
  const double rate = RateAt(N("B-3"));
  Sample s{"hat", {}, 64, 0, 0};
  const int n = int(rate * 0.09);
  const std::vector<float> hiss = Hiss(n, 3, 0.55);
  // A few square partials at clashing frequencies give the metal.
  const double partials[] = {2460, 3640, 4430, 6270, 7480};
  for (int i = 0; i < n; ++i) {
    const double t = i / rate;
    double metal = 0;
    for (double f : partials) metal += std::sin(2 * kPi * f * t) > 0 ? 1.0 : -1.0;
    const double v = (hiss[size_t(i)] * 1.4 + 0.06 * metal) * std::exp(-t / 0.022);
    s.wave.push_back(float(v));
  }
  FadeTail(s.wave, int(rate * 0.01));
  Normalise(s.wave, 0.9f);
  return s;
}

// A kick with a long crash over it, for the downbeats that open a section.
Sample KickCrash() {
  const double rate = RateAt(N("C-3"));
  Sample kick = Kick();
  Sample s{"kick+crash", {}, 64, 0, 0};
  const int n = int(rate * 1.7);
  const std::vector<float> hiss = Hiss(n, 4, 0.6);
  for (int i = 0; i < n; ++i) {
    const double t = i / rate;
    double v = i < int(kick.wave.size()) ? 0.8 * kick.wave[size_t(i)] : 0.0;
    v += 0.9 * hiss[size_t(i)] * (0.3 + 0.7 * std::exp(-t / 0.08)) * std::exp(-t / 0.55);
    s.wave.push_back(float(v));
  }
  FadeTail(s.wave, int(rate * 0.1));
  Normalise(s.wave, 0.95f);
  return s;
}

// One cycle of `period` samples: harmonics of weight `amp(h)` (sine series).
template <typename Amp>
void AppendCycle(std::vector<float>& wave, int period, int maxHarmonic, Amp amp) {
  for (int i = 0; i < period; ++i) {
    double v = 0;
    for (int h = 1; h <= maxHarmonic; ++h) v += amp(h) * std::sin(2 * kPi * h * i / period);
    wave.push_back(float(v));
  }
}

// The bass: a 64-sample cycle (C-1 sounds C2) whose upper harmonics die away
// over the first cycles, like a plucked and filtered saw; the last cycles loop.
Sample Bass() {
  Sample s{"bass", {}, 64, 0, 0};
  const int period = 64, attackCycles = 40, loopCycles = 4;
  for (int k = 0; k < attackCycles + loopCycles; ++k) {
    const double cutoff = 2.2 + 13.0 * std::exp(-std::min(k, attackCycles) / 6.0);
    AppendCycle(s.wave, period, 30, [&](int h) {
      const double body = (h % 2 ? 0.45 : 0.0) + 1.0;
      return body / h * std::exp(-(h - 1) / cutoff);
    });
  }
  s.loopStart = attackCycles * period;
  s.loopLength = loopCycles * period;
  Normalise(s.wave, 0.92f);
  return s;
}

// The lead: two slightly detuned hollow saws (128 and 129 cycles in a 4096-
// sample loop, so the loop closes exactly) after a brighter attack.
Sample Lead() {
  Sample s{"lead", {}, 64, 0, 0};
  const int period = 32, attack = 16 * period, loop = 4096;
  const double detune = 129.0 / 128.0;
  for (int i = 0; i < attack + loop; ++i) {
    const double brightness = i < attack ? 4.0 + 8.0 * (1.0 - double(i) / attack) : 4.0;
    double v = 0;
    for (int h = 1; h <= 15; ++h) {
      const double a = (h % 2 ? 1.0 : 0.35) / h * std::exp(-(h - 1) / brightness);
      v += 0.6 * a * std::sin(2 * kPi * h * i / period);
      v += 0.4 * a * std::sin(2 * kPi * h * detune * i / period + 1.3 * h);
    }
    s.wave.push_back(float(v));
  }
  s.loopStart = attack;
  s.loopLength = loop;
  Normalise(s.wave, 0.92f);
  return s;
}

// The arpeggio: a plucked tone that fades out by itself, no loop.
Sample Pluck() {
  Sample s{"pluck", {}, 64, 0, 0};
  const double rate = RateAt(N("C-2"));
  const int period = 32, n = 156 * period;
  for (int i = 0; i < n; ++i) {
    const double t = i / rate;
    const double brightness = 1.6 + 10.0 * std::exp(-t / 0.05);
    double v = 0;
    for (int h = 1; h <= 15; ++h)
      v += std::pow(h, -1.1) * std::exp(-(h - 1) / brightness) * std::sin(2 * kPi * h * i / period);
    const double env = std::exp(-t / 0.22) * std::min(1.0, t / 0.002);
    s.wave.push_back(float(v * env));
  }
  FadeTail(s.wave, int(rate * 0.01));
  Normalise(s.wave, 0.92f);
  return s;
}

// A soft chord pad on one channel: the chord's tones, each doubled with a
// slightly detuned voice, as whole numbers of cycles in one 4096-sample loop.
// Played at C-2 its root is the tone of a 32-sample cycle.
Sample Pad(const char* name, int third) {
  Sample s{name, {}, 64, 0, 0};
  const int loop = 4096;
  const int voices[][2] = {{128, 129}, {third, third + 1}, {192, 193}, {256, 255}};
  Random rnd{uint32_t(third)};
  std::vector<double> phases;
  for (int i = 0; i < 64; ++i) phases.push_back(2 * kPi * rnd.Unit());
  std::vector<double> acc(size_t(loop), 0.0);
  int p = 0;
  for (const auto& pair : voices)
    for (int cycles : pair) {
      const double weight = cycles == 256 || cycles == 255 ? 0.45 : 1.0;
      for (int h = 1; cycles * h < loop / 2 - 64; ++h) {
        const double a = weight * std::pow(h, -1.7);
        const double ph = phases[size_t(p++ % 64)];
        for (int i = 0; i < loop; ++i) acc[size_t(i)] += a * std::sin(2 * kPi * cycles * h * i / loop + ph);
      }
    }
  for (double v : acc) s.wave.push_back(float(v));
  s.loopStart = 0;
  s.loopLength = loop;
  Normalise(s.wave, 0.9f);
  return s;
}

enum SampleNumber { kKick = 1, kSnare, kHat, kKickCrash, kBass, kLead, kPluck, kPadMinor, kPadMajor };

std::vector<Sample> Instruments() {
  return {Kick(), Snare(), HiHat(), KickCrash(), Bass(), Lead(), Pluck(), Pad("pad minor", 154),
          Pad("pad major", 160)};
}

struct Cell {
  int note = -1;
  int sample = 0;
  int effect = 0;
  int param = 0;
};

class Score {
 public:
  explicit Score(int rows) : rows_(size_t(rows)) {}
  int Rows() const { return int(rows_.size()); }
  const Cell& At(int row, int ch) const { return rows_[size_t(row)][size_t(ch)]; }

  // A note; with a volume (0..64) it also sets the channel volume.
  void Note(int ch, int row, int note, int sample, int volume = -1) {
    Cell& c = rows_[size_t(row)][size_t(ch)];
    c.note = note;
    c.sample = sample;
    if (volume >= 0) c.effect = 0xC, c.param = volume;
  }
  void Effect(int ch, int row, int effect, int param) {
    Cell& c = rows_[size_t(row)][size_t(ch)];
    c.effect = effect;
    c.param = param;
  }
  bool FreeEffect(int ch, int row) const {
    const Cell& c = At(row, ch);
    return c.effect == 0 && c.param == 0;
  }

 private:
  std::vector<std::array<Cell, kChannels>> rows_;
};

enum Channel { kDrums = 0, kBassChannel = 1, kMelody = 2, kArp = 3 };

int Row(int bar, int row) { return bar * kRowsPerBar + row; }

// The chords, one per bar, as six arpeggio tones from low to high (pluck:
// C-2 sounds C4) and a bass root (bass: C-1 sounds C2).
struct Chord {
  int tones[6];
  int bassRoot;
  bool minor;
  int padNote;  // pad root (pad: C-2 sounds C4)
};

const Chord kAm = {{N("A-1"), N("C-2"), N("E-2"), N("A-2"), N("C-3"), N("E-3")}, N("A-1"), true, N("A-1")};
const Chord kF = {{N("F-1"), N("A-1"), N("C-2"), N("F-2"), N("A-2"), N("C-3")}, N("F-1"), false, N("F-1")};
const Chord kC = {{N("C-2"), N("E-2"), N("G-2"), N("C-3"), N("E-3"), N("G-3")}, N("C-1"), false, N("C-2")};
const Chord kG = {{N("G-1"), N("B-1"), N("D-2"), N("G-2"), N("B-2"), N("D-3")}, N("G-1"), false, N("G-1")};
const Chord kE = {{N("E-1"), N("G#1"), N("B-1"), N("E-2"), N("G#2"), N("B-2")}, N("E-1"), false, N("E-1")};

void WriteDrums(Score& s) {
  // Bar 2: four on the floor with off-beat hats; bar 3: a snare roll into bar 4.
  for (int r = 0; r < 16; r += 4) s.Note(kDrums, Row(1, r), N("C-3"), kKick, 56);
  for (int r = 2; r < 16; r += 4) s.Note(kDrums, Row(1, r), N("B-3"), kHat, 22);
  s.Note(kDrums, Row(2, 0), N("C-3"), kKick, 60);
  s.Note(kDrums, Row(2, 2), N("B-3"), kHat, 26);
  s.Note(kDrums, Row(2, 4), N("C-3"), kKick, 60);
  s.Note(kDrums, Row(2, 6), N("B-3"), kHat, 26);
  const int roll[][2] = {{8, 34}, {10, 40}, {12, 46}, {13, 50}, {14, 56}, {15, 62}};
  for (const auto& r : roll) s.Note(kDrums, Row(2, r[0]), N("C-3"), kSnare, r[1]);
  // Bars 4 to 7: the groove.
  for (int bar = 3; bar <= 6; ++bar) {
    s.Note(kDrums, Row(bar, 0), N("C-3"), bar == 3 ? kKickCrash : kKick, 64);
    if (bar != 3) s.Note(kDrums, Row(bar, 2), N("B-3"), kHat, 30);
    s.Note(kDrums, Row(bar, 4), N("C-3"), kSnare, 54);
    s.Note(kDrums, Row(bar, 6), N("B-3"), kHat, 30);
    s.Note(kDrums, Row(bar, 8), N("C-3"), kKick, 64);
    s.Note(kDrums, Row(bar, 10), N("C-3"), kKick, 50);
    s.Note(kDrums, Row(bar, 12), N("C-3"), kSnare, 54);
    s.Note(kDrums, Row(bar, 14), N("B-3"), kHat, 30);
    s.Note(kDrums, Row(bar, 15), N("B-3"), kHat, 18);
  }
  // The turn into the last bar.
  s.Note(kDrums, Row(6, 14), N("C-3"), kSnare, 48);
  s.Note(kDrums, Row(6, 15), N("C-3"), kSnare, 58);
  // Bar 8: one last hit, left to ring.
  s.Note(kDrums, Row(7, 0), N("C-3"), kKickCrash, 60);
}

void WriteBass(Score& s, const Chord* chords) {
  // Eighths, root and octave: R R O R R O R O.
  const bool octave[8] = {false, false, true, false, false, true, false, true};
  for (int bar = 1; bar <= 6; ++bar) {
    for (int i = 0; i < 8; ++i) {
      // Bar 7 turns to E major halfway, as the arpeggio does.
      const int root = (bar == 6 && i >= 4) ? kE.bassRoot : chords[bar].bassRoot;
      const int volume = i % 4 == 0 ? 54 : (i % 2 ? 40 : 46);
      s.Note(kBassChannel, Row(bar, i * 2), root + (octave[i] ? 12 : 0), kBass, bar == 1 ? volume - 8 : volume);
    }
  }
  // The last root, held and fading with the song.
  s.Note(kBassChannel, Row(7, 0), chords[7].bassRoot, kBass, 54);
  for (int r = 2; r < 20; ++r) s.Effect(kBassChannel, Row(7, r), 0xE, 0xB3);
}

void WriteArpeggio(Score& s, const Chord* chords) {
  // Intro: eighths rising and falling; from bar 4: sixteenths in a lower
  // register, under the lead.
  const int slowSteps[8] = {0, 1, 2, 3, 4, 3, 2, 1};
  const int fastSteps[8] = {0, 1, 2, 3, 2, 1, 2, 3};
  for (int bar = 0; bar < 3; ++bar)
    for (int i = 0; i < 8; ++i) {
      const int volume = (bar == 0 ? 18 : 24) + (i % 2 ? 0 : 6);
      s.Note(kArp, Row(bar, i * 2), chords[bar].tones[slowSteps[i]], kPluck, volume);
    }
  for (int bar = 3; bar <= 6; ++bar)
    for (int i = 0; i < 16; ++i) {
      const Chord& c = (bar == 6 && i >= 8) ? kE : chords[bar];
      const int volume = i % 4 == 0 ? 30 : (i % 2 ? 18 : 24);
      s.Note(kArp, Row(bar, i), c.tones[fastSteps[i % 8]], kPluck, volume);
    }
  // The last bar: the A minor chord rising once more, quieter and quieter.
  const int outro[6] = {0, 1, 2, 3, 4, 5};
  for (int i = 0; i < 6; ++i) s.Note(kArp, Row(7, i * 2), chords[7].tones[outro[i]], kPluck, 30 - i * 4);
}

void WritePadAndLead(Score& s, const Chord* chords) {
  // Intro: the pad swells into each chord.
  for (int bar = 0; bar < 3; ++bar) {
    const Chord& c = chords[bar];
    s.Note(kMelody, Row(bar, 0), c.padNote, c.minor ? kPadMinor : kPadMajor, 10);
    // +10 a row, to 50 (a row later in the first bar, whose row 1 sets the panning).
    const int swell = bar == 0 ? 2 : 1;
    for (int r = swell; r < swell + 4; ++r) s.Effect(kMelody, Row(bar, r), 0xA, 0x20);
    for (int r = 12; r < 16; ++r) s.Effect(kMelody, Row(bar, r), 0xE, 0xB4);
  }
  // The tune, bars 4 to 8: note, first row in the bar, length in rows.
  struct Tone {
    int bar, row, note, length;
  };
  const Tone tune[] = {
      {3, 0, N("E-3"), 4},  {3, 4, N("D-3"), 2},  {3, 6, N("C-3"), 2},  {3, 8, N("D-3"), 2},
      {3, 10, N("E-3"), 4}, {3, 14, N("A-2"), 2}, {4, 0, N("C-3"), 4},  {4, 4, N("A-2"), 2},
      {4, 6, N("C-3"), 2},  {4, 8, N("F-3"), 6},  {4, 14, N("E-3"), 2}, {5, 0, N("E-3"), 4},
      {5, 4, N("G-3"), 4},  {5, 8, N("E-3"), 2},  {5, 10, N("D-3"), 2}, {5, 12, N("C-3"), 4},
      {6, 0, N("D-3"), 4},  {6, 4, N("B-2"), 2},  {6, 6, N("D-3"), 2},  {6, 8, N("B-2"), 4},
      {6, 12, N("G#2"), 2}, {6, 14, N("B-2"), 2}, {7, 0, N("A-2"), 20},
  };
  for (const Tone& t : tune) {
    const int start = Row(t.bar, t.row);
    s.Note(kMelody, start, t.note, kLead, t.length >= 4 ? 50 : 44);
    // Long notes get vibrato after their first quarter beat; the last one
    // fades away instead, three steps a row, to near silence at the end.
    const bool last = t.length > 16;
    for (int r = 2; r < t.length; ++r) {
      if (last && r >= 4)
        s.Effect(kMelody, start + r, 0xE, 0xB3);
      else
        s.Effect(kMelody, start + r, 0x4, 0x42);
    }
  }
}

Score Compose() {
  const int songRows = kRowsPerPattern * 2 + 4;  // eight bars and a short ring-out
  Score s(songRows);
  const Chord chords[8] = {kAm, kF, kE, kAm, kF, kC, kG, kAm};
  WriteDrums(s);
  WriteBass(s, chords);
  WriteArpeggio(s, chords);
  WritePadAndLead(s, chords);
  // 120 beats a minute, 6 ticks a row: a row is an eighth of a second.
  s.Effect(kDrums, 0, 0xF, 120);
  // Players pan the four channels hard left, right, right, left; bring the
  // drums and the bass near the middle and spread the others a little.
  s.Effect(kDrums, 1, 0x8, 0x70);
  s.Effect(kBassChannel, 0, 0x8, 0x88);
  s.Effect(kMelody, 1, 0x8, 0xB0);
  s.Effect(kArp, 1, 0x8, 0x48);
  // The song ends after the ring-out.
  s.Effect(kArp, songRows - 1, 0xD, 0);
  return s;
}

void PutU2(std::string& out, int v) {
  out.push_back(char((v >> 8) & 0xff));
  out.push_back(char(v & 0xff));
}

void PutText(std::string& out, const std::string& text, size_t width) {
  std::string t = text.substr(0, width);
  t.resize(width, '\0');
  out += t;
}

}  // namespace

std::string ComposeSoundtrack() {
  const std::vector<Sample> samples = Instruments();
  const Score score = Compose();
  const int patterns = (score.Rows() + kRowsPerPattern - 1) / kRowsPerPattern;

  std::string out;
  PutText(out, "pelorama", 20);
  std::vector<std::vector<int8_t>> pcm;
  for (int i = 0; i < 31; ++i) {
    if (i >= int(samples.size())) {
      PutText(out, "", 22);
      PutU2(out, 0);
      out.push_back(0);  // finetune
      out.push_back(0);  // volume
      PutU2(out, 0);
      PutU2(out, 1);  // one word: no loop
      continue;
    }
    const Sample& s = samples[size_t(i)];
    std::vector<int8_t> data;
    for (float v : s.wave) data.push_back(int8_t(std::clamp(long(std::lround(v * 127.0f)), -128L, 127L)));
    if (data.size() % 2) data.push_back(0);
    if (s.loopLength == 0 && data.size() >= 2) data[0] = data[1] = 0;  // the players' convention
    PutText(out, s.name, 22);
    PutU2(out, int(data.size() / 2));
    out.push_back(0);
    out.push_back(char(s.volume));
    PutU2(out, s.loopLength ? s.loopStart / 2 : 0);
    PutU2(out, s.loopLength ? s.loopLength / 2 : 1);
    pcm.push_back(std::move(data));
  }
  out.push_back(char(patterns));
  out.push_back(char(127));
  for (int i = 0; i < 128; ++i) out.push_back(char(i < patterns ? i : 0));
  out += "M.K.";
  for (int p = 0; p < patterns; ++p)
    for (int r = 0; r < kRowsPerPattern; ++r)
      for (int ch = 0; ch < kChannels; ++ch) {
        const int row = p * kRowsPerPattern + r;
        const Cell c = row < score.Rows() ? score.At(row, ch) : Cell{};
        const int period = c.note >= 0 ? kPeriods[c.note] : 0;
        out.push_back(char((c.sample & 0xF0) | ((period >> 8) & 0x0F)));
        out.push_back(char(period & 0xFF));
        out.push_back(char(((c.sample & 0x0F) << 4) | (c.effect & 0x0F)));
        out.push_back(char(c.param & 0xFF));
      }
  for (const auto& data : pcm) out.append(reinterpret_cast<const char*>(data.data()), data.size());
  return out;
}

}  // namespace datagen
