// main.cpp - the capture tool: runs the show's own WinMain on the headless
// backend and records what it presents.
//
// The setup dialog is answered with the chosen mode. Every presented frame is
// handed to the frame pipeline, whose threads digest it, feed it to ffmpeg
// (H.264) and keep the frame in the middle of each clock second as a PNG for
// the contact sheet; the renderer goes on meanwhile. Once the show has ended,
// the silent audio device's output is mixed into a WAV and an AAC track while
// the encoder finishes, and the two tracks are muxed into the video.
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "app/program_state.h"
#include "app/win_main.h"
#include "display/display_window.h"
#include "model/lwo_model.h"
#include "platform/common/audio_decoders.h"
#include "platform/headless/headless.h"
#include "tools/capture/capture_options.h"
#include "tools/capture/contact_sheet.h"
#include "tools/capture/ffmpeg_pipe.h"
#include "tools/capture/frame_pipeline.h"
#include "tools/capture/png_writer.h"
#include "tools/capture/video_frames.h"
#include "tools/capture/wav_writer.h"

namespace fs = std::filesystem;

// The show's model. The program builds it before its entry point, so its
// loader's output would come before anything of the capture's (its usage, its
// refusals); defined here, it is built once the options are read and the data
// folder is found, right before the show starts, and the program's own
// definition is not linked.
LwoModel* g_model = nullptr;

