// Round trips through the interchange format, shared by the round-trip
// binaries: a device that records the calls it gets as text, drawing
// helpers, the four variants (16/32-bit, RIFF/RIFX), and the check that a
// table of drawings plays back the drawn calls and that write, read,
// write gives the same bytes.  Included by one file per test binary.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "bmx/bmxdevice.h"
#include "bmx/bmxreader.h"
#include "bmx/bmxtables.h"
#include "bmx/bmxwrite.h"
#include "color/clreffect.h"
#include "gdiutils/gduclipregion.h"
#include "gdiutils/gdufill.h"
#include "tests/bmx/bmxtestutil.h"
#include "fontman/fmfaces.h"
#include "platform/registry/registry.h"
#include "suite/runtime/config.h"
#include "suite/runtime/hmem.h"
#include "suite/runtime/tmpfile.h"
#include "tests/suite/runtime/tempenv.h"
#include "tests/support/testsupport.h"
#include "fontman/fontman.h"
#include "raster/rbbitmap.h"
#include "raster/rbimage.h"
#include "raster/rbimgobj.h"
#include "udxutils/udxfill.h"
#include "udxutils/udxhandle.h"
#include "udxutils/udxlens.h"
#include "udxutils/udxrecords.h"
#include "udxutils/udxtextrec.h"

