// uv_lookup.h - the texture-coordinate look-ups of mesh assembly, indexed.
//
// Gives exactly what the first-match linear searches give (for each vertex map
// in order: its first entry for the point, then the last same-named disc map
// whose first entry for point and polygon matches), including the failure on a
// matched entry of fewer than two values, in time linear in the maps' size.
// Reads the parser's maps; keeps pointers into them, so the parser must outlive
// it. Depends on lwo_parser.h only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <unordered_map>
#include <vector>

#include "model/lwo_parser.h"

// The key of a disc map entry: point and polygon.
inline std::uint64_t DiscKey(std::int32_t point, std::int32_t polygon) {
  return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(point)) << 32) |
         static_cast<std::uint32_t>(polygon);
}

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
  // Appends the coordinates of point `point` in polygon `polygon`, one for each
  // vertex map that holds it directly or through a disc map. Returns how many.
  int Append(std::int32_t point, std::int32_t polygon, InlineList<TexCoord, 4>* out) const;

 private:
  struct DiscHit {
    const VertexMapEntry* entry;       // the last matching disc map's first match
    std::int32_t lastMap;              // the disc map that set `entry`
    const VertexMapEntry* firstShort;  // the first such match with < 2 values, or null
  };
  struct DiscGroup {
    std::unordered_map<std::uint64_t, DiscHit> hits;
    std::vector<std::uint8_t> hasPoint;  // by point: quick "no disc entry at all"
  };
  // A point's coordinate from its first entry, worked out in advance.
  struct Slot {
    TexCoord coord;
    std::int32_t entry;  // -1: no entry; -2 - e: entry e, which has fewer than two values
  };
  // How a map's first entry for a point is found: entry e is point e for every
  // point the map covers (the usual layout, which needs no table); a table by
  // point; or a sorted list.
  enum class Kind : std::uint8_t { kInOrder, kDense, kSparse };
  struct MapIndex {
    const VertexMap* map;
    Kind kind;
    std::size_t inOrder;  // kInOrder: points below this are entries[point]
    std::vector<Slot> dense;                                     // by point
    std::vector<std::pair<std::int32_t, std::int32_t>> sparse;  // (point, entry), sorted
    std::int32_t group;  // disc maps of the same name, -1 none
  };
  std::vector<MapIndex> maps_;
  std::vector<DiscGroup> groups_;
};

// Inline: it runs once per vertex.
inline int UvLookup::Append(std::int32_t point, std::int32_t polygon, InlineList<TexCoord, 4>* out) const {
  const auto at = static_cast<std::size_t>(point);
  int added = 0;
  for (const MapIndex& index : maps_) {
    bool received = false;
    if (index.kind == Kind::kInOrder) {
      if (at < index.inOrder) {
        out->push_back(EntryCoord(index.map->entries[at]));  // throws on a short entry
        received = true;
      }
    } else if (index.kind == Kind::kDense) {
      if (at < index.dense.size()) {
        const Slot& slot = index.dense[at];
        if (slot.entry >= 0) {
          out->push_back(slot.coord);
          received = true;
        } else if (slot.entry <= -2) {
          EntryCoord(index.map->entries[static_cast<std::size_t>(-2 - slot.entry)]);  // throws
        }
      }
    } else {
      auto it = std::lower_bound(index.sparse.begin(), index.sparse.end(),
                                 std::make_pair(point, std::int32_t{-1}));
      if (it != index.sparse.end() && it->first == point) {
        out->push_back(EntryCoord(index.map->entries[static_cast<std::size_t>(it->second)]));
        received = true;
      }
    }
    if (index.group >= 0) {
      const DiscGroup& group = groups_[static_cast<std::size_t>(index.group)];
      if (at < group.hasPoint.size() && group.hasPoint[at] != 0) {
        auto hit = group.hits.find(DiscKey(point, polygon));
        if (hit != group.hits.end()) {
          // Every matching disc map's entry is read in turn, so a short one fails
          // even where a later one would have decided.
          if (hit->second.firstShort != nullptr) EntryCoord(*hit->second.firstShort);
          const TexCoord coord = EntryCoord(*hit->second.entry);
          if (received) {
            out->back() = coord;
          } else {
            out->push_back(coord);
          }
          received = true;
        }
      }
    }
    if (received) ++added;
  }
  return added;
}
