// The indexed UV look-ups of the assembly give exactly what the plain
// first-match linear searches give, on generated models full of duplicates,
// missing points and same-named disc maps, and fail exactly where they fail.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>

#include "tests/model/linear_assembly.h"
#include "tests/model/model_fixtures.h"
#include "tools/lwo_writer/grid_model.h"

namespace {

using namespace model_fixtures;
using testing_support::TempWorkingDir;

bool SameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

void ExpectSameFaces(const std::vector<MeshFace>& indexed, const std::vector<MeshFace>& linear) {
  ASSERT_EQ(indexed.size(), linear.size());
  for (std::size_t f = 0; f < indexed.size(); ++f) {
    const MeshFace& a = indexed[f];
    const MeshFace& b = linear[f];
    ASSERT_EQ(a.vertexCount, b.vertexCount) << f;
    ASSERT_EQ(a.positions.size(), b.positions.size()) << f;
    for (std::size_t j = 0; j < a.positions.size(); ++j) {
      ASSERT_TRUE(SameBits(a.positions[j].x, b.positions[j].x) && SameBits(a.positions[j].y, b.positions[j].y) &&
                  SameBits(a.positions[j].z, b.positions[j].z))
          << f << "/" << j;
    }
    ASSERT_EQ(a.texCoords.size(), b.texCoords.size()) << "face " << f;
    for (std::size_t j = 0; j < a.texCoords.size(); ++j) {
      ASSERT_TRUE(SameBits(a.texCoords[j].u, b.texCoords[j].u) && SameBits(a.texCoords[j].v, b.texCoords[j].v))
          << "face " << f << " coordinate " << j;
    }
  }
}

// Parses `file` as the program does and assembles it both ways. Returns
// whether the load succeeded; both ways must agree on that.
bool CompareBothWays(const Bytes& file) {
  EXPECT_TRUE(lwo_writer::WriteFile("base.lwo", LwoWriter().Build()));
  EXPECT_TRUE(lwo_writer::WriteFile("m.lwo", file));
  testing::internal::CaptureStdout();
  LwoModel model("base.lwo");
  model.faces.clear();
  bool parsed = true;
  try {
    model.LoadObject("m.lwo");
  } catch (const std::out_of_range&) {
    parsed = false;
  }
  testing::internal::GetCapturedStdout();
  if (!parsed) return false;
  std::vector<MeshFace> linear;
  std::vector<std::vector<int>> perVertex;
  bool linearOk = true;
  try {
    linear = linear_assembly::Assemble(model.parser, &perVertex);
  } catch (const std::out_of_range&) {
    linearOk = false;
  }
  bool indexedOk = true;
  try {
    model.AssembleFaces();
  } catch (const std::out_of_range&) {
    indexedOk = false;
  }
  EXPECT_EQ(indexedOk, linearOk);
  if (indexedOk && linearOk) {
    ExpectSameFaces(model.faces, linear);
    // And what Draw is given for faces that do not pair one to one.
    std::vector<std::uint32_t> byRule;
    std::vector<std::int32_t> coords;
    linear_assembly::DrawRule(linear, perVertex, &byRule, &coords);
    EXPECT_EQ(model.drawByRule, byRule);
    EXPECT_EQ(model.drawCoords, coords);
  }
  return indexedOk && linearOk;
}

// A random model: point lists, polygon lists (some of types not read), vertex
// maps and disc maps sharing a few names, with repeated entries, entries for
// points that do not exist, and now and then an entry of fewer than two values.
Bytes RandomModel(std::mt19937& random, bool allowShortEntries) {
  auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  const char* names[] = {"UV", "UV2", "Seam", ""};
  LwoWriter writer;
  const int layers = 1 + pick(3);
  std::vector<int> pointsPerList;
  for (int layer = 0; layer < layers; ++layer) {
    const int points = 4 + pick(40);
    pointsPerList.push_back(points);
    std::vector<Vec3> list;
    for (int i = 0; i < points; ++i) list.push_back({float(pick(100)) / 7, float(layer), float(i)});
    writer.Points(list);
  }
  const int smallest = *std::min_element(pointsPerList.begin(), pointsPerList.end());
  int maxPolygons = 1;
  for (int layer = 0; layer < layers; ++layer) {
    std::vector<Polygon> polygons;
    const int count = pick(30);
    for (int k = 0; k < count; ++k) {
      Polygon polygon;
      const int corners = pick(8) == 0 ? pick(7) : 3 + pick(2);
      for (int c = 0; c < corners; ++c) polygon.points.push_back(static_cast<std::uint32_t>(pick(pointsPerList[layer])));
      polygons.push_back(polygon);
    }
    maxPolygons = std::max(maxPolygons, count);
    writer.Polygons(pick(6) == 0 ? "SUBD" : "FACE", polygons,
                    pick(2) ? lwo_writer::IndexForm::kLong : lwo_writer::IndexForm::kShortWhenPossible);
    if (pick(5) == 0) break;  // later point lists without polygon lists
  }
  auto values = [&](bool shortAllowed) {
    if (shortAllowed && pick(40) == 0) return std::vector<float>{0.5f};
    std::vector<float> v = {float(pick(1000)) / 999, float(pick(1000)) / 999};
    if (pick(4) == 0) v.push_back(7);
    return v;
  };
  const int maps = pick(4);
  for (int m = 0; m < maps; ++m) {
    std::vector<MapEntry> entries;
    const int count = pick(2 * smallest + 10);
    for (int e = 0; e < count; ++e) {
      entries.push_back({static_cast<std::uint32_t>(pick(smallest + 5)), 0, values(allowShortEntries)});
    }
    std::uint16_t dimension = 2;
    for (const MapEntry& entry : entries) dimension = static_cast<std::uint16_t>(entry.values.size());
    // A map's entries all have its dimension.
    for (MapEntry& entry : entries) entry.values.resize(dimension, 0.25f);
    writer.VertexMap("TXUV", dimension, names[pick(3)], entries);
    if (pick(3) == 0) writer.VertexMap("WGHT", 1, "w", {{0, 0, {1}}});
  }
  const int discs = pick(5);
  for (int d = 0; d < discs; ++d) {
    std::vector<MapEntry> entries;
    const int count = pick(3 * smallest);
    for (int e = 0; e < count; ++e) {
      entries.push_back({static_cast<std::uint32_t>(pick(smallest + 2)),
                         static_cast<std::uint32_t>(pick(maxPolygons + 2)), values(false)});
    }
    // Repeat some keys within the same disc map with other values.
    for (int e = 0; e < count / 3; ++e) {
      MapEntry again = entries[static_cast<std::size_t>(pick(count))];
      again.values = values(false);
      entries.push_back(again);
    }
    const std::uint16_t dimension = allowShortEntries && pick(10) == 0 ? 1 : 2;
    for (MapEntry& entry : entries) entry.values.resize(dimension);
    writer.DiscVertexMap("TXUV", dimension, names[pick(4)], entries);
  }
  return writer.Build();
}

TEST(LwoAssemblyIdentity, IndexedLookupsEqualLinearSearchesOnRandomModels) {
  TempWorkingDir dir;
  std::mt19937 random(20240611);
  int loaded = 0, failed = 0;
  for (int round = 0; round < 1500; ++round) {
    SCOPED_TRACE(round);
    const bool shortEntries = round % 3 == 0;
    if (CompareBothWays(RandomModel(random, shortEntries))) {
      ++loaded;
    } else {
      ++failed;
    }
    if (HasFatalFailure()) return;
  }
  // The generator must exercise both outcomes for the comparison to mean anything.
  EXPECT_GT(loaded, 500);
  EXPECT_GT(failed, 20);
}

TEST(LwoAssemblyIdentity, IndexedLookupsEqualLinearSearchesOnATube) {
  TempWorkingDir dir;
  EXPECT_TRUE(CompareBothWays(BuildGridModelLwo(4000)));
}

}  // namespace
