// lwo_parser.cpp - big-endian readers and the chunk handlers (see lwo_parser.h).
#include "model/lwo_parser.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>
#include <stdexcept>

#include "model/huge_pages.h"

namespace {

constexpr std::int64_t kMaxOffset = std::numeric_limits<std::int32_t>::max();

}  // namespace

void LwoParser::FailRead(std::int32_t p, std::int32_t size) const {
  char reason[160];
  std::snprintf(reason, sizeof reason, "read of %d byte%s at offset %d is outside the %zu-byte file%s",
                size, size == 1 ? "" : "s", p, bytes.size(),
                bytes.empty() ? " (missing or empty)" : "");
  throw std::out_of_range(reason);
}

Id4 LwoParser::ReadID4(std::int32_t p) {
  Require(p, 4);
  Id4 id;
  std::memcpy(id.chars, bytes.data() + p, 4);
  cursor += 4;
  return id;
}

std::string LwoParser::ReadS0(std::int32_t p) {
  std::string text;
  std::uint8_t byte = ReadU1(p);
  while (byte != 0) {
    text.push_back(static_cast<char>(byte));
    byte = ReadU1(cursor);
  }
  // Characters plus terminator, rounded up to even; the pad byte is not read.
  if ((text.size() + 1) % 2 != 0) cursor += 1;
  return text;
}

// The end of a chunk whose length field at `a` holds `length`: a + 4 + L. A
// negative L (a U4 of 2^31 or more) would move the parse backwards and could
// loop for ever; an end past 32 bits cannot be an offset: both fail the load.
static std::int32_t ChunkEnd(std::int32_t a, std::int32_t length) {
  const std::int64_t end = static_cast<std::int64_t>(a) + 4 + length;
  if (length < 0 || end > kMaxOffset) {
    char reason[160];
    std::snprintf(reason, sizeof reason, "chunk length %u at offset %d runs %s",
                  static_cast<unsigned>(length), a,
                  length < 0 ? "backwards" : "past the largest offset");
    throw std::out_of_range(reason);
  }
  return static_cast<std::int32_t>(end);
}

std::int32_t LwoParser::ReadLengthAndEnd(std::int32_t a, std::int32_t* length) {
  *length = ReadU4(a);
  return ChunkEnd(a, *length);
}

void LwoParser::SkipChunk(std::int32_t a) {
  std::int32_t length;
  ReadLengthAndEnd(a, &length);
  cursor += length;
}

void LwoParser::SkipSurface(std::int32_t a) {
  const std::int32_t length = ReadU4(a);
  std::printf("\n%d\n", length);
  ChunkEnd(a, length);
  cursor += length;
}

void LwoParser::ReadPoints(std::int32_t a) {
  std::int32_t length;
  const std::int32_t end = ReadLengthAndEnd(a, &length);
  PointList list;
  // One point per started 12 bytes; never more than the image can hold.
  const std::int64_t wanted = (static_cast<std::int64_t>(length) + 11) / 12;
  const std::int64_t possible = (static_cast<std::int64_t>(bytes.size()) - cursor) / 12 + 1;
  list.points.reserve(static_cast<std::size_t>(wanted < possible ? wanted : possible));
  AdviseHugePagesFor(list.points);
  PrefaultForWriting(list.points.data(), list.points.capacity() * sizeof(Point3));  // one per started 12 bytes: all written
  for (std::int64_t i = static_cast<std::int64_t>(a) + 4; i < end; i += 12) {
    const float x = ReadF4(cursor);
    const float y = ReadF4(cursor);
    const float z = ReadF4(cursor);
    list.points.push_back({x, y, z});
  }
  pointLists.push_back(std::move(list));
}

// Bytes from the cursor to `end` that the image really holds.
std::size_t LwoParser::Room(std::int32_t end) const {
  const std::int64_t last = std::min<std::int64_t>(end, static_cast<std::int64_t>(bytes.size()));
  return last > cursor ? static_cast<std::size_t>(last - cursor) : 0;
}