namespace {

// Gives the model and the four stored components, in stored order. Uniform(10, 30, 40) stores its
// colour as blue, green, red, so it reads "/40,30,10,0" after the model. The record's other fields
// are not in the text, so comparing calls says nothing about them.
inline std::string Colour(const ColourRecord& c) {
  char s[48];
  snprintf(s, sizeof s, "m%d/%d,%d,%d,%d", c.model, c.c[0], c.c[1], c.c[2], c.c[3]);
  return s;
}

// An arrowhead block: its extra value, nodes and types.
inline std::string Arrow(uint32_t block) {
  int32_t extra = 0, count = 0;
  const uint8_t* types = nullptr;
  const int32_t* points = nullptr;
  // A non-zero result gives "(bad)", so an unreadable block shows up in the call comparison
  // instead of looking like an arrowhead without nodes.
  if (BmxPathBufferGet(block, &extra, &count, &types, &points) != 0) return "(bad)";
  std::string s = "(" + std::to_string(extra);
  // The points follow the types unaligned.
  const uint8_t* at = reinterpret_cast<const uint8_t*>(points);
  for (int32_t i = 0; i < count; ++i) {
    int32_t xy[2];
    // A point is two 32-bit values, so point i starts 8 * i bytes in. Copying into xy avoids
    // reading through a misaligned int32_t pointer.
    memcpy(xy, at + 8 * i, 8);
    s += " " + std::to_string(xy[0]) + "," + std::to_string(xy[1]) + "/" + std::to_string(types[i]);
  }
  return s + ")";
}

// A null style gives "-" and a style with no parts gives "none", so the two stay distinct when
// calls are compared. Fill, outline, contents and lens are added in that order, each only when
// present. Fill types without a branch of their own show just their type number.
inline std::string Style(const UdxStyle* style) {
  if (!style) return "-";
  std::string s;
  if (const FillRecord* f = style->fill) {
    int type = FillType(f);
    s += "F" + std::to_string(type);
    if (type == FILL_UNIFORM) {
      ColourRecord c;
      ClrRecordLoad(&c, f->bytes + FILL_OFF_UNIFORM_COLOUR);
      s += ":" + Colour(c);
    } else if (type == FILL_MONOBITMAP1 || type == FILL_MONOBITMAP2) {
      // The pattern bitmap's bytes, the cell and the two colours.
      uint32_t block = uint32_t(FillGetI32(f, FILL_OFF_CONTENTS));
      const uint8_t* p = block ? static_cast<const uint8_t*>(HmLock(block, 0)) : nullptr;
      uint32_t sum = 0;
      // Order counts in this sum: bytes 1, 2 give 1 * 31 + 2 = 33, while 2, 1 give 63. It wraps as
      // unsigned arithmetic. With no block p is null, the loop does not start, and size and sum
      // both read 0.
      for (DWORD i = 0; p && i < HmGetSize(block); ++i) sum = sum * 31 + p[i];
      ColourRecord fg, bg;
      ClrRecordLoad(&fg, f->bytes + FILL_OFF_MONO_FOREGROUND);
      ClrRecordLoad(&bg, f->bytes + FILL_OFF_MONO_BACKGROUND);
      s += ":" + std::to_string(p ? HmGetSize(block) : 0) + "#" + std::to_string(sum) + " cell" +
           std::to_string(FillGetI32(f, FILL_OFF_TILE_CELL)) + "x" + std::to_string(FillGetI32(f, FILL_OFF_TILE_CELL + 4)) +
           " off" + std::to_string(FillGetI16(f, FILL_OFF_TILE_XOFFSET)) + "," +
           std::to_string(FillGetI16(f, FILL_OFF_TILE_YOFFSET)) + " flags" +
           std::to_string(FillGetI16(f, FILL_OFF_TILE_FLAGS)) + " " + Colour(fg) + " " + Colour(bg);
    } else if (type == FILL_POSTSCRIPT) {
      s += ":p" + std::to_string(FillGetI16(f, FILL_OFF_PS_PROCEDURE)) + " ";
      // The five parameters are 16-bit values side by side, hence the step of 2 bytes.
      for (int i = 0; i < 5; ++i) s += (i ? "," : "") + std::to_string(FillGetI16(f, FILL_OFF_PS_PARAMS + 2 * i));
    } else if (type == FILL_FOUNTAIN) {
      // The blend option and midpoint that Fountain() sets are not part of this text, so comparing
      // calls does not cover them.
      s += ":k" + std::to_string(FillGetI16(f, FOUNT_OFF_SUBTYPE)) + " a" + std::to_string(FillGetI32(f, FOUNT_OFF_ANGLE)) +
           " c" + std::to_string(FillGetI32(f, FOUNT_OFF_CENTREX)) + "," + std::to_string(FillGetI32(f, FOUNT_OFF_CENTREY)) +
           " s" + std::to_string(FillGetI16(f, FOUNT_OFF_STEPS)) + " e" + std::to_string(FillGetI16(f, FOUNT_OFF_EDGEPAD));
      int n = FountainColourCount(f);
      for (int i = 0; i < n; ++i) {
        ColourRecord c;
        ClrRecordLoad(&c, f->bytes + FOUNT_OFF_COLOURS + i * FOUNT_COLOUR_ENTRY);
        // An entry holds its colour at the start and a 32-bit position 12 bytes in. The fill from
        // Fountain() therefore ends its two colours with "@0" and "@100".
        s += " " + Colour(c) + "@" + std::to_string(GduGetI32(f->bytes + FOUNT_OFF_COLOURS + i * FOUNT_COLOUR_ENTRY + 12));
      }
    }
  }
  if (const OutlineRecord* o = style->outline) {
    s += " O" + std::to_string(o->flags) + " w" + std::to_string(o->width) + " " + Colour(o->colour) + " cap" +
         std::to_string(o->capStyle) + " join" + std::to_string(o->joinStyle) + " d" + std::to_string(o->dashCount);
    // The count is printed as it stands, but the list stops after ten dashes, so a larger count
    // does not make the loop read further.
    for (int i = 0; i < o->dashCount && i < 10; ++i) s += "," + std::to_string(o->dashes[i]);
    // The arrowhead's contents are printed rather than its block number, so the comparison does
    // not depend on which handle a block happens to get.
    if (o->startArrow) s += " start" + Arrow(o->startArrow);
    if (o->endArrow) s += " end" + Arrow(o->endArrow);
  }
  // Just the presence of contents is noted; what they draw is not followed from here.
  if (style->contents) s += " C";
  if (const UdxLens* l = style->lens) {
    s += " L" + std::to_string(l->kind) + " id" + std::to_string(l->identifier);
    // The fields that belong to one kind of lens are printed for that kind alone. For other kinds
    // their values cannot make two texts differ.
    if (l->kind == UDX_LENS_COLOUR)
      s += " fx" + std::to_string(l->effectKind) + " st" + std::to_string(l->strength) + " " + Colour(l->firstColour) +
           " " + Colour(l->secondColour);
    if (l->kind == UDX_LENS_MAGNIFY) s += " x" + std::to_string(l->factor);
    if (l->kind == UDX_LENS_FISHEYE) s += " rate" + std::to_string(l->rate);
    s += " vp" + std::to_string(l->viewpoint) + " " + std::to_string(l->viewX) + "," + std::to_string(l->viewY);
  }
  return s.empty() ? "none" : s;
}

// A missing rectangle gives "[]" and an empty one at the origin "[0,0,0,0]", so dropping a
// rectangle is not mistaken for sending zeros.
inline std::string Rect(const RECT* r) {
  if (!r) return "[]";
  return "[" + std::to_string(r->left) + "," + std::to_string(r->top) + "," + std::to_string(r->right) + "," +
         std::to_string(r->bottom) + "]";
}

inline std::string Matrix(const XfMatrix* m) {
  if (!m) return "{}";
  char s[160];
  // %g keeps six significant digits, so 0.12345678 prints as 0.123457. Smaller differences, such
  // as rounding on the way through a file, do not count as a changed matrix.
  snprintf(s, sizeof s, "{%g,%g,%g,%g,%g,%g}", m->m[0], m->m[1], m->m[2], m->m[3], m->m[4], m->m[5]);
  return s;
}

// Type, size and a checksum of the pixels (bits past the last pixel of a
// row left out).
inline std::string Pixels(RasterImage* image) {
  // Without an image or a bitmap the text is empty, so a DrawBitmap entry then simply ends after
  // its matrix or file part. A bitmap obtained here is released below, once its pixels have been
  // summed.
  RasterBitmap* b = image ? RasterImageGetBitmap(image) : nullptr;
  if (!b) return "";
  std::string s = " " + std::to_string(b->type) + ":" + std::to_string(b->width) + "x" + std::to_string(b->height);
  uint32_t sum = 0;
  // row is the number of bytes that hold pixels, which may be less than the stride; the loop
  // leaves the rest of the stride out of the sum.
  uint32_t bits = uint32_t(b->width) * b->bitsPerPixel, row = (bits + 7) / 8;
  // The mask keeps the used high bits of the last byte. Ten pixels at 1 bit make 10 bits and 2
  // bytes, the shift is (8 - 2) % 8 = 6 and the mask 0xC0. When the bits fill the last byte, the
  // outer % 8 turns a shift of 8 into 0 and the mask stays 0xFF.
  uint8_t last = uint8_t(0xFF << ((8 - bits % 8) % 8));
  for (int32_t y = 0; y < b->height; ++y)
    for (uint32_t i = 0; i < row; ++i)
      sum = sum * 31 + (b->bits[uint32_t(y) * b->stride + i] & (i + 1 == row ? last : 0xFF));
  RasterFreeBitmap(b);
  return s + " #" + std::to_string(sum);
}

inline std::string Font(const UdxTextFont& f) {
  std::string s = "font" + std::to_string(f.flags);
  for (int i = 0; i < 3; ++i) s += " " + std::to_string(f.face[i]) + "/" + std::to_string(f.styleWord[i]);
  return s + " " + std::to_string(f.size);
}

inline std::string Paragraph(const UdxParagraph* p) {
  // Fill and outline are wrapped in a temporary style so that Style() can print them. The casts
  // drop const just to fit the struct's pointers; Style() does not write through them.
  UdxStyle style{const_cast<FillRecord*>(p->fill), const_cast<OutlineRecord*>(p->outline), nullptr, 0, 0};
  std::string s = "Paragraph " + Style(&style) + " " + Font(p->font) + " indent" + std::to_string(p->indent.x) + "," +
                  std::to_string(p->indent.y) + "," + std::to_string(p->indentAngle) + " align" +
                  std::to_string(p->alignment) + " spacing" + std::to_string(p->spacingKind);
  for (int32_t v : p->spacing) s += "," + std::to_string(v);
  s += " chars";
  for (const UdxCharSpacing& c : p->charSpacing)
    s += " " + std::to_string(c.flag) + ":" + std::to_string(c.x) + "," + std::to_string(c.y);
  s += " tabs" + std::to_string(p->tabCount);
  for (int32_t i = 0; i < p->tabCount; ++i)
    s += " " + std::to_string(p->tabs[i].position) + "/" + std::to_string(p->tabs[i].alignment);
  // Bullet and extra fields are printed only when their flag is set, so leftover values behind a
  // clear flag do not matter. The drop cap fields below are printed whatever hasDropCap says, so
  // they have to survive the trip even when it is 0.
  if (p->hasBullet) {
    UdxStyle bullet{const_cast<FillRecord*>(p->bulletFill), const_cast<OutlineRecord*>(p->bulletOutline), nullptr,
                    0, 0};
    s += " bullet " + Font(p->bulletFont) + " code" + std::to_string(p->bulletCode) + " " +
         std::to_string(p->bulletOffset.x) + "," + std::to_string(p->bulletOffset.y) + "," +
         std::to_string(p->bulletAngle) + " " + Style(&bullet);
  }
  s += " frame" + Rect(&p->frame) + " drop" + std::to_string(p->hasDropCap) + " " + std::to_string(p->dropCapKind);
  for (int32_t v : p->dropCapValues) s += "," + std::to_string(v);
  s += " " + std::to_string(p->dropCapIndent);
  if (p->hasExtra)
    s += " extra " + Font(p->extraFont) + " " + std::to_string(p->extraOffset.x) + "," +
         std::to_string(p->extraOffset.y) + "," + std::to_string(p->extraAngle) + " " + std::to_string(p->extraValue);
  return s;
}

// Records the calls that reach it.
class Recorder : public UdxDevice {
 public:
  // One entry per logged call, in order of arrival. CheckRoundTrips compares whole lists, so a
  // missing, extra or swapped call fails just as a changed value does.
  std::vector<std::string> calls;
  void Log(const std::string& s) { calls.push_back(s); }

