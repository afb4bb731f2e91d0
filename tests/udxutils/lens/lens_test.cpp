// The two lens passes: recording lens areas (closed paths only, cut to
// containers, overlaps seen through later lenses), the effects an area
// carries, and drawing a lens object through its areas.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "color/clreffect.h"
#include "gdiutils/gdufill.h"
#include "suite/runtime/xform.h"
#include "tests/udxutils/lens/lensdev.h"
#include "udxutils/udxcontain.h"
#include "udxutils/udxfilters.h"
#include "udxutils/udxgeom.h"
#include "udxutils/udxlens.h"

namespace {

// Drives a lens recorder and a path-list filter against a logging back end and compares the log,
// or the recorded list, with what is expected. A first pass draws shapes into UdxPathRecorder,
// DetachList hands its list over, and a UdxPathListFilter built on that list draws the same shapes
// in a second pass. The lens identifier ties the passes together: it is the key of the recorded
// item and the number in the contents entry of the log. Rectangles run left, top, right, bottom
// with y upward, so top is the larger y. Back ends are not heap objects, so recorders and filters
// are unlinked with SetNext(nullptr) before they go.
struct Square {
  POINT p[5];
  BYTE t[5];
  RECT b;
  Square(int32_t left, int32_t bottom, int32_t size) {
    UdxRectToPath(left, bottom + size, left + size, bottom, p, t);
    b = {left, bottom + size, left + size, bottom};
  }
};

// The lens starts zeroed, so a test sets just the fields its effect needs and the rest stay 0.
UdxLens Lens(uint8_t kind, int32_t id) {
  UdxLens lens{};
  lens.kind = kind;
  lens.identifier = id;
  return lens;
}

// Measures the points of the region itself instead of reading item->bounds, so a cut made to the
// outline shows in the result.
RECT RegionBounds(const UdxPathItem* item) {
  RECT r{};
  XfBoundPoints(item->region.points, item->region.count, &r);
  return r;
}

// Records through a recorder in front of the device and hands the list
// over.
struct Recording {
  // Declared before the recorder, which is given its address: members are destroyed in reverse
  // order, so the device outlives the recorder.
  LensDevice back;
  UdxPathRecorder recorder{nullptr, &back, nullptr};
  // The body of a destructor runs before the members are destroyed, so the recorder has no next
  // device by the time its own destructor runs.
  ~Recording() { recorder.SetNext(nullptr); }
  void Draw(const UdxStyle* style, const Square& s) { EXPECT_EQ(0, recorder.DrawPath(style, 5, s.p, s.t, &s.b, nullptr)); }
};

TEST(LensRecording, OnlyClosedLensPathsAreRecordedAndNothingIsDrawn) {
  Recording rec;
  UdxLens lens = Lens(UDX_LENS_WIREFRAME, 6);
  UdxStyle lensStyle{nullptr, nullptr, &lens, 0, 0};
  // The last point is not the first one again, so this path encloses no area that could serve as a
  // lens.
  POINT open[3] = {{0, 0}, {1000, 0}, {1000, 1000}};
  BYTE openTypes[3] = {0x00, 0x40, 0x40};
  EXPECT_EQ(0, rec.recorder.DrawPath(&lensStyle, 3, open, openTypes, nullptr, nullptr));
  EXPECT_EQ(0, rec.recorder.List()->Count());
  Square s(0, 0, 1000);
  rec.Draw(&lensStyle, s);
  // A style with no lens is neither recorded nor passed on: the call returns 0, the log stays
  // empty and the count stays at 1.
  UdxStyle plain{};
  rec.Draw(&plain, s);
  EXPECT_EQ(rec.back.log, "");
  ASSERT_EQ(1, rec.recorder.List()->Count());
  const UdxPathItem* item = rec.recorder.List()->At(0);
  EXPECT_EQ(6, item->key);
  // An item recorded straight from an object has equal keys; they differ when one lens is seen
  // through another.
  EXPECT_EQ(6, item->sourceKey);
  EXPECT_EQ(UDX_CLIP_PATH, item->region.kind);
  EXPECT_EQ(5, item->region.count);
  EXPECT_EQ(1000, item->bounds.right);
  EXPECT_EQ(0, item->container);

  // Drawing: the recorded lens draws its area, the open one (never
  // recorded) draws nothing.
  UdxPathList* list = rec.recorder.DetachList();
  ASSERT_NE(list, nullptr);
  // The filter takes the list over, so this test does not delete it; tests that just inspect a
  // detached list delete it themselves.
  UdxPathListFilter f(nullptr, &rec.back, list);
  EXPECT_EQ(0, f.DrawPath(&lensStyle, 5, s.p, s.t, &s.b, nullptr));
  EXPECT_NE(rec.back.log.find("contents(6)"), std::string::npos);
  rec.back.log.clear();
  // No item has key 5, so the filter returns 0 and sends nothing on, not even the bare path.
  UdxLens other = Lens(UDX_LENS_WIREFRAME, 5);
  UdxStyle otherStyle{nullptr, nullptr, &other, 0, 0};
  EXPECT_EQ(0, f.DrawPath(&otherStyle, 3, open, openTypes, nullptr, nullptr));
  EXPECT_EQ(rec.back.log, "");
  f.SetNext(nullptr);
}

// Rectangles and ellipses are shapes like paths: recorded as lens areas
// when they carry a lens, never drawn while recording, and drawn through
// their areas afterwards.
TEST(LensRecording, RectanglesAndEllipsesAreLensObjectsLikePaths) {
  Recording rec;
  // Two identifiers tell the rectangle's item from the ellipse's and show that the list keeps
  // drawing order.
  UdxLens lens = Lens(UDX_LENS_WIREFRAME, 6), round = Lens(UDX_LENS_WIREFRAME, 7);
  UdxStyle lensStyle{nullptr, nullptr, &lens, 0, 0}, roundStyle{nullptr, nullptr, &round, 0, 0};
  FillRecord fill;
  memset(fill.bytes, 0, sizeof fill.bytes);
  FillSetI16(&fill, FILL_OFF_TYPE, FILL_UNIFORM);
  // The fill gives the plain shapes something to draw, so an empty log shows that the recorder
  // held them back.
  UdxStyle plain{&fill, nullptr, nullptr, 0, 0};
  const RECT box{0, 1000, 1000, 0};
  // Centre (500, 500) and size 1000 by 1000 give x from 0 to 1000, which RegionBounds finds again
  // below.
  EXPECT_EQ(0, rec.recorder.DrawRectangle(&lensStyle, 500, 500, 1000, 1000, 0, 0, &box, nullptr));
  EXPECT_EQ(0, rec.recorder.DrawEllipse(&roundStyle, 500, 500, 1000, 1000, 0, 0, 0, 0, &box, nullptr));
  EXPECT_EQ(0, rec.recorder.DrawRectangle(&plain, 500, 500, 1000, 1000, 0, 0, &box, nullptr));
  EXPECT_EQ(0, rec.recorder.DrawEllipse(&plain, 500, 500, 1000, 1000, 0, 0, 0, 0, &box, nullptr));
  EXPECT_EQ(rec.back.log, "");
  ASSERT_EQ(2, rec.recorder.List()->Count());
  EXPECT_EQ(6, rec.recorder.List()->At(0)->key);
  EXPECT_EQ(7, rec.recorder.List()->At(1)->key);
  const RECT r = RegionBounds(rec.recorder.List()->At(0));
  EXPECT_EQ(r.left, 0);
  EXPECT_EQ(r.right, 1000);
  UdxPathList* list = rec.recorder.DetachList();
  ASSERT_NE(list, nullptr);
  UdxPathListFilter f(nullptr, &rec.back, list);
  EXPECT_EQ(0, f.DrawRectangle(&lensStyle, 500, 500, 1000, 1000, 0, 0, &box, nullptr));
  EXPECT_NE(rec.back.log.find("contents(6)"), std::string::npos) << rec.back.log;
  rec.back.log.clear();
  EXPECT_EQ(0, f.DrawEllipse(&roundStyle, 500, 500, 1000, 1000, 0, 0, 0, 0, &box, nullptr));
  EXPECT_NE(rec.back.log.find("contents(7)"), std::string::npos) << rec.back.log;
  // A rectangle without a lens passes on to the device.
  rec.back.log.clear();
  EXPECT_EQ(0, f.DrawRectangle(&plain, 500, 500, 1000, 1000, 0, 0, &box, nullptr));
  // LensDevice overrides DrawPath but not DrawRectangle, so the rectangle has been turned into a
  // path by the time it is logged.
  EXPECT_EQ(rec.back.log, "path(F)");
  f.SetNext(nullptr);
}

TEST(LensRecording, AnEarlierLensSeenThroughALaterOneBecomesAnItemOfTheLater) {
  Recording rec;
  UdxLens a = Lens(UDX_LENS_WIREFRAME, 1);
  a.wireframe.fillMode = 1;
  UdxLens b = Lens(UDX_LENS_MAGNIFY, 2);
  // A factor of 20 doubles distances, as the bounds worked out below show.
  b.factor = 20;
  UdxStyle sa{nullptr, nullptr, &a, 0, 0}, sb{nullptr, nullptr, &b, 0, 0};
  Square squareA(0, 0, 1000), squareB(500, 0, 1000);
  rec.Draw(&sa, squareA);
  rec.Draw(&sb, squareB);
  UdxPathList* list = rec.recorder.DetachList();
  ASSERT_NE(list, nullptr);
  // Two objects give three items: A, B, and A as seen through B, which follows B's own item.
  ASSERT_EQ(3, list->Count());
  EXPECT_EQ(1, list->At(0)->key);
  EXPECT_EQ(2, list->At(1)->key);
  const UdxPathItem* seen = list->At(2);
  EXPECT_EQ(2, seen->key);
  EXPECT_EQ(1, seen->sourceKey);
  // A's square magnified twice about B's centre (1000, 500) spans x -1000
  // to 1000 and y -500 to 1500; B keeps x 500 to 1000, y 0 to 1000.
  RECT r = RegionBounds(seen);
  EXPECT_EQ(500, r.left);
  EXPECT_EQ(1000, r.right);
  EXPECT_EQ(0, r.bottom);
  EXPECT_EQ(1000, r.top);
  // A's effects, then B's.
  ASSERT_EQ(2, seen->effects.Count());
  EXPECT_EQ(UdxLensEffect::WIREFRAME, seen->effects.At(0)->Kind());
  EXPECT_EQ(1, seen->effects.At(0)->Key());
  EXPECT_EQ(UdxLensEffect::TRANSFORM, seen->effects.At(1)->Kind());
  EXPECT_EQ(2, seen->effects.At(1)->Key());
  ASSERT_EQ(1u, list->At(1)->overlaps.size());
  EXPECT_EQ(1, list->At(1)->overlaps[0]);
  // The list was detached and never given to a filter, so it is freed here, with its items.
  delete list;
}

TEST(LensRecording, ThreeOverlappingLensesChainThroughEachOther) {
  Recording rec;
  UdxLens lenses[3] = {Lens(UDX_LENS_WIREFRAME, 1), Lens(UDX_LENS_WIREFRAME, 2), Lens(UDX_LENS_WIREFRAME, 3)};
  // The squares span x 0 to 1000, 300 to 1300 and 600 to 1600, so each pair overlaps and all three
  // share 600 to 1000.
  Square squares[3] = {Square(0, 0, 1000), Square(300, 0, 1000), Square(600, 0, 1000)};
  for (int i = 0; i < 3; ++i) {
    UdxStyle s{nullptr, nullptr, &lenses[i], 0, 0};
    rec.Draw(&s, squares[i]);
  }
  UdxPathList* list = rec.recorder.DetachList();
  ASSERT_NE(list, nullptr);
  // 1, 2 with 1 seen through 2, 3 with 1 and 2 seen through 3 and 1 seen
  // through 2 and then 3.
  std::vector<std::pair<int, int>> keys;
  for (int i = 0; i < list->Count(); ++i) keys.push_back({list->At(i)->key, list->At(i)->sourceKey});
  const std::vector<std::pair<int, int>> want = {{1, 1}, {2, 2}, {2, 1}, {3, 3}, {3, 1}, {3, 2}, {3, 1}};
  EXPECT_EQ(keys, want);
  // The last item went through all three lenses and carries one wireframe effect from each.
  EXPECT_EQ(3, list->At(6)->effects.Count());
  RECT last = RegionBounds(list->At(6));
  // Wireframes move no points, so what is left is the common strip: the left edge of square 3 and
  // the right edge of square 1.
  EXPECT_EQ(600, last.left);
  EXPECT_EQ(1000, last.right);
  delete list;
}

TEST(LensRecording, ALensIsNeverSeenThroughItself) {
  // Two objects of one lens (one identifier) overlap: neither is seen
  // through the other, and a third lens sees each of them once.
  Recording rec;
  UdxLens same = Lens(UDX_LENS_WIREFRAME, 1), other = Lens(UDX_LENS_WIREFRAME, 2);
  UdxStyle s1{nullptr, nullptr, &same, 0, 0}, s2{nullptr, nullptr, &other, 0, 0};
  // The first two squares overlap in x 500 to 1000, and the third, 250 to 1250, meets both. Only
  // the shared identifier keeps the first two from forming a pair.
  rec.Draw(&s1, Square(0, 0, 1000));
  rec.Draw(&s1, Square(500, 0, 1000));
  rec.Draw(&s2, Square(250, 0, 1000));
  UdxPathList* list = rec.recorder.DetachList();
  ASSERT_NE(list, nullptr);
  std::vector<std::pair<int, int>> keys;
  for (int i = 0; i < list->Count(); ++i) keys.push_back({list->At(i)->key, list->At(i)->sourceKey});
  const std::vector<std::pair<int, int>> want = {{1, 1}, {1, 1}, {2, 2}, {2, 1}, {2, 1}};
  EXPECT_EQ(keys, want);
  delete list;
}

TEST(LensRecording, ALensInsideAContainerIsRecordedCutToIt) {
  Recording rec;
  UdxLens lens = Lens(UDX_LENS_WIREFRAME, 4);
  UdxStyle lensStyle{nullptr, nullptr, &lens, 0, 0};
  Square inner(500, 500, 1000);
  // The device calls this from DrawContents, so the lens is drawn back into the recorder while the
  // container is still being handled. That nesting is what makes the recorder cut it.
  rec.back.onContents = [&](uintptr_t) { rec.Draw(&lensStyle, inner); };
  UdxContentsRecord contents{77, 0, 5};
  UdxStyle container{nullptr, nullptr, nullptr, 0, reinterpret_cast<uintptr_t>(&contents)};
  Square outer(0, 0, 1000);
  rec.Draw(&container, outer);
  // The number logged is the first value of the contents record, not the address of the record
  // that the style carries.
  EXPECT_EQ(rec.back.log, "container(77)");
  EXPECT_EQ(0u, contents.span);
  ASSERT_EQ(1, rec.recorder.List()->Count());
  RECT r = RegionBounds(rec.recorder.List()->At(0));
  // The container spans 0 to 1000 and the lens 500 to 1500 on both axes, so 500 to 1000 remains.
  EXPECT_EQ(500, r.left);
  EXPECT_EQ(1000, r.right);
  EXPECT_EQ(1000, r.top);
  EXPECT_EQ(500, r.bottom);
  // Outside the container again the lens is recorded whole.
  rec.Draw(&lensStyle, inner);
  ASSERT_EQ(2, rec.recorder.List()->Count());
  EXPECT_EQ(1500, RegionBounds(rec.recorder.List()->At(1)).right);
  // A lens object that is also a container is marked as one.
  UdxStyle both{nullptr, nullptr, &lens, 0, reinterpret_cast<uintptr_t>(&contents)};
  // With the handler still set, a request for the contents would draw the inner lens again and add
  // an item to the count.
  rec.back.onContents = nullptr;
  rec.Draw(&both, outer);
  ASSERT_EQ(3, rec.recorder.List()->Count());
  EXPECT_EQ(1, rec.recorder.List()->At(2)->container);
}

TEST(LensRecording, RecordingIntoAGivenListClearsItFirst) {
  UdxPathList mine;
  // Items are allocated with new because the list takes them over; the test frees none itself.
  auto* old = new UdxPathItem();
  old->key = 99;
  mine.Add(old);
  LensDevice back;
  UdxPathRecorder recorder(nullptr, &back, &mine);
  // The old item is gone as soon as the recorder is constructed, before anything is drawn.
  EXPECT_EQ(0, mine.Count());
  // A list passed in stays with the caller, here on the stack, so the recorder must not delete it.
  EXPECT_EQ(0, recorder.OwnsList());
  UdxLens lens = Lens(UDX_LENS_WIREFRAME, 3);
  UdxStyle style{nullptr, nullptr, &lens, 0, 0};
  Square s(0, 0, 100);
  recorder.DrawPath(&style, 5, s.p, s.t, &s.b, nullptr);
  ASSERT_EQ(1, mine.Count());
  EXPECT_EQ(3, mine.At(0)->key);
  recorder.SetNext(nullptr);
}

TEST(PathList, MergedItemsGoToTheEndOfTheirKeysRun) {
  struct Case {
    std::vector<int> list, merged, want;
  };
  // In the second case, 1 goes behind the existing 1 and 3 behind the existing 3. The search only
  // moves forward: in the third, 2 is placed at the end, and the 1 after it can no longer reach
  // the front. Merged keys therefore need the order of the list to land in their runs.
  const Case cases[] = {
      {{1, 1, 2, 3}, {2, 2, 3}, {1, 1, 2, 2, 2, 3, 3}},
      {{1, 2, 3}, {1, 3}, {1, 1, 2, 3, 3}},
      // Once the search reaches the last item the rest are appended.
      {{1, 2}, {2, 1}, {1, 2, 2, 1}},
      {{1, 2, 3}, {3, 1}, {1, 2, 3, 3, 1}},
  };
  for (const Case& c : cases) {
    UdxPathList list;
    for (int k : c.list) {
      auto* item = new UdxPathItem();
      item->key = k;
      list.Add(item);
    }
    std::vector<UdxPathItem*> merged;
    for (int k : c.merged) {
      merged.push_back(new UdxPathItem());
      merged.back()->key = k;
    }
    // The list takes the merged items over, so nothing is deleted from the vector afterwards.
    list.MergeByKey(&merged);
    std::vector<int> got;
    for (int i = 0; i < list.Count(); ++i) got.push_back(list.At(i)->key);
    EXPECT_EQ(got, c.want);
  }
}

// ---- effects ----

TEST(LensEffects, MagnifyAndViewpointMakeOneTransform) {
  UdxLens lens = Lens(UDX_LENS_MAGNIFY, 8);
  lens.factor = 20;
  lens.viewpoint = 1;
  lens.viewX = 0;
  lens.viewY = 0;
  UdxStyle style{nullptr, nullptr, &lens, 0, 0};
  Square s(500, 500, 1000);
  UdxClipRegion region;
  // Initialise first and set the fields after it, so that those not named here hold defined
  // values. The arrays are borrowed from the square.
  UdxClipRegionInit(&region);
  region.kind = UDX_CLIP_PATH;
  region.count = 5;
  region.points = s.p;
  region.types = s.t;
  UdxPathItem* item = UdxPathItem::FromLens(&style, &region, 8, &s.b, 0);
  ASSERT_NE(item, nullptr);
  // Magnification and viewpoint are two settings of the lens but must end up in a single matrix.
  ASSERT_EQ(1, item->effects.Count());
  ASSERT_EQ(UdxLensEffect::TRANSFORM, item->effects.At(0)->Kind());
  EXPECT_EQ(1, item->transform);
  EXPECT_EQ(0, item->distortion);
  // The viewpoint lands on the centre (1000, 1000), distances doubled.
  POINT p[2] = {{0, 0}, {100, 50}};
  // With scale 2 and the viewpoint (0, 0) moved to (1000, 1000), the point (100, 50) goes to (200
  // + 1000, 100 + 1000) = (1200, 1100).
  XfTransformPoints(p, &static_cast<UdxTransformEffect*>(item->effects.At(0))->Matrix(), 2);
  EXPECT_EQ(1000, p[0].x);
  EXPECT_EQ(1000, p[0].y);
  EXPECT_EQ(1200, p[1].x);
  EXPECT_EQ(1100, p[1].y);
  delete item;
}

TEST(LensEffects, FishEyeLensGetsItsCircleFromTheBounds) {
  UdxLens lens = Lens(UDX_LENS_FISHEYE, 2);
  lens.rate = 50;
  UdxStyle style{nullptr, nullptr, &lens, 0, 0};
  RECT b = {0, 1000, 3001, 0};
  // No region is passed: the circle comes from the bounds alone.
  UdxPathItem* item = UdxPathItem::FromLens(&style, nullptr, 2, &b, 0);
  ASSERT_EQ(1, item->effects.Count());
  const UdxFishEyeParams& p = static_cast<UdxFishEyeEffect*>(item->effects.At(0))->Params();
  // Half of the odd width 3001 is cut to 1500. The radius is also 1500, so here it follows the
  // width and not the height, which would give 500.
  EXPECT_EQ(1500, p.centreX);
  EXPECT_EQ(500, p.centreY);
  EXPECT_EQ(1500, p.radius);
  EXPECT_EQ(50, p.rate);
  EXPECT_EQ(1, item->distortion);
  delete item;
}

// The tag has no part in the colour set-up here; it lets a test recognise the effect after lists
// have been merged.
ColourEffectList* OneTint(int kind, int32_t tag) {
  ColourEffectList* list = ClrFxListNew();
  ColourEffect* e = ClrFxCreate(nullptr, 1000, kind);
  e->tag = tag;
  ClrFxListPush(list, e);
  return list;
}

TEST(LensEffects, TwoTintsInARowMergeIntoOne) {
  UdxLensEffectList list;
  list.AddEffect(new UdxTintEffect(OneTint(CLR_FX_INVERT, 1), 1));
  // The second tint adds its effects behind those of the first instead of becoming an entry, so
  // the count stays 1 and the tags read 1, 2. The order matters because each effect works on the
  // result of the one before.
  list.AddEffect(new UdxTintEffect(OneTint(CLR_FX_BRIGHTEN, 2), 2));
  ASSERT_EQ(1, list.Count());
  const ColourEffectList* both = static_cast<UdxTintEffect*>(list.At(0))->Effects();
  ASSERT_EQ(2, ClrFxListCount(both));
  EXPECT_EQ(1, ClrFxListGet(both, 0)->tag);
  EXPECT_EQ(2, ClrFxListGet(both, 1)->tag);
  // Another kind in between stops the merging.
  list.AddEffect(new UdxWireframeEffect(UdxWireframeParams{}, 3));
  list.AddEffect(new UdxTintEffect(OneTint(CLR_FX_INVERT, 4), 4));
  // The entries are now the merged tint, the wireframe and the new tint. None of them moves
  // points, so HasTransform is 0.
  EXPECT_EQ(3, list.Count());
  EXPECT_EQ(0, list.HasTransform());
}

// ---- drawing a lens object ----

// A list of one item of the lens over the square, drawn through a
// path-list filter in front of the device.
struct Drawing {
  LensDevice back;
  UdxPathListFilter* filter = nullptr;
  UdxLens lens;
  UdxStyle style;
  OutlineRecord outline{};
  FillRecord fill{};
  Square square{0, 0, 1000};

