// The workshop's face in the started program, opened as a user opens it
// (the object command on an extruded object): its own tool bar with the
// editor's buttons, the preview's tool rollup behind command 32985, the
// context menus of the 2D view for the whole shape and for its points, the
// data exchange items of its menu bar, and the toolbox's bitmap buttons,
// which show the mode of their command.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "app/dialogs/scenerollup.h"
#include "app/shell/shopdoc.h"
#include "app/shell/shopitem.h"
#include "app/shell/shopmouse.h"
#include "app/shell/shoppaste.h"
#include "app/shell/shoppreview.h"
#include "app/shell/shopshape.h"
#include "app/shell/shopwin.h"
#include "platform/gdi/wingdi.h"
#include "platform/mfc/cmdui.h"
#include "platform/mfc/module.h"
#include "platform/mfc/oledata.h"
#include "platform/mfc/oledlg.h"
#include "platform/mfc/statusbar.h"
#include "platform/user/menu.h"
#include "platform/user/vkeys.h"
#include "scene/objedit.h"
#include "suite/ui/flyout.h"
#include "suite/ui/rollupmgr.h"
#include "suite/ui/toolbar.h"
#include "suite/ui/toolitem.h"
#include "tests/app/shell/shopwin/shopwinfix.h"

namespace cmdtest {
namespace {

constexpr UINT kShopBar = 6;        // the bar titled by text 283
constexpr UINT kSceneBars[] = {7, 11};  // the scene frame's two shown bars

class ShopFaceTest : public ShopWindowTest {
 protected:
  void Open() {
    SceneObject* o = Extruded("Logo");
    ASSERT_EQ(EditChangeObjectType(o, 0), 0);
    Pump();
    ASSERT_NE(ShopFlyoutState.frame, nullptr);
  }
  CShopToolbox* Box() { return ShopFlyoutState.frame ? ShopFlyoutState.frame->Toolbox() : nullptr; }
  // The screen centre of a window.
  static POINT Centre(HWND w) {
    RECT r{};
    ::GetWindowRect(w, &r);
    return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  }
};

std::vector<UINT> BarCommands(WHalvoToolBar* bar) {
  std::vector<UINT> ids;
  for (WBareToolItem* item : bar->m_items)
    if (item) ids.push_back(item->GetCommandId());
  return ids;
}

bool Has(const std::vector<UINT>& ids, UINT id) { return std::find(ids.begin(), ids.end(), id) != ids.end(); }

// --- Tool bar ---------------------------------------------------------------------

TEST_F(ShopFaceTest, TheWorkshopShowsItsOwnToolBarAndItsButtonsRunTheEditorsTools) {
  Open();
  CShopFrame* frame = ShopFlyoutState.frame;
  WHalvoToolBar* bar = ToolbarFindBarById(kShopBar, frame);
  ASSERT_NE(bar, nullptr);
  EXPECT_TRUE(::IsWindowVisible(bar->GetSafeHwnd()));
  EXPECT_EQ(bar->CommandTarget(), frame->GetSafeHwnd());
  const std::vector<UINT> ids = BarCommands(bar);
  for (UINT id : {32843u, 32857u, 32869u, 32858u, 32859u, 32864u}) EXPECT_TRUE(Has(ids, id)) << id;
  // The scene's bars are made here too but stay hidden.
  for (UINT id : kSceneBars) {
    WHalvoToolBar* other = ToolbarFindBarById(id, frame);
    ASSERT_NE(other, nullptr) << id;
    EXPECT_FALSE(::IsWindowVisible(other->GetSafeHwnd())) << id;
  }

  // The program's idle turn brings the buttons up to date; a click on the
  // hand tool's button then chooses the hand in the workshop.
  App().OnIdle(0);
  WBareToolItem* hand = nullptr;
  for (WBareToolItem* item : bar->m_items)
    if (item && item->GetCommandId() == kShopToolHand) hand = item;
  ASSERT_NE(hand, nullptr);
  RECT r{};
  hand->GetRect(&r);
  POINT at{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  ::ClientToScreen(bar->GetSafeHwnd(), &at);
  RECT w{};
  ::GetWindowRect(bar->GetSafeHwnd(), &w);
  HeadlessClick(at.x, at.y);
  Pump();
  EXPECT_TRUE(hand->IsEnabled());
  EXPECT_EQ(ShopGetToolId(), (int32_t)kShopToolHand);

  // Back in the scene its bars show again, and the workshop's are gone
  // (the scene frame holds one too, hidden: nothing there runs its tools).
  Shop(kShopCmdCancel);
  for (UINT id : kSceneBars) {
    WHalvoToolBar* scene = ToolbarFindBarById(id, AppMainFrame);
    ASSERT_NE(scene, nullptr) << id;
    EXPECT_TRUE(::IsWindowVisible(scene->GetSafeHwnd())) << id;
  }
  WHalvoToolBar* sceneShopBar = ToolbarFindBarById(kShopBar, AppMainFrame);
  ASSERT_NE(sceneShopBar, nullptr);
  EXPECT_FALSE(::IsWindowVisible(sceneShopBar->GetSafeHwnd()));
}

// Each group button of the workshop's bar opens, from a press on its
// corner mark, the flyout of its group's tools; a tool clicked there is
// the editor's current tool.
TEST_F(ShopFaceTest, EachGroupButtonOfTheWorkshopOpensItsFlyout) {
  const struct {
    UINT button;
    std::vector<UINT> tools;
    UINT chosen;  // 0: only opened
  } cases[] = {
      {32858, {32854, 32855, 32856}, kShopToolZoomOut},
      {32859, {32845, 32846, 32851, 32852, 32848, 32849}, kShopToolEllipse},
      {32864, {32865, 32866, 32867}, 0},
  };
  Open();
  CShopFrame* frame = ShopFlyoutState.frame;
  WHalvoToolBar* bar = ToolbarFindBarById(kShopBar, frame);
  ASSERT_NE(bar, nullptr);
  App().OnIdle(0);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.button);
    WBareToolItem* button = nullptr;
    for (WBareToolItem* item : bar->m_items)
      if (item && item->GetCommandId() == c.button) button = item;
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(button->IsEnabled());
    RECT r{};
    button->GetRect(&r);
    POINT corner{r.right - 2, r.bottom - 2};
    ::ClientToScreen(bar->GetSafeHwnd(), &corner);
    HeadlessClick(corner.x, corner.y);
    Pump();
    WHalvoToolBar* flyout = ToolbarOpenFlyout();
    ASSERT_NE(flyout, nullptr);
    std::vector<UINT> ids;
    WBareToolItem* pick = nullptr;
    for (WBareToolItem* item : flyout->m_items) {
      ids.push_back(item->GetCommandId());
      if (item->GetCommandId() == c.chosen) pick = item;
    }
    EXPECT_EQ(ids, c.tools);
    if (!c.chosen) {
      CloseFlyout();
      continue;
    }
    ASSERT_NE(pick, nullptr);
    pick->GetRect(&r);
    POINT centre{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    ::ClientToScreen(flyout->GetSafeHwnd(), &centre);
    EXPECT_TRUE(pick->IsEnabled());
    EXPECT_EQ(::WindowFromPoint(centre), flyout->GetSafeHwnd());
    HeadlessClick(centre.x, centre.y);
    Pump();
    EXPECT_EQ(ToolbarOpenFlyout(), nullptr);
    EXPECT_EQ(ShopGetToolId(), (int32_t)c.chosen);
  }
}

// --- Menus: every item runs something and says what ------------------------------

// Each item of the workshop's menu bar and of its 2D view's two context
// menus has a handler along the workshop frame's routing, and selecting it
// puts its prompt on the workshop's status line.
TEST_F(ShopFaceTest, EveryItemOfTheWorkshopsMenusRunsSomethingAndShowsItsPrompt) {
  Open();
  CShopFrame* frame = ShopFlyoutState.frame;
  ASSERT_NE(frame->StatusBar(), nullptr);
  std::set<UINT> ids;
  HMENU bar = ::GetMenu(frame->GetSafeHwnd());
  ASSERT_NE(bar, nullptr);
  apptest::CollectMenu(bar, &ids);
  for (UINT menuId : {216u, 223u}) {
    HMENU menu = ::LoadMenuA(AppResourceInstance, MAKEINTRESOURCEA(menuId));
    ASSERT_NE(menu, nullptr) << menuId;
    apptest::CollectMenu(menu, &ids);
    ::DestroyMenu(menu);
  }
  ASSERT_GT(ids.size(), 25u);
  for (UINT id : ids) {
    AFX_CMDHANDLERINFO info{};
    EXPECT_TRUE(frame->OnCmdMsg(id, CN_COMMAND, nullptr, &info)) << "item " << id << " runs nothing";
    ::SendMessageA(frame->GetSafeHwnd(), WM_MENUSELECT, MAKEWPARAM(id, 0), LPARAM(bar));
    const std::string prompt = (LPCSTR)frame->StatusBar()->GetPaneText(0);
    EXPECT_GE(prompt.size(), 10u) << "item " << id << " shows \"" << prompt << "\"";
  }
  // The menu closed: the status line is back to its idle text.
  ::SendMessageA(frame->GetSafeHwnd(), WM_MENUSELECT, MAKEWPARAM(0, 0xFFFF), 0);
  EXPECT_EQ(std::string((LPCSTR)frame->StatusBar()->GetPaneText(0)), "Ready");
}

// --- Tool rollup --------------------------------------------------------------------

TEST_F(ShopFaceTest, CommandToolRollupOpensThePreviewsRollupWhichGoesWithTheWorkshop) {
  Open();
  ASSERT_NE(AppRollupManager, nullptr);
  WGroup* group = nullptr;
  auto* rollup = dynamic_cast<CToolRollup*>(AppRollupManager->FindRollup(kShopToolRollupId, &group));
  ASSERT_NE(rollup, nullptr);
  EXPECT_EQ(rollup, ShopFlyoutState.frame->ToolRollup());
  EXPECT_EQ(group, AppRollupManager->FindGroup(kShopRollupGroup));
  // Its arrows turn the preview about the screen axes and the view axis.
  EXPECT_EQ(rollup->First(), &ShopPreviewRotateCb);
  EXPECT_EQ(rollup->Second(), &ShopPreviewRollCb);

  StateUI closed = ShopUpdate(kShopCmdToolRollup);
  EXPECT_EQ(closed.enabled, 1);
  EXPECT_EQ(closed.checked, 0);
  Shop(kShopCmdToolRollup);
  HWND window = AppRollupManager->GetRollupWindow(kShopToolRollupId);
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(::IsWindowVisible(window));
  EXPECT_NE(::GetDlgItem(window, IDC_NUDGE_LEFT), nullptr);
  StateUI open = ShopUpdate(kShopCmdToolRollup);
  EXPECT_EQ(open.enabled, 1);
  EXPECT_EQ(open.checked, 1);

  Shop(kShopCmdCancel);
  EXPECT_EQ(AppRollupManager->FindGroup(kShopRollupGroup), nullptr);
  EXPECT_EQ(AppRollupManager->FindRollup(kShopToolRollupId), nullptr);
  EXPECT_FALSE(::IsWindow(window));
}

// --- Context menus ------------------------------------------------------------------

// A right click in the 2D view; `keys` are typed once the popup shows (a
// menu still open after them is closed).  Whether a popup showed.
struct MenuScript {
  std::vector<UINT> keys;
  bool shown = false;
  int turns = 0;
};

BOOL TypeIntoPopup(void* context) {
  auto* s = static_cast<MenuScript*>(context);
  if (++s->turns > 2000) {
    EndMenu();
    return FALSE;
  }
  if (!MenuPopupWindow(0)) return FALSE;
  if (!s->shown) {
    s->shown = true;
    for (UINT vk : s->keys) HeadlessKeyPress(vk);
    return TRUE;
  }
  EndMenu();
  return TRUE;
}

TEST_F(ShopFaceTest, ARightClickOpensTheShapeMenuOrThePointMenuAndRunsTheirItems) {
  Open();
  CShopView* view = ShopCurrentView();
  ASSERT_NE(view, nullptr);
  ASSERT_NE(view->Selection(), nullptr);
  const POINT at = Centre(view->GetSafeHwnd());
  ShopShape* section = ShopGetSectionShape();
  ASSERT_EQ(section->count, 3);
  auto selected = [&] {
    int n = 0;
    for (ShopNode* p = section->first; p; p = p->next) n += (p->flags & kShopNodeSelected) ? 1 : 0;
    return n;
  };
  auto curves = [&] {
    int n = 0;
    for (ShopNode* p = section->first; p; p = p->next) n += (p->flags & kShopNodeCurve) ? 1 : 0;
    return n;
  };
  // Each step a right click and the keys typed into the menu that shows;
  // what the shape is like after it (-1: not looked at).
  struct Step {
    const char* what;
    std::vector<UINT> keys;
    bool pointMode;
    int selected, curves;
  } steps[] = {
      {"the shape menu's Point Editing", {'P'}, true, 0, 0},
      // Nothing is selected: Curve Points is greyed and refuses its key.
      {"the point menu's greyed Curve Points", {'U'}, true, 0, 0},
      {"the point menu's Select All Points", {'S'}, true, 3, 0},
      {"the point menu's Curve Points", {'U'}, true, 3, 3},
      {"the point menu's Arrow", {'A'}, false, -1, 3},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    MenuScript script;
    script.keys = step.keys;
    HeadlessSetIdleHook(TypeIntoPopup, &script);
    HeadlessClick(at.x, at.y, VK_RBUTTON);
    Pump();
    HeadlessSetIdleHook(nullptr, nullptr);
    EXPECT_TRUE(script.shown);
    EXPECT_EQ(MenuPopupWindow(0), nullptr);
    EXPECT_EQ(ShopCurrentShapeInPointMode(), step.pointMode);
    if (step.selected >= 0) EXPECT_EQ(selected(), step.selected);
    EXPECT_EQ(curves(), step.curves);
  }
}

std::vector<UINT> PopupItems(UINT menuId) {
  std::vector<UINT> ids;
  HMENU menu = ::LoadMenuA(AfxGetResourceHandle(), MAKEINTRESOURCEA(menuId));
  HMENU popup = menu ? ::GetSubMenu(menu, 0) : nullptr;
  for (int i = 0; popup && i < ::GetMenuItemCount(popup); ++i) ids.push_back(::GetMenuItemID(popup, i));
  if (menu) ::DestroyMenu(menu);
  return ids;
}

TEST_F(ShopFaceTest, TheContextMenusHoldTheShapesAndThePointsCommands) {
  struct Case {
    UINT menu;
    std::vector<UINT> commands;
  } cases[] = {
      {216, {kShopCmdPointEditing, kShopCmdPaste, kShopCmdPasteSpecial, kShopCmdInsertObject, kShopCmdRemoveObject,
             kShopCmdDelete, kShopCmdResetView}},
      {223, {kShopCmdArrow, kShopCmdSelectAll, kShopCmdDelete, kShopCmdAddPoints, kShopCmdJoin, kShopCmdBreak,
             kShopCmdCurvePoints, kShopCmdCornerPoints}},
  };
  for (const Case& c : cases) {
    const std::vector<UINT> items = PopupItems(c.menu);
    for (UINT id : c.commands) EXPECT_TRUE(Has(items, id)) << c.menu << " " << id;
  }
}

// --- Menu bar: Paste Special and Insert New Object -------------------------------------

int gInsertShown = 0, gPasteShown = 0;
INT_PTR SeeInsert(COleInsertDialog*) {
  ++gInsertShown;
  return IDCANCEL;
}
INT_PTR SeePaste(COlePasteSpecialDialog* d) {
  gPasteShown += d->Offered().empty() ? 0 : 1;
  return IDCANCEL;
}

TEST_F(ShopFaceTest, TheEditMenuOpensPasteSpecialAndInsertNewObject) {
  Open();
  HMENU bar = ::GetMenu(ShopFlyoutState.frame->GetSafeHwnd());
  ASSERT_NE(bar, nullptr);
  // A workshop block on the clipboard, so that Paste Special has a format.
  {
    CShopCntrItem* item = ShopCurrentDocument()->NewItem();
    COleDataSource* source = item->OnGetClipboardData();
    ASSERT_TRUE(source->SetClipboard());
    item->Delete();
  }
  COleInsertDialog::SetChooser(SeeInsert);
  COlePasteSpecialDialog::SetChooser(SeePaste);
  gInsertShown = gPasteShown = 0;
  struct Case {
    UINT key;  // the item's underlined letter in the Edit menu
    UINT command;
    int* shown;
  } cases[] = {{'S', kShopCmdPasteSpecial, &gPasteShown}, {'N', kShopCmdInsertObject, &gInsertShown}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    const UINT state = ::GetMenuState(bar, c.command, MF_BYCOMMAND);
    ASSERT_NE(state, UINT(-1));
    // Alt+E opens the Edit menu; the item's letter chooses it.
    HeadlessKeyDown(VK_MENU);
    HeadlessKeyPress('E');
    HeadlessKeyUp(VK_MENU);
    HeadlessKeyPress(c.key);
    Pump();
    EXPECT_EQ(*c.shown, 1);
    EXPECT_EQ(MenuPopupWindow(0), nullptr);
  }
  COleInsertDialog::SetChooser(nullptr);
  COlePasteSpecialDialog::SetChooser(nullptr);
}

// --- Toolbox buttons ------------------------------------------------------------------

// The pixels of a bitmap, or of a window's client area, top-left `size`.
std::vector<COLORREF> Pixels(HDC dc, SIZE size) {
  std::vector<COLORREF> out;
  for (int y = 0; y < size.cy; ++y)
    for (int x = 0; x < size.cx; ++x) out.push_back(::GetPixel(dc, x, y));
  return out;
}

std::vector<COLORREF> BitmapPixels(HBITMAP bitmap) {
  BITMAP info{};
  ::GetObjectA(bitmap, sizeof info, &info);
  HDC dc = ::CreateCompatibleDC(nullptr);
  HGDIOBJ former = ::SelectObject(dc, bitmap);
  std::vector<COLORREF> out = Pixels(dc, SIZE{info.bmWidth, info.bmHeight});
  ::SelectObject(dc, former);
  ::DeleteDC(dc);
  return out;
}

std::vector<COLORREF> WindowPixels(HWND w, SIZE size) {
  HDC dc = ::GetDC(w);
  std::vector<COLORREF> out = Pixels(dc, size);
  ::ReleaseDC(w, dc);
  return out;
}

SIZE BitmapSize(HBITMAP bitmap) {
  BITMAP info{};
  ::GetObjectA(bitmap, sizeof info, &info);
  return SIZE{info.bmWidth, info.bmHeight};
}

TEST_F(ShopFaceTest, TheToolboxButtonsHoldFourDifferentPicturesEach) {
  Open();
  ASSERT_NE(Box(), nullptr);
  std::vector<std::vector<COLORREF>> all;
  for (UINT id = kShopCmdAddPoints; id <= kShopCmdBreak; ++id) {
    CShopToolButton* button = Box()->Button(id);
    ASSERT_NE(button, nullptr);
    for (int i = 0; i < 4; ++i) {
      HBITMAP b = button->Bitmap(i);
      ASSERT_NE(b, nullptr) << id << " " << i;
      const SIZE size = BitmapSize(b);
      EXPECT_EQ(size.cx, 24);
      EXPECT_EQ(size.cy, 24);
      all.push_back(BitmapPixels(b));
    }
    // The button is as large as its pictures.
    RECT r{};
    ::GetClientRect(button->GetSafeHwnd(), &r);
    EXPECT_EQ(r.right - r.left, 24) << id;
    EXPECT_EQ(r.bottom - r.top, 24) << id;
  }
  for (size_t i = 0; i < all.size(); ++i)
    for (size_t j = i + 1; j < all.size(); ++j) EXPECT_NE(all[i], all[j]) << i << " " << j;
  // The names are the buttons' captions with their suffixes, in any case.
  EXPECT_NE(ShopLoadNamedBitmap(AfxGetResourceHandle(), "joinD"), nullptr);
  EXPECT_EQ(ShopLoadNamedBitmap(AfxGetResourceHandle(), "JOIN"), nullptr);
  EXPECT_EQ(ShopLoadNamedBitmap(AfxGetResourceHandle(), "CurveU"), nullptr);
}

TEST_F(ShopFaceTest, EachToolboxButtonShowsThePictureOfItsStateAndMode) {
  Open();
  ASSERT_NE(Box(), nullptr);
  // Each case: the tool and point-adding mode, the button, its draw state,
  // the picture it must show.
  struct Case {
    int32_t tool;
    int32_t adding;
    UINT button;
    UINT state;
    int picture;
  } cases[] = {
      {kShopToolArrow, 0, kShopCmdAddPoints, 0, CShopToolButton::kUp},
      {kShopToolArrow, 0, kShopCmdAddPoints, ODS_FOCUS, CShopToolButton::kFocus},
      {kShopToolArrow, 0, kShopCmdAddPoints, ODS_SELECTED | ODS_FOCUS, CShopToolButton::kDown},
      {kShopToolArrow, 1, kShopCmdAddPoints, 0, CShopToolButton::kDown},
      {kShopToolArrow, 1, kShopCmdAddPoints, ODS_FOCUS, CShopToolButton::kDown},
      {kShopToolArrow, 1, kShopCmdAddPoints, ODS_DISABLED, CShopToolButton::kDisabled},
      {kShopToolArrow, 1, kShopToolDeletePoints, 0, CShopToolButton::kUp},
      {kShopToolDeletePoints, 0, kShopToolDeletePoints, 0, CShopToolButton::kDown},
      // A disabled button shows so even while its mode is on.
      {kShopToolDeletePoints, 0, kShopToolDeletePoints, ODS_DISABLED, CShopToolButton::kDisabled},
      {kShopToolDeletePoints, 0, kShopCmdJoin, ODS_DISABLED, CShopToolButton::kDisabled},
      {kShopToolDeletePoints, 0, kShopCmdBreak, ODS_SELECTED, CShopToolButton::kDown},
  };
  HDC screen = ::GetDC(nullptr);
  HDC dc = ::CreateCompatibleDC(screen);
  HBITMAP canvas = ::CreateCompatibleBitmap(screen, 24, 24);
  HGDIOBJ former = ::SelectObject(dc, canvas);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.tool << " " << c.adding << " " << c.button << " " << c.state);
    ShopCurrentDocument()->SelectTool(c.tool, c.adding, 0);
    CShopToolButton* button = Box()->Button(c.button);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->BitmapFor(c.state), c.picture);
    DRAWITEMSTRUCT dis{};
    dis.CtlType = ODT_BUTTON;
    dis.CtlID = c.button;
    dis.itemState = c.state;
    dis.hwndItem = button->GetSafeHwnd();
    dis.hDC = dc;
    dis.rcItem = RECT{0, 0, 24, 24};
    ::SendMessageA(Box()->GetSafeHwnd(), WM_DRAWITEM, c.button, (LPARAM)&dis);
    EXPECT_EQ(Pixels(dc, SIZE{24, 24}), BitmapPixels(button->Bitmap(c.picture)));
  }
  ::SelectObject(dc, former);
  ::DeleteObject(canvas);
  ::DeleteDC(dc);
  ::ReleaseDC(nullptr, screen);
}

