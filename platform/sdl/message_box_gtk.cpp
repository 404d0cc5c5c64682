// message_box_gtk.cpp - message boxes as GTK dialogs: modal, above every other
// window, with the icon their type asks for, the first button the default one
// (Enter presses it). A Yes/No box has no way out but its two buttons: Escape
// and the close box do nothing there, as on the desktop the program was made
// for; other boxes take them as their last button.
#include <gtk/gtk.h>

#include <cstdio>

#include "platform/sdl/sdl_internal.h"

namespace plat {
namespace {

void RefuseClosing(GtkDialog* dialog, int response, gpointer) {
  if (response != GTK_RESPONSE_YES && response != GTK_RESPONSE_NO) g_signal_stop_emission_by_name(dialog, "response");
}

}  // namespace

int MessageBox(WindowHandle, const char* text, const char* caption, std::uint32_t type) {
  const std::uint32_t buttons = type & MB_TYPEMASK;
  if (!sdl::EnsureGtk()) {
    // No desktop to show a box on: the text goes where a person can read it.
    std::fprintf(stderr, "%s: %s\n", caption == nullptr ? "" : caption, text == nullptr ? "" : text);
    return 0;
  }
  GtkMessageType kind = GTK_MESSAGE_OTHER;
  const char* iconName = nullptr;
  switch (type & MB_ICONMASK) {
    case MB_ICONSTOP: kind = GTK_MESSAGE_ERROR; iconName = "dialog-error"; break;
    case MB_ICONQUESTION: kind = GTK_MESSAGE_QUESTION; iconName = "dialog-question"; break;
    case MB_ICONEXCLAMATION: kind = GTK_MESSAGE_WARNING; iconName = "dialog-warning"; break;
    case MB_ICONINFORMATION: kind = GTK_MESSAGE_INFO; iconName = "dialog-information"; break;
    default: break;
  }
  GtkWidget* dialog = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, kind, GTK_BUTTONS_NONE, "%s",
                                             text == nullptr ? "" : text);
  if (iconName != nullptr) {
    // GTK 3 no longer draws the message kind's icon itself: the box is given
    // the theme's icon for it, at the size of a dialog's icons.
    GtkWidget* image = gtk_image_new_from_icon_name(iconName, GTK_ICON_SIZE_DIALOG);
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    gtk_message_dialog_set_image(GTK_MESSAGE_DIALOG(dialog), image);
    G_GNUC_END_IGNORE_DEPRECATIONS
    gtk_widget_show(image);
  }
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
  const bool buttonsOnly = buttons == MB_YESNO;
  if (buttonsOnly) {
    // No close box. A close request (Escape makes one too) becomes a
    // response of its own and then ends the box's loop: both are stopped.
    gtk_window_set_deletable(GTK_WINDOW(dialog), FALSE);
    g_signal_connect(dialog, "response", G_CALLBACK(RefuseClosing), nullptr);
    g_signal_connect(dialog, "delete-event", G_CALLBACK(gtk_true), nullptr);
  }

  const int response = gtk_dialog_run(GTK_DIALOG(dialog));
  gtk_widget_destroy(dialog);
  sdl::PumpGtk();  // let the box disappear from the screen now

  switch (response) {
    case GTK_RESPONSE_YES: return IDYES;
    case GTK_RESPONSE_NO: return IDNO;
    case GTK_RESPONSE_OK: return IDOK;
    case GTK_RESPONSE_CANCEL: return IDCANCEL;
    default:
      // Closed without a button: an OK/Cancel box answers Cancel, an OK box OK.
      // (A Yes/No box cannot be closed so; should its window be taken away
      // all the same, the answer is No.)
      if (buttons == MB_YESNO) return IDNO;
      if (buttons == MB_OKCANCEL) return IDCANCEL;
      return IDOK;
  }
}

}  // namespace plat
