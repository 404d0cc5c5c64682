// dialog_gtk.cpp - the real backend's dialogs for the dialog manager
// (common/dialog_manager.cpp): GTK 3 windows holding each control at its own
// rectangle (GtkFixed), in the dialog font the template names, and GTK's
// clicks, keys and close box passed on. The rules of the buttons and the
// keyboard are the manager's; only what GTK does differently is here (its
// radio groups always hold one mark, its clicks include the program's own
// changes of a mark, its Enter first plays a quarter-second press).
// Depends on GTK 3, fontconfig and sdl_core.cpp.
#include <fontconfig/fontconfig.h>
#include <gdk/gdkkeysyms.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "platform/common/window_driver.h"
#include "platform/sdl/sdl_internal.h"

namespace plat {
namespace {

// Set while the program changes a check mark: GTK reports such changes as
// clicks, the desktop does not.
int g_settingCheck = 0;

// What a running dialog holds besides its widgets: its style sheet and the
// hidden members of its radio groups.
struct DialogExtras {
  GtkCssProvider* css = nullptr;
  std::vector<GtkWidget*> keep;
};

std::map<WindowHandle, DialogExtras>& Extras() {
  static auto* extras = new std::map<WindowHandle, DialogExtras>;
  return *extras;
}

std::uint32_t ButtonType(WindowHandle control) { return control->style & BS_TYPEMASK; }
bool IsButton(WindowHandle control) { return control->className == "Button"; }
bool IsToggle(WindowHandle control) {
  return IsButton(control) && (ButtonType(control) == BS_AUTOCHECKBOX || ButtonType(control) == BS_AUTORADIOBUTTON);
}

// "&&" is a literal "&", "&x" marks x as the access key; GTK writes the latter
// "_x" and a literal "_" as "__". Without mnemonics the marks are dropped.
std::string GtkLabelText(const char* label, bool mnemonic) {
  std::string out;
  if (label == nullptr) return out;
  for (const char* p = label; *p != '\0'; ++p) {
    if (*p == '&') {
      if (p[1] == '&') {
        out += '&';
        ++p;
      } else if (mnemonic && p[1] != '\0') {
        out += '_';
      }
    } else if (*p == '_' && mnemonic) {
      out += "__";
    } else {
      out += *p;
    }
  }
  return out;
}

// The installed face nearest to the one the template names, preferring a sans
// face when the name itself is not installed.
std::string ResolveFace(const char* face) {
  std::string result = "Sans";
  if (!FcInit()) return result;
  FcPattern* pattern = FcPatternCreate();
  if (face != nullptr) FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(face));
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>("sans-serif"));
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult status = FcResultNoMatch;
  FcPattern* match = FcFontMatch(nullptr, pattern, &status);
  FcChar8* family = nullptr;
  if (match != nullptr && FcPatternGetString(match, FC_FAMILY, 0, &family) == FcResultMatch && family != nullptr)
    result = reinterpret_cast<const char*>(family);
  if (match != nullptr) FcPatternDestroy(match);
  FcPatternDestroy(pattern);
  return result;
}

struct BaseUnits {
  int x = 0;  // average width of the 52 letters, pixels
  int y = 0;  // font height (ascent + descent), pixels
};

BaseUnits MeasureBaseUnits(GtkWidget* widget, const std::string& family, int pointSize) {
  PangoFontDescription* description = pango_font_description_new();
  pango_font_description_set_family(description, family.c_str());
  pango_font_description_set_size(description, pointSize * PANGO_SCALE);
  PangoContext* context = gtk_widget_create_pango_context(widget);
  pango_context_set_font_description(context, description);

  PangoLayout* layout = pango_layout_new(context);
  pango_layout_set_text(layout, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz", -1);
  PangoRectangle logical{};
  pango_layout_get_pixel_extents(layout, nullptr, &logical);
  PangoFontMetrics* metrics = pango_context_get_metrics(context, description, nullptr);

  BaseUnits units;
  units.x = (logical.width + 26) / 52;
  units.y = PANGO_PIXELS(pango_font_metrics_get_ascent(metrics) + pango_font_metrics_get_descent(metrics));
  if (units.x < 1) units.x = 1;
  if (units.y < 1) units.y = 1;

  pango_font_metrics_unref(metrics);
  g_object_unref(layout);
  g_object_unref(context);
  pango_font_description_free(description);
  return units;
}

// Small paddings and indicators, so every label fits a rectangle sized for
// the desktop's compact buttons; the font the template names.
std::string DialogCss(const std::string& family, int pointSize) {
  std::string css;
  css += "window.pel-dialog, window.pel-dialog * { font-family: \"" + family +
         "\"; font-size: " + std::to_string(pointSize) + "pt; }\n";
  css +=
      "window.pel-dialog button { padding: 0 2px; min-height: 0; min-width: 0; }\n"
      "window.pel-dialog checkbutton, window.pel-dialog radiobutton { padding: 0; margin: 0; min-height: 0; }\n"
      "window.pel-dialog check, window.pel-dialog radio { min-width: 11px; min-height: 11px; margin: 0 4px 0 1px;"
      " padding: 0; -gtk-icon-transform: scale(0.8); }\n"
      "window.pel-dialog frame > label { margin: 0 2px; padding: 0; }\n"
      "window.pel-dialog frame > border { border-radius: 0; }\n"
      "window.pel-dialog label { padding: 0; margin: 0; min-height: 0; }\n";
  return css;
}

void OnClicked(GtkButton* button, gpointer data) {
  auto control = static_cast<WindowHandle>(data);
  if (g_settingCheck > 0) return;
  // GTK reports the radio button that lost its mark as clicked too.
  if (ButtonType(control) == BS_AUTORADIOBUTTON && !gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(button))) return;
  dlg::Clicked(control);
}

