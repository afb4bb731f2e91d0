/*
 * Starts a workshop on test windows, builds the outline objects it opens and plays scripted mouse
 * input to it. SetUp installs the hooks before starting the workshop and then binds the windows;
 * TearDown closes an object still open before shutting the workshop down. The hooks are lambdas
 * without captures, so they reach the test through static members, which SetUp resets for each
 * test. The world-to-screen mapping is shared state too: Activate restores it so that pixel
 * positions written in the tests stay valid.
 */
#include "tests/app/shell/shop/shopfix.h"

#include <cstring>

#include "app/shell/shopgrid.h"
#include "app/shell/shoppreview.h"
#include "engine/window2d.h"
#include "mac/appstate.h"
#include "mac/memory.h"
#include "mac/ports.h"
#include "platform/user/vkeys.h"
#include "scene/stream.h"

ShopUndoStack* ShopTest::stack_ = nullptr;
std::vector<int32_t> ShopTest::selected_;
int32_t ShopTest::enabled_[16];

void ShopTest::SetUp() {
  UserTest::SetUp();
  TbInitModeFlags();
  selected_.clear();
  // -1 tells a button that was never touched from one switched off with 0.
  for (int32_t& e : enabled_) e = -1;
  stack_ = ShopUndoStackNew(8);
  ShopEditorHooks hooks = {};
  hooks.undoStack = [] { return stack_; };
  hooks.selectTool = [](int32_t tool, int32_t) { selected_.push_back(tool); };
  hooks.enableToolButton = [](int32_t id, int32_t on) {
    // The range check keeps other button ids from writing outside the 16 entries.
    if (id >= 1000 && id < 1016) enabled_[id - 1000] = on;
  };
  ShopSetHooks(&hooks);
  ASSERT_TRUE(ShopInit());
  ShopResetGridSettings();
  // The grid is not what these tests look at; drawing it is slow under the
  // sanitizers.
  ShopSetGridShown(false);
  for (int32_t i = 0; i < kShopWinCount; ++i) {
    windows_[i] = TopLevel(WS_POPUP | WS_VISIBLE, 0, 0, 400, 400);
    TbAttachPortWindow(ShopGetWindowPort(i), nullptr, windows_[i]);
    // Every placement is the window itself: 100 pixels per unit, the world
    // origin at (200, 200).
    ShopWindowRec* w = ShopGetWindowRec(i);
    // All three placements are alike, so switching between them leaves the pixel positions
    // unchanged.
    for (int m = 0; m < 3; ++m) {
      w->placement[m] = RECT{0, 0, 400, 400};
      w->saved[m] = FRect{-2, 2, 2, -2};
    }
    w->world = FRect{-2, 2, 2, -2};
  }
  PlainMapping();
}

void ShopTest::TearDown() {
  if (object_) {
    // Cancelling keeps the close from writing back to an object that is about to be freed.
    ShopSetCancelled(true);
    ShopClose(object_);
    FreeObject(object_);
    object_ = nullptr;
  }
  ShopShutdown();
  ShopSetHooks(nullptr);
  // Freed after the hooks are removed, so no hook can hand out a dead stack.
  ShopUndoStackFree(stack_);
  stack_ = nullptr;
  // A test that stopped at a failed assertion may have left a limit in force.
  TbLimitAllocations(-1);
  UserTest::TearDown();
}

void ShopTest::PlainMapping() {
  // The top is 2 and the bottom -2, so y grows upwards: world (1, 1) falls on pixel (300, 100).
  const FRect world{-2, 2, 2, -2};
  const RECT view{0, 0, 400, 400};
  ShopSetMapping(&world, &view);
}

void ShopTest::Fill(ShopShape* shape, const std::vector<Pt>& pts) {
  ShopShapeFreeNodes(shape);
  // A failed assertion leaves only this function; the calling test runs on with a shorter shape.
  for (const Pt& p : pts) ASSERT_EQ(ShopShapeAddPointA(shape, p.x, p.y, false), 1);
}

std::vector<Pt> ShopTest::Points(const ShopShape* shape) {
  std::vector<Pt> out;
  for (const ShopNode* n = shape ? shape->first : nullptr; n; n = n->next) out.push_back({n->x, n->y});
  return out;
}

