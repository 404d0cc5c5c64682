// frame_bench.cpp - what one frame of the show costs, at the three resolutions
// of the setup dialog, offscreen on Mesa, beside two floors measured in the
// same run on the same context, taken in turn in every iteration:
//   clear     - the context only cleared and presented;
//   replay    - a minimal loop issuing the very GL calls of the frame: they are
//               recorded once (every GL and GLU call the program's objects
//               make goes through a linker wrap) and replayed from flat arrays;
//   frame     - RenderFrame itself, from the same show state every time.
// "Presented" here is glFlush and glFinish: what the frame costs up to the
// moment a swap could show it. The ratios frame/replay (target: 1.1 or less)
// and frame/clear are printed at the end. The replay is checked against the
// frame pixel for pixel before anything is timed.
//
// The show state is a typical clock-7 frame (the tunnel, six model copies,
// slides 1 to 3), reached by running the show at 60 frames per clock second.
// Runs on the headless backend (silent audio) with the show's data from
// build/bin/data, or from --data=DIR.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <GL/gl.h>
#include <GL/glu.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <ctime>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "bench/show_data_option.h"
#include "display/display_window.h"
#include "display/renderer_init.h"
#include "model/lwo_model.h"
#include "platform/common/offscreen_gl.h"
#include "platform/platform.h"
#include "show/frame.h"
#include "show/tunnel_scene.h"

namespace fs = std::filesystem;

// ------------------------------------------------------------- recording ---

namespace {

enum Code : std::uint8_t {
  kBegin, kEnd, kVertex3f, kTexCoord2f, kColor3f, kColor3ub, kColor4f, kBindTexture, kTranslatef, kRotatef,
  kScalef, kLoadIdentity, kEnable, kDisable, kBlendFunc, kClear, kClearColor, kCallLists, kListBase, kPushAttrib,
  kPopAttrib, kMatrixMode, kLookAt, kCylinder,
};

// One frame's calls as flat streams: a code per call, its arguments in order.
struct Recording {
  std::vector<std::uint8_t> codes;
  std::vector<float> floats;
  std::vector<double> doubles;
  std::vector<std::uint32_t> ints;
  std::vector<std::vector<unsigned char>> blocks;  // glCallLists names
  std::vector<GLUquadric*> quadrics;
  void Clear() { *this = Recording(); }
};

bool g_recording = false;
Recording g_record;

void F(std::initializer_list<float> values) { g_record.floats.insert(g_record.floats.end(), values); }
void I(std::initializer_list<std::uint32_t> values) { g_record.ints.insert(g_record.ints.end(), values); }

std::size_t ListBytes(GLenum type) {
  switch (type) {
    case GL_BYTE:
    case GL_UNSIGNED_BYTE: return 1;
    case GL_SHORT:
    case GL_UNSIGNED_SHORT: return 2;
    default: return 4;
  }
}

}  // namespace

