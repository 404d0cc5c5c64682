// pictures.cpp - the show's pictures, drawn by code; see pictures.h.
//
// Where the show places each picture decides its layout: slides 1 and 3 sit at
// z -8 and start two units off centre, slide 2 sits at z -5 and shows only its
// middle half, the banner at z -20 shows its middle rows. Text and graphics stay
// inside the part that is seen.
#include "tools/datagen/pictures.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "tools/datagen/text.h"

namespace datagen {

namespace {

constexpr float kPi = 3.14159265358979f;

float Smoothstep(float e0, float e1, float x) {
  const float t = std::clamp((x - e0) / (e1 - e0), 0.0f, 1.0f);
  return t * t * (3 - 2 * t);
}

// A field of small stars above maxY, about a third of them warm.
void AddStars(Canvas& c, uint32_t seed, int count, float maxY, float brightness) {
  Random rnd(seed);
  Mask m(c.Width(), c.Height());
  Mask tint(c.Width(), c.Height());
  for (int i = 0; i < count; ++i) {
    const float x = rnd.Range(0, float(c.Width()));
    const float y = rnd.Range(0, maxY);
    const float size = rnd.Unit();
    const float r = 0.5f + 1.1f * size * size;
    Mask& target = rnd.Unit() < 0.3f ? tint : m;
    MaskDisc(target, x, y, r, 1.0f);
  }
  // Stars thin out towards maxY, as near a horizon.
  for (int y = 0; y < c.Height(); ++y) {
    const float fade = 1.0f - Smoothstep(maxY * 0.6f, maxY, float(y));
    for (int x = 0; x < c.Width(); ++x) {
      m.At(x, y) *= fade * brightness;
      tint.At(x, y) *= fade * brightness;
    }
  }
  c.AddMask(m, Hex(0xe8f0ff));
  c.AddMask(tint, Hex(0xffd2a0));
  c.AddGlow(m, Hex(0x6080ff) * 0.6f, 3);
}

// Perspective grid on a floor below the horizon line, lines converging at
// (vx, horizon); coverage fades towards the horizon.
Mask FloorGrid(int w, int h, float vx, float horizon, float bottom, float spread, int rows,
               int cols, float width) {
  Mask m(w, h);
  for (int i = 1; i <= rows; ++i) {
    // Depth steps: equal spacing on the floor, so lines bunch towards the horizon.
    const float depth = float(i) / float(rows);
    const float y = horizon + (bottom - horizon) * (depth * depth);
    MaskLine(m, 0, y, float(w), y, width * (0.5f + depth), 0.9f);
  }
  for (int j = -cols; j <= cols; ++j) {
    const float xb = vx + float(j) * spread;
    MaskLine(m, vx + (xb - vx) * 0.02f, horizon + 1, xb * 3.0f - vx * 2.0f,
             horizon + (bottom - horizon) * 3.0f, width, 0.9f);
  }
  for (int y = 0; y < h; ++y) {
    const float fade = y <= horizon ? 0.0f : Smoothstep(horizon, horizon + (bottom - horizon) * 0.5f, float(y));
    for (int x = 0; x < w; ++x) m.At(x, y) *= fade;
  }
  return m;
}

// Bold text with a vertical colour gradient and a glow of its own colour.
void GlowTitle(Canvas& c, const std::string& text, const TextStyle& style, float cx, float cy,
               Rgb top, Rgb bottom, Rgb glow, float glowRadius) {
  Mask m(c.Width(), c.Height());
  DrawTextLine(m, text, style, cx, cy);
  c.AddGlow(m, glow, glowRadius);
  c.AddGlow(m, glow * 0.5f, glowRadius * 3);
  const int half = int(style.pixelSize * 0.4f);
  c.PaintMaskGradient(m, top, bottom, int(cy) - half, int(cy) + half);
}

// The largest em size (up to maxSize) at which the line is at most `width` wide.
TextStyle FitWidth(const std::string& text, TextStyle style, float width, float maxSize) {
  style.pixelSize = maxSize;
  const float w = MeasureTextLine(text, style);
  if (w > width && w > 0) style.pixelSize = std::floor(maxSize * width / w);
  return style;
}

}  // namespace

Canvas DrawTunnelTiles() {
  // 12 tiles around and 38 along: on the 10-unit-radius, 200-unit tunnel that
  // gives near-square tiles of about 5.2 units.
  const int W = 512, H = 1024, cols = 12, rows = 38;
  Canvas c(W, H);
  const Rgb palette[] = {Hex(0x1c566a), Hex(0x1f4676), Hex(0x1b5d55), Hex(0x24506e)};
  const Rgb accentWarm = Hex(0xb27030);
  const Rgb accentPale = Hex(0x6aa6b4);
  const float grout = 0.05f, bevel = 0.16f;
  // Light from the upper left, towards the viewer.
  const float lx = -0.45f, ly = -0.55f, lz = 0.70f;
  const float hl = std::sqrt(lx * lx + ly * ly + (lz + 1) * (lz + 1));
  const float hx = lx / hl, hy = ly / hl, hz = (lz + 1) / hl;
  auto height = [&](float fu, float fv) {
    const float s = std::fabs(2 * fu - 1), t = std::fabs(2 * fv - 1);
    // Rounded-square distance to the tile's edge (0 at the centre, 1 at the edge).
    const float e = std::pow(std::pow(s, 8.0f) + std::pow(t, 8.0f), 0.125f);
    const float d = (1 - e) * 0.5f;
    return Smoothstep(grout, grout + bevel, d);
  };
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      const float u = (float(x) + 0.5f) / float(W) * float(cols);
      const float v = (float(y) + 0.5f) / float(H) * float(rows);
      const int col = int(std::floor(u)), row = int(std::floor(v));
      const float fu = u - float(col), fv = v - float(row);
      const float h = height(fu, fv);
      const float eps = 0.004f;
      const float dhdu = (height(std::min(fu + eps, 1.0f), fv) - height(std::max(fu - eps, 0.0f), fv)) / (2 * eps);
      const float dhdv = (height(fu, std::min(fv + eps, 1.0f)) - height(fu, std::max(fv - eps, 0.0f))) / (2 * eps);
      float nx = -dhdu * 0.05f, ny = -dhdv * 0.05f, nz = 1;
      const float nl = std::sqrt(nx * nx + ny * ny + nz * nz);
      nx /= nl, ny /= nl, nz /= nl;
      const float diffuse = std::max(0.0f, nx * lx + ny * ly + nz * lz);
      const float specular = std::pow(std::max(0.0f, nx * hx + ny * hy + nz * hz), 60.0f);

      const int tileKind = ((col + row) % cols + cols) % cols;
      const float r1 = HashUnit(col, row, 11), r2 = HashUnit(col, row, 12), r3 = HashUnit(col, row, 13);
      Rgb base = Mix(palette[Hash2(col, row, 14) % 4], palette[Hash2(col, row, 15) % 4], r1);
      base = base * (0.82f + 0.36f * r2);
      if (tileKind == 0) base = accentWarm * (0.85f + 0.3f * r3);
      if (tileKind == 6) base = accentPale * (0.8f + 0.25f * r3);
      // Glaze pools unevenly: a little low-frequency variation over each tile.
      const float glaze = Fbm(u * 3, v * 3, 21, 3, cols * 3, 0);
      base = base * (0.86f + 0.28f * glaze);
      // A broad soft sheen across the tile face, as on glossy ceramics.
      const float sheen = 0.05f * Smoothstep(0.9f, 0.2f, std::hypot(fu - 0.3f, fv - 0.3f));
      Rgb tile = base * (0.26f + 0.74f * diffuse) + Rgb{1, 1, 1} * (0.34f * specular + sheen);

      const float dirt = Fbm(u * 8, v * 8, 31, 3, cols * 8, 0);
      Rgb groutColour = Hex(0x1a1a1c) * (0.7f + 0.6f * dirt);
      // The grout darkens towards the tile edges, shadowed by the glaze.
      const float edge = Smoothstep(0.0f, 0.25f, h);
      Rgb out = Mix(groutColour, tile, edge);
      c.At(x, y) = out;
    }
  c.Clamp();
  return c;
}

