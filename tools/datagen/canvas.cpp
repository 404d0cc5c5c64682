// canvas.cpp - pictures and masks for the data generator; see canvas.h.
#include "tools/datagen/canvas.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include <jpeglib.h>

namespace datagen {

// Draws in floating point: shapes add soft coverage to a Mask, a Canvas blends a colour through
// that mask, and EncodeJpeg turns the picture into bytes. Components may pass 1 while light is
// added; Clamp and the encoder bring them back into range. A glow is the same addition made
// through a blurred copy of the mask. The noise functions keep no state and depend on their
// arguments alone, while Random advances its own state with each draw.
Rgb Mix(Rgb a, Rgb b, float t) { return a + (b - a) * t; }

// Red is in bits 16 to 23, so 0xff8000 gives about {1, 0.502, 0}; higher bits are ignored.
Rgb Hex(unsigned rgb) {
  return {float((rgb >> 16) & 0xff) / 255.0f, float((rgb >> 8) & 0xff) / 255.0f,
          float(rgb & 0xff) / 255.0f};
}

namespace {

// One box-blur pass along a line of n values with the given stride.
void BoxPass(float* line, int n, int stride, int r, std::vector<float>& tmp) {
  if (r <= 0 || n <= 0) return;
  tmp.resize(size_t(n));
  // The pass writes over its own line, so the window has to read the old values from a copy.
  for (int i = 0; i < n; ++i) tmp[size_t(i)] = line[size_t(i) * stride];
  // The divisor stays 2r + 1 at the ends too, so places outside the line count as zero: with r =
  // 1, {3, 3, 3} becomes {2, 3, 2}.
  const float inv = 1.0f / float(2 * r + 1);
  double sum = 0;
  for (int i = -r; i <= r; ++i) sum += (i >= 0 && i < n) ? tmp[size_t(i)] : 0.0f;
  for (int i = 0; i < n; ++i) {
    line[size_t(i) * stride] = float(sum) * inv;
    // Slides the window from i to i + 1, so the cost per value does not grow with r.
    const int add = i + r + 1, sub = i - r;
    if (add < n) sum += tmp[size_t(add)];
    if (sub >= 0) sum -= tmp[size_t(sub)];
  }
}

// Gives 0.5 on the edge itself. With soft = 2, a point 0.5 outside gets 0.25 and one 1 or more
// outside gets 0. The lower bound on `soft` prevents a division by zero.
float Coverage(float distanceOutside, float soft) {
  // distanceOutside < 0 inside; a linear ramp of width `soft` around the edge.
  const float t = 0.5f - distanceOutside / std::max(soft, 1e-3f);
  return std::clamp(t, 0.0f, 1.0f);
}

void AddCoverage(float& v, float c) { v = std::min(1.0f, v + c); }

}  // namespace

// Blurring rows and then columns gives the two-dimensional blur. The radius is rounded after
// scaling: 3 gives r = 2, while one below about 0.86 gives r = 0 and leaves the mask unchanged.
void Mask::Blur(float radius) {
  // Three box passes of radius r approximate a Gaussian of sigma ~ r.
  const int r = std::max(0, int(std::lround(radius * 0.58f)));
  std::vector<float> tmp;
  for (int pass = 0; pass < 3; ++pass) {
    for (int y = 0; y < h_; ++y) BoxPass(&v_[size_t(y) * w_], w_, 1, r, tmp);
    for (int x = 0; x < w_; ++x) BoxPass(&v_[size_t(x)], h_, w_, r, tmp);
  }
}

void Mask::Scale(float k) {
  for (float& f : v_) f *= k;
}

void Canvas::Fill(Rgb c) { std::fill(px_.begin(), px_.end(), c); }

void Canvas::VerticalGradient(const std::vector<Rgb>& stops) {
  if (stops.empty()) return;
  for (int y = 0; y < h_; ++y) {
    // Position measured in stops: with 5 rows and 3 stops, row 1 gives 0.5, halfway between the
    // first two. The last row lands on the last stop, where i and j are equal. A single row takes
    // the first stop.
    const float f = h_ > 1 ? float(y) / float(h_ - 1) * float(stops.size() - 1) : 0.0f;
    const size_t i = std::min(size_t(f), stops.size() - 1);
    const size_t j = std::min(i + 1, stops.size() - 1);
    const Rgb c = Mix(stops[i], stops[j], f - float(i));
    for (int x = 0; x < w_; ++x) At(x, y) = c;
  }
}

void Canvas::AddMask(const Mask& m, Rgb c, int dx, int dy) {
  for (int y = 0; y < h_; ++y)
    for (int x = 0; x < w_; ++x) {
      // Reading at x - dx moves the mask right by dx and down by dy; Get returns zero where the
      // shifted mask does not reach.
      const float a = m.Get(x - dx, y - dy);
      if (a != 0.0f) At(x, y) = At(x, y) + c * a;
    }
}

void Canvas::PaintMask(const Mask& m, Rgb c, int dx, int dy) {
  for (int y = 0; y < h_; ++y)
    for (int x = 0; x < w_; ++x) {
      // Opacity has to stay within 0..1, since Mix would overshoot the colour otherwise and Scale
      // can push a mask past 1.
      const float a = std::clamp(m.Get(x - dx, y - dy), 0.0f, 1.0f);
      if (a != 0.0f) At(x, y) = Mix(At(x, y), c, a);
    }
}

void Canvas::PaintMaskGradient(const Mask& m, Rgb top, Rgb bottom, int y0, int y1) {
  for (int y = 0; y < h_; ++y) {
    // An empty or reversed row range paints the top colour throughout.
    const float t = y1 > y0 ? std::clamp(float(y - y0) / float(y1 - y0), 0.0f, 1.0f) : 0.0f;
    const Rgb c = Mix(top, bottom, t);
    for (int x = 0; x < w_; ++x) {
      const float a = std::clamp(m.Get(x, y), 0.0f, 1.0f);
      if (a != 0.0f) At(x, y) = Mix(At(x, y), c, a);
    }
  }
}

void Canvas::AddGlow(const Mask& m, Rgb c, float radius) {
  // Blurs a copy, so the caller can still paint the sharp mask over its glow.
  Mask blurred = m;
  blurred.Blur(radius);
  AddMask(blurred, c);
}

void Canvas::Clamp() {
  for (Rgb& p : px_) {
    p.r = std::clamp(p.r, 0.0f, 1.0f);
    p.g = std::clamp(p.g, 0.0f, 1.0f);
    p.b = std::clamp(p.b, 0.0f, 1.0f);
  }
}

std::string Canvas::EncodeJpeg(int quality) const {
  jpeg_compress_struct cinfo;
  jpeg_error_mgr jerr;
  cinfo.err = jpeg_std_error(&jerr);
  jpeg_create_compress(&cinfo);
  // Starting from null makes libjpeg allocate the buffer itself and enlarge it as needed.
  unsigned char* out = nullptr;
  unsigned long outSize = 0;
  jpeg_mem_dest(&cinfo, &out, &outSize);
  cinfo.image_width = JDIMENSION(w_);
  cinfo.image_height = JDIMENSION(h_);
  cinfo.input_components = 3;
  cinfo.in_color_space = JCS_RGB;
  // The defaults depend on the input colour space set above, and they would overwrite the quality
  // and sampling set below.
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, quality, TRUE);
  // Integer DCT, the same bytes from run to run.
  cinfo.dct_method = JDCT_ISLOW;
  // No chroma subsampling: coloured glows around thin text stay sharp.
  for (int i = 0; i < cinfo.num_components; ++i)
    cinfo.comp_info[i].h_samp_factor = cinfo.comp_info[i].v_samp_factor = 1;
  jpeg_start_compress(&cinfo, TRUE);
  std::vector<unsigned char> row(size_t(w_) * 3);
  while (cinfo.next_scanline < cinfo.image_height) {
    const int y = int(cinfo.next_scanline);
    for (int x = 0; x < w_; ++x) {
      const Rgb& p = At(x, y);
      // Clamping first keeps the rounded value within a byte: 0.5 becomes 128, and 1.7 becomes
      // 255.
      row[size_t(x) * 3 + 0] = (unsigned char)std::lround(std::clamp(p.r, 0.0f, 1.0f) * 255.0f);
      row[size_t(x) * 3 + 1] = (unsigned char)std::lround(std::clamp(p.g, 0.0f, 1.0f) * 255.0f);
      row[size_t(x) * 3 + 2] = (unsigned char)std::lround(std::clamp(p.b, 0.0f, 1.0f) * 255.0f);
    }
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&cinfo, rows, 1);
  }
  jpeg_finish_compress(&cinfo);
  // The pointer and size are final only after jpeg_finish_compress. The bytes are copied before
  // the buffer is freed, which jpeg_destroy_compress leaves to the caller.
  std::string bytes(reinterpret_cast<const char*>(out), outSize);
  jpeg_destroy_compress(&cinfo);
  std::free(out);
  return bytes;
}

