// The outline workshop in the running program on the desktop, as a user
// reaches it: the program started on the virtual X server
// (KINRA_TEST_DISPLAY; skipped without one), File > New, the extrusion tool
// clicked on the tool bar, a click in the first view makes an extruded
// object, the selection tools' button, a double click on the object opens
// the workshop's frame in the scene frame's place (the time line, opened
// before by its button, goes meanwhile), a right click in the 2D pane opens
// its context menu and Esc closes it, another program's text on the
// clipboard is asked about once, View > Rulers takes the 2D pane's rulers
// away and brings them back, the rectangle tool from its menu,
// a drag in the 2D pane draws a rectangle, Workshop > OK brings the scene
// frame back as it was, File > Save As.  The scene saved after OK holds one more
// contour of five corner points in the object's section than the one saved
// before the double click.  Then the workshop once more, where another
// program's drag of the workshop's own curve format lands: one more contour.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "app/shell/scenedoc.h"
#include "app/shell/sceneframe.h"
#include "engine/contour.h"
#include "engine/object.h"
#include "engine/outline.h"
#include "engine/tree.h"
#include "platform/user/menu.h"
#include "tests/app/desktop/session.h"
#include "tests/app/desktop/xdrive.h"
#include "tests/support/scenechunk.h"
#include "tests/support/x11peer.h"
#include "tests/support/testsupport.h"

namespace {

using desktop::kCmdExtrusionTool;
using desktop::kCmdSelectionTools;
using desktop::kLeftButton;
using desktop::kStepWait;
using desktop::Pause;
using desktop::Rect;
using xdrive::Image;

constexpr UINT kShopTemplateMenu = 130;
constexpr UINT kShopCmdRectangle = 32851;
constexpr UINT kShopCmdRulers = 32815;
constexpr UINT kShopCmdOk = 32935;
constexpr UINT kShopCmdPaste = 57637;
constexpr unsigned int kRightButton = 3;
constexpr unsigned long kEscape = 0xFF1B;

// What a saved scene says about the workshop's edit.
struct Saved {
  bool read = false;
  std::string error;
  int32_t extrusions = 0;
  int32_t sectionContours = -1;  // of the extruded object's outline
  int32_t fiveCornerContours = 0;
};

void Inspect(SceneObject* o, Saved* out) {
  for (; o; o = o->next) {
    if (o->type == kObjExtrude && ++out->extrusions == 1) {
      Outline outline = (Outline)EngGetAttachment(o, kAttachOutline);
      if (outline) {
        out->sectionContours = 0;
        for (const Contour* c = EngOutlineChain(outline, kChainCross); c; c = c->next) {
          if (c->pointCount <= 0) continue;
          ++out->sectionContours;
          bool corners = c->pointCount == 5;
          const ContourPoint* p = c->first;
          for (int32_t i = 0; corners && i < c->pointCount; ++i, p = p->next) corners = p->kind == kPointCorner;
          if (corners) ++out->fiveCornerContours;
        }
      }
    }
    Inspect(o->firstChild, out);
  }
}

Saved ReadSaved(const std::string& path) {
  Saved out;
  out.read = desktop::LookAtSavedScene(path, &out.error, [&](SceneDoc doc) { Inspect((*doc)->sceneRoot, &out); });
  return out;
}

// The time line's button on the frame's tool bar.
constexpr UINT kCmdTimeLine = 32901;

// The workshop's native block as another program offers it in a drag: an
// item without an object, then a triangle of corner points (its last node
// ends its contour) as the current shape and no partner.
std::string NativeTriangle() {
  std::string b;
  auto u16 = [&](uint16_t v) { b.push_back(char(v & 0xFF)), b.push_back(char(v >> 8)); };
  auto u32 = [&](uint32_t v) { u16(uint16_t(v & 0xFFFF)), u16(uint16_t(v >> 16)); };
  auto f32 = [&](float f) {
    uint32_t v;
    std::memcpy(&v, &f, sizeof v);
    u32(v);
  };
  u16(0x5150);                         // magic
  u32(0);                              // no object
  for (int i = 0; i < 4; ++i) u32(0);  // the item's rectangle
  u32(1);                              // flags: refresh
  const float points[3][2] = {{0.5f, 0.5f}, {0.9f, 0.5f}, {0.7f, 0.9f}};
  u16(3);
  for (int i = 0; i < 4; ++i) u32(0);  // the shape's stored bounds
  for (int i = 0; i < 3; ++i) {
    f32(points[i][0]);
    f32(points[i][1]);
    u32(0);
    u32(0);
    u16(0), u16(0), u16(0), u16(i == 2 ? 1 : 0);  // node flags 1, 2, 4, 8
  }
  u16(0), u16(0);  // shape flags 1 and 8
  u16(0xFFFF);     // no partner
  return b;
}

struct ShopRun : desktop::Road {
  std::string shopTitle;
  bool sceneHiddenWhileOpen = false;
  bool contextMenuShown = false, contextMenuClosed = false;
  // The time line: shown before the workshop opened, and while it was open.
  bool timeLineBefore = false, timeLineWhileOpen = false;
  // The scene frame's window before the workshop and after OK.
  xdrive::TopWindow frameBefore, frameAfter;
  Saved made, saved, dropped;
  // The second opening: another program's drag of the workshop's native
  // block onto the 2D pane.
  xdrive::Driver::DragResult drag;
  // Before it, a drag of text and a picture only.
  xdrive::Driver::DragResult textAndPicture;
  HMENU shopBar = nullptr;
  // What another program's clipboard offers, asked of it while the
  // workshop updated its Paste items.
  int offersAsked = -1;
  // The pixels other than black in a column of the 2D pane from the
  // frame's top down: with the rulers, after View > Rulers took them away,
  // and after it brought them back.
  long rulerColumnShown = -1, rulerColumnHidden = -1, rulerColumnBack = -1;

