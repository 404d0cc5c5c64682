// model_fuzz_seeds.cpp - writes the fuzzer's seed corpus: the show's model, a
// small tube, and small files with every chunk kind, both index forms, several
// UV maps and disc maps, odd lengths and a short FORM length; and files with
// many maps (same-named pairs, maps over shared points, maps out of point
// order, maps without values) and polygons of every size, from which the
// memory bombs of a load are a few mutations away.
#include <cstdio>
#include <string>

#include "tools/lwo_writer/grid_model.h"
#include "tools/lwo_writer/lwo_writer.h"
#include "tools/lwo_writer/show_model.h"

int main(int argc, char** argv) {
  using namespace lwo_writer;
  if (argc != 2) {
    std::fprintf(stderr, "usage: model_fuzz_seeds FOLDER\n");
    return 2;
  }
  const std::string folder = argv[1];
  int written = 0;
  auto put = [&](const char* name, const Bytes& bytes) {
    if (WriteFile(folder + "/" + name, bytes)) ++written;
  };
  const std::vector<Vec3> points = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {2, 2, 2}, {3, 3, 3}};
  const std::vector<Polygon> polygons = {{{0, 1, 2}}, {{0, 2, 3, 4}}, {{1, 2, 3, 4, 5}}, {{5, 4}, 0x21}};
  const std::vector<MapEntry> uv = {{0, 0, {0, 0}}, {1, 0, {1, 0}}, {2, 0, {1, 1}}, {2, 0, {0.5f, 0.5f}},
                                    {3, 0, {0, 1}}, {4, 0, {0.25f, 0.25f}}};
  const std::vector<MapEntry> seam = {{0, 1, {1, 0}}, {4, 1, {0.75f, 0.75f}}, {5, 2, {0.1f, 0.2f}}};

  put("show.lwo", BuildShowModelLwo());
  put("tube.lwo", BuildGridModelLwo(300));
  put("all_chunks.lwo", LwoWriter()
                            .Tags({"Default", "Other"})
                            .Layer(0, "layer")
                            .Points(points)
                            .BoundingBox({0, 0, 0}, {3, 3, 3})
                            .VertexMap("TXUV", 2, "UV", uv)
                            .Polygons("FACE", polygons)
                            .PolygonTags({0, 1, 0, 1})
                            .DiscVertexMap("TXUV", 2, "UV", seam)
                            .Surface("Default")
                            .Build());
  put("long_indices.lwo", LwoWriter()
                              .Points(points)
                              .Polygons("FACE", polygons, IndexForm::kLong)
                              .VertexMap("TXUV", 2, "UV", uv, IndexForm::kLong)
                              .DiscVertexMap("TXUV", 2, "UV", seam, IndexForm::kLong)
                              .Build());
  put("several_maps.lwo", LwoWriter()
                              .Points(points)
                              .Points(points)
                              .VertexMap("TXUV", 2, "A", uv)
                              .VertexMap("TXUV", 3, "B", {{1, 0, {0.5f, 0.5f, 1}}, {5, 0, {1, 1, 1}}})
                              .VertexMap("WGHT", 1, "W", {{0, 0, {1}}})
                              .Polygons("SUBD", polygons)
                              .Polygons("FACE", polygons)
                              .DiscVertexMap("TXUV", 2, "A", seam)
                              .DiscVertexMap("TXUV", 2, "A", {{0, 1, {0.3f, 0.3f}}})
                              .DiscVertexMap("TXUV", 2, "B", seam)
                              .DiscVertexMap("RGBA", 4, "C", {{0, 0, {1, 1, 1, 1}}})
                              .Build());
  put("odd_and_short.lwo", LwoWriter()
                               .Chunk("CLIP", Bytes(3, 7))
                               .Points(points)
                               .Polygons("BONE", polygons)
                               .Polygons("FACE", polygons)
                               .Chunk("SURF", Bytes(5, 0))
                               .BuildWithFormLength(120));
  {
    // Many same-named pairs of maps, most of them empty, over many points.
    std::vector<Vec3> many;
    for (int i = 0; i < 2000; ++i) many.push_back({float(i), 0, 0});
    LwoWriter writer;
    writer.Points(many).Polygons("FACE", {{{0, 1, 2}}, {{1999, 1000, 3, 4}}});
    for (int k = 0; k < 200; ++k) {
      const std::string name = "m" + std::to_string(k);
      std::vector<MapEntry> entries;
      if (k % 50 == 0) entries = {{1999, 0, {0.5f, 0.5f}}, {1, 1, {0.25f, 0.75f}}};
      writer.VertexMap("TXUV", 2, name, entries).DiscVertexMap("TXUV", 2, name, entries);
    }
    put("same_named_pairs.lwo", writer.Build());
  }
  {
    // Many maps over the points of many triangles: a coordinate from each.
    LwoWriter writer;
    std::vector<Polygon> triangles(200, Polygon{{0, 1, 2}});
    writer.Points(points).Polygons("FACE", triangles);
    for (int k = 0; k < 60; ++k) writer.VertexMap("TXUV", 2, "", {{0, 0, {0, 0}}, {1, 0, {1, 0}}, {2, 0, {1, 1}}});
    put("maps_over_shared_points.lwo", writer.Build());
  }
  {
    // Maps out of point order (a table by point, a sorted list), without
    // values, of one and of three values; disc maps of no values.
    std::vector<Vec3> grid;
    for (int i = 0; i < 300; ++i) grid.push_back({float(i % 17), float(i / 17), 0});
    std::vector<MapEntry> reversed, sparse, none, one, three;
    for (std::uint32_t i = 0; i < 300; ++i) reversed.push_back({299 - i, 0, {i / 300.0f, 0.5f}});
    for (std::uint32_t i = 0; i < 300; i += 37) sparse.push_back({i, 0, {0.5f, i / 300.0f}});
    for (std::uint32_t i = 0; i < 300; i += 7) {
      none.push_back({i, i % 5, {}});
      one.push_back({i, 0, {0.5f}});
      three.push_back({i, 0, {0.5f, 0.5f, 1}});
    }
    std::vector<Polygon> strip;
    for (std::uint32_t i = 0; i + 2 < 300; i += 3) strip.push_back({{i, i + 1, i + 2}});
    put("maps_out_of_order.lwo", LwoWriter()
                                     .Points(grid)
                                     .Polygons("FACE", strip)
                                     .VertexMap("TXUV", 2, "R", reversed)
                                     .VertexMap("TXUV", 2, "S", sparse)
                                     .VertexMap("TXUV", 0, "N", none)
                                     .VertexMap("TXUV", 1, "O", one)
                                     .VertexMap("TXUV", 3, "T", three)
                                     .DiscVertexMap("TXUV", 0, "R", none)
                                     .DiscVertexMap("TXUV", 2, "S", reversed)
                                     .Build());
  }
  {
    // Polygons of no, one and two vertices, and of 1023.
    std::vector<Polygon> sizes = {{{}}, {{0}}, {{0, 1}}};
    Polygon largest;
    for (std::uint32_t i = 0; i < 1023; ++i) largest.points.push_back(i % 6);
    sizes.push_back(largest);
    for (int k = 0; k < 100; ++k) sizes.push_back({{}});
    put("polygons_of_every_size.lwo",
        LwoWriter().Points(points).Polygons("FACE", sizes).VertexMap("TXUV", 2, "UV", uv).Build());
  }
  std::printf("%d seed files in %s\n", written, folder.c_str());
  return written == 10 ? 0 : 1;
}
