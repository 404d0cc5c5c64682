// uv_lookup.cpp - indexed first-match UV look-ups (see uv_lookup.h).
#include "model/uv_lookup.h"

#include <cstdio>
#include <stdexcept>
#include <string_view>
#include <tuple>
#include <utility>

#include "model/huge_pages.h"

void FailShortEntry(const VertexMapEntry& entry) {
  char reason[120];
  std::snprintf(reason, sizeof reason, "UV map entry for point %d holds %zu value%s, not 2",
                entry.pointIndex, entry.values.size(), entry.values.size() == 1 ? "" : "s");
  throw std::out_of_range(reason);
}

namespace {

template <typename T>
std::size_t VectorBytes(const std::vector<T>& v) {
  return v.capacity() == 0 ? 0 : v.capacity() * sizeof(T) + 16;
}

}  // namespace

UvLookup::UvLookup(const LwoParser& parser, std::size_t pointLimit) {
  discMaps_ = &parser.discVertexMaps;
  // The vertex maps by name; a group of disc maps for each name that a vertex
  // map and at least one disc map share, numbered in disc-map order.
  std::vector<std::pair<std::string_view, std::uint32_t>> byName;
  byName.reserve(parser.vertexMaps.size());
  for (std::size_t m = 0; m < parser.vertexMaps.size(); ++m) {
    byName.emplace_back(parser.vertexMaps[m].name, static_cast<std::uint32_t>(m));
  }
  std::sort(byName.begin(), byName.end());
  // Group of each distinct name, by its first place in byName; -1 for none yet.
  std::vector<std::int32_t> groupOfName(byName.size(), -1);
  std::vector<std::int32_t> groupOfDisc(parser.discVertexMaps.size(), -1);
  std::int32_t groups = 0;
  std::size_t discEntries = 0;
  for (std::size_t d = 0; d < parser.discVertexMaps.size(); ++d) {
    const std::string_view name = parser.discVertexMaps[d].name;
    auto first = std::lower_bound(byName.begin(), byName.end(), std::make_pair(name, std::uint32_t{0}));
    if (first == byName.end() || first->first != name) continue;  // no vertex map of that name: never used
    std::int32_t& group = groupOfName[static_cast<std::size_t>(first - byName.begin())];
    if (group < 0) group = groups++;
    groupOfDisc[d] = group;
    discEntries += parser.discVertexMaps[d].entries.size();
  }

  // Every disc entry a vertex can meet, then sorted: each group's entries for
  // one point and polygon come together, disc map by disc map, first entry
  // first.
  discHits_.reserve(discEntries);
  for (std::size_t d = 0; d < parser.discVertexMaps.size(); ++d) {
    if (groupOfDisc[d] < 0) continue;
    const std::vector<VertexMapEntry>& entries = parser.discVertexMaps[d].entries;
    for (std::size_t e = 0; e < entries.size(); ++e) {
      const auto point = static_cast<std::uint32_t>(entries[e].pointIndex);
      if (point >= pointLimit) continue;
      discHits_.push_back({static_cast<std::uint32_t>(groupOfDisc[d]), point,
                           static_cast<std::uint32_t>(entries[e].polygonIndex), static_cast<std::uint32_t>(d),
                           static_cast<std::uint32_t>(e)});
    }
  }
  const auto key = [](const DiscHit& h) { return std::make_tuple(h.group, h.point, h.polygon, h.disc, h.entry); };
  std::sort(discHits_.begin(), discHits_.end(), [&](const DiscHit& a, const DiscHit& b) { return key(a) < key(b); });
  // One hit per group, point and polygon, in place: of each disc map's first
  // match (a repeat within the same disc map is never looked at), the first
  // short one, else the last.
  std::size_t kept = 0;
  for (std::size_t i = 0; i < discHits_.size();) {
    const DiscHit& first = discHits_[i];
    DiscHit decided = first;
    bool shortSeen = false;
    std::size_t j = i;
    while (j < discHits_.size() && discHits_[j].group == first.group && discHits_[j].point == first.point &&
           discHits_[j].polygon == first.polygon) {
      const DiscHit& hit = discHits_[j];
      if (j == i || hit.disc != discHits_[j - 1].disc) {  // this disc map's first match
        if (!shortSeen) decided = hit;
        if ((*discMaps_)[hit.disc].entries[hit.entry].values.size() < 2) shortSeen = true;
      }
      ++j;
    }
    discHits_[kept++] = decided;
    i = j;
  }
  discHits_.resize(kept);  // not shrunk: a copy would hold both at once
  groupStarts_.assign(static_cast<std::size_t>(groups) + 1, 0);
  for (const DiscHit& hit : discHits_) ++groupStarts_[hit.group + 1];
  for (std::size_t g = 1; g < groupStarts_.size(); ++g) groupStarts_[g] += groupStarts_[g - 1];
  if (!discHits_.empty()) {
    discPoints_.assign((pointLimit + 63) / 64, 0);
    for (const DiscHit& hit : discHits_) discPoints_[hit.point / 64] |= std::uint64_t{1} << (hit.point % 64);
  }

  maps_.reserve(parser.vertexMaps.size());
  for (std::size_t m = 0; m < parser.vertexMaps.size(); ++m) {
    const VertexMap& map = parser.vertexMaps[m];
    auto named = std::lower_bound(byName.begin(), byName.end(),
                                  std::make_pair(std::string_view(map.name), std::uint32_t{0}));
    const std::int32_t group = groupOfName[static_cast<std::size_t>(named - byName.begin())];
    const std::size_t entries = map.entries.size();
    // In order: entry e holds point e for every e below both counts. Then the
    // first entry for such a point is entry `point` (every earlier one is for
    // a smaller point), and no other point looked up has an entry at all
    // when the map is the shorter, or is never looked up when it is longer.
    const std::size_t covered = std::min(entries, pointLimit);
    std::size_t run = 0;
    while (run < covered && map.entries[run].pointIndex == static_cast<std::int32_t>(run)) ++run;
    // A map that can give no vertex anything is left out.
    if (covered == 0 && group < 0) continue;
    MapIndex index{&map, static_cast<std::uint32_t>(covered), group, Kind::kInOrder, {}, {}};
    if (run == covered) {
      maps_.push_back(std::move(index));
      continue;
    }
    if (entries * 2 >= pointLimit) {
      index.kind = Kind::kDense;
      index.dense.reserve(pointLimit);
      AdviseHugePagesFor(index.dense);
      index.dense.assign(pointLimit, -1);
      for (std::size_t e = 0; e < entries; ++e) {
        const auto point = static_cast<std::size_t>(map.entries[e].pointIndex);
        if (point < pointLimit && index.dense[point] < 0) index.dense[point] = static_cast<std::int32_t>(e);
      }
    } else {
      index.kind = Kind::kSparse;
      index.sparse.reserve(entries);
      for (std::size_t e = 0; e < entries; ++e) {
        const auto point = static_cast<std::uint64_t>(map.entries[e].pointIndex);
        if (point < pointLimit) index.sparse.push_back(point << 32 | e);
      }
      // Sorted by point, then entry: each point's first entry comes first.
      std::sort(index.sparse.begin(), index.sparse.end());
      index.sparse.erase(std::unique(index.sparse.begin(), index.sparse.end(),
                                     [](std::uint64_t a, std::uint64_t b) { return (a >> 32) == (b >> 32); }),
                         index.sparse.end());
    }
    maps_.push_back(std::move(index));
  }
}

