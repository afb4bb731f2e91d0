// The views of a document and their windows: the default and camera views,
// opening and closing against the slot table, the current view, size
// changes, the layer's hide and show, and the queries of the other modules.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/edit/bookmarks.h"
#include "app/edit/viewhooks.h"
#include "app/edit/vwframe.h"
#include "app/edit/vwrecords.h"
#include "app/edit/vwwindows.h"
#include "engine/keys.h"
#include "engine/object.h"
#include "engine/tree.h"
#include "mac/appstate.h"
#include "mac/offdraw.h"
#include "mac/offscreen.h"
#include "mac/pens.h"
#include "mac/pictures.h"
#include "mac/ports.h"
#include "mac/regions.h"
#include "mac/resources.h"
#include "platform/resource/libloader.h"
#include "platform/user/headless.h"
#include "platform/user/vkeys.h"
#include "platform/user/winuser.h"
#include "render/rayhooks.h"
#include "render/view.h"
#include "scene/dochooks.h"
#include "scene/renderhooks.h"
#include "tests/support/testsupport.h"
#include "tests/support/viewfixture.h"

namespace {

std::string Name(const unsigned char* s) { return std::string((const char*)s + 1, s[0]); }

int16_t gTestSlots[kViewSlotCount];
int32_t gMarksRebuilt = 0;
std::vector<int32_t> gNotes;

class ViewWindowsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    module_ = LoadLibraryA(testsupport::ResourceFile());
    TbSetResourceModule(module_);
    UserResetState();
    HeadlessClearInput();
    TbInitModeFlags();
    RndInstallViewHooks();
    EditInstallViewHooks();
    EditInstallDocumentViewHooks();
    EngClearViewSlots(gTestSlots);
    gVwHooks = VwHooks{};
    gVwHooks.viewSlots = [] { return gTestSlots; };
    gVwHooks.rebuildMarks = [] { ++gMarksRebuilt; };
    gVwHooks.errorNote = [](int32_t n) { gNotes.push_back(n); };
    gMarksRebuilt = 0;
    gNotes.clear();
    EngSetSceneRoot(nullptr);
    EngSetViewList(nullptr);
    bookmarks_ = BkmLoadStandard();
    BkmSetList(bookmarks_);
  }
  void TearDown() override {
    testsupport::DisposeViewsAndScene(loose_, bookmarks_);
    gRndRayHooks.viewPane1 = nullptr;
    gRndRayHooks.renderProgress = nullptr;
    gRndViewHooks.attachWindow = nullptr;
    UserResetState();
    TbSetResourceModule(nullptr);
    if (module_) FreeLibrary(module_);
  }
  // The four views of a new document, as the document set-up makes them:
  // the camera object goes into the scene, the views into the open-view list.
  View3D* NewDocumentViews() {
    View3D* list = nullptr;
    SceneObject* camera = nullptr;
    EXPECT_EQ(gDocHooks.makeDefaultViews(&list, &camera), 0);
    EXPECT_NE(camera, nullptr);
    if (camera) EngAppendTopLevel(camera);
    EngSetViewList(list);
    for (View3D* v = list; v; v = v->next)
      if (v->kind != kViewKindCamera) loose_.push_back(v);
    return list;
  }
  // A view on a window of its own (not a pane), appended to the list.
  View3D* MakeView(int16_t kind, int x = 0, int y = 0, int width = 64, int height = 48) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = "ViewWindowsTest";
    RegisterClassA(&wc);
    HWND w = CreateWindowExA(0, "ViewWindowsTest", "v", WS_POPUP, x, y, width, height, nullptr, nullptr,
                             nullptr, nullptr);
    View3D* v = EngNewView(kind, nullptr, w);
    EXPECT_NE(v, nullptr);
    if (!v) return nullptr;
    VwSyncViewRect(v, nullptr);
    View3D* head = EngGetViewList();
    EngAppendView(&head, v);
    EngSetViewList(head);
    loose_.push_back(v);
    return v;
  }
  std::vector<View3D*> loose_;
  Bookmark bookmarks_ = nullptr;
  HMODULE module_ = nullptr;
};

