// text_and_paths.cpp - the process's current directory and narrow text to
// UTF-16: the system's own, in the system's code pages (CP_ACP is its ANSI
// code page, 1252 the fonts' ANSI character set).
#include "platform/win32/win32_internal.h"

namespace plat {

std::uint32_t GetCurrentDirectory(std::uint32_t bufferSize, char* buffer) {
  return ::GetCurrentDirectoryA(bufferSize, buffer);
}

int MultiByteToWideChar(std::uint32_t codePage, std::uint32_t flags, const char* source, int sourceLength,
                        char16_t* target, int targetSize) {
  static_assert(sizeof(char16_t) == sizeof(WCHAR), "UTF-16 units are the system's wide characters");
  return ::MultiByteToWideChar(codePage, flags, source, sourceLength, reinterpret_cast<LPWSTR>(target),
                               targetSize);
}

}  // namespace plat
