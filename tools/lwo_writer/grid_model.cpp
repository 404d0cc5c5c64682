// grid_model.cpp - the generated tube models (see grid_model.h).
#include "tools/lwo_writer/grid_model.h"

#include <cmath>

#include "tools/lwo_writer/lwo_writer.h"

// Builds a tube by choosing a grid size, laying out rings of points with their texture
// coordinates, joining neighbouring rings with pairs of triangles and passing it all to LwoWriter.
// Points are stored ring by ring, so a point's index is row * columns + column, and the triangles
// rely on that order. The last column joins back to column 0 instead of a duplicate column, and
// the seam list gives those corners u = 1.
std::vector<std::uint8_t> BuildGridModelLwo(std::uint32_t triangles) {
  using namespace lwo_writer;
  // Columns around, rows along: 2 * columns * (rows - 1) triangles.
  std::uint32_t columns = 8;
  while (2ull * columns * columns < triangles) columns *= 2;
  columns = columns < 1000 ? columns : 1000;
  const std::uint32_t bands = (triangles + 2 * columns - 1) / (2 * columns);
  const std::uint32_t rows = bands + 1;

  std::vector<Vec3> points;
  std::vector<MapEntry> uv;
  points.reserve(std::size_t{columns} * rows);
  uv.reserve(points.capacity());
  for (std::uint32_t r = 0; r < rows; ++r) {
    for (std::uint32_t c = 0; c < columns; ++c) {
      const double angle = 6.283185307179586 * c / columns;
      const auto index = static_cast<std::uint32_t>(points.size());
      points.push_back({static_cast<float>(std::cos(angle)), static_cast<float>(2.0 * r / bands - 1.0),
                        static_cast<float>(std::sin(angle))});
      uv.push_back({index, 0, {static_cast<float>(c) / columns, static_cast<float>(r) / bands}});
    }
  }
  std::vector<Polygon> polygons;
  std::vector<MapEntry> seam;
  polygons.reserve(std::size_t{2} * columns * bands);
  for (std::uint32_t r = 0; r < bands; ++r) {
    for (std::uint32_t c = 0; c < columns; ++c) {
      const std::uint32_t next = (c + 1) % columns;
      const std::uint32_t a = r * columns + c, b = r * columns + next;
      const std::uint32_t d = (r + 1) * columns + c, e = (r + 1) * columns + next;
      const auto first = static_cast<std::uint32_t>(polygons.size());
      polygons.push_back({{a, b, e}, 0});
      polygons.push_back({{a, e, d}, 0});
      if (next == 0) {  // the wrap: column 0 stands for u = 1 in these two triangles
        seam.push_back({b, first, {1.0f, static_cast<float>(r) / bands}});
        seam.push_back({e, first, {1.0f, static_cast<float>(r + 1) / bands}});
        // The second triangle touches column 0 only at e, so it needs one entry where the first
        // needs two.
        seam.push_back({e, first + 1, {1.0f, static_cast<float>(r + 1) / bands}});
      }
    }
  }
  LwoWriter writer;
  writer.Tags({"Tube"})
      .Layer(0, "tube")
      .Points(points)
      .VertexMap("TXUV", 2, "UVMap", uv)
      .Polygons("FACE", polygons)
      .DiscVertexMap("TXUV", 2, "UVMap", seam)
      .Surface("Tube");
  return writer.Build();
}
