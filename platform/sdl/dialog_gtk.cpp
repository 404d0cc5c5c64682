// dialog_gtk.cpp - modal dialogs of the real backend, built with GTK 3 from the
// program's dialog templates, and the calls that work on their buttons.
//
// Dialog units become pixels from the dialog font's average character width
// and height, as the desktop the templates were made for does; every control
// is placed at its own rectangle (GtkFixed). Buttons behave like that
// desktop's: setting a check mark sends nothing, a click on a checked radio
// button notifies again, Enter presses the default button, Escape and the close
// box cancel. The keyboard moves as there too: Tab and Shift+Tab only between
// the controls marked as tab stops, in template order; the arrow keys within
// the focused control's group (WS_GROUP to WS_GROUP), checking an automatic
// radio button they reach. Depends on GTK 3, fontconfig and the queue of
// sdl_core.cpp.
#include <fontconfig/fontconfig.h>
#include <gdk/gdkkeysyms.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "platform/sdl/sdl_internal.h"

namespace plat {
namespace {

// Dialogs and their controls are kept after they close, so a stale handle
// reaches an object whose widget is gone instead of freed memory.
std::vector<std::unique_ptr<WindowObject>>& Objects() {
  static std::vector<std::unique_ptr<WindowObject>> objects;
  return objects;
}

WindowHandle NewObject(WindowObject::Kind kind) {
  Objects().push_back(std::make_unique<WindowObject>());
  Objects().back()->kind = kind;
  return Objects().back().get();
}

// Set while the program changes a check mark: GTK reports such changes as
// clicks, the desktop does not.
int g_settingCheck = 0;

std::uint32_t ButtonType(WindowHandle control) { return control->style & BS_TYPEMASK; }

bool IsButton(WindowHandle control) { return control->className == "Button"; }

bool IsToggle(WindowHandle control) {
  return IsButton(control) && (ButtonType(control) == BS_AUTOCHECKBOX || ButtonType(control) == BS_AUTORADIOBUTTON);
}

bool IsLiveDialog(WindowHandle dialog) {
  return dialog != nullptr && dialog->kind == WindowObject::Kind::Dialog && dialog->widget != nullptr;
}

bool Running(WindowHandle dialog) { return IsLiveDialog(dialog) && !dialog->dialogEnded; }

WindowHandle FindControl(WindowHandle dialog, int id) {
  if (!IsLiveDialog(dialog)) return nullptr;
  for (WindowHandle control : dialog->controls) {
    if (control->controlId == id) return control;
  }
  return nullptr;
}

bool Send(WindowHandle dialog, std::uint32_t message, WParam wParam, LParam lParam) {
  return dialog->dialogProc(dialog, message, wParam, lParam);
}

void Notify(WindowHandle dialog, int id, WindowHandle control) {
  Send(dialog, WM_COMMAND, MakeWParam(static_cast<std::uint16_t>(id), BN_CLICKED),
       reinterpret_cast<LParam>(control));
}

void Cancel(WindowHandle dialog) {
  WindowHandle cancel = FindControl(dialog, IDCANCEL);
  if (cancel != nullptr && !cancel->enabled) return;
  Notify(dialog, IDCANCEL, cancel);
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

int ToPixels(int dialogUnits, int base, int divisor) {
  // Rounded to the nearest pixel, as the desktop's MulDiv does.
  const long long product = static_cast<long long>(dialogUnits) * base;
  const long long half = divisor / 2;
  return static_cast<int>(product >= 0 ? (product + half) / divisor : (product - half) / divisor);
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
  WindowHandle dialog = control->parent;
  if (!Running(dialog) || !control->enabled) return;
  // GTK reports the radio button that lost its mark as clicked too.
  if (ButtonType(control) == BS_AUTORADIOBUTTON && !gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(button))) return;
  Notify(dialog, control->controlId, control);
}

// Controls the keyboard can move to: shown and enabled buttons, boxes and
// radio buttons (not frames or labels).
bool TakesFocus(WindowHandle control) {
  return IsButton(control) && ButtonType(control) != BS_GROUPBOX && control->visible && control->enabled &&
         control->widget != nullptr;
}

// The index in template order of the control that has the focus, or -1.
int FocusedIndex(WindowHandle dialog) {
  GtkWidget* focus = gtk_window_get_focus(GTK_WINDOW(dialog->widget));
  if (focus == nullptr) return -1;
  for (std::size_t i = 0; i < dialog->controls.size(); ++i) {
    if (dialog->controls[i]->widget == focus) return static_cast<int>(i);
  }
  return -1;
}

void MoveFocusTo(WindowHandle dialog, WindowHandle control) {
  gtk_window_set_focus_visible(GTK_WINDOW(dialog->widget), TRUE);
  gtk_widget_grab_focus(control->widget);
}

// Tab: the next tab stop after the focused control in template order (the
// first one when nothing has the focus), round the end.
void MoveByTab(WindowHandle dialog, bool backwards) {
  const int count = static_cast<int>(dialog->controls.size());
  if (count == 0) return;
  const int from = FocusedIndex(dialog);
  for (int step = 1; step <= count; ++step) {
    int i = 0;
    if (from < 0) {
      i = backwards ? count - step : step - 1;
    } else {
      i = ((backwards ? from - step : from + step) % count + count) % count;
    }
    WindowHandle control = dialog->controls[static_cast<std::size_t>(i)];
    if (TakesFocus(control) && (control->style & WS_TABSTOP) != 0) {
      MoveFocusTo(dialog, control);
      return;
    }
  }
}

// Arrow keys: the previous or next control of the focused control's group,
// round its ends. An automatic radio button reached so is checked and
// notifies, as a click on it would.
void MoveInGroup(WindowHandle dialog, bool backwards) {
  const int from = FocusedIndex(dialog);
  if (from < 0) return;
  const auto& controls = dialog->controls;
  const int count = static_cast<int>(controls.size());
  int first = from;
  while (first > 0 && (controls[static_cast<std::size_t>(first)]->style & WS_GROUP) == 0) --first;
  int end = from + 1;
  while (end < count && (controls[static_cast<std::size_t>(end)]->style & WS_GROUP) == 0) ++end;
  const int size = end - first;
  for (int step = 1; step < size; ++step) {
    const int offset = ((from - first + (backwards ? -step : step)) % size + size) % size;
    WindowHandle control = controls[static_cast<std::size_t>(first + offset)];
    if (!TakesFocus(control)) continue;
    MoveFocusTo(dialog, control);
    if (ButtonType(control) == BS_AUTORADIOBUTTON) gtk_button_clicked(GTK_BUTTON(control->widget));
    return;
  }
}

gboolean OnKeyPress(GtkWidget* window, GdkEventKey* event, gpointer data) {
  auto dialog = static_cast<WindowHandle>(data);
  if (!Running(dialog)) return FALSE;
  const guint modifiers = event->state & gtk_accelerator_get_default_mod_mask();
  if (modifiers == 0 || modifiers == GDK_SHIFT_MASK) {
    switch (event->keyval) {
      case GDK_KEY_Tab:
      case GDK_KEY_KP_Tab:
      case GDK_KEY_ISO_Left_Tab:
        MoveByTab(dialog, event->keyval == GDK_KEY_ISO_Left_Tab || modifiers == GDK_SHIFT_MASK);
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
        MoveInGroup(dialog, true);
        return TRUE;
      case GDK_KEY_Down:
      case GDK_KEY_KP_Down:
      case GDK_KEY_Right:
      case GDK_KEY_KP_Right:
        MoveInGroup(dialog, false);
        return TRUE;
      default:
        break;
    }
  }
  if (event->keyval == GDK_KEY_Escape) {
    Cancel(dialog);
    return TRUE;
  }
  if (event->keyval == GDK_KEY_Return || event->keyval == GDK_KEY_KP_Enter || event->keyval == GDK_KEY_ISO_Enter) {
    // Enter presses the push button that has the focus, else the default one,
    // at once: GTK's own activation first plays a quarter-second press.
    GtkWidget* target = gtk_window_get_focus(GTK_WINDOW(window));
    if (target == nullptr || !GTK_IS_BUTTON(target) || GTK_IS_TOGGLE_BUTTON(target)) {
      target = gtk_window_get_default_widget(GTK_WINDOW(window));
    }
    if (target != nullptr && GTK_IS_BUTTON(target) && gtk_widget_is_sensitive(target)) {
      gtk_button_clicked(GTK_BUTTON(target));
    }
    return TRUE;
  }
  return FALSE;
}

gboolean OnDelete(GtkWidget*, GdkEvent*, gpointer data) {
  auto dialog = static_cast<WindowHandle>(data);
  if (Running(dialog) && !Send(dialog, WM_CLOSE, 0, 0) && Running(dialog)) Cancel(dialog);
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

}  // namespace

std::intptr_t DialogBoxParam(InstanceHandle, int resourceId, WindowHandle, DialogProc proc, LParam initParam) {
  const DialogTemplate* dialogTemplate = FindDialogResource(resourceId);
  if (dialogTemplate == nullptr || proc == nullptr) return -1;
  if (!sdl::EnsureGtk()) return -1;

  const std::string family = ResolveFace((dialogTemplate->style & DS_SETFONT) != 0 ? dialogTemplate->fontFace : nullptr);
  const int pointSize = (dialogTemplate->style & DS_SETFONT) != 0 && dialogTemplate->pointSize > 0
                            ? dialogTemplate->pointSize
                            : 8;

  GtkCssProvider* css = gtk_css_provider_new();
  gtk_css_provider_load_from_data(css, DialogCss(family, pointSize).c_str(), -1, nullptr);
  GdkScreen* screen = gdk_screen_get_default();
  gtk_style_context_add_provider_for_screen(screen, GTK_STYLE_PROVIDER(css),
                                            GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);

  WindowHandle dialog = NewObject(WindowObject::Kind::Dialog);
  dialog->className = "Dialog";
  dialog->title = dialogTemplate->caption != nullptr ? dialogTemplate->caption : "";
  dialog->style = dialogTemplate->style;
  dialog->exStyle = dialogTemplate->exStyle;
  dialog->dialogProc = proc;

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  dialog->widget = window;
  gtk_style_context_add_class(gtk_widget_get_style_context(window), "pel-dialog");
  gtk_window_set_title(GTK_WINDOW(window), dialog->title.c_str());
  gtk_window_set_type_hint(GTK_WINDOW(window), GDK_WINDOW_TYPE_HINT_DIALOG);
  gtk_window_set_modal(GTK_WINDOW(window), TRUE);
  gtk_window_set_resizable(GTK_WINDOW(window), FALSE);

  const BaseUnits base = MeasureBaseUnits(window, family, pointSize);
  auto px = [&](int du) { return ToPixels(du, base.x, 4); };
  auto py = [&](int du) { return ToPixels(du, base.y, 8); };

  GtkWidget* fixed = gtk_fixed_new();
  gtk_widget_set_size_request(fixed, px(dialogTemplate->width), py(dialogTemplate->height));
  gtk_container_add(GTK_CONTAINER(window), fixed);

  std::vector<GtkWidget*> keep;  // hidden radio members, released at the end
  GList* focusChain = nullptr;
  GtkWidget* groupNone = nullptr;
  GtkWidget* defaultButton = nullptr;
  GtkWidget* firstTabStop = nullptr;
  WindowHandle firstTabStopControl = nullptr;
  for (int i = 0; i < dialogTemplate->controlCount; ++i) {
    const DialogControl& item = dialogTemplate->controls[i];
    if ((item.style & WS_GROUP) != 0) groupNone = nullptr;  // a new group starts here

    WindowHandle control = NewObject(WindowObject::Kind::Control);
    control->className = item.controlClass == ControlClass::Button ? "Button" : "Static";
    control->title = item.label != nullptr ? item.label : "";
    control->style = item.style;
    control->controlId = item.id;
    control->parent = dialog;
    control->enabled = (item.style & WS_DISABLED) == 0;
    control->visible = (item.style & WS_VISIBLE) != 0;
    dialog->controls.push_back(control);

    GtkWidget* widget = MakeControl(item, &groupNone, &keep);
    control->widget = widget;
    gtk_widget_set_size_request(widget, px(item.width), py(item.height));
    gtk_fixed_put(GTK_FIXED(fixed), widget, px(item.x), py(item.y));
    gtk_widget_set_sensitive(widget, control->enabled);
    if (control->visible) gtk_widget_show(widget);

    if (IsButton(control) && ButtonType(control) != BS_GROUPBOX) {
      g_signal_connect(widget, "clicked", G_CALLBACK(OnClicked), control);
      focusChain = g_list_append(focusChain, widget);
      if ((item.style & WS_TABSTOP) != 0 && firstTabStop == nullptr) {
        firstTabStop = widget;
        firstTabStopControl = control;
      }
      if (ButtonType(control) == BS_DEFPUSHBUTTON && defaultButton == nullptr) defaultButton = widget;
    } else {
      gtk_widget_set_can_focus(widget, FALSE);
    }
  }
  if (defaultButton == nullptr) {
    WindowHandle ok = FindControl(dialog, IDOK);
    if (ok != nullptr && IsButton(ok) && !IsToggle(ok)) defaultButton = ok->widget;
  }

  // The keyboard's moves are OnKeyPress's; the chain only keeps GTK's own
  // focus moves in template order.
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  gtk_container_set_focus_chain(GTK_CONTAINER(fixed), focusChain);
  G_GNUC_END_IGNORE_DEPRECATIONS
  g_list_free(focusChain);
  if (defaultButton != nullptr) {
    gtk_widget_set_can_default(defaultButton, TRUE);
    gtk_window_set_default(GTK_WINDOW(window), defaultButton);
  }
  g_signal_connect(window, "key-press-event", G_CALLBACK(OnKeyPress), dialog);
  g_signal_connect(window, "delete-event", G_CALLBACK(OnDelete), dialog);
  gtk_widget_show(fixed);
  gtk_widget_realize(window);
  if (GdkWindow* gdkWindow = gtk_widget_get_window(window)) {
    // A caption with a close box, and a minimise box when the template has one.
    int functions = GDK_FUNC_MOVE | GDK_FUNC_CLOSE;
    int decorations = GDK_DECOR_BORDER | GDK_DECOR_TITLE | GDK_DECOR_MENU;
    if ((dialogTemplate->style & WS_MINIMIZEBOX) != 0) {
      functions |= GDK_FUNC_MINIMIZE;
      decorations |= GDK_DECOR_MINIMIZE;
    }
    gdk_window_set_functions(gdkWindow, static_cast<GdkWMFunction>(functions));
    gdk_window_set_decorations(gdkWindow, static_cast<GdkWMDecoration>(decorations));
  }

  const bool setFocus = Send(dialog, WM_INITDIALOG, reinterpret_cast<WParam>(firstTabStopControl), initParam);

  PlaceOnScreen(GTK_WINDOW(window), px(dialogTemplate->x), py(dialogTemplate->y));

  // The dialog shows even when its template does not say visible.
  dialog->visible = true;
  gtk_widget_show(window);
  gtk_window_present(GTK_WINDOW(window));
  if (setFocus && firstTabStop != nullptr) {
    gtk_widget_grab_focus(firstTabStop);
  } else {
    gtk_window_set_focus(GTK_WINDOW(window), nullptr);  // no control has the focus
  }

  while (!dialog->dialogEnded && !sdl::Queue().QuitPending()) gtk_main_iteration_do(TRUE);

  const std::intptr_t result = dialog->dialogEnded ? dialog->dialogResult : 0;
  gtk_widget_destroy(window);
  for (GtkWidget* widget : keep) {
    gtk_widget_destroy(widget);
    g_object_unref(widget);
  }
  gtk_style_context_remove_provider_for_screen(screen, GTK_STYLE_PROVIDER(css));
  g_object_unref(css);
  dialog->widget = nullptr;
  dialog->visible = false;
  for (WindowHandle control : dialog->controls) {
    control->widget = nullptr;
    control->visible = false;
  }
  sdl::PumpGtk();  // let the dialog leave the screen now
  return result;
}

bool EndDialog(WindowHandle dialog, std::intptr_t result) {
  if (!IsLiveDialog(dialog)) return false;
  if (!dialog->dialogEnded) {
    dialog->dialogEnded = true;
    dialog->dialogResult = result;
  }
  return true;
}

bool CheckDlgButton(WindowHandle dialog, int id, std::uint32_t check) {
  WindowHandle control = FindControl(dialog, id);
  if (control == nullptr || control->widget == nullptr) return false;
  if (!IsToggle(control)) return true;  // push buttons, frames: nothing to mark
  GtkToggleButton* toggle = GTK_TOGGLE_BUTTON(control->widget);
  ++g_settingCheck;
  if (check != BST_UNCHECKED) {
    gtk_toggle_button_set_active(toggle, TRUE);
  } else if (ButtonType(control) == BS_AUTORADIOBUTTON) {
    // A GTK radio group always has one mark: give it to the hidden member.
    if (gtk_toggle_button_get_active(toggle)) {
      auto none = static_cast<GtkWidget*>(g_object_get_data(G_OBJECT(control->widget), "pel-group-none"));
      if (none != nullptr) gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(none), TRUE);
    }
  } else {
    gtk_toggle_button_set_active(toggle, FALSE);
  }
  --g_settingCheck;
  return true;
}

std::uint32_t IsDlgButtonChecked(WindowHandle dialog, int id) {
  WindowHandle control = FindControl(dialog, id);
  if (control == nullptr || control->widget == nullptr || !IsToggle(control)) return BST_UNCHECKED;
  return gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(control->widget)) ? BST_CHECKED : BST_UNCHECKED;
}

WindowHandle GetDlgItem(WindowHandle dialog, int id) { return FindControl(dialog, id); }

bool EnableWindow(WindowHandle window, bool enable) {
  if (window == nullptr) return false;
  const bool wasDisabled = !window->enabled;
  window->enabled = enable;
  if (window->widget != nullptr) gtk_widget_set_sensitive(window->widget, enable);
  return wasDisabled;
}

bool IsWindowEnabled(WindowHandle window) { return window != nullptr && window->enabled; }

}  // namespace plat
