// video_frames.cpp - one libswscale context per size, kept for the next frame.
#include "tools/capture/video_frames.h"

#include <cstdint>

extern "C" {
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

namespace capture {

namespace {
constexpr std::size_t kSpill = 64;
}  // namespace

std::size_t Yuv420Bytes(int width, int height) {
  const int bytes = av_image_get_buffer_size(AV_PIX_FMT_YUV420P, width, height, 1);
  return bytes < 0 ? 0 : static_cast<std::size_t>(bytes);
}

YuvConverter::~YuvConverter() { sws_freeContext(context_); }

bool YuvConverter::Convert(const unsigned char* rgb, int width, int height, std::vector<unsigned char>* yuv) {
  if (context_ == nullptr || width != width_ || height != height_) {
    sws_freeContext(context_);
    // ffmpeg's own choice when it converts RGB input for the encoder.
    context_ = sws_getContext(width, height, AV_PIX_FMT_RGB24, width, height, AV_PIX_FMT_YUV420P, SWS_BICUBIC,
                              nullptr, nullptr, nullptr);
    width_ = width;
    height_ = height;
  }
  const std::size_t bytes = Yuv420Bytes(width, height);
  if (context_ == nullptr || bytes == 0) return false;
  // libswscale stores whole vector registers, which can reach past the end
  // of the last row; the room after it is dropped again (keeping the memory).
  yuv->resize(bytes + kSpill);
  std::uint8_t* planes[4] = {};
  int strides[4] = {};
  if (av_image_fill_arrays(planes, strides, yuv->data(), AV_PIX_FMT_YUV420P, width, height, 1) < 0) return false;
  const std::uint8_t* source[4] = {rgb, nullptr, nullptr, nullptr};
  const int sourceStrides[4] = {width * 3, 0, 0, 0};
  const bool converted = sws_scale(context_, source, sourceStrides, 0, height, planes, strides) == height;
  yuv->resize(bytes);
  return converted;
}

}  // namespace capture
