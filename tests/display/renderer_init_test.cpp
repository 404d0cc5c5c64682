// InitRenderer in a real offscreen GL context with the scripted platform: the
// order it stops in, what it leaves behind in GL, its results and log lines.
#include <gtest/gtest.h>

#include <GL/gl.h>
#include <GL/glu.h>
#include <dlfcn.h>
#include <jpeglib.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/program_state.h"
#include "assets/soundtrack.h"
#include "display/display_window.h"
#include "display/renderer_init.h"
#include "model/lwo_model.h"
#include "platform/platform.h"
#include "platform/scripted/script.h"
#include "platform/scripted/script_audio.h"
#include "show/frame.h"
#include "tests/show/show_fixture.h"
#include "tests/support/test_support.h"

// GLU makes its quadric with malloc, so only a lack of memory fails it. This
// test program defines gluNewQuadric itself, which the program's code is
// linked against in place of GLU's: it hands the call on to GLU's own, or
// fails it while g_quadricFails is set.
namespace {
bool g_quadricFails = false;
}  // namespace

extern "C" GLUquadric* GLAPIENTRY gluNewQuadric(void) {
  using NewQuadric = GLUquadric* (*)();
  static const NewQuadric glu = reinterpret_cast<NewQuadric>(dlsym(RTLD_NEXT, "gluNewQuadric"));
  if (g_quadricFails || glu == nullptr) return nullptr;
  return glu();
}

namespace {

using testing_support::ReadFile;
using testing_support::TempWorkingDir;
using testing_support::WriteFile;

const char* const kPicturePaths[] = {"data/kafelki.jpg", "data/end.jpg", "data/a.jpg",
                                     "data/1.jpg",       "data/2.jpg",   "data/3.jpg"};
GLuint* const kPictureTextures[] = {&g_tunnelTexture, &g_endTexture,    &g_bannerTexture,
                                    &g_slideTexture1, &g_slideTexture2, &g_slideTexture3};

const std::vector<std::string> kAudioCalls = {"AudioGetVersion",       "AudioInit",      "AudioStart",
                                              "AudioStreamCreateFile", "AudioMusicLoad", "AudioStreamPlay"};

const char kLogLines[] = "-- load texture...   OK\n-- load object ...   OK\n";

// A small baseline JPEG of one colour.
std::string MakeJpeg(int width, int height, unsigned char red, unsigned char green, unsigned char blue) {
  jpeg_compress_struct info{};
  jpeg_error_mgr errors{};
  info.err = jpeg_std_error(&errors);
  jpeg_create_compress(&info);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&info, &buffer, &size);
  info.image_width = static_cast<JDIMENSION>(width);
  info.image_height = static_cast<JDIMENSION>(height);
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, 90, TRUE);
  jpeg_start_compress(&info, TRUE);
  std::vector<unsigned char> row(static_cast<std::size_t>(width) * 3);
  for (int x = 0; x < width; ++x) {
    row[static_cast<std::size_t>(x) * 3] = red;
    row[static_cast<std::size_t>(x) * 3 + 1] = green;
    row[static_cast<std::size_t>(x) * 3 + 2] = blue;
  }
  while (info.next_scanline < info.image_height) {
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&info, rows, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  std::string bytes(reinterpret_cast<const char*>(buffer), size);
  std::free(buffer);
  return bytes;
}

plat::LResult PlainProc(plat::WindowHandle window, std::uint32_t message, plat::WParam wParam, plat::LParam lParam) {
  return plat::DefWindowProc(window, message, wParam, lParam);
}

class RendererInitTest : public testing_support::GLTest {
 protected:
  void SetUp() override {
    GLTest::SetUp();
    plat::script::Reset();
    plat::script::ResetAudio();
    // The font is built on the display window's device context.
    plat::WindowClass windowClass;
    windowClass.style = plat::CS_OWNDC;
    windowClass.windowProc = PlainProc;
    windowClass.className = "RendererInitTest";
    ASSERT_NE(plat::RegisterClass(&windowClass), 0);
    g_window = plat::CreateWindowEx(0, "RendererInitTest", "t", plat::WS_POPUP, 0, 0, kWidth, kHeight, nullptr,
                                    nullptr, nullptr, nullptr);
    ASSERT_NE(g_window, nullptr);
    g_deviceContext = plat::GetDC(g_window);
    ResetRendererState();
  }

  void TearDown() override {
    CloseLog();
    ResetRendererState();
    g_deviceContext = nullptr;
    g_window = nullptr;
    plat::script::ResetAudio();
    plat::script::Reset();
    GLTest::TearDown();
  }

