// A device that records every call it receives as one line of text, and a
// sample drawing that uses every instruction kind the writer emits, for
// round trips: draw the sample into a type-9 device, play the file into a
// recorder, and compare the lines with the sample drawn into a recorder
// directly.
#pragma once

#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

#include "bmx/bmxwrite.h"
#include "color/clreffect.h"
#include "gdiutils/gduclipregion.h"
#include "gdiutils/gdufill.h"
#include "udxutils/udxdevice.h"
#include "udxutils/udxlens.h"
#include "udxutils/udxrecords.h"

// Each drawing override appends one line and returns 0, so two recordings match only when the
// calls, their order and the printed arguments match. Arguments that an override leaves unnamed,
// such as output rectangles and text matrices, take no part in the comparison.
class BmxRecorder : public UdxDevice {
 public:
  // Lines in call order. Nothing here clears them, so a second drawing into the same recorder is
  // appended to the first.
  std::vector<std::string> lines;

  // Formats into a fixed buffer, and vsnprintf cuts a longer text at 511 characters. Calls with a
  // variable number of points or characters therefore build a std::string instead. The attribute
  // counts the implicit this as argument 1, which makes the format argument 2.
  void Add(const char* fmt, ...) __attribute__((format(printf, 2, 3))) {
    char buf[512];
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
    lines.push_back(buf);
  }
  // A missing part prints as -1 and a null style as "style-". Only the fill type, outline flags,
  // lens kind and contents are printed, so a changed fill colour or outline width does not show in
  // the lines.
  static std::string Style(const UdxStyle* s) {
    if (!s) return "style-";
    char buf[128];
    snprintf(buf, sizeof buf, "fill%d outline%d lens%d contents%lu", s->fill ? FillType(s->fill) : -1,
             s->outline ? (int)s->outline->flags : -1, s->lens ? (int)s->lens->kind : -1,
             (unsigned long)s->contents);
    return buf;
  }
  // A null rectangle prints as "rect-", which keeps it apart from an empty one at (0,0,0,0). The
  // casts make the arguments fit %ld whatever the width of LONG.
  static std::string Rect(const RECT* r) {
    if (!r) return "rect-";
    char buf[96];
    snprintf(buf, sizeof buf, "(%ld,%ld,%ld,%ld)", (long)r->left, (long)r->top, (long)r->right, (long)r->bottom);
    return buf;
  }

