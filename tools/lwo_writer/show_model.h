// show_model.h - the show's own model, "data/1.lwo": a brilliant-cut gem of
// triangles and quads with one TXUV map over every point and a VMAD seam where
// the wrapped texture closes. Deterministic; built in memory, written by the
// caller. Depends on the LWO2 writer only.
#pragma once

#include <cstdint>
#include <vector>

// The whole LWO2 file: about a thousand faces, 1.8 units across, centred on the origin.
std::vector<std::uint8_t> BuildShowModelLwo();
