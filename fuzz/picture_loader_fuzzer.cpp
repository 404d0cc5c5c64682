// picture_loader_fuzzer.cpp - libFuzzer target over the platform's picture
// loader, through platform.h only: LoadPicturePath on the input as a file,
// the natural size, then Render of the whole picture upright into a small
// 32-bit bitmap, as the picture-texture loader does, and Release.
//
// A crash, a sanitizer report, a hang, a leak, a picture with a size of no
// pixels, a failed Render of a picture that loaded, or more memory held than
// the budget is a finding.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz/fuzz_input.h"
#include "platform/platform.h"

namespace {

constexpr int kSide = 64;  // the bitmap rendered into

std::u16string Utf16(const std::string& ascii) { return std::u16string(ascii.begin(), ascii.end()); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::string input = fuzz_input::MemoryFile("input.jpg");
  static const std::u16string path = Utf16(input);
  fuzz_input::Put(input, data, size);
  fuzz_input::StartBudget();

  plat::Picture* picture = nullptr;
  if (plat::LoadPicturePath(path.c_str(), nullptr, 0, 0, plat::IID_Picture, &picture) < 0) {
    fuzz_input::CheckBudget(size, "the picture loader");
    return 0;
  }
  std::int32_t width = 0, height = 0;
  if (picture->get_Width(&width) < 0 || picture->get_Height(&height) < 0 || width <= 0 || height <= 0) std::abort();

  plat::DeviceContext dc = plat::CreateCompatibleDC(nullptr);
  plat::BitmapInfo info;
  info.header.biSize = 40;
  info.header.biWidth = kSide;
  info.header.biHeight = kSide;
  info.header.biPlanes = 1;
  info.header.biBitCount = 32;
  info.header.biCompression = plat::BI_RGB;
  void* bits = nullptr;
  plat::GdiHandle bitmap = plat::CreateDIBSection(dc, &info, plat::DIB_RGB_COLORS, &bits, nullptr, 0);
  if (dc == nullptr || bitmap == nullptr || bits == nullptr) std::abort();
  plat::GdiHandle previous = plat::SelectObject(dc, bitmap);
  if (picture->Render(dc, 0, 0, kSide, kSide, 0, height, width, -height, nullptr) < 0) std::abort();
  plat::SelectObject(dc, previous);
  plat::DeleteObject(bitmap);
  plat::DeleteDC(dc);
  picture->Release();
  fuzz_input::CheckBudget(size, "the picture loader");
  return 0;
}
