// init_renderer_bench.cpp - how long InitRenderer takes, stage by stage (font,
// the six pictures, the soundtrack), next to the time libjpeg-turbo alone needs
// to decode the same six pictures, all in one run, with the ratios printed at
// the end.
//
// Reads the show's data from build/bin/data (or the folder given as
// --data=DIR); pictures or a soundtrack that are not there are generated. Runs
// on the real SDL backend with an offscreen GL context and SDL's dummy audio
// driver unless SDL_AUDIODRIVER says otherwise.
#include <benchmark/benchmark.h>
#include <jpeglib.h>
#include <unistd.h>

#include <GL/gl.h>
#include <GL/glu.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "bench/show_data_option.h"
#include "assets/outline_font.h"
#include "assets/picture_texture.h"
#include "assets/soundtrack.h"
#include "display/display_window.h"
#include "display/renderer_init.h"
#include "platform/common/offscreen_gl.h"
#include "platform/platform.h"

namespace fs = std::filesystem;

namespace {

// Paired by index with the texture table below: picture i is loaded into texture i. The paths are
// relative and resolve only after PrepareData has made its working folder the current one.
const char* const kPictures[] = {"data/kafelki.jpg", "data/end.jpg", "data/a.jpg",
                                 "data/1.jpg",       "data/2.jpg",   "data/3.jpg"};
GLuint* const kTextures[] = {&g_tunnelTexture, &g_endTexture,    &g_bannerTexture,
                             &g_slideTexture1, &g_slideTexture2, &g_slideTexture3};

std::string g_dataOrigin;  // what the run measured on, for the summary

// ------------------------------------------------- fallback data, by code ---

void WriteJpeg(const std::string& path, int width, int height, int seed) {
  // A file that cannot be created is left out without a message here; the benchmarks that open it
  // report it by its path.
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return;
  jpeg_compress_struct info{};
  jpeg_error_mgr errors{};
  info.err = jpeg_std_error(&errors);
  jpeg_create_compress(&info);
  jpeg_stdio_dest(&info, file);
  info.image_width = static_cast<JDIMENSION>(width);
  info.image_height = static_cast<JDIMENSION>(height);
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, 90, TRUE);
  jpeg_start_compress(&info, TRUE);
  std::vector<unsigned char> row(static_cast<std::size_t>(width) * 3);
  // Fixed constants plus the picture's index: every run writes the same pixels, while each of the
  // six pictures gets its own noise.
  unsigned state = 12345u + static_cast<unsigned>(seed);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // The unsigned product wraps on purpose. The noise comes from bits 16 to 20, so it lies
      // between 0 and 31, and keeps the picture from being smooth and too cheap to decode.
      state = state * 1103515245u + 12345u;
      const int noise = static_cast<int>((state >> 16) & 31);
      const double wave = 0.5 + 0.5 * std::sin((x + seed * 17) * 0.05) * std::cos(y * 0.03);
      // The wave lies between 0 and 1, so red reaches at most 200 + 31 = 231.
      row[static_cast<std::size_t>(x) * 3] = static_cast<unsigned char>(std::min(255, static_cast<int>(200 * wave) + noise));
      // Green is a ramp from left to right, and the mask lets it wrap instead of clamping: at x =
      // 799 of 800 the ramp is 254, and with noise 31 the sum 285 becomes 29.
      row[static_cast<std::size_t>(x) * 3 + 1] = static_cast<unsigned char>((x * 255 / width + noise) & 255);
      row[static_cast<std::size_t>(x) * 3 + 2] = static_cast<unsigned char>((y * 255 / height + noise) & 255);
    }
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&info, rows, 1);
  }
  // Needs all the rows written, and must come before fclose, since it flushes the last coded bytes
  // to the file.
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  std::fclose(file);
}

