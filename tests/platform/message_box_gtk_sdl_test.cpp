// The real backend's message boxes on a real (virtual) X display: the icon of
// each MB_ICON* flag drawn, the answers of Enter, Tab, Escape and the close box
// by kind of box, and a Yes/No box that only Yes or No can answer. Keys come
// through the X server as a user's would (xdotool). Skipped without DISPLAY.
#include <gtest/gtest.h>
// After gtest: the X headers define macros such as None that gtest uses as names.
#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/sdl/sdl_internal.h"

namespace {

// What a test saw of a box while it was on the screen.
struct Seen {
  bool found = false;
  std::string iconName;  // empty: no icon at all
  bool iconResolves = false;
  int iconWidth = 0;
  int iconHeight = 0;
  int iconPaintedPixels = 0;
  bool deletable = true;
};

GtkWindow* FindBox(const std::string& caption) {
  GtkWindow* found = nullptr;
  GList* windows = gtk_window_list_toplevels();
  for (GList* w = windows; w != nullptr; w = w->next) {
    GtkWindow* window = GTK_WINDOW(w->data);
    const char* title = gtk_window_get_title(window);
    if (title != nullptr && caption == title && gtk_widget_get_mapped(GTK_WIDGET(window))) found = window;
  }
  g_list_free(windows);
  return found;
}

GtkImage* FindImage(GtkWidget* widget) {
  if (GTK_IS_IMAGE(widget) && gtk_widget_get_mapped(widget)) return GTK_IMAGE(widget);
  if (!GTK_IS_CONTAINER(widget)) return nullptr;
  GtkImage* found = nullptr;
  GList* children = gtk_container_get_children(GTK_CONTAINER(widget));
  for (GList* c = children; c != nullptr && found == nullptr; c = c->next) found = FindImage(GTK_WIDGET(c->data));
  g_list_free(children);
  return found;
}

// The pixels the image really paints, drawn into a surface of its own.
int PaintedPixels(GtkWidget* image, int width, int height) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  cairo_t* cr = cairo_create(surface);
  gtk_widget_draw(image, cr);
  cairo_destroy(cr);
  cairo_surface_flush(surface);
  const unsigned char* data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  int painted = 0;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      if (data[y * stride + x * 4 + 3] > 128) ++painted;
  cairo_surface_destroy(surface);
  return painted;
}

void Inspect(GtkWindow* box, Seen* seen) {
  seen->found = true;
  seen->deletable = gtk_window_get_deletable(box);
  GtkImage* image = FindImage(GTK_WIDGET(box));
  if (image == nullptr) return;
  const char* name = nullptr;
  GtkIconSize size = GTK_ICON_SIZE_INVALID;
  if (gtk_image_get_storage_type(image) == GTK_IMAGE_ICON_NAME) gtk_image_get_icon_name(image, &name, &size);
  seen->iconName = name != nullptr ? name : "(not a named icon)";
  GtkIconInfo* info = gtk_icon_theme_lookup_icon(gtk_icon_theme_get_default(), seen->iconName.c_str(), 48, static_cast<GtkIconLookupFlags>(0));
  seen->iconResolves = info != nullptr;
  if (info != nullptr) g_object_unref(info);
  seen->iconWidth = gtk_widget_get_allocated_width(GTK_WIDGET(image));
  seen->iconHeight = gtk_widget_get_allocated_height(GTK_WIDGET(image));
  seen->iconPaintedPixels = PaintedPixels(GTK_WIDGET(image), seen->iconWidth, seen->iconHeight);
}

void Xdotool(const std::string& arguments) {
  const std::string command = "xdotool " + arguments + " >/dev/null 2>&1";
  if (std::system(command.c_str()) != 0) ADD_FAILURE() << command;
}

// What the window manager sends when the close box is clicked.
void CloseBox(GtkWindow* box) {
  GdkEvent* event = gdk_event_new(GDK_DELETE);
  event->any.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(GTK_WIDGET(box))));
  event->any.send_event = TRUE;
  gtk_main_do_event(event);
  gdk_event_free(event);
}

// One user at a box: once it is on the screen, look at it; once it has the
// keyboard focus, act. The actions run one after another: keys go through the
// X server in order. A box still open long after is answered No here, so a
// failure shows as a failure, not as a test that never ends.
struct User {
  std::string caption;
  std::vector<std::string> actions;  // "close", or keys for xdotool
  Seen seen;
  bool acted = false;
  gint64 deadline = 0;
};

constexpr gint64 kPatienceUs = 60 * G_USEC_PER_SEC;  // generous: a slow machine is no failure

