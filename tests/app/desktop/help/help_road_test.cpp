// Help in the running program on the desktop, as a user asks for it: the
// program started on the virtual X server (KINRA_TEST_DISPLAY; skipped
// without one) with no desktop session and KINRA_HELP_BROWSER=none (no
// browser is started), File > New, Object > New Text, F1 in its text
// field: the help window comes up on the text page's topic ("Help: Text"),
// with the page drawn in it.  Esc closes it and the dialog is cancelled;
// Edit > Preferences and F1 on the tab it opens with: the topic of the
// Options dialog that holds the page.  Then Help > Contents opens the help
// window on the contents (a click on the frame beside it brings the frame
// over it on the screen, Help > Contents again the help window back in
// front), and F1 in the main window its page; Help > What's This? and a
// click on the tool bar's Flat button open the page of the View menu's
// Flat command (not the main window's page); Help > About closes on Return.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "app/shell/sceneframe.h"
#include "app/shell/vexaapp.h"
#include "tests/app/desktop/session.h"
#include "tests/app/desktop/xdrive.h"

namespace {

using desktop::kStartWait;
using desktop::kStepWait;
using desktop::Rect;
using xdrive::Image;

constexpr unsigned long kF1 = 0xFFBE;
constexpr unsigned long kEscape = 0xFF1B;
constexpr char kTextTopic[] = "Help: Text";
constexpr char kContentsTopic[] = "Help: Contents";
constexpr char kIndexTopic[] = "Help: Index";
constexpr char kPreferencesTopic[] = "Help: Options";  // the dialog that holds the pages
constexpr UINT kCmdEditPreferences = 32798;
constexpr char kMainWindowTopic[] = "Help: The main window";
constexpr char kViewMenuTopic[] = "Help: The View menu of the main window";
constexpr UINT kFlatButton = 32784;  // View > Flat, on the Standard bar
constexpr unsigned long kReturn = 0xFF0D;
constexpr char kAboutTitle[] = "About Halvo KINRA 3D";
constexpr char kSystemInformation[] = "System Information";

struct HelpRun : desktop::Road {
  bool textTopicShown = false;
  long textTopicInk = 0;  // pixels of the help window that are not its most common colour
  bool helpClosedByEsc = false;
  bool preferencesTopicShown = false;  // F1 with the focus on a tab control
  bool contentsShown = false;
  bool indexShown = false;  // Help > Index after Help > Contents
  long indexBandInk[4] = {};  // the index's ink in four bands from the top
  bool frameOverHelp = false;       // on the screen, after a click on the frame
  bool helpOverFrameAgain = false;  // after Help > Contents once more
  bool mainWindowShown = false;
  bool buttonCommandShown = false;  // What's This? on a tool bar button
  bool aboutShown = false;
  bool aboutClosedByReturn = false;
  bool systemInformationOpened = false;

  bool Configure(std::map<std::string, std::string>* env) override {
    (*env)["KINRA_HELP_BROWSER"] = "none";
    return true;
  }

  // The program's top-level window named `name`, once it is there.
  bool WaitForWindow(xdrive::Driver& x, const desktop::Program& program, const std::string& name,
                     xdrive::TopWindow* out) {
    return xdrive::Driver::WaitFor(
        [&] {
          for (const xdrive::TopWindow& w : x.WindowsOf(program.pid()))
            if (w.name == name) return *out = w, true;
          return false;
        },
        kStepWait);
  }

  // Whether the X window `upper` lies above `lower` among the program's
  // shown top-level windows.
  static bool StackedAbove(xdrive::Driver& x, const desktop::Program& program, unsigned long upper,
                           unsigned long lower) {
    int at = 0, upperAt = -1, lowerAt = -1;
    for (const xdrive::TopWindow& w : x.WindowsOf(program.pid())) {  // bottom first
      if (w.id == upper) upperAt = at;
      if (w.id == lower) lowerAt = at;
      ++at;
    }
    return upperAt >= 0 && lowerAt >= 0 && upperAt > lowerAt;
  }

  // Esc closes the help window; the frame gets the focus back (by a click
  // on its caption when it does not at once).  False while the help window
  // stays.
  static bool CloseHelp(xdrive::Driver& x, const desktop::Program& program, const xdrive::TopWindow& help,
                        const xdrive::TopWindow& frame, const Rect& frameRect) {
    x.Key(kEscape);
    if (!xdrive::Driver::WaitFor([&] { return desktop::WindowGone(x, program, help.id); }, kStepWait)) return false;
    if (!xdrive::Driver::WaitFor([&] { return x.Focus() == frame.id; }, kStepWait)) {
      x.MovePointer(frameRect.centreX(), frameRect.top + 8);
      desktop::Click(x);
    }
    return true;
  }