// A short four-channel ProTracker module: one looped square wave on a scale.
void WriteModule(const std::string& path) {
  // The parts must follow in this order with exact sizes: a 20-byte title, 31 sample records of 30
  // bytes, 134 bytes of song data and tag, one 1024-byte pattern and 64 sample bytes, 2172 in all.
  std::string mod(20, '\0');
  auto be16 = [&mod](int v) {
    mod.push_back(static_cast<char>((v >> 8) & 0xFF));
    mod.push_back(static_cast<char>(v & 0xFF));
  };
  // Each record is a name, length, fine tune, volume, loop start and loop length. Lengths count
  // 16-bit words, so 32 stands for the 64 bytes appended at the end. Only the first sample has
  // data; the others have length 0 and the loop length 1 that means no loop.
  for (int i = 0; i < 31; ++i) {
    mod += std::string(22, '\0');
    be16(i == 0 ? 32 : 0);
    mod.push_back(0);
    mod.push_back(i == 0 ? 64 : 0);
    be16(0);
    be16(i == 0 ? 32 : 1);
  }
  // The song is one position long, and the zeroed order table makes that position pattern 0.
  mod.push_back(1);
  mod.push_back(127);
  mod += std::string(128, '\0');
  mod += "M.K.";
  std::string pattern(1024, '\0');
  // Amiga periods, where a smaller number is a higher note: 214 is half of 428 and so sounds an
  // octave above it.
  const int periods[] = {428, 381, 339, 320, 285, 254, 226, 214};
  for (int row = 0; row < 64; row += 4) {
    const int period = periods[(row / 4) % 8];
    // A row holds four channels of 4 bytes, so row 4 starts at byte 64. Only the first channel
    // gets a note, on every fourth row.
    std::size_t at = static_cast<std::size_t>(row * 16);
    // The period is split over two bytes: 428 is 0x1AC, stored as 0x01 and 0xAC. The third byte's
    // upper half selects sample 1, and its lower half leaves the effect at none.
    pattern[at] = static_cast<char>(period >> 8);
    pattern[at + 1] = static_cast<char>(period & 0xFF);
    pattern[at + 2] = static_cast<char>(0x10);
  }
  mod += pattern;
  for (int i = 0; i < 64; ++i) mod.push_back(static_cast<char>(i < 32 ? 90 : -90));
  std::ofstream(path, std::ios::binary) << mod;
}

// A working folder whose data/ holds the show's files, or generated ones.
bool PrepareData(const std::string& showData) {
  // The process number keeps runs at the same time apart, and RemoveData recognises the folder by
  // this prefix.
  fs::path work = fs::temp_directory_path() / ("pelorama-bench-" + std::to_string(getpid()));
  std::error_code error;
  fs::create_directories(work / "data", error);
  if (error) return false;
  int copied = 0;
  int generated = 0;
  for (int i = 0; i < 6; ++i) {
    const fs::path name = fs::path(kPictures[i]).filename();
    // Decided picture by picture, so an incomplete data folder gives a mix of copied and generated
    // files; the summary prints both counts.
    if (!showData.empty() && fs::exists(fs::path(showData) / name)) {
      fs::copy_file(fs::path(showData) / name, work / "data" / name, fs::copy_options::overwrite_existing, error);
      ++copied;
    } else {
      WriteJpeg((work / "data" / name).string(), 800, 600, i);
      ++generated;
    }
  }
  bool soundtrackCopied = false;
  if (!showData.empty() && fs::exists(fs::path(showData) / "soundtrack.halvo")) {
    fs::copy_file(fs::path(showData) / "soundtrack.halvo", work / "data" / "soundtrack.halvo",
                  fs::copy_options::overwrite_existing, error);
    soundtrackCopied = true;
  } else {
    // Written under the show's own file name because StartSoundtrack opens that fixed path, first
    // as a stream and then as tracker music.
    WriteModule((work / "data" / "soundtrack.halvo").string());
  }
  fs::current_path(work, error);
  g_dataOrigin = std::to_string(copied) + " show pictures from " + (showData.empty() ? "-" : showData) + ", " +
                 std::to_string(generated) + " generated 800x600 pictures, " +
                 (soundtrackCopied ? "the show's soundtrack" : "a generated module as soundtrack");
  return !error;
}

