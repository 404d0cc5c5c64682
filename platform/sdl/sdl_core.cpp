// sdl_core.cpp - the real backend's start-up: SDL2's video and events, GTK
// and the running of its events, so its windows stay alive while the
// program's own loop polls.
#include <SDL.h>
#include <gtk/gtk.h>

#include <cstdio>
#include <cstdlib>

#include "platform/sdl/sdl_internal.h"

namespace plat {

namespace sdl {

namespace {
bool g_videoTried = false;
bool g_videoReady = false;
bool g_gtkTried = false;
bool g_gtkReady = false;
}  // namespace

bool EnsureVideo() {
  if (g_videoTried) return g_videoReady;
  g_videoTried = true;
  // Ctrl+C in a terminal ends the program as usual; the screen saver runs
  // unless the focused window turns it away (see the focus handling below).
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
  SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    std::fprintf(stderr, "pelorama: no display: %s\n", SDL_GetError());
    return false;
  }
  g_videoReady = true;
  return true;
}

bool EnsureGtk() {
  if (g_gtkTried) return g_gtkReady;
  g_gtkTried = true;
  setenv("NO_AT_BRIDGE", "1", 0);  // no accessibility bus to wait for
  g_gtkReady = gtk_init_check(nullptr, nullptr) != 0;
  return g_gtkReady;
}

void PumpGtk() {
  if (!g_gtkReady) return;
  while (gtk_events_pending()) gtk_main_iteration_do(FALSE);
}

}  // namespace sdl

}  // namespace plat