void MaskDisc(Mask& m, float cx, float cy, float radius, float soft) {
  const int x0 = std::max(0, int(std::floor(cx - radius - soft - 1)));
  const int x1 = std::min(m.Width() - 1, int(std::ceil(cx + radius + soft + 1)));
  const int y0 = std::max(0, int(std::floor(cy - radius - soft - 1)));
  const int y1 = std::min(m.Height() - 1, int(std::ceil(cy + radius + soft + 1)));
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x) {
      // Measured from the pixel's centre: with cx = 10.5 and radius 3, column 13 on the centre row
      // lies exactly on the edge and gets 0.5.
      const float d = std::hypot(float(x) + 0.5f - cx, float(y) + 0.5f - cy) - radius;
      AddCoverage(m.At(x, y), Coverage(d, soft));
    }
}

void MaskRing(Mask& m, float cx, float cy, float radius, float width, float soft) {
  const float outer = radius + width * 0.5f + soft + 1;
  const int x0 = std::max(0, int(std::floor(cx - outer)));
  const int x1 = std::min(m.Width() - 1, int(std::ceil(cx + outer)));
  const int y0 = std::max(0, int(std::floor(cy - outer)));
  const int y1 = std::min(m.Height() - 1, int(std::ceil(cy + outer)));
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x) {
      const float r = std::hypot(float(x) + 0.5f - cx, float(y) + 0.5f - cy);
      // Distance from the ring's middle line less half its width, so `radius` runs through the
      // middle of the stroke.
      const float d = std::fabs(r - radius) - width * 0.5f;
      AddCoverage(m.At(x, y), Coverage(d, soft));
    }
}