  ShopRun() { resourcesMissing = "the menu bars or the title in the resource library"; }

  bool Load() override {
    shopBar = Menu(kShopTemplateMenu);
    return shopBar != nullptr;
  }

  void Steps(xdrive::Driver& x, desktop::Program& program, HMENU bar, const std::string& title,
             const std::string& geometry) override {
    xdrive::TopWindow frame;
    Rect frameRect;
    std::map<int, Rect> views;
    std::map<UINT, Rect> buttons;
    if (!WaitForFrame(x, program, title, geometry, &frame, &frameRect, &views)) return;
    if (!NewScene(x, bar, frame.id, geometry, &frameRect, &views,
                  {kCmdExtrusionTool, kCmdSelectionTools, kCmdTimeLine}, &buttons))
      return;
    std::string why;
    auto timeLineShown = [&] {
      for (const xdrive::TopWindow& w : x.WindowsOf(program.pid()))
        if (w.name.find("Time Line") != std::string::npos) return true;
      return false;
    };
    // The time line opened by its button, as a user keeps it open, below
    // the views.
    int below = 0;
    for (const auto& entry : views) below = std::max(below, entry.second.bottom);
    Rect lineWindow, lineClient;
    if (!desktop::OpenTimeLineBelow(x, geometry, buttons[kCmdTimeLine], below, frameRect, frame.id, &lineWindow,
                                    &lineClient, &why))
      return (void)Fail(why);
    timeLineBefore = xdrive::Driver::WaitFor(timeLineShown, kStepWait);
    if (!timeLineBefore) return (void)Fail("the time line's window" + desktop::ProgramWindows(x, program));
    for (const xdrive::TopWindow& w : x.WindowsOf(program.pid()))
      if (w.id == frame.id) frameBefore = w;
    const Rect view = views[1], tool = buttons[kCmdExtrusionTool], arrow = buttons[kCmdSelectionTools];
    auto grab = [&](const Rect& r, Image* out) { return desktop::GrabOf(x, frame, r, out); };
    Image emptyView;
    if (!MakeExtrusion(x, frame, view, tool, &emptyView)) return;
    if (!SaveAndRead(x, bar, frame.id, "made.k3d", &made, ReadSaved)) return;
    if (!desktop::ChooseTool(x, arrow, grab)) return (void)Fail("the selection tools' button after the click");

    // A double click on the new object: the workshop's frame comes up,
    // titled with the object's name in brackets.
    x.MovePointer(view.centreX(), view.centreY());
    Pause(300);
    desktop::Click(x);
    Pause(60);
    desktop::Click(x);
    xdrive::TopWindow shop;
    auto shopThere = [&] {
      for (const xdrive::TopWindow& w : x.WindowsOf(program.pid()))
        if (!w.name.empty() && w.name[0] == '[' && w.width > 100) {
          shop = w;
          return true;
        }
      return false;
    };
    if (!xdrive::Driver::WaitFor(shopThere, kStepWait)) {
      std::string names;
      for (const xdrive::TopWindow& w : x.WindowsOf(program.pid())) names += " '" + w.name + "'";
      return (void)Fail("the workshop's frame after the double click; the program's windows:" + names);
    }
    shopTitle = shop.name;
    if (!xdrive::Driver::WaitFor([&] { return x.Focus() == shop.id; }, kStepWait))
      return (void)Fail("the workshop's focus");
    sceneHiddenWhileOpen = true;
    for (const xdrive::TopWindow& w : x.WindowsOf(program.pid()))
      if (w.id == frame.id) sceneHiddenWhileOpen = false;
    timeLineWhileOpen = timeLineShown();

    // A right click in the 2D pane opens the shape's context menu, a window
    // of its own; Esc closes it again.
    const size_t windows = x.WindowsOf(program.pid()).size();
    x.MovePointer(shop.x + shop.width / 4, shop.y + shop.height / 2);
    Pause(200);
    x.PointerButton(kRightButton, true);
    Pause(60);
    x.PointerButton(kRightButton, false);
    contextMenuShown =
        xdrive::Driver::WaitFor([&] { return x.WindowsOf(program.pid()).size() > windows; }, kStepWait);
    x.Key(kEscape);
    contextMenuClosed =
        xdrive::Driver::WaitFor([&] { return x.WindowsOf(program.pid()).size() == windows; }, kStepWait);
    Pause(300);

    // Another program copies text: the workshop's Paste items (its Edit
    // menu, opened twice here, and its tool bar at each idle pass) ask that
    // program once what it offers.
    {
      x11test::ForeignOwner other(x11test::TestDisplay(), {{"UTF8_STRING", "copied elsewhere"}});
      const desktop::MenuKeys paste = desktop::KeysFor(shopBar, kShopCmdPaste);
      if (!paste.error.empty()) return (void)Fail(paste.error);
      for (int open = 0; open < 2; ++open) {
        const size_t shown = x.WindowsOf(program.pid()).size();
        x.KeyWith(desktop::keys::kAlt, (unsigned char)paste.title);
        if (!xdrive::Driver::WaitFor([&] { return x.WindowsOf(program.pid()).size() > shown; }, kStepWait))
          return (void)Fail("the workshop's menu of Paste with text copied");
        x.Key(kEscape);
        x.Key(kEscape);
        if (!xdrive::Driver::WaitFor([&] { return x.WindowsOf(program.pid()).size() == shown; }, kStepWait))
          return (void)Fail("the workshop's menu of Paste closed");
      }
      offersAsked = other.TargetsAsked();
    }

    // View > Rulers twice: the rulers go from the 2D pane at once, and come
    // back.  A column of the pane from the frame's top down crosses the top
    // ruler's face; without the ruler it holds only the pane's black there.
    {
      for (const xdrive::TopWindow& w : x.WindowsOf(program.pid()))
        if (w.id == shop.id) shop = w;
      // (A maximised frame reaches past the screen's edges; its pixels there
      // cannot be read.)
      const int top = std::max(shop.y, 0);
      const Rect column{shop.x + shop.width / 4 + 7, top, shop.x + shop.width / 4 + 8, top + shop.height / 5};
      auto lit = [&](long* count) {
        Image picture;
        if (!desktop::GrabOf(x, shop, column, &picture)) return false;
        *count = 0;
        for (uint32_t p : picture.pixels) *count += (p & 0xFFFFFF) != 0;
        return true;
      };
      Image settled;
      if (!desktop::Settled([&](Image* out) { return desktop::GrabOf(x, shop, column, out); }, &settled) ||
          !lit(&rulerColumnShown))
        return (void)Fail("a picture of the workshop's 2D pane");
      // A ruler is 15 pixels high: most of them go with it.
      auto toggle = [&](long* count, bool fewer) {
        std::string error;
        if (!desktop::RunMenuCommand(x, shopBar, kShopCmdRulers, shop.id, false, &error)) return (void)Fail(error);
        xdrive::Driver::WaitFor(
            [&] {
              return lit(count) && (fewer ? *count <= rulerColumnShown - 10 : *count == rulerColumnShown);
            },
            kStepWait);
      };
      toggle(&rulerColumnHidden, true);
      if (!failure.empty()) return;
      toggle(&rulerColumnBack, false);
      if (!failure.empty()) return;
    }

    // The rectangle tool from the workshop's menu; a drag in the 2D pane.
    if (!desktop::RunMenuCommand(x, shopBar, kShopCmdRectangle, shop.id, false, &why)) return (void)Fail(why);
    Pause(300);
    const int cx = shop.x + shop.width / 4, cy = shop.y + shop.height / 2;
    x.MovePointer(cx - 40, cy - 30);
    Pause(200);
    x.PointerButton(kLeftButton, true);
    Pause(200);
    for (int step = 1; step <= 10; ++step) {
      x.MovePointer(cx - 40 + step * 8, cy - 30 + step * 6);
      Pause(40);
    }
    Pause(300);
    x.PointerButton(kLeftButton, false);
    Pause(500);

    // OK: the scene frame comes back.
    if (!desktop::RunMenuCommand(x, shopBar, kShopCmdOk, shop.id, false, &why)) return (void)Fail(why);
    auto sceneBack = [&] {
      for (const xdrive::TopWindow& w : x.WindowsOf(program.pid()))
        if (w.id == frame.id) return true;
      return false;
    };
    if (!xdrive::Driver::WaitFor(sceneBack, kStepWait)) {
      std::string names;
      for (const xdrive::TopWindow& w : x.WindowsOf(program.pid())) names += " '" + w.name + "'";
      return (void)Fail("the scene frame after OK; the program's windows:" + names);
    }
    for (const xdrive::TopWindow& w : x.WindowsOf(program.pid()))
      if (w.id == frame.id) frameAfter = w;
    // The time line comes back with the scene frame and may take the
    // focus: once the program has answered (the windows and the focus are
    // where it put them), a click on the frame's caption gives it to the
    // frame.
    if (!desktop::Answered(x, frame.id, geometry)) return (void)Fail("the program's answer after OK");
    if (x.Focus() != frame.id) {
      x.MovePointer(frameAfter.x + frameAfter.width / 2, frameAfter.y + 8);
      Pause(100);
      desktop::Click(x);
    }
    if (!xdrive::Driver::WaitFor([&] { return x.Focus() == frame.id; }, kStepWait))
      return (void)Fail("the scene frame's focus after OK");
    if (!SaveAndRead(x, bar, frame.id, "edited.k3d", &saved, ReadSaved)) return;

    // The workshop again; another program drags a triangle of curves in
    // the workshop's own format onto the 2D pane; OK.
    x.MovePointer(view.centreX(), view.centreY());
    Pause(300);
    desktop::Click(x);
    Pause(60);
    desktop::Click(x);
    if (!xdrive::Driver::WaitFor(shopThere, kStepWait))
      return (void)Fail("the workshop's frame after the second double click" + desktop::ProgramWindows(x, program));
    if (!xdrive::Driver::WaitFor([&] { return x.Focus() == shop.id; }, kStepWait))
      return (void)Fail("the workshop's focus the second time");
    Pause(300);
    textAndPicture = x.DragData(shop.id, shop.x + shop.width / 4, shop.y + shop.height / 2,
                                {{"text/plain", "not curves"}, {"image/bmp", desktop::OnePixelBmp()}}, kStepWait);
    drag = x.DragData(shop.id, shop.x + shop.width / 4, shop.y + shop.height / 2,
                      {{"text/plain", "not curves"}, {"KINRA 3D Workshop Item", NativeTriangle()}}, kStepWait);
    Pause(500);
    if (!desktop::RunMenuCommand(x, shopBar, kShopCmdOk, shop.id, false, &why)) return (void)Fail(why);
    if (!xdrive::Driver::WaitFor(sceneBack, kStepWait))
      return (void)Fail("the scene frame after the second OK" + desktop::ProgramWindows(x, program));
    if (!desktop::Answered(x, frame.id, geometry)) return (void)Fail("the program's answer after the second OK");
    if (x.Focus() != frame.id) {
      x.MovePointer(frameAfter.x + frameAfter.width / 2, frameAfter.y + 8);
      Pause(100);
      desktop::Click(x);
    }
    if (!xdrive::Driver::WaitFor([&] { return x.Focus() == frame.id; }, kStepWait))
      return (void)Fail("the scene frame's focus after the second OK");
    if (!SaveAndRead(x, bar, frame.id, "dropped.k3d", &dropped, ReadSaved)) return;
    Exit(x, program, bar, frame.id);
  }
};

#define SHOP_RUN(run) DESKTOP_ROAD(ShopRun, run)

TEST(DesktopShop, TheDoubleClickOpensTheWorkshopInTheSceneFramesPlace) {
  SHOP_RUN(run);
  EXPECT_EQ(run->shopTitle.rfind("[", 0), 0u) << run->shopTitle;
  EXPECT_NE(run->shopTitle.find("] - "), std::string::npos) << run->shopTitle;
  EXPECT_TRUE(run->sceneHiddenWhileOpen);
}

// The workshop's 2D pane has its context menu.
TEST(DesktopShop, ARightClickInTheWorkshopOpensItsContextMenu) {
  SHOP_RUN(run);
  EXPECT_TRUE(run->contextMenuShown);
  EXPECT_TRUE(run->contextMenuClosed);
}

// The workshop takes the screen alone: the time line the user had open
// goes while it is open.
TEST(DesktopShop, TheTimeLineIsHiddenWhileTheWorkshopIsOpen) {
  SHOP_RUN(run);
  ASSERT_TRUE(run->timeLineBefore);
  EXPECT_FALSE(run->timeLineWhileOpen);
}

// After OK the scene frame is back where and as it was (a new
// configuration starts it maximised).
TEST(DesktopShop, TheSceneFrameComesBackAsItWas) {
  SHOP_RUN(run);
  ASSERT_GT(run->frameBefore.width, 0);
  EXPECT_EQ(run->frameAfter.x, run->frameBefore.x);
  EXPECT_EQ(run->frameAfter.y, run->frameBefore.y);
  EXPECT_EQ(run->frameAfter.width, run->frameBefore.width);
  EXPECT_EQ(run->frameAfter.height, run->frameBefore.height);
}

TEST(DesktopShop, TheSavedObjectHoldsTheRectangleAsItsSection) {
  SHOP_RUN(run);
  ASSERT_TRUE(run->made.read && run->saved.read) << run->made.error << run->saved.error;
  ASSERT_EQ(run->saved.extrusions, 1);
  // One more contour in the section, of five corner points.
  EXPECT_EQ(run->saved.sectionContours, std::max(run->made.sectionContours, 0) + 1);
  EXPECT_EQ(run->saved.fiveCornerContours, run->made.fiveCornerContours + 1);
}

// Curves dragged from another program in the workshop's own format land in
// the workshop: the drop is taken, and the object saved after OK holds one
// more contour in its section.
TEST(DesktopShop, CurvesDraggedFromAnotherProgramLandInTheWorkshop) {
  SHOP_RUN(run);
  EXPECT_TRUE(run->drag.accepted);
  EXPECT_TRUE(run->drag.finished);
  EXPECT_TRUE(run->drag.succeeded);
  EXPECT_NE(std::find(run->drag.asked.begin(), run->drag.asked.end(), "KINRA 3D Workshop Item"),
            run->drag.asked.end());
  ASSERT_TRUE(run->saved.read && run->dropped.read) << run->saved.error << run->dropped.error;
  EXPECT_EQ(run->dropped.sectionContours, run->saved.sectionContours + 1);
}

// Text and pictures without the workshop's formats are no curves: the
// workshop answers the drag with no drop, reads none of its data, and the
// saved object holds only the curves dropped after it.
TEST(DesktopShop, TextAndPicturesDraggedFromAnotherProgramAreRefused) {
  SHOP_RUN(run);
  EXPECT_TRUE(run->textAndPicture.statusSeen);
  EXPECT_FALSE(run->textAndPicture.accepted);
  EXPECT_TRUE(run->textAndPicture.asked.empty());
  ASSERT_TRUE(run->saved.read && run->dropped.read) << run->saved.error << run->dropped.error;
  EXPECT_EQ(run->dropped.sectionContours, run->saved.sectionContours + 1);
}

// With another program's text on the clipboard, the workshop asks that
// program once what it offers, not at each update of its Paste items.
TEST(DesktopShop, AnotherProgramsClipboardIsAskedOnceThoughTheWorkshopUpdatesPasteOften) {
  SHOP_RUN(run);
  EXPECT_EQ(run->offersAsked, 1);
}

// View > Rulers hides the 2D pane's rulers at once (the pane drawn again
// without them) and shows them again.
TEST(DesktopShop, ViewRulersTakesTheRulersAwayAndBringsThemBack) {
  SHOP_RUN(run);
  ASSERT_GT(run->rulerColumnShown, 10);
  EXPECT_LE(run->rulerColumnHidden, run->rulerColumnShown - 10);
  EXPECT_EQ(run->rulerColumnBack, run->rulerColumnShown);
}

TEST(DesktopShop, TheProgramEndsWithStatusZero) {
  SHOP_RUN(run);
  EXPECT_EQ(run->exitStatus, 0) << run->output;
}

}  // namespace
