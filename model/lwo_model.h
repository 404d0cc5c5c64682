// lwo_model.h - the show's one model: built from an LWO2 object file (read,
// parsed and assembled into faces), textured once a GL context exists, drawn
// as triangles and quads.
//
// Construction needs no GL and throws std::out_of_range, naming the offset or
// the index, when the file is missing, truncated or damaged, and when its
// faces and texture coordinates would take more memory than a load may hold
// (LoadMemoryLimit); the show's instance `g_model` catches that and stays null
// (model_instance_gl.cpp). LoadTexture and Draw need a current GL context
// (lwo_model_gl.cpp). Depends on the parser (lwo_parser.h); the GL side also
// on the JPEG loader.
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <vector>

#include "model/lwo_parser.h"

// The most heap memory loading a file may hold at once: 16 bytes for each byte
// of the file, and 16 MiB besides. The parse keeps within it by the way it
// stores what it reads; faces and coordinates, whose number a small file can
// multiply (polygons of no vertices, many maps over shared points), are
// counted against it and the load fails before they would pass it.
inline std::size_t LoadMemoryLimit(std::size_t fileBytes) { return 16 * fileBytes + (std::size_t{16} << 20); }

// The failure of a load that would pass that limit: an out-of-range failure
// like every other of the model, told apart where that matters.
class LoadMemoryExceeded : public std::out_of_range {
 public:
  using std::out_of_range::out_of_range;
};

// Lists of positions and coordinates, kept in the face up to a quad's four.
struct MeshFace {
  // Provided, so that a face made in place at the end of the list is not
  // zero-filled whole before its members are set.
  MeshFace() noexcept {}

  InlineList<Point3, 4> positions;
  std::int32_t vertexCount = 0;
  InlineList<TexCoord, 4> texCoords;
};

// One chunk as the chunk loop dispatched it, for tools that show the parse.
struct ChunkRecord {
  std::int32_t offset;  // of its ID
  Id4 id;
  std::int32_t kind;    // ClassifyChunk's code
  std::int32_t length;  // as stored (a U4, read as signed)
  std::int32_t next;    // where the parse went on after it
};

class LwoModel {
 public:
  explicit LwoModel(const char* path);
  // The same load, also recording each chunk the loop dispatches in
  // `chunkLog` (as far as the parse went, when it fails).
  LwoModel(const char* path, std::vector<ChunkRecord>* chunkLog);

  void LoadObject(const char* path);
  void ParseChunks(std::int32_t start);
  int ClassifyChunk(const char* id) const;
  void AssembleFaces();
  void RecordChunk(std::int32_t a);  // into chunkLog, before the chunk at a - 4 is dispatched

  // Need a current GL context (lwo_model_gl.cpp).
  void LoadTexture(const char* path);
  void Draw();

  Id4 chunkId = {};
  std::int32_t chunkKind = 0;
  std::int32_t formLength = 0;
  std::uint32_t indexCursor = 0;
  std::uint32_t textureName = 0;  // 0 until LoadTexture makes one: Draw then binds none
  LwoParser parser;
  std::vector<MeshFace> faces;
  // Faces drawn with coordinates that do not pair one to one with their
  // vertices (a vertex with none, or with one from each of several maps):
  // their numbers in `drawByRule`, ascending; and in `drawCoords`, for each of
  // them in that order and each of its vertexCount vertices, the position in
  // its texCoords of the coordinate Draw sends (the vertex's first: from the
  // first map that gave it one), or -1 for none. Draw pairs the coordinates of
  // every other face with its vertices by position.
  std::vector<std::uint32_t> drawByRule;
  std::vector<std::int32_t> drawCoords;
  // Where ParseChunks records the chunks it dispatches; none when null.
  std::vector<ChunkRecord>* chunkLog = nullptr;
};

// The show's model from "data/1.lwo"; null when it could not be loaded.
extern LwoModel* g_model;

// How g_model is built: a new model, or null after one line on standard error
// naming the file and the reason (model_build_gl.cpp).
LwoModel* BuildModelOrNull(const char* path);
