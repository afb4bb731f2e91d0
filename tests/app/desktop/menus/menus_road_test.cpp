// The frame's menu bar in the running program on the desktop, as a user
// works it: the program started on the virtual X server
// (KINRA_TEST_DISPLAY; skipped without one) with the pointer resting over
// the first view, File > New, Shift+F10 there shows the view's menu at the
// pointer, then each menu of the bar opened with Alt and its letter: a
// popup window of its own comes up showing the menu's items, and its
// picture is kept beside the test's results (menu-<n>.bmp, with the
// frame's picture frame.bmp); Escape closes it.  Then commands run through the menus: View > Large View Top moves
// the views, Animation > Time Line shows the time line, and Tools >
// Extruded Object with a click in the first view makes an object there
// (the Edit menu then offers its Undo); the Edit menu opened by a click on
// its title and closed by one Escape leaves the menu bar, so Control+Z
// undoes the object at once, as does Control+Z typed while the left button
// is held on a tool of the tool bar's flyout; with another program's picture
// on the clipboard, that program is asked once what it offers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/user/menu.h"
#include "tests/app/desktop/session.h"
#include "tests/app/desktop/xdrive.h"
#include "tests/support/x11peer.h"

namespace {

using desktop::kStartWait;
using desktop::kStepWait;
using desktop::Rect;
using xdrive::Image;

constexpr UINT kCmdLargeViewTop = 32880;
constexpr UINT kCmdTimeLine = 32901;
constexpr UINT kCmdExtrusionTool = 32836;
constexpr UINT kCmdAppExit = 57665;
// The selection tools' flyout's second tool (the first is the move tool).
constexpr UINT kCmdSecondSelectionTool = 32904;
constexpr unsigned long kEscape = 0xFF1B;
constexpr unsigned long kShift = 0xFFE1;  // Shift_L
constexpr unsigned long kF10 = 0xFFC7;

// The letter of a menu title ("&File": 'f'); 0 without one.
char TitleLetter(HMENU bar, int position) {
  char text[128] = "";
  ::GetMenuStringA(bar, UINT(position), text, sizeof text, MF_BYPOSITION);
  for (const char* p = text; p[0] && p[1]; ++p)
    if (p[0] == '&' && p[1] != '&') return char(std::tolower(static_cast<unsigned char>(p[1])));
  return 0;
}

// What one opened menu showed.
struct OpenedMenu {
  std::string title;
  int items = 0;  // of its template, separators left out
  int width = 0, height = 0;
  long inked = 0;  // pixels of another colour than the popup's most common one
  bool kept = false;
};

bool SameViews(const std::map<int, Rect>& a, const std::map<int, Rect>& b) {
  if (a.size() != b.size()) return false;
  for (const auto& [position, r] : a) {
    auto it = b.find(position);
    if (it == b.end() || it->second.left != r.left || it->second.top != r.top || it->second.right != r.right ||
        it->second.bottom != r.bottom)
      return false;
  }
  return true;
}

struct MenusRun : desktop::Road {
  // The pointer rests over the first view of the maximised frame while the
  // program starts.
  MenusRun() { startPointer = POINT{280, 240}; }
  int contextMenuX = -1, contextMenuY = -1;  // where Shift+F10 showed the view's menu
  std::vector<OpenedMenu> menus;
  int titles = 0;
  bool framePictureKept = false;
  bool viewsMoved = false;
  bool timeLineBefore = false, timeLineAfter = false;
  bool undoBefore = true, undoAfter = false;
  bool undoneAfterEscape = false;  // Control+Z after one Escape from the clicked Edit menu
  bool undoneWhileHeld = false;    // Control+Z typed while a flyout's tool was held
  bool flyoutClosedByKey = false;
  int offersAsked = -1;  // what another program's clipboard offers, asked of it while the program updated
  std::string appTitle;
  std::string questionCaption;  // the box asking whether to save at the exit

