// png_writer.cpp - PNG encoding: signature, IHDR, one IDAT, IEND.
#include "tools/capture/png_writer.h"

#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace capture {

namespace {

void PutU32(std::vector<unsigned char>& out, std::uint32_t v) {
  out.push_back(static_cast<unsigned char>(v >> 24));
  out.push_back(static_cast<unsigned char>(v >> 16));
  out.push_back(static_cast<unsigned char>(v >> 8));
  out.push_back(static_cast<unsigned char>(v));
}

void PutChunk(std::vector<unsigned char>& out, const char type[4], const std::vector<unsigned char>& data) {
  PutU32(out, static_cast<std::uint32_t>(data.size()));
  const std::size_t start = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  const uLong crc = crc32(0L, out.data() + start, static_cast<uInt>(out.size() - start));
  PutU32(out, static_cast<std::uint32_t>(crc));
}

int Paeth(int a, int b, int c) {
  const int p = a + b - c;
  const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
  if (pa <= pb && pa <= pc) return a;
  return pb <= pc ? b : c;
}

// The five filters of one row; the one whose output bytes, read as signed,
// sum to the least wins (the usual heuristic).
void FilterRow(const unsigned char* row, const unsigned char* above, std::size_t bytes,
               std::vector<unsigned char>& out) {
  std::vector<unsigned char> best, trial(bytes);
  long bestScore = -1;
  for (int filter = 0; filter < 5; ++filter) {
    long score = 0;
    for (std::size_t i = 0; i < bytes; ++i) {
      const int a = i >= 3 ? row[i - 3] : 0;
      const int b = above != nullptr ? above[i] : 0;
      const int c = (i >= 3 && above != nullptr) ? above[i - 3] : 0;
      int predicted = 0;
      switch (filter) {
        case 1: predicted = a; break;
        case 2: predicted = b; break;
        case 3: predicted = (a + b) / 2; break;
        case 4: predicted = Paeth(a, b, c); break;
        default: break;
      }
      trial[i] = static_cast<unsigned char>(row[i] - predicted);
      score += trial[i] < 128 ? trial[i] : 256 - trial[i];
    }
    if (bestScore < 0 || score < bestScore) {
      bestScore = score;
      best.assign(1, static_cast<unsigned char>(filter));
      best.insert(best.end(), trial.begin(), trial.end());
    }
  }
  out.insert(out.end(), best.begin(), best.end());
}

}  // namespace

std::vector<unsigned char> EncodePng(const unsigned char* rgb, int width, int height) {
  const std::size_t rowBytes = static_cast<std::size_t>(width) * 3;
  std::vector<unsigned char> filtered;
  filtered.reserve((rowBytes + 1) * static_cast<std::size_t>(height));
  for (int y = 0; y < height; ++y) {
    const unsigned char* row = rgb + rowBytes * static_cast<std::size_t>(y);
    FilterRow(row, y > 0 ? row - rowBytes : nullptr, rowBytes, filtered);
  }
  uLongf packedSize = compressBound(static_cast<uLong>(filtered.size()));
  std::vector<unsigned char> packed(packedSize);
  if (compress2(packed.data(), &packedSize, filtered.data(), static_cast<uLong>(filtered.size()), 6) != Z_OK) return {};
  packed.resize(packedSize);

  std::vector<unsigned char> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<unsigned char> header;
  PutU32(header, static_cast<std::uint32_t>(width));
  PutU32(header, static_cast<std::uint32_t>(height));
  header.push_back(8);  // bits per channel
  header.push_back(2);  // RGB
  header.push_back(0);  // deflate
  header.push_back(0);  // adaptive filtering
  header.push_back(0);  // no interlace
  PutChunk(out, "IHDR", header);
  PutChunk(out, "IDAT", packed);
  PutChunk(out, "IEND", {});
  return out;
}

bool WritePng(const std::string& path, const unsigned char* rgb, int width, int height, std::string* error) {
  const std::vector<unsigned char> bytes = EncodePng(rgb, width, height);
  if (bytes.empty()) {
    *error = "cannot compress the picture for " + path;
    return false;
  }
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) {
    *error = "cannot create " + path;
    return false;
  }
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  const bool closed = std::fclose(file) == 0;
  if (!written || !closed) {
    *error = "cannot write " + path;
    return false;
  }
  return true;
}

}  // namespace capture
