// headless_dialog.cpp - who answers the modal dialog in the headless backend:
// a "user" who clicks the controls set by SetDialogClicks, then presses OK.
// The dialog and its controls are the virtual window system's.
#include <cstdio>
#include <vector>

#include "platform/headless/headless_internal.h"

namespace plat::virt {

DialogUser TakeDialogUser(int resourceId) {
  return [clicks = headless::internal::TakeDialogClicks(), resourceId](WindowHandle dialog) {
    for (int id : clicks) {
      if (!DialogOpen(dialog)) break;
      if (!Click(dialog, id)) {
        std::fprintf(stderr, "headless backend: control %d of dialog %d cannot be clicked\n", id, resourceId);
      }
    }
    if (DialogOpen(dialog)) Click(dialog, IDOK);
  };
}

}  // namespace plat::virt
