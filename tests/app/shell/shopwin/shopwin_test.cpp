// The outline workshop in the started program: the object command on an
// extruded object opens the workshop frame in the scene frame's place, a
// rectangle drawn in the 2D view and OK put a new contour into the object
// with undo kind 10, Cancel changes nothing, and the frame's commands,
// cursors and Undo entry follow the editor.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "app/dialogs/shopoptspage.h"
#include "app/shell/shopdoc.h"
#include "app/shell/shopdrawtools.h"
#include "app/shell/shopframe.h"
#include "app/shell/shopmouse.h"
#include "app/shell/shopopen.h"
#include "app/shell/shoppreview.h"
#include "app/shell/shopshape.h"
#include "app/shell/shopundo.h"
#include "app/shell/shopview.h"
#include "app/shell/shopwin.h"
#include "app/shell/shopwindows.h"
#include "app/shell/vexaapp.h"
#include "engine/contour.h"
#include "engine/keys.h"
#include "engine/object.h"
#include "engine/outline.h"
#include "engine/tree.h"
#include "mac/appserv.h"
#include "mac/shellhooks.h"
#include "platform/user/wincalls.h"
#include "scene/objedit.h"
#include "scene/objeditoutline.h"
#include "scene/shoplink.h"
#include "scene/undo.h"
#include "tests/app/shell/shopwin/shopwinfix.h"