  // Records the one item with a short-lived recorder, then builds the filter on its list. The lens
  // is copied because callers may pass a temporary, and the style must point at the member. Since
  // the style points into the object, a Drawing must not be copied or moved.
  explicit Drawing(const UdxLens& l, uintptr_t contents = 0) : lens(l) {
    outline.flags = OUTLINE_SOLID;
    FillSetI16(&fill, FILL_OFF_TYPE, FILL_UNIFORM);
    style = UdxStyle{&fill, &outline, &lens, 0, contents};
    UdxPathRecorder recorder(nullptr, &back, nullptr);
    recorder.DrawPath(&style, 5, square.p, square.t, &square.b, nullptr);
    filter = new UdxPathListFilter(nullptr, &back, recorder.DetachList());
    // The recorder ends with this constructor while the device goes on serving the filter, so the
    // link is cut first.
    recorder.SetNext(nullptr);
    // Drops anything logged while recording, so tests see the drawing pass alone.
    back.log.clear();
  }
  ~Drawing() {
    filter->SetNext(nullptr);
    delete filter;
  }
  // Uses the style and square that were recorded, so the identifier matches the key in the list.
  int32_t Draw() { return filter->DrawPath(&style, 5, square.p, square.t, &square.b, nullptr); }
};

TEST(LensDrawing, AColourLensPaintsWhiteThroughItsEffectsThenRedrawsThenOutlines) {
  UdxLens lens = Lens(UDX_LENS_COLOUR, 1);
  lens.effectKind = CLR_FX_INVERT;
  lens.strength = 1000;
  Drawing d(lens);
  std::string chain;
  // The effect filters are linked in only during the redraw, so the chain has to be examined from
  // inside the callback. A failed ASSERT leaves just this lambda; the string set at its end shows
  // that the callback ran and got through.
  d.back.onFillContents = [&](uintptr_t) {
    // The tint filter stands between the item clip filter and the device.
    UdxDevice* clip = d.filter->Next();
    ASSERT_NE(dynamic_cast<UdxItemClipFilter*>(clip), nullptr);
    ASSERT_NE(dynamic_cast<UdxTintFilter*>(clip->Next()), nullptr);
    EXPECT_EQ(clip->Next()->Next(), &d.back);
    chain = "checked";
  };
  EXPECT_EQ(0, d.Draw());
  EXPECT_EQ(chain, "checked");
  // The area is clipped, painted and redrawn, and the clip is removed before the outline, so the
  // outline is not cut at the lens edge.
  EXPECT_EQ(d.back.log, "clip(5)path(F)contents(1)unclippath(O)");
  EXPECT_EQ(d.filter->Next(), &d.back);
  // The paper: white through the lens's invert, over the bounds widened by
  // an inch.
  int32_t r = 255, g = 255, b = 255;
  // The expected colour is worked out with the same kind, strength and colours as the lens, so no
  // inverted value is written into the test.
  ColourEffect* e = ClrFxCreateEx(&lens.firstColour, 1000, CLR_FX_INVERT, &lens.secondColour);
  ClrFxApplyToRgb(e, &r, &g, &b);
  ClrFxFree(e);
  const LensDevice::Path& paper = d.back.paths[0];
  EXPECT_EQ(paper.colour.model, CLR_MODEL_RGB);
  // The RGB record keeps blue in c[0] and red in c[2], the reverse of the argument order above.
  EXPECT_EQ(paper.colour.c[2], r);
  EXPECT_EQ(paper.colour.c[1], g);
  EXPECT_EQ(paper.colour.c[0], b);
  // Makes sure the invert changed white at all; otherwise unaltered paper would match too.
  EXPECT_NE(paper.colour.c[0], 255);
  EXPECT_EQ(paper.bounds.left, -254000);
  EXPECT_EQ(paper.bounds.top, 1000 + 254000);
  // The item was consumed: a second drawing draws nothing.
  d.back.log.clear();
  EXPECT_EQ(0, d.Draw());
  EXPECT_EQ(d.back.log, "");
}

TEST(LensDrawing, ALensMetInsideARedrawShowsOnlyItsOutlineAndTheCallersStyleStays) {
  UdxLens lens = Lens(UDX_LENS_WIREFRAME, 1);
  Drawing d(lens);
  UdxLens inner = Lens(UDX_LENS_MAGNIFY, 2);
  FillRecord innerFill{};
  FillSetI16(&innerFill, FILL_OFF_TYPE, FILL_UNIFORM);
  OutlineRecord innerOutline{};
  innerOutline.flags = OUTLINE_SOLID;
  UdxStyle innerStyle{&innerFill, &innerOutline, &inner, 0, 0};
  Square small(200, 200, 100);
  // Draws through the same filter again while the outer lens is being redrawn, as a client does
  // whose page holds a second lens.
  d.back.onFillContents = [&](uintptr_t) {
    EXPECT_EQ(0, d.filter->DrawPath(&innerStyle, 5, small.p, small.t, &small.b, nullptr));
  };
  d.Draw();
  // Between contents(1) and unclip the inner lens adds release(2), its identifier, and path(O): no
  // fill, no clip and no contents request.
  EXPECT_EQ(d.back.log, "clip(5)path(F)contents(1)release(2)path(O)unclippath(O)");
  // The inner path was logged without fill or lens, yet the caller's style must still hold both
  // pointers afterwards.
  EXPECT_EQ(innerStyle.fill, &innerFill);
  EXPECT_EQ(innerStyle.lens, &inner);
  EXPECT_EQ(0, d.filter->Depth());
}

TEST(LensDrawing, AContainerItemHasNoClipOfItsOwn) {
  // Declared before the Drawing, whose style keeps its address, so the record outlives it.
  UdxContentsRecord contents{5, 0, 0};
  Drawing d(Lens(UDX_LENS_WIREFRAME, 1), reinterpret_cast<uintptr_t>(&contents));
  ASSERT_EQ(1, d.filter->List()->At(0)->container);
  d.Draw();
  // Clip and unclip are missing, while paper, redraw and outline keep their order. The redraw asks
  // for lens 1, not for the container's 5.
  EXPECT_EQ(d.back.log, "path(F)contents(1)path(O)");
}

TEST(LensDrawing, AnInvisibleLensDrawsNeitherInteriorNorOutline) {
  Drawing d(Lens(UDX_LENS_WIREFRAME, 1));
  // Left 5000, top 6000, right 6000, bottom 5000. The lens ends at x 1000, left of 5000, so
  // IsVisible answers 0 for its bounds.
  d.back.visible = {5000, 6000, 6000, 5000};
  EXPECT_EQ(0, d.Draw());
  EXPECT_EQ(d.back.log, "");
}

TEST(LensDrawing, EachSpanIsClippedAndRedrawnOnItsOwn) {
  LensDevice back;
  UdxLens lens = Lens(UDX_LENS_WIREFRAME, 3);
  UdxStyle style{nullptr, nullptr, &lens, 0, 0};
  Square a(0, 0, 100), b(500, 0, 100);
  POINT p[10];
  BYTE t[10];
  // Joins the two squares into one path of ten points: 0 to 4 are the first span, 5 to 9 the
  // second.
  for (int i = 0; i < 5; ++i) {
    p[i] = a.p[i];
    p[i + 5] = b.p[i];
    t[i] = a.t[i];
    t[i + 5] = b.t[i];
  }
  t[0] |= 0x02;
  t[5] |= 0x02;
  UdxPathRecorder recorder(nullptr, &back, nullptr);
  recorder.DrawPath(&style, 10, p, t, nullptr, nullptr);
  UdxPathListFilter f(nullptr, &back, recorder.DetachList());
  recorder.SetNext(nullptr);
  int wireframes = 0;
  // The clip filter comes first in the chain and the effect filter second. Counting in each redraw
  // shows that the wireframe filter is set up for both spans.
  back.onFillContents = [&](uintptr_t) { wireframes += dynamic_cast<UdxWireframeFilter*>(f.Next()->Next()) ? 1 : 0; };
  f.DrawPath(&style, 10, p, t, nullptr, nullptr);
  // The whole sequence runs once per span, with five points in each clip. The style has no
  // outline, so no path(O) follows.
  EXPECT_EQ(back.log, "clip(5)path(F)contents(3)unclipclip(5)path(F)contents(3)unclip");
  EXPECT_EQ(wireframes, 2);
  ASSERT_EQ(back.clips.size(), 2u);
  EXPECT_EQ(back.clips[1][0].x, 500);
  f.SetNext(nullptr);
}

TEST(LensDrawing, StaleItemsOfLensesNotDrawnAreDropped) {
  LensDevice back;
  UdxLens la = Lens(UDX_LENS_WIREFRAME, 1), lb = Lens(UDX_LENS_WIREFRAME, 2);
  UdxStyle sa{nullptr, nullptr, &la, 0, 0}, sb{nullptr, nullptr, &lb, 0, 0};
  // Far enough apart not to overlap, so the list holds just the two objects' own items.
  Square a(0, 0, 100), b(5000, 0, 100);
  UdxPathRecorder recorder(nullptr, &back, nullptr);
  recorder.DrawPath(&sa, 5, a.p, a.t, &a.b, nullptr);
  recorder.DrawPath(&sb, 5, b.p, b.t, &b.b, nullptr);
  UdxPathListFilter f(nullptr, &back, recorder.DetachList());
  recorder.SetNext(nullptr);
  ASSERT_EQ(2, f.List()->Count());
  // Lens 1 was recorded first but is passed over here. Its item is dropped on the way to lens 2,
  // which leaves no list at all, so the second pass has to draw lenses in recording order.
  f.DrawPath(&sb, 5, b.p, b.t, &b.b, nullptr);
  EXPECT_EQ(back.log, "clip(5)path(F)contents(2)unclip");
  EXPECT_EQ(f.List(), nullptr);
  back.log.clear();
  f.DrawPath(&sa, 5, a.p, a.t, &a.b, nullptr);
  EXPECT_EQ(back.log, "");
  // Paths without a lens pass on.
  UdxStyle plain{};
  f.DrawPath(&plain, 5, a.p, a.t, &a.b, nullptr);
  // The device was reached, but the style has no fill, outline or lens, so no letters stand in the
  // brackets.
  EXPECT_EQ(back.log, "path()");
  f.SetNext(nullptr);
}

}  // namespace
