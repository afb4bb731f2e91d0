// A started program with the workshop open on an extruded object, the
// clipboard helpers and a scripted artwork filter.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "app/shell/shopdoc.h"
#include "app/shell/shopframe.h"
#include "app/shell/shopitem.h"
#include "app/shell/shopopen.h"
#include "app/shell/shopshape.h"
#include "app/shell/shopview.h"
#include "app/shell/shopwin.h"
#include "engine/contour.h"
#include "engine/keys.h"
#include "engine/object.h"
#include "engine/tree.h"
#include "platform/kernel/globalmem.h"
#include "platform/mfc/oledata.h"
#include "platform/user/clipboard.h"
#include "scene/bridge.h"
#include "scene/brgdev.h"
#include "scene/objedit.h"
#include "tests/app/shell/commands/cmdfixture.h"

namespace pastetest {

// An in-process object: the formats it offers with their bytes, a fixed
// extent, a drawing that fills its rectangle white.
class TestObject : public COleItemObject {
 public:
  std::vector<WORD> Formats() override { return formats; }
  bool Data(WORD f, std::string* bytes) override {
    for (size_t i = 0; i < formats.size(); ++i)
      if (formats[i] == f) {
        *bytes = data[i];
        return true;
      }
    return false;
  }
  bool Extent(DWORD, SIZE* e) override {
    *e = extent;
    return true;
  }
  bool Draw(HDC dc, const RECT& r, DWORD) override {
    ++draws;
    ::PatBlt(dc, r.left, r.top, r.right - r.left, r.bottom - r.top, WHITENESS);
    return true;
  }
  void Released() override { ++released; }
  std::vector<WORD> formats;
  std::vector<std::string> data;
  SIZE extent{2540, 2540};  // one inch
  int draws = 0;
  int released = 0;
};

// What the scripted filter saw of its last import.
struct FilterSeen {
  std::string path;
  std::string bytes;
  bool existed = false;
  int imports = 0;
};
FilterSeen& Seen();
// A filter that reads the file it is given and draws a square of side
// `side` points from it (a file starting with "bad" imports nothing).
void InstallSquareFilter();

class PasteTest : public cmdtest::CommandTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // An extruded object in the scene with a triangle (or the given number of
  // nodes of a polygon) as its section.
  SceneObject* Extruded(const char* name, int nodes = 3);
  // The workshop opened on the object.
  void Open(SceneObject* o);
  void Shop(UINT id);
  cmdtest::StateUI ShopUpdate(UINT id);
  void Cancel() { Shop(kShopCmdCancel); }
  // The 2D view drawn now.
  static void Redraw();
  // The workshop opened on a new extruded object with the given nodes and
  // drawn once, so that its curves have their item: that item.
  CShopCntrItem* OpenWithItem(int nodes = 3);
  CShopView* View() const { return ShopCurrentView(); }
  CShopDoc* Doc() const { return ShopCurrentDocument(); }
  static void PutOnClipboard(UINT format, const std::string& bytes);
  static void PutText(const char* text);
};

}  // namespace pastetest
