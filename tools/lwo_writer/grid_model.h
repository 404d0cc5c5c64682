// grid_model.h - large generated LWO2 models for benchmarks, fuzz seeds and
// tests: a tube of triangles wrapped once in u, with a TXUV map over every
// point and a VMAD seam where the wrap closes. Deterministic. Depends on the
// LWO2 writer only.
#pragma once

#include <cstdint>
#include <vector>

// About `triangles` triangles (rounded to whole rows of the tube).
std::vector<std::uint8_t> BuildGridModelLwo(std::uint32_t triangles);
