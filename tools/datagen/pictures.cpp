// pictures.cpp - the show's pictures, drawn by code; see pictures.h.
//
// Where the show places each picture decides its layout: slides 1 and 3 sit at
// z -8 and start two units off centre, slide 2 sits at z -5 and shows only its
// middle half, the banner at z -20 shows its middle rows. Text and graphics stay
// inside the part that is seen (SeenFraction below works it out from the
// show's own numbers).
#include "tools/datagen/pictures.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "tools/datagen/text.h"
#include "tools/lwo_writer/show_model.h"

namespace datagen {

namespace {

constexpr float kPi = 3.14159265358979f;

// The show's view is 45 degrees high and 4/3 as wide (every mode of its
// dialog is 4:3): at d units from the eye the frame is 2 d tan(22.5 degrees)
// high. The fraction of a picture's height (or, with the aspect, its width)
// that is seen when it is `size` units across at `distance` units away.
float SeenFraction(float size, float distance, float aspect = 1.0f) {
  const float tanHalfView = 0.41421356f;
  return std::min(1.0f, 2 * distance * tanHalfView * aspect / size);
}

// The rows (or columns) of a side of `pixels` seen around its middle.
struct Span {
  float from, to;
};
Span SeenMiddle(int pixels, float fraction) {
  return {pixels * (1 - fraction) / 2, pixels * (1 + fraction) / 2};
}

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

Canvas DrawGemTexture() {
  // One square of an 8 x 8 grid per facet of the gem (show_model.h), each
  // facet's own shape laid flat in it: a ruby red as bright as the light the
  // facet catches, shaded across, with a lighter rim along its edges, so
  // that the facets show although the show draws the gem unlit. Round each
  // shape its square holds the facet's plain colour, so sampling just outside
  // the shape finds no seam.
  const int W = 512, H = 512;
  const int cell = W / kGemCells;
  Canvas c(W, H);
  c.Fill(Hex(0x2a0207));
  auto colourOf = [](float light) {
    Rgb colour = Mix(Hex(0x3c020a), Hex(0xc8183a), std::min(1.0f, light / 0.7f));
    if (light > 0.7f) colour = Mix(colour, Hex(0xffc0cc), (light - 0.7f) / 0.3f * 0.75f);
    return colour;
  };
  const std::vector<GemFacet>& facets = ShowModelFacets();
  std::vector<bool> filled(size_t(kGemCells) * kGemCells, false);
  for (size_t index = 0; index < facets.size(); ++index) {
    const GemFacet& f = facets[index];
    const Rgb base = colourOf(f.light);
    const Rgb rim = Mix(base, Hex(0xffd8e0), 0.45f);
    const int x0 = f.cellX * cell, y0 = f.cellY * cell;
    if (!filled[size_t(f.cellY) * kGemCells + f.cellX]) {
      filled[size_t(f.cellY) * kGemCells + f.cellX] = true;
      for (int y = y0; y < y0 + cell; ++y)
        for (int x = x0; x < x0 + cell; ++x) c.At(x, y) = base;
    }
    // The shape in pixels, and a direction of shading of its own.
    std::vector<std::array<float, 2>> shape;
    float lo[2] = {1e9f, 1e9f}, hi[2] = {-1e9f, -1e9f};
    for (const auto& uv : f.uv) {
      const std::array<float, 2> p = {uv[0] * W, (1 - uv[1]) * H};
      for (int i = 0; i < 2; ++i) {
        lo[i] = std::min(lo[i], p[i]);
        hi[i] = std::max(hi[i], p[i]);
      }
      shape.push_back(p);
    }
    const float angle = 2 * kPi * HashUnit(int(index), 7, 401);
    const float dx = std::cos(angle), dy = std::sin(angle);
    const float cx = (lo[0] + hi[0]) / 2, cy = (lo[1] + hi[1]) / 2;
    const float reach = 0.5f * std::hypot(hi[0] - lo[0], hi[1] - lo[1]) + 1e-3f;
    // Inside the shape: shading, streaks and the rim by the distance to the
    // nearest edge; outside: the square's own colour.
    auto sample = [&](float x, float y, Rgb outside) {
      bool inside = false;
      float nearest = 1e9f;
      for (size_t i = 0, j = shape.size() - 1; i < shape.size(); j = i++) {
        const auto& a = shape[j];
        const auto& b = shape[i];
        if ((a[1] > y) != (b[1] > y) && x < (b[0] - a[0]) * (y - a[1]) / (b[1] - a[1]) + a[0]) inside = !inside;
        const float ex = b[0] - a[0], ey = b[1] - a[1];
        const float t = std::clamp(((x - a[0]) * ex + (y - a[1]) * ey) / (ex * ex + ey * ey), 0.0f, 1.0f);
        nearest = std::min(nearest, std::hypot(x - a[0] - t * ex, y - a[1] - t * ey));
      }
      if (!inside) return outside;
      const float along = ((x - cx) * dx + (y - cy) * dy) / reach;  // -1 .. 1
      const float streaks = Fbm(x / 24.0f, y / 1.5f, 101, 3);
      Rgb colour = base * (0.9f + 0.28f * along) * (0.92f + 0.16f * streaks);
      return Mix(colour, rim, Smoothstep(2.4f, 0.6f, nearest));
    };
    for (int y = y0; y < y0 + cell; ++y)
      for (int x = x0; x < x0 + cell; ++x) {
        Rgb sum{0, 0, 0};
        for (int sy = 0; sy < 4; ++sy)
          for (int sx = 0; sx < 4; ++sx) sum = sum + sample(x + (sx + 0.5f) / 4, y + (sy + 0.5f) / 4, c.At(x, y));
        c.At(x, y) = sum * (1.0f / 16);
      }
  }
  c.Clamp();
  return c;
}

Canvas DrawBanner() {
  // 20 x 30 units at 20 units from the eye: the whole width is seen, but of
  // the height only the middle 55 percent (rows 172 to 596 of 768). The
  // portal, the title and the floor all stay inside that band.
  const int W = 512, H = 768;
  const Span band = SeenMiddle(H, SeenFraction(30, 20));
  const float top = band.from + 18, bottom = band.to - 10;
  Canvas c(W, H);
  c.Fill({0, 0, 0});
  AddStars(c, 201, 200, float(H), 0.9f);

  // A glowing portal: rings around a bright core, like looking down a tunnel.
  const float outer = 88;
  const float cx = 256, cy = top + outer + 8;
  Mask core(W, H), rays(W, H);
  const Rgb ringColours[] = {Hex(0xff5ad0), Hex(0xd050ff), Hex(0x8a60ff), Hex(0x4a80ff), Hex(0x30c0ff),
                             Hex(0x30ffd8)};
  Canvas ringLight(W, H);
  for (int k = 0; k < 6; ++k) {
    Mask one(W, H);
    const float r = outer * std::pow(1.32f, float(k - 5));
    MaskRing(one, cx, cy, r, 4.5f - 0.4f * float(k), 1.2f);
    ringLight.AddMask(one, ringColours[k] * (1.0f - 0.08f * float(k)));
    ringLight.AddGlow(one, ringColours[k] * 0.8f, 7);
  }
  for (int i = 0; i < 36; ++i) {
    const float a = 2 * kPi * float(i) / 36.0f;
    MaskLine(rays, cx + std::cos(a) * 30, cy + std::sin(a) * 30, cx + std::cos(a) * 150,
             cy + std::sin(a) * 150, 1.2f, 1.0f);
  }
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      const float r = std::hypot(float(x) - cx, float(y) - cy);
      rays.At(x, y) *= 0.35f * Smoothstep(150, 45, r);
    }
  MaskDisc(core, cx, cy, 13, 2);
  c.AddMask(rays, Hex(0x9080ff));
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) c.At(x, y) = c.At(x, y) + ringLight.At(x, y);
  c.AddGlow(core, Hex(0xff80e0), 20);
  c.AddGlow(core, Hex(0xffffff), 7);
  c.AddMask(core, Hex(0xffffff));

