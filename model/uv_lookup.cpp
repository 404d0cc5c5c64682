// uv_lookup.cpp - indexed first-match UV look-ups (see uv_lookup.h).
#include "model/uv_lookup.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <stdexcept>
#include <string>

#include "model/huge_pages.h"

void FailShortEntry(const VertexMapEntry& entry) {
  char reason[120];
  std::snprintf(reason, sizeof reason, "UV map entry for point %d holds %zu value%s, not 2",
                entry.pointIndex, entry.values.size(), entry.values.size() == 1 ? "" : "s");
  throw std::out_of_range(reason);
}

UvLookup::UvLookup(const LwoParser& parser, std::size_t pointLimit) {
  // One group of disc maps per name that some vertex map uses, in list order.
  std::map<std::string, std::int32_t> groupOfName;
  for (const VertexMap& map : parser.vertexMaps) {
    if (groupOfName.count(map.name) == 0) {
      groupOfName.emplace(map.name, -1);
    }
  }
  for (std::size_t d = 0; d < parser.discVertexMaps.size(); ++d) {
    const DiscVertexMap& disc = parser.discVertexMaps[d];
    auto named = groupOfName.find(disc.name);
    if (named == groupOfName.end()) continue;  // no vertex map of that name: never used
    if (named->second < 0) {
      named->second = static_cast<std::int32_t>(groups_.size());
      groups_.emplace_back();
    }
    DiscGroup& group = groups_[static_cast<std::size_t>(named->second)];
    group.hits.reserve(group.hits.size() + disc.entries.size());
    if (group.hasPoint.empty()) group.hasPoint.assign(pointLimit, 0);
    const auto discNumber = static_cast<std::int32_t>(d);
    for (const VertexMapEntry& entry : disc.entries) {
      const auto point = static_cast<std::size_t>(entry.pointIndex);
      if (point >= pointLimit) continue;
      group.hasPoint[point] = 1;
      const VertexMapEntry* isShort = entry.values.size() < 2 ? &entry : nullptr;
      auto [hit, added] = group.hits.try_emplace(DiscKey(entry.pointIndex, entry.polygonIndex),
                                                 DiscHit{&entry, discNumber, isShort});
      // A later disc map's first match replaces the earlier one; a repeat
      // within the same disc map is never looked at.
      if (!added && hit->second.lastMap != discNumber) {
        hit->second.entry = &entry;
        hit->second.lastMap = discNumber;
        if (hit->second.firstShort == nullptr) hit->second.firstShort = isShort;
      }
    }
  }

  maps_.reserve(parser.vertexMaps.size());
  for (const VertexMap& map : parser.vertexMaps) {
    MapIndex index;
    index.map = &map;
    index.group = groupOfName[map.name];
    const std::size_t entries = map.entries.size();
    // In order: entry e holds point e for every e below both counts. Then the
    // first entry for such a point is entry `point` (every earlier one is for
    // a smaller point), and no other point looked up has an entry at all
    // when the map is the shorter, or is never looked up when it is longer.
    const std::size_t covered = std::min(entries, pointLimit);
    std::size_t run = 0;
    while (run < covered && map.entries[run].pointIndex == static_cast<std::int32_t>(run)) ++run;
    index.inOrder = covered;
    // Otherwise a table by point where the map is dense enough, else a sorted list.
    if (run == covered) {
      index.kind = Kind::kInOrder;
    } else if (entries * 8 >= pointLimit) {
      index.kind = Kind::kDense;
      index.dense.reserve(pointLimit);
      AdviseHugePagesFor(index.dense);
      index.dense.assign(pointLimit, Slot{{0, 0}, -1});
      for (std::size_t e = 0; e < entries; ++e) {
        const VertexMapEntry& entry = map.entries[e];
        const auto point = static_cast<std::size_t>(entry.pointIndex);
        if (point >= pointLimit || index.dense[point].entry != -1) continue;
        if (entry.values.size() >= 2) {
          index.dense[point] = Slot{EntryCoord(entry), 0};
        } else {
          index.dense[point] = Slot{{0, 0}, -2 - static_cast<std::int32_t>(e)};
        }
      }
    } else {
      index.kind = Kind::kSparse;
      index.sparse.reserve(entries);
      for (std::size_t e = 0; e < entries; ++e) {
        const std::int32_t point = map.entries[e].pointIndex;
        if (static_cast<std::size_t>(point) < pointLimit) {
          index.sparse.emplace_back(point, static_cast<std::int32_t>(e));
        }
      }
      // Sorting by (point, entry) puts each point's first entry first.
      std::sort(index.sparse.begin(), index.sparse.end());
      index.sparse.erase(std::unique(index.sparse.begin(), index.sparse.end(),
                                     [](const auto& a, const auto& b) { return a.first == b.first; }),
                         index.sparse.end());
    }
    maps_.push_back(std::move(index));
  }
}