namespace cmdtest {
namespace {

// Contours of a chain that hold points.
int32_t Contours(const Contour* chain) {
  int32_t n = 0;
  for (const Contour* c = chain; c; c = c->next)
    if (c->pointCount > 0) ++n;
  return n;
}

const Contour* Section(SceneObject* o) {
  Outline outline = (Outline)EngGetAttachment(o, kAttachOutline);
  return outline ? EngOutlineChain(outline, kChainCross) : nullptr;
}

TEST_F(ShopWindowTest, TheObjectCommandOpensTheWorkshopInTheSceneFramesPlace) {
  SceneObject* o = Extruded("Logo");
  ASSERT_NE(gObjEditHooks.openShop, nullptr);
  ASSERT_EQ(EditChangeObjectType(o, 0), 0);
  Pump();
  CShopFrame* frame = ShopFlyoutState.frame;
  ASSERT_NE(frame, nullptr);
  CShopDoc* doc = ShopCurrentDocument();
  ASSERT_NE(doc, nullptr);
  const std::string scene = (LPCSTR)AppMainFrame->GetActiveDocument()->GetTitle();
  EXPECT_EQ(std::string((LPCSTR)doc->GetTitle()), "[Logo] - " + scene);
  char caption[256] = "";
  ::GetWindowTextA(frame->GetSafeHwnd(), caption, sizeof caption);
  EXPECT_EQ(std::string(caption).rfind("[Logo] - " + scene + " - ", 0), 0u) << caption;
  EXPECT_TRUE(::IsWindowVisible(frame->GetSafeHwnd()));
  EXPECT_FALSE(::IsWindowVisible(FrameWindow()));
  EXPECT_FALSE(::IsWindowEnabled(FrameWindow()));
  EXPECT_TRUE(TbTestModeFlags(MODE_SHOP_OPEN));
  EXPECT_EQ(AppToolWindowFrame, frame);
  EXPECT_EQ(TbShopFrameWindow(), frame->GetSafeHwnd());
  EXPECT_EQ(ShopActive(), 1);
  // Both panes stand, the 2D view hosts the current editing window.
  ASSERT_NE(ShopCurrentView(), nullptr);
  ASSERT_NE(ShopCurrent3DView(), nullptr);
  EXPECT_EQ(ShopCurrentView()->GetMacPort(), ShopGetCurrentPort());
  EXPECT_EQ(ShopGetWindowPort(kShopWinSection)->window, ShopCurrentView()->GetSafeHwnd());
  EXPECT_EQ(ShopGetWindowPort(kShopWinPreview)->window, ShopCurrent3DView()->GetSafeHwnd());
  EXPECT_EQ(ShopGetToolId(), kShopToolArrow);
  EXPECT_EQ(ShopGetPreviewTool(), kShopPreviewTurnX);
  EXPECT_EQ(ShopGetSectionShape()->count, 3 + 0);

  // Cancel: the scene frame comes back and nothing is recorded.
  const Outline before = (Outline)EngGetAttachment(o, kAttachOutline);
  const int32_t undos = UndoCount();
  Shop(kShopCmdCancel);
  EXPECT_EQ(ShopFlyoutState.frame, nullptr);
  EXPECT_EQ(ShopCurrentDocument(), nullptr);
  EXPECT_EQ(ShopCurrentView(), nullptr);
  EXPECT_EQ(ShopCurrent3DView(), nullptr);
  EXPECT_TRUE(::IsWindowVisible(FrameWindow()));
  EXPECT_TRUE(::IsWindowEnabled(FrameWindow()));
  EXPECT_FALSE(TbTestModeFlags(MODE_SHOP_OPEN));
  EXPECT_EQ(AppToolWindowFrame, AppMainFrame);
  EXPECT_EQ((Outline)EngGetAttachment(o, kAttachOutline), before);
  EXPECT_EQ(UndoCount(), undos);
  EXPECT_EQ(ShopGetWindowPort(kShopWinSection)->window, nullptr);
  EXPECT_TRUE(BoxTexts().empty());
}

// Help in the workshop as in the scene frame: its Help menu offers Index
// and What's This?; What's This? gives the help cursor and the next click,
// on the 2D view, asks for the workshop's own topic of that pane; Index
// asks for the index.
TEST_F(ShopWindowTest, WhatsThisAndIndexInTheWorkshopAskForItsHelp) {
  SceneObject* o = Extruded("Logo");
  ASSERT_EQ(EditChangeObjectType(o, 0), 0);
  Pump();
  CShopFrame* frame = ShopFlyoutState.frame;
  ASSERT_NE(frame, nullptr);
  HMENU bar = ::GetMenu(frame->GetSafeHwnd());
  for (UINT id : {UINT(kCmdHelpIndex), UINT(kCmdContextHelp)}) {
    EXPECT_NE(::GetMenuState(bar, id, MF_BYCOMMAND), UINT(-1)) << id;
    EXPECT_TRUE(ShopUpdate(id).enabled) << id;
  }
  HWND view = ShopCurrentView()->GetSafeHwnd();
  RECT r{};
  ::GetWindowRect(view, &r);
  UserClearHelpRequests();
  // The click waits in the input for the help mode's loop.
  HeadlessClick((r.left + r.right) / 2, (r.top + r.bottom) / 2);
  Shop(kCmdContextHelp);
  ASSERT_EQ(UserHelpRequests().size(), 1u);
  EXPECT_EQ(UserHelpRequests()[0].hwnd, frame->GetSafeHwnd());
  EXPECT_EQ(UserHelpRequests()[0].command, UINT(HELP_CONTEXT));
  EXPECT_EQ(UserHelpRequests()[0].data >> 16, 130u);  // the workshop's topics, not the scene frame's
  EXPECT_EQ(::GetCapture(), nullptr);
  Shop(kCmdHelpIndex);
  ASSERT_EQ(UserHelpRequests().size(), 2u);
  EXPECT_EQ(UserHelpRequests()[1].command, UINT(HELP_PARTIALKEY));
  Shop(kShopCmdCancel);
}

TEST_F(ShopWindowTest, ARectangleAndOkAddAContourWithOneUndo) {
  SceneObject* o = Extruded("Logo");
  ASSERT_EQ(Contours(Section(o)), 1);
  EditChangeObjectType(o, 0);
  Pump();
  ASSERT_NE(ShopFlyoutState.frame, nullptr);
  DrawRectangle(60, 60, 140, 120);
  ShopShape* section = ShopGetSectionShape();
  ASSERT_EQ(section->count, 3 + 5);
  Shop(kShopCmdOk);
  ASSERT_EQ(ShopFlyoutState.frame, nullptr) << (BoxTexts().empty() ? "" : BoxTexts()[0]);
  EXPECT_TRUE(BoxTexts().empty());
  EXPECT_TRUE(::IsWindowVisible(FrameWindow()));
  EXPECT_FALSE(TbTestModeFlags(MODE_SHOP_OPEN));
  // The section list holds one more contour: the rectangle's five corners.
  const Contour* chain = Section(o);
  ASSERT_EQ(Contours(chain), 2);
  int32_t fives = 0;
  for (const Contour* c = chain; c; c = c->next) {
    if (c->pointCount != 5) continue;
    ++fives;
    const ContourPoint* p = c->first;
    for (int32_t i = 0; i < c->pointCount; ++i, p = p->next) EXPECT_EQ(p->kind, kPointCorner);
  }
  EXPECT_EQ(fives, 1);
  // One key at the current time holds the new outline; undo kind 10.
  AnimKey key = EngFindKeyAtTime(o->keys, 0.0f);
  ASSERT_NE(key, nullptr);
  EXPECT_EQ((*key)->typeData.outline, (Outline)EngGetAttachment(o, kAttachOutline));
  EXPECT_EQ(UndoLastKind(), kUndoObjectType);
  EXPECT_TRUE(DocIsModified(DocGetCurrent()));

  // Undo gives the object and its key the former outline; Redo the new one.
  Command(kUndoMenuUndo);
  EXPECT_EQ(Contours(Section(o)), 1);
  EXPECT_EQ((*EngFindKeyAtTime(o->keys, 0.0f))->typeData.outline, (Outline)EngGetAttachment(o, kAttachOutline));
  Command(kUndoMenuRedo);
  EXPECT_EQ(Contours(Section(o)), 2);
}

TEST_F(ShopWindowTest, OkWithTheCheckBoxRetypesEveryKeyAndEmptiesTheUndoLists) {
  SceneObject* o = Extruded("Logo");
  EngSetCurrentTime(1.0f);
  EngSetKeyAtCurrentTime(o, 0xEFF0);
  EngSetCurrentTime(0.0f);
  UndoPush(nullptr, nullptr, nullptr, nullptr, 12);
  EditChangeObjectType(o, 0);
  Pump();
  DrawRectangle(60, 60, 140, 120);
  Shop(kShopCmdAllKeys);
  EXPECT_EQ(ShopFlyoutState.frame->CloseMode(), 0);
  Shop(kShopCmdOk);
  ASSERT_EQ(ShopFlyoutState.frame, nullptr);
  const Outline now = (Outline)EngGetAttachment(o, kAttachOutline);
  for (AnimKey k = o->keys; k; k = (*k)->next) EXPECT_EQ((*k)->typeData.outline, now);
  EXPECT_EQ(UndoCanUndo(), 0);
  EXPECT_EQ(UndoCanRedo(), 0);
}

TEST_F(ShopWindowTest, OkWithDegenerateShapesAsksAndStaysCancelNeverAsks) {
  SceneObject* o = Extruded("Flat", false);
  EditChangeObjectType(o, 0);
  Pump();
  // The section emptied: no object can be made of it.
  ShopShapeFreeNodes(ShopGetSectionShape());
  ASSERT_TRUE(ShopShapesDegenerate());
  Shop(kShopCmdOk);
  ASSERT_NE(ShopFlyoutState.frame, nullptr);
  ASSERT_EQ(BoxTexts().size(), 1u);
  EXPECT_EQ(BoxTexts()[0], Text(kShopAlertDegenerate));
  EXPECT_EQ(ShopActive(), 1);  // the editor stays open
  HeadlessClearMessageBoxes();
  // The close box passes Cancel: no question.
  ::SendMessageA(ShopFlyoutState.frame->GetSafeHwnd(), WM_CLOSE, 0, 0);
  Pump();
  EXPECT_EQ(ShopFlyoutState.frame, nullptr);
  EXPECT_TRUE(BoxTexts().empty());
  EXPECT_TRUE(::IsWindowVisible(FrameWindow()));
}

TEST_F(ShopWindowTest, ToolsSetTheThreeDToolAndTheCursors) {
  SceneObject* o = Extruded("Logo");
  EditChangeObjectType(o, 0);
  Pump();
  CShopDoc* doc = ShopCurrentDocument();
  ASSERT_NE(doc, nullptr);
  Shop(kShopToolZoomIn);
  EXPECT_EQ(ShopGetPreviewTool(), kShopPreviewLensTool);
  EXPECT_EQ(ShopCurrentView()->GetCursorKind(), 157);
  EXPECT_EQ(ShopCurrent3DView()->GetCursorKind(), 157);
  Shop(kShopCmdArrow);
  EXPECT_EQ(ShopGetPreviewTool(), kShopPreviewTurnX);
  EXPECT_EQ(ShopCurrentView()->GetCursorKind(), 1);
  // 32866 is checked, and so is its flyout.
  Shop(kShopCmdTurnY);
  EXPECT_EQ(ShopGetPreviewTool(), kShopPreviewTurnY);
  EXPECT_EQ(ShopUpdate(kShopCmdTurnY).checked, 1);
  EXPECT_EQ(ShopUpdate(kShopCmdTurnX).checked, 0);
  EXPECT_EQ(ShopUpdate(kShopCmdFlyout3D).checked, 1);
  EXPECT_EQ(ShopFlyoutState.last3D, (UINT)kShopCmdTurnY);
  Shop(kShopCmdArrow);
  EXPECT_EQ(ShopGetPreviewTool(), kShopPreviewTurnY);
  // 1006 twice comes back to the arrow.
  doc->OnCmdMsg(kShopToolDeletePoints, CN_COMMAND, nullptr, nullptr);
  EXPECT_EQ(ShopGetToolId(), kShopToolDeletePoints);
  EXPECT_EQ(ShopCurrentView()->GetCursorKind(), 160);
  doc->OnCmdMsg(kShopToolDeletePoints, CN_COMMAND, nullptr, nullptr);
  EXPECT_EQ(ShopGetToolId(), kShopToolArrow);
  // 1005 turns the point-adding mode on and off.
  doc->OnCmdMsg(kShopCmdAddPoints, CN_COMMAND, nullptr, nullptr);
  EXPECT_TRUE(ShopGetPointAdding());
  EXPECT_EQ(ShopCurrentView()->GetCursorKind(), 210);
  doc->OnCmdMsg(kShopCmdAddPoints, CN_COMMAND, nullptr, nullptr);
  EXPECT_FALSE(ShopGetPointAdding());
}

TEST(ShopCursors, TheToolTables) {
  struct Case {
    int32_t tool;
    bool option;
    int32_t cursor;
  } const cases[] = {
      {kShopToolDeletePoints, false, 160}, {kShopToolArrow, true, 210}, {kShopToolArrow, false, 1},
      {kShopToolLine, false, 4},           {kShopToolPolyline, false, 4}, {kShopToolClosedPolyline, false, 4},
      {kShopToolRectangle, false, 4},      {kShopToolEllipse, false, 4},  {kShopToolFreehand, false, 159},
      {kShopToolZoomIn, false, 157},       {kShopToolZoomOut, false, 158}, {kShopToolHand, false, 163},
      {12345, false, 1},
  };
  for (const Case& c : cases) EXPECT_EQ(ShopToolCursor(c.tool, c.option), c.cursor) << c.tool;
  EXPECT_EQ(Shop3DCursor(kShopPreviewLensTool, kShopToolZoomOut), 158);
  EXPECT_EQ(Shop3DCursor(kShopPreviewLensTool, kShopToolZoomIn), 157);
  EXPECT_EQ(Shop3DCursor(kShopPreviewLensTool, kShopToolArrow), 157);
  EXPECT_EQ(Shop3DCursor(kShopPreviewTurnX, kShopToolZoomOut), 1);
}

TEST_F(ShopWindowTest, FileCommandsAreOffAndTheUndoEntryFollowsTheStack) {
  SceneObject* o = Extruded("Logo");
  EditChangeObjectType(o, 0);
  Pump();
  for (UINT id : {57600u, 57601u, 57603u, 57604u, 57665u, 57616u, 57617u, 57618u, 57619u, 32823u, 57858u})
    EXPECT_EQ(ShopUpdate(id).enabled, 0) << id;
  StateUI undo = ShopUpdate(kUndoMenuUndo);
  EXPECT_EQ(undo.enabled, 0);
  EXPECT_EQ(undo.text, Text(10069) + Text(294));
  StateUI redo = ShopUpdate(kUndoMenuRedo);
  EXPECT_EQ(redo.enabled, 0);
  EXPECT_EQ(redo.text, Text(10070) + Text(293));
  DrawRectangle(60, 60, 140, 120);
  undo = ShopUpdate(kUndoMenuUndo);
  EXPECT_EQ(undo.enabled, 1);
  const std::string label = Text(10082);  // the rectangle's
  ASSERT_FALSE(label.empty());
  const std::string entry = TbGetWordOrder() ? label + " " + Text(10067) : Text(10067) + " " + label;
  EXPECT_EQ(undo.text, entry + Text(294));
  // Undo in the workshop takes the rectangle away again.
  Shop(kUndoMenuUndo);
  EXPECT_EQ(ShopGetSectionShape()->count, 3);
}

TEST_F(ShopWindowTest, PanesSplitTheClientAreaAndTheLensCommandsStepByOneFifteen) {
  SceneObject* o = Extruded("Logo");
  EditChangeObjectType(o, 0);
  Pump();
  CShopSplitter* splitter = ShopFlyoutState.frame->Splitter();
  ASSERT_NE(splitter, nullptr);
  RECT client{};
  ::GetClientRect(ShopFlyoutState.frame->GetSafeHwnd(), &client);
  // The client width at the splitter's creation, halved (the right pane
  // takes the odd pixel).
  const int w = splitter->GetColumnIdeal(0) + splitter->GetColumnIdeal(1);
  EXPECT_GT(w, 0);
  EXPECT_EQ(splitter->GetColumnIdeal(0), w / 2);
  (void)client;
  // The lens commands need the preview pane.
  if (!ShopGetPreviewShown()) Shop(kShopCmdPreviewPane);
  ASSERT_TRUE(splitter->SecondShown());
  ASSERT_FALSE(ShopShapesDegenerate());
  const float lens = ShopPreviewDisplay()->lens;
  Shop(kShopCmdLensUp);
  EXPECT_NEAR(ShopPreviewDisplay()->lens, lens * 1.15f, 1e-3f);
  Shop(kShopCmdLensDown);
  EXPECT_NEAR(ShopPreviewDisplay()->lens, lens, 1e-3f);
  // Hiding the preview pane, then closing: both views go.
  EXPECT_EQ(ShopUpdate(kShopCmdPreviewPane).checked, 1);
  Shop(kShopCmdPreviewPane);
  EXPECT_FALSE(splitter->SecondShown());
  EXPECT_FALSE(ShopGetPreviewShown());
  Shop(kShopCmdCancel);
  EXPECT_EQ(ShopCurrentView(), nullptr);
  EXPECT_EQ(ShopCurrent3DView(), nullptr);
}

TEST_F(ShopWindowTest, ADroppedPathTooLongForItsBufferIsRefused) {
  SceneObject* o = Extruded("Logo");
  EditChangeObjectType(o, 0);
  Pump();
  const std::string longPath = "/" + std::string(300, 'a') + ".ai";
  EXPECT_NE(ShopCurrentView()->ImportDroppedFile(longPath.c_str()), 0);
  EXPECT_EQ(ShopGetSectionShape()->count, 3);
  EXPECT_EQ(ShopImportFileName, nullptr);
}

TEST_F(ShopWindowTest, KeyLinksComeOffTheKeyAndGoBackOnIt) {
  SceneObject* o = Extruded("Logo");
  AnimKey key = EngFindKeyAtTime(o->keys, 0.0f);
  ASSERT_NE(key, nullptr);
  SceneDoc doc = DocGetCurrent();
  ShopLinkData a{7, {1.5f, -2.0f}, nullptr}, b{9, {3.0f, 4.0f}, nullptr};
  int32_t slot = 0;
  ASSERT_EQ(LinkAdd(doc, o, key, &a, &slot), 0);
  ASSERT_EQ(LinkAdd(doc, o, key, &b, &slot), 0);
  ASSERT_EQ((*key)->typeData.linkCount, 2);
  KeyLinkSave saved;
  EXPECT_EQ(KeyGetLinks(doc, o, key, &saved), 2);
  EXPECT_EQ((*key)->typeData.linkCount, 0);
  ASSERT_EQ(saved.links.size(), 2u);
  EXPECT_EQ(KeyRestoreLinks(doc, o, key, &saved), 2);
  EXPECT_EQ((*key)->typeData.linkCount, 2);
  bool sawA = false, sawB = false;
  for (int32_t s = 0; s < 8; ++s)
    if (ShopLink* link = LinkAt(doc, s)) {
      sawA = sawA || (link->third == 7 && link->centre[0] == 1.5f && link->centre[1] == -2.0f);
      sawB = sawB || (link->third == 9 && link->centre[0] == 3.0f && link->centre[1] == 4.0f);
    }
  EXPECT_TRUE(sawA && sawB);
  // The object command keeps them across the workshop.
  EditChangeObjectType(o, 0);
  Pump();
  EXPECT_EQ((*key)->typeData.linkCount, 0);
  Shop(kShopCmdCancel);
  EXPECT_EQ((*EngFindKeyAtTime(o->keys, 0.0f))->typeData.linkCount, 2);
}

}  // namespace
}  // namespace cmdtest