  static long Ink(const Image& image) {
    const uint32_t common = desktop::MostCommonColour(image);
    long ink = 0;
    for (uint32_t p : image.pixels)
      if (p != common) ++ink;
    return ink;
  }

  void Steps(xdrive::Driver& x, desktop::Program& program, HMENU bar, const std::string& title,
             const std::string& geometry) override {
    Rect frameRect;
    std::map<int, Rect> views;
    xdrive::TopWindow frame;
    if (!WaitForFrame(x, program, title, geometry, &frame, &frameRect, &views, kStartWait)) return;
    std::map<UINT, Rect> buttons;
    if (!NewScene(x, bar, frame.id, geometry, &frameRect, &views, {kFlatButton}, &buttons)) return;
    std::string why;

    // Object > New Text: the dialog opens with the focus in its text.
    if (!desktop::RunMenuCommand(x, bar, kCmdObjectNewText, frame.id, true, &why)) return (void)Fail(why);
    const unsigned long dialog = x.Focus();
    x.Key(kF1);
    xdrive::TopWindow help;
    if (!WaitForWindow(x, program, kTextTopic, &help))
      return (void)Fail("the help window on the text page after F1\n" + desktop::ProgramWindows(x, program));
    textTopicShown = true;
    Image shot;
    auto grab = [&](Image* out) { return x.Grab(help.id, 0, 0, help.width, help.height, out); };
    if (!desktop::SettledWhileIdle(program.pid(), grab, &shot)) return (void)Fail("a settled grab of the help window");
    textTopicInk = Ink(shot);

    // Esc in the help window closes it; Esc in the dialog cancels it.
    if (!xdrive::Driver::WaitFor([&] { return x.Focus() == help.id || x.Focus() != dialog; }, kStepWait))
      return (void)Fail("the focus in the help window");
    x.Key(kEscape);
    helpClosedByEsc =
        xdrive::Driver::WaitFor([&] { return desktop::WindowGone(x, program, help.id); }, kStepWait);
    if (!helpClosedByEsc) return (void)Fail("the help window's closing by Esc");
    if (!xdrive::Driver::WaitFor([&] { return x.Focus() == dialog; }, kStepWait)) {
      // The dialog gets the focus back by a click on its caption.
      for (const xdrive::TopWindow& w : x.WindowsOf(program.pid()))
        if (w.id == dialog) {
          x.MovePointer(w.x + w.width / 2, w.y + 8);
          desktop::Click(x);
        }
      if (!xdrive::Driver::WaitFor([&] { return x.Focus() == dialog; }, kStepWait))
        return (void)Fail("the focus back in the text dialog");
    }
    x.Key(kEscape);
    if (!xdrive::Driver::WaitFor([&] { return x.Focus() == frame.id; }, kStepWait))
      return (void)Fail("the text dialog's closing by Esc");

    // Edit > Preferences opens with the focus on the tab of its page, a
    // control that takes the keys down itself: F1 there still opens the
    // topic of the dialog.
    if (!desktop::RunMenuCommand(x, bar, kCmdEditPreferences, frame.id, true, &why)) return (void)Fail(why);
    const unsigned long preferences = x.Focus();
    x.Key(kF1);
    if (!WaitForWindow(x, program, kPreferencesTopic, &help))
      return (void)Fail("the help window on the preferences after F1\n" + desktop::ProgramWindows(x, program));
    preferencesTopicShown = true;
    x.Key(kEscape);
    if (!xdrive::Driver::WaitFor([&] { return desktop::WindowGone(x, program, help.id); }, kStepWait))
      return (void)Fail("the preferences' help window's closing by Esc");
    if (!xdrive::Driver::WaitFor([&] { return x.Focus() == preferences; }, kStepWait)) {
      for (const xdrive::TopWindow& w : x.WindowsOf(program.pid()))
        if (w.id == preferences) {
          x.MovePointer(w.x + w.width / 2, w.y + 8);
          desktop::Click(x);
        }
      if (!xdrive::Driver::WaitFor([&] { return x.Focus() == preferences; }, kStepWait))
        return (void)Fail("the focus back in the preferences");
    }
    x.Key(kEscape);
    if (!xdrive::Driver::WaitFor([&] { return x.Focus() == frame.id; }, kStepWait))
      return (void)Fail("the preferences' closing by Esc");

    // Help > Contents.
    if (!desktop::RunMenuCommand(x, bar, kCmdHelpFinder, frame.id, true, &why)) return (void)Fail(why);
    if (!WaitForWindow(x, program, kContentsTopic, &help))
      return (void)Fail("the help window on the contents\n" + desktop::ProgramWindows(x, program));
    contentsShown = true;
    // A click on the frame's status bar, beside the help window: the frame
    // comes over the help window on the screen as it does for the program,
    // which decides where a click lands; Help > Contents again brings the
    // help window back in front of it.
    x.MovePointer(frameRect.left + 100, frameRect.bottom - 12);
    desktop::Click(x);
    if (!xdrive::Driver::WaitFor([&] { return x.Focus() == frame.id; }, kStepWait))
      return (void)Fail("the focus in the frame after a click on it beside the help window");
    frameOverHelp = StackedAbove(x, program, frame.id, help.id);
    if (!desktop::RunMenuCommand(x, bar, kCmdHelpFinder, frame.id, true, &why)) return (void)Fail(why);
    if (!xdrive::Driver::WaitFor([&] { return x.Focus() == help.id; }, kStepWait))
      return (void)Fail("the focus back in the help window after Help > Contents");
    helpOverFrameAgain = StackedAbove(x, program, help.id, frame.id);
    // Help > Index from there: the help window turns to the index, a page
    // long enough for the scroll bar the contents did not need, drawn over
    // its whole height.
    x.MovePointer(frameRect.left + 100, frameRect.bottom - 12);
    desktop::Click(x);
    if (!xdrive::Driver::WaitFor([&] { return x.Focus() == frame.id; }, kStepWait))
      return (void)Fail("the focus in the frame before Help > Index");
    if (!desktop::RunMenuCommand(x, bar, kCmdHelpIndex, frame.id, true, &why)) return (void)Fail(why);
    if (!WaitForWindow(x, program, kIndexTopic, &help))
      return (void)Fail("the help window on the index\n" + desktop::ProgramWindows(x, program));
    indexShown = true;
    {
      Image index;
      auto grabIndex = [&](Image* out) { return x.Grab(help.id, 0, 0, help.width, help.height, out); };
      if (!desktop::SettledWhileIdle(program.pid(), grabIndex, &index))
        return (void)Fail("a settled grab of the index");
      // The page pane below the buttons, in four bands.
      const int top = 40, height = index.height - top;
      for (int band = 0; band < 4; ++band) {
        Image part;
        part.width = index.width;
        part.height = height / 4;
        for (int y = top + band * height / 4; y < top + band * height / 4 + int(part.height); ++y)
          for (int px = 0; px < index.width; ++px) part.pixels.push_back(index.pixels[size_t(y) * index.width + px]);
        indexBandInk[band] = Ink(part);
      }
    }
    x.Key(kEscape);
    if (!xdrive::Driver::WaitFor([&] { return desktop::WindowGone(x, program, help.id); }, kStepWait))
      return (void)Fail("the contents' help window's closing");
    if (!xdrive::Driver::WaitFor([&] { return x.Focus() == frame.id; }, kStepWait)) {
      x.MovePointer(frameRect.centreX(), frameRect.top + 8);
      desktop::Click(x);
      if (!xdrive::Driver::WaitFor([&] { return x.Focus() == frame.id; }, kStepWait))
        return (void)Fail("the focus back in the frame");
    }

    // Help > About, then Return: the box closes by its default button, OK;
    // System Information does not open.
    if (!desktop::RunMenuCommand(x, bar, kCmdAppAbout, frame.id, true, &why)) return (void)Fail(why);
    xdrive::TopWindow about;
    if (!WaitForWindow(x, program, kAboutTitle, &about))
      return (void)Fail("the About box\n" + desktop::ProgramWindows(x, program));
    aboutShown = true;
    if (!xdrive::Driver::WaitFor([&] { return x.Focus() == about.id; }, kStepWait))
      return (void)Fail("the focus in the About box");
    x.Key(kReturn);
    aboutClosedByReturn =
        xdrive::Driver::WaitFor([&] { return desktop::WindowGone(x, program, about.id); }, kStepWait);
    for (const xdrive::TopWindow& w : x.WindowsOf(program.pid()))
      if (w.name == kSystemInformation) {
        systemInformationOpened = true;
        x.Key(kEscape);
      }
    if (!aboutClosedByReturn) {
      x.Key(kEscape);
      return (void)Fail("the About box's closing by Return");
    }
    if (!xdrive::Driver::WaitFor([&] { return x.Focus() == frame.id; }, kStepWait)) {
      x.MovePointer(frameRect.centreX(), frameRect.top + 8);
      desktop::Click(x);
    }

    // F1 in the main window: its page.
    x.Key(kF1);
    if (!WaitForWindow(x, program, kMainWindowTopic, &help))
      return (void)Fail("the help window on the main window after F1\n" + desktop::ProgramWindows(x, program));
    mainWindowShown = true;
    if (!CloseHelp(x, program, help, frame, frameRect)) return (void)Fail("the main window's help window's closing");

    // Help > What's This?, then a click on the Flat button: its command's page.
    if (!desktop::RunMenuCommand(x, bar, kCmdContextHelp, frame.id, false, &why)) return (void)Fail(why);
    const Rect& flat = buttons[kFlatButton];
    x.MovePointer(flat.centreX(), flat.centreY());
    desktop::Click(x);
    if (!WaitForWindow(x, program, kViewMenuTopic, &help))
      return (void)Fail("the help window on the View menu after What's This? on the Flat button\n" +
                        desktop::ProgramWindows(x, program));
    buttonCommandShown = true;
    if (!CloseHelp(x, program, help, frame, frameRect)) return (void)Fail("the View menu's help window's closing");
    Exit(x, program, bar, frame.id);
  }
};

#define HELP_RUN(run) DESKTOP_ROAD(HelpRun, run)

TEST(DesktopHelp, F1InTheTextDialogOpensTheTextPagesTopic) {
  HELP_RUN(run);
  EXPECT_TRUE(run->textTopicShown);
  // Headings, paragraphs and the list of the page's controls are drawn.
  EXPECT_GT(run->textTopicInk, 3000);
  EXPECT_TRUE(run->helpClosedByEsc);
}

// The preferences open with the focus on their page's tab, which takes
// every key down itself (F1 asked for no help there).
TEST(DesktopHelp, F1OnTheTabOfThePreferencesOpensTheirTopic) {
  HELP_RUN(run);
  EXPECT_TRUE(run->preferencesTopicShown);
}

TEST(DesktopHelp, HelpContentsOpensTheContents) {
  HELP_RUN(run);
  EXPECT_TRUE(run->contentsShown);
}

// The screen stacks the windows as the program does: the frame clicked
// beside the help window comes over it (it stayed below on the screen, and
// a click on the help window's buttons landed on the frame), and Help >
// Contents brings the help window back on top.
TEST(DesktopHelp, TheClickedFrameComesOverTheHelpWindowAndContentsBringsItBack) {
  HELP_RUN(run);
  EXPECT_TRUE(run->frameOverHelp);
  EXPECT_TRUE(run->helpOverFrameAgain);
}

TEST(DesktopHelp, HelpIndexAfterTheContentsDrawsTheWholeIndex) {
  HELP_RUN(run);
  EXPECT_TRUE(run->indexShown);
  for (int band = 0; band < 4; ++band) EXPECT_GT(run->indexBandInk[band], 400) << "band " << band;
}

TEST(DesktopHelp, F1InTheMainWindowOpensItsPage) {
  HELP_RUN(run);
  EXPECT_TRUE(run->mainWindowShown);
}

// What's This? on a tool bar button asks for the button's command, as its
// menu item does (it opened the main window's page).
TEST(DesktopHelp, WhatsThisOnAToolBarButtonOpensItsCommandsPage) {
  HELP_RUN(run);
  EXPECT_TRUE(run->buttonCommandShown);
}

TEST(DesktopHelp, ReturnClosesTheAboutBoxWithoutSystemInformation) {
  HELP_RUN(run);
  EXPECT_TRUE(run->aboutShown);
  EXPECT_TRUE(run->aboutClosedByReturn);
  EXPECT_FALSE(run->systemInformationOpened);
}

TEST(DesktopHelp, TheProgramEndsWithStatusZero) {
  HELP_RUN(run);
  EXPECT_EQ(run->exitStatus, 0) << run->output;
}

}  // namespace
