// dialog_gtk_sdl_test.cpp - the real backend's modal dialog on a real X display:
// dialog units from the dialog font, every control at its own rectangle, check
// marks that send nothing, clicks and keys that do (input through xdotool, as a
// user's would arrive), the ways the modal loop ends. Skipped without DISPLAY.
#include <gtest/gtest.h>
// After gtest: the X headers define macros such as None that gtest uses as names.
#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "app/setup_dialog.h"
#include "platform/platform.h"
#include "platform/sdl/sdl_internal.h"

namespace {

using plat::WindowHandle;

// One WM_COMMAND as TestProc received it, unpacked into plain values so that tests can compare the
// whole list after the dialog has closed.
struct Command {
  int id;
  int code;
  plat::LParam lParam;
};

// One user action and the condition that shows it has been handled.
struct Step {
  // Also appears in the failure text when the step times out.
  std::string name;
  // Called once, on the first tick of the step; a null action makes the step a pure wait for done.
  std::function<void()> action;
  std::function<bool()> done;  // null: done at once
};

// The script and the record of one dialog. The test fills in the hooks and steps; Tick and
// TestProc reach the same object through g_run and write down what happens. It must outlive
// RunDialog, and so must whatever the step lambdas capture by reference.
struct DialogRun {
  WindowHandle dialog = nullptr;
  std::vector<std::uint32_t> messages;
  std::vector<Command> commands;
  // Runs inside WM_INITDIALOG, right after the dialog handle has been stored, so it can set up
  // marks before the first step.
  std::function<void(WindowHandle)> onInit;
  std::function<bool(std::uint32_t, plat::WParam)> answer;  // the procedure's result
  std::vector<Step> steps;
  // Index of the step in progress; equal to steps.size() once the script has run out.
  std::size_t next = 0;
  bool stepStarted = false;
  // In g_get_monotonic_time's microseconds; set anew as each step starts, so a slow step takes no
  // time from the next.
  gint64 stepDeadline = 0;
  std::string failure;
};
// Set by RunDialog for the length of one dialog. Tick, TestProc and the conditions made by
// Commands dereference it without a check, so they may run only in that span.
DialogRun* g_run = nullptr;

constexpr gint64 kStepTimeoutUs = 30 * G_USEC_PER_SEC;  // generous: a slow machine is no failure

// GLib timer callback that plays the script from within the modal loop. A tick finishes at most
// one step, so control goes back to the loop between steps and GTK can dispatch the input a step
// has caused. It keeps returning G_SOURCE_CONTINUE because RunDialog removes the source by its id.
gboolean Tick(gpointer) {
  DialogRun& run = *g_run;
  // The handle is unknown until WM_INITDIALOG has arrived, and the window must be mapped before
  // the pointer or keys can be aimed at it; until then ticks do nothing.
  if (run.dialog == nullptr || run.dialog->widget == nullptr) return G_SOURCE_CONTINUE;
  if (!gtk_widget_get_mapped(run.dialog->widget)) return G_SOURCE_CONTINUE;
  // The script ran out and the loop is still going. Ending the dialog here keeps the test from
  // hanging; -2 is a result no test expects, so it shows up as a mismatch, and an earlier failure
  // text is kept.
  if (run.next >= run.steps.size()) {
    if (run.failure.empty()) run.failure = "the steps left the dialog open";
    plat::EndDialog(run.dialog, -2);
    return G_SOURCE_CONTINUE;
  }
  Step& step = run.steps[run.next];
  if (!run.stepStarted) {
    run.stepStarted = true;
    // Taken before the action, so the time the action itself blocks, as in waiting for xdotool,
    // counts against the step.
    run.stepDeadline = g_get_monotonic_time() + kStepTimeoutUs;
    if (step.action) step.action();
  }
  // The condition is tried in the same tick as the action. For a click it normally holds only on a
  // later tick: the action blocks the loop while xdotool runs, and the resulting events are
  // dispatched after this function returns.
  if (!step.done || step.done()) {
    ++run.next;
    run.stepStarted = false;
  } else if (g_get_monotonic_time() > run.stepDeadline) {
    run.failure = "step \"" + step.name + "\" never finished";
    plat::EndDialog(run.dialog, -2);
  }
  return G_SOURCE_CONTINUE;
}

// The dialog procedure of the tests. It logs every message before the answer hook runs, so a
// message whose answer ends the dialog is still on record. Without a hook it answers false, which
// leaves the message to the dialog's default handling.
bool TestProc(WindowHandle dialog, std::uint32_t message, plat::WParam wParam, plat::LParam lParam) {
  DialogRun& run = *g_run;
  run.messages.push_back(message);
  if (message == plat::WM_INITDIALOG) {
    run.dialog = dialog;
    if (run.onInit) run.onInit(dialog);
  }
  // The low word of wParam is the control id, the high word the notification code: 0x000103F4
  // gives id 1012 and code 1.
  if (message == plat::WM_COMMAND)
    run.commands.push_back(Command{plat::LowWord(wParam), plat::HighWord(wParam), lParam});
  return run.answer ? run.answer(message, wParam) : false;
}

// Opens the setup dialog and blocks until it ends, returning DialogBoxParam's result. The run and
// the timer have to be in place before that call, since nothing after it executes while the dialog
// is open.
std::intptr_t RunDialog(DialogRun& run, plat::DialogProc proc = TestProc) {
  g_run = &run;
  const guint source = g_timeout_add(20, Tick, nullptr);
  const std::intptr_t result = plat::DialogBoxParam(nullptr, kSetupDialogResource, nullptr, proc, 0);
  // The timer goes before g_run is cleared, so no tick can find a null run.
  g_source_remove(source);
  g_run = nullptr;
  return result;
}

// Input as a user's: through the X server.
std::string Xid(WindowHandle dialog) {
  // The X window id as decimal text, the form xdotool takes. The dialog must be realized and GDK
  // must be running on X11.
  return std::to_string(gdk_x11_window_get_xid(gtk_widget_get_window(dialog->widget)));
}

// Runs xdotool through the shell and waits for it. A non-zero exit marks the test as failed but
// does not stop the script; the step's own condition or deadline still decides how it goes on.
void Xdotool(const std::string& arguments) {
  const std::string command = "xdotool " + arguments + " >/dev/null 2>&1";
  if (std::system(command.c_str()) != 0) ADD_FAILURE() << command;
}

// Moves the pointer to the middle of the control and clicks the left button. If the id is unknown
// the assertion leaves just this function, so a step waiting for the command then runs into its
// deadline.
void Click(WindowHandle dialog, int id) {
  WindowHandle control = plat::GetDlgItem(dialog, id);
  ASSERT_NE(control, nullptr) << id;
  GtkAllocation a;
  // The allocation is used as coordinates relative to the dialog's window, as mousemove --window
  // expects. A control at x 10 that is 75 wide is clicked at 10 + 37 = 47.
  gtk_widget_get_allocation(control->widget, &a);
  Xdotool("mousemove --window " + Xid(dialog) + " " + std::to_string(a.x + a.width / 2) + " " +
          std::to_string(a.y + a.height / 2) + " click 1");
}

// The dialog takes the X input focus first, because xdotool types into whichever window has it.
// The key is an X key name, with modifiers joined by a plus sign, such as shift+Tab.
void Key(WindowHandle dialog, const std::string& key) {
  Xdotool("windowfocus " + Xid(dialog) + " key --clearmodifiers " + key);
}

// Makes a step condition from the total of commands since the dialog opened, not since the step
// began: the first click waits for 1, the second for 2. Surplus commands satisfy it too, so tests
// compare the exact id list afterwards.
std::function<bool()> Commands(std::size_t count) {
  return [count] { return g_run->commands.size() >= count; };
}

// A control of the run's dialog, also after the dialog has closed.
WindowHandle ControlOf(const DialogRun& run, int id) {
  for (WindowHandle control : run.dialog->controls)
    if (control->controlId == id) return control;
  return nullptr;
}

// Ids in order of arrival with repeats kept, so one comparison catches missing, extra and
// reordered commands.
std::vector<int> CommandIds(const DialogRun& run) {
  std::vector<int> ids;
  for (const Command& c : run.commands) ids.push_back(c.id);
  return ids;
}

// Gives each test a ready GTK and an empty message queue. A skip in SetUp leaves out the test
// body, but TearDown still runs.
class GtkDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || *display == '\0') GTEST_SKIP() << "no DISPLAY";
    if (std::system("command -v xdotool >/dev/null 2>&1") != 0) GTEST_SKIP() << "no xdotool";
    ASSERT_TRUE(plat::sdl::EnsureGtk());
    // Cleared before and after each test: a quit left pending, as the posted-quit test expects,
    // would end the next dialog's loop.
    plat::sdl::Queue().Clear();
  }
  void TearDown() override { plat::sdl::Queue().Clear(); }
};

