// Paths, fills and outlines as the object writers' tests build them.
#pragma once

#include <string>
#include <vector>

#include "color/clrinks.h"
#include "gdiutils/gdufill.h"
#include "gdiutils/gdupath.h"
#include "psengine/pspaint.h"
#include "psengine/pspath.h"
#include "tests/psengine/psfix.h"

// Points and types are parallel arrays. Nodes go in through Add, which keeps both the same length,
// and the returned reference lets calls be chained.
struct TestPath {
  std::vector<POINT> points;
  std::vector<BYTE> types;
  TestPath& Move(int x, int y, BYTE extra = 0) { return Add(x, y, PATH_MOVE | extra); }
  TestPath& Line(int x, int y, BYTE extra = 0) { return Add(x, y, PATH_LINE | extra); }
  // Adds three nodes. The curve starts at the node before them, so a Move, Line or Curve must come
  // first.
  TestPath& Curve(int x1, int y1, int x2, int y2, int x, int y) {
    Add(x1, y1, PATH_CONTROL);
    Add(x2, y2, PATH_CONTROL);
    return Add(x, y, PATH_CURVE_END);
  }
  TestPath& Add(int x, int y, BYTE t) {
    points.push_back(POINT{x, y});
    types.push_back(t);
    return *this;
  }
  int count() const { return static_cast<int>(points.size()); }
};

// A closed rectangle: move-to and the closing line-to carry 0x08.
inline TestPath Rectangle(int l, int b, int r, int t) {
  // Five nodes, the last repeating the first; with y upward they run clockwise.
  TestPath p;
  p.Move(l, b, PATH_CLOSED).Line(l, t).Line(r, t).Line(r, b).Line(l, b, PATH_CLOSED);
  return p;
}

// The type sits at byte 0 and the colour record at byte 4.
inline FillRecord UniformFill(const ColourRecord& c) {
  FillRecord f{};
  FillSetI16(&f, 0, FILL_UNIFORM);
  ClrRecordStore(&c, f.bytes + 4);
  return f;
}

inline FillRecord TypedFill(int type) {
  FillRecord f{};
  FillSetI16(&f, 0, type);
  return f;
}

// A nibStretch of 100 percent makes both pen widths equal.
inline OutlineRecord SolidOutline(int width, const ColourRecord& c) {
  OutlineRecord o{};
  o.flags = OUTLINE_SOLID;
  o.width = width;
  o.nibStretch = 100;
  XfSetIdentity(&o.penMatrix);
  o.colour = c;
  return o;
}

inline ColourRecord Spot(int ink, int tint) {
  ColourRecord c{};
  c.model = CLR_MODEL_SPOT;
  c.paletteType = PAL_TYPE_CUSTOM;
  ClrSetShort(&c, 0, ink);
  ClrSetShort(&c, 2, tint);
  return c;
}

// Counts matches that do not overlap. The searched text must not be empty, or the search would
// never advance.
inline int Count(const std::string& text, const std::string& what) {
  int n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
  return n;
}

class ObjectTest : public PsTest {
 protected:
  void SetUp() override {
    PsTest::SetUp();
    // A fatal failure in the base returns only from that function, so it is tested again here.
    if (HasFatalFailure()) return;
    inks_ = ConfigFile("inks.txt");
    // Number, red, green, blue, name. The parentheses in the first name force escaping in the
    // output.
    testsupport::WriteFileBytes(inks_, "7 255 0 0 \"Warm (Red)\"\n8 0 0 255 \"Sky\"\n");
    // inks_ is a member, so this pointer stays valid until TearDown resets the table.
    ClrInkSetTableFile(inks_.c_str());
  }
  void TearDown() override {
    while (ClrInkIsOpen()) ClrInkClose();
    ClrInkSetTableFile(nullptr);
    PsSetFillHooks(nullptr);
    PsTest::TearDown();
  }
  std::string inks_;
};
