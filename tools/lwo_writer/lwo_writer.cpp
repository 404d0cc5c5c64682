// lwo_writer.cpp - LWO2 files built in memory (see lwo_writer.h).
#include "tools/lwo_writer/lwo_writer.h"

#include <cstdio>
#include <cstring>

namespace lwo_writer {

// Collects chunks in memory and joins them into one big-endian FORM file. The Put functions append
// fields to a byte buffer; each chunk method fills such a buffer and hands it to Chunk, which
// queues it with its length. Chunks keep the order of the calls, and nothing is joined until
// Build, which works out the FORM length and leaves the writing to BuildWithFormLength. Padding
// after odd data is decided at that point, so Build, BuildWithFormLength and ChunkOffsets must
// apply the same rule.
void PutU1(Bytes& out, std::uint8_t value) { out.push_back(value); }

void PutU2(Bytes& out, std::uint16_t value) {
  out.push_back(static_cast<std::uint8_t>(value >> 8));
  out.push_back(static_cast<std::uint8_t>(value));
}

void PutU4(Bytes& out, std::uint32_t value) {
  out.push_back(static_cast<std::uint8_t>(value >> 24));
  out.push_back(static_cast<std::uint8_t>(value >> 16));
  out.push_back(static_cast<std::uint8_t>(value >> 8));
  out.push_back(static_cast<std::uint8_t>(value));
}

void PutF4(Bytes& out, float value) {
  std::uint32_t bits;
  // Copies the float's bit pattern unchanged, so 1.0f is written as 3F 80 00 00.
  std::memcpy(&bits, &value, sizeof bits);
  PutU4(out, bits);
}

// Reads four bytes whatever they are, so the id needs no terminator but must not be shorter.
void PutID4(Bytes& out, const char* id) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(id[i]));
}

void PutS0(Bytes& out, const std::string& text) {
  out.insert(out.end(), text.begin(), text.end());
  out.push_back(0);
  // The terminator counts towards the even size: "Gem" takes 4 bytes, "Tube" takes 5 and a pad,
  // and an empty string takes 2.
  if ((text.size() + 1) % 2 != 0) out.push_back(0);
}

// A leading FF byte marks the long form, which is why the short form stops below 0xFF00: 3 is
// written as 00 03, but 0xFF00 as FF 00 FF 00. The long form keeps only the low 24 bits of the
// index.
void PutVX(Bytes& out, std::uint32_t index, IndexForm form) {
  if (form == IndexForm::kShortWhenPossible && index < 0xFF00u) {
    PutU2(out, static_cast<std::uint16_t>(index));
  } else {
    PutU4(out, 0xFF000000u | (index & 0x00FFFFFFu));
  }
}

LwoWriter& LwoWriter::Chunk(const char* id, Bytes data) {
  // The length is read before the move, which gives the data away.
  const auto length = static_cast<std::uint32_t>(data.size());
  return ChunkWithLength(id, std::move(data), length);
}

LwoWriter& LwoWriter::ChunkWithLength(const char* id, Bytes data, std::uint32_t declaredLength) {
  Chunk_ chunk;
  std::memcpy(chunk.id, id, 4);
  chunk.data = std::move(data);
  chunk.declaredLength = declaredLength;
  chunks_.push_back(std::move(chunk));
  return *this;
}

LwoWriter& LwoWriter::Points(const std::vector<Vec3>& points) {
  Bytes data;
  data.reserve(points.size() * 12);
  for (const Vec3& p : points) {
    PutF4(data, p.x);
    PutF4(data, p.y);
    PutF4(data, p.z);
  }
  return Chunk("PNTS", std::move(data));
}

LwoWriter& LwoWriter::Polygons(const char* type, const std::vector<Polygon>& polygons,
                               IndexForm form) {
  Bytes data;
  PutID4(data, type);
  for (const Polygon& polygon : polygons) {
    const auto count = static_cast<std::uint16_t>(polygon.points.size() & 0x03FFu);
    // Flags sit above the 10-bit count: flags 1 with 3 points gives 0x0403.
    PutU2(data, static_cast<std::uint16_t>((polygon.flags << 10) | count));
    for (std::uint32_t point : polygon.points) PutVX(data, point, form);
  }
  return Chunk("POLS", std::move(data));
}

// Shared body of VMAP and VMAD, which differ only in the polygon index after each point. Values
// are written as given, so each entry should hold as many as the dimension says.
static Bytes MapData(const char* type, std::uint16_t dimension, const std::string& name,
                     const std::vector<MapEntry>& entries, IndexForm form, bool disc) {
  Bytes data;
  PutID4(data, type);
  PutU2(data, dimension);
  PutS0(data, name);
  for (const MapEntry& entry : entries) {
    PutVX(data, entry.point, form);
    if (disc) PutVX(data, entry.polygon, form);
    for (float value : entry.values) PutF4(data, value);
  }
  return data;
}