Contour ShopTest::MakeContour(const std::vector<Pt>& pts) {
  Contour c = {};
  // EXPECT is used because ASSERT needs a function that returns void.
  for (const Pt& p : pts) EXPECT_NE(EngAddContourPoint(&c, p.x, p.y, kPointCorner), nullptr);
  return c;
}

SceneObject* ShopTest::MakeObject(int16_t type, const std::vector<std::vector<Pt>>& lists,
                                  const std::vector<std::vector<Pt>>& extraSections) {
  SceneObject* o = EngNewObject(type);
  EXPECT_NE(o, nullptr);
  Contour c[5] = {};
  // Lists that are not given stay empty contours.
  for (size_t i = 0; i < 5 && i < lists.size(); ++i) c[i] = MakeContour(lists[i]);
  Contour* tail = &c[4];
  for (const auto& extra : extraSections) {
    Contour* next = EngNewContour();
    *next = MakeContour(extra);
    // Linked only after the contour is filled, because the assignment overwrites its next pointer
    // as well.
    tail->next = next;
    tail = next;
  }
  EngNewObjectOutline(o, &c[0], &c[1], &c[2], &c[3], &c[4]);
  return o;
}

void ShopTest::FreeObject(SceneObject* object) {
  if (object) ScnDisposeObjectTree(object);
}

std::vector<Pt> ShopTest::ListPoints(Outline o, int chain, int contour) {
  std::vector<Pt> out;
  const Contour* c = EngOutlineChain(o, chain);
  for (int i = 0; i < contour && c; ++i) c = c->next;
  if (!c) return out;
  const ContourPoint* p = c->first;
  // Stops at the stored count or the end of the links, whichever comes first.
  for (int i = 0; i < c->pointCount && p; ++i, p = p->next) out.push_back({p->x, p->y});
  return out;
}

int ShopTest::ContourCount(Outline o, int chain) {
  int n = 0;
  for (const Contour* c = EngOutlineChain(o, chain); c; c = c->next) ++n;
  return n;
}

void ShopTest::Activate(int32_t which) {
  ShopActivateWindow(ShopGetWindowPort(which), true);
  // Set after the activation, to have the last word, and before the shapes' screen positions are
  // worked out from it.
  PlainMapping();
  ShopShape* s = nullptr;
  ShopShape* p = nullptr;
  ShopWindowShapes(which, &s, &p);
  ShopShapeToScreen(s);
  ShopShapeToScreen(p);
}

void ShopTest::Settle() {
  while (HeadlessPendingInput() > 0) GetAsyncKeyState(VK_LBUTTON);
}

void ShopTest::Drag(POINT from, POINT to, std::vector<UINT> keys) {
  for (UINT k : keys) HeadlessKeyDown(k);
  HeadlessMouseDown(from.x, from.y);
  // Keys and button must already be down when the editor is called. The moves and release are
  // queued beforehand too, because its tracking loop runs inside that call.
  Settle();
  if (from.x != to.x || from.y != to.y) {
    // A drag from (100, 100) to (300, 200) passes through (200, 150) before reaching its end.
    HeadlessMouseMove((from.x + to.x) / 2, (from.y + to.y) / 2);
    for (int i = 0; i < 3; ++i) HeadlessMouseMove(to.x, to.y);
  }
  HeadlessMouseUp(to.x, to.y);
  ShopMouseDown(from.x, from.y, false);
  Settle();
  for (UINT k : keys) HeadlessKeyUp(k);
  Settle();
}

void ShopTest::OpenSquare() {
  object_ = MakeObject(kObjExtrude, {{}, {}, {}, {}, {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}}});
  ShopOpen(object_, kShopModeExtrusion);
  Activate(kShopWinSection);
  // Drops selections made while opening, so a test sees only its own.
  selected_.clear();
}

std::vector<COLORREF> ShopTest::Pixels(int32_t which) {
  std::vector<COLORREF> out;
  // Every second pixel both ways gives 200 * 200 = 40000 samples.
  for (int y = 0; y < 400; y += 2)
    for (int x = 0; x < 400; x += 2) out.push_back(PixelAt(windows_[which], x, y));
  return out;
}