  // The title and its line below the portal.
  const float titleY = cy + outer + 52;
  TextStyle title = FitWidth("PELORAMA", TextStyle{FontFace::kSansBold, 84, 4}, 460, 84);
  GlowTitle(c, "PELORAMA", title, 256, titleY, Hex(0xfff6c8), Hex(0xff7a30), Hex(0xff3a8a), 9);
  const std::string line = "sixteen seconds, real time";
  Mask subMask(W, H);
  DrawTextLine(subMask, line, FitWidth(line, TextStyle{FontFace::kRounded, 28, 1}, 400, 28), 256, titleY + 50);
  c.AddGlow(subMask, Hex(0x20a0ff), 6);
  c.PaintMask(subMask, Hex(0xb8f4ff));

  // A neon floor from under the title to the band's lower edge.
  const float horizon = titleY + 74;
  Mask grid = FloorGrid(W, H, 256, horizon, bottom, 40, 6, 7, 1.4f);
  for (int y = 0; y < H; ++y) {
    const float fade = Smoothstep(bottom, bottom - 24, float(y));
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
  // 10.8 x 8.4 units at 5 units from the eye: of the height only the middle
  // half is seen (rows 122 to 358), and of the width about half at a time
  // (327 of 640 columns), the window running from the left edge to the right
  // as the slide passes leftwards. It has faded in by the time that window
  // reaches its middle, so the text is two columns of two lines, each column
  // narrower than the window: the left one is seen whole as the fade ends, the
  // right one a little later at full weight.
  const int W = 640, H = 480;
  const Span band = SeenMiddle(H, SeenFraction(8.4f, 5));
  const float window = W * SeenFraction(10.8f, 5, 4.0f / 3.0f);
  const float columnWidth = window * 0.6f;
  Canvas c(W, H);
  c.Fill({0, 0, 0});
  struct Line {
    const char* text;
    float cx;
    Rgb top, bottom, glow;
  };
  const float middle = (band.from + band.to) / 2;
  const float left = 255, right = 505;
  const Line lines[] = {
      {"OpenGL 1.1", left, Hex(0xfffbe0), Hex(0xffc040), Hex(0xff7010)},
      {"real-time", left, Hex(0xe8fbff), Hex(0x60d8ff), Hex(0x1878ff)},
      {"sixteen", right, Hex(0xffffff), Hex(0xff9ad8), Hex(0xff2a9a)},
      {"seconds", right, Hex(0xffffff), Hex(0xff9ad8), Hex(0xff2a9a)},
  };
  for (int i = 0; i < 4; ++i) {
    const Line& l = lines[i];
    const float y = middle + (i % 2 == 0 ? -40.0f : 40.0f);
    TextStyle style = FitWidth(l.text, TextStyle{FontFace::kSansBold, 56, 2}, columnWidth, 56);
    GlowTitle(c, l.text, style, l.cx, y, l.top, l.bottom, l.glow, 8);
  }
  // A column of small dots between the two.
  Mask dots(W, H);
  for (int i = -2; i <= 2; ++i) MaskDisc(dots, (left + right) / 2, middle + float(i) * 22, 2.5f, 1);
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