TEST_F(ViewWindowsTest, NewDocumentHasThreeDefaultViewsThenTheCamera) {
  View3D* list = NewDocumentViews();
  ASSERT_EQ(VwCount(list), 4);
  const int16_t kinds[4] = {1, 2, 3, 7};
  const char* names[3] = {"Top", "Front", "Right"};
  const int32_t panes[4] = {2, 4, 3, 1};
  std::vector<int16_t> slots;
  int i = 0;
  for (View3D* v = list; v; v = v->next, ++i) {
    EXPECT_EQ(v->kind, kinds[i]);
    EXPECT_EQ(v->shown, 1) << i;
    EXPECT_GE(v->slot, 0);
    slots.push_back(v->slot);
    EXPECT_EQ(VwPaneView(panes[i]), v);
    EXPECT_EQ(VwFromWindow(v->port), v);
    EXPECT_TRUE(IsWindowVisible(v->port->window));
    // The view rectangle is the window's client area.
    RECT c;
    GetClientRect(v->port->window, &c);
    EXPECT_EQ(v->rect.right - v->rect.left, c.right - c.left);
    EXPECT_EQ(v->rect.bottom - v->rect.top, c.bottom - c.top);
    if (i < 3) {
      EXPECT_EQ(Name(v->name), names[i]);
      char title[64];
      GetWindowTextA(v->port->window, title, sizeof title);
      EXPECT_STREQ(title, names[i]);
    }
  }
  EXPECT_NE(slots[0], slots[1]);
  EXPECT_NE(slots[1], slots[2]);
  EXPECT_NE(slots[2], slots[3]);

  View3D* cameraView = nullptr;
  ASSERT_EQ(VwFindCameraView(list, &cameraView), 0);
  ASSERT_NE(cameraView, nullptr);
  EXPECT_TRUE(cameraView->flags & kViewShadedBit15);
  SceneObject* camera = cameraView->camera;
  ASSERT_NE(camera, nullptr);
  EXPECT_EQ(camera->type, kObjCamera);
  EXPECT_EQ(EngGetAttachment(camera, kAttachCamera), cameraView);
  EXPECT_EQ(Name(camera->name), Name(cameraView->name));
  EXPECT_NE(camera->keys, nullptr);  // keyed at the current time
  EXPECT_EQ(gDocHooks.findFirstCamera(), camera);
  EXPECT_EQ(gDocHooks.currentView(), list);
}

// A read scene whose writer kept only some of the default views gets the
// missing ones on their panes (so no pane of the frame stays empty); a
// scene that has them all gets nothing more.
TEST_F(ViewWindowsTest, AReadSceneGetsTheDefaultViewsItLacks) {
  struct Case {
    std::vector<int16_t> had;  // kinds of the read scene's views
    std::vector<int16_t> made;  // kinds appended, in order
  };
  const Case cases[] = {
      {{7}, {1, 2, 3}},
      {{2, 7}, {1, 3}},
      {{1, 3, 7}, {2}},
      {{1, 2, 3, 7}, {}},
  };
  const int32_t paneOfKind[4] = {0, 2, 4, 3};
  for (const Case& c : cases) {
    View3D* list = nullptr;
    for (int16_t kind : c.had) {
      View3D* v = MakeView(kind);
      ASSERT_NE(v, nullptr);
      EngSetViewList(nullptr);
      EngAppendView(&list, v);
    }
    ASSERT_EQ(gDocHooks.completeStandardViews(&list), 0);
    ASSERT_EQ(VwCount(list), (int32_t)(c.had.size() + c.made.size()));
    View3D* v = list;
    for (size_t i = 0; i < c.had.size(); ++i) v = v->next;
    for (int16_t kind : c.made) {
      ASSERT_NE(v, nullptr);
      loose_.push_back(v);
      EXPECT_EQ(v->kind, kind);
      EXPECT_EQ(v->shown, 1) << kind;
      EXPECT_EQ(VwPaneView(paneOfKind[kind]), v) << kind;
      char title[64];
      GetWindowTextA(v->port->window, title, sizeof title);
      EXPECT_STREQ(title, Name(v->name).c_str());
      v = v->next;
    }
  }
}

