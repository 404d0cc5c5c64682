// picture_loader.cpp - the platform's picture decoder: LoadPicturePath reads a
// picture file into a Picture that reports its natural size in HIMETRIC and
// renders any part of itself, stretched, onto a memory bitmap.
//
// Decodes JPEG (colour, grayscale, CMYK) with libjpeg-turbo, and PNG, GIF, BMP
// and ICO through picture_formats.cpp; the format is told by the file's
// content, never by its name. URLs and other formats are refused with a
// failure result (no network is ever used). Rendering
// filters properly: area averaging where the picture shrinks, bilinear where it
// grows, in two passes (across, then down) in 16-bit fixed point, in plain
// loops that the compiler vectorises. Rows are decoded as rendering takes
// them, a band at a time, so a JPEG picture is never held decoded in full
// unless its file needs checking to the end before it may be said to load;
// the other formats are decoded in full on loading. Every format is held to
// the same memory budget: 16 bytes a byte of its file and 16 MiB. Draws only
// onto 32-bit bitmaps selected into memory contexts (gdi.cpp).
#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include <jpeglib.h>
#include <jerror.h>
#include <sys/stat.h>

#include "platform/common/gdi_objects.h"
#include "platform/common/picture_formats.h"
#include "platform/platform.h"

namespace plat {
namespace {

constexpr int kPixelsPerInch = 96;
constexpr int kHimetricPerInch = 2540;
// Pictures larger than this many pixels are refused rather than attempted.
constexpr std::uint64_t kMaxPicturePixels = std::uint64_t{1} << 28;
// Decoded rows are taken this many at a time.
constexpr int kBandRows = 16;
// What the loader keeps out of the budget of a picture decoded in full: the
// path, the picture object, and what rendering it onto a bitmap a few
// thousand pixels wide takes besides.
constexpr std::size_t kLoaderBytes = 1 << 20;

// ---------------------------------------------------------------- decoding ---

struct JpegFailure {
  jpeg_error_mgr base;
  std::jmp_buf jump;
  bool dataEnded = false;  // the coded data ran out before the picture's rows did
};

void JpegErrorExit(j_common_ptr info) {
  JpegFailure* failure = reinterpret_cast<JpegFailure*>(info->err);
  std::longjmp(failure->jump, 1);
}

// Warnings on damaged data: decode what is there, noting when the data ran
// out (the file ended, or a marker came, before the last row).
void JpegQuiet(j_common_ptr info, int level) {
  const int code = info->err->msg_code;
  if (level < 0 && (code == JWRN_JPEG_EOF || code == JWRN_HIT_MARKER)) {
    reinterpret_cast<JpegFailure*>(info->err)->dataEnded = true;
  }
}

// A libjpeg decompressor over a file held in memory, giving the picture's
// rows from the top as blue, green, red, unused bytes. Plain C-style code:
// libjpeg reports errors by longjmp, which must not cross anything with a
// destructor, so each function that calls libjpeg sets its own return point.
// Not movable: libjpeg keeps pointers into it.
struct JpegStream {
  jpeg_decompress_struct info;
  JpegFailure failure;
  bool open = false;
  bool cmyk = false;
  bool invertedCmyk = false;        // Adobe stores CMYK inverted
  const unsigned char* scan = nullptr;  // the first scan's coded data
};

void CloseJpegStream(JpegStream* stream) {
  if (stream->open) jpeg_destroy_decompress(&stream->info);
  stream->open = false;
}

// Reads what follows the last row (the markers up to the end of the image)
// and closes the stream; false if libjpeg refuses what it finds there.
bool FinishJpegStream(JpegStream* stream) {
  if (setjmp(stream->failure.jump) != 0) {
    CloseJpegStream(stream);
    return false;
  }
  jpeg_finish_decompress(&stream->info);
  CloseJpegStream(stream);
  return true;
}

// Whether the coded data from `p` holds no marker but restart markers before
// the end of the image (or of the bytes). Then nothing after a single-scan
// picture's last row can make libjpeg fail, and its rows may be decoded
// later, as they are needed, without changing which files load.
bool ScanRunsToTheEnd(const unsigned char* p, const unsigned char* end) {
  while (p < end && (p = static_cast<const unsigned char*>(std::memchr(p, 0xFF, end - p))) != nullptr) {
    ++p;
    while (p < end && *p == 0xFF) ++p;  // fill bytes before a marker
    if (p == end) return true;
    unsigned char code = *p++;
    if (code == 0x00 || (code >= 0xD0 && code <= 0xD7)) continue;  // a coded 0xFF, a restart marker
    return code == 0xD9;
  }
  return true;
}

// Reads the headers and starts decompression, which for progressive and
// other many-scan files takes in the whole file; single-scan files are
// decoded as their rows are read. False, with nothing left open, when
// libjpeg refuses the file or the picture is empty or too large.
bool OpenJpegStream(JpegStream* stream, const unsigned char* data, std::size_t size) {
  stream->info.err = jpeg_std_error(&stream->failure.base);
  stream->failure.base.error_exit = JpegErrorExit;
  stream->failure.base.emit_message = JpegQuiet;  // warnings on damaged data: decode what is there
  stream->failure.dataEnded = false;
  if (setjmp(stream->failure.jump) != 0) {
    CloseJpegStream(stream);
    return false;
  }
  jpeg_create_decompress(&stream->info);
  stream->open = true;
  jpeg_mem_src(&stream->info, data, static_cast<unsigned long>(size));
  jpeg_read_header(&stream->info, TRUE);
  // What libjpeg may hold for the picture: as much as its file can pay for (16
  // bytes a byte of it and 16 MiB). Only a many-scan picture needs more than a
  // few rows, for its whole-image buffers; one whose claimed size would want
  // more is refused before they are made.
  stream->info.mem->max_memory_to_use = static_cast<long>(16 * size + (std::size_t{16} << 20));
  stream->scan = stream->info.src->next_input_byte;
  stream->cmyk = stream->info.jpeg_color_space == JCS_CMYK || stream->info.jpeg_color_space == JCS_YCCK;
  stream->invertedCmyk = stream->info.saw_Adobe_marker;
  // CMYK also has four bytes a pixel, so it decodes in place and is
  // converted there.
  stream->info.out_color_space = stream->cmyk ? JCS_CMYK : JCS_EXT_BGRX;
  jpeg_start_decompress(&stream->info);
  std::uint64_t count = static_cast<std::uint64_t>(stream->info.output_width) * stream->info.output_height;
  if (count == 0 || count > kMaxPicturePixels) {
    CloseJpegStream(stream);
    return false;
  }
  return true;
}

// The next `count` rows (or as many as are left) into `rows`, one after
// another. The number read, or -1 on a libjpeg failure, which closes the
// stream.
int ReadJpegRows(JpegStream* stream, unsigned char* rows, int count) {
  if (setjmp(stream->failure.jump) != 0) {
    CloseJpegStream(stream);
    return -1;
  }
  jpeg_decompress_struct& info = stream->info;
  const std::size_t rowBytes = static_cast<std::size_t>(info.output_width) * 4;
  int done = 0;
  while (done < count && info.output_scanline < info.output_height) {
    JSAMPROW pointers[16];
    int want = std::min(count - done, 16);
    for (int i = 0; i < want; ++i) pointers[i] = rows + rowBytes * (done + i);
    int got = static_cast<int>(jpeg_read_scanlines(&info, pointers, static_cast<JDIMENSION>(want)));
    if (got == 0) break;
    if (stream->cmyk) {
      for (std::size_t x = 0, end = rowBytes * got; x < end; x += 4) {
        unsigned char* p = rows + rowBytes * done + x;
        int c = p[0], m = p[1], yellow = p[2], k = p[3];
        if (!stream->invertedCmyk) {
          c = 255 - c;
          m = 255 - m;
          yellow = 255 - yellow;
          k = 255 - k;
        }
        p[0] = static_cast<unsigned char>((yellow * k + 127) / 255);
        p[1] = static_cast<unsigned char>((m * k + 127) / 255);
        p[2] = static_cast<unsigned char>((c * k + 127) / 255);
        p[3] = 0;
      }
    }
    done += got;
  }
  return done;
}

bool ReadWholeFile(const std::string& path, std::vector<unsigned char>* bytes) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return false;
  struct stat info;
  bool ok = fstat(fileno(file), &info) == 0 && S_ISREG(info.st_mode);
  if (ok) {
    bytes->resize(static_cast<std::size_t>(info.st_size));
    ok = std::fread(bytes->data(), 1, bytes->size(), file) == bytes->size();
  }
  std::fclose(file);
  return ok;
}

bool Utf16ToUtf8(const char16_t* text, std::string* out) {
  for (const char16_t* p = text; *p != 0; ++p) {
    std::uint32_t code = *p;
    if (code >= 0xD800 && code <= 0xDBFF) {
      if (p[1] < 0xDC00 || p[1] > 0xDFFF) return false;
      code = 0x10000 + ((code - 0xD800) << 10) + (p[1] - 0xDC00);
      ++p;
    } else if (code >= 0xDC00 && code <= 0xDFFF) {
      return false;
    }
    if (code < 0x80) {
      out->push_back(static_cast<char>(code));
    } else if (code < 0x800) {
      out->push_back(static_cast<char>(0xC0 | (code >> 6)));
      out->push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else if (code < 0x10000) {
      out->push_back(static_cast<char>(0xE0 | (code >> 12)));
      out->push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
      out->push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else {
      out->push_back(static_cast<char>(0xF0 | (code >> 18)));
      out->push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
      out->push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
      out->push_back(static_cast<char>(0x80 | (code & 0x3F)));
    }
  }
  return true;
}

// --------------------------------------------------------------- resampling ---

// Two passes: each source row the destination needs is filtered across into a
// row of 16-bit values with 7 fractional bits, then destination rows are the
// weighted sums of those rows. Weights are fixed point, kWeightOne being 1,
// non-negative and summing to exactly one per destination pixel, so every sum
// fits 32 bits and a single source pixel of weight one comes out unchanged.
// The loops are plain, for the compiler to vectorise (this file is built with
// -O3 for that; see platform/CMakeLists.txt).
constexpr int kWeightBits = 14;
constexpr int kWeightOne = 1 << kWeightBits;
constexpr int kMidBits = 7;                      // fraction kept between the passes
constexpr int kAcrossShift = kWeightBits - kMidBits;  // source bytes to the middle values
constexpr int kDownShift = kWeightBits + kMidBits;    // middle values back to bytes

// Most weights one axis of a rendering may hold.
constexpr std::uint64_t kMostWeights = std::uint64_t{1} << 22;

// Most filtered source rows kept for the destination rows that share them.
constexpr int kMostRowsHeld = 8;

// Along one axis, each destination pixel takes a run of adjacent source
// pixels with these weights; no runs at all when there would be too many
// weights.
struct AxisRuns {
  std::vector<int> start;             // first source pixel per destination pixel
  std::vector<int> count;             // source pixels in the run
  std::vector<std::int16_t> weight;   // widest entries per destination pixel, zero beyond count
  int widest = 1;
  bool single = true;    // every run is one pixel of weight one
  bool straight = true;  // and those pixels follow each other, left to right
};

// Whole numbers at or below and at or above x, without a library call.
long Floor(double x) {
  long k = static_cast<long>(x);
  return x < static_cast<double>(k) ? k - 1 : k;
}
long Ceil(double x) {
  long k = static_cast<long>(x);
  return x > static_cast<double>(k) ? k + 1 : k;
}

// Destination pixels [0, count) cover source positions start + i * step to
// start + (i + 1) * step (step may be negative: mirrored). Source positions
// outside [0, size) take the edge pixel.
AxisRuns MakeRuns(int count, double start, double step, int size) {
  AxisRuns runs;
  runs.start.resize(count);
  runs.count.resize(count);
  double span = std::fabs(step);
  // Exact weights of every run, one after another; run i starts at first[i].
  std::vector<std::pair<int, double>> exact;
  exact.reserve(static_cast<std::size_t>(count) * static_cast<std::size_t>(std::fmin(span + 2, size + 1.0)));
  std::vector<std::size_t> first(static_cast<std::size_t>(count) + 1);
  auto clamp = [size](long k) { return static_cast<int>(k < 0 ? 0 : (k >= size ? size - 1 : k)); };
  for (int i = 0; i < count; ++i) {
    const std::size_t begin = exact.size();
    first[i] = begin;
    double a = start + i * step;
    double b = a + step;
    double lo = a < b ? a : b;
    double hi = a < b ? b : a;
    // Clamping is monotonic, so equal indices come together and merge.
    auto add = [&exact, begin](int index, double w) {
      if (exact.size() > begin && exact.back().first == index) {
        exact.back().second += w;
      } else {
        exact.emplace_back(index, w);
      }
    };
    if (span > 1.0) {
      // Shrinking: the mean over the source interval, partial pixels weighted
      // by how much of them it covers.
      // What lies outside the picture goes to its edge pixels in one piece.
      if (lo < 0) add(0, (std::fmin(hi, 0.0) - lo) / span);
      long k0 = std::max(0L, Floor(lo));
      long k1 = std::min(static_cast<long>(size), Ceil(hi));
      for (long k = k0; k < k1; ++k) {
        double overlap = std::fmin(hi, static_cast<double>(k + 1)) - std::fmax(lo, static_cast<double>(k));
        if (overlap > 0) add(static_cast<int>(k), overlap / span);
      }
      if (hi > size) add(size - 1, (hi - std::fmax(lo, static_cast<double>(size))) / span);
    } else {
      // Growing (or the same size): bilinear between the two nearest centres.
      double centre = (lo + hi) / 2 - 0.5;
      long k = Floor(centre);
      double f = centre - k;
      if (f < 1e-9 || f > 1 - 1e-9) {
        add(clamp(f < 0.5 ? k : k + 1), 1.0);
      } else {
        add(clamp(k), 1 - f);
        add(clamp(k + 1), f);
      }
    }
    runs.widest = std::max(runs.widest, static_cast<int>(exact.size() - begin));
  }
  first[count] = exact.size();
  // A source rectangle thousands of times the picture's size could ask for
  // more than any picture needs; such a rendering is refused instead.
  if (static_cast<std::uint64_t>(count) * static_cast<std::uint64_t>(runs.widest) > kMostWeights) {
    runs.start.clear();
    return runs;
  }
  runs.weight.assign(static_cast<std::size_t>(count) * runs.widest, 0);
  for (int i = 0; i < count; ++i) {
    const std::pair<int, double>* run = exact.data() + first[i];
    const int n = static_cast<int>(first[i + 1] - first[i]);
    runs.start[i] = run[0].first;
    runs.count[i] = n;
    // Weights rounded as running totals, so that they sum to exactly one and
    // none is more than one unit from its exact value, however many there are.
    std::int16_t* w = runs.weight.data() + static_cast<std::size_t>(i) * runs.widest;
    double exactTotal = 0;
    int given = 0;
    for (int t = 0; t < n; ++t) {
      exactTotal += run[t].second;
      int total = t + 1 == n ? kWeightOne : static_cast<int>(exactTotal * kWeightOne + 0.5);  // not negative
      total = std::min(std::max(total, given), kWeightOne);
      w[t] = static_cast<std::int16_t>(total - given);
      given = total;
    }
    if (n != 1) runs.single = false;
    if (runs.start[i] != runs.start[0] + i) runs.straight = false;
  }
  runs.straight = runs.straight && runs.single;
  return runs;
}

// The filter across in the form its loops want: for each tap t of the
// widest run, the source pixel every destination pixel takes there (clamped
// to the row; its weight is 0 past its own run) and that weight repeated for
// the four channels, so that the weighted sums run over plain arrays.
struct AcrossFilter {
  int taps = 0;
  std::size_t pixels = 0;
  std::vector<int> source;             // taps x pixels
  std::vector<std::int16_t> weights;   // taps x pixels x 4
};

AcrossFilter MakeAcrossFilter(const AxisRuns& runs, int size) {
  AcrossFilter filter;
  filter.taps = runs.widest;
  filter.pixels = runs.start.size();
  filter.source.resize(static_cast<std::size_t>(filter.taps) * filter.pixels);
  filter.weights.resize(filter.source.size() * 4);
  for (int t = 0; t < filter.taps; ++t) {
    for (std::size_t i = 0; i < filter.pixels; ++i) {
      const std::size_t at = static_cast<std::size_t>(t) * filter.pixels + i;
      filter.source[at] = std::min(runs.start[i] + t, size - 1);
      const std::int16_t w = runs.weight[i * static_cast<std::size_t>(runs.widest) + static_cast<std::size_t>(t)];
      for (int c = 0; c < 4; ++c) filter.weights[at * 4 + static_cast<std::size_t>(c)] = w;
    }
  }
  return filter;
}

// One source row (blue, green, red, unused bytes) filtered across into one
// middle value per channel of each destination pixel, a tap at a time: the
// tap's pixels gathered into `taken`, then weighed into `sums`.
void FilterAcross(const unsigned char* row, const AcrossFilter& filter, std::int32_t* sums, unsigned char* taken,
                  std::int16_t* out) {
  const std::size_t values = filter.pixels * 4;
  for (std::size_t k = 0; k < values; ++k) sums[k] = 1 << (kAcrossShift - 1);
  for (int t = 0; t < filter.taps; ++t) {
    const int* source = filter.source.data() + static_cast<std::size_t>(t) * filter.pixels;
    for (std::size_t i = 0; i < filter.pixels; ++i) {
      std::memcpy(taken + i * 4, row + static_cast<std::size_t>(source[i]) * 4, 4);
    }
    const std::int16_t* weights = filter.weights.data() + static_cast<std::size_t>(t) * values;
    for (std::size_t k = 0; k < values; ++k) sums[k] += weights[k] * taken[k];
  }
  for (std::size_t k = 0; k < values; ++k) out[k] = static_cast<std::int16_t>(sums[k] >> kAcrossShift);
}

// A row that needs no horizontal filtering, as middle values.
void WidenRow(const unsigned char* row, std::int16_t* out, std::size_t values) {
  for (std::size_t k = 0; k < values; ++k) out[k] = static_cast<std::int16_t>(row[k] << kMidBits);
}

// Bytes copied, the fourth of every pixel made 0.
void CopyPixels(const unsigned char* from, unsigned char* to, std::size_t pixels) {
  std::memcpy(to, from, pixels * 4);
  for (std::size_t i = 0; i < pixels; ++i) to[i * 4 + 3] = 0;
}

// The weighted sums of a destination row, one source row at a time.
void StartSum(std::int32_t* sums, const std::int16_t* row, std::int16_t weight, std::size_t values) {
  for (std::size_t k = 0; k < values; ++k) sums[k] = weight * row[k];
}
void AddToSum(std::int32_t* sums, const std::int16_t* row, std::int16_t weight, std::size_t values) {
  for (std::size_t k = 0; k < values; ++k) sums[k] += weight * row[k];
}

// The sums back to bytes, rounded; the fourth byte of every pixel 0.
void SumsToBytes(const std::int32_t* sums, unsigned char* out, std::size_t values) {
  for (std::size_t k = 0; k < values; ++k) {
    const std::int32_t v = (sums[k] + (1 << (kDownShift - 1))) >> kDownShift;
    out[k] = static_cast<unsigned char>(v < 0 ? 0 : (v > 255 ? 255 : v));
  }
  for (std::size_t k = 3; k < values; k += 4) out[k] = 0;
}

// What rendering needs of a picture: its size in pixels and its rows.
class RasterPicture : public Picture {
 public:
  Result get_Width(std::int32_t* width) override {
    if (width == nullptr) return E_POINTER;
    *width = MulDiv(width_, kHimetricPerInch, kPixelsPerInch);
    return S_OK;
  }

  Result get_Height(std::int32_t* height) override {
    if (height == nullptr) return E_POINTER;
    *height = MulDiv(height_, kHimetricPerInch, kPixelsPerInch);
    return S_OK;
  }

  Result Render(DeviceContext dc, std::int32_t x, std::int32_t y, std::int32_t cx, std::int32_t cy,
                std::int32_t xSrc, std::int32_t ySrc, std::int32_t cxSrc, std::int32_t cySrc,
                const Rect* /*bounds*/) override;

  std::uint32_t Release() override {
    std::uint32_t left = --references_;
    if (left == 0) delete this;
    return left;
  }

 protected:
  virtual ~RasterPicture() = default;

  // Source row k (blue, green, red, unused bytes); null when the file fails
  // to decode that far. Rows are asked for from the top down.
  virtual const unsigned char* Row(int k) = 0;

  int width_ = 0;
  int height_ = 0;

 private:
  std::uint32_t references_ = 1;
};

// A picture decoded in full on loading (PNG, GIF, BMP, ICO).
class DecodedPicture final : public RasterPicture {
 public:
  // Takes the decoded pixels; false when there are none.
  bool Take(picture_formats::Pixels* pixels) {
    pixels_.data = pixels->data;
    pixels_.width = pixels->width;
    pixels_.height = pixels->height;
    pixels->data = nullptr;
    pixels->Clear();
    width_ = pixels_.width;
    height_ = pixels_.height;
    return pixels_.data != nullptr && width_ > 0 && height_ > 0;
  }

 private:
  const unsigned char* Row(int k) override {
    return pixels_.data + static_cast<std::size_t>(k) * static_cast<std::size_t>(width_) * 4;
  }

  picture_formats::Pixels pixels_;
};

// A JPEG picture: the file's bytes and a decoder over them. Rendering decodes
// rows as it needs them, a band at a time, and a second rendering decodes
// again from the start; only a file that had to be decoded to its end on
// loading (see Load) is held decoded in full.
class JpegPicture final : public RasterPicture {
 public:
  explicit JpegPicture(std::vector<unsigned char> bytes) : bytes_(std::move(bytes)) {}
  // Reads the headers; false when the file cannot be decoded.
  bool Open() {
    if (!OpenJpegStream(&stream_, bytes_.data(), bytes_.size())) return false;
    width_ = static_cast<int>(stream_.info.output_width);
    height_ = static_cast<int>(stream_.info.output_height);
    nextRow_ = 0;
    return true;
  }

  // Opens the file for rendering. Many-scan files are taken in whole by
  // libjpeg as it starts; a single-scan file whose coded data may hold
  // something libjpeg fails on after the last row is decoded in full here,
  // so that such a file fails to load rather than to render.
  bool Load() {
    if (!Open()) return false;
    if (jpeg_has_multiple_scans(&stream_.info) || ScanRunsToTheEnd(stream_.scan, bytes_.data() + bytes_.size())) {
      return true;
    }
    const std::size_t rowBytes = static_cast<std::size_t>(width_) * 4;
    // A picture its file can pay for (16 bytes a byte of it and 16 MiB, the
    // file and the loader's own included) is decoded into one buffer of its
    // size. Any other, in steps, the buffer growing to just what the rows
    // decoded so far need: one whose data ends before its last row is refused
    // there.
    const std::size_t whole = rowBytes * height_;
    const bool costly = whole + bytes_.size() + kLoaderBytes > 16 * bytes_.size() + (std::size_t{16} << 20);
    if (!costly) band_.resize(whole);
    int got = 0;
    while (got < height_) {
      const int step = std::min(height_ - got, std::max(kBandRows, got));
      if (costly) {
        band_.reserve(rowBytes * (got + step));  // no more than that: the vector's own growth would double it
        band_.resize(rowBytes * (got + step));
      }
      const int read = ReadJpegRows(&stream_, band_.data() + rowBytes * got, step);
      if (read < 0 || (costly && stream_.failure.dataEnded)) return false;
      got += read;
      if (read < step) break;
    }
    if (!FinishJpegStream(&stream_)) return false;
    bandFirst_ = 0;
    bandCount_ = got;
    nextRow_ = got;
    return true;
  }

 private:
  ~JpegPicture() override { CloseJpegStream(&stream_); }

  // From the band of decoded rows. Rows are cheapest in order: an earlier
  // row than the band's starts decoding again from the top.
  const unsigned char* Row(int k) override;

  std::vector<unsigned char> bytes_;
  JpegStream stream_;
  int nextRow_ = 0;  // the row the decoder gives next
  std::vector<unsigned char> band_;
  int bandFirst_ = 0;
  int bandCount_ = 0;
};

const unsigned char* JpegPicture::Row(int k) {
  const std::size_t rowBytes = static_cast<std::size_t>(width_) * 4;
  if (k >= bandFirst_ && k < bandFirst_ + bandCount_) return band_.data() + rowBytes * (k - bandFirst_);
  if (k < nextRow_ || !stream_.open) {
    CloseJpegStream(&stream_);
    bandCount_ = 0;
    if (!Open()) return nullptr;
  }
  if (band_.empty()) band_.resize(rowBytes * kBandRows);
  // Rows before k are decoded and passed over.
  while (true) {
    int got = ReadJpegRows(&stream_, band_.data(), kBandRows);
    if (got <= 0) {
      bandCount_ = 0;
      return nullptr;
    }
    bandFirst_ = nextRow_;
    bandCount_ = got;
    nextRow_ += got;
    if (k < nextRow_) break;
  }
  return band_.data() + rowBytes * (k - bandFirst_);
}

Result RasterPicture::Render(DeviceContext dc, std::int32_t x, std::int32_t y, std::int32_t cx, std::int32_t cy,
                             std::int32_t xSrc, std::int32_t ySrc, std::int32_t cxSrc, std::int32_t cySrc,
                             const Rect*) {
  if (dc == nullptr) return E_INVALIDARG;
  auto* bitmap = dynamic_cast<BitmapObject*>(dc->bitmap);
  if (bitmap == nullptr) return E_INVALIDARG;
  if (cx == 0 || cy == 0 || cxSrc == 0 || cySrc == 0) return E_INVALIDARG;

  // Source rectangle in picture pixels, y down from the top edge.
  double himetricWidth = MulDiv(width_, kHimetricPerInch, kPixelsPerInch);
  double himetricHeight = MulDiv(height_, kHimetricPerInch, kPixelsPerInch);
  double u0 = static_cast<double>(xSrc) * width_ / himetricWidth;
  double u1 = (static_cast<double>(xSrc) + cxSrc) * width_ / himetricWidth;
  double v0 = (himetricHeight - ySrc) * height_ / himetricHeight;
  double v1 = (himetricHeight - ySrc - static_cast<double>(cySrc)) * height_ / himetricHeight;

  // Destination rectangle, with left < right and top < bottom.
  double left = x, right = static_cast<double>(x) + cx;
  double top = y, bottom = static_cast<double>(y) + cy;
  if (right < left) {
    std::swap(left, right);
    std::swap(u0, u1);
  }
  if (bottom < top) {
    std::swap(top, bottom);
    std::swap(v0, v1);
  }
  double stepU = (u1 - u0) / (right - left);
  double stepV = (v1 - v0) / (bottom - top);

  // Only the part inside the bitmap is drawn.
  int rows = bitmap->Rows();
  int clipLeft = static_cast<int>(std::fmax(left, 0));
  int clipRight = static_cast<int>(std::fmin(right, bitmap->width));
  int clipTop = static_cast<int>(std::fmax(top, 0));
  int clipBottom = static_cast<int>(std::fmin(bottom, rows));
  if (clipLeft >= clipRight || clipTop >= clipBottom) return S_OK;
  int outWidth = clipRight - clipLeft;
  int outHeight = clipBottom - clipTop;

  AxisRuns across = MakeRuns(outWidth, u0 + (clipLeft - left) * stepU, stepU, width_);
  AxisRuns down = MakeRuns(outHeight, v0 + (clipTop - top) * stepV, stepV, height_);
  if (across.start.empty() || down.start.empty()) return E_OUTOFMEMORY;

  std::size_t targetRowBytes = static_cast<std::size_t>(bitmap->width) * 4;
  auto targetRow = [&](int r) {
    int deviceRow = clipTop + r;
    int storedRow = bitmap->height > 0 ? rows - 1 - deviceRow : deviceRow;  // bottom-up bitmaps
    return bitmap->pixels.data() + targetRowBytes * storedRow + static_cast<std::size_t>(clipLeft) * 4;
  };
  // Destination rows go in the order that takes source rows from the top
  // down, as they are decoded.
  const bool upward = down.start[outHeight - 1] < down.start[0];
  auto nth = [&](int i) { return upward ? outHeight - 1 - i : i; };

  // Whole source pixels in order: rows copied.
  if (across.straight && down.single) {
    const std::size_t firstByte = static_cast<std::size_t>(across.start[0]) * 4;
    for (int i = 0; i < outHeight; ++i) {
      int r = nth(i);
      const unsigned char* source = Row(down.start[r]);
      if (source == nullptr) return E_FAIL;
      CopyPixels(source + firstByte, targetRow(r), outWidth);
    }
    return S_OK;
  }

  // Filtered rows are kept in a ring, each source row filtered once: a
  // destination row takes adjacent source rows, and the rows come in order.
  // Strong shrinking keeps only the last row, which the next destination row
  // may share.
  const std::size_t values = static_cast<std::size_t>(outWidth) * 4;
  const int slots = down.widest > kMostRowsHeld ? 1 : down.widest;
  std::vector<std::int16_t> middle(static_cast<std::size_t>(slots) * values);
  std::vector<int> held(slots, -1);
  AcrossFilter filter;
  if (!across.straight) filter = MakeAcrossFilter(across, width_);
  std::vector<std::int32_t> acrossSums(values);
  std::vector<unsigned char> taken(values);
  auto filtered = [&](int k) -> const std::int16_t* {
    std::int16_t* row = middle.data() + static_cast<std::size_t>(k % slots) * values;
    if (held[k % slots] != k) {
      const unsigned char* source = Row(k);
      if (source == nullptr) return nullptr;
      if (across.straight) {
        WidenRow(source + static_cast<std::size_t>(across.start[0]) * 4, row, values);
      } else {
        FilterAcross(source, filter, acrossSums.data(), taken.data(), row);
      }
      held[k % slots] = k;
    }
    return row;
  };
  std::vector<std::int32_t> sums(values);
  for (int i = 0; i < outHeight; ++i) {
    int r = nth(i);
    const std::int16_t* weights = down.weight.data() + static_cast<std::size_t>(r) * down.widest;
    for (int t = 0; t < down.count[r]; ++t) {
      const std::int16_t* row = filtered(down.start[r] + t);
      if (row == nullptr) return E_FAIL;
      if (t == 0) {
        StartSum(sums.data(), row, weights[t], values);
      } else {
        AddToSum(sums.data(), row, weights[t], values);
      }
    }
    SumsToBytes(sums.data(), targetRow(r), values);
  }
  return S_OK;
}

}  // namespace

Result LoadPicturePath(const char16_t* path, void* /*caller*/, std::uint32_t /*reserved*/,
                       std::uint32_t /*transparentColor*/, InterfaceId interfaceId, Picture** picture) {
  if (picture == nullptr) return E_POINTER;
  *picture = nullptr;
  if (path == nullptr) return E_POINTER;
  if (interfaceId.value != IID_Picture.value) return E_INVALIDARG;

  std::string narrow;
  if (!Utf16ToUtf8(path, &narrow) || narrow.empty()) return E_INVALIDARG;
  // URLs ("http://...", anywhere in the text) are not fetched.
  if (narrow.find("://") != std::string::npos) return E_FAIL;

  std::vector<unsigned char> bytes;
  if (!ReadWholeFile(narrow, &bytes)) return E_FAIL;
  const picture_formats::Format format = picture_formats::Recognise(bytes.data(), bytes.size());
  if (format == picture_formats::Format::Unknown) return E_FAIL;

  if (format == picture_formats::Format::Jpeg) {
    auto* jpegPicture = new JpegPicture(std::move(bytes));
    if (!jpegPicture->Load()) {
      jpegPicture->Release();
      return E_FAIL;
    }
    *picture = jpegPicture;
    return S_OK;
  }

  // What the decoding may hold besides the file itself: its budget (16 bytes
  // a byte of the file and 16 MiB) less the file and a little for the rest.
  const std::size_t budget = 16 * bytes.size() + (std::size_t{16} << 20);
  const std::size_t held = bytes.size() + kLoaderBytes;
  if (held >= budget) return E_FAIL;
  picture_formats::Pixels pixels;
  const bool decoded = picture_formats::Decode(format, bytes.data(), bytes.size(), budget - held, &pixels);
  std::vector<unsigned char>().swap(bytes);
  if (!decoded) return E_FAIL;
  auto* decodedPicture = new DecodedPicture;
  if (!decodedPicture->Take(&pixels)) {
    decodedPicture->Release();
    return E_FAIL;
  }
  *picture = decodedPicture;
  return S_OK;
}

}  // namespace plat
