// lwo_model.cpp - loading and assembly of the model: no GL (see lwo_model.h).
#include "model/lwo_model.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>
#include <stdexcept>

#include "model/huge_pages.h"
#include "model/lwo_file.h"
#include "model/uv_lookup.h"

LwoModel::LwoModel(const char* path) {
  LoadObject(path);
  AssembleFaces();
}

LwoModel::LwoModel(const char* path, std::vector<ChunkRecord>* log) : chunkLog(log) {
  LoadObject(path);
  AssembleFaces();
}

void LwoModel::LoadObject(const char* path) {
  LwoFile file(path);
  // The parser's own image; moved rather than copied, since the file's copy
  // would be dropped unread.
  parser = LwoParser(file.ReleaseBytes());
  // Offsets are 32-bit signed: an image they cannot all address is refused.
  if (parser.bytes.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max() - 8)) {
    throw std::out_of_range("file too large for 32-bit offsets");
  }
  formLength = parser.ReadU4(4);
  ParseChunks(12);
}

void LwoModel::ParseChunks(std::int32_t start) {
  parser.cursor = start;
  const std::int64_t formEnd = static_cast<std::int64_t>(formLength) + 8;
  if (formEnd > std::numeric_limits<std::int32_t>::max()) {
    char reason[80];
    std::snprintf(reason, sizeof reason, "FORM length %d runs past the largest offset", formLength);
    throw std::out_of_range(reason);
  }
  while (parser.cursor < formEnd) {
    chunkId = parser.ReadID4(parser.cursor);
    chunkKind = ClassifyChunk(chunkId.chars);
    const std::int32_t a = parser.cursor;
    if (chunkLog != nullptr) RecordChunk(a);
    switch (chunkKind) {
      case 2: parser.ReadPoints(a); break;
      case 4: parser.ReadPolygons(a); break;
      case 6: parser.SkipSurface(a); break;
      case 7: parser.ReadVertexMap(a); break;
      case 8: parser.ReadDiscVertexMap(a); break;
      default: parser.SkipChunk(a); break;  // TAGS, LAYR, BBOX, PTAG and unknown IDs
    }
    if (chunkLog != nullptr) chunkLog->back().next = parser.cursor;
  }
}

void LwoModel::RecordChunk(std::int32_t a) {
  ChunkRecord record{a - 4, chunkId, chunkKind, 0, a};
  // The length as its handler will read it; where it lies outside the image
  // the handler's read fails, and the record keeps 0.
  if (a >= 0 && static_cast<std::size_t>(a) + 4 <= parser.bytes.size()) {
    const std::uint8_t* b = parser.bytes.data() + a;
    const std::uint32_t word = (std::uint32_t{b[0]} << 24) | (std::uint32_t{b[1]} << 16) |
                               (std::uint32_t{b[2]} << 8) | std::uint32_t{b[3]};
    std::memcpy(&record.length, &word, sizeof word);
  }
  chunkLog->push_back(record);
}

int LwoModel::ClassifyChunk(const char* id) const {
  static const char* const kIds[] = {"TAGS", "LAYR", "PNTS", "BBOX", "POLS",
                                     "PTAG", "SURF", "VMAP", "VMAD"};
  for (int kind = 0; kind < 9; ++kind) {
    if (std::memcmp(id, kIds[kind], 4) == 0) return kind;
  }
  return -1;
}

namespace {

const Point3& PointOf(const LwoParser& parser, std::size_t list, std::int32_t index) {
  char reason[160];
  if (list >= parser.pointLists.size()) {
    std::snprintf(reason, sizeof reason, "polygon list %zu has no point list (%zu in the file)",
                  list, parser.pointLists.size());
    throw std::out_of_range(reason);
  }
  const std::vector<Point3>& points = parser.pointLists[list].points;
  if (static_cast<std::size_t>(index) >= points.size()) {
    std::snprintf(reason, sizeof reason, "polygon list %zu uses point %d of %zu", list,
                  index, points.size());
    throw std::out_of_range(reason);
  }
  return points[static_cast<std::size_t>(index)];
}

// Counts the heap bytes of a load against its limit; past it the load fails,
// naming what would have passed it.
class LoadBudget {
 public:
  LoadBudget(std::size_t fileBytes, std::size_t held)
      : fileBytes_(fileBytes), limit_(LoadMemoryLimit(fileBytes)), held_(held) {}
  void Charge(std::size_t bytes, const char* what) {
    held_ += bytes;
    if (held_ > limit_) Fail(what);
  }

 private:
  [[noreturn]] void Fail(const char* what) const {
    char reason[200];
    std::snprintf(reason, sizeof reason, "%s would take more than the %zu MiB that loading a %zu-byte file may hold",
                  what, limit_ >> 20, fileBytes_);
    throw LoadMemoryExceeded(reason);
  }
  std::size_t fileBytes_;
  std::size_t limit_;
  std::size_t held_;
};

// Makes room in a face's list for `more` elements beyond its size, counting a
// new heap block, when it must grow out of its place or its block: before it
// is allocated, so the load fails before it would pass its limit. (The old
// block is not credited: it is held while the new one is filled, and the
// total stays within twice what the list holds.)
template <typename List>
void Grow(List* list, std::size_t more, LoadBudget* budget, const char* what) {
  const std::size_t wanted = list->size() + more;
  if (wanted <= list->capacity()) return;
  const std::size_t capacity = std::max(wanted, 2 * list->capacity());
  budget->Charge(capacity * sizeof(*list->data()) + 48, what);
  list->reserve(capacity);
}

}  // namespace