namespace cmdtest {
namespace {

// The point toolbox first shows inside the 2D view, at its top right: not
// over the frame's menu bar and the workshop's tool bar at the top left.
TEST_F(ShopWindowTest, ThePointToolboxShowsInsideTheTwoDViewsTopRight) {
  SceneObject* o = Extruded("Logo");
  EditChangeObjectType(o, 0);
  Pump();
  CShopToolbox* box = ShopFlyoutState.frame->Toolbox();
  ASSERT_NE(box, nullptr);
  ShopCurrentDocument()->OnCmdMsg(kShopToolDeletePoints, CN_COMMAND, nullptr, nullptr);
  Pump();
  ASSERT_TRUE(::IsWindowVisible(box->GetSafeHwnd()));
  RECT boxRect{}, view{}, frameRect{};
  ::GetWindowRect(box->GetSafeHwnd(), &boxRect);
  ::GetWindowRect(ShopCurrentView()->GetSafeHwnd(), &view);
  ::GetWindowRect(ShopFlyoutState.frame->GetSafeHwnd(), &frameRect);
  EXPECT_GE(boxRect.left, view.left);
  EXPECT_GE(boxRect.top, view.top);
  EXPECT_LE(boxRect.right, view.right);
  EXPECT_LE(boxRect.bottom, view.bottom);
  EXPECT_GT(boxRect.left, (view.left + view.right) / 2) << "not at the view's right";
  ::SendMessageA(ShopFlyoutState.frame->GetSafeHwnd(), WM_CLOSE, 0, 0);
  Pump();
}

TEST_F(ShopWindowTest, TheToolboxStaysOnEscAndTheThreeDViewGivesTheFocusAway) {
  SceneObject* o = Extruded("Logo");
  EditChangeObjectType(o, 0);
  Pump();
  // The first document registered the two formats.
  EXPECT_EQ(ShopFirstDocument, 0);
  EXPECT_NE(SHOP_CF_NATIVE, 0u);
  EXPECT_NE(SHOP_CF_ARTWORK, 0u);
  EXPECT_NE(SHOP_CF_NATIVE, SHOP_CF_ARTWORK);
  EXPECT_TRUE(ShopIsPrivateFormat(SHOP_CF_ARTWORK));
  EXPECT_FALSE(ShopIsNativeFormat(SHOP_CF_ARTWORK));
  // The delete-points tool shows the toolbox; Esc (IDCANCEL) leaves it.
  CShopToolbox* box = ShopFlyoutState.frame->Toolbox();
  ASSERT_NE(box, nullptr);
  EXPECT_FALSE(::IsWindowVisible(box->GetSafeHwnd()));
  ShopCurrentDocument()->OnCmdMsg(kShopToolDeletePoints, CN_COMMAND, nullptr, nullptr);
  EXPECT_TRUE(::IsWindowVisible(box->GetSafeHwnd()));
  ::SendMessageA(box->GetSafeHwnd(), WM_COMMAND, IDCANCEL, 0);
  Pump();
  EXPECT_TRUE(::IsWindow(box->GetSafeHwnd()));
  EXPECT_TRUE(::IsWindowVisible(box->GetSafeHwnd()));
  // The arrow tool out of point mode hides it again.
  Shop(kShopCmdArrow);
  EXPECT_FALSE(::IsWindowVisible(box->GetSafeHwnd()));
  // The focus given to the 3D view goes on to the 2D view.
  if (!ShopGetPreviewShown()) Shop(kShopCmdPreviewPane);
  ::SetFocus(ShopCurrent3DView()->GetSafeHwnd());
  Pump();
  EXPECT_EQ(::GetFocus(), ShopCurrentView()->GetSafeHwnd());
  EXPECT_EQ(ShopFlyoutState.frame->GetActiveView(), ShopCurrentView());
  // The close box gives the tool windows back to the main frame.
  ::SendMessageA(ShopFlyoutState.frame->GetSafeHwnd(), WM_CLOSE, 0, 0);
  Pump();
  EXPECT_EQ(AppToolWindowFrame, AppMainFrame);
  EXPECT_EQ(ShopFlyoutState.frame, nullptr);
}

}  // namespace
}  // namespace cmdtest

