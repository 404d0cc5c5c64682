// capture_files_headless_test.cpp - the files the capture writes through the
// field's libraries, read back by those libraries' own readers: PNG pictures
// (libpng), the WAV soundtrack (libsndfile), and the frames converted for the
// encoder (libswscale's YUV 4:2:0 with ffmpeg's conversion).
#include <gtest/gtest.h>
#include <png.h>
#include <sndfile.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/test_support.h"
#include "tools/capture/png_writer.h"
#include "tools/capture/video_frames.h"
#include "tools/capture/wav_writer.h"

namespace {

using testing_support::TempWorkingDir;

// ------------------------------------------------------------------- PNG ---

struct ReadBack {
  bool ok = false;
  int width = 0, height = 0;
  std::vector<unsigned char> rgb;
};

ReadBack ReadPng(const std::string& path) {
  ReadBack result;
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_file(&image, path.c_str()) == 0) return result;
  image.format = PNG_FORMAT_RGB;
  result.rgb.resize(PNG_IMAGE_SIZE(image));
  result.ok = png_image_finish_read(&image, nullptr, result.rgb.data(), 0, nullptr) != 0;
  result.width = static_cast<int>(image.width);
  result.height = static_cast<int>(image.height);
  return result;
}

TEST(CapturePng, ReadsBackAsTheSamePixelsRowsFromTheTop) {
  TempWorkingDir dir;
  struct Case {
    int width, height;
  };
  for (const Case& c : {Case{1, 1}, Case{3, 2}, Case{64, 48}, Case{641, 3}}) {
    std::vector<unsigned char> rgb(static_cast<std::size_t>(c.width) * c.height * 3);
    for (std::size_t i = 0; i < rgb.size(); ++i) rgb[i] = static_cast<unsigned char>(i * 37 + i / 3);
    std::string error;
    ASSERT_TRUE(capture::WritePng("p.png", rgb.data(), c.width, c.height, &error)) << error;
    const ReadBack back = ReadPng("p.png");
    ASSERT_TRUE(back.ok) << c.width << "x" << c.height;
    EXPECT_EQ(back.width, c.width);
    EXPECT_EQ(back.height, c.height);
    EXPECT_EQ(back.rgb, rgb) << c.width << "x" << c.height;
  }
}

TEST(CapturePng, AFileThatCannotBeMadeIsRefusedWithItsName) {
  TempWorkingDir dir;
  const unsigned char rgb[3] = {1, 2, 3};
  std::string error;
  EXPECT_FALSE(capture::WritePng("no/such/folder/p.png", rgb, 1, 1, &error));
  EXPECT_NE(error.find("no/such/folder/p.png"), std::string::npos) << error;
  error.clear();
  EXPECT_FALSE(capture::WritePng("empty.png", rgb, 0, 1, &error));
  EXPECT_FALSE(error.empty());
  EXPECT_FALSE(testing_support::FileExists("empty.png"));
}

// ------------------------------------------------------------------- WAV ---