void LwoModel::AssembleFaces() {
  std::size_t pointLimit = 0;
  for (const PointList& list : parser.pointLists) {
    if (list.points.size() > pointLimit) pointLimit = list.points.size();
  }
  // Map look-ups are indexed once instead of searched per vertex; the result is
  // the same as the first-match searches (see uv_lookup.h).
  const UvLookup lookup(parser, pointLimit);
  const bool withMaps = !lookup.Empty();
  const std::size_t mapCount = lookup.MapCount();
  LoadBudget budget(parser.bytes.size(), parser.HeldBytes() + lookup.HeldBytes() +
                                             faces.capacity() * sizeof(MeshFace) +
                                             drawByRule.capacity() * sizeof(std::uint32_t) +
                                             drawCoords.capacity() * sizeof(std::int32_t));

  std::size_t polygonCount = faces.size();
  for (const PolygonList& list : parser.polygonLists) polygonCount += list.counts.size();
  if (polygonCount > faces.capacity()) {
    budget.Charge((polygonCount - faces.capacity()) * sizeof(MeshFace), "the file's polygons, as faces,");
  }
  faces.reserve(polygonCount);
  AdviseHugePagesFor(faces);
  // Every new face is written: its pages are faulted in at once.
  PrefaultForWriting(faces.data() + faces.size(), (polygonCount - faces.size()) * sizeof(MeshFace));

  // Each face is built in its place at the end of `faces` (nothing can tell
  // that from a copy appended when complete); a face left half built by a
  // failed read is taken off again.
  bool building = false;
  InlineList<TexCoord, 4> probe;  // one vertex's coordinates, looked up again
  try {
    for (std::size_t q = 0; q < parser.polygonLists.size(); ++q) {
      const PolygonList& list = parser.polygonLists[q];
      const std::vector<Point3>* points = q < parser.pointLists.size() ? &parser.pointLists[q].points : nullptr;
      const Point3* pointData = points != nullptr ? points->data() : nullptr;
      const std::size_t pointCount = points != nullptr ? points->size() : 0;
      const std::size_t indexCount = list.indices.size();
      indexCursor = 0;
      for (std::uint32_t p = 0; p < list.counts.size(); ++p) {
        MeshFace& face = faces.emplace_back();
        building = true;
        face.vertexCount = static_cast<std::int16_t>(list.counts[p]);
        const std::uint32_t firstIndex = indexCursor;
        // With one map and at most four vertices, both lists stay in place.
        const bool mayOutgrow = face.vertexCount > 4 || mapCount > 1;
        if (face.vertexCount > 4) {
          Grow(&face.positions, std::min<std::size_t>(face.vertexCount, indexCount - indexCursor), &budget,
               "the faces' vertices");
        }
        std::uint32_t v = 0;
        while (indexCursor < indexCount && v < static_cast<std::uint32_t>(face.vertexCount)) {
          const std::int32_t i = list.indices[indexCursor];
          if (static_cast<std::size_t>(i) >= pointCount) {
            PointOf(parser, q, i);  // throws, naming the list and the index
          }
          face.positions.push_back(pointData[static_cast<std::size_t>(i)]);
          if (withMaps) {
            // A vertex gets at most one coordinate from each map.
            if (mayOutgrow) Grow(&face.texCoords, mapCount, &budget, "the faces' texture coordinates");
            lookup.Append(i, static_cast<std::int32_t>(p), &face.texCoords);
          }
          ++v;
          ++indexCursor;
        }
        building = false;
        // A drawn face whose coordinates may not pair one to one with its
        // vertices: with one map only if some vertex got none. Rare, so the
        // look-ups are made again to see which vertex got how many.
        const bool drawn = face.vertexCount == 3 || face.vertexCount == 4;
        if (drawn && !face.texCoords.empty() && (mapCount > 1 || face.texCoords.size() != face.positions.size())) {
          std::int32_t firstCoord[4] = {-1, -1, -1, -1};
          bool paired = true;
          std::int32_t at = 0;
          for (std::uint32_t j = 0; j < v; ++j) {
            probe.clear();
            Grow(&probe, mapCount, &budget, "the faces' texture coordinates");
            const int got = lookup.Append(list.indices[firstIndex + j], static_cast<std::int32_t>(p), &probe);
            paired = paired && got == 1;
            if (got > 0) firstCoord[j] = at;
            at += got;
          }
          if (!paired) {
            // Twice the bytes added: room the lists may grow into.
            budget.Charge(2 * (sizeof(std::uint32_t) + 4 * sizeof(std::int32_t)), "the faces' drawing coordinates");
            drawByRule.push_back(static_cast<std::uint32_t>(faces.size() - 1));
            drawCoords.insert(drawCoords.end(), firstCoord, firstCoord + face.vertexCount);
          }
        }
      }
    }
  } catch (...) {
    if (building) faces.pop_back();
    throw;
  }
}
