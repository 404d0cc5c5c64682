// lwo_file.cpp - whole-file read of the object file (see lwo_file.h).
#include "model/lwo_file.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "model/huge_pages.h"

namespace {

// Only a regular file has a size to read by: a folder opens on some systems
// (and tells a size no read can give), a pipe or a device tells none and may
// never end, and opening a pipe waits for a writer.
bool ExistsAsOtherThanRegularFile(const char* path) {
  std::error_code failed;
  const std::filesystem::file_status status = std::filesystem::status(path, failed);
  return !failed && std::filesystem::exists(status) && !std::filesystem::is_regular_file(status);
}

}  // namespace

LwoFile::LwoFile(const char* path) {
  // Anything but a regular file whose bytes can all be read gives the empty
  // image, as a file that cannot be opened does (without its message: it is
  // there), so the load fails at its first read. Such a path is not opened.
  if (ExistsAsOtherThanRegularFile(path)) return;
  stream.open(path, std::ios::in | std::ios::binary);
  if (stream.fail()) {
    std::fputs("nie ma go!!!", stdout);
    return;
  }
  stream.seekg(0, std::ios::end);
  const std::streamoff size = stream.tellg();
  stream.seekg(0, std::ios::beg);
  if (size < 0 || !stream.good()) return;
  if (size > 0) {
    bytes.reserve(static_cast<std::size_t>(size));
    AdviseHugePagesFor(bytes);
    PrefaultForWriting(bytes.data(), bytes.capacity());  // read over whole
  }
  // Blocks appended into the room reserved: each byte of the image is written
  // once (a resize would clear it all first). A file may hold more than it
  // told (it grew, or tells 0 as some system files do): read on to its end.
  char block[1 << 16];
  while (stream.read(block, sizeof block) || stream.gcount() > 0) {
    const auto* first = reinterpret_cast<const std::uint8_t*>(block);
    bytes.insert(bytes.end(), first, first + stream.gcount());
    if (stream.eof()) break;
  }
  // Cut short or a read error: not the file's bytes.
  if (stream.bad() || static_cast<std::streamoff>(bytes.size()) < size) std::vector<std::uint8_t>().swap(bytes);
}

std::vector<std::uint8_t> LwoFile::GetBytes() const { return bytes; }

std::vector<std::uint8_t> LwoFile::ReleaseBytes() { return std::move(bytes); }