TEST_F(ViewWindowsTest, SingleViewLayoutOpensOnlyTheCamera) {
  TbSetModeFlags(kVwModeSingleView, 1);
  View3D* list = NewDocumentViews();
  ASSERT_EQ(VwCount(list), 4);
  for (View3D* v = list; v; v = v->next) {
    EXPECT_EQ(v->shown, v->kind == kViewKindCamera ? 1 : 0) << v->kind;
    EXPECT_EQ(v->slot >= 0, v->kind == kViewKindCamera) << v->kind;
  }
}

TEST_F(ViewWindowsTest, NoMainFrameMakesNoViews) {
  gVwHooks.paneWindow = [](int32_t) -> HWND { return nullptr; };
  View3D* list = nullptr;
  SceneObject* camera = reinterpret_cast<SceneObject*>(1);
  EXPECT_EQ(gDocHooks.makeDefaultViews(&list, &camera), 0);
  EXPECT_EQ(list, nullptr);
  EXPECT_EQ(camera, nullptr);
  EXPECT_EQ(VwCreateDefaultViews(&list, bookmarks_), nullptr);
}

TEST_F(ViewWindowsTest, OpeningWithEverySlotTakenLeavesTheViewClosed) {
  View3D* v = MakeView(1);
  for (int i = 0; i < kViewSlotCount; ++i) ASSERT_GE(EngAllocViewSlot(gTestSlots), 0);
  EXPECT_EQ(VwSetViewOpen(v, 1), 0);
  EXPECT_EQ(v->shown, 0);
  EXPECT_EQ(v->slot, -1);
  EXPECT_FALSE(IsWindowVisible(v->port->window));
  EXPECT_TRUE(gNotes.empty());  // nothing reported
  // One slot free again: the view opens and takes it.
  EngFreeViewSlot(gTestSlots, 7);
  EXPECT_EQ(VwSetViewOpen(v, 1), 1);
  EXPECT_EQ(v->shown, 1);
  EXPECT_EQ(v->slot, 7);
  EXPECT_TRUE(IsWindowVisible(v->port->window));
  EXPECT_EQ(gMarksRebuilt, 1);
  // Closing gives the slot back.
  EXPECT_EQ(VwSetViewOpen(v, 0), 1);
  EXPECT_EQ(v->shown, 0);
  EXPECT_EQ(v->slot, -1);
  EXPECT_EQ(EngAllocViewSlot(gTestSlots), 7);
  EXPECT_EQ(VwSetViewOpen(nullptr, 1), 0);
}

TEST_F(ViewWindowsTest, ReopeningKeepsTheSlotItHolds) {
  View3D* v = MakeView(1);
  ASSERT_EQ(VwSetViewOpen(v, 1), 1);
  const int16_t slot = v->slot;
  ASSERT_EQ(VwSetViewOpen(v, 1), 1);
  EXPECT_EQ(v->slot, slot);
  // Only one slot is in use.
  int taken = 0;
  while (EngAllocViewSlot(gTestSlots) >= 0) ++taken;
  EXPECT_EQ(taken, kViewSlotCount - 1);
}

TEST_F(ViewWindowsTest, DisposingGivesBackOnlyASlotTakenByOpening) {
  View3D* a = MakeView(1);
  ASSERT_EQ(VwSetViewOpen(a, 1), 1);
  ASSERT_EQ(a->slot, 0);
  // Another part set this view's slot by hand: disposing of it must not
  // free the slot the open view holds.
  View3D* b = MakeView(2);
  loose_.pop_back();
  b->slot = 0;
  VwDisposeView(&b);
  EXPECT_EQ(EngAllocViewSlot(gTestSlots), 1);
  // The opened view's own slot comes back with it.
  loose_.pop_back();
  VwDisposeView(&a);
  EXPECT_EQ(EngAllocViewSlot(gTestSlots), 0);
}

TEST_F(ViewWindowsTest, ResizeToZeroWidthGivesOnePixel) {
  View3D* v = MakeView(1);
  ASSERT_EQ(VwSetViewOpen(v, 1), 1);
  gMarksRebuilt = 0;
  VwResize(v->port, 0, 40);
  EXPECT_EQ(v->rect.right - v->rect.left, 1);
  EXPECT_EQ(v->rect.bottom - v->rect.top, 40);
  EXPECT_TRUE(TbOffscreenLockable(v->offscreen[0]));
  EXPECT_EQ(gMarksRebuilt, 1);
  VwResize(v->port, 100, 70);
  EXPECT_EQ(v->rect.right - v->rect.left, 100);
  EXPECT_EQ(v->rect.bottom - v->rect.top, 70);
  EXPECT_TRUE(gNotes.empty());
}

