// message_box_win32.cpp - message boxes: the system's own, modal, with its
// icons, buttons and keys.
#include "platform/win32/win32_internal.h"

namespace plat {

int MessageBox(WindowHandle owner, const char* text, const char* caption, std::uint32_t type) {
  return ::MessageBoxA(win32::Sys(owner), text, caption, type);
}

}  // namespace plat
