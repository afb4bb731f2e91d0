// Random clip stacks, lens distortions, fountains, tiles and paths through
// a chain of the device layer's filters (fish-eye, wireframe, tint,
// transform, complex-object, clip) onto a back end that accepts everything
// or refuses clips; random lens lists recorded (with containers and
// overlaps) and drawn through the path-list filter, the back end redrawing
// below each lens; bit runs of random mask rows.
// Nothing may crash, hang or write past a buffer, and every answer is one
// of the layer's result codes.
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <vector>

#include "color/clreffect.h"
#include "suite/runtime/xform.h"
#include "udxutils/udxfill.h"
#include "udxutils/udxcontain.h"
#include "udxutils/udxfilters.h"
#include "udxutils/udxlens.h"
#include "udxutils/udxlensfx.h"

namespace {

// Once the bytes run out, Byte gives 0 without moving p, so a choice made after the end takes its
// zero case and building a path or lens can finish on a short input.
struct Input {
  const uint8_t* p;
  size_t n;
  uint8_t Byte() {
    if (!n) return 0;
    --n;
    return *p++;
  }
  // The two bytes form a signed 16-bit number that is spread by 37, so the range is -1,212,416 to
  // 1,212,379. Two bytes of 0x01 give 257 * 37 = 9509, and two of 0xFF give -37.
  int32_t Coord() { return static_cast<int16_t>(Byte() | Byte() << 8) * 37; }
};

void Check(bool ok) {
  if (!ok) std::abort();
}
// A refusal counts as a proper answer here: Sink's own 202 for a clip passes when a filter hands
// it up. Any other number aborts the run.
bool Code(int32_t r) { return r == 0 || r == 100 || r == 200 || r == 201 || r == 202 || r == 600; }

// The back end at the end of the chain. It draws nothing and answers 0 to each drawing call, so
// what is tested is what the filters pass down. LensRound hangs its hooks on it to draw again from
// inside a call.
class Sink : public UdxDriver {
 public:
  Sink() : UdxDriver(nullptr) {}
  // Each capability number picks one bit of caps modulo 32. With caps = 5, capability 2 answers 1,
  // capability 1 answers 0 and 34 answers 1 like 2. Only the low 24 bits are filled from the
  // input, so numbers 24 to 31 answer 0.
  int32_t QueryCapability(int32_t capability, const void*) override { return (caps >> (capability & 31)) & 1; }
  int32_t SetClipPath(const UdxClipRegion*) override { return takeClips ? 0 : 202; }
  int32_t ClearClipping() override { return 0; }
  int32_t DrawPath(const UdxStyle*, int32_t count, const POINT* p, const BYTE* t, const RECT*, RECT*) override {
    Touch(p, t, count);
    return 0;
  }
  int32_t FillPolygons(const POINT* p, int32_t count, const ColourRecord*) override {
    Touch(p, nullptr, count);
    return 0;
  }
  int32_t StrokePolyline(const POINT* p, int32_t count, const ColourRecord*) override {
    Touch(p, nullptr, count);
    return 0;
  }
  int32_t FillPathColour(const POINT* p, const BYTE* t, int32_t count, const ColourRecord*) override {
    Touch(p, t, count);
    return 0;
  }
  int32_t StrokePathColour(const POINT* p, const BYTE* t, int32_t count, const ColourRecord*) override {
    Touch(p, t, count);
    return 0;
  }
  // The answer is 1 with or without a hook. Outside LensRound both hooks are null and the call
  // does nothing more.
  int32_t DrawFillContents(uintptr_t contents) override {
    if (onFillContents) onFillContents(contents);
    return 1;
  }
  int32_t DrawContents(uintptr_t contents) override {
    if (onContents) onContents(contents);
    return 1;
  }
  std::function<void(uintptr_t)> onFillContents;
  std::function<void(uintptr_t)> onContents;
  // Reads every point, so that the sanitizers see a short array.
  void Touch(const POINT* p, const BYTE* t, int32_t count) {
    // The polygon entries pass no node types, hence the null test; the points are read either way.
    for (int32_t i = 0; i < count; ++i) sum += p[i].x + p[i].y + (t ? t[i] : 0);
  }
  uint32_t caps = 0;
  bool takeClips = false;
  int64_t sum = 0;
};

// Appends 2 to 41 nodes, so back() has a node to work on and callers never pass an empty path. A
// byte of 255 gives 2 + 255 % 40 = 17 nodes. Only the first and last nodes are sure to carry 0x08;
// between them the kinds follow in any order, well formed or not.
void Path(Input& in, std::vector<POINT>* p, std::vector<BYTE>* t) {
  int n = 2 + in.Byte() % 40;
  for (int i = 0; i < n; ++i) {
    p->push_back({in.Coord(), in.Coord()});
    static const BYTE kinds[] = {0x40, 0x40, 0x40, 0x00, 0x80, 0xC0, 0x48};
    t->push_back(i == 0 ? 0x08 : kinds[in.Byte() % 7]);
  }
  t->back() |= 0x08;
}

UdxLens RandomLens(Input& in) {
  UdxLens lens{};
  lens.kind = in.Byte() % 6;
  lens.identifier = in.Byte() % 6;
  lens.effectKind = in.Byte() % 11;
  // The cast keeps the low 16 bits of a much wider number, so the sign can turn: 1000 * 37 =
  // 37,000 becomes -28,536.
  lens.strength = static_cast<int16_t>(in.Coord());
  lens.factor = static_cast<int16_t>(static_cast<int8_t>(in.Byte()));
  lens.rate = static_cast<int16_t>(static_cast<int8_t>(in.Byte()) * 3);
  lens.wireframe.outlineMode = in.Byte() % 3;
  lens.wireframe.fillMode = in.Byte() % 3;
  lens.viewpoint = in.Byte() & 1;
  lens.viewX = in.Coord();
  lens.viewY = in.Coord();
  return lens;
}

// Records a few lens objects (some of them containers holding another)
// in front of the chain, then draws them in a random order through the
// path-list filter; the back end redraws a path below each lens.
void LensRound(Input& in, UdxDevice* head, Sink* sink, const UdxStyle* plain) {
  // The style points into its own Object, at lens and contents. The vector of objects is therefore
  // sized once and must not grow or be copied after the styles are set, or the pointers would
  // dangle.
  struct Object {
    UdxLens lens;
    std::vector<POINT> p;
    std::vector<BYTE> t;
    UdxContentsRecord contents;
    UdxStyle style;
  };
  std::vector<Object> objects(1 + in.Byte() % 5);
  for (Object& o : objects) {
    o.lens = RandomLens(in);
    Path(in, &o.p, &o.t);
    // Half of the objects lose the 0x08 that Path puts on the last node, so the recorder also
    // meets paths that end without it.
    if (in.Byte() & 1) o.t.back() &= static_cast<BYTE>(~0x08);
    o.contents = UdxContentsRecord{static_cast<uintptr_t>(in.Byte()), 0, 0};
    // The two tests read separate bytes: three values in four attach the lens, and one in four
    // attaches the contents. An object can thus have both, one or neither.
    o.style = UdxStyle{plain->fill, plain->outline, (in.Byte() & 3) ? &o.lens : nullptr, 0,
                       (in.Byte() & 3) == 0 ? reinterpret_cast<uintptr_t>(&o.contents) : 0};
  }
  auto* recorder = new UdxPathRecorder(nullptr, head, nullptr);
  int nested = 0;
  // Runs when contents are drawn down to the sink, and records another object while the recorder
  // may still be inside its own DrawPath. The counter stops this after two levels, as an object
  // whose contents lead back to itself would otherwise recurse without end. The decrement stands
  // outside the test because the increment happens even when the test fails.
  sink->onContents = [&](uintptr_t) {
    if (nested++ < 2 && objects.size() > 1) {
      // The first object is left out of the choice: with three objects the index is 1 or 2. The
      // size test above also keeps the modulo from dividing by zero.
      const Object& o = objects[1 + in.Byte() % (objects.size() - 1)];
      recorder->DrawPath(&o.style, static_cast<int32_t>(o.p.size()), o.p.data(), o.t.data(), nullptr, nullptr);
    }
    --nested;
  };
  // Recording must succeed outright, so 0 is demanded here and not just one of the result codes.
  for (const Object& o : objects)
    Check(recorder->DrawPath(&o.style, static_cast<int32_t>(o.p.size()), o.p.data(), o.t.data(), nullptr,
                             nullptr) == 0);
  // The hook holds references to recorder, nested and objects, so it must be gone before the
  // recorder is deleted and this function returns.
  sink->onContents = nullptr;
  // The list is taken out first so that it outlives the recorder. The recorder is then cut from
  // head, since deleting a device takes the rest of its chain along and the caller still draws
  // through head.
  UdxPathList* list = recorder->DetachList();
  recorder->SetNext(nullptr);
  delete recorder;
  if (!list) return;
  // In half of the rounds a copy takes the list's place and the original is deleted before the
  // copy is used, so anything the copy still shared with it would show up as a use of freed
  // memory.
  if (in.Byte() & 1) {
    UdxPathList* copy = UdxPathList::Copy(list);
    delete list;
    list = copy;
    if (!list) return;
  }
  auto* filter = new UdxPathListFilter(nullptr, head, list);
  int depth = 0;
  // Draws below a lens by going back into the same filter, once with a recorded object and once
  // with a fresh plain path. As the object may have a lens of its own, the hook can be entered
  // again; depth cuts that off after two levels.
  sink->onFillContents = [&](uintptr_t) {
    if (depth++ < 2) {
      const Object& o = objects[in.Byte() % objects.size()];
      Check(Code(filter->DrawPath(&o.style, static_cast<int32_t>(o.p.size()), o.p.data(), o.t.data(), nullptr,
                                  nullptr)));
      std::vector<POINT> p;
      std::vector<BYTE> t;
      Path(in, &p, &t);
      Check(Code(filter->DrawPath(plain, static_cast<int32_t>(p.size()), p.data(), t.data(), nullptr, nullptr)));
    }
    --depth;
  };
  // Counts down to 0 inclusive, so there are one to six draws. Objects are picked freely: one may
  // come twice or not at all, and not in the order of recording.
  for (int n = in.Byte() % 6; n >= 0; --n) {
    Object& o = objects[in.Byte() % objects.size()];
    RECT extent;
    Check(Code(filter->DrawPath(&o.style, static_cast<int32_t>(o.p.size()), o.p.data(), o.t.data(), nullptr,
                                &extent)));
  }
  // The same order as for the recorder: drop the hook that refers to the filter, cut the filter
  // from head, then delete it. The list went to the filter and is not deleted here.
  sink->onFillContents = nullptr;
  filter->SetNext(nullptr);
  delete filter;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Input in{data, size};
  Sink sink;
  sink.caps = in.Byte() | in.Byte() << 8 | in.Byte() << 16;
  sink.takeClips = in.Byte() & 1;
  // The chain is built from back to front, each filter taking the one before it as its next. A
  // call on head passes fish-eye, wireframe, tint, transform, complex-object and clip before it
  // reaches the sink.
  auto* clip = new UdxClipFilter(nullptr, &sink, 1, 45000000);
  auto* complex = new UdxComplexObjectFilter(nullptr, clip);
  XfMatrix m;
  XfSetIdentity(&m);
  // The factors are 1 to 3 on each axis, so the scaling cannot collapse to zero.
  XfScaleAbout(&m, 1 + in.Byte() % 3, 1 + in.Byte() % 3, 0, 0);
  auto* xf = new UdxTransformFilter(nullptr, complex, &m, 0);
  ColourEffect* e = ClrFxCreate(nullptr, 500, in.Byte() % 11);
  auto* tint = new UdxTintFilter(nullptr, xf, e);
  // The effect is given up as soon as the tint filter is made, though the filter works until the
  // end of the run; it cannot count on the caller to keep the effect.
  ClrFxFree(e);
  UdxWireframeParams wire{in.Byte() % 3, ColourRecord{}, in.Byte() % 3, ColourRecord{}};
  auto* wf = new UdxWireframeFilter(nullptr, tint, wire, 3);
  UdxFishEyeParams lens{in.Coord(), in.Coord(), in.Byte() * 200, static_cast<int8_t>(in.Byte()) * 3};
  auto* head = new UdxFishEyeFilter(nullptr, wf, lens, 4);

  // One fill serves all styled draws of this input, those in LensRound included. The fountain
  // fields are set whatever the type is, so other types are drawn with those bytes in their record
  // too.
  FillRecord fill{};
  FillSetI16(&fill, FILL_OFF_TYPE, 1 + in.Byte() % 11);
  FillSetI16(&fill, FOUNT_OFF_SUBTYPE, in.Byte() % 6);
  FillSetI16(&fill, FOUNT_OFF_COLOURCOUNT, in.Byte() % 3);
  fill.bytes[FILL_OFF_TILE_FLAGS] = in.Byte();
  OutlineRecord outline{};
  outline.flags = static_cast<uint16_t>(in.Byte() & 0x17);
  outline.width = in.Byte() * 10;
  UdxStyle style{&fill, (in.Byte() & 1) ? &outline : nullptr, nullptr, 0, 0};
  // Counts the clip regions that the chain accepted and that are still on it.
  int depth = 0;
  // Each pass takes at least the operation byte, so the loop ends. An operation that starts near
  // the end is finished with zeros.
  while (in.n > 0) {
    switch (in.Byte() % 10) {
      case 0: case 1: {
        std::vector<POINT> p;
        std::vector<BYTE> t;
        UdxClipRegion r;
        UdxClipRegionInit(&r);
        r.kind = in.Byte() % 5;
        r.low = in.Coord();
        r.high = in.Coord();
        r.top = in.Coord();
        r.left = in.Coord();
        r.bottom = in.Coord();
        r.right = in.Coord();
        // The region only borrows p and t, which are gone when this case ends, while an accepted
        // region can stay on the chain for many operations. The edges above are set for path
        // regions too, and in no order: left may exceed right.
        if (r.kind == UDX_CLIP_PATH) {
          Path(in, &p, &t);
          r.count = static_cast<int32_t>(p.size());
          r.points = p.data();
          r.types = t.data();
        }
        int32_t res = head->AddClipRegion(&r, in.Byte() % 3, in.Byte() & 1);
        Check(Code(res));
        // Only an answer of 0 is counted. After a refusal there is nothing new to remove, and
        // counting it would make case 2 remove one region too many.
        if (res == 0) ++depth;
        break;
      }
      case 2:
        if (depth > 0) {
          Check(head->RemoveLastClipRegion() == 0);
          --depth;
        }
        break;
      case 3: case 4: {
        std::vector<POINT> p;
        std::vector<BYTE> t;
        Path(in, &p, &t);
        // The bounds are fixed with y upwards, while the path's coordinates can pass a million, so
        // the bounds often do not hold the path.
        RECT b = {-5000, 5000, 5000, -5000};
        Check(Code(head->DrawPath(&style, static_cast<int32_t>(p.size()), p.data(), t.data(), &b, nullptr)));
        break;
      }
      case 5: {
        std::vector<POINT> p;
        std::vector<BYTE> t;
        Path(in, &p, &t);
        ColourRecord c{};
        Check(Code(head->FillPolygons(p.data(), static_cast<int32_t>(p.size()), &c)));
        Check(Code(head->StrokePolyline(p.data(), static_cast<int32_t>(p.size()), &c)));
        break;
      }
      case 6: {
        FillRecord f{};
        FillSetI16(&f, FILL_OFF_TYPE, FILL_FOUNTAIN);
        FillSetI16(&f, FOUNT_OFF_SUBTYPE, in.Byte() % 6);
        FillSetI16(&f, FOUNT_OFF_STEPS, in.Byte() % 40);
        FillSetI16(&f, FOUNT_OFF_EDGEPAD, in.Byte() % 120);
        // The largest angle is about 1,212,416 * 1000, or 1.2 thousand million, which still fits
        // in 32 bits.
        FillSetI32(&f, FOUNT_OFF_ANGLE, in.Coord() * 1000);
        FillSetI32(&f, FOUNT_OFF_CENTREX, static_cast<int8_t>(in.Byte()));
        FillSetI32(&f, FOUNT_OFF_CENTREY, static_cast<int8_t>(in.Byte()));
        FillSetI16(&f, FOUNT_OFF_COLOURCOUNT, 2);
        RECT b = {in.Coord(), in.Coord(), in.Coord(), in.Coord()};
        int32_t r = UdxDrawFountainBands(head, &b, &f, 1 + in.Byte() % 30, nullptr, 0);
        Check(r == 0 || r == 1);
        break;
      }
      case 7: {
        UdxTileCell cell{in.Coord(), in.Coord(), int16_t(in.Byte() % 101), int16_t(in.Byte() % 101),
                         int16_t(in.Byte() % 101), int16_t(in.Byte() % 4)};
        RECT area = {in.Coord(), in.Coord(), in.Coord(), in.Coord()};
        if (UdxTileIterator* it = UdxTileIteratorCreate(&cell, head, &area, in.Byte() & 1)) {
          RECT r;
          int guard = 0;
          // The guard limits the time, and reaching it is no failure: an area 2,424,795 units wide
          // holds 65,535 cells of 37 units in a single row. The iterator is freed whether it ran
          // out or was stopped.
          while (UdxTileIteratorNext(it, &r) && ++guard < 100000) {
          }
          UdxTileIteratorFree(it);
        }
        break;
      }
      case 8:
        LensRound(in, head, &sink, &style);
        break;
      case 9: {
        uint8_t row[16];
        for (uint8_t& b : row) b = in.Byte();
        // The row holds 128 bits, but both the start and the limit go up to 139, so a search may
        // begin or be allowed to go beyond the row.
        int32_t start = 0, length = 0, at = in.Byte() % 140;
        const int32_t limit = in.Byte() % 140;
        while (UdxFindBitRun(0, sizeof row, row, limit, at, &start, &length)) {
          // A run must lie at or after the search position and within both the limit and the row.
          // Its length of at least 1 also makes the loop end: a run at 3 of length 3 moves the
          // next search to 6.
          Check(start >= at && length >= 1 && start + length <= limit && start + length <= 128);
          at = start + length;
        }
        break;
      }
    }
  }
  // The chain is destroyed from its head, the sink is the caller's.
  clip->SetNext(nullptr);
  delete head;
  return 0;
}
