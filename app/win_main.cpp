// win_main.cpp - program entry: run logs, setup dialog, display window, the
// non-blocking main loop and shutdown, in that order.
#include "app/win_main.h"

#include <GL/gl.h>

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "app/program_state.h"
#include "app/setup_dialog.h"
#include "display/display_window.h"
#include "model/lwo_model.h"
#include "show/frame.h"

std::FILE* g_initLog = nullptr;
std::FILE* g_errorLog = nullptr;
std::int32_t g_quitRequested = 0;
std::int32_t g_screenWidth = 640;
std::int32_t g_screenHeight = 480;
std::int32_t g_colorBits = 32;
bool g_fullscreen = true;
std::uint32_t g_fpsToggleCount = 0;

namespace {

constexpr const char* kWindowTitle = "tavrin/pe";
constexpr const char* kInitLogName = "Initialization.txt";
constexpr const char* kErrorLogName = "error.txt";

// A log that cannot be created (a read-only folder, say) must not stop the
// show: say so once on standard error and leave the stream null. One that
// could not be deleted (a read-only folder holding a writable log) is emptied
// as it is opened, so that it still holds this run alone.
std::FILE* OpenLog(const char* name) {
  std::error_code unknown;
  const bool stillThere = std::filesystem::exists(name, unknown);
  std::FILE* log = std::fopen(name, stillThere ? "w" : "a");
  if (log == nullptr) std::fprintf(stderr, "pelorama: cannot create the run log \"%s\"; running without it\n", name);
  return log;
}

void PresentFrame() {
  glFlush();
  plat::SwapBuffers(g_deviceContext);
}

}  // namespace

void WriteLog(std::FILE* log, const char* text) {
  if (log != nullptr) std::fputs(text, log);
}

bool RunIdlePass() {
  bool done = false;

  // Step A: render, then the Escape key.
  bool stepA = false;
  if (g_windowActive) {
    if (RenderFrame() == 0) stepA = true;
  }
  if (!stepA && g_keyDown[plat::VK_ESCAPE]) stepA = true;
  if (stepA) {
    done = true;
  } else {
    PresentFrame();
  }

  // Step B runs even after A has ended the show: render, then the clock.
  bool stepB = false;
  if (g_windowActive) {
    if (RenderFrame() == 0) stepB = true;
  }
  if (!stepB && g_showSeconds > 15.0f) stepB = true;
  if (stepB) {
    done = true;
  } else {
    PresentFrame();
  }
  return done;
}

int WinMain(plat::InstanceHandle, plat::InstanceHandle, char*, int) {
  std::remove(kErrorLogName);  // a missing file is not an error
  std::remove(kInitLogName);

  g_errorLog = OpenLog(kErrorLogName);
  WriteLog(g_errorLog, "*-----------------------------------*\n");
  WriteLog(g_errorLog, "*-------Halvo error engin log-------*\n");
  WriteLog(g_errorLog, "\n");

  g_initLog = OpenLog(kInitLogName);
  WriteLog(g_initLog, "*-----------------------------------*\n");
  WriteLog(g_initLog, "*---------Halvo engin log-----------*\n");
  WriteLog(g_initLog, "\n");
  WriteLog(g_initLog, "-- create window...  OK\n");

  const std::intptr_t dialogResult =
      plat::DialogBoxParam(nullptr, kSetupDialogResource, nullptr, SetupDialogProc, 0);
  if (dialogResult == 0) return 0;
  if (g_quitRequested == 1) return 0;
  if (dialogResult == -1) {
    // No dialog could be shown, so nobody pressed PLAY.
    std::fprintf(stderr, "pelorama: the setup dialog cannot be shown (is there a display?)\n");
    return 0;
  }

  if (!OpenDisplayWindow(kWindowTitle, g_screenWidth, g_screenHeight, g_colorBits, g_fullscreen)) {
    WriteLog(g_errorLog, "--  ERROR: Window error\n");
    return 0;
  }

  if (g_model != nullptr) g_model->LoadTexture("data/redmetal.jpg");

  plat::Message message;
  bool done = false;
  while (!done) {
    if (plat::PeekMessage(&message, nullptr, 0, 0, plat::PM_REMOVE)) {
      if (message.message == plat::WM_QUIT) {
        done = true;
      } else {
        plat::TranslateMessage(&message);
        plat::DispatchMessage(&message);
      }
    } else {
      done = RunIdlePass();
    }
  }

  if (g_model != nullptr) delete g_model;

  WriteLog(g_initLog, "-- close window...   OK\n");
  WriteLog(g_initLog, "\n");
  WriteLog(g_initLog, "*-----------Halvo end log-----------*\n");
  WriteLog(g_errorLog, "*--------Halvo end error log--------*\n");

  CloseDisplayWindow();
  // After WM_QUIT its code; a show that ended on Escape or on the clock has no
  // quit message at hand and ends with 0 rather than some other message's wParam.
  return message.message == plat::WM_QUIT ? static_cast<int>(message.wParam) : 0;
}
