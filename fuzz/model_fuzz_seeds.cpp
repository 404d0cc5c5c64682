// model_fuzz_seeds.cpp - writes the fuzzer's seed corpus: the show's model, a
// small tube, and small files with every chunk kind, both index forms, several
// UV maps and disc maps, odd lengths and a short FORM length.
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
  std::printf("%d seed files in %s\n", written, folder.c_str());
  return written == 6 ? 0 : 1;
}
