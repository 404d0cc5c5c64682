// show_model.cpp - the gem of "data/1.lwo" (see show_model.h).
//
// Rings of points around the y axis, from the table at the top down to the
// culet, joined by bands of quads and of triangles; the table and the culet are
// triangle fans around a centre point. u runs once around the gem, v from the
// top down, so the band that closes the circle needs u = 1 on its first column:
// those polygons get it from the VMAD, the rest of the point's polygons keep
// u = 0 from the VMAP.
#include "tools/lwo_writer/show_model.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "tools/lwo_writer/lwo_writer.h"

namespace {

using lwo_writer::MapEntry;
using lwo_writer::Polygon;
using lwo_writer::Vec3;

constexpr int kSegments = 112;
constexpr double kPi = 3.14159265358979323846;

struct Ring {
  double radius;
  double height;
  bool triangles;  // the band from this ring to the next is split into triangles
};

// Top to bottom: table edge, crown, girdle (two rings), pavilion.
constexpr Ring kRings[] = {
    {0.55, 0.42, true}, {0.82, 0.27, false}, {1.0, 0.05, false},
    {1.0, -0.05, false}, {0.68, -0.46, true}, {0.34, -0.80, false},
};
constexpr int kRingCount = sizeof kRings / sizeof kRings[0];
constexpr double kTableHeight = 0.44;
constexpr double kCuletHeight = -1.0;

}  // namespace

std::vector<std::uint8_t> BuildShowModelLwo() {
  std::vector<Vec3> points;
  std::vector<MapEntry> uv;
  const double top = kTableHeight;
  const double bottom = kCuletHeight;
  auto vOf = [&](double y) { return static_cast<float>((y - bottom) / (top - bottom)); };

  // Point 0: table centre; then the rings; last: culet.
  points.push_back({0, static_cast<float>(kTableHeight), 0});
  uv.push_back({0, 0, {0.5f, vOf(kTableHeight)}});
  for (int r = 0; r < kRingCount; ++r) {
    // Every other ring turned by half a segment gives the crown and pavilion
    // their zig-zag facets.
    const double turn = (r % 2 == 1) ? 0.5 : 0.0;
    for (int k = 0; k < kSegments; ++k) {
      const double angle = 2 * kPi * (k + turn) / kSegments;
      const auto index = static_cast<std::uint32_t>(points.size());
      points.push_back({static_cast<float>(kRings[r].radius * std::cos(angle)),
                        static_cast<float>(kRings[r].height),
                        static_cast<float>(kRings[r].radius * std::sin(angle))});
      uv.push_back({index, 0,
                    {static_cast<float>((k + turn) / kSegments), vOf(kRings[r].height)}});
    }
  }
  const auto culet = static_cast<std::uint32_t>(points.size());
  points.push_back({0, static_cast<float>(kCuletHeight), 0});
  uv.push_back({culet, 0, {0.5f, vOf(kCuletHeight)}});

  // Centre on the origin and scale to 1.8 units across.
  Vec3 lo = points[0], hi = points[0];
  for (const Vec3& p : points) {
    lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
    hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
  }
  const float extent = std::max({hi.x - lo.x, hi.y - lo.y, hi.z - lo.z});
  const float scale = 1.8f / extent;
  const Vec3 centre = {(lo.x + hi.x) / 2, (lo.y + hi.y) / 2, (lo.z + hi.z) / 2};
  for (Vec3& p : points) {
    p = {(p.x - centre.x) * scale, (p.y - centre.y) * scale, (p.z - centre.z) * scale};
  }
  lo = {(lo.x - centre.x) * scale, (lo.y - centre.y) * scale, (lo.z - centre.z) * scale};
  hi = {(hi.x - centre.x) * scale, (hi.y - centre.y) * scale, (hi.z - centre.z) * scale};

  auto ringPoint = [](int r, int k) {
    return static_cast<std::uint32_t>(1 + r * kSegments + (k % kSegments));
  };

  std::vector<Polygon> polygons;
  std::vector<MapEntry> seam;
  // A polygon that closes the circle uses column 0 as column kSegments: u = 1 there.
  auto addSeamed = [&](std::vector<std::uint32_t> corners, bool closes) {
    const auto polygon = static_cast<std::uint32_t>(polygons.size());
    if (closes) {
      for (std::uint32_t point : corners) {
        if (point == culet || point == 0) continue;
        const int r = static_cast<int>((point - 1) / kSegments);
        const int k = static_cast<int>((point - 1) % kSegments);
        if (k != 0) continue;
        const double turn = (r % 2 == 1) ? 0.5 : 0.0;
        seam.push_back({point, polygon,
                        {static_cast<float>((kSegments + turn) / kSegments),
                         vOf(kRings[r].height)}});
      }
    }
    polygons.push_back({std::move(corners), 0});
  };

  for (int k = 0; k < kSegments; ++k) {
    addSeamed({0, ringPoint(0, k + 1), ringPoint(0, k)}, k == kSegments - 1);
  }
  for (int r = 0; r + 1 < kRingCount; ++r) {
    for (int k = 0; k < kSegments; ++k) {
      const bool closes = k == kSegments - 1;
      const std::uint32_t a = ringPoint(r, k), b = ringPoint(r, k + 1);
      const std::uint32_t c = ringPoint(r + 1, k + 1), d = ringPoint(r + 1, k);
      if (kRings[r].triangles) {
        addSeamed({a, b, d}, closes);
        addSeamed({b, c, d}, closes);
      } else {
        addSeamed({a, b, c, d}, closes);
      }
    }
  }
  for (int k = 0; k < kSegments; ++k) {
    addSeamed({culet, ringPoint(kRingCount - 1, k), ringPoint(kRingCount - 1, k + 1)},
              k == kSegments - 1);
  }

  lwo_writer::LwoWriter writer;
  writer.Tags({"Gem"})
      .Layer(0, "gem")
      .Points(points)
      .BoundingBox(lo, hi)
      .VertexMap("TXUV", 2, "UVMap", uv)
      .Polygons("FACE", polygons)
      .PolygonTags(std::vector<std::uint16_t>(polygons.size(), 0))
      .DiscVertexMap("TXUV", 2, "UVMap", seam)
      .Surface("Gem", {0.9f, 0.2f, 0.2f});
  return writer.Build();
}