// The control whose widget has GTK's focus, or null.
WindowHandle FocusedControl(WindowHandle dialog) {
  if (dialog->widget == nullptr) return nullptr;
  GtkWidget* focus = gtk_window_get_focus(GTK_WINDOW(dialog->widget));
  if (focus == nullptr) return nullptr;
  for (WindowHandle control : dialog->controls) {
    if (control->widget == focus) return control;
  }
  return nullptr;
}

gboolean OnKeyPress(GtkWidget*, GdkEventKey* event, gpointer data) {
  auto dialog = static_cast<WindowHandle>(data);
  if (!dlg::Running(dialog)) return FALSE;
  WindowHandle focus = FocusedControl(dialog);
  const guint modifiers = event->state & gtk_accelerator_get_default_mod_mask();
  if (modifiers == 0 || modifiers == GDK_SHIFT_MASK) {
    switch (event->keyval) {
      case GDK_KEY_Tab:
      case GDK_KEY_KP_Tab:
      case GDK_KEY_ISO_Left_Tab:
        dlg::KeyPressed(dialog, dlg::Key::Tab, event->keyval == GDK_KEY_ISO_Left_Tab || modifiers == GDK_SHIFT_MASK,
                        focus);
        return TRUE;
      default:
        break;
    }
  }
  if (modifiers == 0) {
    switch (event->keyval) {
      case GDK_KEY_Up:
      case GDK_KEY_KP_Up:
      case GDK_KEY_Left:
      case GDK_KEY_KP_Left:
        dlg::KeyPressed(dialog, dlg::Key::Back, false, focus);
        return TRUE;
      case GDK_KEY_Down:
      case GDK_KEY_KP_Down:
      case GDK_KEY_Right:
      case GDK_KEY_KP_Right:
        dlg::KeyPressed(dialog, dlg::Key::Forward, false, focus);
        return TRUE;
      default:
        break;
    }
  }
  if (event->keyval == GDK_KEY_Escape) {
    dlg::KeyPressed(dialog, dlg::Key::Escape, false, focus);
    return TRUE;
  }
  if (event->keyval == GDK_KEY_Return || event->keyval == GDK_KEY_KP_Enter || event->keyval == GDK_KEY_ISO_Enter) {
    // At once: GTK's own activation first plays a quarter-second press.
    dlg::KeyPressed(dialog, dlg::Key::Enter, false, focus);
    return TRUE;
  }
  return FALSE;
}

gboolean OnDelete(GtkWidget*, GdkEvent*, gpointer data) {
  dlg::CloseBox(static_cast<WindowHandle>(data));
  return TRUE;  // the dialog ends only through its procedure
}

GtkWidget* MakeControl(const DialogControl& item, GtkWidget** groupNone, std::vector<GtkWidget*>* keep) {
  if (item.controlClass == ControlClass::Static) {
    GtkWidget* label = gtk_label_new(GtkLabelText(item.label, false).c_str());
    gtk_label_set_xalign(GTK_LABEL(label), 0.0f);
    gtk_label_set_yalign(GTK_LABEL(label), 0.0f);
    gtk_label_set_line_wrap(GTK_LABEL(label), TRUE);
    gtk_label_set_line_wrap_mode(GTK_LABEL(label), PANGO_WRAP_WORD);
    return label;
  }
  const std::string text = GtkLabelText(item.label, true);
  switch (item.style & BS_TYPEMASK) {
    case BS_GROUPBOX: {
      GtkWidget* frame = gtk_frame_new(GtkLabelText(item.label, false).c_str());
      gtk_frame_set_shadow_type(GTK_FRAME(frame), GTK_SHADOW_ETCHED_IN);
      gtk_frame_set_label_align(GTK_FRAME(frame), 0.0f, 0.5f);
      return frame;
    }
    case BS_AUTOCHECKBOX: {
      GtkWidget* check = gtk_check_button_new_with_mnemonic(text.c_str());
      gtk_widget_set_receives_default(check, FALSE);
      return check;
    }
    case BS_AUTORADIOBUTTON: {
      // A hidden member holds the group's mark while none of the visible
      // buttons has one, as the desktop's groups start out.
      if (*groupNone == nullptr) {
        *groupNone = gtk_radio_button_new(nullptr);
        g_object_ref_sink(*groupNone);
        keep->push_back(*groupNone);
      }
      GtkWidget* radio = gtk_radio_button_new_with_mnemonic_from_widget(GTK_RADIO_BUTTON(*groupNone), text.c_str());
      g_object_set_data(G_OBJECT(radio), "pel-group-none", *groupNone);
      gtk_widget_set_receives_default(radio, FALSE);
      return radio;
    }
    default: {
      GtkWidget* button = gtk_button_new_with_mnemonic(text.c_str());
      gtk_widget_set_receives_default(button, TRUE);
      return button;
    }
  }
}

