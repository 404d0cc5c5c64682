// startup_steps.cpp - where the time from PLAY to the first frame goes, seen
// from inside: the display window's set-up and the renderer's, step by step,
// through the program's own functions and the platform's calls in the order
// and with the arguments the program uses (OpenDisplayWindow, InitRenderer,
// the main loop's first pass), each step timed on the steady clock.
//
// Built for every backend (the real Linux one, and Windows, where it runs
// under Wine: scripts/measure-startup-windows.sh), so the same steps can be
// set side by side. Run in a folder that holds the show's data/; prints one
// line per step, "STEP MILLISECONDS", then "total MILLISECONDS".
//
// Usage: startup_steps [--window] [--bits N]  (default: fullscreen 640 x 480,
// 32 bits, as the dialog's Enter starts the show)
#include <GL/gl.h>
#include <GL/glu.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "app/program_state.h"
#include "assets/outline_font.h"
#include "assets/picture_texture.h"
#include "display/display_window.h"
#include "display/renderer_init.h"
#include "model/lwo_model.h"
#include "platform/platform.h"
#include "show/frame.h"

namespace {

using Clock = std::chrono::steady_clock;

std::vector<std::pair<std::string, double>> g_steps;

// Runs `step`, notes its time under `name`; false ends the probe.
bool Step(const char* name, const std::function<bool()>& step) {
  const auto start = Clock::now();
  const bool ok = step();
  g_steps.emplace_back(name, std::chrono::duration<double, std::milli>(Clock::now() - start).count());
  if (!ok) std::fprintf(stderr, "startup_steps: %s failed\n", name);
  return ok;
}

int Probe(bool fullscreen, int bits) {
  const int width = 640, height = 480;
  g_fullscreen = fullscreen;
  g_instance = plat::GetModuleHandle(nullptr);

  if (fullscreen && !Step("mode switch", [&] {
        plat::DisplayMode mode;
        mode.dmSize = sizeof(mode);
        mode.dmPelsWidth = width;
        mode.dmPelsHeight = height;
        mode.dmBitsPerPel = static_cast<std::uint32_t>(bits);
        mode.dmFields = plat::DM_BITSPERPEL | plat::DM_PELSWIDTH | plat::DM_PELSHEIGHT;
        return plat::ChangeDisplaySettings(&mode, plat::CDS_FULLSCREEN) == plat::DISP_CHANGE_SUCCESSFUL;
      })) {
    return 1;
  }

  if (!Step("window", [&] {
        plat::WindowClass windowClass;
        windowClass.style = plat::CS_HREDRAW | plat::CS_VREDRAW | plat::CS_OWNDC;
        windowClass.windowProc = DisplayWindowProc;
        windowClass.instance = g_instance;
        windowClass.icon = plat::LoadStockIcon(plat::IDI_WINLOGO);
        windowClass.cursor = plat::LoadStockCursor(plat::IDC_ARROW);
        windowClass.className = "OpenGL";
        if (plat::RegisterClass(&windowClass) == 0) return false;
        plat::Rect rect;
        rect.left = 0;
        rect.top = 0;
        rect.right = width;
        rect.bottom = height;
        const std::uint32_t exStyle =
            fullscreen ? plat::WS_EX_APPWINDOW : plat::WS_EX_APPWINDOW | plat::WS_EX_WINDOWEDGE;
        const std::uint32_t style = fullscreen ? plat::WS_POPUP : plat::WS_OVERLAPPEDWINDOW;
        if (fullscreen) plat::ShowCursor(false);
        plat::AdjustWindowRectEx(&rect, style, false, exStyle);
        g_window = plat::CreateWindowEx(exStyle, "OpenGL", "tavrin/pe",
                                        style | plat::WS_CLIPSIBLINGS | plat::WS_CLIPCHILDREN, 0, 0,
                                        rect.right - rect.left, rect.bottom - rect.top, nullptr, nullptr, g_instance,
                                        nullptr);
        if (g_window == nullptr) return false;
        plat::SetTimer(g_window, 1, 1000, nullptr);
        return true;
      })) {
    return 1;
  }

  if (!Step("pixel format", [&] {
        g_deviceContext = plat::GetDC(g_window);
        if (g_deviceContext == nullptr) return false;
        plat::PixelFormatDescriptor descriptor;
        descriptor.nSize = sizeof(descriptor);
        descriptor.nVersion = 1;
        descriptor.dwFlags = plat::PFD_DRAW_TO_WINDOW | plat::PFD_SUPPORT_OPENGL | plat::PFD_DOUBLEBUFFER;
        descriptor.iPixelType = plat::PFD_TYPE_RGBA;
        descriptor.cColorBits = static_cast<std::uint8_t>(bits);
        descriptor.cDepthBits = 16;
        descriptor.cStencilBits = 1;
        descriptor.iLayerType = plat::PFD_MAIN_PLANE;
        const int format = plat::ChoosePixelFormat(g_deviceContext, &descriptor);
        return format != 0 && plat::SetPixelFormat(g_deviceContext, format, &descriptor);
      })) {
    return 1;
  }

  if (!Step("GL context", [&] {
        g_renderContext = plat::CreateGLContext(g_deviceContext);
        return g_renderContext != nullptr && plat::MakeGLContextCurrent(g_deviceContext, g_renderContext);
      })) {
    return 1;
  }

  Step("window shown", [&] {
    plat::ShowWindow(g_window, plat::SW_SHOW);
    plat::SetForegroundWindow(g_window);
    plat::SetFocus(g_window);
    ResizeViewport(width, height);
    return true;
  });

  // InitRenderer's steps, in its order.
  glShadeModel(GL_SMOOTH);
  glClearColor(0.0f, 0.0f, 0.0f, 0.5f);
  glClearDepth(1.0);
  glEnable(GL_TEXTURE_2D);
  glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
  glEnable(GL_STENCIL_TEST);
  Step("glyph outlines", [] {
    BuildOutlineFont();
    return true;
  });
  const std::pair<const char*, GLuint*> pictures[] = {
      {"data/kafelki.jpg", &g_tunnelTexture}, {"data/end.jpg", &g_endTexture}, {"data/a.jpg", &g_bannerTexture},
      {"data/1.jpg", &g_slideTexture1},       {"data/2.jpg", &g_slideTexture2}, {"data/3.jpg", &g_slideTexture3},
  };
  // Each picture a step of its own: the first one also pays for loading
  // what the platform's picture loader needs.
  for (const auto& picture : pictures) {
    const std::string name = std::string("picture ") + picture.first;
    if (!Step(name.c_str(), [&] { return LoadPictureTexture(picture.first, picture.second) != 0; })) return 1;
  }
  Step("quadric and blending", [] {
    g_quadric = gluNewQuadric();
    if (g_quadric != nullptr) {
      gluQuadricNormals(g_quadric, GLU_FLAT);
      gluQuadricTexture(g_quadric, GL_TRUE);
    }
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    return true;
  });
  if (!Step("sound device", [] { return plat::AudioInit(-1, 44100, 0, g_window) && plat::AudioStart(); })) return 1;
  // The soundtrack as StartSoundtrack opens it: as a stream, else as music.
  plat::AudioHandle music = 0;
  Step("soundtrack as a stream", [&] {
    music = plat::AudioStreamCreateFile(false, "data/soundtrack.halvo", 0, 0, 0);
    return true;
  });
  if (music == 0 && !Step("soundtrack as music", [&] {
        music = plat::AudioMusicLoad(false, "data/soundtrack.halvo", 0, 0,
                                     plat::AUDIO_MUSIC_LOOP | plat::AUDIO_MUSIC_RAMP);
        return music != 0;
      })) {
    return 1;
  }
  Step("soundtrack played", [&] { return plat::AudioStreamPlay(music, false, plat::AUDIO_SAMPLE_LOOP); });

  Step("model texture", [] {
    if (g_model != nullptr) g_model->LoadTexture("data/redmetal.jpg");
    return true;
  });
  // The main loop's first idle pass: two frames, each presented.
  Step("first two frames", [] {
    for (int i = 0; i < 2; ++i) {
      RenderFrame();
      glFlush();
      plat::SwapBuffers(g_deviceContext);
    }
    return true;
  });

  double total = 0;
  for (const auto& step : g_steps) {
    std::printf("%s %.2f\n", step.first.c_str(), step.second);
    total += step.second;
  }
  std::printf("total %.2f\n", total);
  std::fflush(stdout);

  plat::AudioFree();
  if (fullscreen) plat::ChangeDisplaySettings(nullptr, 0);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  bool fullscreen = true;
  int bits = 32;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--window") == 0) {
      fullscreen = false;
    } else if (std::strcmp(argv[i], "--bits") == 0 && i + 1 < argc) {
      bits = std::atoi(argv[++i]);
    } else {
      std::fprintf(stderr, "usage: startup_steps [--window] [--bits N]   (in the folder that holds data/)\n");
      return 2;
    }
  }
  return Probe(fullscreen, bits);
}
