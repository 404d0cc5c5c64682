#include "tests/support/show_data_fixture.h"

#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <vector>

#include <jpeglib.h>

namespace testing_support {

void WriteSolidJpeg(const std::string& path, int width, int height, unsigned char red, unsigned char green,
                    unsigned char blue) {
  std::filesystem::path p(path);
  if (p.has_parent_path()) std::filesystem::create_directories(p.parent_path());
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) throw std::runtime_error("cannot write " + path);
  jpeg_compress_struct compressor{};
  jpeg_error_mgr errors{};
  compressor.err = jpeg_std_error(&errors);
  jpeg_create_compress(&compressor);
  jpeg_stdio_dest(&compressor, file);
  compressor.image_width = static_cast<JDIMENSION>(width);
  compressor.image_height = static_cast<JDIMENSION>(height);
  compressor.input_components = 3;
  compressor.in_color_space = JCS_RGB;
  jpeg_set_defaults(&compressor);
  jpeg_set_quality(&compressor, 95, TRUE);
  jpeg_start_compress(&compressor, TRUE);
  std::vector<unsigned char> row(static_cast<size_t>(width) * 3);
  for (int x = 0; x < width; ++x) {
    row[static_cast<size_t>(x) * 3] = red;
    row[static_cast<size_t>(x) * 3 + 1] = green;
    row[static_cast<size_t>(x) * 3 + 2] = blue;
  }
  while (compressor.next_scanline < compressor.image_height) {
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&compressor, rows, 1);
  }
  jpeg_finish_compress(&compressor);
  jpeg_destroy_compress(&compressor);
  std::fclose(file);
}

void WriteShowPictures() {
  WriteSolidJpeg("data/kafelki.jpg", 64, 64, 200, 120, 40);
  WriteSolidJpeg("data/end.jpg", 64, 64, 40, 200, 60);
  WriteSolidJpeg("data/a.jpg", 64, 64, 200, 40, 200);
  WriteSolidJpeg("data/1.jpg", 64, 64, 220, 40, 40);
  WriteSolidJpeg("data/2.jpg", 64, 64, 40, 220, 40);
  WriteSolidJpeg("data/3.jpg", 64, 64, 40, 40, 220);
  WriteSolidJpeg("data/redmetal.jpg", 64, 64, 180, 20, 20);
}

}  // namespace testing_support