void MaskLine(Mask& m, float x0, float y0, float x1, float y1, float width, float soft) {
  const float pad = width * 0.5f + soft + 1;
  const int bx0 = std::max(0, int(std::floor(std::min(x0, x1) - pad)));
  const int bx1 = std::min(m.Width() - 1, int(std::ceil(std::max(x0, x1) + pad)));
  const int by0 = std::max(0, int(std::floor(std::min(y0, y1) - pad)));
  const int by1 = std::min(m.Height() - 1, int(std::ceil(std::max(y0, y1) + pad)));
  const float dx = x1 - x0, dy = y1 - y0;
  // The lower bound lets a line of zero length come out as a dot instead of dividing by zero.
  const float len2 = std::max(dx * dx + dy * dy, 1e-6f);
  for (int y = by0; y <= by1; ++y)
    for (int x = bx0; x <= bx1; ++x) {
      const float px = float(x) + 0.5f - x0, py = float(y) + 0.5f - y0;
      // Nearest point along the segment; the clamp stops it at the end points, which gives round
      // caps.
      const float t = std::clamp((px * dx + py * dy) / len2, 0.0f, 1.0f);
      const float d = std::hypot(px - t * dx, py - t * dy) - width * 0.5f;
      AddCoverage(m.At(x, y), Coverage(d, soft));
    }
}

