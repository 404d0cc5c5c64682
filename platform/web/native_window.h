// native_window.h - what the browser backend keeps of a window beyond the
// window manager's own fields (common/window_object.h): the number of its
// element in the page (a top-level window's frame "pel-window-N" holding its
// canvas "pel-canvas-N"; a dialog's or a control's element), 0 once the
// element is gone.
#pragma once

namespace plat {

struct NativeWindow {
  int elementNumber = 0;
};

}  // namespace plat
