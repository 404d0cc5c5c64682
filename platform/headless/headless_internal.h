// headless_internal.h - shared by the files of the headless backend only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/common/gdi_objects.h"
#include "platform/common/message_queue.h"
#include "platform/common/offscreen_gl.h"
#include "platform/platform.h"

namespace plat {

struct WindowObject {
  std::string className;
  std::string title;
  std::uint32_t style = 0;
  std::uint32_t exStyle = 0;
  Rect frame;
  Rect client;
  bool visible = false;
  bool destroyed = false;
  bool enabled = true;
  WindowProc proc = nullptr;
  DeviceContext ownDC = nullptr;
  // Dialogs and their controls.
  bool isDialog = false;
  WindowHandle parent = nullptr;
  int controlId = 0;
  std::uint32_t check = BST_UNCHECKED;
  DialogProc dialogProc = nullptr;
  bool dialogEnded = false;
  std::intptr_t dialogResult = 0;
  std::vector<WindowHandle> controls;
};

struct RenderContextObject {
  DeviceContext dc = nullptr;
  std::unique_ptr<OffscreenGL> gl;
};

}  // namespace plat

namespace plat::headless::internal {

MessageQueue& Queue();
// Keeps a window made anywhere in the backend; handles stay valid for the
// life of the process, so a stale one is a destroyed window, not freed memory.
WindowHandle AdoptWindow(std::unique_ptr<WindowObject> window);
// The clicks set for the next dialog, handed over once.
std::vector<int> TakeDialogClicks();
std::uint64_t NowMicros();

}  // namespace plat::headless::internal
