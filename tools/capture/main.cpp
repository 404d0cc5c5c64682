// main.cpp - the capture tool: runs the show's own WinMain on the headless
// backend and records what it presents.
//
// The setup dialog is answered with the chosen mode, every presented frame is
// piped to ffmpeg (H.264) and digested, the frame in the middle of each clock
// second is kept as a PNG for the contact sheet, and afterwards the silent
// audio device's output is mixed into a WAV and muxed into the video.
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "app/win_main.h"
#include "display/display_window.h"
#include "platform/common/audio_decoders.h"
#include "platform/headless/headless.h"
#include "tools/capture/capture_options.h"
#include "tools/capture/contact_sheet.h"
#include "tools/capture/ffmpeg_pipe.h"
#include "tools/capture/png_writer.h"
#include "tools/capture/wav_writer.h"

namespace fs = std::filesystem;

namespace {

constexpr int kShowSeconds = 16;  // the show ends on its sixteenth clock tick
constexpr int kSheetColumns = 4;
constexpr int kThumbWidth = 320;
constexpr const char* kDigestFile = "frame-digests.txt";

std::string SecondName(int second) {
  char name[32];
  std::snprintf(name, sizeof name, "second-%02d.png", second);
  return name;
}

std::uint64_t Fnv1a64(const std::vector<unsigned char>& bytes) {
  std::uint64_t hash = 1469598103934665603ull;
  for (unsigned char b : bytes) {
    hash ^= b;
    hash *= 1099511628211ull;
  }
  return hash;
}

class ProgressBar {
 public:
  explicit ProgressBar(std::uint64_t total) : total_(total), terminal_(isatty(STDERR_FILENO) != 0) {}

  void Update(std::uint64_t done, int second) {
    if (terminal_) {
      const int percent = static_cast<int>(std::min<std::uint64_t>(100, done * 100 / total_));
      if (percent == lastPercent_ && done != total_ && done % 8 != 0) return;
      lastPercent_ = percent;
      const int filled = percent * kWidth / 100;
      std::fprintf(stderr, "\rcapture [%s%s] %3d%%  frame %llu of %llu  clock %2d s ",
                   std::string(static_cast<std::size_t>(filled), '#').c_str(),
                   std::string(static_cast<std::size_t>(kWidth - filled), '.').c_str(), percent,
                   static_cast<unsigned long long>(done), static_cast<unsigned long long>(total_), second);
    } else if (second != lastSecond_) {
      lastSecond_ = second;
      std::fprintf(stderr, "capture: clock %2d s, frame %llu of %llu\n", second, static_cast<unsigned long long>(done),
                   static_cast<unsigned long long>(total_));
    }
    std::fflush(stderr);
  }

  void Done() {
    if (terminal_) std::fputc('\n', stderr);
  }

 private:
  static constexpr int kWidth = 32;
  std::uint64_t total_;
  bool terminal_;
  int lastPercent_ = -1;
  int lastSecond_ = -1;
};

// Everything done with the presented frames while the show runs.
class Recorder {
 public:
  Recorder(const capture::Options& options, const fs::path& framesDir, capture::PipedProcess* video)
      : options_(options), framesDir_(framesDir), video_(video),
        progress_(static_cast<std::uint64_t>(kShowSeconds) * options.framesPerTick + 1) {
    sheet_.resize(kShowSeconds);
    for (int s = 0; s < kShowSeconds; ++s) sheet_[static_cast<std::size_t>(s)].second = s;
    digests_ = std::fopen((framesDir_ / kDigestFile).c_str(), "w");
    if (digests_ == nullptr) errors_.push_back("cannot create " + (framesDir_ / kDigestFile).string());
  }
  ~Recorder() {
    if (digests_ != nullptr) std::fclose(digests_);
  }
  Recorder(const Recorder&) = delete;
  Recorder& operator=(const Recorder&) = delete;