TEST(CaptureWav, ReadsBackAsTheSameSamplesChannelsAndRate) {
  TempWorkingDir dir;
  struct Case {
    int channels, rate, frames;
  };
  for (const Case& c : {Case{2, 44100, 4410}, Case{1, 22050, 1}, Case{2, 48000, 0}}) {
    std::vector<std::int16_t> samples(static_cast<std::size_t>(c.channels) * c.frames);
    for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<std::int16_t>(i * 997 - 32768);
    std::string error;
    ASSERT_TRUE(capture::WriteWav("s.wav", samples, c.channels, c.rate, &error)) << error;
    SF_INFO info{};
    SNDFILE* file = sf_open("s.wav", SFM_READ, &info);
    ASSERT_NE(file, nullptr) << sf_strerror(nullptr);
    EXPECT_EQ(info.format, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    EXPECT_EQ(info.channels, c.channels);
    EXPECT_EQ(info.samplerate, c.rate);
    EXPECT_EQ(info.frames, c.frames);
    std::vector<std::int16_t> back(samples.size() + 8);
    EXPECT_EQ(sf_read_short(file, back.data(), static_cast<sf_count_t>(back.size())),
              static_cast<sf_count_t>(samples.size()));
    back.resize(samples.size());
    EXPECT_EQ(back, samples);
    sf_close(file);
  }
}

TEST(CaptureWav, RefusesWhatItCannotWriteWithAReason) {
  TempWorkingDir dir;
  std::string error;
  EXPECT_FALSE(capture::WriteWav("no/such/folder/s.wav", {1, 2}, 2, 44100, &error));
  EXPECT_NE(error.find("no/such/folder/s.wav"), std::string::npos) << error;
  error.clear();
  EXPECT_FALSE(capture::WriteWav("odd.wav", {1, 2, 3}, 2, 44100, &error)) << "three samples are no whole stereo frames";
  EXPECT_FALSE(error.empty());
}

// ------------------------------------------------------ frames for the encoder ---

TEST(CaptureVideoFrames, ColoursBecomeLimitedRangeBt601PlanesYThenUThenV) {
  // Flat colours, so the chroma filter has nothing to blend: the values are
  // the matrix's own.
  struct Case {
    unsigned char r, g, b;
    int y, u, v;
  };
  const Case cases[] = {{0, 0, 0, 16, 128, 128},     {255, 255, 255, 235, 128, 128}, {255, 0, 0, 81, 90, 240},
                        {0, 255, 0, 145, 54, 34},    {0, 0, 255, 41, 240, 110}};
  constexpr int kWidth = 8, kHeight = 6;
  capture::YuvConverter converter;
  for (const Case& c : cases) {
    std::vector<unsigned char> rgb;
    for (int i = 0; i < kWidth * kHeight; ++i) rgb.insert(rgb.end(), {c.r, c.g, c.b});
    std::vector<unsigned char> yuv;
    ASSERT_TRUE(converter.Convert(rgb.data(), kWidth, kHeight, &yuv));
    ASSERT_EQ(yuv.size(), capture::Yuv420Bytes(kWidth, kHeight));
    ASSERT_EQ(yuv.size(), static_cast<std::size_t>(kWidth * kHeight * 3 / 2));
    const std::size_t luma = kWidth * kHeight, chroma = luma / 4;
    for (std::size_t i = 0; i < luma; ++i) ASSERT_NEAR(yuv[i], c.y, 1) << int(c.r) << "," << int(c.g) << "," << int(c.b);
    for (std::size_t i = 0; i < chroma; ++i) {
      ASSERT_NEAR(yuv[luma + i], c.u, 1) << int(c.r) << "," << int(c.g) << "," << int(c.b);
      ASSERT_NEAR(yuv[luma + chroma + i], c.v, 1) << int(c.r) << "," << int(c.g) << "," << int(c.b);
    }
  }
  // A converter follows a change of size.
  std::vector<unsigned char> rgb(16 * 2 * 3, 255), yuv;
  ASSERT_TRUE(converter.Convert(rgb.data(), 16, 2, &yuv));
  EXPECT_EQ(yuv.size(), 16u * 2u * 3u / 2u);
}

TEST(CaptureVideoFrames, TheTopRowComesFirst) {
  // White above, black below: the first luma rows are white.
  constexpr int kWidth = 4, kHeight = 4;
  std::vector<unsigned char> rgb(kWidth * kHeight * 3, 0);
  std::fill(rgb.begin(), rgb.begin() + kWidth * 2 * 3, 255);
  capture::YuvConverter converter;
  std::vector<unsigned char> yuv;
  ASSERT_TRUE(converter.Convert(rgb.data(), kWidth, kHeight, &yuv));
  EXPECT_NEAR(yuv[0], 235, 1);
  EXPECT_NEAR(yuv[kWidth * kHeight - 1], 16, 1);
}

}  // namespace
