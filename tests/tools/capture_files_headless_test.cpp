// capture_files_headless_test.cpp - the capture's options and the files it
// writes: the sizes it takes and refuses, the files read back by the field's
// libraries' own readers (PNG pictures with libpng, the WAV soundtrack with
// libsndfile, the frames converted for the encoder with libswscale's YUV 4:2:0),
// and the capture program itself, run whole at a size of its own and asked
// for its usage.
#include <gtest/gtest.h>
#include <png.h>
#include <sys/wait.h>
#include <sndfile.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "app/setup_dialog.h"
#include "tests/support/test_support.h"
#include "tools/capture/capture_options.h"
#include "tools/capture/contact_sheet.h"
#include "tools/capture/png_writer.h"
#include "tools/capture/video_frames.h"
#include "tools/capture/wav_writer.h"

namespace {

using testing_support::TempWorkingDir;

// --------------------------------------------------------------- options ---

TEST(CaptureOptions, SizesWithEvenSidesUpTo3840x2160AreTakenAndOthersRefused) {
  // window: a size the setup dialog does not offer, played in a window.
  enum Kind { kRefused, kDialog, kWindow };
  struct Case {
    const char* value;
    Kind kind;
  };
  const Case cases[] = {
      {"640x480", kDialog},    {"800x600", kDialog},     {"1024x768", kDialog},   {"1152x864", kDialog},
      {"1440x1080", kWindow},  {"1920x1080", kWindow},   {"2880x2160", kWindow},  {"3840x2160", kWindow},
      {"1024x864", kWindow},   {"1080x1920", kWindow},   {"1280X720", kWindow},   {"2x2", kWindow},
      {"3842x2160", kRefused}, {"3840x2162", kRefused},  {"4096x2160", kRefused}, {"1441x1080", kRefused},
      {"1440x1081", kRefused}, {"0x480", kRefused},      {"640x0", kRefused},     {"640", kRefused},
      {"640x", kRefused},      {"x480", kRefused},       {"", kRefused},          {"640x480x32", kRefused},
      {"-640x480", kRefused},  {"640 x 480", kRefused},  {"+640x480", kRefused},  {"9999999999x2", kRefused},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("--resolution \"") + c.value + "\"");
    capture::Options options;
    std::string error;
    const bool parsed = capture::ParseOptions({"--resolution", c.value, "--fps-line"}, &options, &error);
    ASSERT_EQ(parsed, c.kind != kRefused) << error;
    if (c.kind == kRefused) {
      EXPECT_NE(error.find("even sides from 2 up to 3840x2160"), std::string::npos) << error;
      EXPECT_NE(error.find(std::string("\"") + c.value + "\""), std::string::npos) << error;
      continue;
    }
    const std::string value = c.value;
    const std::size_t x = value.find_first_of("xX");
    EXPECT_EQ(options.width, std::atoi(value.substr(0, x).c_str()));
    EXPECT_EQ(options.height, std::atoi(value.substr(x + 1).c_str()));
    EXPECT_EQ(capture::IsDialogMode(options), c.kind == kDialog);
    // A dialog mode is its radio button (none for the start mode), fullscreen
    // as the dialog starts; any other size is the "window" choice. The FPS box
    // comes last either way.
    const std::vector<int> clicks = capture::DialogClicksFor(options);
    ASSERT_FALSE(clicks.empty());
    EXPECT_EQ(clicks.back(), kIdShowFps);
    EXPECT_EQ(std::count(clicks.begin(), clicks.end(), kIdWindow), c.kind == kWindow ? 1 : 0);
    EXPECT_EQ(clicks.size(), c.kind == kWindow || value != "640x480" ? 2u : 1u);
  }
}

TEST(CaptureContactSheet, FramesOfAnyAspectFitASquareCellAtTheirOwnAspect) {
  // White frames on the sheet's dark ground: a portrait frame is as tall as a
  // square one and narrower, centred; a very wide one still has a row.
  auto sheetOf = [](int width, int height) {
    std::vector<capture::SheetEntry> entries(2);
    for (capture::SheetEntry& e : entries) {
      e.frame.width = width;
      e.frame.height = height;
      e.frame.rgb.assign(static_cast<std::size_t>(width) * height * 3, 255);
    }
    std::string warning;
    return capture::MakeContactSheet("t", entries, 2, 320, &warning);
  };
  // The white pixels of a sheet row through the middle of the first cell.
  auto whiteRun = [](const capture::RgbImage& sheet, int y) {
    int first = -1, last = -1;
    for (int x = 0; x < sheet.width / 2; ++x) {
      const unsigned char* p = &sheet.rgb[(static_cast<std::size_t>(y) * sheet.width + x) * 3];
      if (p[0] == 255 && p[1] == 255 && p[2] == 255) {
        if (first < 0) first = x;
        last = x;
      }
    }
    return std::make_pair(first, last);
  };
  const capture::RgbImage square = sheetOf(2160, 2160);
  const capture::RgbImage portrait = sheetOf(1080, 2160);
  const capture::RgbImage wide = sheetOf(3840, 2);
  EXPECT_EQ(portrait.width, square.width);
  EXPECT_EQ(portrait.height, square.height);
  EXPECT_LT(wide.height, square.height);
  int squareRow = -1;
  for (int y = 0; y < square.height && squareRow < 0; ++y) {
    if (whiteRun(square, y).first >= 0) squareRow = y;
  }
  ASSERT_GE(squareRow, 0);
  const auto squareRun = whiteRun(square, squareRow + 100);
  const auto portraitRun = whiteRun(portrait, squareRow + 100);
  EXPECT_EQ(squareRun.second - squareRun.first + 1, 320);
  EXPECT_EQ(portraitRun.second - portraitRun.first + 1, 160);
  EXPECT_EQ(portraitRun.first - squareRun.first, 80) << "the portrait thumbnail is not centred in its cell";
}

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

