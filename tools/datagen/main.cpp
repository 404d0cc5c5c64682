// main.cpp - `datagen OUTDIR`: writes the show's data into OUTDIR/data/.
#include <cstdio>
#include <string>

#include "tools/datagen/datagen.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUTDIR\n", argv[0]);
    return 2;
  }
  std::string error;
  if (!datagen::WriteShowData(argv[1], &error)) {
    std::fprintf(stderr, "datagen: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
