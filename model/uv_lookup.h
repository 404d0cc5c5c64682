// uv_lookup.h - the texture-coordinate look-ups of mesh assembly, indexed.
//
// Gives exactly what the first-match linear searches give (for each vertex map
// in order: its first entry for the point, then the last same-named disc map
// whose first entry for point and polygon matches), including the failure on a
// matched entry of fewer than two values, in time linear in the maps' size.
// Its memory grows with the map entries it indexes (at most 8 bytes for each)
// plus one bit per point, never with points times maps. Reads the parser's
// maps; keeps pointers into them, so the parser must outlive it. Depends on
// lwo_parser.h only.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "model/lwo_parser.h"

// Throws std::out_of_range for a matched entry of fewer than two values.
[[noreturn]] void FailShortEntry(const VertexMapEntry& entry);

// (u, 1 - v) of a matched entry; throws std::out_of_range when it has fewer
// than two values. Inline: it runs once per vertex.
inline TexCoord EntryCoord(const VertexMapEntry& entry) {
  if (entry.values.size() < 2) FailShortEntry(entry);
  return {entry.values[0], 1.0f - entry.values[1]};
}

class UvLookup {
 public:
  // Points at or above `pointLimit` are never looked up (no point list holds them).
  UvLookup(const LwoParser& parser, std::size_t pointLimit);

  bool Empty() const { return maps_.empty(); }
  // How many maps can give a vertex a coordinate: the most Append adds.
  std::size_t MapCount() const { return maps_.size(); }
  // Appends the coordinates of point `point` in polygon `polygon`, one for each
  // vertex map that holds it directly or through a disc map. Returns how many.
  int Append(std::int32_t point, std::int32_t polygon, InlineList<TexCoord, 4>* out) const;
  // Heap bytes the index holds.
  std::size_t HeldBytes() const;

 private:
  // How a map's first entry for a point is found: entry e is point e for every
  // point the map covers (the usual layout, which needs no table); a table of
  // entry numbers by point, where the map has entries for at least half as
  // many points as there are; or (point, entry) pairs sorted by point.
  enum class Kind : std::uint8_t { kInOrder, kDense, kSparse };
  struct MapIndex {
    const VertexMap* map;
    std::uint32_t inOrder;  // kInOrder: points below this are entries[point]
    std::int32_t group;     // disc maps of the same name, -1 none
    Kind kind;
    std::vector<std::int32_t> dense;    // by point: the entry number, or -1
    std::vector<std::uint64_t> sparse;  // point << 32 | entry, by point
  };
  // What the disc maps of one group decide for a point in a polygon: the
  // entry to read (the first of their first matches that has fewer than two
  // values, which fails the look-up as the searches would, else the last disc
  // map's first match).
  struct DiscHit {
    std::uint32_t group, point, polygon;
    std::uint32_t disc, entry;
  };
  // A map's first entry for the point through its table or list, or -1.
  static std::int32_t FindEntry(const MapIndex& index, std::int32_t point);
  const VertexMapEntry* FindDisc(std::int32_t group, std::int32_t point, std::int32_t polygon) const;

  std::vector<MapIndex> maps_;
  const std::vector<DiscVertexMap>* discMaps_ = nullptr;
  std::vector<DiscHit> discHits_;           // by group, point, polygon
  std::vector<std::uint32_t> groupStarts_;  // group g's hits: [groupStarts_[g], groupStarts_[g + 1])
  std::vector<std::uint64_t> discPoints_;   // one bit per point: some disc hit is for it
};

// Inline: it runs once per vertex.
inline int UvLookup::Append(std::int32_t point, std::int32_t polygon, InlineList<TexCoord, 4>* out) const {
  const auto at = static_cast<std::size_t>(point);
  const bool discPoint = at / 64 < discPoints_.size() && ((discPoints_[at / 64] >> (at % 64)) & 1) != 0;
  int added = 0;
  for (const MapIndex& index : maps_) {
    bool received = false;
    // The usual layout inline; tables and lists out of line.
    const std::int32_t entry =
        index.kind == Kind::kInOrder ? (at < index.inOrder ? point : -1) : FindEntry(index, point);
    if (entry >= 0) {
      out->push_back(EntryCoord(index.map->entries[static_cast<std::size_t>(entry)]));  // throws on a short entry
      received = true;
    }
    if (discPoint && index.group >= 0) {
      if (const VertexMapEntry* hit = FindDisc(index.group, point, polygon)) {
        const TexCoord coord = EntryCoord(*hit);
        if (received) {
          out->back() = coord;
        } else {
          out->push_back(coord);
        }
        received = true;
      }
    }
    if (received) ++added;
  }
  return added;
}
