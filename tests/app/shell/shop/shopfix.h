// A started workshop on headless windows: the four ports bound to windows of
// a fresh window system, the editor's hooks scripted by the test, and
// helpers that make outline objects and read shapes.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "app/shell/shophooks.h"
#include "app/shell/shopmouse.h"
#include "app/shell/shopopen.h"
#include "app/shell/shopshape.h"
#include "app/shell/shopundo.h"
#include "app/shell/shopwin.h"
#include "engine/contour.h"
#include "engine/object.h"
#include "engine/outline.h"
#include "tests/platform/user/fixture.h"

struct Pt {
  float x, y;
};

class ShopTest : public UserTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The hooks the tests read: the document's stack, the tool selections,
  // the enabled buttons.
  static ShopUndoStack* stack_;
  static std::vector<int32_t> selected_;
  static int32_t enabled_[16];  // buttons 1000..1015: -1 never set, 0, 1
  static bool Enabled(int32_t id) { return enabled_[id - 1000] == 1; }

  // Sets the current mapping: world (-2, 2)-(2, -2) over (0, 0)-(400, 400):
  // 100 pixels per unit, world (0, 0) at pixel (200, 200).
  static void PlainMapping();
  // Fills a shape with the points (curve flags clear).
  static void Fill(ShopShape* shape, const std::vector<Pt>& pts);
  static std::vector<Pt> Points(const ShopShape* shape);
  // A contour of the points (corner kind).
  static Contour MakeContour(const std::vector<Pt>& pts);
  // An outline object of the type with the lists 1-5 (list 5 may chain
  // several contours).
  static SceneObject* MakeObject(int16_t type, const std::vector<std::vector<Pt>>& lists,
                                 const std::vector<std::vector<Pt>>& extraSections = {});
  static void FreeObject(SceneObject* object);
  static Outline OutlineOf(const SceneObject* o) { return (Outline)EngGetAttachment(o, kAttachOutline); }
  static std::vector<Pt> ListPoints(Outline o, int chain, int contour = 0);
  static int ContourCount(Outline o, int chain);
  // Makes a window current for editing (activation of the port).
  static void Activate(int32_t which);
  // The screen (window) point of a world point in the current port.
  static POINT Screen(float x, float y) { return ShopWorldToScreen(x, y); }
  // Scripted presses in the current port's window (client coordinates):
  // the modifier keys (virtual keys) go down and the button is pressed
  // before the press reaches the editor; the moves and the release wait in
  // the script for its tracking loop; then the keys go up again.
  void Drag(POINT from, POINT to, std::vector<UINT> keys = {});
  void Click(POINT p, std::vector<UINT> keys = {}) { Drag(p, p, keys); }
  // Applies every scripted event waiting.
  static void Settle();
  // Opens the workshop in extrusion mode on a square section
  // (-1, -1)-(1, 1) (screen (100, 300), (300, 300), (300, 100), (100, 100)),
  // the section window current.
  void OpenSquare();
  SceneObject* object_ = nullptr;
  HWND WindowOf(int32_t which) const { return windows_[which]; }
  // The pixels of a window's backing surface, row by row.
  std::vector<COLORREF> Pixels(int32_t which);

  HWND windows_[kShopWinCount] = {};
};