// Takes the current folder to be the one PrepareData made. It steps out before deleting, and
// deletes only when the folder name starts with the bench prefix, so a failed change of folder
// cannot remove something else.
void RemoveData() {
  fs::path work = fs::current_path();
  std::error_code error;
  fs::current_path(fs::temp_directory_path(), error);
  if (work.filename().string().rfind("pelorama-bench-", 0) == 0) fs::remove_all(work, error);
}

// ---------------------------------------------- undoing one InitRenderer ---

void ReleaseFont() {
  // The count must match the 256 lists BuildOutlineFont reserves.
  if (g_fontBase != 0) glDeleteLists(g_fontBase, 256);
  g_fontBase = 0;
}

// Setting each name to 0 lets the next call skip textures that were not made again.
void ReleasePictures() {
  for (GLuint* texture : kTextures) {
    if (*texture != 0) glDeleteTextures(1, texture);
    *texture = 0;
  }
}

void ReleaseQuadric() {
  if (g_quadric != nullptr) gluDeleteQuadric(g_quadric);
  g_quadric = nullptr;
}

// StartSoundtrack opens the device on every call, so the audio layer is closed between iterations.
void ReleaseSoundtrack() {
  plat::AudioFree();
  g_music = 0;
}

// --------------------------------------------------------------- stages ---

void BM_Font(benchmark::State& state) {
  for (auto _ : state) {
    BuildOutlineFont();
    // GL may only have queued the work; waiting for it here puts its cost inside the measured
    // time. The release that follows is not timed and keeps the lists from piling up.
    glFinish();
    state.PauseTiming();
    ReleaseFont();
    state.ResumeTiming();
  }
}

void BM_Pictures(benchmark::State& state) {
  for (auto _ : state) {
    for (int i = 0; i < 6; ++i) {
      if (!LoadPictureTexture(kPictures[i], kTextures[i])) state.SkipWithError(kPictures[i]);
    }
    glFinish();
    state.PauseTiming();
    ReleasePictures();
    state.ResumeTiming();
  }
}

// Times checking, opening and starting the music, not playing it. Both 0 and -1 count as failures.
void BM_Soundtrack(benchmark::State& state) {
  for (auto _ : state) {
    int result = StartSoundtrack();
    state.PauseTiming();
    if (result != 1) state.SkipWithError("StartSoundtrack did not return 1");
    ReleaseSoundtrack();
    state.ResumeTiming();
  }
}

void BM_InitRenderer(benchmark::State& state) {
  for (auto _ : state) {
    int result = InitRenderer();
    glFinish();
    state.PauseTiming();
    // The result is checked with the clock stopped, and then everything the stages made is undone
    // so that the next iteration starts from the same state.
    if (result != 1) state.SkipWithError("InitRenderer did not return 1");
    ReleaseFont();
    ReleasePictures();
    ReleaseQuadric();
    ReleaseSoundtrack();
    state.ResumeTiming();
  }
}

// libjpeg-turbo alone: the same files, read and decoded to RGB rows.
void BM_JpegDecode(benchmark::State& state) {
  // Kept outside the loop so that its memory is reused: once it has grown to the largest picture,
  // later decodes do not pay for allocation.
  std::vector<unsigned char> pixels;
  for (auto _ : state) {
    for (const char* path : kPictures) {
      std::FILE* file = std::fopen(path, "rb");
      if (file == nullptr) {
        state.SkipWithError(path);
        break;
      }
      jpeg_decompress_struct info{};
      jpeg_error_mgr errors{};
      info.err = jpeg_std_error(&errors);
      jpeg_create_decompress(&info);
      jpeg_stdio_src(&info, file);
      jpeg_read_header(&info, TRUE);
      // Has to stand between reading the header, which sets a default colour space, and starting
      // the decoder, which fixes the output size used below.
      info.out_color_space = JCS_RGB;
      jpeg_start_decompress(&info);
      const std::size_t stride = static_cast<std::size_t>(info.output_width) * 3;
      pixels.resize(stride * info.output_height);
      while (info.output_scanline < info.output_height) {
        // The decoder advances output_scanline with each row it delivers, so the target follows
        // it: for an 800-pixel picture row 2 starts at byte 4800.
        JSAMPROW row = pixels.data() + stride * info.output_scanline;
        jpeg_read_scanlines(&info, &row, 1);
      }
      jpeg_finish_decompress(&info);
      jpeg_destroy_decompress(&info);
      std::fclose(file);
      benchmark::DoNotOptimize(pixels.data());
    }
  }
}