TEST_F(ShopFaceTest, PressingAddPointsTwiceTurnsTheModeOnAndOffAndTheButtonShowsIt) {
  Open();
  // The point editing tool shows the toolbox.
  Shop(kShopCmdPointEditing);
  ASSERT_NE(Box(), nullptr);
  ASSERT_TRUE(::IsWindowVisible(Box()->GetSafeHwnd()));
  CShopToolButton* add = Box()->Button(kShopCmdAddPoints);
  HWND window = add->GetSafeHwnd();
  ASSERT_TRUE(::IsWindowEnabled(window));
  const SIZE size{24, 24};
  struct Step {
    bool adding;
    int picture;
  } steps[] = {{true, CShopToolButton::kDown}, {false, CShopToolButton::kUp}};
  for (const Step& step : steps) {
    SCOPED_TRACE(step.adding);
    const POINT at = Centre(window);
    HeadlessClick(at.x, at.y);
    Pump();
    EXPECT_EQ(ShopGetPointAdding(), step.adding);
    // The pointer and the focus have left the button: only the mode shows.
    HeadlessMouseMove(0, 0);
    ::SetFocus(ShopCurrentView()->GetSafeHwnd());
    Pump();
    ::UpdateWindow(window);
    EXPECT_EQ(WindowPixels(window, size), BitmapPixels(add->Bitmap(step.picture)));
  }
}

