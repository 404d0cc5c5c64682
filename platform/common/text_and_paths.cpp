// text_and_paths.cpp - the process's current directory, and narrow text to
// UTF-16 in the code pages the program uses: UTF-8 (file names, CP_ACP here)
// and Windows-1252 (the ANSI character set of fonts).
//
// Invalid UTF-8 is refused, not replaced, so a damaged file name cannot turn
// into a different one. Depends on POSIX getcwd only.
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

#include "platform/platform.h"

namespace plat {
namespace {

// Windows-1252 bytes 0x80 to 0x9F; the five bytes the code page leaves
// undefined map to the control character of the same value, as the desktop does.
constexpr char16_t kWindows1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// Appends the UTF-16 of `source[0, length)` to `out`; false on invalid input.
bool DecodeUtf8(const unsigned char* source, std::size_t length, std::vector<char16_t>* out) {
  std::size_t i = 0;
  while (i < length) {
    unsigned char lead = source[i];
    std::uint32_t code = 0;
    int extra = 0;
    std::uint32_t minimum = 0;
    if (lead < 0x80) {
      code = lead;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
      code = lead & 0x1F;
      extra = 1;
      minimum = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      code = lead & 0x0F;
      extra = 2;
      minimum = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      code = lead & 0x07;
      extra = 3;
      minimum = 0x10000;
    } else {
      return false;
    }
    if (length - i - 1 < static_cast<std::size_t>(extra)) return false;
    for (int k = 1; k <= extra; ++k) {
      unsigned char next = source[i + k];
      if ((next & 0xC0) != 0x80) return false;
      code = (code << 6) | (next & 0x3F);
    }
    if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
    if (code >= 0x10000) {
      code -= 0x10000;
      out->push_back(static_cast<char16_t>(0xD800 + (code >> 10)));
      out->push_back(static_cast<char16_t>(0xDC00 + (code & 0x3FF)));
    } else {
      out->push_back(static_cast<char16_t>(code));
    }
    i += 1 + extra;
  }
  return true;
}

void DecodeWindows1252(const unsigned char* source, std::size_t length, std::vector<char16_t>* out) {
  for (std::size_t i = 0; i < length; ++i) {
    unsigned char byte = source[i];
    out->push_back(byte >= 0x80 && byte <= 0x9F ? kWindows1252High[byte - 0x80] : static_cast<char16_t>(byte));
  }
}

}  // namespace

std::uint32_t GetCurrentDirectory(std::uint32_t bufferSize, char* buffer) {
  char* path = getcwd(nullptr, 0);
  if (path == nullptr) return 0;
  std::size_t length = std::strlen(path);
  std::uint32_t result;
  if (buffer == nullptr || length + 1 > bufferSize) {
    result = static_cast<std::uint32_t>(length + 1);
  } else {
    std::memcpy(buffer, path, length + 1);
    result = static_cast<std::uint32_t>(length);
  }
  std::free(path);
  return result;
}

int MultiByteToWideChar(std::uint32_t codePage, std::uint32_t /*flags*/, const char* source, int sourceLength,
                        char16_t* target, int targetSize) {
  if (source == nullptr || sourceLength == 0 || sourceLength < -1 || targetSize < 0) return 0;
  if (targetSize > 0 && target == nullptr) return 0;
  std::size_t length = sourceLength == -1 ? std::strlen(source) + 1 : static_cast<std::size_t>(sourceLength);
  const auto* bytes = reinterpret_cast<const unsigned char*>(source);

  std::vector<char16_t> units;
  units.reserve(length);
  switch (codePage) {
    case CP_ACP:
    case CP_UTF8:
      if (!DecodeUtf8(bytes, length, &units)) return 0;
      break;
    case CP_WINDOWS_1252:
      DecodeWindows1252(bytes, length, &units);
      break;
    default:
      return 0;
  }
  if (units.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) return 0;
  int count = static_cast<int>(units.size());
  if (targetSize == 0) return count;
  if (count > targetSize) return 0;
  std::memcpy(target, units.data(), units.size() * sizeof(char16_t));
  return count;
}

}  // namespace plat