// The platform's picture loader alone (decode), and with the stretch onto the
// power-of-two work bitmap that LoadPictureTexture asks of it, without GL:
// where the pictures stage spends its time beyond plain decoding.
std::vector<std::u16string> WidePicturePaths() {
  std::vector<std::u16string> paths;
  const std::string folder = fs::current_path().string();
  for (const char* picture : kPictures) {
    const std::string full = folder + "/" + picture;
    paths.emplace_back(full.begin(), full.end());  // the bench folder's path is plain ASCII
  }
  return paths;
}

// The loader's rule: the nearest power of two on a logarithmic scale.
int NearestPowerOfTwo(int side) {
  // For 800, log2 is 9.64, and adding 0.5 and rounding down gives 10, so 1024; 600 gives 9 and so
  // 512. No GL limit caps the side here.
  return static_cast<int>(std::pow(2.0, std::floor(std::log2(static_cast<double>(side)) + 0.5)));
}

// One body for both benchmarks, so the difference between their times is the cost of the bitmap
// and the stretch. Paths and screen context are prepared before timing starts.
void DecodeAndMaybeRender(benchmark::State& state, bool render) {
  const std::vector<std::u16string> paths = WidePicturePaths();
  plat::DeviceContext screen = plat::GetDC(nullptr);
  for (auto _ : state) {
    for (const std::u16string& path : paths) {
      plat::Picture* picture = nullptr;
      if (plat::LoadPicturePath(path.c_str(), nullptr, 0, 0, plat::IID_Picture, &picture) < 0 || picture == nullptr) {
        state.SkipWithError("LoadPicturePath failed");
        return;
      }
      if (render) {
        std::int32_t width = 0, height = 0;
        picture->get_Width(&width);
        picture->get_Height(&height);
        // Picture sizes come in hundredths of a millimetre, 2540 to the inch. At 96 dots per inch
        // a width of 21167 becomes 800 pixels.
        const int pixelsWide = plat::MulDiv(width, 96, 2540), pixelsHigh = plat::MulDiv(height, 96, 2540);
        const int w = NearestPowerOfTwo(pixelsWide), h = NearestPowerOfTwo(pixelsHigh);
        plat::DeviceContext memory = plat::CreateCompatibleDC(screen);
        plat::BitmapInfo info{};
        info.header.biSize = sizeof(plat::BitmapInfoHeader);
        info.header.biWidth = w;
        info.header.biHeight = h;
        info.header.biPlanes = 1;
        info.header.biBitCount = 32;
        info.header.biCompression = plat::BI_RGB;
        void* bits = nullptr;
        plat::GdiHandle bitmap = plat::CreateDIBSection(memory, &info, plat::DIB_RGB_COLORS, &bits, nullptr, 0);
        // Render draws into whichever bitmap the memory context holds, so this must come first.
        plat::SelectObject(memory, bitmap);
        picture->Render(memory, 0, 0, w, h, 0, height, width, -height, nullptr);
        benchmark::DoNotOptimize(bits);
        plat::DeleteObject(bitmap);
        plat::DeleteDC(memory);
      }
      // Releasing the picture is inside the timed part, as it is in LoadPictureTexture.
      picture->Release();
    }
  }
}

void BM_PictureLoaderDecode(benchmark::State& state) { DecodeAndMaybeRender(state, false); }
void BM_PictureLoaderDecodeAndRender(benchmark::State& state) { DecodeAndMaybeRender(state, true); }

BENCHMARK(BM_JpegDecode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PictureLoaderDecode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PictureLoaderDecodeAndRender)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Font)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Pictures)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Soundtrack)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InitRenderer)->Unit(benchmark::kMillisecond);