  // What one run of the program starts with.
  void ResetRendererState() {
    for (GLuint* texture : kPictureTextures) *texture = 0;
    if (g_quadric != nullptr) gluDeleteQuadric(g_quadric);
    g_quadric = nullptr;
    g_music = 0;
    glDisable(GL_BLEND);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_STENCIL_TEST);
  }

  void WritePictures(int missing = -1) {
    for (int i = 0; i < 6; ++i) {
      if (i != missing) WriteFile(kPicturePaths[i], MakeJpeg(64, 48, 200, static_cast<unsigned char>(40 * i), 30));
    }
  }

  void OpenLog() { g_initLog = std::fopen("Initialization.txt", "w"); }
  std::string CloseLog() {
    if (g_initLog != nullptr) std::fclose(g_initLog);
    g_initLog = nullptr;
    return ReadFile("Initialization.txt");
  }


  TempWorkingDir dir_;
};

// Ready: the two log lines, six textures, the soundtrack started, and a GL
// that draws the show as it is meant to look, seen in the show's own frames
// drawn straight after the set-up (each picture here is one colour: the
// tunnel's (200, 0, 30), the banner's (200, 80, 30)):
// - texturing on: the tunnel's wall shows its picture's colour, not white;
// - no lighting: at the picture's full strength;
// - no face culling: the wall, seen from inside the tunnel, is there at all;
// - no depth test: at 5 the wall that lies behind the banner adds onto it
//   instead of being hidden by it (draw order alone decides).
// The rest of what the set-up sets (the clear colour and depth, which every
// frame sets or clears again, smooth shading of one-colour faces, the
// perspective hint, a stencil test that passes everything, and blending,
// which every frame switches on again before anything it weighs is drawn)
// changes no pixel of the show, and is not looked at.
TEST_F(RendererInitTest, ReadyLeavesTheGLToDrawTheShowAsItLooks) {
  WritePictures();
  OpenLog();
  ASSERT_EQ(InitRenderer(), 1);
  EXPECT_EQ(CloseLog(), kLogLines);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

  std::vector<GLuint> names;
  for (GLuint* texture : kPictureTextures) {
    EXPECT_TRUE(glIsTexture(*texture)) << *texture;
    for (GLuint other : names) EXPECT_NE(other, *texture);
    names.push_back(*texture);
  }
  EXPECT_NE(g_music, 0u);
  EXPECT_EQ(plat::script::CallsNamed({"AudioStreamPlay"}).size(), 1u);

  // The window opener's projection; the show from its first frame of 1.
  ResizeViewport(kWidth, kHeight);
  show_testing::ResetShowState();
  LwoModel* const savedModel = g_model;
  g_model = nullptr;  // the scene without the model's copies
  auto frameAt = [&](float t) {
    g_showSeconds = t;
    g_slideAlpha1 = g_slideAlpha2 = g_slideAlpha3 = -10.0f;  // no slide over the scene
    EXPECT_EQ(RenderFrame(), 1);
    glFinish();
    std::vector<unsigned char> rgba = gl_.ReadPixels();
    return [rgba](int x, int y) {
      const std::size_t i = (static_cast<std::size_t>(y) * kWidth + x) * 4;
      return show_testing::Rgb{rgba[i], rgba[i + 1], rgba[i + 2]};
    };
  };
  const auto first = frameAt(1.0f);
  // The wall near the top and the left edge; the far end black in the middle.
  for (const auto& [x, y] : {std::pair{kWidth / 2, 4}, {4, kHeight / 2}}) {
    EXPECT_TRUE(show_testing::Near(first(x, y), {200, 0, 30}, 8)) << x << "," << y << ": "
                                                                  << show_testing::Str(first(x, y));
  }
  EXPECT_TRUE(show_testing::Near(first(kWidth / 2, kHeight / 2), {0, 0, 0}, 2));
  // At 5, near the top, the wall lies 24 units away, behind the banner's 20.
  const auto five = frameAt(5.0f);
  EXPECT_TRUE(show_testing::Near(five(kWidth / 2, 4), {255, 80, 60}, 8)) << show_testing::Str(five(kWidth / 2, 4));
  EXPECT_TRUE(show_testing::Near(five(kWidth / 2, kHeight / 2), {200, 80, 30}, 8))
      << show_testing::Str(five(kWidth / 2, kHeight / 2));
  show_testing::ResetShowState();
  g_model = savedModel;
}

