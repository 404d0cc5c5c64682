// lwo_parser.h - reads the chunks of an LWO2 object that the show draws: points,
// FACE polygons and TXUV maps (continuous VMAP and per-polygon VMAD). Every
// other chunk, polygon type and map type is skipped by its length.
//
// Works on a byte image already in memory (see lwo_file.h); never touches files
// or GL. Every byte read is bounds-tested: a read outside the image, a chunk
// length that would run backwards (a U4 of 2^31 or more) or an end offset past
// 32 bits throws std::out_of_range with the offset, before the cursor moves.
// Depends on the C++ library only.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "model/inline_list.h"

struct Point3 {
  float x, y, z;
};

struct TexCoord {
  float u, v;
};

// Four ID characters exactly as stored (no terminator).
struct Id4 {
  char chars[4];
};

struct PointList {
  std::vector<Point3> points;
};

// The point indices of all polygons one after another; polygon k's indices
// start at the sum of counts[0..k-1].
struct PolygonList {
  std::vector<std::uint16_t> counts;
  std::vector<std::int32_t> indices;
};

struct VertexMapEntry {
  std::int32_t pointIndex = 0;
  std::int32_t polygonIndex = 0;  // disc maps only
  InlineList<float, 2> values;  // a vector of `dimension` values, kept in place up to two
};

struct VertexMap {
  std::uint16_t dimension = 0;
  std::string name;
  std::vector<VertexMapEntry> entries;
};

struct DiscVertexMap {
  std::uint16_t dimension = 0;
  std::string name;
  std::vector<VertexMapEntry> entries;
};

class LwoParser {
 public:
  LwoParser() = default;
  explicit LwoParser(std::vector<std::uint8_t> image) : bytes(std::move(image)) {}

  // Readers: read at offset p (bounds-tested), then move the cursor on by the
  // bytes consumed, from wherever it stood.
  std::uint8_t ReadU1(std::int32_t p) {
    Require(p, 1);
    cursor += 1;
    return bytes[static_cast<std::size_t>(p)];
  }
  std::uint16_t ReadU2(std::int32_t p) {
    Require(p, 2);
    const std::uint8_t* b = bytes.data() + p;
    cursor += 2;
    return static_cast<std::uint16_t>((b[0] << 8) | b[1]);
  }
  std::int32_t ReadU4(std::int32_t p) {
    const std::uint32_t word = Word(p);
    std::int32_t value;
    std::memcpy(&value, &word, sizeof value);
    return value;
  }
  float ReadF4(std::int32_t p) {
    const std::uint32_t word = Word(p);
    float value;
    std::memcpy(&value, &word, sizeof value);
    return value;
  }
  Id4 ReadID4(std::int32_t p);
  std::string ReadS0(std::int32_t p);  // consumes an even number of bytes
  std::int32_t ReadIndex(std::int32_t p) {  // VX: 2 bytes, or FF + 24 bits
    Require(p, 1);
    const std::uint8_t* b = bytes.data() + p;
    if (b[0] != 0xFF) return ReadU2(p);
    Require(p, 4);
    cursor += 4;
    return (std::int32_t{b[1]} << 16) | (std::int32_t{b[2]} << 8) | std::int32_t{b[3]};
  }
  static std::uint16_t MaskVertexCount(std::uint16_t word) {
    return static_cast<std::uint16_t>(word & 0x03FFu);
  }

  // Chunk handlers: `a` is the offset of the chunk's length field. Each leaves
  // the cursor at the end of the chunk's data in a well-formed file.
  void SkipChunk(std::int32_t a);
  void SkipSurface(std::int32_t a);  // SkipChunk, printing the length first
  void ReadPoints(std::int32_t a);
  void ReadPolygons(std::int32_t a);
  void ReadVertexMap(std::int32_t a);
  void ReadDiscVertexMap(std::int32_t a);

  // Heap bytes the image and the lists hold (capacities, with a little for
  // each block), for holding a load to its memory limit.
  std::size_t HeldBytes() const;

  std::vector<std::uint8_t> bytes;
  std::int32_t cursor = 0;
  std::vector<PointList> pointLists;
  std::vector<PolygonList> polygonLists;
  std::vector<VertexMap> vertexMaps;
  std::vector<DiscVertexMap> discVertexMaps;

 private:
  // Throws, naming the offset, unless bytes p to p + size - 1 are in the image.
  void Require(std::int32_t p, std::int32_t size) const {
    if (p < 0 || static_cast<std::int64_t>(p) + size > static_cast<std::int64_t>(bytes.size())) {
      FailRead(p, size);
    }
  }
  [[noreturn]] void FailRead(std::int32_t p, std::int32_t size) const;
  // Four bytes at p, most significant first; the cursor moves on by 4.
  std::uint32_t Word(std::int32_t p) {
    Require(p, 4);
    const std::uint8_t* b = bytes.data() + p;
    cursor += 4;
    return (std::uint32_t{b[0]} << 24) | (std::uint32_t{b[1]} << 16) | (std::uint32_t{b[2]} << 8) |
           std::uint32_t{b[3]};
  }
  std::size_t Room(std::int32_t end) const;
  std::int32_t ReadLengthAndEnd(std::int32_t a, std::int32_t* length);
  template <typename Map>
  bool ReadMapHeader(std::int32_t end, Map* map);
  // The entries of a VMAP (or, with `disc`, a VMAD) from the cursor to `end`.
  void ReadEntries(std::int32_t end, std::uint16_t dimension, bool disc, std::vector<VertexMapEntry>* entries);
};

// Vertex-map type codes: PICK 0, WGHT 1, MNVW 2, TXUV 3, RGB 4, RGBA 5, MORF 6,
// SPOT 7, anything else -1. `type` is four characters.
int ClassifyMapType(const char* type);