// The program's objects are linked with --wrap for each of these, so their
// calls land here first; so do the replay's own, which keeps both paths alike.
extern "C" {
#define PEL_REAL(ret, name, ...) ret __real_##name(__VA_ARGS__);
PEL_REAL(void, glBegin, GLenum)
PEL_REAL(void, glEnd, void)
PEL_REAL(void, glVertex3f, GLfloat, GLfloat, GLfloat)
PEL_REAL(void, glTexCoord2f, GLfloat, GLfloat)
PEL_REAL(void, glColor3f, GLfloat, GLfloat, GLfloat)
PEL_REAL(void, glColor3ub, GLubyte, GLubyte, GLubyte)
PEL_REAL(void, glColor4f, GLfloat, GLfloat, GLfloat, GLfloat)
PEL_REAL(void, glBindTexture, GLenum, GLuint)
PEL_REAL(void, glTranslatef, GLfloat, GLfloat, GLfloat)
PEL_REAL(void, glRotatef, GLfloat, GLfloat, GLfloat, GLfloat)
PEL_REAL(void, glScalef, GLfloat, GLfloat, GLfloat)
PEL_REAL(void, glLoadIdentity, void)
PEL_REAL(void, glEnable, GLenum)
PEL_REAL(void, glDisable, GLenum)
PEL_REAL(void, glBlendFunc, GLenum, GLenum)
PEL_REAL(void, glClear, GLbitfield)
PEL_REAL(void, glClearColor, GLfloat, GLfloat, GLfloat, GLfloat)
PEL_REAL(void, glCallLists, GLsizei, GLenum, const GLvoid*)
PEL_REAL(void, glListBase, GLuint)
PEL_REAL(void, glPushAttrib, GLbitfield)
PEL_REAL(void, glPopAttrib, void)
PEL_REAL(void, glMatrixMode, GLenum)
PEL_REAL(void, gluLookAt, GLdouble, GLdouble, GLdouble, GLdouble, GLdouble, GLdouble, GLdouble, GLdouble, GLdouble)
PEL_REAL(void, gluCylinder, GLUquadric*, GLdouble, GLdouble, GLdouble, GLint, GLint)
#undef PEL_REAL

void __wrap_glBegin(GLenum mode) {
  if (g_recording) g_record.codes.push_back(kBegin), I({mode});
  __real_glBegin(mode);
}
void __wrap_glEnd() {
  if (g_recording) g_record.codes.push_back(kEnd);
  __real_glEnd();
}
void __wrap_glVertex3f(GLfloat x, GLfloat y, GLfloat z) {
  if (g_recording) g_record.codes.push_back(kVertex3f), F({x, y, z});
  __real_glVertex3f(x, y, z);
}
void __wrap_glTexCoord2f(GLfloat s, GLfloat t) {
  if (g_recording) g_record.codes.push_back(kTexCoord2f), F({s, t});
  __real_glTexCoord2f(s, t);
}
void __wrap_glColor3f(GLfloat r, GLfloat g, GLfloat b) {
  if (g_recording) g_record.codes.push_back(kColor3f), F({r, g, b});
  __real_glColor3f(r, g, b);
}
void __wrap_glColor3ub(GLubyte r, GLubyte g, GLubyte b) {
  if (g_recording) g_record.codes.push_back(kColor3ub), I({r, g, b});
  __real_glColor3ub(r, g, b);
}
void __wrap_glColor4f(GLfloat r, GLfloat g, GLfloat b, GLfloat a) {
  if (g_recording) g_record.codes.push_back(kColor4f), F({r, g, b, a});
  __real_glColor4f(r, g, b, a);
}
void __wrap_glBindTexture(GLenum target, GLuint name) {
  if (g_recording) g_record.codes.push_back(kBindTexture), I({target, name});
  __real_glBindTexture(target, name);
}
void __wrap_glTranslatef(GLfloat x, GLfloat y, GLfloat z) {
  if (g_recording) g_record.codes.push_back(kTranslatef), F({x, y, z});
  __real_glTranslatef(x, y, z);
}
void __wrap_glRotatef(GLfloat a, GLfloat x, GLfloat y, GLfloat z) {
  if (g_recording) g_record.codes.push_back(kRotatef), F({a, x, y, z});
  __real_glRotatef(a, x, y, z);
}
void __wrap_glScalef(GLfloat x, GLfloat y, GLfloat z) {
  if (g_recording) g_record.codes.push_back(kScalef), F({x, y, z});
  __real_glScalef(x, y, z);
}
void __wrap_glLoadIdentity() {
  if (g_recording) g_record.codes.push_back(kLoadIdentity);
  __real_glLoadIdentity();
}
void __wrap_glEnable(GLenum cap) {
  if (g_recording) g_record.codes.push_back(kEnable), I({cap});
  __real_glEnable(cap);
}
void __wrap_glDisable(GLenum cap) {
  if (g_recording) g_record.codes.push_back(kDisable), I({cap});
  __real_glDisable(cap);
}
void __wrap_glBlendFunc(GLenum s, GLenum d) {
  if (g_recording) g_record.codes.push_back(kBlendFunc), I({s, d});
  __real_glBlendFunc(s, d);
}
void __wrap_glClear(GLbitfield mask) {
  if (g_recording) g_record.codes.push_back(kClear), I({mask});
  __real_glClear(mask);
}
void __wrap_glClearColor(GLfloat r, GLfloat g, GLfloat b, GLfloat a) {
  if (g_recording) g_record.codes.push_back(kClearColor), F({r, g, b, a});
  __real_glClearColor(r, g, b, a);
}
void __wrap_glCallLists(GLsizei n, GLenum type, const GLvoid* lists) {
  if (g_recording) {
    g_record.codes.push_back(kCallLists);
    I({static_cast<std::uint32_t>(n), type});
    const auto* bytes = static_cast<const unsigned char*>(lists);
    g_record.blocks.emplace_back(bytes, bytes + static_cast<std::size_t>(n) * ListBytes(type));
  }
  __real_glCallLists(n, type, lists);
}
void __wrap_glListBase(GLuint base) {
  if (g_recording) g_record.codes.push_back(kListBase), I({base});
  __real_glListBase(base);
}
void __wrap_glPushAttrib(GLbitfield mask) {
  if (g_recording) g_record.codes.push_back(kPushAttrib), I({mask});
  __real_glPushAttrib(mask);
}
void __wrap_glPopAttrib() {
  if (g_recording) g_record.codes.push_back(kPopAttrib);
  __real_glPopAttrib();
}
void __wrap_glMatrixMode(GLenum mode) {
  if (g_recording) g_record.codes.push_back(kMatrixMode), I({mode});
  __real_glMatrixMode(mode);
}
void __wrap_gluLookAt(GLdouble ex, GLdouble ey, GLdouble ez, GLdouble cx, GLdouble cy, GLdouble cz, GLdouble ux,
                      GLdouble uy, GLdouble uz) {
  if (g_recording) {
    g_record.codes.push_back(kLookAt);
    g_record.doubles.insert(g_record.doubles.end(), {ex, ey, ez, cx, cy, cz, ux, uy, uz});
  }
  __real_gluLookAt(ex, ey, ez, cx, cy, cz, ux, uy, uz);
}
void __wrap_gluCylinder(GLUquadric* quadric, GLdouble base, GLdouble top, GLdouble height, GLint slices,
                        GLint stacks) {
  if (g_recording) {
    g_record.codes.push_back(kCylinder);
    g_record.doubles.insert(g_record.doubles.end(), {base, top, height});
    I({static_cast<std::uint32_t>(slices), static_cast<std::uint32_t>(stacks)});
    g_record.quadrics.push_back(quadric);
  }
  __real_gluCylinder(quadric, base, top, height, slices, stacks);
}
}  // extern "C"

