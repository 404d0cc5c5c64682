// message_box_html.cpp - message boxes of the browser backend: an HTML modal
// box above everything in the page (a fullscreen show included), with the icon
// its type asks for and its buttons, the first one focused (Enter presses the
// focused one). A Yes/No box has no way out but its two buttons: Escape does
// nothing there and it has no close box, as on the desktop the program was
// made for; other boxes take Escape and the close box as their last button.
//
// The page's half is page/message_box.js; the box's loop here gives the
// browser its turn until a button answers it. Depends on emscripten (EM_JS,
// ASYNCIFY through web::WaitForPageEvent).
#include <emscripten.h>

#include <cstdio>

#include "platform/web/web_internal.h"

// clang-format off
EM_JS(int, pel_message_box_available, (), {
  return typeof globalThis.pelMessageBox === 'object' ? 1 : 0;
});
EM_JS(void, pel_message_box_open, (int number, const char* text, const char* caption, int buttons, int icon), {
  globalThis.pelMessageBox.open(number, UTF8ToString(text), UTF8ToString(caption), buttons, icon);
});
EM_JS(int, pel_message_box_answer, (int number), {
  return globalThis.pelMessageBox.answer(number);
});
EM_JS(void, pel_message_box_close, (int number), {
  globalThis.pelMessageBox.close(number);
});
// clang-format on

namespace plat {

int MessageBox(WindowHandle, const char* text, const char* caption, std::uint32_t type) {
  if (text == nullptr) text = "";
  if (caption == nullptr) caption = "";
  if (pel_message_box_available() == 0) {
    // No page to show a box in: the text goes where a person can read it.
    std::fprintf(stderr, "%s: %s\n", caption, text);
    return 0;
  }
  const std::uint32_t buttons = type & MB_TYPEMASK;
  const int number = web::NewElementNumber();
  pel_message_box_open(number, text, caption,
                       static_cast<int>(buttons == MB_YESNO || buttons == MB_OKCANCEL ? buttons : MB_OK),
                       static_cast<int>(type & MB_ICONMASK));
  int answer = 0;
  // The page wakes the wait when a button answers.
  while ((answer = pel_message_box_answer(number)) == 0) web::WaitForPageEvent(250);
  pel_message_box_close(number);
  return answer;
}

}  // namespace plat
