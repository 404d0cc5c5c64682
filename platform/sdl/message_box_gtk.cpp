// message_box_gtk.cpp - message boxes as GTK dialogs: modal, above every other
// window, the first button the default one (Enter presses it).
#include <gtk/gtk.h>

#include <cstdio>

#include "platform/sdl/sdl_internal.h"

namespace plat {

int MessageBox(WindowHandle, const char* text, const char* caption, std::uint32_t type) {
  const std::uint32_t buttons = type & MB_TYPEMASK;
  if (!sdl::EnsureGtk()) {
    // No desktop to show a box on: the text goes where a person can read it.
    std::fprintf(stderr, "%s: %s\n", caption == nullptr ? "" : caption, text == nullptr ? "" : text);
    return 0;
  }
  GtkMessageType icon = GTK_MESSAGE_OTHER;
  switch (type & MB_ICONMASK) {
    case MB_ICONSTOP: icon = GTK_MESSAGE_ERROR; break;
    case MB_ICONQUESTION: icon = GTK_MESSAGE_QUESTION; break;
    case MB_ICONEXCLAMATION: icon = GTK_MESSAGE_WARNING; break;
    case MB_ICONINFORMATION: icon = GTK_MESSAGE_INFO; break;
    default: break;
  }
  GtkWidget* dialog = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, icon, GTK_BUTTONS_NONE, "%s",
                                             text == nullptr ? "" : text);
  gtk_window_set_title(GTK_WINDOW(dialog), caption == nullptr ? "" : caption);
  gtk_window_set_keep_above(GTK_WINDOW(dialog), TRUE);
  gtk_window_set_position(GTK_WINDOW(dialog), GTK_WIN_POS_CENTER);
  int first = GTK_RESPONSE_OK;
  if (buttons == MB_YESNO) {
    gtk_dialog_add_buttons(GTK_DIALOG(dialog), "_Yes", GTK_RESPONSE_YES, "_No", GTK_RESPONSE_NO, nullptr);
    first = GTK_RESPONSE_YES;
  } else if (buttons == MB_OKCANCEL) {
    gtk_dialog_add_buttons(GTK_DIALOG(dialog), "_OK", GTK_RESPONSE_OK, "_Cancel", GTK_RESPONSE_CANCEL, nullptr);
  } else {
    gtk_dialog_add_button(GTK_DIALOG(dialog), "_OK", GTK_RESPONSE_OK);
  }
  gtk_dialog_set_default_response(GTK_DIALOG(dialog), first);
  gtk_widget_grab_focus(gtk_dialog_get_widget_for_response(GTK_DIALOG(dialog), first));

  const int response = gtk_dialog_run(GTK_DIALOG(dialog));
  gtk_widget_destroy(dialog);
  sdl::PumpGtk();  // let the box disappear from the screen now

  switch (response) {
    case GTK_RESPONSE_YES: return IDYES;
    case GTK_RESPONSE_NO: return IDNO;
    case GTK_RESPONSE_OK: return IDOK;
    case GTK_RESPONSE_CANCEL: return IDCANCEL;
    default:
      // Closed without a button: a YES/NO box answers No, an OK box OK.
      if (buttons == MB_YESNO) return IDNO;
      if (buttons == MB_OKCANCEL) return IDCANCEL;
      return IDOK;
  }
}

}  // namespace plat