namespace {

void Replay(const Recording& r) {
  const float* f = r.floats.data();
  const double* d = r.doubles.data();
  const std::uint32_t* i = r.ints.data();
  std::size_t block = 0, quadric = 0;
  for (std::uint8_t code : r.codes) {
    switch (code) {
      case kBegin: glBegin(i[0]); i += 1; break;
      case kEnd: glEnd(); break;
      case kVertex3f: glVertex3f(f[0], f[1], f[2]); f += 3; break;
      case kTexCoord2f: glTexCoord2f(f[0], f[1]); f += 2; break;
      case kColor3f: glColor3f(f[0], f[1], f[2]); f += 3; break;
      case kColor3ub:
        glColor3ub(static_cast<GLubyte>(i[0]), static_cast<GLubyte>(i[1]), static_cast<GLubyte>(i[2]));
        i += 3;
        break;
      case kColor4f: glColor4f(f[0], f[1], f[2], f[3]); f += 4; break;
      case kBindTexture: glBindTexture(i[0], i[1]); i += 2; break;
      case kTranslatef: glTranslatef(f[0], f[1], f[2]); f += 3; break;
      case kRotatef: glRotatef(f[0], f[1], f[2], f[3]); f += 4; break;
      case kScalef: glScalef(f[0], f[1], f[2]); f += 3; break;
      case kLoadIdentity: glLoadIdentity(); break;
      case kEnable: glEnable(i[0]); i += 1; break;
      case kDisable: glDisable(i[0]); i += 1; break;
      case kBlendFunc: glBlendFunc(i[0], i[1]); i += 2; break;
      case kClear: glClear(i[0]); i += 1; break;
      case kClearColor: glClearColor(f[0], f[1], f[2], f[3]); f += 4; break;
      case kCallLists:
        glCallLists(static_cast<GLsizei>(i[0]), i[1], r.blocks[block++].data());
        i += 2;
        break;
      case kListBase: glListBase(i[0]); i += 1; break;
      case kPushAttrib: glPushAttrib(i[0]); i += 1; break;
      case kPopAttrib: glPopAttrib(); break;
      case kMatrixMode: glMatrixMode(i[0]); i += 1; break;
      case kLookAt: gluLookAt(d[0], d[1], d[2], d[3], d[4], d[5], d[6], d[7], d[8]); d += 9; break;
      case kCylinder:
        gluCylinder(r.quadrics[quadric++], d[0], d[1], d[2], static_cast<GLint>(i[0]), static_cast<GLint>(i[1]));
        d += 3;
        i += 2;
        break;
      default: break;
    }
  }
}

// ------------------------------------------------------------ show state ---

struct ShowState {
  float seconds, alpha1, x1, alpha2, x2, alpha3, x3, eyeX, eyeY, eyeZ, lookAtZ, spin;
};

ShowState Save() {
  return {g_showSeconds, g_slideAlpha1, g_slideX1, g_slideAlpha2, g_slideX2, g_slideAlpha3,
          g_slideX3,     g_eyeX,        g_eyeY,    g_eyeZ,        g_lookAtZ, g_spinAngle};
}

void Restore(const ShowState& s) {
  g_showSeconds = s.seconds;
  g_slideAlpha1 = s.alpha1, g_slideX1 = s.x1;
  g_slideAlpha2 = s.alpha2, g_slideX2 = s.x2;
  g_slideAlpha3 = s.alpha3, g_slideX3 = s.x3;
  g_eyeX = s.eyeX, g_eyeY = s.eyeY, g_eyeZ = s.eyeZ;
  g_lookAtZ = s.lookAtZ, g_spinAngle = s.spin;
}

void Present() {
  glFlush();
  glFinish();
}

constexpr int kFramesPerSecond = 60;
constexpr int kClockSecond = 7;

struct Resolution {
  int width, height;
  std::string Name() const { return std::to_string(width) + "x" + std::to_string(height); }
};
// The three resolution buttons of the setup dialog.
const Resolution kResolutions[] = {{800, 600}, {1024, 768}, {1152, 864}};

// One offscreen context at a time, set up as the show sets up its window.
struct Stage {
  plat::OffscreenGL gl;
  Resolution resolution{0, 0};
  ShowState clock7{};
  Recording recording;
  bool ready = false;
  std::string problem;
};
Stage g_stage;
bool g_clock7Known = false;
ShowState g_clock7{};
std::map<std::string, std::string> g_replayCheck;

std::vector<unsigned char> Pixels(const plat::OffscreenGL& gl) { return gl.ReadPixels(); }

bool Prepare(const Resolution& r) {
  if (g_stage.ready && g_stage.resolution.width == r.width && g_stage.resolution.height == r.height) return true;
  g_stage.gl.Destroy();
  g_stage.ready = false;
  g_stage.resolution = r;
  if (!g_stage.gl.Create(r.width, r.height) || !g_stage.gl.MakeCurrent()) {
    g_stage.problem = "no offscreen GL: " + g_stage.gl.Error();
    return false;
  }
  g_deviceContext = plat::GetDC(nullptr);
  plat::AudioFree();  // the silent device opens afresh for each context
  if (InitRenderer() == 0) {
    g_stage.problem = "InitRenderer failed (is the show's data there?)";
    return false;
  }
  ResizeViewport(r.width, r.height);
  if (g_model != nullptr) g_model->LoadTexture("data/redmetal.jpg");

  // The state of a clock-7 frame at 60 frames per clock second, found once.
  if (!g_clock7Known) {
    const ShowState start = Save();
    for (int second = 0; second < kClockSecond; ++second) {
      g_showSeconds = static_cast<float>(second);
      for (int frame = 0; frame < kFramesPerSecond; ++frame) RenderFrame();
    }
    g_showSeconds = static_cast<float>(kClockSecond);
    for (int frame = 0; frame < kFramesPerSecond / 2; ++frame) RenderFrame();
    g_clock7 = Save();
    g_clock7Known = true;
    Restore(start);
  }

  // Record one frame, then check that the replay draws the same pixels.
  Restore(g_clock7);
  RenderFrame();  // the GL state a frame inherits is that of the frame before
  Restore(g_clock7);
  g_record.Clear();
  g_recording = true;
  RenderFrame();
  g_recording = false;
  g_stage.recording = g_record;
  Present();
  const std::vector<unsigned char> framePixels = Pixels(g_stage.gl);
  Replay(g_stage.recording);
  Present();
  const std::vector<unsigned char> replayPixels = Pixels(g_stage.gl);
  std::size_t differing = 0;
  for (std::size_t i = 0; i < framePixels.size(); ++i) differing += framePixels[i] != replayPixels[i];
  g_replayCheck[r.Name()] = std::to_string(g_stage.recording.codes.size()) + " calls, " +
                            (differing == 0 ? "same pixels" : std::to_string(differing) + " bytes DIFFER");
  g_stage.ready = true;
  return true;
}

struct Medians {
  double clear = -1, replay = -1, frame = -1;  // real time, ms
  double replayCpu = -1, frameCpu = -1;        // this thread's CPU time, ms
};
std::map<std::string, Medians> g_medians;

double Median(std::vector<double> values) {
  if (values.empty()) return -1;
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

double WallMs() {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

double CpuMs() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// The three in turn, iteration by iteration, so a machine whose load changes
// during the run weighs on all three alike; medians of each.
void BM_Frame(benchmark::State& state, Resolution r) {
  if (!Prepare(r)) return state.SkipWithError(g_stage.problem.c_str());
  std::vector<double> clear, replay, frame, replayCpu, frameCpu;
  for (auto _ : state) {
    const double t0 = WallMs();
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    Present();
    const double t1 = WallMs(), c1 = CpuMs();
    Replay(g_stage.recording);
    Present();
    const double t2 = WallMs(), c2 = CpuMs();
    Restore(g_clock7);
    RenderFrame();
    Present();
    const double t3 = WallMs(), c3 = CpuMs();
    clear.push_back(t1 - t0);
    replay.push_back(t2 - t1);
    frame.push_back(t3 - t2);
    replayCpu.push_back(c2 - c1);
    frameCpu.push_back(c3 - c2);
  }
  const Medians m{Median(clear), Median(replay), Median(frame), Median(replayCpu), Median(frameCpu)};
  g_medians[r.Name()] = m;
  state.counters["clear_ms"] = m.clear;
  state.counters["replay_ms"] = m.replay;
  state.counters["frame_ms"] = m.frame;
  state.counters["frame/replay"] = m.frame / m.replay;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<char*> args;
  std::string showData = TakeShowDataOption(argc, argv, &args);
  int count = static_cast<int>(args.size());
  benchmark::Initialize(&count, args.data());
  if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 1;

  // The show reads data/ from its working folder; the model was built (or
  // not) from the folder this started in, so build it again from the data.
  std::error_code error;
  fs::current_path(fs::absolute(showData).parent_path(), error);
  if (error || !fs::is_directory("data")) {
    std::fprintf(stderr, "frame_bench: no show data at %s (build the show first, or pass --data=DIR)\n",
                 showData.c_str());
    return 1;
  }
  if (g_model == nullptr) g_model = BuildModelOrNull("data/1.lwo");
  if (g_model == nullptr) std::fprintf(stderr, "frame_bench: measuring without the model\n");

  for (const Resolution& r : kResolutions) {
    benchmark::RegisterBenchmark(("Frame/" + r.Name()).c_str(), BM_Frame, r)
        ->UseRealTime()
        ->Unit(benchmark::kMillisecond)
        ->MinTime(3.0);
  }
  benchmark::RunSpecifiedBenchmarks();

  std::printf("\nRenderFrame at clock %d (60 frames per clock second), offscreen on Mesa; medians of the\n"
              "interleaved iterations. Real time is the whole frame (llvmpipe rasterises on worker threads);\n"
              "CPU time is this thread's share: issuing the calls and the driver's work on them.\n",
              kClockSecond);
  std::printf("  %-9s %9s %9s %9s %13s %11s   %9s %9s %8s  %s\n", "mode", "clear ms", "replay ms", "frame ms",
              "frame/replay", "frame/clear", "cpu rep.", "cpu frame", "cpu f/r", "replay check");
  for (const Resolution& r : kResolutions) {
    auto found = g_medians.find(r.Name());
    if (found == g_medians.end() || found->second.replay <= 0 || found->second.clear <= 0) {
      std::printf("  %-9s not measured\n", r.Name().c_str());
      continue;
    }
    const Medians& m = found->second;
    const double ratio = m.frame / m.replay;
    std::printf("  %-9s %9.3f %9.3f %9.3f %8.3f %-4s %11.2f   %9.3f %9.3f %8.3f  %s\n", r.Name().c_str(), m.clear,
                m.replay, m.frame, ratio, ratio <= 1.1 ? "met" : "MISS", m.frame / m.clear, m.replayCpu, m.frameCpu,
                m.frameCpu / m.replayCpu, g_replayCheck[r.Name()].c_str());
  }
  std::printf("  target: frame/replay <= 1.1\n");
  g_stage.gl.Destroy();
  return 0;
}