TEST_F(ViewWindowsTest, BringingAViewToFrontMakesItCurrent) {
  View3D* a = MakeView(1);
  View3D* b = MakeView(2);
  ASSERT_EQ(VwSetViewOpen(a, 1), 1);
  ASSERT_EQ(VwSetViewOpen(b, 1), 1);
  b->display.lens = 85.0f;
  gMarksRebuilt = 0;
  VwBringToFront(a);  // already the head
  EXPECT_EQ(gMarksRebuilt, 0);
  EXPECT_EQ(EngGetViewList(), a);

  VwBringToFront(b);
  EXPECT_EQ(EngGetViewList(), b);
  EXPECT_EQ(b->next, a);
  EXPECT_EQ(EngGetCurrentViewSlot(), b->slot);
  DisplaySettings d;
  EngGetDisplaySettings(&d);
  EXPECT_FLOAT_EQ(d.lens, 85.0f);
  EXPECT_EQ(gMarksRebuilt, 1);
  View3D* current = nullptr;
  EXPECT_EQ(VwGetCurrentView(&current), 0);
  EXPECT_EQ(current, b);

  // While a view is drawn the drawing context stays.
  TbSetModeFlags(MODE_VIEW_DRAWING, 1);
  EngSetCurrentViewSlot(-1);
  VwBringToFront(a);
  EXPECT_EQ(EngGetViewList(), a);
  EXPECT_EQ(EngGetCurrentViewSlot(), -1);
}

TEST_F(ViewWindowsTest, ActivatingAWindowBringsItsViewForwardUnlessLoading) {
  View3D* a = MakeView(1);
  View3D* b = MakeView(2);
  TbSetModeFlags(MODE_LOADING, 1);
  VwActivateWindow(b->port, 1);
  EXPECT_EQ(EngGetViewList(), a);
  TbSetModeFlags(MODE_LOADING, 0);
  VwActivateWindow(b->port, 1);
  EXPECT_EQ(EngGetViewList(), b);
}

TEST_F(ViewWindowsTest, LayerHideAndShowKeepsTheOpenFields) {
  View3D* a = MakeView(1);
  View3D* b = MakeView(2);
  View3D* c = MakeView(3);
  ASSERT_EQ(VwSetViewOpen(a, 1), 1);
  ASSERT_EQ(VwSetViewOpen(b, 1), 1);  // c stays closed
  VwSetLayerChange(1);
  VwActivateViews(EngGetViewList(), 0);
  for (View3D* v : {a, b}) {
    EXPECT_EQ(v->shown, 1);
    EXPECT_EQ(v->slot, -1);
    EXPECT_FALSE(IsWindowVisible(v->port->window));
  }
  VwActivateViews(EngGetViewList(), 1);
  VwSetLayerChange(0);
  for (View3D* v : {a, b}) {
    EXPECT_EQ(v->shown, 1);
    EXPECT_GE(v->slot, 0);
    EXPECT_TRUE(IsWindowVisible(v->port->window));
  }
  EXPECT_EQ(c->shown, 0);
  EXPECT_EQ(c->slot, -1);
  EXPECT_FALSE(IsWindowVisible(c->port->window));
  EXPECT_EQ(EngGetViewList(), a);  // the first one shown again is current
}