Canvas DrawRedMetal() {
  const int W = 512, H = 512;
  Canvas c(W, H);
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      const float u = float(x) / float(W), v = float(y) / float(H);
      // Brushing: long horizontal streaks, fine across and coarse along.
      const float brushed = Fbm(u * 2, v * 128, 101, 4, 2, 128);
      const float fine = ValueNoise(u * 16, v * 512, 102, 16, 512);
      const float blotch = Fbm(u * 4, v * 4, 103, 5, 4, 4);
      const float grain = HashUnit(x, y, 104);
      Rgb base = Mix(Hex(0x7e150f), Hex(0xb42a1c), Smoothstep(0.3f, 0.7f, blotch));
      const float k = 0.70f + 0.38f * brushed + 0.22f * (fine - 0.5f) + 0.06f * (grain - 0.5f);
      c.At(x, y) = base * k;
    }
  // Fine scratches, mostly along the brushing, drawn at every wrapped offset
  // so the texture tiles cleanly; a few pits.
  Random rnd(105);
  Mask light(W, H), dark(W, H);
  for (int i = 0; i < 70; ++i) {
    const float x = rnd.Range(0, float(W)), y = rnd.Range(0, float(H));
    const bool across = rnd.Unit() < 0.2f;
    const float angle = across ? rnd.Range(0, 2 * kPi) : rnd.Range(-0.18f, 0.18f);
    const float len = rnd.Range(12, 90);
    const float width = rnd.Range(0.4f, 0.9f);
    const float strength = rnd.Range(0.15f, 0.55f);
    Mask& target = rnd.Unit() < 0.7f ? light : dark;
    Mask one(W, H);
    for (int oy = -1; oy <= 1; ++oy)
      for (int ox = -1; ox <= 1; ++ox) {
        const float bx = x + float(ox * W), by = y + float(oy * H);
        MaskLine(one, bx, by, bx + std::cos(angle) * len, by + std::sin(angle) * len, width, 0.8f);
      }
    for (int py = 0; py < H; ++py)
      for (int px = 0; px < W; ++px)
        target.At(px, py) = std::min(1.0f, target.At(px, py) + one.At(px, py) * strength);
  }
  for (int i = 0; i < 120; ++i) MaskDisc(dark, rnd.Range(2, float(W) - 2), rnd.Range(2, float(H) - 2), rnd.Range(0.4f, 1.1f), 0.8f);
  c.AddMask(light, Hex(0xf09080) * 0.5f);
  dark.Scale(0.7f);
  c.PaintMask(dark, Hex(0x3a0806), 0, 0);
  c.Clamp();
  return c;
}