// Measures the live widgets in one step, copying everything into locals because the widgets belong
// to the open dialog. Afterwards it works out the expected rectangles from the template and the
// measured font, so the test holds whichever sans face is installed.
TEST_F(GtkDialogTest, DialogUnitsComeFromTheDialogFontAndEveryControlGetsItsRectangle) {
  const plat::DialogTemplate* t = plat::FindDialogResource(kSetupDialogResource);
  ASSERT_NE(t, nullptr);
  DialogRun run;
  std::string family;
  int fontSize = 0;
  bool sizeAbsolute = true;
  int baseX = 0, baseY = 0;
  std::vector<GtkAllocation> rects;
  std::vector<std::pair<int, int>> minimum;
  int clientWidth = 0, clientHeight = 0;
  std::string title;
  run.steps.push_back({"measure", [&] {
                         // The font the controls really draw with.
                         GtkWidget* label = plat::GetDlgItem(run.dialog, kIdShowFps)->widget;
                         PangoContext* context = gtk_widget_get_pango_context(label);
                         const PangoFontDescription* font = pango_context_get_font_description(context);
                         family = pango_font_description_get_family(font);
                         fontSize = pango_font_description_get_size(font);
                         sizeAbsolute = pango_font_description_get_size_is_absolute(font);
                         PangoLayout* layout = gtk_widget_create_pango_layout(
                             label, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
                         PangoRectangle logical;
                         pango_layout_get_pixel_extents(layout, nullptr, &logical);
                         PangoFontMetrics* metrics = pango_context_get_metrics(context, font, nullptr);
                         // Average width of the 52 letters, rounded to nearest: 340 pixels give
                         // (340 + 26) / 52 = 7.
                         baseX = (logical.width + 26) / 52;
                         // Ascent and descent are added in Pango units and rounded once. 8.4 and
                         // 2.3 pixels make 10.7, so 11; rounded apart they would give 10.
                         baseY = PANGO_PIXELS(pango_font_metrics_get_ascent(metrics) +
                                              pango_font_metrics_get_descent(metrics));
                         pango_font_metrics_unref(metrics);
                         g_object_unref(layout);

                         // The loop fills rects and minimum in the dialog's control order, and the
                         // checks below index them with the template's order, so the two orders
                         // must agree.
                         for (WindowHandle control : run.dialog->controls) {
                           GtkAllocation a;
                           gtk_widget_get_allocation(control->widget, &a);
                           rects.push_back(a);
                           int minWidth = 0, naturalWidth = 0, minHeight = 0, naturalHeight = 0;
                           gtk_widget_get_preferred_width(control->widget, &minWidth, &naturalWidth);
                           // The minimum height is asked for the width the control was actually
                           // given, since a label's height can depend on its width.
                           gtk_widget_get_preferred_height_for_width(control->widget, a.width, &minHeight,
                                                                     &naturalHeight);
                           minimum.emplace_back(minWidth, minHeight);
                         }
                         // The window's single child covers the client area, so its size leaves
                         // out any title bar or border.
                         GtkWidget* content = gtk_bin_get_child(GTK_BIN(run.dialog->widget));
                         clientWidth = gtk_widget_get_allocated_width(content);
                         clientHeight = gtk_widget_get_allocated_height(content);
                         title = gtk_window_get_title(GTK_WINDOW(run.dialog->widget));
                         plat::EndDialog(run.dialog, 1);
                       },
                       nullptr});
  // The result is 1 only if the measuring step got to its end; any other outcome stops here,
  // before half-filled data is compared.
  ASSERT_EQ(RunDialog(run), 1) << run.failure;

  EXPECT_EQ(title, "PeloramA");
  // "MS Sans Serif" is a face of another desktop; an installed sans face
  // stands in for it, at the template's 8 points.
  EXPECT_NE(family, "MS Sans Serif");
  EXPECT_FALSE(family.empty());
  // Pango stores sizes in 1/1024 units, so 8 points read 8192; a size that is not absolute is in
  // points rather than device units.
  EXPECT_EQ(fontSize, 8 * PANGO_SCALE);
  EXPECT_FALSE(sizeAbsolute);
  // An 8-point face at 96 pixels per inch is some 10 to 11 pixels high.
  EXPECT_GE(baseY, 10);
  EXPECT_LE(baseY, 16);
  EXPECT_GE(baseX, 4);
  EXPECT_LE(baseX, 9);

  // A horizontal dialog unit is a quarter of the base width, a vertical one an eighth of the base
  // height, both rounded to nearest. With a base of 6 by 11, 7 units across give (42 + 2) / 4 = 11
  // pixels and 14 units down give (154 + 4) / 8 = 19.
  auto px = [&](int du) { return (du * baseX + 2) / 4; };
  auto py = [&](int du) { return (du * baseY + 4) / 8; };
  EXPECT_EQ(clientWidth, px(t->width));
  EXPECT_EQ(clientHeight, py(t->height));
  // Must hold before the loop, which indexes the measured vectors by the template's count.
  ASSERT_EQ(rects.size(), static_cast<std::size_t>(t->controlCount));
  for (int i = 0; i < t->controlCount; ++i) {
    const plat::DialogControl& c = t->controls[i];
    SCOPED_TRACE(c.label);
    EXPECT_EQ(rects[i].x, px(c.x));
    EXPECT_EQ(rects[i].y, py(c.y));
    // Nothing grows out of its rectangle: every label fits the size the
    // template gives it.
    EXPECT_EQ(rects[i].width, px(c.width));
    EXPECT_EQ(rects[i].height, py(c.height));
    EXPECT_LE(minimum[i].first, px(c.width));
    EXPECT_LE(minimum[i].second, py(c.height));
  }
}

TEST_F(GtkDialogTest, LabelsShowDoubledAmpersandsOnceAndMarksStartClear) {
  DialogRun run;
  std::vector<std::string> labels;
  std::vector<bool> checked;
  run.steps.push_back({"read", [&] {
                         for (int id : {kIdResolution1024, kIdResolution800, kIdResolution1152}) {
                           // The text is read from the label inside the button, as displayed,
                           // rather than from the template string.
                           GtkWidget* child = gtk_bin_get_child(GTK_BIN(plat::GetDlgItem(run.dialog, id)->widget));
                           labels.push_back(gtk_label_get_text(GTK_LABEL(child)));
                         }
                         for (WindowHandle control : run.dialog->controls)
                           if (control->controlId > 1000)
                             checked.push_back(plat::IsDlgButtonChecked(run.dialog, control->controlId) ==
                                               plat::BST_CHECKED);
                         plat::EndDialog(run.dialog, 1);
                       },
                       nullptr});
  ASSERT_EQ(RunDialog(run), 1) << run.failure;
  EXPECT_EQ(labels, (std::vector<std::string>{"1024&864", "800&600", "1152&864"}));
  // Comparing whole vectors also checks that exactly nine controls have an id above 1000.
  EXPECT_EQ(checked, std::vector<bool>(9, false)) << "no procedure checked anything";
}

// Sets, moves and clears marks from code and reads them back twice, then makes one real click. If
// any of the programmatic changes had sent a command, it would stand in the list beside the
// click's.
TEST_F(GtkDialogTest, CheckDlgButtonSendsNoCommand) {
  DialogRun run;
  std::vector<std::uint32_t> marks;
  run.onInit = [](WindowHandle dialog) {
    plat::CheckDlgButton(dialog, kIdResolution800, plat::BST_CHECKED);
    plat::CheckDlgButton(dialog, kIdBits16, plat::BST_CHECKED);
    plat::CheckDlgButton(dialog, kIdShowFps, plat::BST_CHECKED);
  };
  // Appends seven marks per call, so the two calls in the step below leave fourteen values in one
  // vector.
  auto read = [&] {
    for (int id : {kIdResolution1024, kIdResolution800, kIdResolution1152, kIdBits32, kIdBits16, kIdBits8,
                   kIdShowFps})
      marks.push_back(plat::IsDlgButtonChecked(run.dialog, id));
  };
  run.steps.push_back({"move marks", [&] {
                         read();
                         // Moving a group's mark, clearing it, clearing the box.
                         plat::CheckDlgButton(run.dialog, kIdResolution1152, plat::BST_CHECKED);
                         plat::CheckDlgButton(run.dialog, kIdBits16, plat::BST_UNCHECKED);
                         plat::CheckDlgButton(run.dialog, kIdShowFps, plat::BST_UNCHECKED);
                         read();
                       },
                       nullptr});
  // A real click afterwards shows the queue held nothing from the marks.
  run.steps.push_back({"click 8", [&] { Click(run.dialog, kIdBits8); }, Commands(1)});
  run.steps.push_back({"end", [&] { plat::EndDialog(run.dialog, 3); }, nullptr});
  ASSERT_EQ(RunDialog(run), 3) << run.failure;
  // One row per read, in the order 1024, 800, 1152, 32, 16, 8, Show FPS. Row one has the marks
  // from onInit; in row two 1152 has taken over from 800, and the cleared 16 leaves its group with
  // no mark at all.
  EXPECT_EQ(marks, (std::vector<std::uint32_t>{0, 1, 0, 0, 1, 0, 1,  //
                                               0, 0, 1, 0, 0, 0, 0}));
  EXPECT_EQ(CommandIds(run), std::vector<int>{kIdBits8});
}

// Each click waits for the running total of commands to grow by one, so a click that notifies
// nobody stalls its step and the failure text names it.
TEST_F(GtkDialogTest, ClicksNotifyEvenOnACheckedRadioButtonAndTheCheckBoxToggles) {
  DialogRun run;
  run.onInit = [](WindowHandle dialog) { plat::CheckDlgButton(dialog, kIdBits16, plat::BST_CHECKED); };
  std::vector<std::uint32_t> fpsMarks;
  std::vector<std::uint32_t> bitsMarks;
  run.steps.push_back({"click checked 16", [&] { Click(run.dialog, kIdBits16); }, Commands(1)});
  run.steps.push_back({"click 8", [&] { Click(run.dialog, kIdBits8); }, Commands(2)});
  run.steps.push_back({"click Show FPS", [&] { Click(run.dialog, kIdShowFps); }, Commands(3)});
  run.steps.push_back({"read", [&] { fpsMarks.push_back(plat::IsDlgButtonChecked(run.dialog, kIdShowFps)); },
                       nullptr});
  run.steps.push_back({"click Show FPS again", [&] { Click(run.dialog, kIdShowFps); }, Commands(4)});
  run.steps.push_back({"read", [&] {
                         fpsMarks.push_back(plat::IsDlgButtonChecked(run.dialog, kIdShowFps));
                         for (int id : {kIdBits32, kIdBits16, kIdBits8})
                           bitsMarks.push_back(plat::IsDlgButtonChecked(run.dialog, id));
                       },
                       nullptr});
  run.steps.push_back({"click PLAY", [&] { Click(run.dialog, kIdPlay); }, Commands(5)});
  // PLAY's command ends the dialog from inside the procedure, which is why this script has no
  // closing step.
  run.answer = [&](std::uint32_t message, plat::WParam wParam) {
    if (message == plat::WM_COMMAND && plat::LowWord(wParam) == kIdPlay) plat::EndDialog(g_run->dialog, 1);
    return false;
  };
  ASSERT_EQ(RunDialog(run), 1) << run.failure;
  // The button that lost its mark sends nothing; the checked one clicked again does.
  EXPECT_EQ(CommandIds(run), (std::vector<int>{kIdBits16, kIdBits8, kIdShowFps, kIdShowFps, kIdPlay}));
  for (const Command& c : run.commands) {
    EXPECT_EQ(c.code, plat::BN_CLICKED);
    EXPECT_NE(c.lParam, 0);
  }
  // lParam carries the handle of the control that was clicked; the control is looked up in the
  // dialog's own list because the dialog has closed by now.
  EXPECT_EQ(run.commands[0].lParam, reinterpret_cast<plat::LParam>(ControlOf(run, kIdBits16)));
  EXPECT_EQ(fpsMarks, (std::vector<std::uint32_t>{1, 0}));
  EXPECT_EQ(bitsMarks, (std::vector<std::uint32_t>{0, 0, 1}));
}

TEST_F(GtkDialogTest, DisabledControlsLookAndActDisabled) {
  DialogRun run;
  // Each flag starts as the opposite of what is expected, so a step that did not run cannot pass
  // unnoticed.
  bool wasDisabled = true, sensitive = true, enabled = true, wasDisabledAgain = false;
  run.onInit = [](WindowHandle dialog) { plat::CheckDlgButton(dialog, kIdBits16, plat::BST_CHECKED); };
  run.steps.push_back({"disable 8", [&] {
                         WindowHandle eight = plat::GetDlgItem(run.dialog, kIdBits8);
                         // EnableWindow returns whether the window was disabled before the call:
                         // false here, true when it is enabled again below.
                         wasDisabled = plat::EnableWindow(eight, false);
                         enabled = plat::IsWindowEnabled(eight);
                         sensitive = gtk_widget_is_sensitive(eight->widget);
                       },
                       nullptr});
  // The click on the disabled button is handled before the one after it.
  run.steps.push_back({"click disabled 8", [&] { Click(run.dialog, kIdBits8); }, nullptr});
  // A command wrongly sent by the disabled button would also satisfy this count; it is caught by
  // the id list at the end, where 8 would then come before 32.
  run.steps.push_back({"click 32", [&] { Click(run.dialog, kIdBits32); }, Commands(1)});
  run.steps.push_back({"enable 8", [&] {
                         wasDisabledAgain = plat::EnableWindow(plat::GetDlgItem(run.dialog, kIdBits8), true);
                       },
                       nullptr});
  run.steps.push_back({"click 8", [&] { Click(run.dialog, kIdBits8); }, Commands(2)});
  run.steps.push_back({"end", [&] { plat::EndDialog(run.dialog, 1); }, nullptr});
  ASSERT_EQ(RunDialog(run), 1) << run.failure;
  EXPECT_FALSE(wasDisabled);
  EXPECT_FALSE(enabled);
  EXPECT_FALSE(sensitive);
  EXPECT_TRUE(wasDisabledAgain);
  EXPECT_EQ(CommandIds(run), (std::vector<int>{kIdBits32, kIdBits8}));
}

// Plays a table of moves in a single dialog. Each row starts from the focus, marks and disabled
// buttons the rows before it left behind, so inserting or reordering rows changes what the later
// ones must expect.
TEST_F(GtkDialogTest, TabMovesBetweenTabStopsOnlyAndArrowsWithinAGroup) {
  DialogRun run;
  run.onInit = [](WindowHandle dialog) {
    plat::CheckDlgButton(dialog, kIdResolution800, plat::BST_CHECKED);
    plat::CheckDlgButton(dialog, kIdBits16, plat::BST_CHECKED);
    plat::CheckDlgButton(dialog, kIdFullscreen, plat::BST_CHECKED);
  };
  // A non-null marker that is not dereferenced: finding null afterwards proves that the step ran
  // and saw no focus.
  GtkWidget* initialFocus = reinterpret_cast<GtkWidget*>(1);
  // Maps GTK's focus widget back to a control id, or 0 if no control of the dialog has the focus.
  auto focusedId = [&] {
    GtkWidget* focus = gtk_window_get_focus(GTK_WINDOW(run.dialog->widget));
    for (WindowHandle control : run.dialog->controls)
      if (control->widget == focus) return control->controlId;
    return 0;
  };
  struct Move {
    std::string keys;  // for xdotool; "click N" clicks control N
    int focus;         // the control that has the focus afterwards
    std::size_t commands;  // WM_COMMANDs seen so far, afterwards
  };
  const std::vector<Move> moves = {
      // Tab and Shift+Tab stop only at PLAY, Close and Show FPS, round the end.
      {"Tab", kIdPlay, 0},
      {"Tab", kIdClose, 0},
      {"Tab", kIdShowFps, 0},
      {"Tab", kIdPlay, 0},
      {"shift+Tab", kIdShowFps, 0},
      {"shift+Tab", kIdClose, 0},
      // The arrows move within PLAY's group too, and click nothing there.
      {"Down", kIdShowFps, 0},
      {"Right", kIdPlay, 0},
      // A click puts the focus into a radio group; the arrows then move the
      // mark with the focus, each move a click, round the group's ends.
      {"click 1003", kIdResolution800, 1},
      {"Down", kIdResolution1152, 2},
      {"Down", kIdResolution1024, 3},
      {"Up", kIdResolution1152, 4},
      {"Left", kIdResolution800, 5},
      // A disabled button is passed over.
      {"disable 1012", kIdResolution800, 5},
      {"Down", kIdResolution1024, 6},
      // Tab leaves the group for the next tab stop in template order.
      {"Tab", kIdPlay, 6},
  };
  run.steps.push_back({"initial focus", [&] { initialFocus = gtk_window_get_focus(GTK_WINDOW(run.dialog->widget)); },
                       nullptr});
  std::vector<int> focusOrder;
  for (const Move& move : moves) {
    // The lambdas hold references to elements of moves, so the table must stay alive and unchanged
    // until RunDialog returns.
    run.steps.push_back({move.keys,
                         [&] {
                           // rfind with position 0 tests for a prefix; the 6 and 8 characters cut
                           // off are the lengths of "click " and "disable ".
                           if (move.keys.rfind("click ", 0) == 0) {
                             Click(run.dialog, std::stoi(move.keys.substr(6)));
                           } else if (move.keys.rfind("disable ", 0) == 0) {
                             plat::EnableWindow(plat::GetDlgItem(run.dialog, std::stoi(move.keys.substr(8))), false);
                           } else {
                             Key(run.dialog, move.keys);
                           }
                         },
                         [&] { return focusedId() == move.focus && run.commands.size() >= move.commands; }});
    // Recorded on a later tick than the one that met the condition, so a focus that merely passed
    // through the right control is noticed.
    run.steps.push_back({"read", [&] { focusOrder.push_back(focusedId()); }, nullptr});
  }
  std::vector<std::uint32_t> marks;
  run.steps.push_back({"end", [&] {
                         for (int id : {kIdResolution1024, kIdResolution800, kIdResolution1152})
                           marks.push_back(plat::IsDlgButtonChecked(run.dialog, id));
                         plat::EndDialog(run.dialog, 1);
                       },
                       nullptr});
  ASSERT_EQ(RunDialog(run), 1) << run.failure;
  EXPECT_EQ(initialFocus, nullptr) << "a procedure answering false to WM_INITDIALOG sets no focus";
  EXPECT_EQ(marks, (std::vector<std::uint32_t>{1, 0, 0})) << "the mark went with the focus";
  std::vector<int> expectedOrder;
  for (const Move& move : moves) expectedOrder.push_back(move.focus);
  EXPECT_EQ(focusOrder, expectedOrder);
  // Six commands: the click on 800 and the five arrow moves inside the radio group. The moves
  // between PLAY, Close and Show FPS add none.
  EXPECT_EQ(CommandIds(run), (std::vector<int>{kIdResolution800, kIdResolution1152, kIdResolution1024,
                                               kIdResolution1152, kIdResolution800, kIdResolution1024}));
  for (const Command& c : run.commands) EXPECT_EQ(c.code, plat::BN_CLICKED);
}

struct KeyCase {
  const char* name;
  std::function<void(WindowHandle)> act;
  std::vector<std::uint32_t> expectedMessages;  // after WM_INITDIALOG
  int expectedId;
};

// Opens a fresh dialog for each case and compares the full message sequence after WM_INITDIALOG,
// so an extra or missing message fails as surely as a wrong id.
TEST_F(GtkDialogTest, EnterPressesTheDefaultButtonEscapeAndTheCloseBoxCancel) {
  const KeyCase cases[] = {
      {"Enter with no focus", [](WindowHandle d) { Key(d, "Return"); }, {plat::WM_COMMAND}, plat::IDOK},
      {"Enter with a radio button focused",
       [](WindowHandle d) {
         Click(d, kIdBits8);
         Key(d, "Return");
       },
       {plat::WM_COMMAND, plat::WM_COMMAND},
       plat::IDOK},
      {"Escape", [](WindowHandle d) { Key(d, "Escape"); }, {plat::WM_COMMAND}, plat::IDCANCEL},
      {"close box",
       [](WindowHandle d) {
         // What the window manager sends for the close box.
         GdkEvent* event = gdk_event_new(GDK_DELETE);
         // The event takes its own reference to the window, because gdk_event_free releases one.
         event->any.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(d->widget)));
         event->any.send_event = TRUE;
         // Delivered directly to GTK's handler, without a trip through the X server.
         gtk_main_do_event(event);
         gdk_event_free(event);
       },
       {plat::WM_CLOSE, plat::WM_COMMAND},
       plat::IDCANCEL},
  };
  for (const KeyCase& c : cases) {
    SCOPED_TRACE(c.name);
    DialogRun run;
    // Waits for the id of the latest command rather than a count, because the radio button case
    // sends the button's own command before Enter's.
    run.steps.push_back({c.name, [&] { c.act(run.dialog); }, [&] {
                           return !run.commands.empty() && run.commands.back().id == c.expectedId;
                         }});
    run.steps.push_back({"end", [&] { plat::EndDialog(run.dialog, 1); }, nullptr});
    ASSERT_EQ(RunDialog(run), 1) << run.failure;
    // Guards the begin() + 1 below, which skips the WM_INITDIALOG entry and needs at least one
    // message.
    ASSERT_FALSE(run.messages.empty());
    const std::vector<std::uint32_t> after(run.messages.begin() + 1, run.messages.end());
    EXPECT_EQ(after, c.expectedMessages);
    EXPECT_EQ(run.commands.back().code, plat::BN_CLICKED);
    EXPECT_EQ(run.commands.back().lParam, reinterpret_cast<plat::LParam>(ControlOf(run, c.expectedId)));
  }
}