LwoWriter& LwoWriter::VertexMap(const char* type, std::uint16_t dimension,
                                const std::string& name, const std::vector<MapEntry>& entries,
                                IndexForm form) {
  return Chunk("VMAP", MapData(type, dimension, name, entries, form, false));
}

LwoWriter& LwoWriter::DiscVertexMap(const char* type, std::uint16_t dimension,
                                    const std::string& name,
                                    const std::vector<MapEntry>& entries, IndexForm form) {
  return Chunk("VMAD", MapData(type, dimension, name, entries, form, true));
}

LwoWriter& LwoWriter::Tags(const std::vector<std::string>& tags) {
  Bytes data;
  // A tag's place in this list is the number that PolygonTags refers to.
  for (const std::string& tag : tags) PutS0(data, tag);
  return Chunk("TAGS", std::move(data));
}

LwoWriter& LwoWriter::Layer(std::uint16_t number, const std::string& name) {
  Bytes data;
  PutU2(data, number);
  PutU2(data, 0);  // flags
  PutF4(data, 0);  // pivot
  PutF4(data, 0);
  PutF4(data, 0);
  PutS0(data, name);
  return Chunk("LAYR", std::move(data));
}

LwoWriter& LwoWriter::BoundingBox(Vec3 min, Vec3 max) {
  Bytes data;
  for (float v : {min.x, min.y, min.z, max.x, max.y, max.z}) PutF4(data, v);
  return Chunk("BBOX", std::move(data));
}

LwoWriter& LwoWriter::PolygonTags(const std::vector<std::uint16_t>& tags) {
  Bytes data;
  PutID4(data, "SURF");
  for (std::size_t i = 0; i < tags.size(); ++i) {
    // Polygon numbers follow the order in the vector, so tags must be in the same order as the
    // polygons.
    PutVX(data, static_cast<std::uint32_t>(i));
    PutU2(data, tags[i]);
  }
  return Chunk("PTAG", std::move(data));
}

LwoWriter& LwoWriter::Surface(const std::string& name, Vec3 colour) {
  Bytes data;
  PutS0(data, name);
  PutS0(data, "");
  PutID4(data, "COLR");
  // The sub-chunk's size: 12 bytes for three floats and 2 for the short-form envelope index.
  PutU2(data, 14);
  PutF4(data, colour.x);
  PutF4(data, colour.y);
  PutF4(data, colour.z);
  PutVX(data, 0);  // no envelope
  return Chunk("SURF", std::move(data));
}

// Applies to the whole file, including chunks added before the call.
LwoWriter& LwoWriter::PadOddChunks(bool pad) {
  padOdd_ = pad;
  return *this;
}

Bytes LwoWriter::Build() const {
  // The FORM length leaves out its own id and length field but counts the type. One chunk of 3
  // data bytes gives 4 + 8 + 3 = 15, or 16 with padding.
  std::size_t body = 4;  // LWO2
  for (const Chunk_& chunk : chunks_) {
    body += 8 + chunk.data.size();
    if (padOdd_ && chunk.data.size() % 2 != 0) ++body;
  }
  return BuildWithFormLength(static_cast<std::uint32_t>(body));
}

Bytes LwoWriter::BuildWithFormLength(std::uint32_t formLength, const char* formId,
                                     const char* formType) const {
  Bytes out;
  std::size_t total = 12;
  // Nine is the 8-byte chunk header plus a possible pad byte, so the reserve is enough either way.
  for (const Chunk_& chunk : chunks_) total += 9 + chunk.data.size();
  out.reserve(total);
  PutID4(out, formId);
  PutU4(out, formLength);
  PutID4(out, formType);
  for (const Chunk_& chunk : chunks_) {
    PutID4(out, chunk.id);
    // The declared length goes in the header, while all the data follows regardless of it.
    PutU4(out, chunk.declaredLength);
    out.insert(out.end(), chunk.data.begin(), chunk.data.end());
    if (padOdd_ && chunk.data.size() % 2 != 0) out.push_back(0);
  }
  return out;
}

std::vector<std::size_t> LwoWriter::ChunkOffsets() const {
  std::vector<std::size_t> offsets;
  // The first chunk follows the 12-byte FORM header. Steps use the real data size, not the
  // declared length: 6 bytes of data put the next chunk at 26.
  std::size_t at = 12;
  for (const Chunk_& chunk : chunks_) {
    offsets.push_back(at);
    at += 8 + chunk.data.size();
    if (padOdd_ && chunk.data.size() % 2 != 0) ++at;
  }
  return offsets;
}

bool WriteFile(const std::string& path, const Bytes& bytes) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return false;
  // An empty vector may have no storage at all: nothing to hand fwrite then.
  const bool ok = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  // Closing comes first so that the file is closed even after a failed write; it can also fail
  // itself, when buffered bytes are flushed.
  return std::fclose(file) == 0 && ok;
}

}  // namespace lwo_writer
