// show_model.h - the show's own model, "data/1.lwo": a brilliant-cut gem with
// eightfold symmetry (table, star, kite and upper girdle facets on the crown,
// a thin girdle, lower girdle and main facets on the pavilion), about 80
// triangles and quads, 1.8 units across, centred on the origin.
//
// The show draws it unlit, so its facets are told apart by the texture: each
// facet has a square of its own in "data/redmetal.jpg" (an 8 x 8 grid), its
// texture coordinates laying the facet's own shape flat in that square. The
// points are shared between facets; a TXUV map gives each point the
// coordinate of the first polygon that uses it and a VMAD gives the other
// polygons theirs. The texture is painted by the data generator from
// ShowModelFacets(). Deterministic; built in memory, written by the caller.
// Depends on the LWO2 writer only.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "tools/lwo_writer/lwo_writer.h"

// The texture's grid: kGemCells x kGemCells squares.
inline constexpr int kGemCells = 8;

struct GemFacet {
  // Corners in the model, in order round the facet's edge.
  std::vector<lwo_writer::Vec3> corners;
  // The same corners in the texture: u from the left, v up from the bottom
  // edge, as the object file stores them.
  std::vector<std::array<float, 2>> uv;
  int cellX = 0, cellY = 0;  // its square, from the texture's top-left
  float light = 0;           // 0 for a facet in shadow, 1 for one catching the light
};

// Every facet, in the order the model's polygons are written and drawn:
// pavilion, girdle, crown, table.
const std::vector<GemFacet>& ShowModelFacets();

// The whole LWO2 file.
std::vector<std::uint8_t> BuildShowModelLwo();
