// lwo_file.cpp - whole-file read of the object file (see lwo_file.h).
#include "model/lwo_file.h"

#include <cstdio>

#include "model/huge_pages.h"

LwoFile::LwoFile(const char* path) : stream(path, std::ios::in | std::ios::binary) {
  if (stream.fail()) {
    std::fputs("nie ma go!!!", stdout);
    return;
  }
  // One read when the stream can tell its size; then block reads until end of
  // file, so the image is exactly the file's bytes also where it cannot.
  stream.seekg(0, std::ios::end);
  const std::streamoff size = stream.tellg();
  stream.seekg(0, std::ios::beg);
  if (size > 0 && stream.good()) {
    bytes.reserve(static_cast<std::size_t>(size));
    AdviseHugePagesFor(bytes);
    PrefaultForWriting(bytes.data(), bytes.capacity());  // zero-filled, then read over: all written
    bytes.resize(static_cast<std::size_t>(size));
    stream.read(reinterpret_cast<char*>(bytes.data()), size);
    bytes.resize(static_cast<std::size_t>(stream.gcount()));
  }
  stream.clear();
  stream.seekg(static_cast<std::streamoff>(bytes.size()), std::ios::beg);
  if (!stream.good()) stream.clear();
  char block[1 << 16];
  while (stream.read(block, sizeof block) || stream.gcount() > 0) {
    const auto* first = reinterpret_cast<const std::uint8_t*>(block);
    bytes.insert(bytes.end(), first, first + stream.gcount());
    if (stream.eof()) break;
  }
}

std::vector<std::uint8_t> LwoFile::GetBytes() const { return bytes; }

std::vector<std::uint8_t> LwoFile::ReleaseBytes() { return std::move(bytes); }