// A view as a document read from a file leaves it in its pane: marked open,
// its window shown, but holding no slot.  Showing the list opens it: a slot,
// and the scene's screen areas for that slot.
TEST_F(ViewWindowsTest, ShowingOpensAViewMarkedOpenThatHoldsNoSlot) {
  View3D* read = MakeView(1);
  View3D* closed = MakeView(2);
  read->shown = 1;
  ShowWindow(read->port->window, SW_SHOW);
  ShowWindow(closed->port->window, SW_SHOW);
  SceneObject* o = EngNewObject(kObjCube);
  ASSERT_NE(o, nullptr);
  EngAppendTopLevel(o);
  EngObjectChanged(o);  // no view holds a slot: nothing is computed
  ASSERT_EQ(read->slot, -1);

  VwSetLayerChange(1);
  VwActivateViews(EngGetViewList(), 1);
  VwSetLayerChange(0);
  EXPECT_EQ(read->shown, 1);
  EXPECT_TRUE(IsWindowVisible(read->port->window));
  ASSERT_GE(read->slot, 0);
  EXPECT_NE(gTestSlots[read->slot], 0);
  const MacRect& area = o->areaRect[read->slot];
  EXPECT_LT(area.left, area.right);
  EXPECT_LT(area.top, area.bottom);
  // A view not marked open stays closed whatever its window shows.
  EXPECT_EQ(closed->shown, 0);
  EXPECT_EQ(closed->slot, -1);
}

TEST_F(ViewWindowsTest, CameraQueriesOnListsAndTrees) {
  View3D* a = MakeView(1);
  MakeView(2);
  View3D* found = a;
  EXPECT_EQ(VwFindCameraView(EngGetViewList(), &found), kVwNotFound);
  EXPECT_EQ(found, nullptr);
  EXPECT_EQ(VwFindCameraView(nullptr, &found), kVwNotFound);
  EXPECT_EQ(VwCount(EngGetViewList()), 2);
  EXPECT_EQ(VwCount(nullptr), 0);

  // The walk finds a camera below other objects and stops at the first
  // it meets.
  SceneObject* group = EngNewObject(kObjSphere);
  SceneObject* inner = EngNewObject(kObjCamera);
  EngAppendTopLevel(group);
  EngAppendTopLevel(EngNewObject(kObjCube));
  SceneObject* camera = inner;
  ObjFindFirstCamera(EngGetSceneRoot(), &camera);
  EXPECT_EQ(camera, nullptr);
  EngAddChild(group, inner);
  ObjFindFirstCamera(EngGetSceneRoot(), &camera);
  EXPECT_EQ(camera, inner);
  SceneObject* outer = EngNewObject(kObjCamera);
  EngAppendTopLevel(outer);
  ObjFindFirstCamera(EngGetSceneRoot(), &camera);
  EXPECT_TRUE(camera == inner || camera == outer);
  ObjFindFirstCamera(nullptr, &camera);
  EXPECT_EQ(camera, nullptr);
}

TEST_F(ViewWindowsTest, WindowQueriesAndGeometry) {
  View3D* v = MakeView(1, 200, 100, 64, 48);
  ASSERT_TRUE(v);
  EXPECT_EQ(VwIsViewWindow(v->port), 1);
  EXPECT_EQ(VwFromWindow(v->port), v);
  EXPECT_EQ(VwFromHwnd(v->port->window), v);
  EXPECT_EQ(VwGetWindow(v), v->port);
  EXPECT_EQ(VwGetOffscreenPort(v), v->offscreen[0]);
  EXPECT_EQ(VwIsViewWindow(v->offscreen[0]), 0);  // an offscreen port
  EXPECT_EQ(VwIsViewWindow(nullptr), 0);
  EXPECT_EQ(VwFromWindow(nullptr), nullptr);
  EXPECT_EQ(VwGetWindow(nullptr), nullptr);
  EXPECT_EQ(VwIsNotCameraKind(7), 0);
  EXPECT_EQ(VwIsNotCameraKind(3), 1);

  RECT bounds;
  VwGetWindowBounds(&bounds, v);
  EXPECT_EQ(bounds.left, 200);
  EXPECT_EQ(bounds.top, 100);
  EXPECT_EQ(bounds.right, 264);
  EXPECT_EQ(bounds.bottom, 148);

  // Title strips shown: the grow rectangle starts below the strip.
  gRndViewHooks.preferenceBits = [] { return kViewDefaultPreferenceBits | 0x80000u; };
  RECT grow;
  VwGetGrowRect(&grow, v->port);
  EXPECT_EQ(grow.top, VwStripHeight());
  EXPECT_EQ(grow.bottom, 48);
  gRndViewHooks.preferenceBits = [] { return 0u; };
  VwGetGrowRect(&grow, v->port);
  EXPECT_EQ(grow.top, 0);
  gRndViewHooks.preferenceBits = nullptr;

  // The rectangle argument of the sync does not change the window.
  const RECT other = {0, 0, 10, 10};
  VwSyncViewRect(v, &other);
  EXPECT_EQ(v->rect.right, 64);
  EXPECT_EQ(v->rect.bottom, 48);
}

