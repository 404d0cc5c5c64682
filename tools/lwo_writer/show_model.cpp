// show_model.cpp - the gem of "data/1.lwo" (see show_model.h).
//
// Five rings of points around the y axis, with the girdle's radius 1 before
// scaling: the table's octagon, the crown's eight star points between its
// corners, the girdle's sixteen points at its top and again at its bottom,
// the pavilion's eight points, then the culet. The proportions are those of
// a brilliant with a somewhat taller crown, so the profile reads at a
// distance. Each facet's texture coordinates are its own corners laid flat
// (projected on the facet's plane) and fitted into its square of the texture.
#include "tools/lwo_writer/show_model.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <tuple>

namespace {

using lwo_writer::MapEntry;
using lwo_writer::Polygon;
using lwo_writer::Vec3;

constexpr double kPi = 3.14159265358979323846;
constexpr int kFold = 8;

constexpr double kTableRadius = 0.5, kTableHeight = 0.43;
constexpr double kStarRadius = 0.8, kStarHeight = 0.19;
constexpr double kGirdleTop = 0.03, kGirdleBottom = -0.03;
constexpr double kPavilionRadius = 0.45, kPavilionHeight = -0.5;
constexpr double kCuletHeight = -0.89;

constexpr int kCellPixels = 64;  // of the 512 x 512 texture
constexpr double kCellMargin = 7;  // pixels kept clear round a facet's shape

struct P3 {
  double x, y, z;
};
P3 operator-(P3 a, P3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
double Dot(P3 a, P3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
P3 Cross(P3 a, P3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
P3 Normalised(P3 a) {
  const double length = std::sqrt(Dot(a, a));
  return {a.x / length, a.y / length, a.z / length};
}

// A point at `degrees` round the y axis; `index` of `count` on its ring, taken
// round so that the same point always comes out of the same arithmetic.
P3 OnRing(double radius, double height, int index, int count, double offsetDegrees = 0) {
  const int k = ((index % count) + count) % count;
  const double a = (360.0 * k / count + offsetDegrees) * kPi / 180.0;
  return {radius * std::cos(a), height, radius * std::sin(a)};
}

P3 Table(int k) { return OnRing(kTableRadius, kTableHeight, k, kFold); }
P3 Star(int k) { return OnRing(kStarRadius, kStarHeight, k, kFold, 180.0 / kFold); }
P3 GirdleTop(int j) { return OnRing(1.0, kGirdleTop, j, 2 * kFold); }
P3 GirdleBottom(int j) { return OnRing(1.0, kGirdleBottom, j, 2 * kFold); }
P3 Pavilion(int k) { return OnRing(kPavilionRadius, kPavilionHeight, k, kFold); }
const P3 kCulet = {0, kCuletHeight, 0};

// The facet's normal (Newell's), turned to point out of the gem.
P3 OutwardNormal(const std::vector<P3>& corners) {
  P3 n{0, 0, 0}, centre{0, 0, 0};
  for (std::size_t i = 0; i < corners.size(); ++i) {
    const P3 a = corners[i], b = corners[(i + 1) % corners.size()];
    n = {n.x + (a.y - b.y) * (a.z + b.z), n.y + (a.z - b.z) * (a.x + b.x), n.z + (a.x - b.x) * (a.y + b.y)};
    centre = {centre.x + a.x, centre.y + a.y, centre.z + a.z};
  }
  n = Normalised(n);
  const double count = static_cast<double>(corners.size());
  const P3 inside{0, (kTableHeight + kCuletHeight) / 2, 0};
  const P3 out = P3{centre.x / count, centre.y / count, centre.z / count} - inside;
  return Dot(n, out) < 0 ? P3{-n.x, -n.y, -n.z} : n;
}

// How much light a facet catches: the crown and table from a light above,
// left and in front; the pavilion, seen through the stone, from one below and
// to the right; a little of each facet's own, so that neighbours differ.
float LightOf(P3 normal, bool pavilion, int index) {
  const P3 above = Normalised({-0.35, 0.8, 0.5});
  const P3 below = Normalised({0.45, -0.5, 0.75});
  const double d = Dot(normal, pavilion ? below : above);
  const double own = ((index * 37 + 11) % 17) / 16.0 - 0.5;  // -0.5 .. 0.5, fixed per facet
  const double light = (pavilion ? 0.2 + 0.55 * std::max(0.0, d) : 0.12 + 0.88 * std::pow(std::max(0.0, d), 1.4)) +
                       0.12 * own;
  return static_cast<float>(std::clamp(light, 0.0, 1.0));
}

struct FacetBuilder {
  std::vector<GemFacet> facets;
  int nextCell = 0;

  // A facet with a square of its own, or (cell >= 0) sharing that one.
  int Add(const std::vector<P3>& corners, bool pavilion, float light = -1, int cell = -1) {
    GemFacet f;
    if (cell < 0) cell = nextCell++;
    f.cellX = cell % kGemCells;
    f.cellY = cell / kGemCells;
    const P3 n = OutwardNormal(corners);
    f.light = light >= 0 ? light : LightOf(n, pavilion, static_cast<int>(facets.size()));

    // Lay the corners flat: axes along the first edge and across it.
    const P3 e1 = Normalised(corners[1] - corners[0]);
    const P3 e2 = Cross(n, e1);
    std::vector<std::array<double, 2>> flat;
    double lo[2] = {1e9, 1e9}, hi[2] = {-1e9, -1e9};
    for (const P3& p : corners) {
      const std::array<double, 2> q = {Dot(p - corners[0], e1), Dot(p - corners[0], e2)};
      for (int i = 0; i < 2; ++i) {
        lo[i] = std::min(lo[i], q[i]);
        hi[i] = std::max(hi[i], q[i]);
      }
      flat.push_back(q);
    }
    const double scale = (kCellPixels - 2 * kCellMargin) / std::max(hi[0] - lo[0], hi[1] - lo[1]);
    const double texture = kCellPixels * kGemCells;
    for (std::size_t i = 0; i < corners.size(); ++i) {
      const double x = f.cellX * kCellPixels + kCellPixels / 2.0 + (flat[i][0] - (lo[0] + hi[0]) / 2) * scale;
      const double y = f.cellY * kCellPixels + kCellPixels / 2.0 - (flat[i][1] - (lo[1] + hi[1]) / 2) * scale;
      f.uv.push_back({static_cast<float>(x / texture), static_cast<float>(1.0 - y / texture)});
      f.corners.push_back({static_cast<float>(corners[i].x), static_cast<float>(corners[i].y),
                           static_cast<float>(corners[i].z)});
    }
    facets.push_back(f);
    return cell;
  }
};

bool Neighbours(const GemFacet& a, const GemFacet& b) {
  int shared = 0;
  for (const Vec3& p : a.corners) {
    for (const Vec3& q : b.corners) shared += p.x == q.x && p.y == q.y && p.z == q.z;
  }
  return shared >= 2;
}

// Facets that meet along an edge must not look alike, or the edge vanishes:
// in drawing order, each facet whose light is within 0.12 of a neighbour's
// already settled is lightened or darkened by a step until it stands apart
// (or as far apart as the steps allow). Facets that share a square keep theirs.
void SetNeighboursApart(std::vector<GemFacet>& facets) {
  constexpr float kApart = 0.12f;
  for (std::size_t i = 0; i < facets.size(); ++i) {
    std::vector<float> settled;
    bool sharesSquare = false;
    for (std::size_t j = 0; j < facets.size(); ++j) {
      if (j == i) continue;
      const bool sameSquare = facets[j].cellX == facets[i].cellX && facets[j].cellY == facets[i].cellY;
      sharesSquare = sharesSquare || sameSquare;
      if (j < i && !sameSquare && Neighbours(facets[i], facets[j])) settled.push_back(facets[j].light);
    }
    if (sharesSquare || settled.empty()) continue;
    float best = facets[i].light, bestDistance = -1;
    for (float step : {0.0f, 0.15f, -0.15f, 0.3f, -0.3f, 0.45f, -0.45f}) {
      const float candidate = std::clamp(facets[i].light + step, 0.05f, 1.0f);
      float distance = 1e9f;
      for (float other : settled) distance = std::min(distance, std::fabs(candidate - other));
      if (distance > bestDistance + 1e-6f) {
        best = candidate;
        bestDistance = distance;
      }
      if (distance >= kApart) break;
    }
    facets[i].light = best;
  }
}

std::vector<GemFacet> MakeFacets() {
  FacetBuilder b;
  // Pavilion: the lower girdle facets in pairs about each pavilion point,
  // then the main facets from the girdle down to the culet.
  for (int k = 0; k < kFold; ++k) {
    b.Add({GirdleBottom(2 * k), GirdleBottom(2 * k + 1), Pavilion(k)}, true);
    b.Add({GirdleBottom(2 * k + 1), GirdleBottom(2 * k + 2), Pavilion(k + 1)}, true);
  }
  for (int k = 0; k < kFold; ++k) b.Add({GirdleBottom(2 * k + 1), Pavilion(k + 1), kCulet, Pavilion(k)}, true);
  // The girdle: a thin band, all in one dark square.
  int girdle = -1;
  for (int j = 0; j < 2 * kFold; ++j) {
    girdle = b.Add({GirdleTop(j), GirdleTop(j + 1), GirdleBottom(j + 1), GirdleBottom(j)}, false, 0.1f, girdle);
  }
  // Crown: upper girdle facets, kites, stars.
  for (int k = 0; k < kFold; ++k) {
    b.Add({GirdleTop(2 * k), GirdleTop(2 * k + 1), Star(k)}, false);
    b.Add({GirdleTop(2 * k + 1), GirdleTop(2 * k + 2), Star(k)}, false);
  }
  for (int k = 0; k < kFold; ++k) b.Add({Table(k), Star(k), GirdleTop(2 * k), Star(k - 1)}, false);
  for (int k = 0; k < kFold; ++k) b.Add({Table(k), Table(k + 1), Star(k)}, false);
  // The table, last: drawn over whatever lies behind it.
  std::vector<P3> table;
  for (int k = 0; k < kFold; ++k) table.push_back(Table(k));
  b.Add(table, false);
  SetNeighboursApart(b.facets);
  return b.facets;
}

}  // namespace

const std::vector<GemFacet>& ShowModelFacets() {
  static const std::vector<GemFacet> facets = MakeFacets();
  return facets;
}

std::vector<std::uint8_t> BuildShowModelLwo() {
  const std::vector<GemFacet>& facets = ShowModelFacets();

  // Centre on the origin and scale to 1.8 units across.
  Vec3 lo = facets[0].corners[0], hi = lo;
  for (const GemFacet& f : facets) {
    for (const Vec3& p : f.corners) {
      lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
      hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
    }
  }
  const float scale = 1.8f / std::max({hi.x - lo.x, hi.y - lo.y, hi.z - lo.z});
  const Vec3 centre = {(lo.x + hi.x) / 2, (lo.y + hi.y) / 2, (lo.z + hi.z) / 2};
  auto placed = [&](Vec3 p) {
    return Vec3{(p.x - centre.x) * scale, (p.y - centre.y) * scale, (p.z - centre.z) * scale};
  };

  std::vector<Vec3> points;
  std::map<std::tuple<float, float, float>, std::uint32_t> pointIndex;
  auto pointOf = [&](Vec3 p) {
    const auto key = std::make_tuple(p.x, p.y, p.z);
    auto it = pointIndex.find(key);
    if (it != pointIndex.end()) return it->second;
    const auto index = static_cast<std::uint32_t>(points.size());
    points.push_back(placed(p));
    pointIndex.emplace(key, index);
    return index;
  };

  std::vector<Polygon> polygons;
  std::vector<MapEntry> uv, seams;
  std::vector<std::array<float, 2>> pointUv;  // the map's coordinate of each point, once given
  std::vector<bool> mapped;
  auto addPolygon = [&](const std::vector<Vec3>& corners, const std::vector<std::array<float, 2>>& coords) {
    const auto polygon = static_cast<std::uint32_t>(polygons.size());
    Polygon out;
    for (std::size_t i = 0; i < corners.size(); ++i) {
      const std::uint32_t point = pointOf(corners[i]);
      out.points.push_back(point);
      if (mapped.size() <= point) {
        mapped.resize(point + 1, false);
        pointUv.resize(point + 1);
      }
      if (!mapped[point]) {
        mapped[point] = true;
        pointUv[point] = coords[i];
        uv.push_back({point, 0, {coords[i][0], coords[i][1]}});
      } else if (pointUv[point] != coords[i]) {
        seams.push_back({point, polygon, {coords[i][0], coords[i][1]}});
      }
    }
    polygons.push_back(std::move(out));
  };

  for (const GemFacet& f : facets) {
    if (f.corners.size() <= 4) {
      addPolygon(f.corners, f.uv);
      continue;
    }
    // A larger facet (the table) is a fan of triangles round its middle.
    Vec3 middle{0, 0, 0};
    std::array<float, 2> middleUv{0, 0};
    const float n = static_cast<float>(f.corners.size());
    for (std::size_t i = 0; i < f.corners.size(); ++i) {
      middle = {middle.x + f.corners[i].x / n, middle.y + f.corners[i].y / n, middle.z + f.corners[i].z / n};
      middleUv = {middleUv[0] + f.uv[i][0] / n, middleUv[1] + f.uv[i][1] / n};
    }
    for (std::size_t i = 0; i < f.corners.size(); ++i) {
      const std::size_t next = (i + 1) % f.corners.size();
      addPolygon({middle, f.corners[i], f.corners[next]}, {middleUv, f.uv[i], f.uv[next]});
    }
  }

  Vec3 boxLo = placed(lo), boxHi = placed(hi);
  lwo_writer::LwoWriter writer;
  writer.Tags({"Gem"})
      .Layer(0, "gem")
      .Points(points)
      .BoundingBox(boxLo, boxHi)
      .VertexMap("TXUV", 2, "UVMap", uv)
      .Polygons("FACE", polygons)
      .PolygonTags(std::vector<std::uint16_t>(polygons.size(), 0))
      .DiscVertexMap("TXUV", 2, "UVMap", seams)
      .Surface("Gem", {0.8f, 0.05f, 0.12f});
  return writer.Build();
}
