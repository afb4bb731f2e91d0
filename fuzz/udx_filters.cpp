// Random clip stacks, lens distortions, fountains, tiles and paths through
// a chain of the device layer's filters (fish-eye, wireframe, tint,
// transform, complex-object, clip) onto a back end that accepts everything or refuses clips.
// Nothing may crash, hang or write past a buffer, and every answer is one
// of the layer's result codes.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "color/clreffect.h"
#include "suite/runtime/xform.h"
#include "udxutils/udxfill.h"
#include "udxutils/udxfilters.h"
#include "udxutils/udxlensfx.h"

namespace {

struct Input {
  const uint8_t* p;
  size_t n;
  uint8_t Byte() {
    if (!n) return 0;
    --n;
    return *p++;
  }
  int32_t Coord() { return static_cast<int16_t>(Byte() | Byte() << 8) * 37; }
};

void Check(bool ok) {
  if (!ok) std::abort();
}
bool Code(int32_t r) { return r == 0 || r == 100 || r == 200 || r == 201 || r == 202 || r == 600; }

class Sink : public UdxDriver {
 public:
  Sink() : UdxDriver(nullptr) {}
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
  // Reads every point, so that the sanitizers see a short array.
  void Touch(const POINT* p, const BYTE* t, int32_t count) {
    for (int32_t i = 0; i < count; ++i) sum += p[i].x + p[i].y + (t ? t[i] : 0);
  }
  uint32_t caps = 0;
  bool takeClips = false;
  int64_t sum = 0;
};

void Path(Input& in, std::vector<POINT>* p, std::vector<BYTE>* t) {
  int n = 2 + in.Byte() % 40;
  for (int i = 0; i < n; ++i) {
    p->push_back({in.Coord(), in.Coord()});
    static const BYTE kinds[] = {0x40, 0x40, 0x40, 0x00, 0x80, 0xC0, 0x48};
    t->push_back(i == 0 ? 0x08 : kinds[in.Byte() % 7]);
  }
  t->back() |= 0x08;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Input in{data, size};
  Sink sink;
  sink.caps = in.Byte() | in.Byte() << 8 | in.Byte() << 16;
  sink.takeClips = in.Byte() & 1;
  auto* clip = new UdxClipFilter(nullptr, &sink, 1, 45000000);
  auto* complex = new UdxComplexObjectFilter(nullptr, clip);
  XfMatrix m;
  XfSetIdentity(&m);
  XfScaleAbout(&m, 1 + in.Byte() % 3, 1 + in.Byte() % 3, 0, 0);
  auto* xf = new UdxTransformFilter(nullptr, complex, &m, 0);
  ColourEffect* e = ClrFxCreate(nullptr, 500, in.Byte() % 11);
  auto* tint = new UdxTintFilter(nullptr, xf, e);
  ClrFxFree(e);
  UdxWireframeParams wire{in.Byte() % 3, ColourRecord{}, in.Byte() % 3, ColourRecord{}};
  auto* wf = new UdxWireframeFilter(nullptr, tint, wire, 3);
  UdxFishEyeParams lens{in.Coord(), in.Coord(), in.Byte() * 200, static_cast<int8_t>(in.Byte()) * 3};
  auto* head = new UdxFishEyeFilter(nullptr, wf, lens, 4);

  FillRecord fill{};
  FillSetI16(&fill, FILL_OFF_TYPE, 1 + in.Byte() % 11);
  FillSetI16(&fill, FOUNT_OFF_SUBTYPE, in.Byte() % 6);
  FillSetI16(&fill, FOUNT_OFF_COLOURCOUNT, in.Byte() % 3);
  fill.bytes[FILL_OFF_TILE_FLAGS] = in.Byte();
  OutlineRecord outline{};
  outline.flags = static_cast<uint16_t>(in.Byte() & 0x17);
  outline.width = in.Byte() * 10;
  UdxStyle style{&fill, (in.Byte() & 1) ? &outline : nullptr, nullptr, 0, 0};
  int depth = 0;
  while (in.n > 0) {
    switch (in.Byte() % 8) {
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
        if (r.kind == UDX_CLIP_PATH) {
          Path(in, &p, &t);
          r.count = static_cast<int32_t>(p.size());
          r.points = p.data();
          r.types = t.data();
        }
        int32_t res = head->AddClipRegion(&r, in.Byte() % 3, in.Byte() & 1);
        Check(Code(res));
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
          while (UdxTileIteratorNext(it, &r) && ++guard < 100000) {
          }
          UdxTileIteratorFree(it);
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