  // This query and the next one answer yes to everything and leave no line, so the recording does
  // not depend on how often a caller asks.
  int32_t QueryCapability(int32_t, const void*) override { return 1; }
  int32_t IsVisible(const RECT*) override { return 1; }
  int32_t BeginPage() override { Add("BeginPage"); return 0; }
  int32_t EndPage() override { Add("EndPage"); return 0; }
  int32_t BeginLayer(const UdxLayerRecord* l) override {
    // A null record and a null name both print as an empty name.
    Add("BeginLayer %s", l && l->name ? l->name : "");
    return 0;
  }
  int32_t EndLayer() override { Add("EndLayer"); return 0; }
  int32_t BeginGroup() override { Add("BeginGroup"); return 0; }
  int32_t EndGroup() override { Add("EndGroup"); return 0; }
  int32_t DrawPath(const UdxStyle* style, int32_t count, const POINT* p, const BYTE* t, const RECT* bounds,
                   RECT*) override {
    // The point count has no limit, so the line grows in a string. Each point is its coordinates
    // and its type byte in two hex digits; the sample's second point becomes " 25400,0/40".
    std::string s = "DrawPath " + Style(style) + " " + Rect(bounds);
    for (int32_t i = 0; i < count; ++i) {
      char buf[64];
      snprintf(buf, sizeof buf, " %ld,%ld/%02x", (long)p[i].x, (long)p[i].y, t[i]);
      s += buf;
    }
    lines.push_back(s);
    return 0;
  }
  int32_t DrawRectangle(const UdxStyle* style, int32_t cx, int32_t cy, int32_t w, int32_t h, int32_t radius,
                        int32_t rotation, const RECT* bounds, RECT*) override {
    Add("DrawRectangle %s %d,%d %dx%d r%d a%d %s", Style(style).c_str(), cx, cy, w, h, radius, rotation,
        Rect(bounds).c_str());
    return 0;
  }
  int32_t DrawEllipse(const UdxStyle* style, int32_t cx, int32_t cy, int32_t w, int32_t h, int32_t a0, int32_t a1,
                      int32_t pie, int32_t rotation, const RECT* bounds, RECT*) override {
    Add("DrawEllipse %s %d,%d %dx%d %d..%d pie%d a%d %s", Style(style).c_str(), cx, cy, w, h, a0, a1, pie, rotation,
        Rect(bounds).c_str());
    return 0;
  }
  int32_t AddClipRegion(const UdxClipRegion* r, int32_t mode, int32_t emulate) override {
    // Every field is printed whatever the kind, so fields a kind does not use are compared too. Of
    // a path clip only the point count appears, not the points.
    Add("AddClipRegion kind%d %d..%d (%d,%d,%d,%d) n%d mode%d emulate%d", r->kind, r->low, r->high, r->left, r->top, r->right,
        r->bottom, r->count, mode, emulate);
    return 0;
  }
  int32_t RemoveLastClipRegion() override { Add("RemoveLastClipRegion"); return 0; }
  int32_t ClearClipping() override { Add("ClearClipping"); return 0; }
  int32_t PushTint(const ColourEffect* t) override {
    Add("PushTint kind%d strength%d", t->kind, t->strength);
    return 0;
  }
  int32_t PopTint() override { Add("PopTint"); return 0; }
  int32_t PushMappingMode(const RECT* w, const POINT* c) override {
    // c must point to two corners, as both are read.
    Add("PushMappingMode %s %ld,%ld %ld,%ld", Rect(w).c_str(), (long)c[0].x, (long)c[0].y, (long)c[1].x,
        (long)c[1].y);
    return 0;
  }
  int32_t PopMappingMode() override { Add("PopMappingMode"); return 0; }
  int32_t AddGlobalTransform(const XfMatrix* m) override {
    // %g keeps six significant digits, so small rounding differences vanish: 25400.04 prints as
    // 25400.
    Add("AddGlobalTransform %g %g %g %g %g %g", m->m[0], m->m[1], m->m[2], m->m[3], m->m[4], m->m[5]);
    return 0;
  }
  int32_t RestoreLastGlobalTransform() override { Add("RestoreLastGlobalTransform"); return 0; }
  int32_t Comment(const void* data, int32_t length) override {
    // The precision bounds the read, so data needs no terminating zero. Text stops early at a zero
    // byte, but the length printed before it still shows the full size.
    Add("Comment %d %.*s", length, length, static_cast<const char*>(data));
    return 0;
  }
  int32_t DrawChars(int32_t count, const uint16_t* codes, const POINT* pos) override {
    // Codes are printed as decimal numbers, which keeps the line plain ASCII. The sample's two
    // characters give " 72@0,0 105@2540,0".
    std::string s = "DrawChars";
    for (int32_t i = 0; i < count; ++i) {
      char buf[64];
      snprintf(buf, sizeof buf, " %u@%ld,%ld", codes[i], (long)pos[i].x, (long)pos[i].y);
      s += buf;
    }
    lines.push_back(s);
    return 0;
  }
  int32_t SetCharStyle(const UdxStyle* style, int32_t face, uint32_t styleWord, int32_t size, int32_t angle) override {
    Add("SetCharStyle %s face%d style%u size%d angle%d", Style(style).c_str(), face, styleWord, size, angle);
    return 0;
  }
  int32_t BeginTextObject(int32_t*) override { Add("BeginTextObject"); return 0; }
  int32_t EndTextObject() override { Add("EndTextObject"); return 0; }
  int32_t BeginTextGroup(const UdxStyle* style, const XfMatrix*, const RECT* bounds) override {
    Add("BeginTextGroup %s %s", Style(style).c_str(), Rect(bounds).c_str());
    return 0;
  }
  int32_t EndTextGroup() override { Add("EndTextGroup"); return 0; }
  int32_t DrawWideText(const UdxStyle* style, int32_t face, uint32_t styleWord, int32_t size, int32_t angle,
                       const XfMatrix*, const POINT* pos, const uint16_t* codes, int32_t count,
                       const RECT* bounds) override {
    std::string s = "DrawWideText " + Style(style) + " " + Rect(bounds);
    char buf[96];
    snprintf(buf, sizeof buf, " face%d style%u size%d angle%d", face, styleWord, size, angle);
    s += buf;
    for (int32_t i = 0; i < count; ++i) {
      snprintf(buf, sizeof buf, " %u@%ld,%ld", codes[i], (long)pos[i].x, (long)pos[i].y);
      s += buf;
    }
    lines.push_back(s);
    return 0;
  }
  int32_t BeginSource(uintptr_t key, int32_t* index) override {
    Add("BeginSource");
    // The caller gets a fixed index if it asks for one. Neither key nor index is recorded, so runs
    // with different keys still compare equal.
    if (index) *index = 1;
    return 0;
  }
  int32_t EndSource(int32_t) override { Add("EndSource"); return 0; }
};

