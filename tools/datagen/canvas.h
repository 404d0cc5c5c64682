// canvas.h - the drawing surface of the data generator: a floating-point RGB
// picture and a one-channel coverage mask, with the few operations the show's
// pictures are made of (fills, soft shapes, blur, glow, value noise) and the
// JPEG encoder that writes them.
//
// Everything here is deterministic: no clock, no global random state, no
// threads. It draws no text (text.h) and composes no picture (pictures.h).
// Depends on libjpeg for the encoder only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace datagen {

struct Rgb {
  float r = 0, g = 0, b = 0;
};

inline Rgb operator+(Rgb a, Rgb b) { return {a.r + b.r, a.g + b.g, a.b + b.b}; }
inline Rgb operator-(Rgb a, Rgb b) { return {a.r - b.r, a.g - b.g, a.b - b.b}; }
inline Rgb operator*(Rgb a, float k) { return {a.r * k, a.g * k, a.b * k}; }
inline Rgb operator*(Rgb a, Rgb b) { return {a.r * b.r, a.g * b.g, a.b * b.b}; }
Rgb Mix(Rgb a, Rgb b, float t);
// A colour from 0..255 components, for readable palettes.
Rgb Hex(unsigned rgb);

// One channel of coverage (0..1), or any scalar field.
class Mask {
 public:
  Mask(int width, int height) : w_(width), h_(height), v_(size_t(width) * height, 0.0f) {}
  int Width() const { return w_; }
  int Height() const { return h_; }
  float& At(int x, int y) { return v_[size_t(y) * w_ + x]; }
  float At(int x, int y) const { return v_[size_t(y) * w_ + x]; }
  // Zero outside the mask.
  float Get(int x, int y) const {
    return (x < 0 || y < 0 || x >= w_ || y >= h_) ? 0.0f : At(x, y);
  }
  // Approximate Gaussian blur of the given radius (three box passes).
  void Blur(float radius);
  void Scale(float k);

 private:
  int w_, h_;
  std::vector<float> v_;
};

class Canvas {
 public:
  Canvas(int width, int height) : w_(width), h_(height), px_(size_t(width) * height) {}
  int Width() const { return w_; }
  int Height() const { return h_; }
  Rgb& At(int x, int y) { return px_[size_t(y) * w_ + x]; }
  const Rgb& At(int x, int y) const { return px_[size_t(y) * w_ + x]; }

  void Fill(Rgb c);
  // Vertical gradient through evenly spaced colour stops, top to bottom.
  void VerticalGradient(const std::vector<Rgb>& stops);
  // Adds colour weighted by the mask (light onto the picture).
  void AddMask(const Mask& m, Rgb c, int dx = 0, int dy = 0);
  // Paints colour over the picture with the mask as opacity.
  void PaintMask(const Mask& m, Rgb c, int dx = 0, int dy = 0);
  // Paints with a colour that varies down the picture (top colour to bottom
  // colour between rows y0 and y1).
  void PaintMaskGradient(const Mask& m, Rgb top, Rgb bottom, int y0, int y1);
  // Adds a blurred copy of the mask: a soft glow around bright shapes.
  void AddGlow(const Mask& m, Rgb c, float radius);
  // Clamps every component to 0..1.
  void Clamp();

  // JPEG bytes of the picture: baseline, full-resolution colour.
  std::string EncodeJpeg(int quality) const;

 private:
  int w_, h_;
  std::vector<Rgb> px_;
};

// Soft (antialiased) shapes drawn into masks, coverage added and clamped at 1.
void MaskDisc(Mask& m, float cx, float cy, float radius, float soft = 1.0f);
void MaskRing(Mask& m, float cx, float cy, float radius, float width, float soft = 1.0f);
void MaskLine(Mask& m, float x0, float y0, float x1, float y1, float width, float soft = 1.0f);
void MaskRect(Mask& m, float x0, float y0, float x1, float y1, float soft = 1.0f);

// Deterministic pseudo-random numbers: a 32-bit hash and a small generator.
uint32_t Hash(uint32_t x);
uint32_t Hash2(int x, int y, uint32_t seed);
float HashUnit(int x, int y, uint32_t seed);  // 0..1

class Random {
 public:
  explicit Random(uint32_t seed) : state_(seed * 2654435761u + 12345u) {}
  uint32_t Next();
  float Unit();                        // 0..1
  float Range(float lo, float hi);     // lo..hi
  float Signed() { return Unit() * 2.0f - 1.0f; }  // -1..1

 private:
  uint32_t state_;
};

// Smooth value noise in 0..1 on a lattice of the given period (cells), so that
// a picture of `period` cells wraps without a seam when period > 0.
float ValueNoise(float x, float y, uint32_t seed, int periodX = 0, int periodY = 0);
// Sum of octaves of value noise, each twice the frequency and half the weight.
float Fbm(float x, float y, uint32_t seed, int octaves, int periodX = 0, int periodY = 0);

}  // namespace datagen