  void OnFrame(const plat::headless::PresentedFrame& frame) {
    // The show clock as the frame was drawn: the program's own.
    const int second = static_cast<int>(g_showSeconds);
    if (second != currentSecond_) {
      currentSecond_ = second;
      indexInSecond_ = 0;
    }
    rgb_.resize(static_cast<std::size_t>(frame.width) * frame.height * 3);
    const std::size_t pixels = static_cast<std::size_t>(frame.width) * frame.height;
    for (std::size_t i = 0; i < pixels; ++i) {
      rgb_[i * 3] = frame.rgba[i * 4];
      rgb_[i * 3 + 1] = frame.rgba[i * 4 + 1];
      rgb_[i * 3 + 2] = frame.rgba[i * 4 + 2];
    }
    if (digests_ != nullptr) {
      std::fprintf(digests_, "frame %06llu  t = %2d s  fnv1a64 %016llx\n", static_cast<unsigned long long>(frame.index),
                   second, static_cast<unsigned long long>(Fnv1a64(rgb_)));
    }
    if (video_ != nullptr && video_->Running() && !videoBroken_) {
      if (!video_->Write(rgb_.data(), rgb_.size())) {
        videoBroken_ = true;
        errors_.push_back("ffmpeg stopped taking frames at frame " + std::to_string(frame.index));
      }
    }
    // The middle of each clock second stands for that second.
    if (indexInSecond_ == options_.framesPerTick / 2 && second >= 0 && second < kShowSeconds) {
      capture::SheetEntry& entry = sheet_[static_cast<std::size_t>(second)];
      entry.frame.width = frame.width;
      entry.frame.height = frame.height;
      entry.frame.rgb = rgb_;
      std::string error;
      if (!capture::WritePng((framesDir_ / SecondName(second)).string(), rgb_.data(), frame.width, frame.height,
                             &error))
        errors_.push_back(error);
    }
    ++indexInSecond_;
    width_ = frame.width;
    height_ = frame.height;
    progress_.Update(frame.index + 1, second);
  }

  void Finish() { progress_.Done(); }
  const std::vector<capture::SheetEntry>& Sheet() const { return sheet_; }
  const std::vector<std::string>& Errors() const { return errors_; }
  bool VideoBroken() const { return videoBroken_; }
  int Width() const { return width_; }
  int Height() const { return height_; }

 private:
  const capture::Options& options_;
  fs::path framesDir_;
  capture::PipedProcess* video_;
  ProgressBar progress_;
  std::FILE* digests_ = nullptr;
  std::vector<unsigned char> rgb_;
  std::vector<capture::SheetEntry> sheet_;
  std::vector<std::string> errors_;
  int currentSecond_ = -1;
  int indexInSecond_ = 0;
  bool videoBroken_ = false;
  int width_ = 0;
  int height_ = 0;
};

// Frames of an earlier capture must not pass for this one's.
void ClearOldFrames(const fs::path& framesDir) {
  std::error_code ignored;
  for (const auto& entry : fs::directory_iterator(framesDir, ignored)) {
    const std::string name = entry.path().filename().string();
    if (name == kDigestFile || (name.rfind("second-", 0) == 0 && entry.path().extension() == ".png")) {
      fs::remove(entry.path(), ignored);
    }
  }
}

std::vector<std::string> EncoderArguments(const std::string& ffmpeg, const capture::Options& options,
                                          const fs::path& output) {
  return {ffmpeg,     "-hide_banner", "-loglevel", "error", "-y", "-f", "rawvideo", "-pixel_format", "rgb24",
          "-video_size", std::to_string(options.width) + "x" + std::to_string(options.height), "-framerate",
          std::to_string(options.framesPerTick), "-i", "pipe:0", "-an", "-c:v", "libx264", "-preset", "medium",
          "-crf", "18", "-pix_fmt", "yuv420p", "-movflags", "+faststart", output.string()};
}

std::vector<std::string> MuxArguments(const std::string& ffmpeg, const fs::path& video, const fs::path& sound,
                                      const fs::path& output) {
  return {ffmpeg, "-hide_banner", "-loglevel", "error", "-y", "-i", video.string(), "-i", sound.string(),
          "-map", "0:v:0", "-map", "1:a:0", "-c:v", "copy", "-c:a", "aac", "-b:a", "192k", "-shortest",
          "-movflags", "+faststart", output.string()};
}

}  // namespace