// A POLS, VMAP or VMAD chunk too short to hold its type holds nothing: it
// adds what an empty chunk of its kind adds, and the parse goes on at its end
// (its "type" is not read from whatever follows it).
constexpr std::int32_t kTypeBytes = 4;

void LwoParser::ReadPolygons(std::int32_t a) {
  std::int32_t length;
  const std::int32_t end = ReadLengthAndEnd(a, &length);
  PolygonList list;
  if (length < kTypeBytes) {
    cursor = end;
    polygonLists.push_back(std::move(list));
    return;
  }
  const Id4 type = ReadID4(cursor);
  // Only FACE polygons are read (any type starting with F). BONE, CURV, MBAL
  // and PTCH are skipped like every other type, each still adding an empty
  // list so that polygon list n keeps pairing with point list n.
  if (type.chars[0] == 'F') {
    // Room for as many indices as the chunk could hold, and for as many
    // polygons as it could hold of three vertices or more (address space
    // only: pages never written are never touched). Smaller polygons grow
    // the list as they come.
    const std::size_t room = Room(end);
    list.counts.reserve(room / 8);
    list.indices.reserve(room / 2);
    AdviseHugePagesFor(list.counts);
    AdviseHugePagesFor(list.indices);
    // ReadU2 and ReadIndex at the cursor, with the cursor, the image and its
    // size kept in registers (a store into `indices` could otherwise be the
    // cursor, as far as the compiler knows). Same tests, same failures: the
    // cursor stands before the read that fails.
    const std::uint8_t* const image = bytes.data();
    const std::int64_t imageSize = static_cast<std::int64_t>(bytes.size());
    std::int32_t at = cursor;
    const auto need = [&](std::int32_t size) {
      if (at < 0 || static_cast<std::int64_t>(at) + size > imageSize) {
        cursor = at;
        FailRead(at, size);
      }
    };
    while (at < end) {
      need(2);
      const std::uint16_t count =
          MaskVertexCount(static_cast<std::uint16_t>((image[at] << 8) | image[at + 1]));
      at += 2;
      list.counts.push_back(count);
      for (std::uint16_t k = 0; k < count; ++k) {
        need(1);
        const std::uint8_t* b = image + at;
        if (b[0] != 0xFF) {
          need(2);
          list.indices.push_back((std::int32_t{b[0]} << 8) | std::int32_t{b[1]});
          at += 2;
        } else {
          need(4);
          list.indices.push_back((std::int32_t{b[1]} << 16) | (std::int32_t{b[2]} << 8) | std::int32_t{b[3]});
          at += 4;
        }
      }
    }
    cursor = at;
  } else {
    cursor = end;
  }
  polygonLists.push_back(std::move(list));
}

// The type, dimension and name of a VMAP or VMAD; false (and the chunk
// skipped, with the message) for a type other than TXUV and for no type.
template <typename Map>
bool LwoParser::ReadMapHeader(std::int32_t end, Map* map) {
  // A chunk without room for its type is no TXUV map either.
  const bool typed = end - cursor >= kTypeBytes;
  if (!typed || ClassifyMapType(ReadID4(cursor).chars) != 3) {
    std::fputs("\n cos opuszczem!!!\n", stdout);
    cursor = end;
    return false;
  }
  map->dimension = ReadU2(cursor);
  map->name = ReadS0(cursor);
  return true;
}

void LwoParser::ReadVertexMap(std::int32_t a) {
  std::int32_t length;
  const std::int32_t end = ReadLengthAndEnd(a, &length);
  VertexMap map;
  if (!ReadMapHeader(end, &map)) return;
  map.entries.reserve(Room(end) / (2 + 4 * std::size_t{map.dimension}));
  AdviseHugePagesFor(map.entries);
  ReadEntries(end, map.dimension, false, &map.entries);
  vertexMaps.push_back(std::move(map));
}

void LwoParser::ReadDiscVertexMap(std::int32_t a) {
  std::int32_t length;
  const std::int32_t end = ReadLengthAndEnd(a, &length);
  DiscVertexMap map;
  if (!ReadMapHeader(end, &map)) return;
  map.entries.reserve(Room(end) / (4 + 4 * std::size_t{map.dimension}));
  AdviseHugePagesFor(map.entries);
  ReadEntries(end, map.dimension, true, &map.entries);
  discVertexMaps.push_back(std::move(map));
}