// What the preview's mesh says of its surface: where it stands and which
// faces and vertices are shaded smooth, with the smooth vertices' normals.
std::vector<float> PreviewSurface() {
  std::vector<float> out;
  const Mesh* m = ShopPreviewMesh();
  if (!m) return out;
  for (uint16_t v = 0; v < m->vertexCount; ++v) {
    const Vec3& p = m->positions[v];
    out.insert(out.end(), {p.x, p.y, p.z, float(m->vertexFlags[v])});
    if (m->vertexFlags[v] == kVertexSmooth) out.insert(out.end(), {m->normals[v].x, m->normals[v].y, m->normals[v].z});
  }
  for (uint16_t f = 0; f < m->faceCount; ++f) out.push_back(float(m->faces[f].flags & kFaceSmooth));
  return out;
}

// The toolbox's Curve and Corner buttons change the points' kind, and the
// preview is built again from the changed shape at once: what a fresh
// build gives, not the mesh of the points as they were.
TEST_F(ShopFaceTest, TheCurveAndCornerButtonsBuildThePreviewAgain) {
  // The pane's switch outlives a workshop: an earlier one may have hidden
  // it.  The program starts with it on.
  ShopSetPreviewShown(true);
  Open();
  Shop(kShopCmdPointEditing);
  Shop(kShopCmdSelectAll);
  ASSERT_NE(Box(), nullptr);
  const std::vector<float> corners = PreviewSurface();
  ASSERT_FALSE(corners.empty());
  struct Step {
    UINT button;
    bool smooth;
  } steps[] = {{kShopCmdCurvePoints, true}, {kShopCmdCornerPoints, false}};
  for (const Step& step : steps) {
    SCOPED_TRACE(step.button);
    HWND button = ::GetDlgItem(Box()->GetSafeHwnd(), int(step.button));
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(::IsWindowEnabled(button));
    const POINT at = Centre(button);
    HeadlessClick(at.x, at.y);
    Pump();
    const std::vector<float> shown = PreviewSurface();
    EXPECT_EQ(shown != corners, step.smooth);
    ASSERT_EQ(ShopRebuildPreview(), kShopPreviewOk);
    EXPECT_EQ(shown, PreviewSurface());
  }
}

}  // namespace
}  // namespace cmdtest