// The sample drawing: pages, layers, groups, paths with uniform and
// fountain fills and outlines, rectangles, ellipses, clips of kinds 1-4,
// tints, transforms, mapping modes, comments and text.  All coordinates are
// multiples of 254 within +-32,767 file units, so 16-bit files keep them.
inline void BmxDrawSample(UdxDevice* d) {
  // A closed triangle: the fourth point repeats the first. The type array runs parallel to it, and
  // both serve the paths and the path clip.
  static const POINT tri[4] = {{0, 0}, {25400, 0}, {25400, 25400}, {0, 0}};
  static const BYTE triTypes[4] = {0x00, 0x40, 0x40, 0x48};
  // Top is greater than bottom, as y grows upwards in these rectangles.
  const RECT triBounds{0, 25400, 25400, 0};
  // Static records start zeroed, and each call stores the same values again, so repeated drawings
  // are alike.
  static FillRecord uniform{}, fountain{};
  FillSetI16(&uniform, FILL_OFF_TYPE, FILL_UNIFORM);
  ColourRecord red{};
  red.model = 5;
  red.paletteType = 5;
  red.c[2] = 255;
  ClrRecordStore(&red, uniform.bytes + FILL_OFF_UNIFORM_COLOUR);
  FillSetI16(&fountain, FILL_OFF_TYPE, FILL_FOUNTAIN);
  FillSetI16(&fountain, FOUNT_OFF_SUBTYPE, FOUNTAIN_RADIAL);
  FillSetI32(&fountain, FOUNT_OFF_ANGLE, 45000000);
  FillSetI32(&fountain, FOUNT_OFF_CENTREX, 10);
  FillSetI32(&fountain, FOUNT_OFF_CENTREY, -20);
  FillSetI16(&fountain, FOUNT_OFF_COLOURCOUNT, 2);
  ClrRecordStore(&red, fountain.bytes + FOUNT_OFF_COLOURS);
  ColourRecord blue = red;
  blue.c[2] = 0;
  blue.c[0] = 255;
  // The second colour entry lies one FOUNT_COLOUR_ENTRY after the first, and its stop position is
  // set to 100 separately.
  ClrRecordStore(&blue, fountain.bytes + FOUNT_OFF_COLOURS + FOUNT_COLOUR_ENTRY);
  GduPutI32(fountain.bytes + FOUNT_OFF_COLOURS + FOUNT_COLOUR_ENTRY + FOUNT_OFF_STOP_POSITION, 100);
  static OutlineRecord outline{};
  outline.flags = OUTLINE_SOLID;
  outline.width = 2540;
  XfSetIdentity(&outline.penMatrix);
  outline.colour = blue;
  UdxStyle filled{&uniform, nullptr, nullptr, 0, 0};
  // Despite its name this style has a fill as well as an outline.
  UdxStyle stroked{&fountain, &outline, nullptr, 0, 0};

  d->BeginPage();
  UdxLayerRecord layer{0, 0, "Layer 1"};
  d->BeginLayer(&layer);
  d->Comment("hello", 5);
  d->BeginGroup();
  d->DrawPath(&filled, 4, tri, triTypes, &triBounds, nullptr);
  // The bounds of a 50800 square centred on the origin: 25400 to each side.
  RECT rb{-25400, 25400, 25400, -25400};
  d->DrawRectangle(&stroked, 0, 0, 50800, 50800, 2540, 90000000, &rb, nullptr);
  d->EndGroup();
  // Zeroed, because the recorder prints the unused fields as well.
  UdxClipRegion clips[4] = {};
  clips[0].kind = UDX_CLIP_XRANGE;
  clips[0].low = -2540;
  clips[0].high = 2540;
  clips[1].kind = UDX_CLIP_YRANGE;
  clips[1].low = -254;
  clips[1].high = 254;
  clips[2].kind = UDX_CLIP_RECT;
  clips[2].left = 0;
  clips[2].top = 2540;
  clips[2].right = 2540;
  clips[2].bottom = 0;
  clips[3].kind = UDX_CLIP_PATH;
  clips[3].count = 4;
  // The region's pointers are not const but the arrays are, so a device may only read through
  // them.
  clips[3].points = const_cast<POINT*>(tri);
  clips[3].types = const_cast<BYTE*>(triTypes);
  for (auto& c : clips) d->AddClipRegion(&c, 1, 1);
  d->DrawEllipse(&filled, 254, 254, 2540, 5080, 0, 180000000, 1, 0, &triBounds, nullptr);
  // One of the four clips is removed singly and the other three are left for ClearClipping, so
  // both calls occur with clips in force.
  d->RemoveLastClipRegion();
  d->ClearClipping();
  ColourEffect tint{};
  tint.kind = 2;
  tint.strength = 500;
  d->PushTint(&tint);
  XfMatrix m;
  XfSetIdentity(&m);
  m.m[2] = 2540;
  m.m[5] = -5080;
  d->AddGlobalTransform(&m);
  const uint16_t codes[2] = {'H', 'i'};
  const POINT pos[2] = {{0, 0}, {2540, 0}};
  // DrawChars carries no style of its own, so this must come first; DrawWideText passes its style,
  // size and angle itself.
  d->SetCharStyle(&filled, 0, 0, 25400, 0);
  d->DrawChars(2, codes, pos);
  d->DrawWideText(&filled, 0, 0, 25400, 9000000, nullptr, pos, codes, 2, &triBounds);
  // Undone in reverse order of the pushes: the transform first, then the tint.
  d->RestoreLastGlobalTransform();
  d->PopTint();
  RECT window{0, 25400, 25400, 0};
  // The corners span twice the window's size, so the two cannot be mistaken for each other in the
  // recorded line.
  POINT corners[2] = {{0, 50800}, {50800, 0}};
  d->PushMappingMode(&window, corners);
  d->DrawPath(&stroked, 4, tri, triTypes, &triBounds, nullptr);
  d->PopMappingMode();
  d->EndLayer();
  d->EndPage();
  // The second page draws outside any layer or group.
  d->BeginPage();
  d->DrawPath(&filled, 4, tri, triTypes, &triBounds, nullptr);
  d->EndPage();
}