int main(int argc, char** argv) {
  capture::Options options;
  std::string error;
  if (!capture::ParseOptions(std::vector<std::string>(argv + 1, argv + argc), &options, &error)) {
    std::fprintf(stderr, "capture: %s\n\n%s", error.c_str(), capture::UsageText().c_str());
    return 2;
  }
  if (options.help) {
    std::fputs(capture::UsageText().c_str(), stdout);
    return 0;
  }

  std::error_code fsError;
  const fs::path cwd = fs::current_path(fsError);
  if (!fs::is_directory("data", fsError)) {
    std::fprintf(stderr, "capture: no data/ folder in %s: run it where the show's data is (build/bin)\n",
                 cwd.string().c_str());
    return 1;
  }

  const fs::path outDir = options.outDir;
  const fs::path framesDir = outDir / "frames";
  fs::create_directories(framesDir, fsError);
  if (!fs::is_directory(framesDir)) {
    std::fprintf(stderr, "capture: cannot create %s: %s\n", framesDir.string().c_str(), fsError.message().c_str());
    return 1;
  }
  ClearOldFrames(framesDir);

  std::vector<std::string> problems;
  const std::string ffmpeg = capture::FindOnPath("ffmpeg");
  if (ffmpeg.empty()) {
    problems.push_back("ffmpeg was not found on PATH, so no video was made (install it: sudo apt-get install ffmpeg); "
                       "the frames, the soundtrack and the contact sheet are written all the same");
    std::fprintf(stderr, "capture: %s\n", problems.back().c_str());
  }

  const fs::path silentVideo = outDir / ".video-without-sound.mp4";
  const fs::path soundFile = outDir / "soundtrack.wav";
  const fs::path videoFile = outDir / "pelorama.mp4";
  const fs::path sheetFile = outDir / "contact-sheet.png";
  fs::remove(videoFile, fsError);

  capture::PipedProcess encoder;
  if (!ffmpeg.empty() && !encoder.Start(EncoderArguments(ffmpeg, options, silentVideo), &error)) {
    problems.push_back(error);
  }

  std::fprintf(stderr, "capture: %d x %d, 32 bits, FPS line %s, %d frames per clock tick, into %s\n", options.width,
               options.height, options.fpsLine ? "on" : "off", options.framesPerTick, outDir.string().c_str());
  Recorder recorder(options, framesDir, encoder.Running() ? &encoder : nullptr);
  plat::headless::SetFramesPerSecond(options.framesPerTick);
  plat::headless::SetDialogClicks(capture::DialogClicksFor(options));
  plat::headless::SetFrameSink([&](const plat::headless::PresentedFrame& frame) { recorder.OnFrame(frame); });

  const auto started = std::chrono::steady_clock::now();
  WinMain(plat::GetModuleHandle(nullptr), nullptr, nullptr, plat::SW_SHOWNORMAL);
  plat::headless::SetFrameSink(nullptr);
  recorder.Finish();
  const double showWall = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  for (const std::string& e : recorder.Errors()) problems.push_back(e);

  const std::uint64_t frames = plat::headless::FramesPresented();
  if (frames == 0) {
    encoder.Finish();
    fs::remove(silentVideo, fsError);
    std::fprintf(stderr, "capture: the show presented no frame (see the messages above); nothing was recorded\n");
    return 1;
  }

  bool haveSilentVideo = false;
  if (encoder.Running()) {
    const int status = encoder.Finish();
    haveSilentVideo = status == 0 && !recorder.VideoBroken();
    if (status != 0) problems.push_back("ffmpeg failed to encode the frames (exit status " + std::to_string(status) + ")");
  }

  // The device's output from the first frame to the end of the last one.
  const std::uint64_t soundFrames =
      frames * static_cast<std::uint64_t>(plat::audio::kOutputRate) / static_cast<std::uint64_t>(options.framesPerTick);
  const std::vector<std::int16_t> sound = plat::headless::MixOutput(soundFrames);
  const bool haveSound = capture::WriteWav(soundFile.string(), sound, plat::audio::kOutputChannels,
                                           plat::audio::kOutputRate, &error);
  if (!haveSound) problems.push_back(error);
  if (plat::headless::PlayedSounds().empty()) problems.push_back("the show played no soundtrack; the video is silent");

  bool haveVideo = false;
  if (haveSilentVideo) {
    if (haveSound && capture::Run(MuxArguments(ffmpeg, silentVideo, soundFile, videoFile)) == 0) {
      haveVideo = true;
    } else {
      problems.push_back("ffmpeg could not add the soundtrack; the video has none");
      fs::rename(silentVideo, videoFile, fsError);
      haveVideo = !fsError;
    }
  }
  fs::remove(silentVideo, fsError);

  char title[160];
  std::snprintf(title, sizeof title, "pelorama   %d x %d, 32 bits%s   %d frames per clock second", options.width,
                options.height, options.fpsLine ? ", FPS line" : "", options.framesPerTick);
  std::string warning;
  const capture::RgbImage sheet =
      capture::MakeContactSheet(title, recorder.Sheet(), kSheetColumns, kThumbWidth, &warning);
  if (!warning.empty()) problems.push_back(warning);
  const bool haveSheet = capture::WritePng(sheetFile.string(), sheet.rgb.data(), sheet.width, sheet.height, &error);
  if (!haveSheet) problems.push_back(error);

  const double totalWall = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  std::printf("capture: %llu frames, %.2f s of show at %d frames per second, rendered in %.1f s (%.1f s in all)\n",
              static_cast<unsigned long long>(frames), static_cast<double>(frames) / options.framesPerTick,
              options.framesPerTick, showWall, totalWall);
  if (haveVideo) std::printf("  video:         %s\n", videoFile.string().c_str());
  if (haveSheet) std::printf("  contact sheet: %s\n", sheetFile.string().c_str());
  if (haveSound) std::printf("  soundtrack:    %s\n", soundFile.string().c_str());
  std::printf("  frames:        %s (one per clock second, and %s for every frame)\n", framesDir.string().c_str(),
              kDigestFile);
  for (const std::string& p : problems) std::fprintf(stderr, "capture: %s\n", p.c_str());
  return problems.empty() ? 0 : 1;
}