Canvas DrawBanner() {
  // 20 x 30 units at z -20: only rows of about 170 to 600 are on screen.
  const int W = 512, H = 768;
  Canvas c(W, H);
  c.Fill({0, 0, 0});
  AddStars(c, 201, 260, float(H), 0.9f);

  // A glowing portal: rings around a bright core, like looking down a tunnel.
  const float cx = 256, cy = 285;
  Mask core(W, H), rays(W, H);
  const Rgb ringColours[] = {Hex(0xff5ad0), Hex(0xd050ff), Hex(0x8a60ff), Hex(0x4a80ff), Hex(0x30c0ff),
                             Hex(0x30ffd8)};
  Canvas ringLight(W, H);
  for (int k = 0; k < 6; ++k) {
    Mask one(W, H);
    const float r = 34.0f * std::pow(1.32f, float(k));
    MaskRing(one, cx, cy, r, 5.0f - 0.5f * float(k), 1.2f);
    ringLight.AddMask(one, ringColours[k] * (1.0f - 0.08f * float(k)));
    ringLight.AddGlow(one, ringColours[k] * 0.8f, 8);
  }
  for (int i = 0; i < 36; ++i) {
    const float a = 2 * kPi * float(i) / 36.0f;
    MaskLine(rays, cx + std::cos(a) * 40, cy + std::sin(a) * 40, cx + std::cos(a) * 230,
             cy + std::sin(a) * 230, 1.2f, 1.0f);
  }
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      const float r = std::hypot(float(x) - cx, float(y) - cy);
      rays.At(x, y) *= 0.35f * Smoothstep(230, 60, r);
    }
  MaskDisc(core, cx, cy, 16, 2);
  c.AddMask(rays, Hex(0x9080ff));
  // The portal fades out above the title, so the two do not run together.
  for (int y = 0; y < H; ++y) {
    const float fade = Smoothstep(440, 392, float(y));
    for (int x = 0; x < W; ++x) c.At(x, y) = c.At(x, y) + ringLight.At(x, y) * fade;
  }
  c.AddGlow(core, Hex(0xff80e0), 24);
  c.AddGlow(core, Hex(0xffffff), 8);
  c.AddMask(core, Hex(0xffffff));

  // The title and its line.
  TextStyle title = FitWidth("PELORAMA", TextStyle{FontFace::kSansBold, 96, 4}, 470, 96);
  GlowTitle(c, "PELORAMA", title, 256, 462, Hex(0xfff6c8), Hex(0xff7a30), Hex(0xff3a8a), 10);
  TextStyle sub{FontFace::kRounded, 30, 1};
  Mask subMask(W, H);
  DrawTextLine(subMask, "sixteen seconds, real time", FitWidth("sixteen seconds, real time", sub, 420, 30),
               256, 525);
  c.AddGlow(subMask, Hex(0x20a0ff), 6);
  c.PaintMask(subMask, Hex(0xb8f4ff));

  // A neon floor grid under the title, fading into the dark.
  Mask grid = FloorGrid(W, H, 256, 555, 700, 48, 9, 7, 1.4f);
  for (int y = 0; y < H; ++y) {
    const float fade = Smoothstep(700, 610, float(y));
    for (int x = 0; x < W; ++x) grid.At(x, y) *= fade;
  }
  c.AddGlow(grid, Hex(0xff40c0) * 0.9f, 4);
  c.AddMask(grid, Hex(0xff70d8));
  c.Clamp();
  return c;
}