// ------------------------------------------------- the capture program ---

#if defined(PEL_CAPTURE_PROGRAM) && defined(PEL_SHOW_DATA)

struct CaptureRun {
  int status = -1;
  std::string out, err;
};

// The capture program, run in the current folder with the show's data beside
// it, as it is run in build/bin.
CaptureRun RunCapture(const std::string& arguments) {
  std::error_code ignored;
  if (!std::filesystem::exists("data", ignored)) std::filesystem::create_directory_symlink(PEL_SHOW_DATA, "data");
  CaptureRun run;
  const std::string command =
      std::string("'") + PEL_CAPTURE_PROGRAM + "' " + arguments + " >capture.out 2>capture.err </dev/null";
  const int status = std::system(command.c_str());
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.out = testing_support::ReadFile("capture.out");
  run.err = testing_support::ReadFile("capture.err");
  return run;
}

TEST(CaptureProgram, ItsUsageAndRefusalsAreAllItSaysTheShowsModelSpeaksOnlyInTheShow) {
  TempWorkingDir dir;
  const CaptureRun help = RunCapture("--help");
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.out, capture::UsageText());
  EXPECT_EQ(help.err, "");

  const CaptureRun refused = RunCapture("--resolution 1441x1080");
  EXPECT_EQ(refused.status, 2);
  EXPECT_EQ(refused.out, "");
  EXPECT_EQ(refused.err.rfind("capture: --resolution must be WIDTHxHEIGHT", 0), 0u) << refused.err;
  EXPECT_FALSE(testing_support::FileExists("out")) << "a refused command line wrote output";
  EXPECT_FALSE(testing_support::FileExists("Initialization.txt")) << "a refused command line started the show";
}

// The fraction of each column of an RGB frame that is not black.
std::vector<double> LitColumns(const ReadBack& frame) {
  std::vector<double> lit(static_cast<std::size_t>(frame.width), 0.0);
  for (int y = 0; y < frame.height; ++y) {
    for (int x = 0; x < frame.width; ++x) {
      const unsigned char* p = &frame.rgb[(static_cast<std::size_t>(y) * frame.width + x) * 3];
      if (p[0] + p[1] + p[2] > 24) lit[static_cast<std::size_t>(x)] += 1.0 / frame.height;
    }
  }
  return lit;
}

TEST(CaptureProgram, ASizeTheDialogLacksIsTheShowInAWindowOfThatSize) {
  TempWorkingDir dir;
  constexpr int kWidth = 960, kHeight = 540;  // 16:9, not one of the dialog's
  const CaptureRun run = RunCapture("--frames-per-tick 2 --resolution 960x540 --no-video --out out");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.err.find("capture: 960 x 540 in a window, 32 bits"), std::string::npos) << run.err;
  EXPECT_NE(testing_support::ReadFile("Initialization.txt").find("-- load object ...   OK\n"), std::string::npos)
      << "the show did not get through its set-up";

  // Two frames a tick: 16 seconds and the frame that sees the sixteenth tick.
  const std::string digests = testing_support::ReadFile("out/frames/frame-digests.txt");
  EXPECT_EQ(std::count(digests.begin(), digests.end(), '\n'), 33) << digests;

  const ReadBack opening = ReadPng("out/frames/second-00.png");
  ASSERT_TRUE(opening.ok);
  EXPECT_EQ(opening.width, kWidth);
  EXPECT_EQ(opening.height, kHeight);
  EXPECT_TRUE(std::all_of(opening.rgb.begin(), opening.rgb.end(), [](unsigned char v) { return v == 0; }))
      << "the show's first second is black";

  // The tunnel fills the whole frame.
  const ReadBack tunnel = ReadPng("out/frames/second-06.png");
  ASSERT_TRUE(tunnel.ok);
  ASSERT_EQ(tunnel.width, kWidth);
  ASSERT_EQ(tunnel.height, kHeight);
  const std::vector<double> tunnelLit = LitColumns(tunnel);
  EXPECT_GT(tunnelLit.front(), 0.5);
  EXPECT_GT(tunnelLit.back(), 0.5);

  // The end picture is a 5.4 x 4.2 quad ten units away under a 45 degree
  // field of view: as tall as the view, and 5.4 / (10 tan 22.5 x 16/9) = 73%
  // of its width, centred, with black beside it. Were the projection still
  // 4:3 it would span 98% of the frame.
  const ReadBack end = ReadPng("out/frames/second-14.png");
  ASSERT_TRUE(end.ok);
  ASSERT_EQ(end.width, kWidth);
  ASSERT_EQ(end.height, kHeight);
  const std::vector<double> endLit = LitColumns(end);
  const auto first = std::find_if(endLit.begin(), endLit.end(), [](double f) { return f > 0.5; });
  const auto last = std::find_if(endLit.rbegin(), endLit.rend(), [](double f) { return f > 0.5; });
  ASSERT_NE(first, endLit.end()) << "no end picture";
  const double left = static_cast<double>(first - endLit.begin()) / kWidth;
  const double right = static_cast<double>(endLit.rend() - last) / kWidth;
  EXPECT_NEAR(left, 0.1333, 0.02);
  EXPECT_NEAR(right, 0.8667, 0.02);
  EXPECT_EQ(*std::max_element(endLit.begin(), endLit.begin() + kWidth * 12 / 100), 0.0)
      << "the columns beside the end picture are not black";
  EXPECT_EQ(*std::max_element(endLit.end() - kWidth * 12 / 100, endLit.end()), 0.0)
      << "the columns beside the end picture are not black";
}

#endif

}  // namespace