  void Steps(xdrive::Driver& x, desktop::Program& program, HMENU bar, const std::string& title,
             const std::string& geometry) override {
    xdrive::TopWindow frame;
    Rect frameRect;
    std::map<int, Rect> views;
    appTitle = title;
    if (!WaitForFrame(x, program, title, geometry, &frame, &frameRect, &views, kStartWait)) return;
    std::map<UINT, Rect> buttons;
    if (!NewScene(x, bar, frame.id, geometry, &frameRect, &views, {desktop::kCmdSelectionTools}, &buttons)) return;

    // Shift+F10 in the first view, with the pointer resting over it since
    // before the program came (no move of it has reached the program): the
    // view's menu comes at the pointer.
    const Rect& first = views.begin()->second;
    if (startPointer.x < first.left || startPointer.x >= first.right || startPointer.y < first.top ||
        startPointer.y >= first.bottom)
      return (void)Fail("a first view under the pointer the program started with");
    if (!desktop::Answered(x, frame.id, geometry)) return (void)Fail("the program's answer before Shift+F10");
    {
      std::set<unsigned long> before;
      for (const xdrive::TopWindow& w : x.WindowsOf(program.pid())) before.insert(w.id);
      x.KeyWith(kShift, kF10);
      xdrive::TopWindow shown;
      auto opened = [&] {
        for (const xdrive::TopWindow& w : x.WindowsOf(program.pid()))
          if (!before.count(w.id) && w.width > 0 && w.height > 0) return (shown = w).id != 0;
        return false;
      };
      if (!xdrive::Driver::WaitFor(opened, kStepWait))
        return (void)Fail("the view's menu after Shift+F10" + desktop::ProgramWindows(x, program));
      contextMenuX = shown.x;
      contextMenuY = shown.y;
      x.Key(kEscape);
      if (!xdrive::Driver::WaitFor([&] { return desktop::WindowGone(x, program, shown.id); }, kStepWait))
        return (void)Fail("the view's menu closed by Escape");
    }
    desktop::PointerToCorner(x);

    // The frame's picture: the part of it on the screen (a maximised frame
    // reaches past the screen's edges by its border).
    int screenWidth = 0, screenHeight = 0;
    x.ScreenSize(&screenWidth, &screenHeight);
    const int left = std::max(0, -frame.x), top = std::max(0, -frame.y);
    const int right = std::min(frame.width, screenWidth - frame.x);
    const int bottom = std::min(frame.height, screenHeight - frame.y);
    Image framePicture;
    auto grabFrame = [&](Image* out) { return x.Grab(frame.id, left, top, right - left, bottom - top, out); };
    if (desktop::Settled(grabFrame, &framePicture)) framePictureKept = xdrive::WriteBmp(framePicture, "frame.bmp");

    titles = ::GetMenuItemCount(bar);
    for (int t = 0; t < titles; ++t) {
      OpenedMenu m;
      char text[128] = "";
      ::GetMenuStringA(bar, UINT(t), text, sizeof text, MF_BYPOSITION);
      m.title = text;
      HMENU popup = ::GetSubMenu(bar, t);
      for (int i = 0; popup && i < ::GetMenuItemCount(popup); ++i)
        if (!(::GetMenuState(popup, UINT(i), MF_BYPOSITION) & MF_SEPARATOR)) ++m.items;
      const char letter = TitleLetter(bar, t);
      if (!letter) return (void)Fail("the menu \"" + m.title + "\" has no letter");
      if (!xdrive::Driver::WaitFor([&] { return x.Focus() == frame.id; }, kStepWait))
        return (void)Fail("the frame's focus before the menu \"" + m.title + "\"");
      // What lies where the popup will come: the frame as it is.
      Image beneath;
      if (!desktop::Settled(grabFrame, &beneath)) return (void)Fail("a settled grab of the frame");
      std::set<unsigned long> before;
      for (const xdrive::TopWindow& w : x.WindowsOf(program.pid())) before.insert(w.id);
      x.KeyWith(desktop::keys::kAlt, (unsigned char)letter);
      xdrive::TopWindow shown;
      auto opened = [&] {
        for (const xdrive::TopWindow& w : x.WindowsOf(program.pid()))
          if (!before.count(w.id) && w.width > 0 && w.height > 0) {
            shown = w;
            return true;
          }
        return false;
      };
      if (!xdrive::Driver::WaitFor(opened, kStepWait))
        return (void)Fail("the popup of the menu \"" + m.title + "\"" + desktop::ProgramWindows(x, program));
      Image picture;
      auto grabPopup = [&](Image* out) { return x.Grab(shown.id, 0, 0, shown.width, shown.height, out); };
      // Drawn once it no longer shows what lies beneath it (a window the
      // program has not painted yet shows the frame's pixels).
      const Image under = beneath.Crop(shown.x - frame.x - left, shown.y - frame.y - top, shown.width, shown.height);
      auto drawn = [&] {
        Image now;
        return grabPopup(&now) && now.Differences(under) > long(now.width) * now.height / 4;
      };
      if (!xdrive::Driver::WaitFor(drawn, kStepWait) || !desktop::Settled(grabPopup, &picture))
        return (void)Fail("the drawn popup of the menu \"" + m.title + "\"");
      m.width = picture.width;
      m.height = picture.height;
      const uint32_t ground = desktop::MostCommonColour(picture);
      for (uint32_t p : picture.pixels) m.inked += p != ground;
      m.kept = xdrive::WriteBmp(picture, "menu-" + std::to_string(t + 1) + ".bmp");
      menus.push_back(m);
      // Escape closes the popup, a second leaves the menu bar.
      x.Key(kEscape);
      x.Key(kEscape);
      if (!xdrive::Driver::WaitFor([&] { return desktop::WindowGone(x, program, shown.id); }, kStepWait))
        return (void)Fail("the menu \"" + m.title + "\" closed by Escape");
    }

    // View > Large View Top: the views take other places.
    std::string why;
    if (!desktop::RunMenuCommand(x, bar, kCmdLargeViewTop, frame.id, false, &why)) return (void)Fail(why);
    std::map<int, Rect> now;
    Rect frameNow;
    viewsMoved = xdrive::Driver::WaitFor(
        [&] { return desktop::ReadGeometry(geometry, &frameNow, &now) && !now.empty() && !SameViews(now, views); },
        kStepWait);
    if (!viewsMoved) return (void)Fail("the views' places after View > Large View Top");
    views = now;

    // Tools > Extruded Object, then a click in the middle of the first
    // view makes the object: the Edit menu offers to undo it.
    desktop::ProgramState state;
    if (desktop::ReadState(geometry, &state)) undoBefore = state.undoOffered;
    if (!desktop::RunMenuCommand(x, bar, kCmdExtrusionTool, frame.id, false, &why)) return (void)Fail(why);
    const Rect& view = views.count(1) ? views[1] : views.begin()->second;
    x.MovePointer(view.centreX(), view.centreY());
    desktop::Pause(100);
    desktop::Click(x);
    undoAfter = xdrive::Driver::WaitFor([&] { return desktop::ReadState(geometry, &state) && state.undoOffered; },
                                        kStepWait);
    if (!undoAfter) return (void)Fail("an object made by Tools > Extruded Object and a click in the view");

    // The Edit menu opened by a click on its title and closed by one Esc:
    // the menu bar is left with it, so Control+Z undoes the object at once;
    // Control+Y makes it again for the steps after.
    Rect editTitle;
    if (!desktop::ReadMenuTitle(geometry, 1, &editTitle)) return (void)Fail("the Edit title in the geometry file");
    if (!desktop::Answered(x, frame.id, geometry)) return (void)Fail("the program's answer before the Edit menu");
    std::set<unsigned long> before;
    for (const xdrive::TopWindow& w : x.WindowsOf(program.pid())) before.insert(w.id);
    x.MovePointer(editTitle.centreX(), editTitle.centreY());
    desktop::Pause(100);
    desktop::Click(x);
    unsigned long editPopup = 0;
    auto popupShown = [&] {
      for (const xdrive::TopWindow& w : x.WindowsOf(program.pid()))
        if (!before.count(w.id) && w.width > 0 && w.height > 0) return (editPopup = w.id) != 0;
      return false;
    };
    if (!xdrive::Driver::WaitFor(popupShown, kStepWait))
      return (void)Fail("the Edit menu opened by a click on its title" + desktop::ProgramWindows(x, program));
    x.Key(kEscape);
    if (!xdrive::Driver::WaitFor([&] { return desktop::WindowGone(x, program, editPopup); }, kStepWait))
      return (void)Fail("the clicked Edit menu closed by one Escape");
    x.KeyWith(desktop::keys::kControl, 'z');
    undoneAfterEscape = xdrive::Driver::WaitFor(
        [&] { return desktop::ReadState(geometry, &state) && !state.undoOffered && state.redoOffered; }, kStepWait);
    if (!undoneAfterEscape) return (void)Fail("Control+Z right after one Escape closed the clicked Edit menu");
    x.KeyWith(desktop::keys::kControl, 'y');
    if (!xdrive::Driver::WaitFor([&] { return desktop::ReadState(geometry, &state) && state.undoOffered; },
                                 kStepWait))
      return (void)Fail("the object made again by Control+Y");

    // The selection tools' flyout opened by a click on its button's corner,
    // then the left button pressed on one of its tools and, while it is
    // held, Control+Z: the key ends the press and is the program's, so the
    // object is undone (and the flyout closes, as at any key).
    if (!desktop::Answered(x, frame.id, geometry)) return (void)Fail("the program's answer before the flyout");
    const Rect& group = buttons[desktop::kCmdSelectionTools];
    x.MovePointer(group.right - 3, group.bottom - 3);
    desktop::Pause(100);
    desktop::Click(x);
    std::map<UINT, Rect> shownButtons;
    auto flyoutShown = [&] {
      shownButtons.clear();
      return desktop::ReadGeometry(geometry, &frameNow, &now, nullptr, &shownButtons) &&
             shownButtons.count(kCmdSecondSelectionTool);
    };
    if (!xdrive::Driver::WaitFor(flyoutShown, kStepWait)) return (void)Fail("the selection tools' flyout");
    const Rect tool = shownButtons[kCmdSecondSelectionTool];
    x.MovePointer(tool.centreX(), tool.centreY());
    desktop::Pause(100);
    x.PointerButton(desktop::kLeftButton, true);
    x.KeyWith(desktop::keys::kControl, 'z');
    x.PointerButton(desktop::kLeftButton, false);
    undoneWhileHeld = xdrive::Driver::WaitFor(
        [&] { return desktop::ReadState(geometry, &state) && !state.undoOffered && state.redoOffered; }, kStepWait);
    if (!undoneWhileHeld) return (void)Fail("Control+Z typed while a flyout's tool was held");
    flyoutClosedByKey = xdrive::Driver::WaitFor(
        [&] { return !flyoutShown() && desktop::ReadGeometry(geometry, &frameNow, &now); }, kStepWait);
    if (!flyoutClosedByKey) return (void)Fail("the flyout closed by the key");
    x.KeyWith(desktop::keys::kControl, 'y');
    if (!xdrive::Driver::WaitFor([&] { return desktop::ReadState(geometry, &state) && state.undoOffered; },
                                 kStepWait))
      return (void)Fail("the object made again by Control+Y after the flyout");

    // Another program copies a picture: the program asks it once what it
    // offers, however often it updates the Paste items (the tool bar's at
    // each idle pass, the Edit menu's as it opens).
    {
      x11test::ForeignOwner other(x11test::TestDisplay(), {{"image/bmp", desktop::OnePixelBmp()}});
      for (int pass = 0; pass < 3; ++pass)
        if (!desktop::Answered(x, frame.id, geometry)) return (void)Fail("the program's answer with a picture copied");
      std::set<unsigned long> before;
      for (const xdrive::TopWindow& w : x.WindowsOf(program.pid())) before.insert(w.id);
      x.KeyWith(desktop::keys::kAlt, 'e');
      unsigned long editMenu = 0;
      auto shownMenu = [&] {
        for (const xdrive::TopWindow& w : x.WindowsOf(program.pid()))
          if (!before.count(w.id) && w.width > 0 && w.height > 0) return (editMenu = w.id) != 0;
        return false;
      };
      if (!xdrive::Driver::WaitFor(shownMenu, kStepWait)) return (void)Fail("the Edit menu with a picture copied");
      x.Key(kEscape);
      x.Key(kEscape);
      if (!xdrive::Driver::WaitFor([&] { return desktop::WindowGone(x, program, editMenu); }, kStepWait))
        return (void)Fail("the Edit menu closed with a picture copied");
      if (!desktop::Answered(x, frame.id, geometry)) return (void)Fail("the program's answer after the Edit menu");
      offersAsked = other.TargetsAsked();
    }
    // Animation > Time Line: the time line is shown.
    Rect window, client;
    timeLineBefore = desktop::ReadTimeLine(geometry, &window, &client);
    if (!desktop::RunMenuCommand(x, bar, kCmdTimeLine, frame.id, false, &why)) return (void)Fail(why);
    timeLineAfter = xdrive::Driver::WaitFor([&] { return desktop::ReadTimeLine(geometry, &window, &client); },
                                            kStepWait);
    if (!timeLineAfter) return (void)Fail("the time line after Animation > Time Line");
    // The focus back to the frame: a click on its caption.
    x.MovePointer(frameRect.centreX(), frameRect.top + 8);
    desktop::Pause(100);
    desktop::Click(x);

    // File > Exit: the scene holds the new object, so the program asks
    // whether to save it, in a box with the program's title; No ends it.
    if (!desktop::RunMenuCommand(x, bar, kCmdAppExit, frame.id, false, &why)) return (void)Fail(why);
    auto asked = [&] {
      const unsigned long focus = x.Focus();
      if (focus == 0 || focus == frame.id) return false;
      for (const xdrive::TopWindow& w : x.WindowsOf(program.pid()))
        if (w.id == focus) questionCaption = w.name;
      return !questionCaption.empty();
    };
    if (!xdrive::Driver::WaitFor(asked, kStepWait))
      return (void)Fail("the question whether to save the scene" + desktop::ProgramWindows(x, program));
    x.Key('n');
    if (!program.Wait(kStepWait, &exitStatus))
      return (void)Fail("the end after File > Exit and No" + desktop::ProgramWindows(x, program));
  }
};

#define MENUS_RUN(run) DESKTOP_ROAD(MenusRun, run)

// Each menu of the bar opens as a popup that shows its items: a window
// tall enough for them, with their text drawn on it.
TEST(DesktopMenus, EachMenuOfTheBarOpensShowingItsItems) {
  MENUS_RUN(run);
  EXPECT_TRUE(run->framePictureKept);
  ASSERT_EQ(int(run->menus.size()), run->titles);
  EXPECT_GE(run->titles, 9);
  for (const OpenedMenu& m : run->menus) {
    EXPECT_GT(m.items, 0) << m.title;
    // Each item is a line of at least 12 pixels.
    EXPECT_GE(m.height, 12 * m.items) << m.title;
    EXPECT_GT(m.width, 40) << m.title;
    EXPECT_GT(m.inked, 20L * m.items) << m.title << ": its items' text is not drawn";
    EXPECT_TRUE(m.kept) << m.title;
  }
}

TEST(DesktopMenus, CommandsRunThroughTheMenus) {
  MENUS_RUN(run);
  EXPECT_TRUE(run->viewsMoved);
  EXPECT_FALSE(run->timeLineBefore);
  EXPECT_TRUE(run->timeLineAfter);
  EXPECT_FALSE(run->undoBefore);
  EXPECT_TRUE(run->undoAfter);
}

// A menu opened by a click on its title ends with one Escape: the shortcut
// typed next works at once.
TEST(DesktopMenus, OneEscapeLeavesAClickedMenuAndControlZThenUndoes) {
  MENUS_RUN(run);
  EXPECT_TRUE(run->undoneAfterEscape);
}

// The view's menu from the keyboard comes at the pointer resting over the
// view, though the pointer has not moved since the program started.
TEST(DesktopMenus, ShiftF10ShowsTheViewsMenuAtThePointerRestingOverItSinceTheStart) {
  MENUS_RUN(run);
  EXPECT_NEAR(run->contextMenuX, 280, 2);
  EXPECT_NEAR(run->contextMenuY, 240, 2);
}

// With another program's picture on the clipboard, the program asks that
// program what it offers once, not at each update of the Paste items (an
// owner slow to answer would hold up every update).
TEST(DesktopMenus, AnotherProgramsClipboardIsAskedOnceThoughPasteIsUpdatedOften) {
  MENUS_RUN(run);
  EXPECT_EQ(run->offersAsked, 1);
}

// A shortcut typed while the button is held on a flyout's tool is not lost
// to the press: it undoes once the press ends, and closes the flyout.
TEST(DesktopMenus, ControlZTypedWhileAFlyoutsToolIsHeldUndoes) {
  MENUS_RUN(run);
  EXPECT_TRUE(run->undoneWhileHeld);
  EXPECT_TRUE(run->flyoutClosedByKey);
}

// The question at the exit is the program's own: its caption is the
// application title.
TEST(DesktopMenus, TheProgramAsksToSaveUnderItsTitleAndEndsWithStatusZero) {
  MENUS_RUN(run);
  EXPECT_EQ(run->questionCaption, run->appTitle);
  EXPECT_EQ(run->exitStatus, 0) << run->output;
}

}  // namespace
