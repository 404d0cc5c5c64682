// lwo_model.h - the show's one model: built from an LWO2 object file (read,
// parsed and assembled into faces), textured once a GL context exists, drawn
// as triangles and quads.
#pragma once

#include <cstdint>
#include <vector>

#include "model/lwo_parser.h"

struct MeshFace {
  std::vector<Point3> positions;
  std::int32_t vertexCount = 0;
  std::vector<TexCoord> texCoords;
};

class LwoModel {
 public:
  explicit LwoModel(const char* path);

  void LoadObject(const char* path);
  void ParseChunks(std::int32_t start);
  int ClassifyChunk(const char* id) const;
  void AssembleFaces();

  // Need a current GL context (lwo_model_gl.cpp).
  void LoadTexture(const char* path);
  void Draw();

  const char* chunkId = nullptr;
  std::int32_t chunkKind = 0;
  std::int32_t formLength = 0;
  std::uint32_t indexCursor = 0;
  std::uint32_t textureName = 0;
  LwoParser parser;
  std::vector<MeshFace> faces;
};

extern LwoModel* g_model;