TEST_F(GtkDialogTest, APostedQuitEndsTheModalLoopWithZeroAndStaysPosted) {
  DialogRun run;
  run.answer = [](std::uint32_t message, plat::WParam wParam) {
    if (message == plat::WM_COMMAND && plat::LowWord(wParam) == plat::IDCANCEL) plat::PostQuitMessage(0);
    return false;
  };
  run.steps.push_back({"click Close", [&] { Click(run.dialog, kIdClose); }, Commands(1)});
  // Its condition cannot become true, so the quit has to end the loop; if it does not, the
  // deadline ends the dialog with -2.
  run.steps.push_back({"still here", [] {}, [] { return false; }});
  const std::intptr_t result = RunDialog(run);
  EXPECT_EQ(result, 0) << run.failure;
  // The modal loop stops on the quit without using it up, leaving it for the loop outside.
  EXPECT_TRUE(plat::sdl::Queue().QuitPending());
  EXPECT_EQ(CommandIds(run), std::vector<int>{plat::IDCANCEL});
}

// Runs the application's own procedure with the recorder in front of it, and reads the widgets'
// sensitivity after a click on each of the two display choices.
TEST_F(GtkDialogTest, TheSetupProcedureDisablesAndEnablesTheModeButtons) {
  DialogRun run;
  std::vector<bool> afterWindow, afterFullscreen;
  auto read = [&](std::vector<bool>* into) {
    for (int id : {kIdResolution1024, kIdResolution800, kIdResolution1152, kIdBits32, kIdBits16, kIdBits8})
      into->push_back(gtk_widget_is_sensitive(plat::GetDlgItem(run.dialog, id)->widget));
  };
  // TestProc must see the messages too: it stores the dialog handle Tick waits for and counts the
  // commands. Its answer is dropped, so the dialog acts on SetupDialogProc's result alone.
  auto proc = [](WindowHandle dialog, std::uint32_t message, plat::WParam wParam, plat::LParam lParam) {
    TestProc(dialog, message, wParam, lParam);
    return SetupDialogProc(dialog, message, wParam, lParam);
  };
  run.steps.push_back({"window", [&] { Click(run.dialog, kIdWindow); }, Commands(1)});
  run.steps.push_back({"read", [&] { read(&afterWindow); }, nullptr});
  run.steps.push_back({"fullscreen", [&] { Click(run.dialog, kIdFullscreen); }, Commands(2)});
  run.steps.push_back({"read", [&] { read(&afterFullscreen); }, nullptr});
  run.steps.push_back({"Enter", [&] { Key(run.dialog, "Return"); }, nullptr});
  // Keeps the script from running out while the Return key is still on its way; without it the
  // next tick could end the dialog with -2 before the procedure ends it with 1.
  run.steps.push_back({"wait", nullptr, [] { return false; }});
  EXPECT_EQ(RunDialog(run, proc), 1) << run.failure;
  EXPECT_EQ(afterWindow, std::vector<bool>(6, false));
  EXPECT_EQ(afterFullscreen, std::vector<bool>(6, true));
}

// Does not use the fixture, so it runs on a machine without a display as well.
TEST(GtkDialogNoDisplay, CannotBeMadeWithoutADisplay) {
  // The threadsafe style starts the test program afresh for the child, so it does not inherit a
  // GTK already connected to a display by an earlier test.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The child turns its finding into an exit code: 0 if DialogBoxParam returned -1, otherwise 1.
  // The variables are unset in the child alone, so later tests keep their display.
  EXPECT_EXIT(
      {
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
        const std::intptr_t result = plat::DialogBoxParam(nullptr, kSetupDialogResource, nullptr, TestProc, 0);
        std::exit(result == -1 ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