namespace {

constexpr int kShowSeconds = 16;  // the show ends on its sixteenth clock tick
constexpr int kSheetColumns = 4;
constexpr int kThumbWidth = 320;
constexpr const char* kDigestFile = "frame-digests.txt";
constexpr const char* kX264Preset = "superfast";

std::string SecondName(int second) {
  char name[32];
  std::snprintf(name, sizeof name, "second-%02d.png", second);
  return name;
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

// Everything done with the presented frames while the show runs. On the
// render thread only the show clock is read and the frame handed to the
// pipeline; digests, encoding and the kept frames are the pipeline's threads'.
class Recorder {
 public:
  Recorder(const capture::Options& options, const fs::path& framesDir, capture::PipedProcess* video,
           capture::PipedProcess* sound)
      : options_(options), framesDir_(framesDir), soundEncoder_(sound),
        progress_(static_cast<std::uint64_t>(kShowSeconds) * options.framesPerTick + 1),
        pipeline_(Settings(video)) {
    sheet_.resize(kShowSeconds);
    for (int s = 0; s < kShowSeconds; ++s) sheet_[static_cast<std::size_t>(s)].second = s;
    digests_ = std::fopen((framesDir_ / kDigestFile).c_str(), "w");
    if (digests_ == nullptr) AddError("cannot create " + (framesDir_ / kDigestFile).string());
  }
  ~Recorder() {
    pipeline_.Finish();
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
    // The middle of each clock second stands for that second.
    const bool keep = indexInSecond_ == options_.framesPerTick / 2 && second >= 0 && second < kShowSeconds;
    pipeline_.Submit(frame.pixels, frame.width, frame.height, frame.index, second, keep);
    MixSound(frame.index);
    ++indexInSecond_;
    progress_.Update(frame.index + 1, second);
  }

  // Waits until every frame is digested and kept, and writes the digests; the
  // encoder may still be taking frames.
  void FinishFrames() {
    pipeline_.WaitDigested();
    progress_.Done();
    if (digests_ != nullptr) {
      for (const capture::FrameDigest& d : pipeline_.Digests()) {
        std::fprintf(digests_, "frame %06llu  t = %2d s  fnv1a64 %016llx\n", static_cast<unsigned long long>(d.index),
                     d.second, static_cast<unsigned long long>(d.fnv1a64));
      }
      const bool written = std::fclose(digests_) == 0;
      digests_ = nullptr;
      if (!written) AddError("cannot write " + (framesDir_ / kDigestFile).string());
    }
  }

  // Waits until the encoder has taken every frame (or refused one).
  void FinishVideo() {
    pipeline_.Finish();
    if (pipeline_.EncoderStopped())
      AddError("ffmpeg stopped taking frames at frame " + std::to_string(pipeline_.EncoderStoppedAt()));
  }

  const std::vector<capture::SheetEntry>& Sheet() const { return sheet_; }
  // The device's output from the first frame to the end of the last one.
  const std::vector<std::int16_t>& Sound() const { return sound_; }
  // Whether the sound encoder took all of it.
  bool SoundStreamed() const { return soundEncoder_ != nullptr && !soundBroken_; }
  std::vector<std::string> Errors() {
    std::lock_guard<std::mutex> lock(errorsMutex_);
    return errors_;
  }
  bool VideoBroken() const { return pipeline_.EncoderStopped(); }
  double SecondsWaited() const { return pipeline_.SecondsWaited(); }

 private:
  capture::FramePipeline::Settings Settings(capture::PipedProcess* video) {
    capture::FramePipeline::Settings settings;
    if (video != nullptr) {
      settings.encode = [video](const unsigned char* bytes, std::size_t count) { return video->Write(bytes, count); };
      settings.prepare = [](const capture::PipelineFrame& frame, std::vector<unsigned char>* yuv) {
        thread_local capture::YuvConverter converter;
        return converter.Convert(frame.rgb->data(), frame.width, frame.height, yuv);
      };
    }
    settings.keep = [this](const capture::PipelineFrame& frame) { Keep(frame); };
    return settings;
  }

  // The sound the silent device put out while the frame was shown, mixed as
  // the show goes (cheap beside a frame) and handed to the sound encoder, so
  // its track is ready when the show ends. The pipe holds seconds of sound.
  void MixSound(std::uint64_t frameIndex) {
    const std::uint64_t end = (frameIndex + 1) * static_cast<std::uint64_t>(plat::audio::kOutputRate) /
                              static_cast<std::uint64_t>(options_.framesPerTick);
    const std::vector<std::int16_t> stretch = plat::headless::MixNextOutput(end - soundFrames_);
    soundFrames_ = end;
    sound_.insert(sound_.end(), stretch.begin(), stretch.end());
    if (soundEncoder_ != nullptr && !soundBroken_ &&
        !soundEncoder_->Write(stretch.data(), stretch.size() * sizeof(std::int16_t))) {
      soundBroken_ = true;
    }
  }

  // On a pipeline thread; each clock second has its own sheet entry.
  void Keep(const capture::PipelineFrame& frame) {
    capture::SheetEntry& entry = sheet_[static_cast<std::size_t>(frame.second)];
    entry.frame.width = frame.width;
    entry.frame.height = frame.height;
    entry.frame.rgb = *frame.rgb;
    std::string error;
    if (!capture::WritePng((framesDir_ / SecondName(frame.second)).string(), frame.rgb->data(), frame.width,
                           frame.height, &error))
      AddError(error);
  }

  void AddError(const std::string& error) {
    std::lock_guard<std::mutex> lock(errorsMutex_);
    errors_.push_back(error);
  }

  const capture::Options& options_;
  fs::path framesDir_;
  capture::PipedProcess* soundEncoder_;
  std::vector<std::int16_t> sound_;
  std::uint64_t soundFrames_ = 0;
  bool soundBroken_ = false;
  ProgressBar progress_;
  std::FILE* digests_ = nullptr;
  std::vector<capture::SheetEntry> sheet_;
  std::mutex errorsMutex_;
  std::vector<std::string> errors_;
  int currentSecond_ = -1;
  int indexInSecond_ = 0;
  capture::FramePipeline pipeline_;  // last: its threads use the members above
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

// The frames as they come, already YUV 4:2:0, at the show's rate. x264's
// "superfast" preset takes a third less CPU than "veryfast" for the same
// look (CRF 18: 40-44 dB against the frames) and a larger file; on a machine
// the renderer shares, the encoder's CPU is what the capture waits for.
std::vector<std::string> EncoderArguments(const std::string& ffmpeg, const capture::Options& options,
                                          const fs::path& output) {
  return {ffmpeg,     "-hide_banner", "-loglevel", "error", "-y", "-f", "rawvideo", "-pixel_format", "yuv420p",
          "-video_size", std::to_string(options.width) + "x" + std::to_string(options.height), "-framerate",
          std::to_string(options.framesPerTick), "-i", "pipe:0", "-an", "-c:v", "libx264", "-preset", kX264Preset,
          "-crf", "18", "-pix_fmt", "yuv420p", output.string()};
}

// The soundtrack as the show plays it: 16-bit stereo samples on standard
// input (or from `sound`, a WAV file, when it is not empty).
std::vector<std::string> AacArguments(const std::string& ffmpeg, const fs::path& sound, const fs::path& output) {
  std::vector<std::string> input = {"-i", sound.string()};
  if (sound.empty()) {
    input = {"-f", "s16le", "-ar", std::to_string(plat::audio::kOutputRate), "-ac",
             std::to_string(plat::audio::kOutputChannels), "-i", "pipe:0"};
  }
  std::vector<std::string> args = {ffmpeg, "-hide_banner", "-loglevel", "error", "-y"};
  args.insert(args.end(), input.begin(), input.end());
  args.insert(args.end(), {"-c:a", "aac", "-b:a", "192k", output.string()});
  return args;
}

// Both tracks copied as they are; the index goes to the front, so the video
// starts playing before it is all read.
std::vector<std::string> MuxArguments(const std::string& ffmpeg, const fs::path& video, const fs::path& sound,
                                      const fs::path& output) {
  return {ffmpeg, "-hide_banner", "-loglevel", "error", "-y", "-i", video.string(), "-i", sound.string(),
          "-map", "0:v:0", "-map", "1:a:0", "-c", "copy", "-shortest", "-movflags", "+faststart", output.string()};
}

std::vector<std::string> FaststartArguments(const std::string& ffmpeg, const fs::path& video, const fs::path& output) {
  return {ffmpeg, "-hide_banner", "-loglevel", "error", "-y", "-i", video.string(), "-c", "copy", "-movflags",
          "+faststart", output.string()};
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
  const std::string ffmpeg = options.video ? capture::FindOnPath("ffmpeg") : std::string();
  if (options.video && ffmpeg.empty()) {
    problems.push_back("ffmpeg was not found on PATH, so no video was made (install it: sudo apt-get install ffmpeg); "
                       "the frames, the soundtrack and the contact sheet are written all the same");
    std::fprintf(stderr, "capture: %s\n", problems.back().c_str());
  }

  const fs::path silentVideo = outDir / ".video-without-sound.mp4";
  const fs::path aacTrack = outDir / ".soundtrack.m4a";
  const fs::path soundFile = outDir / "soundtrack.wav";
  const fs::path videoFile = outDir / "pelorama.mp4";
  const fs::path sheetFile = outDir / "contact-sheet.png";
  fs::remove(videoFile, fsError);

  capture::PipedProcess encoder;
  if (!ffmpeg.empty() && !encoder.Start(EncoderArguments(ffmpeg, options, silentVideo), &error)) {
    problems.push_back(error);
  }
  capture::PipedProcess aacEncoder;
  if (encoder.Running() && !aacEncoder.Start(AacArguments(ffmpeg, "", aacTrack), &error)) problems.push_back(error);

  const bool dialogMode = capture::IsDialogMode(options);
  std::fprintf(stderr, "capture: %d x %d%s, 32 bits, FPS line %s, %d frames per clock tick, into %s\n", options.width,
               options.height, dialogMode ? "" : " in a window", options.fpsLine ? "on" : "off",
               options.framesPerTick, outDir.string().c_str());
  Recorder recorder(options, framesDir, encoder.Running() ? &encoder : nullptr,
                    aacEncoder.Running() ? &aacEncoder : nullptr);
  plat::headless::SetFramesPerSecond(options.framesPerTick);
  plat::headless::SetDialogClicks(capture::DialogClicksFor(options));
  plat::headless::SetFrameSink([&](const plat::headless::PresentedFrame& frame) { recorder.OnFrame(frame); });

  // A size the dialog does not offer is the show in a window of that size:
  // the mode settings hold it from the start, the dialog's "window" keeps them.
  if (!dialogMode) {
    g_screenWidth = options.width;
    g_screenHeight = options.height;
  }

  g_model = BuildModelOrNull("data/1.lwo");
  const auto started = std::chrono::steady_clock::now();
  WinMain(plat::GetModuleHandle(nullptr), nullptr, nullptr, plat::SW_SHOWNORMAL);
  plat::headless::SetFrameSink(nullptr);
  const double showWall = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();

  const std::uint64_t frames = plat::headless::FramesPresented();
  if (frames == 0) {
    recorder.FinishVideo();
    encoder.Finish();
    aacEncoder.Finish();
    fs::remove(aacTrack, fsError);
    fs::remove(silentVideo, fsError);
    std::fprintf(stderr, "capture: the show presented no frame (see the messages above); nothing was recorded\n");
    return 1;
  }

  // While the encoder works through the frames still queued, the soundtrack's
  // AAC track is finished and the WAV and the contact sheet are made beside it.
  recorder.FinishFrames();
  const bool encoding = encoder.Running();
  int encoderStatus = -1;
  std::thread videoDone([&] {
    recorder.FinishVideo();
    if (encoding) encoderStatus = encoder.Finish();
  });

  const bool soundStreamed = recorder.SoundStreamed();
  bool haveAac = aacEncoder.Running() && aacEncoder.Finish() == 0 && soundStreamed;
  const bool haveSound = capture::WriteWav(soundFile.string(), recorder.Sound(), plat::audio::kOutputChannels,
                                           plat::audio::kOutputRate, &error);
  if (!haveSound) problems.push_back(error);
  if (plat::headless::PlayedSounds().empty()) problems.push_back("the show played no soundtrack; the video is silent");
  // Should the track made as the show went have failed, it is made again from the WAV.
  if (encoding && haveSound && !haveAac) haveAac = capture::Run(AacArguments(ffmpeg, soundFile, aacTrack)) == 0;

  char title[160];
  std::snprintf(title, sizeof title, "pelorama   %d x %d, 32 bits%s   %d frames per clock second", options.width,
                options.height, options.fpsLine ? ", FPS line" : "", options.framesPerTick);
  std::string warning;
  const capture::RgbImage sheet =
      capture::MakeContactSheet(title, recorder.Sheet(), kSheetColumns, kThumbWidth, &warning);
  if (!warning.empty()) problems.push_back(warning);
  const bool haveSheet = capture::WritePng(sheetFile.string(), sheet.rgb.data(), sheet.width, sheet.height, &error);
  if (!haveSheet) problems.push_back(error);

  videoDone.join();
  for (const std::string& e : recorder.Errors()) problems.push_back(e);
  const bool haveSilentVideo = encoderStatus == 0 && !recorder.VideoBroken();
  if (encoderStatus > 0) {
    problems.push_back("ffmpeg failed to encode the frames (exit status " + std::to_string(encoderStatus) + ")");
  }

  bool haveVideo = false;
  if (haveSilentVideo) {
    if (haveAac && capture::Run(MuxArguments(ffmpeg, silentVideo, aacTrack, videoFile)) == 0) {
      haveVideo = true;
    } else {
      problems.push_back("ffmpeg could not add the soundtrack; the video has none");
      haveVideo = capture::Run(FaststartArguments(ffmpeg, silentVideo, videoFile)) == 0;
    }
  }
  fs::remove(silentVideo, fsError);
  fs::remove(aacTrack, fsError);

  const double totalWall = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  std::printf("capture: %llu frames, %.2f s of show at %d frames per second, rendered in %.1f s (%.1f s in all)\n",
              static_cast<unsigned long long>(frames), static_cast<double>(frames) / options.framesPerTick,
              options.framesPerTick, showWall, totalWall);
  std::printf("  the renderer waited %.2f s for the pipeline\n", recorder.SecondsWaited());
  if (haveVideo) std::printf("  video:         %s\n", videoFile.string().c_str());
  if (haveSheet) std::printf("  contact sheet: %s\n", sheetFile.string().c_str());
  if (haveSound) std::printf("  soundtrack:    %s\n", soundFile.string().c_str());
  std::printf("  frames:        %s (one per clock second, and %s for every frame)\n", framesDir.string().c_str(),
              kDigestFile);
  for (const std::string& p : problems) std::fprintf(stderr, "capture: %s\n", p.c_str());
  return problems.empty() ? 0 : 1;
}