TEST_F(ViewWindowsTest, TitleFromMenuAndFreeNames) {
  View3D* v = MakeView(1);
  VwSetTitleFromMenu(v, 2);
  EXPECT_EQ(Name(v->name), "Front");
  char title[64];
  GetWindowTextA(v->port->window, title, sizeof title);
  EXPECT_STREQ(title, "Front");
  unsigned char front[] = "\x05" "Front";
  unsigned char other[] = "\x05" "Other";
  View3D* w = MakeView(2);
  EXPECT_EQ(ObjNameIsFree(front, v), 1);  // its own name
  EXPECT_EQ(ObjNameIsFree(front, w), 0);  // another view's
  EXPECT_EQ(ObjNameIsFree(other, w), 1);
  SceneObject* o = EngNewObject(kObjSphere);
  EngSetViewNameField(o->name, other);
  EngAppendTopLevel(o);
  EXPECT_EQ(ObjNameIsFree(other, w), 0);  // an object bears it
}

// A disposed view gives its side record back: the table of side records
// never fills up with views that are gone, whichever way they go.
TEST_F(ViewWindowsTest, DisposedViewsGiveTheirSideRecordsBack) {
  for (int i = 0; i < kVwSideRecordCount + 8; ++i) {
    View3D* v = MakeView(1);
    loose_.pop_back();
    ASSERT_NE(VwShownRegion(v), nullptr) << i;
    VwDisposeView(&v);
    EXPECT_EQ(v, nullptr);
  }
  // Through the camera object: deleting it disposes its view.
  for (int i = 0; i < kVwSideRecordCount + 8; ++i) {
    View3D* v = nullptr;
    SceneObject* camera = VwNewCameraWithView(nullptr, bookmarks_, 1, VwPaneWindow(1), &v);
    ASSERT_NE(camera, nullptr);
    ASSERT_NE(VwShownRegion(v), nullptr) << i;
    EngDeleteObjectChain(camera);
    EXPECT_EQ(VwPaneView(1), nullptr);
  }
  View3D* last = MakeView(1);
  EXPECT_NE(VwShownRegion(last), nullptr);
}

TEST_F(ViewWindowsTest, ShiftHeldOpensAtTheSmallSize) {
  View3D* v = MakeView(1, 0, 0, 200, 150);
  HeadlessKeyDown(VK_SHIFT);
  EXPECT_EQ(VwSetViewOpen(v, 1), 1);
  HeadlessKeyUp(VK_SHIFT);
  EXPECT_EQ(v->rect.right - v->rect.left, kVwShiftOpenSize);
  EXPECT_EQ(v->rect.bottom - v->rect.top, kVwShiftOpenSize);
  // Without Shift the window keeps its size.
  View3D* w = MakeView(2, 0, 0, 200, 150);
  EXPECT_EQ(VwSetViewOpen(w, 1), 1);
  EXPECT_EQ(w->rect.right - w->rect.left, 200);
}

TEST_F(ViewWindowsTest, CameraBlockMovesAndKeysTheCameraObject) {
  View3D* v = nullptr;
  SceneObject* camera = VwNewCameraWithView(nullptr, bookmarks_, 1, VwPaneWindow(1), &v);
  ASSERT_NE(camera, nullptr);
  EngAppendTopLevel(camera);
  ASSERT_EQ(VwSetViewOpen(v, 1), 1);
  EngSetCurrentTime(2.0f);
  DisplaySettings block = v->display;
  block.origin = {1.0f, 2.0f, 3.0f};
  block.angles = {0.0f, 0.0f, 0.0f};
  gMarksRebuilt = 0;
  VwSetCameraBlock(v, &block);
  EXPECT_FLOAT_EQ(v->display.origin.z, 3.0f);
  EXPECT_FALSE(EmptyRgn(v->invalid));
  EXPECT_EQ(gMarksRebuilt, 1);
  EXPECT_NEAR(camera->transform.position.x, 1.0f, 1e-4);
  EXPECT_NEAR(camera->transform.position.y, 2.0f, 1e-4);
  EXPECT_NEAR(camera->transform.position.z, 3.0f, 1e-4);
  bool keyedAt2 = false;
  for (AnimKey k = camera->keys; k; k = (*k)->next) keyedAt2 |= (*k)->time == 2.0f;
  EXPECT_TRUE(keyedAt2);
  EngSetCurrentTime(0.0f);
}

