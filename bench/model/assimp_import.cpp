// assimp_import.cpp - imports one object file with Assimp, without
// post-processing, and prints its number of faces: what a program does that
// only reads a model, for comparing whole processes with lwoinfo.
#include <cstdio>

#include <assimp/Importer.hpp>
#include <assimp/scene.h>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: assimp_import FILE\n");
    return 2;
  }
  Assimp::Importer importer;
  const aiScene* scene = importer.ReadFile(argv[1], 0);
  if (scene == nullptr) {
    std::fprintf(stderr, "assimp_import: %s: %s\n", argv[1], importer.GetErrorString());
    return 1;
  }
  unsigned faces = 0;
  for (unsigned m = 0; m < scene->mNumMeshes; ++m) faces += scene->mMeshes[m]->mNumFaces;
  std::printf("%u faces\n", faces);
  return 0;
}