gboolean Act(gpointer data) {
  auto* user = static_cast<User*>(data);
  GtkWindow* box = FindBox(user->caption);
  if (box == nullptr) return G_SOURCE_CONTINUE;
  if (!user->seen.found) {
    Inspect(box, &user->seen);
    user->deadline = g_get_monotonic_time() + kPatienceUs;
  }
  if (g_get_monotonic_time() > user->deadline) {
    ADD_FAILURE() << "the box was still open: " << (user->acted ? "the keys did not answer it" : "it never had the focus");
    gtk_dialog_response(GTK_DIALOG(box), GTK_RESPONSE_NO);
    return G_SOURCE_CONTINUE;
  }
  if (user->acted) return G_SOURCE_CONTINUE;
  if (!gtk_window_is_active(box)) {
    const std::string xid = std::to_string(gdk_x11_window_get_xid(gtk_widget_get_window(GTK_WIDGET(box))));
    std::system(("xdotool windowfocus " + xid + " >/dev/null 2>&1").c_str());  // mapped by now, or next time
    return G_SOURCE_CONTINUE;
  }
  user->acted = true;
  for (const std::string& action : user->actions) {
    if (action == "close") {
      CloseBox(box);
    } else {
      Xdotool("key --clearmodifiers " + action);
    }
  }
  return G_SOURCE_CONTINUE;
}

class GtkMessageBoxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || *display == '\0') GTEST_SKIP() << "no DISPLAY";
    if (std::system("command -v xdotool >/dev/null 2>&1") != 0) GTEST_SKIP() << "no xdotool";
    ASSERT_TRUE(plat::sdl::EnsureGtk());
  }

  // Shows the box, lets the user act, and returns the answer.
  static int Show(User* user, std::uint32_t type) {
    const guint source = g_timeout_add(50, Act, user);
    const int answer = plat::MessageBox(nullptr, "Answer me.", user->caption.c_str(), type);
    g_source_remove(source);
    return answer;
  }
};

TEST_F(GtkMessageBoxTest, EachIconFlagDrawsItsIcon) {
  struct Case {
    std::uint32_t icon;
    const char* iconName;  // null: no icon
  };
  const Case cases[] = {
      {plat::MB_ICONEXCLAMATION, "dialog-warning"},
      {plat::MB_ICONSTOP, "dialog-error"},
      {plat::MB_ICONINFORMATION, "dialog-information"},
      {plat::MB_ICONQUESTION, "dialog-question"},
      {0, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.icon);
    User user;
    user.caption = "icon test " + std::to_string(c.icon);
    user.actions = {"Return"};
    EXPECT_EQ(Show(&user, plat::MB_OK | c.icon), plat::IDOK);
    ASSERT_TRUE(user.seen.found);
    if (c.iconName == nullptr) {
      EXPECT_EQ(user.seen.iconName, "");
      continue;
    }
    EXPECT_EQ(user.seen.iconName, c.iconName);
    EXPECT_TRUE(user.seen.iconResolves) << "the icon theme has no " << c.iconName;
    // A dialog-sized icon, and really painted: not an empty image.
    EXPECT_GE(user.seen.iconWidth, 32);
    EXPECT_GE(user.seen.iconHeight, 32);
    EXPECT_GT(user.seen.iconPaintedPixels, 200);
  }
}

TEST_F(GtkMessageBoxTest, AnswersByKindOfBox) {
  struct Case {
    const char* name;
    std::uint32_t type;
    std::vector<std::string> actions;
    int answer;
  };
  const Case cases[] = {
      {"OK, Enter", plat::MB_OK | plat::MB_ICONEXCLAMATION, {"Return"}, plat::IDOK},
      {"OK, Escape", plat::MB_OK | plat::MB_ICONSTOP, {"Escape"}, plat::IDOK},
      {"OK, close box", plat::MB_OK | plat::MB_ICONINFORMATION, {"close"}, plat::IDOK},
      {"OK/Cancel, Escape", plat::MB_OKCANCEL, {"Escape"}, plat::IDCANCEL},
      {"Yes/No, Enter", plat::MB_YESNO | plat::MB_ICONEXCLAMATION, {"Return"}, plat::IDYES},
      {"Yes/No, Tab Enter", plat::MB_YESNO | plat::MB_ICONEXCLAMATION, {"Tab Return"}, plat::IDNO},
      // Escape and the close box leave a Yes/No box open: the key that
      // follows them answers it.
      {"Yes/No, Escape, close box, Enter", plat::MB_YESNO | plat::MB_ICONEXCLAMATION,
       {"Escape", "close", "Return"}, plat::IDYES},
      {"Yes/No, close box, Escape, Tab Enter", plat::MB_YESNO, {"close", "Escape", "Tab Return"}, plat::IDNO},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    User user;
    user.caption = std::string("answer test: ") + c.name;
    user.actions = c.actions;
    EXPECT_EQ(Show(&user, c.type), c.answer);
    ASSERT_TRUE(user.seen.found);
    // A Yes/No box offers no close box at all.
    EXPECT_EQ(user.seen.deletable, (c.type & plat::MB_TYPEMASK) != plat::MB_YESNO);
  }
}

}  // namespace
