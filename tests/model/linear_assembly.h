// linear_assembly.h - mesh assembly done the plain way, for comparison with the
// model's indexed one: for every vertex every vertex map's entries are searched
// from the start for the first match, and for each map every same-named disc
// map likewise. Every element is read with at(); a read outside its list
// throws std::out_of_range. Quadratic: for small models only.
#pragma once

#include <vector>

#include "model/lwo_model.h"

namespace linear_assembly {

// `perVertex`, when given, receives for each face the number of coordinates
// each of its vertices got.
inline std::vector<MeshFace> Assemble(const LwoParser& parser, std::vector<std::vector<int>>* perVertex = nullptr) {
  std::vector<MeshFace> faces;
  for (std::size_t q = 0; q < parser.polygonLists.size(); ++q) {
    const PolygonList& list = parser.polygonLists.at(q);
    std::uint32_t cursor = 0;
    for (std::uint32_t p = 0; p < list.counts.size(); ++p) {
      MeshFace face;
      std::vector<int> got;
      face.vertexCount = static_cast<std::int16_t>(list.counts.at(p));
      for (std::uint32_t v = 0; cursor < list.indices.size() && v < static_cast<std::uint32_t>(face.vertexCount);
           ++v, ++cursor) {
        const std::int32_t i = list.indices.at(cursor);
        face.positions.push_back(parser.pointLists.at(q).points.at(static_cast<std::size_t>(i)));
        const std::size_t before = face.texCoords.size();
        for (const VertexMap& map : parser.vertexMaps) {
          bool received = false;
          for (const VertexMapEntry& entry : map.entries) {
            if (entry.pointIndex == i) {
              face.texCoords.push_back({entry.values.at(0), 1.0f - entry.values.at(1)});
              received = true;
              break;
            }
          }
          for (const DiscVertexMap& disc : parser.discVertexMaps) {
            if (disc.name != map.name) continue;
            for (const VertexMapEntry& entry : disc.entries) {
              if (entry.pointIndex == i && entry.polygonIndex == static_cast<std::int32_t>(p)) {
                const TexCoord coord = {entry.values.at(0), 1.0f - entry.values.at(1)};
                if (received) {
                  face.texCoords.back() = coord;
                } else {
                  face.texCoords.push_back(coord);
                  received = true;
                }
                break;
              }
            }
          }
        }
        got.push_back(static_cast<int>(face.texCoords.size() - before));
      }
      faces.push_back(face);
      if (perVertex != nullptr) perVertex->push_back(got);
    }
  }
  return faces;
}

// What Draw is given for faces whose coordinates do not pair one to one with
// their vertices, worked out from the plain assembly: the faces of 3 or 4
// vertices with coordinates where some vertex got other than one, and for
// each of their vertices the position of its first coordinate, or -1.
inline void DrawRule(const std::vector<MeshFace>& faces, const std::vector<std::vector<int>>& perVertex,
                     std::vector<std::uint32_t>* byRule, std::vector<std::int32_t>* coords) {
  for (std::size_t k = 0; k < faces.size(); ++k) {
    const MeshFace& face = faces[k];
    if ((face.vertexCount != 3 && face.vertexCount != 4) || face.texCoords.empty()) continue;
    const std::vector<int>& got = perVertex[k];
    bool paired = true;
    for (int n : got) paired = paired && n == 1;
    if (paired) continue;
    byRule->push_back(static_cast<std::uint32_t>(k));
    std::int32_t at = 0;
    for (int j = 0; j < face.vertexCount; ++j) {
      const int n = j < static_cast<int>(got.size()) ? got[static_cast<std::size_t>(j)] : 0;
      coords->push_back(n > 0 ? at : -1);
      at += n;
    }
  }
}

}  // namespace linear_assembly
