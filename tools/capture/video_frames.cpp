// video_frames.cpp - one libswscale context per size, kept for the next frame,
// converting into planes with rows padded as libswscale likes them (it may
// store whole vector registers past the end of a short row), then packed.
#include "tools/capture/video_frames.h"

#include <cstdint>

extern "C" {
#include <libavutil/imgutils.h>
#include <libavutil/mem.h>
#include <libswscale/swscale.h>
}

namespace capture {

namespace {
constexpr int kRowAlignment = 64;
}  // namespace

std::size_t Yuv420Bytes(int width, int height) {
  const int bytes = av_image_get_buffer_size(AV_PIX_FMT_YUV420P, width, height, 1);
  return bytes < 0 ? 0 : static_cast<std::size_t>(bytes);
}

YuvConverter::~YuvConverter() {
  sws_freeContext(context_);
  av_freep(&planes_[0]);
}

bool YuvConverter::Convert(const unsigned char* rgb, int width, int height, std::vector<unsigned char>* yuv) {
  if (context_ == nullptr || width != width_ || height != height_) {
    sws_freeContext(context_);
    av_freep(&planes_[0]);
    width_ = width;
    height_ = height;
    // ffmpeg's own choice when it converts RGB input for the encoder.
    context_ = sws_getContext(width, height, AV_PIX_FMT_RGB24, width, height, AV_PIX_FMT_YUV420P, SWS_BICUBIC,
                              nullptr, nullptr, nullptr);
    if (context_ == nullptr) return false;
    if (av_image_alloc(planes_, strides_, width, height, AV_PIX_FMT_YUV420P, kRowAlignment) < 0) {
      planes_[0] = nullptr;
      sws_freeContext(context_);
      context_ = nullptr;
      return false;
    }
  }
  const std::size_t bytes = Yuv420Bytes(width, height);
  if (context_ == nullptr || bytes == 0) return false;
  const std::uint8_t* source[4] = {rgb, nullptr, nullptr, nullptr};
  const int sourceStrides[4] = {width * 3, 0, 0, 0};
  if (sws_scale(context_, source, sourceStrides, 0, height, planes_, strides_) != height) return false;
  yuv->resize(bytes);
  return av_image_copy_to_buffer(yuv->data(), static_cast<int>(bytes), planes_, strides_, AV_PIX_FMT_YUV420P, width,
                                 height, 1) >= 0;
}

}  // namespace capture