Canvas DrawTitleSlide() {
  // Starts two units left of centre at z -8: the right two thirds are seen
  // first, so the title sits right of the picture's middle.
  const int W = 640, H = 480;
  Canvas c(W, H);
  c.Fill({0, 0, 0});
  const float cx = 405, cy = 250;
  Mask ring(W, H);
  MaskRing(ring, cx, cy, 175, 2.0f, 1.2f);
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      // The ring dims where the text lies across it.
      const float a = std::atan2(float(y) - cy, float(x) - cx);
      ring.At(x, y) *= 0.25f + 0.75f * std::fabs(std::sin(a));
    }
  c.AddGlow(ring, Hex(0x2080ff) * 0.8f, 6);
  c.AddMask(ring, Hex(0x60b0ff) * 0.7f);

  TextStyle small{FontFace::kRounded, 26, 6};
  Mask top(W, H);
  DrawTextLine(top, "welcome to", small, cx, cy - 70);
  c.AddGlow(top, Hex(0x2090ff), 5);
  c.PaintMask(top, Hex(0xc8ecff));

  TextStyle title = FitWidth("PELORAMA", TextStyle{FontFace::kSansBold, 80, 3}, 380, 80);
  GlowTitle(c, "PELORAMA", title, cx, cy, Hex(0xffffff), Hex(0xffb040), Hex(0xff6a20), 9);

  Mask line(W, H);
  MaskLine(line, cx - 160, cy + 46, cx + 160, cy + 46, 2.0f, 1.0f);
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) line.At(x, y) *= Smoothstep(160, 40, std::fabs(float(x) - cx));
  c.AddGlow(line, Hex(0x40d0ff), 5);
  c.AddMask(line, Hex(0xd0f8ff));

  Mask sub(W, H);
  DrawTextLine(sub, "a tunnel in sixteen seconds", TextStyle{FontFace::kRounded, 28, 1}, cx, cy + 85);
  c.AddGlow(sub, Hex(0xff50a0) * 0.9f, 5);
  c.PaintMask(sub, Hex(0xffd8ec));
  c.Clamp();
  return c;
}

Canvas DrawTextSlide() {
  // Seen from z -5 only the middle half shows (rows of about 120 to 360), and
  // it passes from right to left, so three big lines fill that band.
  const int W = 640, H = 480;
  Canvas c(W, H);
  c.Fill({0, 0, 0});
  struct Line {
    const char* text;
    float y;
    Rgb top, bottom, glow;
  };
  const Line lines[] = {
      {"real-time", 168, Hex(0xe8fbff), Hex(0x60d8ff), Hex(0x1878ff)},
      {"sixteen seconds", 240, Hex(0xffffff), Hex(0xff9ad8), Hex(0xff2a9a)},
      {"OpenGL 1.1", 312, Hex(0xfffbe0), Hex(0xffc040), Hex(0xff7010)},
  };
  for (const Line& l : lines) {
    TextStyle style = FitWidth(l.text, TextStyle{FontFace::kSansBold, 52, 2}, 540, 52);
    GlowTitle(c, l.text, style, 320, l.y, l.top, l.bottom, l.glow, 8);
  }
  // Small dots between the lines.
  Mask dots(W, H);
  for (int i = -2; i <= 2; ++i) {
    MaskDisc(dots, 320 + float(i) * 22, 204, 2.5f, 1);
    MaskDisc(dots, 320 + float(i) * 22, 276, 2.5f, 1);
  }
  c.AddGlow(dots, Hex(0x8080ff), 4);
  c.AddMask(dots, Hex(0xc0c0ff));
  c.Clamp();
  return c;
}