// The template's place, moved as little as needed to keep the whole dialog on
// the work area of the monitor it starts on, as the desktop's dialog manager
// does (at 640 x 480 the template's place would put its right edge past the
// screen's).
void PlaceOnScreen(GtkWindow* window, int x, int y) {
  GtkRequisition size{};
  gtk_widget_get_preferred_size(GTK_WIDGET(window), nullptr, &size);
  GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window));
  if (GdkMonitor* monitor = gdk_display_get_monitor_at_point(display, x, y)) {
    GdkRectangle area{};
    gdk_monitor_get_workarea(monitor, &area);
    x = std::max(area.x, std::min(x, area.x + area.width - size.width));
    y = std::max(area.y, std::min(y, area.y + area.height - size.height));
  }
  gtk_window_move(window, x, y);
}


// ------------------------------------------------------------ the driver ---

bool MeasureDialogFont(WindowHandle dialog, const char* face, int pointSize, DialogBaseUnits* units) {
  if (!sdl::EnsureGtk()) return false;
  const std::string family = ResolveFace(face);
  DialogExtras& extras = Extras()[dialog];
  extras.css = gtk_css_provider_new();
  gtk_css_provider_load_from_data(extras.css, DialogCss(family, pointSize).c_str(), -1, nullptr);
  gtk_style_context_add_provider_for_screen(gdk_screen_get_default(), GTK_STYLE_PROVIDER(extras.css),
                                            GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  dialog->widget = window;
  gtk_style_context_add_class(gtk_widget_get_style_context(window), "pel-dialog");
  gtk_window_set_title(GTK_WINDOW(window), dialog->title.c_str());
  gtk_window_set_type_hint(GTK_WINDOW(window), GDK_WINDOW_TYPE_HINT_DIALOG);
  gtk_window_set_modal(GTK_WINDOW(window), TRUE);
  gtk_window_set_resizable(GTK_WINDOW(window), FALSE);

  const BaseUnits base = MeasureBaseUnits(window, family, pointSize);
  units->x = base.x;
  units->y = base.y;
  return true;
}

void CreateDialog(WindowHandle dialog, WindowHandle defaultButton) {
  GtkWidget* window = dialog->widget;
  GtkWidget* fixed = gtk_fixed_new();
  gtk_widget_set_size_request(fixed, dialog->client.right, dialog->client.bottom);
  gtk_container_add(GTK_CONTAINER(window), fixed);

  DialogExtras& extras = Extras()[dialog];
  GList* focusChain = nullptr;
  GtkWidget* groupNone = nullptr;
  for (WindowHandle control : dialog->controls) {
    if ((control->style & WS_GROUP) != 0) groupNone = nullptr;  // a new group starts here
    const DialogControl item{control->controlId,
                             control->className == "Static" ? ControlClass::Static : ControlClass::Button,
                             control->title.c_str(), 0, 0, 0, 0, control->style};
    GtkWidget* widget = MakeControl(item, &groupNone, &extras.keep);
    control->widget = widget;
    const Rect& r = control->client;
    gtk_widget_set_size_request(widget, r.right - r.left, r.bottom - r.top);
    gtk_fixed_put(GTK_FIXED(fixed), widget, r.left, r.top);
    gtk_widget_set_sensitive(widget, control->enabled);
    if (control->visible) gtk_widget_show(widget);

    if (IsButton(control) && ButtonType(control) != BS_GROUPBOX) {
      g_signal_connect(widget, "clicked", G_CALLBACK(OnClicked), control);
      focusChain = g_list_append(focusChain, widget);
    } else {
      gtk_widget_set_can_focus(widget, FALSE);
    }
  }

  // The keyboard's moves are the dialog manager's; the chain only keeps GTK's
  // own focus moves in template order.
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  gtk_container_set_focus_chain(GTK_CONTAINER(fixed), focusChain);
  G_GNUC_END_IGNORE_DEPRECATIONS
  g_list_free(focusChain);
  if (defaultButton != nullptr) {
    gtk_widget_set_can_default(defaultButton->widget, TRUE);
    gtk_window_set_default(GTK_WINDOW(window), defaultButton->widget);
  }
  g_signal_connect(window, "key-press-event", G_CALLBACK(OnKeyPress), dialog);
  g_signal_connect(window, "delete-event", G_CALLBACK(OnDelete), dialog);
  gtk_widget_show(fixed);
  gtk_widget_realize(window);
  if (GdkWindow* gdkWindow = gtk_widget_get_window(window)) {
    // A caption with a close box, and a minimise box when the template has one.
    int functions = GDK_FUNC_MOVE | GDK_FUNC_CLOSE;
    int decorations = GDK_DECOR_BORDER | GDK_DECOR_TITLE | GDK_DECOR_MENU;
    if ((dialog->style & WS_MINIMIZEBOX) != 0) {
      functions |= GDK_FUNC_MINIMIZE;
      decorations |= GDK_DECOR_MINIMIZE;
    }
    gdk_window_set_functions(gdkWindow, static_cast<GdkWMFunction>(functions));
    gdk_window_set_decorations(gdkWindow, static_cast<GdkWMDecoration>(decorations));
  }
}

void ShowDialog(WindowHandle dialog, int x, int y, WindowHandle focus) {
  GtkWindow* window = GTK_WINDOW(dialog->widget);
  PlaceOnScreen(window, x, y);
  gtk_widget_show(dialog->widget);
  gtk_window_present(window);
  if (focus != nullptr && focus->widget != nullptr) {
    gtk_widget_grab_focus(focus->widget);
  } else {
    gtk_window_set_focus(window, nullptr);  // no control has the focus
  }
}

void DestroyDialog(WindowHandle dialog) {
  if (dialog->widget != nullptr) gtk_widget_destroy(dialog->widget);
  auto found = Extras().find(dialog);
  if (found != Extras().end()) {
    for (GtkWidget* widget : found->second.keep) {
      gtk_widget_destroy(widget);
      g_object_unref(widget);
    }
    if (found->second.css != nullptr) {
      gtk_style_context_remove_provider_for_screen(gdk_screen_get_default(), GTK_STYLE_PROVIDER(found->second.css));
      g_object_unref(found->second.css);
    }
    Extras().erase(found);
  }
  dialog->widget = nullptr;
  for (WindowHandle control : dialog->controls) control->widget = nullptr;
  sdl::PumpGtk();  // let the dialog leave the screen now
}

void UpdateControl(WindowHandle control) {
  if (control->widget == nullptr) return;
  gtk_widget_set_sensitive(control->widget, control->enabled);
  if (!IsToggle(control)) return;
  GtkToggleButton* toggle = GTK_TOGGLE_BUTTON(control->widget);
  const bool checked = control->check != BST_UNCHECKED;
  if (gtk_toggle_button_get_active(toggle) == (checked ? TRUE : FALSE)) return;
  ++g_settingCheck;
  if (checked) {
    gtk_toggle_button_set_active(toggle, TRUE);
    if (ButtonType(control) == BS_AUTORADIOBUTTON) {
      // The mark moved within the GTK group: the others have lost it.
      void* group = g_object_get_data(G_OBJECT(control->widget), "pel-group-none");
      for (WindowHandle other : control->parent->controls) {
        if (other != control && other->widget != nullptr && IsToggle(other) &&
            g_object_get_data(G_OBJECT(other->widget), "pel-group-none") == group) {
          other->check = BST_UNCHECKED;
        }
      }
    }
  } else if (ButtonType(control) == BS_AUTORADIOBUTTON) {
    // A GTK radio group always has one mark: give it to the hidden member.
    auto none = static_cast<GtkWidget*>(g_object_get_data(G_OBJECT(control->widget), "pel-group-none"));
    if (none != nullptr) gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(none), TRUE);
  } else {
    gtk_toggle_button_set_active(toggle, FALSE);
  }
  --g_settingCheck;
}

void FocusControl(WindowHandle control) {
  WindowHandle dialog = control->parent;
  if (dialog == nullptr || dialog->widget == nullptr || control->widget == nullptr) return;
  gtk_window_set_focus_visible(GTK_WINDOW(dialog->widget), TRUE);
  gtk_widget_grab_focus(control->widget);
}

}  // namespace

namespace sdl {

extern const DialogDriver kGtkDialogs{MeasureDialogFont, CreateDialog, ShowDialog,
                                      DestroyDialog,     UpdateControl, FocusControl};

}  // namespace sdl

bool driver::RunDialog(WindowHandle) {
  gtk_main_iteration_do(TRUE);
  return true;
}

}  // namespace plat
