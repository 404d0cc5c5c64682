// Mesh assembly: faces, positions and texture coordinates from the parsed lists.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "tests/model/model_fixtures.h"
#include "tools/lwo_writer/show_model.h"

namespace {

using namespace model_fixtures;
using testing_support::TempWorkingDir;

// Turns the coordinates into pairs, which gtest can compare and print as they stand; the
// comparison is exact, with no tolerance.
std::vector<std::pair<float, float>> Coords(const MeshFace& face) {
  std::vector<std::pair<float, float>> out;
  for (const TexCoord& c : face.texCoords) out.emplace_back(c.u, c.v);
  return out;
}

// The polygons run through every vertex count from 0 to 6. Counts that form no drawable face must
// still produce one MeshFace each, in file order, so that faces[k] belongs to polygons[k].
TEST(LwoAssembly, FacesKeepEveryVertexCountAndCopyPositions) {
  TempWorkingDir dir;
  const std::vector<Polygon> polygons = {
      {{0, 1, 2}}, {{}}, {{3}}, {{4, 5}}, {{0, 1, 2, 3}}, {{0, 1, 2, 3, 4}}, {{5, 4, 3, 2, 1, 0}}};
  Loaded loaded = LoadBytes(LwoWriter().Points(Grid(6)).Polygons("FACE", polygons).Build());
  ASSERT_TRUE(loaded.model) << loaded.error;
  const auto& faces = loaded.model->faces;
  ASSERT_EQ(faces.size(), polygons.size());
  for (std::size_t k = 0; k < polygons.size(); ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(faces[k].vertexCount, static_cast<std::int32_t>(polygons[k].points.size()));
    // Fatal, because the loop below indexes positions by the polygon's own length.
    ASSERT_EQ(faces[k].positions.size(), polygons[k].points.size());
    for (std::size_t j = 0; j < polygons[k].points.size(); ++j) {
      // Each expected position is worked out from the point index alone, as (i, 2i, -i), so a
      // wrong point shows up in all three axes: polygon {4, 5} must give x 4 and then 5.
      const float i = static_cast<float>(polygons[k].points[j]);
      EXPECT_EQ(faces[k].positions[j].x, i);
      EXPECT_EQ(faces[k].positions[j].y, 2 * i);
      EXPECT_EQ(faces[k].positions[j].z, -i);
    }
    EXPECT_TRUE(faces[k].texCoords.empty());  // no UV map: none at all
  }
}

// Polygon list n takes its points from point list n, and its indices count from that list's own
// start. In the first case the faces begin with points 0 and 2 of the first list, then with index
// 1 of the second list, whose x is 11. A polygon chunk of a skipped type still uses up its place,
// which is why the SUBD case reads x = 7 from the second point list and the PTCH case, having only
// one, fails.
TEST(LwoAssembly, PolygonListsPairWithPointListsByPosition) {
  TempWorkingDir dir;
  struct Case {
    const char* name;
    Bytes file;
    std::vector<float> firstX;  // x of each face's first vertex
    bool loads;
  } cases[] = {
      {"two lists each start at their own indices",
       LwoWriter()
           .Points(Grid(3))
           .Polygons("FACE", {{{0, 1, 2}}, {{2, 1, 0}}})
           .Points({{10, 0, 0}, {11, 0, 0}, {12, 0, 0}})
           .Polygons("FACE", {{{1, 2, 0}}})
           .Build(),
       {0, 2, 11}, true},
      {"an empty list adds no face",
       LwoWriter().Points(Grid(3)).Polygons("FACE", {}).Points(Grid(3)).Polygons("FACE", {{{2, 0, 1}}}).Build(),
       {2}, true},
      {"a skipped type before faces pairs them with the second point list",
       LwoWriter()
           .Points(Grid(3))
           .Points({{7, 0, 0}})
           .Polygons("SUBD", {{{0, 1, 2}}})
           .Polygons("FACE", {{{0, 0, 0}}})
           .Build(),
       {7}, true},
      {"a skipped type before faces with one point list fails",
       LwoWriter().Points(Grid(3)).Polygons("PTCH", {{{0, 1, 2}}}).Polygons("FACE", {{{0, 1, 2}}}).Build(), {},
       false},
      {"a point index beyond its point list fails",
       LwoWriter().Points(Grid(3)).Polygons("FACE", {{{0, 1, 3}}}).Build(), {}, false},
      {"polygons of count 0 need no point list",
       LwoWriter().Polygons("FACE", {{{}}, {{}}}).Build(), {}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Loaded loaded = LoadBytes(c.file);
    // A failed load leaves the model empty and a text in error, so one check covers both the
    // loading and the failing cases.
    ASSERT_EQ(static_cast<bool>(loaded.model), c.loads) << loaded.error;
    if (!c.loads) {
      EXPECT_NE(loaded.error.find("polygon list"), std::string::npos) << loaded.error;
      continue;
    }
    std::vector<float> firstX;
    for (const MeshFace& face : loaded.model->faces) {
      // Faces of count 0 have no first vertex and are passed over; the last case therefore expects
      // an empty list although it loads.
      if (!face.positions.empty()) firstX.push_back(face.positions[0].x);
    }
    EXPECT_EQ(firstX, c.firstX);
  }
}

// One quad (0 1 2 3) and one triangle (2 3 4) over five points, with the given maps.
struct UvCase {
  const char* name;
  // Adds the case's map chunks to the writer, after the points and before the polygons.
  std::function<void(LwoWriter&)> maps;
  // Expected coordinates in vertex order, with v already flipped to 1 - v. A vertex that no map
  // holds has no placeholder, so these lists can be shorter than the face.
  std::vector<std::pair<float, float>> quad, triangle;
  // Defaults to true, so only the cases that must fail spell it out.
  bool loads = true;
};

TEST(LwoAssembly, TextureCoordinatesFromVertexAndDiscMaps) {
  // Vertex map entries carry no polygon, so that field is just set to 0.
  auto uv = [](std::uint32_t point, float u, float v) { return MapEntry{point, 0, {u, v}}; };
  auto disc = [](std::uint32_t point, std::uint32_t polygon, float u, float v) {
    return MapEntry{point, polygon, {u, v}};
  };
  // The v values are sums of powers of two, so 1 - v is exact in float and the results can be
  // compared with ==: 0.125 becomes 0.875. The u values pass through unchanged, so cases may use
  // ones such as 0.3f.
  const std::vector<MapEntry> full = {uv(0, 0, 0), uv(1, 0.25f, 0.25f), uv(2, 0.5f, 0.5f),
                                      uv(3, 0.75f, 1), uv(4, 1, 0.125f)};
  UvCase cases[] = {
      {"one full map: v flipped, one per vertex",
       [&](LwoWriter& w) { w.VertexMap("TXUV", 2, "UV", full); },
       {{0, 1}, {0.25f, 0.75f}, {0.5f, 0.5f}, {0.75f, 0}},
       {{0.5f, 0.5f}, {0.75f, 0}, {1, 0.875f}}},
      {"a point listed twice takes its first entry",
       [&](LwoWriter& w) {
         // The second entry for point 2 must never surface. Points 0, 1 and 3 are in no entry, so
         // the quad gets one coordinate and the triangle two, from points 2 and 4.
         w.VertexMap("TXUV", 2, "UV", {uv(2, 0.5f, 0.5f), uv(2, 0.9f, 0.9f), uv(4, 0, 0)});
       },
       {{0.5f, 0.5f}},
       {{0.5f, 0.5f}, {0, 1}}},
      {"a disc map overrides for one polygon only",
       [&](LwoWriter& w) {
         // The entry names point 2 in polygon 1, the triangle. The quad shares that point but is
         // polygon 0, so it keeps (0.5, 0.5) while the triangle gets (0.125, 1).
         w.VertexMap("TXUV", 2, "UV", full).DiscVertexMap("TXUV", 2, "UV", {disc(2, 1, 0.125f, 0)});
       },
       {{0, 1}, {0.25f, 0.75f}, {0.5f, 0.5f}, {0.75f, 0}},
       {{0.125f, 1}, {0.75f, 0}, {1, 0.875f}}},
      {"a disc map of another name is never used",
       [&](LwoWriter& w) {
         w.VertexMap("TXUV", 2, "UV", full).DiscVertexMap("TXUV", 2, "UV2", {disc(2, 1, 0.125f, 0)});
       },
       {{0, 1}, {0.25f, 0.75f}, {0.5f, 0.5f}, {0.75f, 0}},
       {{0.5f, 0.5f}, {0.75f, 0}, {1, 0.875f}}},
      {"a disc map without any vertex map is not consulted",
       [&](LwoWriter& w) { w.DiscVertexMap("TXUV", 2, "UV", {disc(2, 1, 0.125f, 0)}); }, {}, {}},
      {"a disc entry for a point the vertex map lacks is added for that vertex",
       [&](LwoWriter& w) {
         // The added coordinate takes its place in vertex order, between those of points 2 and 4,
         // rather than at the end. The quad also uses point 3, but as polygon 0 it gets nothing
         // from this entry.
         w.VertexMap("TXUV", 2, "UV", {uv(2, 0.5f, 0.5f), uv(4, 1, 0)})
             .DiscVertexMap("TXUV", 2, "UV", {disc(3, 1, 0.25f, 0.25f)});
       },
       {{0.5f, 0.5f}},
       {{0.5f, 0.5f}, {0.25f, 0.75f}, {1, 1}}},
      {"of several same-named disc maps the last match decides",
       [&](LwoWriter& w) {
         // Two rules meet here: within one disc map the first match counts, and across maps a
         // later match replaces an earlier one. For point 3 of polygon 0 the first map yields 0.1,
         // not 0.9, and the third map then replaces it with 0.2. The second map has no entry for
         // that point and changes only point 0.
         w.VertexMap("TXUV", 2, "UV", full)
             .DiscVertexMap("TXUV", 2, "UV", {disc(3, 0, 0.1f, 0), disc(3, 0, 0.9f, 0)})
             .DiscVertexMap("TXUV", 2, "UV", {disc(0, 0, 0.3f, 0)})
             .DiscVertexMap("TXUV", 2, "UV", {disc(3, 0, 0.2f, 0)});
       },
       {{0.3f, 1}, {0.25f, 0.75f}, {0.5f, 0.5f}, {0.2f, 1}},
       {{0.5f, 0.5f}, {0.75f, 0}, {1, 0.875f}}},
      {"a disc entry for polygon 0 applies to the first polygon only",
       [&](LwoWriter& w) {
         w.VertexMap("TXUV", 2, "UV", full).DiscVertexMap("TXUV", 2, "UV", {disc(0, 0, 0.5f, 0.5f)});
       },
       {{0.5f, 0.5f}, {0.25f, 0.75f}, {0.5f, 0.5f}, {0.75f, 0}},
       {{0.5f, 0.5f}, {0.75f, 0}, {1, 0.875f}}},
      {"two maps give two coordinates per vertex they both hold, in map order",
       [&](LwoWriter& w) {
         // Coordinates are grouped by vertex and then by map: point 2 gives A's (0.5, 0.5) and B's
         // (0, 1) before point 4 adds B's (1, 0).
         w.VertexMap("TXUV", 2, "A", {uv(2, 0.5f, 0.5f)}).VertexMap("TXUV", 2, "B", {uv(2, 0, 0), uv(4, 1, 1)});
       },
       {{0.5f, 0.5f}, {0, 1}},
       {{0.5f, 0.5f}, {0, 1}, {1, 0}}},
      {"extra values beyond u and v are ignored",
       [&](LwoWriter& w) { w.VertexMap("TXUV", 3, "UV", {{2, 0, {0.5f, 0.25f, 9}}}); },
       {{0.5f, 0.75f}},
       {{0.5f, 0.75f}}},
      {"a matched entry of one value fails the load",
       [&](LwoWriter& w) { w.VertexMap("TXUV", 1, "UV", {{2, 0, {0.5f}}}); }, {}, {}, false},
      {"an unmatched entry of one value is never read",
       [&](LwoWriter& w) { w.VertexMap("TXUV", 1, "UV", {{9, 0, {0.5f}}}); }, {}, {}},
      {"a matched disc entry of one value fails even under a later disc map",
       [&](LwoWriter& w) {
         // Every matched entry is read when it is met, so the one-value entry for point 4 of
         // polygon 1 fails the load even though the next disc map would have replaced its result.
         w.VertexMap("TXUV", 2, "UV", full)
             .DiscVertexMap("TXUV", 1, "UV", {{4, 1, {0.5f}}})
             .DiscVertexMap("TXUV", 2, "UV", {disc(4, 1, 0, 0)});
       },
       {}, {}, false},
  };
  for (const UvCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets a directory of its own, so no file from an earlier case can be picked up.
    TempWorkingDir dir;
    LwoWriter writer;
    writer.Points(Grid(5));
    c.maps(writer);
    writer.Polygons("FACE", {{{0, 1, 2, 3}}, {{2, 3, 4}}});
    Loaded loaded = LoadBytes(writer.Build());
    ASSERT_EQ(static_cast<bool>(loaded.model), c.loads) << loaded.error;
    if (!c.loads) {
      // The text must point to the map entry, which tells this failure from a bad point index,
      // reported with "polygon list" above.
      EXPECT_NE(loaded.error.find("UV map entry"), std::string::npos) << loaded.error;
      continue;
    }
    // Fatal, since both faces are indexed next.
    ASSERT_EQ(loaded.model->faces.size(), 2u);
    EXPECT_EQ(Coords(loaded.model->faces[0]), c.quad);
    EXPECT_EQ(Coords(loaded.model->faces[1]), c.triangle);
  }
}

TEST(LwoAssembly, TheShowsOwnModelLoads) {
  TempWorkingDir dir;
  Loaded loaded = LoadBytes(BuildShowModelLwo());
  ASSERT_TRUE(loaded.model) << loaded.error;
  int triangles = 0, quads = 0;
  // Start values beyond any coordinate expected here, so the first point replaces both. The range
  // is taken over x, y and z together, so hi - lo bounds the model's extent along every axis at
  // once.
  float lo = 1e9f, hi = -1e9f;
  for (const MeshFace& face : loaded.model->faces) {
    triangles += face.vertexCount == 3;
    quads += face.vertexCount == 4;
    // One TXUV map over every point: exactly one coordinate per vertex.
    EXPECT_EQ(face.texCoords.size(), face.positions.size());
    for (const Point3& p : face.positions) {
      lo = std::min({lo, p.x, p.y, p.z});
      hi = std::max({hi, p.x, p.y, p.z});
    }
  }
  EXPECT_GT(triangles, 0);
  EXPECT_GT(quads, 0);
  EXPECT_GE(triangles + quads, 50);  // a cut gem of some 80 facets
  EXPECT_LE(triangles + quads, 1500);
  // Holds only if no face has another vertex count; such faces are assembled but Draw leaves them
  // out.
  EXPECT_EQ(static_cast<std::size_t>(triangles + quads), loaded.model->faces.size());
  EXPECT_LE(hi - lo, 2.0f);
  EXPECT_GE(hi - lo, 1.0f);
  EXPECT_EQ(loaded.model->parser.discVertexMaps.size(), 1u);
  EXPECT_FALSE(loaded.model->parser.discVertexMaps[0].entries.empty());
  // Two separate builds must agree byte for byte.
  EXPECT_EQ(BuildShowModelLwo(), BuildShowModelLwo());  // deterministic
}

}  // namespace