Canvas DrawGraphicSlide() {
  // Starts two units right of centre at z -8 and drifts left: the picture's
  // left two thirds are seen first.
  const int W = 640, H = 480;
  Canvas c(W, H);
  c.Fill({0, 0, 0});
  const float cx = 235, cy = 240, radius = 128;
  // A wireframe globe, tilted, with a ring around it.
  const float tilt = 0.42f, turn = 0.3f;
  auto project = [&](float px, float py, float pz, float& sx, float& sy, float& depth) {
    // Turn about y, then tilt about x.
    const float x1 = px * std::cos(turn) + pz * std::sin(turn);
    const float z1 = -px * std::sin(turn) + pz * std::cos(turn);
    const float y2 = py * std::cos(tilt) - z1 * std::sin(tilt);
    const float z2 = py * std::sin(tilt) + z1 * std::cos(tilt);
    sx = cx + x1 * radius;
    sy = cy - y2 * radius;
    depth = z2;
  };
  Mask front(W, H), back(W, H);
  auto segment = [&](float ax, float ay, float az, float bx, float by, float bz, float width) {
    float sx0, sy0, d0, sx1, sy1, d1;
    project(ax, ay, az, sx0, sy0, d0);
    project(bx, by, bz, sx1, sy1, d1);
    MaskLine((d0 + d1) * 0.5f >= 0 ? front : back, sx0, sy0, sx1, sy1, width, 1.0f);
  };
  const int steps = 72;
  for (int lat = -5; lat <= 5; ++lat) {
    const float phi = float(lat) / 6.0f * kPi * 0.5f;
    for (int i = 0; i < steps; ++i) {
      const float a0 = 2 * kPi * float(i) / steps, a1 = 2 * kPi * float(i + 1) / steps;
      segment(std::cos(phi) * std::cos(a0), std::sin(phi), std::cos(phi) * std::sin(a0),
              std::cos(phi) * std::cos(a1), std::sin(phi), std::cos(phi) * std::sin(a1), 1.6f);
    }
  }
  for (int lon = 0; lon < 12; ++lon) {
    const float a = kPi * float(lon) / 12.0f;
    for (int i = 0; i < steps; ++i) {
      const float p0 = 2 * kPi * float(i) / steps, p1 = 2 * kPi * float(i + 1) / steps;
      segment(std::cos(p0) * std::cos(a), std::sin(p0), std::cos(p0) * std::sin(a),
              std::cos(p1) * std::cos(a), std::sin(p1), std::cos(p1) * std::sin(a), 1.6f);
    }
  }
  // The ring: a flat band in the globe's equatorial plane, a little inclined.
  Mask ringFront(W, H), ringBack(W, H);
  for (int band = 0; band < 3; ++band) {
    const float rr = 1.45f + 0.09f * float(band);
    for (int i = 0; i < 180; ++i) {
      const float a0 = 2 * kPi * float(i) / 180, a1 = 2 * kPi * float(i + 1) / 180;
      float sx0, sy0, d0, sx1, sy1, d1;
      const float incline = 0.22f;
      project(rr * std::cos(a0), rr * std::sin(a0) * std::sin(incline), rr * std::sin(a0) * std::cos(incline),
              sx0, sy0, d0);
      project(rr * std::cos(a1), rr * std::sin(a1) * std::sin(incline), rr * std::sin(a1) * std::cos(incline),
              sx1, sy1, d1);
      MaskLine((d0 + d1) >= 0 ? ringFront : ringBack, sx0, sy0, sx1, sy1, band == 1 ? 3.0f : 1.4f, 1.0f);
    }
  }
  // Behind the globe the ring is hidden by its (dark) body.
  Mask body(W, H);
  MaskDisc(body, cx, cy, radius, 1.5f);
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      ringBack.At(x, y) *= 1.0f - body.At(x, y);
      back.At(x, y) *= 0.3f;
    }
  c.AddGlow(back, Hex(0x2050a0), 4);
  c.AddMask(back, Hex(0x3a70c0));
  c.AddGlow(ringBack, Hex(0xff7020) * 0.7f, 6);
  c.AddMask(ringBack, Hex(0xffa050) * 0.8f);
  c.AddGlow(front, Hex(0x20a0ff), 6);
  c.AddMask(front, Hex(0x90e8ff));
  c.AddGlow(ringFront, Hex(0xff7020), 7);
  c.AddMask(ringFront, Hex(0xffd090));

  Mask caption(W, H);
  DrawTextLine(caption, "nothing here was drawn by hand", TextStyle{FontFace::kRounded, 28, 1}, cx, 420);
  c.AddGlow(caption, Hex(0x20c8a0), 5);
  c.PaintMask(caption, Hex(0xd8fff0));
  c.Clamp();
  return c;
}