#include "app/edit/vwmouse.h"

namespace cmdtest {
namespace {

// An extruded object made by the scene's tool has no outline: the workshop
// opens on empty shapes, and a rectangle drawn in the section is enough
// for OK in extrusion mode (the profiles it does not show are not asked).
TEST_F(ShopWindowTest, AToolMadeExtrusionTakesItsFirstSectionWithOk) {
  SceneObject* o = ObjCreateAtPoint(kObjExtrude, 0, 0);
  ASSERT_NE(o, nullptr);
  EngAddChild(EngGetSceneRoot(), o);
  EngSetKeyAtCurrentTime(o, 0xEFF0);
  EditChangeObjectType(o, 0);
  Pump();
  ASSERT_NE(ShopFlyoutState.frame, nullptr);
  EXPECT_EQ(ShopGetSectionShape()->count, 0);
  EXPECT_TRUE(ShopShapesDegenerate());
  DrawRectangle(60, 60, 140, 120);
  ASSERT_EQ(ShopGetSectionShape()->count, 5);
  Shop(kShopCmdOk);
  ASSERT_EQ(ShopFlyoutState.frame, nullptr) << (BoxTexts().empty() ? "" : BoxTexts()[0]);
  const Contour* chain = Section(o);
  ASSERT_NE(chain, nullptr);
  EXPECT_EQ(Contours(chain), 1);
  EXPECT_EQ(chain->pointCount, 5);
  EXPECT_EQ(UndoLastKind(), kUndoObjectType);
  // Undo takes the first outline away again, Redo brings it back.
  Command(kUndoMenuUndo);
  EXPECT_EQ(EngGetAttachment(o, kAttachOutline), nullptr);
  EXPECT_EQ((*EngFindKeyAtTime(o->keys, 0.0f))->typeData.outline, nullptr);
  Command(kUndoMenuRedo);
  ASSERT_NE(Section(o), nullptr);
  EXPECT_EQ(Section(o)->pointCount, 5);
}

// A control of the window or of any window inside it.
HWND FindControl(HWND root, int id) {
  for (HWND child = ::GetWindow(root, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
    if (::GetDlgCtrlID(child) == id) return child;
    if (HWND inner = FindControl(child, id)) return inner;
  }
  return nullptr;
}

// What the workshop settings dialog showed when it opened, with the answer
// given to it: the rulers check turned to `rulers`, then OK, or Cancel.
struct SettingsSeen {
  bool opened = false;
  bool enabled = false;
  bool checked = false;
  HWND owner = nullptr;
  // The texts of the page's radios and checks, by control id.
  std::map<int, std::string> labels;
};
struct SettingsAnswer {
  SettingsSeen* seen;
  int rulers;  // -1 Cancel
};
BOOL AnswerSettings(void* context) {
  auto* a = static_cast<SettingsAnswer*>(context);
  HWND dialog = ::GetActiveWindow();
  if (a->seen->opened || !dialog) return FALSE;
  a->seen->opened = true;
  HWND check = FindControl(dialog, IDC_SHOP_VIEW_SWITCH);
  a->seen->enabled = check && ::IsWindowEnabled(check);
  a->seen->checked = check && ::SendMessageA(check, BM_GETCHECK, 0, 0) == BST_CHECKED;
  a->seen->owner = ::GetWindow(dialog, GW_OWNER);
  for (int id : {1164, 1165, 1009, 1010, 1062, 1063, int(IDC_SHOP_VIEW_SWITCH)}) {
    char text[128] = "";
    if (HWND control = FindControl(dialog, id)) ::GetWindowTextA(control, text, sizeof text);
    a->seen->labels[id] = text;
  }
  if (a->rulers >= 0 && check) ::SendMessageA(check, BM_SETCHECK, a->rulers ? BST_CHECKED : BST_UNCHECKED, 0);
  ::PostMessageA(dialog, WM_COMMAND, a->rulers >= 0 ? IDOK : IDCANCEL, 0);
  return TRUE;
}

TEST_F(ShopWindowTest, SettingsOpenTheWorkshopPageWhoseCheckIsTheRulersSwitch) {
  SceneObject* o = Extruded("Logo");
  ASSERT_EQ(EditChangeObjectType(o, 0), 0);
  Pump();
  ASSERT_NE(ShopCurrentView(), nullptr);
  ASSERT_TRUE(ShopCurrentView()->RulersShown());
  SettingsSeen seen;
  SettingsAnswer answer{&seen, 0};
  HeadlessSetIdleHook(AnswerSettings, &answer);
  Shop(kShopCmdSettings);
  HeadlessSetIdleHook(nullptr, nullptr);
  ASSERT_TRUE(seen.opened);
  EXPECT_EQ(seen.owner, ShopFlyoutState.frame->GetSafeHwnd());
  EXPECT_TRUE(seen.enabled);
  EXPECT_TRUE(seen.checked);
  EXPECT_FALSE(ShopCurrentView()->RulersShown());
  // The page shows the switch as it is now, and turns it back on.
  seen = SettingsSeen{};
  answer.rulers = 1;
  HeadlessSetIdleHook(AnswerSettings, &answer);
  Shop(kShopCmdSettings);
  HeadlessSetIdleHook(nullptr, nullptr);
  ASSERT_TRUE(seen.opened);
  EXPECT_FALSE(seen.checked);
  EXPECT_TRUE(ShopCurrentView()->RulersShown());
}

// Workshop > Settings: each radio and check of the page says what it sets
// (the two radio pairs are the flags of rectangles and ellipses drawn from
// the centre and of new points made curve points).
TEST_F(ShopWindowTest, TheWorkshopSettingsSayWhatTheySet) {
  SceneObject* o = Extruded("Logo");
  ASSERT_EQ(EditChangeObjectType(o, 0), 0);
  Pump();
  SettingsSeen seen;
  SettingsAnswer answer{&seen, -1};
  HeadlessSetIdleHook(AnswerSettings, &answer);
  Shop(kShopCmdSettings);
  HeadlessSetIdleHook(nullptr, nullptr);
  ASSERT_TRUE(seen.opened);
  const std::map<int, std::string> expected = {
      {1164, "From the c&entre"}, {1165, "From a &corner"},       {1009, "C&urve points"},
      {1010, "Co&rner points"},   {1062, "&Snap to the grid"},    {1063, "Show the &grid"},
      {int(IDC_SHOP_VIEW_SWITCH), "Show the ru&lers"},
  };
  EXPECT_EQ(seen.labels, expected);
}

TEST_F(ShopWindowTest, ADoubleClickOnTheRulersOpensTheSettings) {
  SceneObject* o = Extruded("Logo");
  ASSERT_EQ(EditChangeObjectType(o, 0), 0);
  Pump();
  ASSERT_NE(ShopCurrentView(), nullptr);
  HWND view = ShopCurrentView()->GetSafeHwnd();
  struct Case {
    int x, y;
    bool rulers;
    bool opens;
  } cases[] = {{5, 60, true, true}, {60, 5, true, true}, {60, 60, true, false}, {5, 60, false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.x * 100 + c.y);
    ShopCurrentView()->SetRulersShown(c.rulers ? TRUE : FALSE);
    SettingsSeen seen;
    SettingsAnswer answer{&seen, -1};
    HeadlessSetIdleHook(AnswerSettings, &answer);
    ::SendMessageA(view, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(c.x, c.y));
    HeadlessSetIdleHook(nullptr, nullptr);
    Pump();
    EXPECT_EQ(seen.opened, c.opens);
    if (c.opens) EXPECT_TRUE(seen.enabled);
  }
  ShopCurrentView()->SetRulersShown(TRUE);
}

}  // namespace
}  // namespace cmdtest

#include "tests/support/testsupport.h"

namespace cmdtest {
namespace {

// Little-endian words of a metafile.
void Put16(std::string* b, int v) { b->push_back(char(v & 0xFF)), b->push_back(char((v >> 8) & 0xFF)); }
void Put32(std::string* b, int64_t v) { Put16(b, int(v & 0xFFFF)), Put16(b, int((v >> 16) & 0xFFFF)); }

// A placeable metafile of one filled polygon, the triangle (0, 0), (100, 0),
// (50, 100) at 72 units to the inch: one polygon record, no closing point;
// without `polygon`, the same metafile drawing nothing.
std::string WmfTriangle(bool polygon = true) {
  std::string records;
  auto record = [&](int function, std::initializer_list<int> words) {
    Put32(&records, 3 + int(words.size()));
    Put16(&records, function);
    for (int w : words) Put16(&records, w);
  };
  record(0x020B, {0, 0});        // window origin
  record(0x020C, {100, 100});    // window extent
  record(0x02FC, {0, 0, 0, 0});  // a black solid brush
  record(0x012D, {0});           // selected
  if (polygon) record(0x0324, {3, 0, 0, 100, 0, 50, 100});
  record(0, {});
  std::string b;
  Put32(&b, 0x9AC6CDD7);
  for (int w : {0, 0, 0, 100, 100, 72}) Put16(&b, w);
  Put32(&b, 0);
  int sum = 0;
  for (size_t i = 0; i < b.size(); i += 2) sum ^= uint8_t(b[i]) | uint8_t(b[i + 1]) << 8;
  Put16(&b, sum);
  for (int w : {1, 9, 0x300}) Put16(&b, w);
  Put32(&b, 9 + int64_t(records.size() / 2));
  Put16(&b, 1);
  Put32(&b, 10);
  Put16(&b, 0);
  return b + records;
}

// An enhanced metafile of one polygon, the same triangle in device units,
// its frame 26.46 mm (100 pixels at 96 to the inch) square.
std::string EmfTriangle() {
  std::string body;
  auto record = [&](int type, std::initializer_list<int64_t> words) {
    Put32(&body, type);
    Put32(&body, 8 + 4 * int64_t(words.size()));
    for (int64_t w : words) Put32(&body, w);
  };
  record(39, {1, 0, 0, 0});  // a black solid brush in slot 1
  record(37, {1});           // selected
  record(3, {0, 0, 100, 100, 3, 0, 0, 100, 0, 50, 100});
  record(14, {0, 0x10, 20});
  std::string b;
  for (int64_t w : {1, 108, 0, 0, 100, 100, 0, 0, 2646, 2646, 0x464D4520, 0x10000}) Put32(&b, w);
  Put32(&b, 108 + int64_t(body.size()));
  Put32(&b, 5);
  Put16(&b, 2), Put16(&b, 0);
  for (int64_t w : {0, 0, 0, 1024, 768, 270, 203, 0, 0, 0, 270000, 203000}) Put32(&b, w);
  return b + body;
}

// A metafile's closed figure dropped on the workshop is a closed figure
// there: its first point comes again at its end (as the workshop's own
// tools close a figure), so the 2D view draws its closing side; one that
// already ends on its first point (the text metafile's closing record) gets
// no second copy.  OK puts the closed contour into the object.
TEST_F(ShopWindowTest, ADroppedMetafilesPolygonIsAClosedFigure) {
  testsupport::ScratchDir dir;
  struct Case {
    const char* name;
    std::string bytes;
  } const cases[] = {
      {"triangle.wmf", WmfTriangle()},
      {"triangle.emf", EmfTriangle()},
      {"triangle.tmf", "@HalvoMF 401 0 0 1000 1000\r\n{\r\n@m 0 0 @L 1000 0 @l 500 1000 @cl @p\r\n}\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir.file(c.name);
    testsupport::WriteFileBytes(path, c.bytes);
    SceneObject* o = Extruded(c.name);
    ASSERT_EQ(EditChangeObjectType(o, 0), 0);
    Pump();
    ASSERT_NE(ShopCurrentView(), nullptr);
    ShopShape* section = ShopGetSectionShape();
    const int32_t before = section->count;
    ASSERT_EQ(ShopCurrentView()->ImportDroppedFile(path.c_str()), 0) << (BoxTexts().empty() ? "" : BoxTexts()[0]);
    // Three corners and the first again, the last ending its figure.
    ASSERT_EQ(section->count, before + 4);
    const ShopNode* first = ShopShapeNodeAt(section, before);
    const ShopNode* last = ShopShapeNodeAt(section, before + 3);
    ASSERT_TRUE(first && last);
    EXPECT_EQ(last->x, first->x);
    EXPECT_EQ(last->y, first->y);
    EXPECT_NE(last->flags & kShopNodeBreak, 0u);
    Shop(kShopCmdOk);
    ASSERT_EQ(ShopFlyoutState.frame, nullptr) << (BoxTexts().empty() ? "" : BoxTexts()[0]);
    const Contour* chain = Section(o);
    ASSERT_EQ(Contours(chain), 2);
    const Contour* added = chain->next;
    ASSERT_EQ(added->pointCount, 4);
    const ContourPoint* end = added->first;
    for (int32_t i = 1; i < added->pointCount; ++i) end = end->next;
    EXPECT_EQ(end->x, added->first->x);
    EXPECT_EQ(end->y, added->first->y);
  }
}

}  // namespace
}  // namespace cmdtest

#include "app/shell/shoptools.h"
#include "mac/offdraw.h"

namespace cmdtest {
namespace {

// The colour (0xRRGGBB) of a pixel of a window's client area.
uint32_t PixelAt(HWND window, int32_t x, int32_t y) {
  HDC dc = ::GetDC(window);
  const COLORREF c = ::GetPixel(dc, x, y);
  ::ReleaseDC(window, dc);
  return uint32_t(GetRValue(c)) << 16 | uint32_t(GetGValue(c)) << 8 | GetBValue(c);
}

// A dropped file that no filter reads is refused with the filter
// manager's reason, not with the alert of a drawing without paths; a
// metafile that the filter reads but that draws nothing gets that alert.
TEST_F(ShopWindowTest, ADroppedFileNoFilterReadsSaysSo) {
  testsupport::ScratchDir dir;
  const std::string unknown = dir.file("shape.eps"), empty = dir.file("empty.wmf");
  testsupport::WriteFileBytes(unknown, "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 10 10\n0 0 moveto 10 0 lineto fill\n");
  testsupport::WriteFileBytes(empty, WmfTriangle(false));
  SceneObject* o = Extruded("Logo");
  ASSERT_EQ(EditChangeObjectType(o, 0), 0);
  Pump();
  ASSERT_NE(ShopCurrentView(), nullptr);
  const int32_t before = ShopGetSectionShape()->count;
  HeadlessClearMessageBoxes();
  EXPECT_NE(ShopCurrentView()->ImportDroppedFile(unknown.c_str()), 0);
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{Text(24859)});
  HeadlessClearMessageBoxes();
  EXPECT_NE(ShopCurrentView()->ImportDroppedFile(empty.c_str()), 0);
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{Text(201)});
  EXPECT_EQ(ShopGetSectionShape()->count, before);
  HeadlessClearMessageBoxes();
}

// A white trace picture behind the section: the workshop draws it at half
// its brightness, so that the section's white lines stay visible over it.
TEST_F(ShopWindowTest, TheSectionStaysVisibleOverAWhiteTracePicture) {
  SceneObject* o = Extruded("Logo");
  ASSERT_EQ(EditChangeObjectType(o, 0), 0);
  Pump();
  ASSERT_NE(ShopCurrentView(), nullptr);
  GWorldPtr white = nullptr;
  ASSERT_EQ(TbNewOffscreen(0, 0, 2000, 2000, 32, 0, &white), 0);
  const RGBColor colour{0xFFFF, 0xFFFF, 0xFFFF};
  ASSERT_EQ(TbFillOffscreen(white, &colour), 0);
  ShopSetTracePicture(white);
  ::RedrawWindow(ShopCurrentView()->GetSafeHwnd(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  Pump();
  HWND view = ShopCurrentView()->GetSafeHwnd();
  // The section's first side, from (-1, -1) to (1, -1): a row of the
  // window.
  const ShopNode* a = ShopGetSectionShape()->first;
  ASSERT_TRUE(a && a->next);
  const ShopNode* b = a->next;
  ASSERT_EQ(a->v, b->v);
  const int32_t x = (a->h + b->h) / 2, y = a->v;
  ASSERT_GT(y - 6, 0);
  EXPECT_EQ(PixelAt(view, x, y), 0xFFFFFFu);
  // Mid grey (the window's colours may round it by one step).
  const uint32_t behind = PixelAt(view, x, y - 6);
  EXPECT_NEAR(double(behind >> 16), 128.0, 2.0) << std::hex << behind;
  EXPECT_EQ(behind & 0xFF, behind >> 16) << std::hex << behind;
  EXPECT_EQ((behind >> 8) & 0xFF, behind >> 16) << std::hex << behind;
  ShopDropTracePicture();
}

}  // namespace
}  // namespace cmdtest