TEST_F(RendererInitTest, StopsAtTheFirstMissingPictureAndGoesNoFurther) {
  for (int missing = 0; missing < 6; ++missing) {
    SCOPED_TRACE(kPicturePaths[missing]);
    ResetRendererState();
    plat::script::ClearCalls();
    std::remove("Initialization.txt");
    WritePictures(missing);
    std::remove(kPicturePaths[missing]);
    OpenLog();

    EXPECT_EQ(InitRenderer(), 0);

    EXPECT_EQ(CloseLog(), "");
    for (int i = 0; i < 6; ++i) {
      // The pictures after the missing one are present but never loaded.
      if (i < missing) {
        EXPECT_TRUE(glIsTexture(*kPictureTextures[i])) << kPicturePaths[i];
      } else {
        EXPECT_EQ(*kPictureTextures[i], 0u) << kPicturePaths[i];
      }
    }
    EXPECT_EQ(g_quadric, nullptr);
    // No sound starts. (What GL state the set-up had reached dies with the
    // context: the window opener closes the window at once.)
    EXPECT_TRUE(plat::script::CallsNamed(kAudioCalls).empty());
  }
}

TEST_F(RendererInitTest, PassesTheSoundtrackResultOnAndLogsOnlyWhenReady) {
  struct Case {
    const char* what;
    plat::script::AudioAnswers answers;
    int result;
    std::size_t boxes;
  };
  plat::script::AudioAnswers noDevice;
  noDevice.devicePresent = false;
  plat::script::AudioAnswers wrongVersion;
  wrongVersion.version = 0x80001;
  plat::script::AudioAnswers unreadable;
  unreadable.streamHandle = 0;
  unreadable.musicHandle = 0;
  plat::script::AudioAnswers musicOnly;
  musicOnly.streamHandle = 0;
  const Case cases[] = {
      {"no device: the show runs silently", noDevice, -1, 1},
      {"wrong version", wrongVersion, 0, 1},
      {"opens neither way", unreadable, 0, 0},
      {"opens as music", musicOnly, 1, 0},
  };
  WritePictures();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ResetRendererState();
    plat::script::ResetAudio();
    plat::script::SetAudioAnswers(c.answers);
    const std::size_t boxesBefore = plat::script::MessageBoxes().size();
    std::remove("Initialization.txt");
    OpenLog();

    EXPECT_EQ(InitRenderer(), c.result);

    EXPECT_EQ(CloseLog(), c.result == 1 ? kLogLines : "");
    EXPECT_EQ(plat::script::MessageBoxes().size() - boxesBefore, c.boxes);
    if (c.result == 0) continue;  // the window opener closes the window: nothing is drawn
    // The show runs, with or without its sound: everything before the
    // soundtrack is in place, and a frame of 1 shows the tunnel's wall.
    ResizeViewport(kWidth, kHeight);
    show_testing::ResetShowState();
    LwoModel* const savedModel = g_model;
    g_model = nullptr;
    g_showSeconds = 1.0f;
    EXPECT_EQ(RenderFrame(), 1);
    glFinish();
    const std::vector<unsigned char> top = PixelAt(kWidth / 2, 4);
    const show_testing::Rgb seen{top[0], top[1], top[2]};
    EXPECT_TRUE(show_testing::Near(seen, {200, 0, 30}, 8)) << show_testing::Str(seen);
    show_testing::ResetShowState();
    g_model = savedModel;
  }
}

TEST_F(RendererInitTest, AQuadricThatCannotBeMadeLeavesTheShowRunningWithoutItsTunnel) {
  WritePictures();
  OpenLog();
  g_quadricFails = true;
  const int result = InitRenderer();
  g_quadricFails = false;

  // The set-up goes on past it: the soundtrack and the log lines.
  EXPECT_EQ(result, 1);
  EXPECT_EQ(CloseLog(), kLogLines);
  EXPECT_EQ(g_quadric, nullptr);
  EXPECT_EQ(plat::script::CallsNamed({"AudioStreamPlay"}).size(), 1u);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

  // A frame in the tunnel's time is drawn without the tunnel: all but black,
  // where the tunnel (with its quadric) would fill the frame.
  ResizeViewport(kWidth, kHeight);
  g_showSeconds = 2.0f;
  for (bool withQuadric : {false, true}) {
    SCOPED_TRACE(withQuadric ? "with the quadric" : "without it");
    if (withQuadric) g_quadric = gluNewQuadric();
    EXPECT_EQ(RenderFrame(), 1);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    glFinish();
    std::vector<unsigned char> rgba(static_cast<std::size_t>(kWidth) * kHeight * 4);
    glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    std::size_t lit = 0;
    for (std::size_t i = 0; i < rgba.size(); i += 4) lit += rgba[i] + rgba[i + 1] + rgba[i + 2] > 24 ? 1 : 0;
    const double litShare = static_cast<double>(lit) / (kWidth * kHeight);
    if (withQuadric) {
      EXPECT_GT(litShare, 0.5);
    } else {
      EXPECT_LT(litShare, 0.05);
    }
  }
  g_showSeconds = 0.0f;
}

}  // namespace