void MaskRect(Mask& m, float x0, float y0, float x1, float y1, float soft) {
  for (int y = 0; y < m.Height(); ++y)
    for (int x = 0; x < m.Width(); ++x) {
      const float px = float(x) + 0.5f, py = float(y) + 0.5f;
      // The largest of the four signed side distances: negative inside, and square at the corners.
      const float d = std::max(std::max(x0 - px, px - x1), std::max(y0 - py, py - y1));
      if (d < soft + 1) AddCoverage(m.At(x, y), Coverage(d, soft));
    }
}

uint32_t Hash(uint32_t x) {
  x ^= x >> 16;
  x *= 0x7feb352du;
  x ^= x >> 15;
  x *= 0x846ca68bu;
  x ^= x >> 16;
  return x;
}

uint32_t Hash2(int x, int y, uint32_t seed) {
  // Hashing in stages makes the order of x and y matter; negative coordinates wrap to unsigned
  // values.
  return Hash(uint32_t(x) * 0x9e3779b1u ^ Hash(uint32_t(y) * 0x85ebca77u ^ Hash(seed)));
}

float HashUnit(int x, int y, uint32_t seed) {
  // Keeps 24 bits, which a float holds exactly, so the result stays below 1.
  return float(Hash2(x, y, seed) >> 8) / float(1u << 24);
}

uint32_t Random::Next() {
  // xorshift32: small, fast and the same everywhere.
  state_ ^= state_ << 13;
  state_ ^= state_ >> 17;
  state_ ^= state_ << 5;
  return state_;
}

float Random::Unit() { return float(Next() >> 8) / float(1u << 24); }

float Random::Range(float lo, float hi) { return lo + (hi - lo) * Unit(); }

float ValueNoise(float x, float y, uint32_t seed, int periodX, int periodY) {
  const float fx = std::floor(x), fy = std::floor(y);
  int ix = int(fx), iy = int(fy);
  float tx = x - fx, ty = y - fy;
  // Smoothing flattens the slope at lattice points, hiding creases between cells.
  tx = tx * tx * (3 - 2 * tx);
  ty = ty * ty * (3 - 2 * ty);
  // The second modulo handles negative cells: -1 with period 8 becomes 7.
  auto wrap = [](int v, int p) { return p > 0 ? ((v % p) + p) % p : v; };
  const int x0 = wrap(ix, periodX), x1 = wrap(ix + 1, periodX);
  const int y0 = wrap(iy, periodY), y1 = wrap(iy + 1, periodY);
  const float a = HashUnit(x0, y0, seed), b = HashUnit(x1, y0, seed);
  const float c = HashUnit(x0, y1, seed), d = HashUnit(x1, y1, seed);
  return (a + (b - a) * tx) + ((c + (d - c) * tx) - (a + (b - a) * tx)) * ty;
}

float Fbm(float x, float y, uint32_t seed, int octaves, int periodX, int periodY) {
  float sum = 0, weight = 0.5f, total = 0;
  for (int o = 0; o < octaves; ++o) {
    sum += ValueNoise(x, y, seed + uint32_t(o) * 1013u, periodX, periodY) * weight;
    total += weight;
    x *= 2;
    y *= 2;
    // Periods double along with the coordinates, so each octave still wraps at the same place;
    // zero stays unwrapped.
    periodX *= 2;
    periodY *= 2;
    weight *= 0.5f;
  }
  // Dividing by the total weight keeps the sum in 0..1: three octaves weigh 0.875. At least one
  // octave is needed.
  return sum / total;
}

}  // namespace datagen