std::int32_t UvLookup::FindEntry(const MapIndex& index, std::int32_t point) {
  const auto at = static_cast<std::size_t>(point);
  if (index.kind == Kind::kDense) return at < index.dense.size() ? index.dense[at] : -1;
  const std::uint64_t wanted = static_cast<std::uint64_t>(at) << 32;
  const auto it = std::lower_bound(index.sparse.begin(), index.sparse.end(), wanted);
  if (it == index.sparse.end() || (*it >> 32) != at) return -1;
  return static_cast<std::int32_t>(*it & 0xFFFFFFFFu);
}

const VertexMapEntry* UvLookup::FindDisc(std::int32_t group, std::int32_t point, std::int32_t polygon) const {
  const auto g = static_cast<std::size_t>(group);
  const auto first = discHits_.begin() + groupStarts_[g];
  const auto last = discHits_.begin() + groupStarts_[g + 1];
  const auto wanted = std::make_pair(static_cast<std::uint32_t>(point), static_cast<std::uint32_t>(polygon));
  const auto hit = std::lower_bound(first, last, wanted, [](const DiscHit& h, const auto& w) {
    return std::make_pair(h.point, h.polygon) < w;
  });
  if (hit == last || hit->point != wanted.first || hit->polygon != wanted.second) return nullptr;
  return &(*discMaps_)[hit->disc].entries[hit->entry];
}

std::size_t UvLookup::HeldBytes() const {
  std::size_t bytes = VectorBytes(maps_) + VectorBytes(discHits_) + VectorBytes(groupStarts_) + VectorBytes(discPoints_);
  for (const MapIndex& index : maps_) bytes += VectorBytes(index.dense) + VectorBytes(index.sparse);
  return bytes;
}