Canvas DrawEndPicture() {
  // Drawn opaque and nearly full screen: a dusk over a neon floor.
  const int W = 640, H = 480;
  const float horizon = 305;
  Canvas c(W, H);
  for (int y = 0; y < H; ++y) {
    Rgb colour;
    if (y < horizon) {
      const float t = float(y) / horizon;
      colour = t < 0.55f ? Mix(Hex(0x070520), Hex(0x24104e), t / 0.55f)
                         : Mix(Hex(0x24104e), Hex(0x9a3270), (t - 0.55f) / 0.45f);
    } else {
      colour = Mix(Hex(0x2a0b3a), Hex(0x0a0414), Smoothstep(horizon, float(H), float(y)));
    }
    for (int x = 0; x < W; ++x) c.At(x, y) = colour;
  }
  AddStars(c, 301, 170, horizon - 40, 0.85f);

  // The sun, striped in its lower half, sinking behind a ridge.
  const float sx = 320, sy = horizon - 10, sr = 112;
  Mask sun(W, H);
  MaskDisc(sun, sx, sy, sr, 1.5f);
  for (int y = 0; y < H; ++y) {
    // Gaps that widen towards the horizon, over the lower half of the sun.
    const float top = sy - sr * 0.55f;
    const float below = (float(y) - top) / (horizon - top);
    const float stripe = below > 0 ? std::fmod(float(y) - top, 14.0f) : 99.0f;
    const bool gap = below > 0 && stripe < 1.5f + 7.0f * below;
    for (int x = 0; x < W; ++x) {
      if (gap || float(y) > horizon) sun.At(x, y) = 0;
    }
  }
  Mask sunGlow = sun;
  sunGlow.Blur(30);
  c.AddMask(sunGlow, Hex(0xff3a7a) * 0.55f);
  c.PaintMaskGradient(sun, Hex(0xfff070), Hex(0xff3a8a), int(sy - sr), int(sy + sr * 0.2f));

  // A dark ridge along the horizon, in front of the sun.
  Mask ridge(W, H);
  for (int x = 0; x < W; ++x) {
    const float n = Fbm(float(x) / 90.0f, 0.5f, 302, 4);
    const float hgt = 10 + 48 * n * n;
    for (int y = 0; y < H; ++y) {
      const float top = horizon - hgt;
      ridge.At(x, y) = std::clamp(float(y) - top + 0.5f, 0.0f, 1.0f) * (float(y) <= horizon + 1 ? 1.0f : 0.0f);
    }
  }
  c.PaintMask(ridge, Hex(0x1a0828));

  Mask grid = FloorGrid(W, H, 320, horizon, float(H), 70, 10, 9, 1.5f);
  c.AddGlow(grid, Hex(0xff30b0) * 0.8f, 4);
  c.AddMask(grid, Hex(0xff6ad0) * 0.9f);
  Mask horizonLine(W, H);
  MaskLine(horizonLine, 0, horizon + 0.5f, float(W), horizon + 0.5f, 1.5f, 1);
  c.AddGlow(horizonLine, Hex(0xff60c0), 6);
  c.AddMask(horizonLine, Hex(0xffa0e0));

  TextStyle title = FitWidth("THE END", TextStyle{FontFace::kSansBold, 104, 6}, 470, 104);
  GlowTitle(c, "THE END", title, 320, 92, Hex(0xffffff), Hex(0xffc8f0), Hex(0xff3aa0), 10);
  Mask thanks(W, H);
  DrawTextLine(thanks, "thanks for watching", TextStyle{FontFace::kRounded, 30, 2}, 320, 156);
  c.AddGlow(thanks, Hex(0x30a0ff), 5);
  c.PaintMask(thanks, Hex(0xd0f0ff));
  c.Clamp();
  return c;
}

}  // namespace datagen
