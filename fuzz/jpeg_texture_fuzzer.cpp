// jpeg_texture_fuzzer.cpp - libFuzzer target over the model texture's JPEG
// decoding (ReadJpegImageWithin: file, header checks, libjpeg, the record).
//
// Each input is a picture file, read through the real file path, decoded
// with a largest side of 1024 (a GL of small textures, so every picture it
// accepts fits the memory budget). A crash, a sanitizer report, a hang, a
// leak, a record that does not match its picture's size, or more memory held
// than the budget is a finding. The texture upload after the decoding is
// GLU's and the driver's, and not fuzzed. Run with -close_fd_mask=2: libjpeg's
// warnings and the refusal lines would flood the fuzzer's output.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "assets/jpeg_texture.h"
#include "fuzz/fuzz_input.h"

namespace {

constexpr int kLargestSide = 1024;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::string input = fuzz_input::MemoryFile("input.jpg");
  fuzz_input::Put(input, data, size);
  fuzz_input::StartBudget();
  JpegImage* image = ReadJpegImageWithin(input.c_str(), kLargestSide);
  fuzz_input::CheckBudget(size, "the JPEG texture's decoding");
  if (image != nullptr) {
    if (image->width <= 0 || image->height <= 0 || image->width > kLargestSide || image->height > kLargestSide ||
        image->rowBytes != image->width * 3 || image->pixels == nullptr) {
      std::abort();
    }
    // Every byte of the record is there and written: read it all (ASan and
    // MSan-style checks see a short buffer; the sum keeps the reads).
    unsigned sum = 0;
    const std::size_t bytes = static_cast<std::size_t>(image->rowBytes) * static_cast<std::size_t>(image->height);
    for (std::size_t i = 0; i < bytes; ++i) sum += image->pixels[i];
    if (sum == 0xFFFFFFFFu) std::fputc(0, stdout);
  }
  FreeJpegImage(image);
  return 0;
}