// Each entry: ReadIndex for the point (and for a VMAD the polygon), then
// `dimension` times ReadF4, all at the cursor; done here with the cursor, the
// image and its size in registers. Same tests, same failures: the cursor
// stands before the read that fails.
void LwoParser::ReadEntries(std::int32_t end, std::uint16_t dimension, bool disc,
                            std::vector<VertexMapEntry>* entries) {
  const std::uint8_t* const image = bytes.data();
  const std::int64_t imageSize = static_cast<std::int64_t>(bytes.size());
  std::int32_t at = cursor;
  const auto need = [&](std::int32_t size) {
    if (at < 0 || static_cast<std::int64_t>(at) + size > imageSize) {
      cursor = at;
      FailRead(at, size);
    }
  };
  const auto index = [&]() {
    need(1);
    const std::uint8_t* b = image + at;
    if (b[0] != 0xFF) {
      need(2);
      at += 2;
      return (std::int32_t{b[0]} << 8) | std::int32_t{b[1]};
    }
    need(4);
    at += 4;
    return (std::int32_t{b[1]} << 16) | (std::int32_t{b[2]} << 8) | std::int32_t{b[3]};
  };
  while (at < end) {
    VertexMapEntry entry;
    entry.pointIndex = index();
    if (disc) entry.polygonIndex = index();
    entry.values.reserve(dimension);
    for (std::uint16_t k = 0; k < dimension; ++k) {
      need(4);
      const std::uint8_t* b = image + at;
      const std::uint32_t word = (std::uint32_t{b[0]} << 24) | (std::uint32_t{b[1]} << 16) |
                                 (std::uint32_t{b[2]} << 8) | std::uint32_t{b[3]};
      float value;
      std::memcpy(&value, &word, sizeof value);
      entry.values.push_back(value);
      at += 4;
    }
    entries->push_back(std::move(entry));
  }
  cursor = at;
}

namespace {

// A heap block of `bytes`, with what the allocator keeps beside it.
constexpr std::size_t BlockBytes(std::size_t bytes) { return bytes == 0 ? 0 : bytes + 16; }

template <typename T>
std::size_t VectorBytes(const std::vector<T>& v) {
  return BlockBytes(v.capacity() * sizeof(T));
}

template <typename Map>
std::size_t MapBytes(const Map& map) {
  std::size_t bytes = VectorBytes(map.entries);
  if (map.name.capacity() > std::string().capacity()) bytes += BlockBytes(map.name.capacity() + 1);
  // Values beyond the two kept in place live in a block of their own, each.
  if (map.dimension > 2) {
    for (const VertexMapEntry& entry : map.entries) bytes += BlockBytes(16 + entry.values.capacity() * sizeof(float));
  }
  return bytes;
}

}  // namespace

std::size_t LwoParser::HeldBytes() const {
  std::size_t held = VectorBytes(bytes) + VectorBytes(pointLists) + VectorBytes(polygonLists) +
                     VectorBytes(vertexMaps) + VectorBytes(discVertexMaps);
  for (const PointList& list : pointLists) held += VectorBytes(list.points);
  for (const PolygonList& list : polygonLists) held += VectorBytes(list.counts) + VectorBytes(list.indices);
  for (const VertexMap& map : vertexMaps) held += MapBytes(map);
  for (const DiscVertexMap& map : discVertexMaps) held += MapBytes(map);
  return held;
}

int ClassifyMapType(const char* type) {
  static const char* const kTypes[] = {"PICK", "WGHT", "MNVW", "TXUV"};
  for (int code = 0; code < 4; ++code) {
    if (std::memcmp(type, kTypes[code], 4) == 0) return code;
  }
  if (std::memcmp(type, "RGB", 3) == 0) return type[3] == 'A' ? 5 : 4;
  if (std::memcmp(type, "MORF", 4) == 0) return 6;
  if (std::memcmp(type, "SPOT", 4) == 0) return 7;
  return -1;
}
