// lwo_writer.h - builds LWO2 object files in memory, for the tests, the
// benchmarks and the show's own model.
//
// Writes whatever it is told, well-formed or not: points, polygons of any type
// with either index form, vertex maps (VMAP, VMAD) of any type and dimension,
// SURF, TAGS and arbitrary chunks, chunks with a declared length other than
// their size, and FORM headers with any length. It never validates and never
// reads files. Depends on the C++ library only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace lwo_writer {

using Bytes = std::vector<std::uint8_t>;

// Big-endian primitives of the format, appended to `out`.
void PutU1(Bytes& out, std::uint8_t value);
void PutU2(Bytes& out, std::uint16_t value);
void PutU4(Bytes& out, std::uint32_t value);
void PutF4(Bytes& out, float value);
void PutID4(Bytes& out, const char* id);          // exactly 4 characters
void PutS0(Bytes& out, const std::string& text);  // NUL, then a pad byte to even size

// How point and polygon indices are written: the 2-byte form when the value
// allows it (below 0xFF00), or always the 4-byte form (FF then 24 bits).
enum class IndexForm { kShortWhenPossible, kLong };
void PutVX(Bytes& out, std::uint32_t index, IndexForm form = IndexForm::kShortWhenPossible);

struct Vec3 {
  float x, y, z;
};

struct Polygon {
  std::vector<std::uint32_t> points;
  std::uint16_t flags = 0;  // the 6 high bits of the count word (0 to 63)
};

struct MapEntry {
  std::uint32_t point = 0;
  std::uint32_t polygon = 0;  // written by DiscVertexMap only
  std::vector<float> values;
};

class LwoWriter {
 public:
  // Any chunk: its length field is the data size unless `declaredLength` is given.
  LwoWriter& Chunk(const char* id, Bytes data);
  LwoWriter& ChunkWithLength(const char* id, Bytes data, std::uint32_t declaredLength);

  LwoWriter& Points(const std::vector<Vec3>& points);
  LwoWriter& Polygons(const char* type, const std::vector<Polygon>& polygons,
                      IndexForm form = IndexForm::kShortWhenPossible);
  LwoWriter& VertexMap(const char* type, std::uint16_t dimension, const std::string& name,
                       const std::vector<MapEntry>& entries,
                       IndexForm form = IndexForm::kShortWhenPossible);
  LwoWriter& DiscVertexMap(const char* type, std::uint16_t dimension, const std::string& name,
                           const std::vector<MapEntry>& entries,
                           IndexForm form = IndexForm::kShortWhenPossible);
  LwoWriter& Tags(const std::vector<std::string>& tags);
  LwoWriter& Layer(std::uint16_t number, const std::string& name);
  LwoWriter& BoundingBox(Vec3 min, Vec3 max);
  // PTAG of type SURF: polygon i gets tag `tags[i]`.
  LwoWriter& PolygonTags(const std::vector<std::uint16_t>& tags);
  // A SURF chunk: name, source (empty), a COLR sub-chunk.
  LwoWriter& Surface(const std::string& name, Vec3 colour = {1, 1, 1});

  // Standard IFF writers add a pad byte (not counted in the length) after odd
  // chunk data; off by default, which is what the show's reader expects.
  LwoWriter& PadOddChunks(bool pad);

  // The whole file: "FORM", the true FORM length, "LWO2", the chunks.
  Bytes Build() const;
  // The same with any FORM length and any bytes in place of FORM and LWO2.
  Bytes BuildWithFormLength(std::uint32_t formLength, const char* formId = "FORM",
                            const char* formType = "LWO2") const;

  // File offsets (in Build's output) of each chunk's ID, in chunk order; its
  // length field follows 4 bytes later.
  std::vector<std::size_t> ChunkOffsets() const;
  std::size_t ChunkCount() const { return chunks_.size(); }

 private:
  struct Chunk_ {
    char id[4];
    Bytes data;
    std::uint32_t declaredLength;
  };
  std::vector<Chunk_> chunks_;
  bool padOdd_ = false;
};

// Writes `bytes` to `path`; false when the file cannot be written.
bool WriteFile(const std::string& path, const Bytes& bytes);

}  // namespace lwo_writer
