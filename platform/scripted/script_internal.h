// script_internal.h - shared by the files of the scripted backend only.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/common/gdi_objects.h"
#include "platform/common/message_queue.h"
#include "platform/common/offscreen_gl.h"
#include "platform/platform.h"
#include "platform/scripted/script.h"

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
  // Dialogs and their controls.
  bool isDialog = false;
  WindowHandle parent = nullptr;
  int controlId = 0;
  std::uint32_t check = BST_UNCHECKED;
  DialogProc dialogProc = nullptr;
  bool dialogEnded = false;
  std::intptr_t dialogResult = 0;
  std::vector<WindowHandle> controls;
  DeviceContext ownDC = nullptr;
};

struct RenderContextObject {
  DeviceContext dc = nullptr;
  std::unique_ptr<OffscreenGL> gl;
};

}  // namespace plat

namespace plat::script::internal {

// Records "name(args)"; runs any OnCall action for `name`; returns true when
// the call must fail (FailCall).
bool Record(const std::string& name, const std::string& args = "");
std::string Quote(const char* text);  // "text" or null
MessageQueue& Queue();

}  // namespace plat::script::internal

namespace plat::script::internal {
// Keeps a window made elsewhere in the backend (dialogs, controls) with the
// others, so its handle stays valid until Reset.
WindowHandle AdoptWindow(std::unique_ptr<WindowObject> window);
}  // namespace plat::script::internal