TEST_F(ViewWindowsTest, FeedbackPictureIsKeptAndCleared) {
  View3D* v = MakeView(1);
  SetPort(v->port);
  const RECT frame = v->port->portRect;
  Picture first = OpenPicture(&frame);
  ASSERT_NE(first, nullptr);
  MoveTo(1, 1);
  LineTo(10, 10);
  ClosePicture();
  VwSetFeedback(v, first);
  EXPECT_EQ(VwGetFeedback(v), first);
  Picture second = OpenPicture(&frame);
  ClosePicture();
  VwSetFeedback(v, second);  // the first is killed
  EXPECT_EQ(VwGetFeedback(v), second);
  VwClearFeedback(EngGetViewList());
  EXPECT_EQ(VwGetFeedback(v), nullptr);
  // A picture left with a view goes with the view.
  Picture third = OpenPicture(&frame);
  ClosePicture();
  VwSetFeedback(v, third);
  SetPort(nullptr);
}

}  // namespace

namespace {

int32_t ClientWidth(const View3D* v) {
  RECT r{};
  GetClientRect(v->port->window, &r);
  return r.right - r.left;
}
int32_t ClientHeight(const View3D* v) {
  RECT r{};
  GetClientRect(v->port->window, &r);
  return r.bottom - r.top;
}

}  // namespace

TEST_F(ViewWindowsTest, RenderMainViewIsTheFirstPanesView) {
  ASSERT_NE(gRenderHooks.mainView, nullptr);
  EXPECT_EQ(gRenderHooks.mainView(), nullptr);
  // Without a view in pane 1, as a program without the scene frame has it:
  // the list's first camera view, else its first view (a read scene's list
  // starts with the view current when it was saved, not the camera's).
  View3D* loose = MakeView(1);
  EXPECT_EQ(gRenderHooks.mainView(), loose);
  View3D* looseCamera = MakeView(kViewKindCamera);
  ASSERT_EQ(EngGetViewList(), loose);
  EXPECT_EQ(gRenderHooks.mainView(), looseCamera);
  EngSetViewList(nullptr);
  View3D* list = NewDocumentViews();
  ASSERT_NE(list, nullptr);
  View3D* camera = VwPaneView(1);
  ASSERT_NE(camera, nullptr);
  EXPECT_EQ(camera->kind, kViewKindCamera);
  EXPECT_NE(camera, EngGetViewList());
  EXPECT_EQ(gRenderHooks.mainView(), camera);
}

TEST_F(ViewWindowsTest, RenderSizesTheMainViewsWindowAndGivesItsSizeBack) {
  ASSERT_NE(gRenderHooks.sizeView, nullptr);
  ASSERT_NE(gRenderHooks.restoreMainView, nullptr);
  NewDocumentViews();
  View3D* v = gRenderHooks.mainView();
  ASSERT_NE(v, nullptr);
  const int32_t w0 = ClientWidth(v), h0 = ClientHeight(v);
  ASSERT_GT(w0, 0);
  gMarksRebuilt = 0;
  gRenderHooks.sizeView(v, 200, 100);
  EXPECT_EQ(ClientWidth(v), 200);
  EXPECT_EQ(ClientHeight(v), 100);
  EXPECT_EQ(v->rect.right - v->rect.left, 200);
  EXPECT_EQ(v->rect.bottom - v->rect.top, 100);
  EXPECT_TRUE(TbOffscreenLockable(v->offscreen[0]));
  EXPECT_EQ(v->offscreen[0]->portRect.right - v->offscreen[0]->portRect.left, 200);
  EXPECT_EQ(gMarksRebuilt, 1);
  // A second size message of the same render keeps the pane's first size.
  gRenderHooks.sizeView(v, 160, 90);
  gRenderHooks.restoreMainView(v);
  EXPECT_EQ(ClientWidth(v), w0);
  EXPECT_EQ(ClientHeight(v), h0);
  EXPECT_EQ(v->rect.right - v->rect.left, w0);
  EXPECT_EQ(v->rect.bottom - v->rect.top, h0);
  // Restoring a view that was never sized leaves its window alone.
  View3D* other = MakeView(2, 0, 0, 90, 70);
  gRenderHooks.restoreMainView(other);
  EXPECT_EQ(ClientWidth(other), 90);
  EXPECT_EQ(other->rect.right - other->rect.left, 90);
  EXPECT_TRUE(gNotes.empty());
}