// Keeps the seconds per iteration of every repetition for the summary, which
// uses the median (the machine may be busy with other work).
class SummaryReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      // Aggregate rows such as means are left out, since they would count the same measurements
      // twice; so are failed runs.
      if (run.run_type == Run::RT_Iteration && !run.error_occurred && run.iterations > 0) {
        // The accumulated times are seconds over all iterations: 2 s in 40 iterations is stored as
        // 0.05 and printed as 50 ms.
        const double n = static_cast<double>(run.iterations);
        real[run.run_name.function_name].push_back(run.real_accumulated_time / n);
        cpu[run.run_name.function_name].push_back(run.cpu_accumulated_time / n);
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }
  // Median in milliseconds; -1 when the benchmark did not run.
  static double MedianMs(const std::map<std::string, std::vector<double>>& table, const char* name) {
    auto found = table.find(name);
    if (found == table.end() || found->second.empty()) return -1.0;
    // Sorted as a copy, because the table keeps its order and is read only here.
    std::vector<double> values = found->second;
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    // An even number of values takes the mean of the middle two: with four, those at index 1 and
    // 2.
    return 1000.0 * (n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2);
  }
  std::map<std::string, std::vector<double>> real;
  std::map<std::string, std::vector<double>> cpu;
};

}  // namespace

int main(int argc, char** argv) {
  std::vector<char*> args;
  std::string showData = TakeShowDataOption(argc, argv, &args);
  int count = static_cast<int>(args.size());
  benchmark::Initialize(&count, args.data());

  // The final 0 keeps a driver already set in the environment.
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  showData = fs::absolute(showData).string();
  // An empty name makes PrepareData generate everything, which is what happens when the folder
  // does not exist.
  if (!PrepareData(fs::is_directory(showData) ? showData : std::string())) {
    std::fprintf(stderr, "cannot prepare a working folder\n");
    return 1;
  }
  plat::OffscreenGL gl;
  if (!gl.Create(640, 480) || !gl.MakeCurrent()) {
    std::fprintf(stderr, "no offscreen GL: %s\n", gl.Error().c_str());
    return 1;
  }
  // No display window is opened here, so the context that BuildOutlineFont draws with is set by
  // hand.
  g_deviceContext = plat::GetDC(nullptr);

  SummaryReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);

  auto ms = [&](const char* name) { return SummaryReporter::MedianMs(reporter.real, name); };
  const double decode = ms("BM_JpegDecode"), font = ms("BM_Font"), pictures = ms("BM_Pictures");
  const double whole = ms("BM_InitRenderer");
  std::printf("\nData: %s\n", g_dataOrigin.c_str());
  std::printf("Medians over repetitions, ms (real / cpu):\n");
  for (const char* name : {"BM_JpegDecode", "BM_PictureLoaderDecode", "BM_PictureLoaderDecodeAndRender", "BM_Font",
                           "BM_Pictures", "BM_Soundtrack", "BM_InitRenderer"}) {
    std::printf("  %-32s %8.2f / %8.2f\n", name, ms(name), SummaryReporter::MedianMs(reporter.cpu, name));
  }
  // A benchmark left out by a filter has the median -1, and then no ratio is printed.
  if (decode > 0 && font > 0 && pictures > 0 && whole > 0) {
    std::printf("pictures / decode          = %.2f (target <= 2.0)  %s\n", pictures / decode,
                pictures <= 2.0 * decode ? "met" : "MISSED");
    std::printf("font                       = %.2f ms (target < 100) %s\n", font, font < 100 ? "met" : "MISSED");
    // With decode 40 ms, font 20 ms and the whole 110 ms the ratio is 1.83 and the target is met.
    // The soundtrack counts in the whole but not in the divisor.
    std::printf("InitRenderer / (decode+font) = %.2f (target <= 2.0)  %s\n", whole / (decode + font),
                whole <= 2.0 * (decode + font) ? "met" : "MISSED");
  }
  gl.Destroy();
  RemoveData();
  return 0;
}