  // Queries answer the same for every argument and are not logged. A play that asks more or fewer
  // questions than the drawing did can still compare equal.
  int32_t IsVisible(const RECT*) override { return 1; }
  int32_t QueryCapability(int32_t, const void*) override { return 1; }
  // A device that expands procedures would get the pages' references
  // (runs of transforms and mapping modes) before their contents.
  int32_t ExpandsProcedures() override { return 0; }
  int32_t BeginPage() override { Log("BeginPage"); return 0; }
  int32_t EndPage() override { Log("EndPage"); return 0; }
  // A missing record, a missing name and an empty name all log the same text, so a round trip may
  // turn one into another.
  int32_t BeginLayer(const UdxLayerRecord* l) override {
    Log(std::string("BeginLayer ") + (l && l->name ? l->name : ""));
    return 0;
  }
  int32_t EndLayer() override { Log("EndLayer"); return 0; }
  int32_t BeginGroup() override { Log("BeginGroup"); return 0; }
  int32_t EndGroup() override { Log("EndGroup"); return 0; }
  // Each point is followed by its type byte after the slash. The unnamed last rectangle is neither
  // logged nor written to, so a caller must not expect a result in it.
  int32_t DrawPath(const UdxStyle* style, int32_t count, const POINT* p, const BYTE* t, const RECT* b, RECT*) override {
    std::string s = "Path " + Style(style);
    for (int i = 0; i < count; ++i) s += " " + std::to_string(p[i].x) + "," + std::to_string(p[i].y) + "/" + std::to_string(t[i]);
    Log(s + " " + Rect(b));
    return 0;
  }
  int32_t DrawRectangle(const UdxStyle* style, int32_t cx, int32_t cy, int32_t w, int32_t h, int32_t radius,
                        int32_t rot, const RECT* b, RECT*) override {
    Log("Rect " + Style(style) + " " + std::to_string(cx) + "," + std::to_string(cy) + " " + std::to_string(w) + "x" +
        std::to_string(h) + " r" + std::to_string(radius) + " rot" + std::to_string(rot) + " " + Rect(b));
    return 0;
  }
  int32_t DrawEllipse(const UdxStyle* style, int32_t cx, int32_t cy, int32_t w, int32_t h, int32_t a0, int32_t a1,
                      int32_t pie, int32_t rot, const RECT* b, RECT*) override {
    Log("Ellipse " + Style(style) + " " + std::to_string(cx) + "," + std::to_string(cy) + " " + std::to_string(w) + "x" +
        std::to_string(h) + " " + std::to_string(a0) + " " + std::to_string(a1) + " pie" + std::to_string(pie) + " rot" +
        std::to_string(rot) + " " + Rect(b));
    return 0;
  }
  // The fields printed depend on the kind: 1 and 2 show the low and high values, 3 a rectangle, 4
  // a list of points. Any other kind shows just its number and the mode. The emulation argument is
  // left out of the text.
  int32_t AddClipRegion(const UdxClipRegion* r, int32_t mode, int32_t emulation) override {
    std::string s = "Clip " + std::to_string(r->kind) + " mode" + std::to_string(mode);
    if (r->kind == 1 || r->kind == 2) s += " " + std::to_string(r->low) + "," + std::to_string(r->high);
    if (r->kind == 3)
      s += " " + std::to_string(r->left) + "," + std::to_string(r->top) + "," + std::to_string(r->right) + "," +
           std::to_string(r->bottom);
    if (r->kind == 4)
      for (int i = 0; i < r->count; ++i) s += " " + std::to_string(r->points[i].x) + "," + std::to_string(r->points[i].y);
    Log(s);
    return 0;
  }
  int32_t RemoveLastClipRegion() override { Log("RemoveClip"); return 0; }
  int32_t ClearClipping() override { Log("ClearClip"); return 0; }
  int32_t PushTint(const ColourEffect* t) override {
    // Kind, strength and the first three components of the first colour are logged; other fields
    // of the effect are not compared.
    Log("Tint " + std::to_string(t->kind) + " " + std::to_string(t->strength) + " " + std::to_string(t->colour1[0]) +
        "," + std::to_string(t->colour1[1]) + "," + std::to_string(t->colour1[2]));
    return 0;
  }
  int32_t PopTint() override { Log("PopTint"); return 0; }
  // The window may be null, but corners must point to at least two points, as both are read
  // without a test.
  int32_t PushMappingMode(const RECT* window, const POINT* corners) override {
    Log("Map " + Rect(window) + " " + std::to_string(corners[0].x) + "," + std::to_string(corners[0].y) + " " +
        std::to_string(corners[1].x) + "," + std::to_string(corners[1].y));
    return 0;
  }
  int32_t PopMappingMode() override { Log("PopMap"); return 0; }
  int32_t AddGlobalTransform(const XfMatrix* m) override { Log("AddXf " + Matrix(m)); return 0; }
  int32_t RestoreLastGlobalTransform() override { Log("RestoreXf"); return 0; }
  int32_t Comment(const void* data, int32_t n) override {
    // The length comes from n, so the data needs no terminating zero and may contain zero bytes.
    Log("Comment " + std::string(static_cast<const char*>(data), static_cast<size_t>(n)));
    return 0;
  }
  int32_t DrawChars(int32_t count, const uint16_t* codes, const POINT* p) override {
    std::string s = "Chars";
    for (int i = 0; i < count; ++i) s += " " + std::to_string(codes[i]) + "@" + std::to_string(p[i].x) + "," + std::to_string(p[i].y);
    Log(s);
    return 0;
  }
  int32_t DrawBitmap(const UdxStyle* style, ImageObject* image, int32_t kind, const RECT* imageRect,
                     const XfMatrix* m, const RECT* crop, int32_t render, int32_t extra) override {
    std::string s = "Bitmap " + Style(style) + " k" + std::to_string(kind) + " " + Rect(imageRect) + " " + Rect(crop) +
                    " " + Matrix(m) + "";
    if (extra) {
      // The linked file's bytes.
      TmpId file = static_cast<TmpId>(extra);
      // A negative size is raised to 0 before it becomes the vector's length; as a size_t it would
      // ask for a huge buffer.
      std::vector<char> bytes(size_t(std::max<LONG>(TmpGetSize(file), 0)));
      HMMIO h = TmpOpen(file, 0);
      // A file that cannot be opened reads as -1, which sets it apart from an empty file with its
      // 0.
      LONG got = h ? TmpRead(h, bytes.data(), LONG(bytes.size())) : -1;
      if (h) TmpClose(h);
      s += " file" + std::to_string(got) + ":" + std::string(bytes.data(), bytes.size());
    }
    RasterImage* mask = nullptr;
    RasterImage* ri = image ? ImgGetImageAndMask(image, &mask) : nullptr;
    s += Pixels(ri);
    if (mask) s += " mask" + Pixels(mask);
    Log(s);
    return 0;
  }
  int32_t SetThumbnail(const void* data, int32_t size) override {
    uint32_t sum = 0;
    // Same order-sensitive sum as for pattern bitmaps, so the entry stays short however large the
    // thumbnail is.
    for (int32_t i = 0; i < size; ++i) sum = sum * 31 + static_cast<const uint8_t*>(data)[i];
    Log("Thumbnail " + std::to_string(size) + " #" + std::to_string(sum));
    return 0;
  }
  int32_t BeginTextStream(int32_t kind) override { Log("TextStream " + std::to_string(kind)); return 0; }
  int32_t EndTextStream() override { Log("EndTextStream"); return 0; }
  int32_t TextFrame(const UdxTextFrameRecord* f, int32_t x, int32_t y, const XfMatrix* m) override {
    std::string s = "Frame";
    for (int32_t i = 0; i < f->columnCount; ++i)
      s += " " + std::to_string(f->columns[i].x) + "," + std::to_string(f->columns[i].y);
    Log(s + " at " + std::to_string(x) + "," + std::to_string(y) + " " + Matrix(m));
    return 0;
  }
  int32_t BeginParagraph(const UdxParagraph* p) override { Log(Paragraph(p)); return 0; }
  int32_t EndParagraph() override { Log("EndParagraph"); return 0; }
  int32_t CharInfo(const UdxCharInfoRecord* c) override {
    std::string s = "CharInfo " + std::to_string(c->flags);
    // A value is printed only if its flag bit is set, since fields without their flag carry no
    // meaning for the call. Face and style word share one entry: either of the two lowest bits
    // prints both.
    if (c->flags & 3) s += " f" + std::to_string(c->face) + "/" + std::to_string(c->styleWord);
    if (c->flags & UDX_CHARINFO_SIZE) s += " size" + std::to_string(c->size);
    if (c->flags & UDX_CHARINFO_ANGLE) s += " angle" + std::to_string(c->angle);
    if (c->flags & (UDX_CHARINFO_FILL | UDX_CHARINFO_OUTLINE)) {
      // The style gets just the parts whose flags are set. An unflagged pointer is replaced by
      // null, so Style() does not follow it.
      UdxStyle style{(c->flags & UDX_CHARINFO_FILL) ? const_cast<FillRecord*>(c->fill) : nullptr,
                     (c->flags & UDX_CHARINFO_OUTLINE) ? const_cast<OutlineRecord*>(c->outline) : nullptr, nullptr, 0,
                     0};
      s += " " + Style(&style);
    }
    if (c->flags & UDX_CHARINFO_SHIFT) s += " shift" + std::to_string(c->shift);
    if (c->flags & UDX_CHARINFO_SPACING) s += " spacing" + std::to_string(c->spacing);
    Log(s);
    return 0;
  }
  int32_t Characters(int32_t count, const uint16_t* info, const uint32_t* codes) override {
    std::string s = "Characters " + std::to_string(count);
    uint32_t sum = 0;
    // Info word and code go into the sum together: a single character with info 1 and code 65
    // gives 65536 + 65 = 65601. Runs of more than eight characters are compared through this sum
    // and the count alone, which keeps failure messages readable.
    for (int32_t i = 0; i < count; ++i) sum = sum * 31 + info[i] * 65536u + codes[i];
    if (count <= 8)
      for (int32_t i = 0; i < count; ++i) s += " " + std::to_string(info[i]) + ":" + std::to_string(codes[i]);
    Log(s + " #" + std::to_string(sum));
    return 0;
  }
  // A null pointer logs -1, so it reads the same as a real value of -1.
  int32_t BeginTextObject(int32_t* v) override { Log("TextObject " + std::to_string(v ? *v : -1)); return 0; }
  int32_t EndTextObject() override { Log("EndTextObject"); return 0; }
  int32_t BeginTextGroup(const UdxStyle* style, const XfMatrix* m, const RECT* b) override {
    Log("TextGroup " + Style(style) + " " + Matrix(m) + " " + Rect(b));
    return 0;
  }
  int32_t EndTextGroup() override { Log("EndTextGroup"); return 0; }
  int32_t SetCharStyle(const UdxStyle* style, int32_t face, uint32_t word, int32_t size, int32_t angle) override {
    Log("CharStyle " + Style(style) + " f" + std::to_string(face) + " s" + std::to_string(word) + " " +
        std::to_string(size) + " " + std::to_string(angle));
    return 0;
  }
  int32_t DrawWideText(const UdxStyle* style, int32_t face, uint32_t word, int32_t size, int32_t angle,
                       const XfMatrix* m, const POINT* p, const uint16_t* codes, int32_t count, const RECT* b) override {
    std::string s = "Wide " + Style(style) + " f" + std::to_string(face) + " s" + std::to_string(word) + " " +
                    std::to_string(size) + " " + std::to_string(angle) + " " + Matrix(m);
    for (int i = 0; i < count; ++i) s += " " + std::to_string(codes[i]) + "@" + std::to_string(p[i].x) + "," + std::to_string(p[i].y);
    Log(s + " " + Rect(b));
    return 0;
  }
};

// ---------------------------------------------------------------------------
// Drawings.  Coordinates are whole thousandths of an inch (multiples of 254)
// and angles whole tenths of a degree, so the 16-bit form keeps them.

constexpr int32_t U = 254;

inline FillRecord Uniform(uint8_t r, uint8_t g, uint8_t b) {
  FillRecord f;
  FillRecordCopy(&f, nullptr);
  // Clearing the whole record gives the bytes not set below a fixed value. Stack leftovers could
  // otherwise reach the file and upset the byte comparison.
  memset(f.bytes, 0, sizeof f.bytes);
  FillSetI16(&f, FILL_OFF_TYPE, FILL_UNIFORM);
  // Components are stored blue first, so the red argument ends up third.
  ColourRecord c{CLR_MODEL_RGB, 5, 0, {b, g, r, 0}};
  ClrRecordStore(&c, f.bytes + FILL_OFF_UNIFORM_COLOUR);
  return f;
}

inline FillRecord Fountain() {
  FillRecord f;
  memset(f.bytes, 0, sizeof f.bytes);
  FillSetI16(&f, FILL_OFF_TYPE, FILL_FOUNTAIN);
  FillSetI16(&f, FOUNT_OFF_SUBTYPE, FOUNTAIN_RADIAL);
  FillSetI16(&f, FOUNT_OFF_EDGEPAD, 10);
  FillSetI32(&f, FOUNT_OFF_ANGLE, 4500000);
  FillSetI32(&f, FOUNT_OFF_CENTREX, 20);
  FillSetI32(&f, FOUNT_OFF_CENTREY, -30);
  FillSetI16(&f, FOUNT_OFF_STEPS, 64);
  FillSetI16(&f, FOUNT_OFF_BLENDOPTION, 1);
  FillSetI16(&f, FOUNT_OFF_MIDPOINT, 50);
  // The count has to match the entries stored below; Style() reads as many colours as it says.
  FillSetI16(&f, FOUNT_OFF_COLOURCOUNT, 2);
  // The two ends use different colour models, so one fill takes both CMYK and grey through the
  // format.
  ColourRecord a{CLR_MODEL_CMYK, 5, 0, {100, 0, 0, 0}}, b{CLR_MODEL_GREY, 5, 0, {128, 0, 0, 0}};
  ClrRecordStore(&a, f.bytes + FOUNT_OFF_COLOURS);
  GduPutI32(f.bytes + FOUNT_OFF_COLOURS + 12, 0);
  ClrRecordStore(&b, f.bytes + FOUNT_OFF_COLOURS + FOUNT_COLOUR_ENTRY);
  GduPutI32(f.bytes + FOUNT_OFF_COLOURS + FOUNT_COLOUR_ENTRY + 12, 100);
  return f;
}

inline OutlineRecord Outline(bool dashed) {
  OutlineRecord o;
  OutlineRecordSetNone(&o);
  o.flags = dashed ? OUTLINE_DASHED : OUTLINE_SOLID;
  o.capStyle = 1;
  o.joinStyle = 2;
  // 10 * 254 = 2540, again a whole number of thousandths, so the 16-bit form keeps the width.
  o.width = 10 * U;
  o.nibStretch = 100;
  XfSetIdentity(&o.penMatrix);
  o.colour = ColourRecord{CLR_MODEL_RGB, 5, 0, {0, 0, 200, 0}};
  if (dashed) {
    // dashCount must agree with the entries filled in. Style() shows this outline as "d3,4,2,1".
    o.dashCount = 3;
    o.dashes[0] = 4;
    o.dashes[1] = 2;
    o.dashes[2] = 1;
  }
  return o;
}

struct Drawing {
  const char* name;
  // Run once on a Recorder and once for each variant's writer, so it must make the same calls
  // every time and not use up or change what it captures.
  std::function<void(UdxDevice*)> draw;
  // Sources are stepped over on playing (an embedded section is not part
  // of the drawing): the second file lacks the first one's sections.
  bool sameBytes = true;
  // Chunks the file must hold (tag, count in every file of the drawing).
  const char* chunk = nullptr;
  // Read only when chunk is set. The count must hold for each variant that is tested, 16-bit and
  // 32-bit alike.
  int chunks = 0;
};

inline int CountTag(const std::vector<uint8_t>& f, const char* tag) {
  int n = 0;
  // Moves on one byte at a time and knows nothing of chunk borders, so the same four letters
  // inside chunk data count as well. Writing the bound as i + 4 <= size keeps files shorter than
  // four bytes from wrapping below zero; they give 0.
  for (size_t i = 0; i + 4 <= f.size(); ++i) n += memcmp(&f[i], tag, 4) == 0;
  return n;
}

inline void Square(UdxDevice* d, const UdxStyle* style, int32_t at) {
  // The fifth point repeats the first, which closes the outline. The side is 100 * 254 = 25400
  // units.
  POINT p[5] = {{at, at}, {at + 100 * U, at}, {at + 100 * U, at + 100 * U}, {at, at + 100 * U}, {at, at}};
  BYTE t[5] = {0x00, 0x40, 0x40, 0x40, 0x48};
  // In RECT order this is left, top, right, bottom. The top is the larger y, so y grows upwards.
  RECT b{at, at + 100 * U, at + 100 * U, at};
  d->DrawPath(style, 5, p, t, &b, nullptr);
}


// ---------------------------------------------------------------------------

struct Variant {
  bool wide;
  int32_t osTag;
  const char* name;
};
// The order matters: CheckRoundTrips compares entries 0 with 1 and 2 with 3, and picks entries 1
// and 2 for the cut seeds. A new or moved variant needs those indices changed too.
const Variant kVariants[] = {{false, 2, "16-bit RIFF"}, {false, 4, "16-bit RIFX"}, {true, 2, "32-bit RIFF"},
                             {true, 4, "32-bit RIFX"}};

inline BmxWriterOptions Options(const Variant& v) {
  // The braces zero every option, so fields not set here have a known value.
  BmxWriterOptions o{};
  o.osTag = v.osTag;
  o.is32 = v.wide ? 1 : 0;
  return o;
}

// Records a drawing (or plays a file) into a type-9 device; the bytes.
// The drawing's procedures: pattern cells (key 77) and container contents
// (key 78), each a square of its own colour.
inline int32_t DrawProcedure(void* device, uintptr_t key, void*) {
  // Colour and place both come from the key: 77 gives red 10 at 77 * 254 = 19558, 78 gives red 20
  // at 19812. A mixed-up procedure therefore shows in the output.
  FillRecord f = Uniform(key == 77 ? 10 : 20, 30, 40);
  UdxStyle s{&f, nullptr, nullptr, 0, 0};
  Square(static_cast<UdxDevice*>(device), &s, int32_t(key) * U);
  return 1;
}
const UdxProcedurePlayer kPlayer{DrawProcedure, DrawProcedure, DrawProcedure, DrawProcedure, nullptr};

inline std::vector<uint8_t> Record(const Variant& v, const std::function<void(UdxDevice*)>& draw, int32_t* destroyed) {
  BmxVectorFile file;
  ByteStream stream = BmxVectorStream(&file);
  BmxWriterOptions options = Options(v);
  // The parameters hold pointers to these locals, so stream, player and options have to stay in
  // place until the device is closed.
  UdxBmxParams params{&stream, &kPlayer, &options};
  UdxDeviceHandle* h = UdxCreateDevice(9, &params);
  // ASSERT_ macros need a function that returns void, so a failure is noted with EXPECT_ and
  // followed by a plain return. In that case destroyed is left untouched.
  EXPECT_NE(h, nullptr);
  if (!h) return {};
  draw(h);
  // The device can still write until it is closed, so the bytes are taken after this call. Its
  // result is what the caller checks as finished.
  int32_t r = UdxCloseDevice(h);
  if (destroyed) *destroyed = r;
  return file.bytes;
}

// Plays bytes into a device: the play's result.
inline int32_t Play(const std::vector<uint8_t>& bytes, UdxDevice* device) {
  BmxVectorFile file;
  // The reader works on a copy, so the caller's bytes remain as they were for the later
  // comparison. File and stream must outlive the reader, which is closed before they go out of
  // scope.
  file.bytes = bytes;
  ByteStream stream = BmxVectorStream(&file);
  BmxReader* reader = BmxReaderOpen(&stream);
  EXPECT_NE(reader, nullptr);
  if (!reader) return -1;
  // The thumbnail travels beside the play, as a converter copies it.
  int32_t size = 0;
  // The thumbnail is sent before the play, so a Recorder lists it first. A drawing that sets one
  // has to do so before its other calls, or the lists will not match. The buffer belongs to this
  // function, and the device must be done with it when SetThumbnail returns.
  if (uint8_t* thumbnail = BmxReaderGetThumbnail(reader, 0, &size)) {
    device->SetThumbnail(thumbnail, size);
    delete[] thumbnail;
  }
  int32_t r = BmxReaderPlay(reader, device);
  BmxReaderClose(reader);
  return r;
}

// The writer device registered and a started font manager in a private
// configuration folder (fonts travel by face name).
class RoundTrip : public tempenv::TempEnv {
 protected:
  void SetUp() override {
    // The base class comes first because the font manager is to start inside the private folder. A
    // failed ASSERT_ leaves SetUp at once, so later steps do not run on a half-made setup.
    tempenv::TempEnv::SetUp();
    ASSERT_TRUE(TmpInit());
    ASSERT_TRUE(FmStartup());
    BmxRegisterDevice();
  }
  void TearDown() override {
    while (FmIsRunning()) FmShutdown();
    // Teardown runs against the order of SetUp: font manager, temporary files, then the private
    // folder they lived in.
    TmpExit();
    tempenv::TempEnv::TearDown();
  }
};

// The chunk starts of a RIFF tree (every level), for cutting seed files.
inline void ChunkStarts(const std::vector<uint8_t>& f, size_t from, size_t to, bool big, int depth, std::vector<size_t>* out) {
  // A chunk counts only if its 8-byte header fits. The depth test stops after two levels: the
  // outer RIFF chunk and its direct children are listed, while chunks inside a LIST get no entry
  // of their own.
  for (size_t at = from; at + 8 <= to && depth < 2;) {
    out->push_back(at);
    // RIFX stores sizes with the high byte first, RIFF with the low byte first: the bytes 0, 0, 1,
    // 0 mean 256 in one and 65536 in the other. The top byte is widened to unsigned before its
    // shift so that it does not land in the sign bit of an int.
    uint32_t size = big ? (uint32_t(f[at + 4]) << 24 | f[at + 5] << 16 | f[at + 6] << 8 | f[at + 7])
                        : (f[at + 4] | f[at + 5] << 8 | f[at + 6] << 16 | uint32_t(f[at + 7]) << 24);
    // A size that runs past the parent is cut back to the parent's end, so neither this loop nor
    // the recursion reads beyond it.
    size_t end = std::min(to, at + 8 + size_t(size));
    // Containers have a four-byte form type after the header, so their children begin 12 bytes in.
    if (memcmp(&f[at], "LIST", 4) == 0 || memcmp(&f[at], "RIFF", 4) == 0 || memcmp(&f[at], "RIFX", 4) == 0)
      ChunkStarts(f, at + 12, end, big, depth + 1, out);
    // Chunks are padded to even length, and the pad byte is not in the size: 5 bytes of data at
    // offset 0 end at 13 and the next chunk starts at 14. Even a size of 0 moves on by 8, so the
    // loop ends.
    at = end + (size & 1);
  }
}

// With BMX_SEED_DIR set the files are kept as the fuzz targets' seeds:
// whole, and cut at every chunk boundary.
inline void WriteSeeds(const std::vector<uint8_t>& f, const std::string& base, bool cut) {
  if (f.size() > 64 * 1024) return;  // seeds stay small (the long cases are left out)
  std::vector<size_t> cuts;
  // The fourth letter tells RIFX from RIFF; the length is tested first so that the index is valid.
  // The first start found is 0, so a cut set also includes an empty file.
  if (cut) ChunkStarts(f, 0, f.size(), f.size() > 3 && f[3] == 'X', 0, &cuts);
  cuts.push_back(f.size());
  for (size_t cut : cuts) {
    // The length goes into the name, which keeps the cuts of one file apart.
    std::string path = base + "_" + std::to_string(cut);
    // A file that cannot be opened is skipped quietly, so a wrong seed folder does not make the
    // test fail.
    if (FILE* out = fopen(path.c_str(), "wb")) {
      fwrite(f.data(), 1, cut, out);
      fclose(out);
    }
  }
}

// Takes each drawing through four steps per variant: write it, play the file into a Recorder,
// write that play again, compare the bytes. A firstVariant of 2 leaves out the 16-bit forms. It
// has to be even: starting at 1 would compare an empty list with a filled one in the RIFF and RIFX
// check at the end.
inline void CheckRoundTrips(const std::vector<Drawing>& drawings, const char* tag, int firstVariant = 0) {
  for (const Drawing& drawing : drawings) {
    // The reference: the drawing's calls with no file in between.
    Recorder direct;
    drawing.draw(&direct);
    std::vector<uint8_t> riff16, rifx16, riff32, rifx32;
    std::vector<std::string> played[4];
    for (int vi = firstVariant; vi < 4; ++vi) {
      const Variant& v = kVariants[vi];
      SCOPED_TRACE(std::string(drawing.name) + ", " + v.name);
      // Stays -1 if Record gets no device, so the check below fails. That ASSERT_ leaves the whole
      // function, so the remaining variants and drawings are not run.
      int32_t finished = -1;
      std::vector<uint8_t> first = Record(v, drawing.draw, &finished);
      ASSERT_EQ(finished, 0);
      ASSERT_FALSE(first.empty());
      if (drawing.chunk) EXPECT_EQ(CountTag(first, drawing.chunk), drawing.chunks);
      Recorder back;
      EXPECT_EQ(Play(first, &back), 0);
      EXPECT_EQ(back.calls, direct.calls);
      played[vi] = back.calls;
      // The second file is written by playing the first one straight into a new writer. Play's
      // result is dropped here, since playing the same bytes was checked just above.
      std::vector<uint8_t> second = Record(v, [&](UdxDevice* d) { Play(first, d); }, &finished);
      EXPECT_EQ(finished, 0);
      // Ends at the first differing byte, or at the shorter length when one file is the start of
      // the other: 100 bytes against a matching 90 gives 90.
      size_t differs = 0;
      while (differs < first.size() && differs < second.size() && first[differs] == second[differs]) ++differs;
      if (drawing.sameBytes)
        EXPECT_TRUE(second == first) << "write, read, write changed the bytes (" << first.size() << " then "
                                   << second.size() << "), first at " << differs;
      // Seeds: every variant whole, the 16-bit RIFX and 32-bit RIFF files
      // also cut at each chunk boundary.
      if (getenv("BMX_SEED_DIR"))
        WriteSeeds(first, std::string(getenv("BMX_SEED_DIR")) + "/" + tag + std::to_string(&drawing - &drawings[0]) +
                              "_" + std::to_string(vi),
                   vi == 1 || vi == 2);
    }
    // RIFF and RIFX copies play identically.
    EXPECT_EQ(played[0], played[1]) << drawing.name;
    // The 16-bit and 32-bit lists are not compared with each other here; each has already been
    // held against the direct calls.
    EXPECT_EQ(played[2], played[3]) << drawing.name;
  }
}


}  // namespace
