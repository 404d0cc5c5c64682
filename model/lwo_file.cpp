// lwo_file.cpp - whole-file read of the object file (see lwo_file.h).
#include "model/lwo_file.h"

#include <cstdio>

LwoFile::LwoFile(const char* path) : stream(path, std::ios::in | std::ios::binary) {
  if (stream.fail()) {
    std::fputs("nie ma go!!!", stdout);
    return;
  }
  // Block reads until end of file: the image is exactly the file's bytes, also
  // for files whose size the stream cannot tell in advance.
  char block[1 << 16];
  while (stream.read(block, sizeof block) || stream.gcount() > 0) {
    const auto* first = reinterpret_cast<const std::uint8_t*>(block);
    bytes.insert(bytes.end(), first, first + stream.gcount());
    if (stream.eof()) break;
  }
}

std::vector<std::uint8_t> LwoFile::GetBytes() const { return bytes; }