// A render shown in a preview window: the port is lent to the preview's
// window while the render sizes it, and given back before the restore; the
// view's own window was never sized and the view takes its size again.
TEST_F(ViewWindowsTest, RenderSizedInALentWindowGivesTheViewItsOwnWindowsSize) {
  NewDocumentViews();
  View3D* v = gRenderHooks.mainView();
  ASSERT_NE(v, nullptr);
  HWND own = v->port->window;
  void* owner = v->port->owner;
  const int32_t w0 = ClientWidth(v), h0 = ClientHeight(v);
  // The preview's window already has the output size when the render
  // sizes the view.
  HWND lent = CreateWindowExA(0, "Static", "", WS_POPUP | WS_VISIBLE, 0, 0, 212, 148, nullptr, nullptr, nullptr,
                              nullptr);
  ASSERT_NE(lent, nullptr);
  RECT lentClient{};
  GetClientRect(lent, &lentClient);
  ASSERT_NE(lentClient.right, w0);
  TbAttachPortWindow(v->port, nullptr, lent);
  gRenderHooks.sizeView(v, lentClient.right, lentClient.bottom);
  EXPECT_EQ(v->rect.right - v->rect.left, lentClient.right);
  TbAttachPortWindow(v->port, owner, own);
  gRenderHooks.restoreMainView(v);
  EXPECT_EQ(ClientWidth(v), w0);
  EXPECT_EQ(ClientHeight(v), h0);
  EXPECT_EQ(v->rect.right - v->rect.left, w0);
  EXPECT_EQ(v->rect.bottom - v->rect.top, h0);
  DestroyWindow(lent);
}

TEST_F(ViewWindowsTest, SyncPlacesOnlyACameraViewsObject) {
  View3D* v = nullptr;
  SceneObject* camera = VwNewCameraWithView(nullptr, bookmarks_, 1, VwPaneWindow(1), &v);
  ASSERT_NE(camera, nullptr);
  EngAppendTopLevel(camera);
  ASSERT_EQ(VwSetViewOpen(v, 1), 1);
  View3D* other = MakeView(1);
  ASSERT_EQ(VwSetViewOpen(other, 1), 1);
  ASSERT_GE(other->slot, 0);
  camera->areaRect[other->slot] = MacRect{5, 5, 20, 20};

  struct Case {
    const char* name;
    int16_t kind;
    int32_t redraw;
    bool moves;
    bool invalidates;
  };
  const Case cases[] = {
      {"camera view", kViewKindCamera, 0, true, false},
      {"camera view, redraw", kViewKindCamera, 1, true, true},
      {"front view", 1, 1, false, false},
  };
  float x = 1.0f;
  for (const Case& c : cases) {
    SetEmptyRgn(other->invalid);
    const Vec3 before = camera->transform.position;
    v->kind = c.kind;
    v->display.origin = {x, 2.0f, 3.0f};
    v->display.angles = {0.0f, 0.0f, 0.0f};
    VwSyncCameraObject(v, c.redraw);
    if (c.moves) {
      EXPECT_NEAR(camera->transform.position.x, x, 1e-4) << c.name;
      EXPECT_NEAR(camera->transform.position.z, 3.0f, 1e-4) << c.name;
    } else {
      EXPECT_EQ(camera->transform.position.x, before.x) << c.name;
    }
    EXPECT_EQ(!EmptyRgn(other->invalid), c.invalidates) << c.name;
    x += 1.0f;
  }
  v->kind = kViewKindCamera;
  VwSyncCameraObject(nullptr, 1);
  v->camera = nullptr;
  VwSyncCameraObject(v, 1);
  v->camera = camera;
}
