// linear_assembly.h - mesh assembly done the plain way, for comparison with the
// model's indexed one: for every vertex every vertex map's entries are searched
// from the start for the first match, and for each map every same-named disc
// map likewise. Every element is read with at(); a read outside its list
// throws std::out_of_range. Quadratic: for small models only.
#pragma once

#include <vector>

#include "model/lwo_model.h"

namespace linear_assembly {

inline std::vector<MeshFace> Assemble(const LwoParser& parser) {
  std::vector<MeshFace> faces;
  for (std::size_t q = 0; q < parser.polygonLists.size(); ++q) {
    const PolygonList& list = parser.polygonLists.at(q);
    std::uint32_t cursor = 0;
    for (std::uint32_t p = 0; p < list.counts.size(); ++p) {
      MeshFace face;
      face.vertexCount = static_cast<std::int16_t>(list.counts.at(p));
      for (std::uint32_t v = 0; cursor < list.indices.size() && v < static_cast<std::uint32_t>(face.vertexCount);
           ++v, ++cursor) {
        const std::int32_t i = list.indices.at(cursor);
        face.positions.push_back(parser.pointLists.at(q).points.at(static_cast<std::size_t>(i)));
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
      }
      faces.push_back(face);
    }
  }
  return faces;
}

}  // namespace linear_assembly
