// picture_fuzz_seeds.cpp - writes the picture fuzzer's seeds in the forms
// ImageMagick does not write (scripts/fuzz.sh makes the others with it):
// bitmaps of 8 bits uncompressed and run-length coded at 8 and 4 bits (with
// literal runs), rows from the top, the old 12-byte header, 32 bits; icons of
// one bitmap with a mask and of two bitmaps; and bitmaps and icons whose
// headers claim far more pixels than their data holds, from which the
// memory bombs are a mutation away.
#include <cstdio>
#include <fstream>
#include <string>

#include "tests/platform/picture_writers.h"

int main(int argc, char** argv) {
  using namespace picture_files;
  if (argc != 2) {
    std::fprintf(stderr, "usage: picture_fuzz_seeds FOLDER\n");
    return 2;
  }
  const std::string folder = argv[1];
  int written = 0;
  auto put = [&](const char* name, const std::string& bytes) {
    std::ofstream file(folder + "/" + name, std::ios::binary);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (file) ++written;
  };
  const Pixel reference = Reference;
  const auto none = [](int, int) { return false; };
  const auto corner = [](int x, int y) { return x < 12 && y < 8; };
  put("indexed8.bmp", WriteBmp(reference, BmpForm::Indexed8));
  put("rle8.bmp", WriteBmp(reference, BmpForm::Rle8));
  put("rle4.bmp", WriteBmp(reference, BmpForm::Rle4));
  put("top-down.bmp", WriteBmp(reference, BmpForm::TopDown24));
  put("core.bmp", WriteBmp(reference, BmpForm::Core24));
  put("rgb32.bmp", WriteBmp(reference, BmpForm::Rgb32));
  put("masked.ico", WriteIco({{kWidth, kHeight, 8, IconBitmap(reference, corner)}}));
  put("two.ico", WriteIco({{8, 8, 8, IconBitmap(TwoColours, none, 8, 8)}, {kWidth, kHeight, 8,
                                                                            IconBitmap(reference, none)}}));
  put("rle8-claiming.bmp", BmpClaiming(WriteBmp(reference, BmpForm::Rle8), 60000, 60000));
  put("rle4-claiming.bmp", BmpClaiming(WriteBmp(reference, BmpForm::Rle4), 4000, 4000));
  put("top-down-claiming.bmp", BmpClaiming(WriteBmp(reference, BmpForm::TopDown24), 1000, -1000000));
  put("masked-claiming.ico", BmpClaiming(WriteIco({{kWidth, kHeight, 8, IconBitmap(reference, corner)}}), 30000,
                                         60000, 22));
  std::printf("%d seeds in %s\n", written, folder.c_str());
  return written == 12 ? 0 : 1;
}
