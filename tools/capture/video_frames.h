// video_frames.h - turns the capture's RGB frames into the YUV 4:2:0 planes
// the H.264 encoder takes, with libswscale, converted as ffmpeg itself
// converts RGB for it (BT.601 matrix, limited range, bicubic chroma). So the
// encoder gets half the bytes and ffmpeg has no conversion left to do.
// Converting only; one converter per thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct SwsContext;

namespace capture {

// The bytes of one frame of planar YUV 4:2:0, rows packed without padding.
std::size_t Yuv420Bytes(int width, int height);

class YuvConverter {
 public:
  YuvConverter() = default;
  ~YuvConverter();
  YuvConverter(const YuvConverter&) = delete;
  YuvConverter& operator=(const YuvConverter&) = delete;

  // `rgb` holds width * height * 3 bytes, rows from the top down; `yuv` is
  // resized to Yuv420Bytes and receives the Y plane, then U, then V. False
  // when libswscale cannot convert at that size.
  bool Convert(const unsigned char* rgb, int width, int height, std::vector<unsigned char>* yuv);

 private:
  SwsContext* context_ = nullptr;
  std::uint8_t* planes_[4] = {};  // converted into, rows padded
  int strides_[4] = {};
  int width_ = 0;
  int height_ = 0;
};

}  // namespace capture
