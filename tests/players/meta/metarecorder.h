// The metafile player tests' tools: a callback device (type 12) whose
// table writes one line per drawing call, and builders of small enhanced
// and Windows metafile images record by record.
#pragma once

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "color/clrmodel.h"
#include "gdiutils/gdufill.h"
#include "platform/gdi/wingdi.h"
#include "platform/kernel/globalmem.h"
#include "raster/rbbitmap.h"
#include "raster/rbimage.h"
#include "raster/rbimgobj.h"
#include "udxutils/udxcallback.h"
#include "udxutils/udxentry.h"
#include "udxutils/udxhandle.h"
#include "udxutils/udxrecords.h"

namespace metatest {

typedef std::vector<uint8_t> Bytes;
typedef std::vector<std::string> Lines;

// Prints a fill as one token: F- for a null or empty fill, F and the type number for a fill that
// is not uniform, F and rrggbb for a uniform one. The colour bytes are printed from index 2 down
// to 0, so a red brush reads Fff0000.
inline std::string Fill(const FillRecord* f) {
  if (!f || FillType(f) == FILL_NONE) return "F-";
  if (FillType(f) != FILL_UNIFORM) return "F" + std::to_string(FillType(f));
  ColourRecord c;
  ClrRecordLoad(&c, f->bytes + FILL_OFF_UNIFORM_COLOUR);
  char b[32];
  std::snprintf(b, sizeof b, "F%02x%02x%02x", c.c[2], c.c[1], c.c[0]);
  return b;
}

// The low three bits of the flags hold the kind of line and end the text when they say
// OUTLINE_NONE, so a null pen is just O1. Otherwise width, colour and dashes follow, as in O36 w3
// 00ff00 d5,5.
inline std::string Outline(const OutlineRecord* o) {
  if (!o) return "O-";
  std::string s = "O" + std::to_string(o->flags);
  if ((o->flags & 7) == OUTLINE_NONE) return s;
  char b[48];
  std::snprintf(b, sizeof b, " w%d %02x%02x%02x", o->width, o->colour.c[2], o->colour.c[1], o->colour.c[0]);
  s += b;
  for (int i = 0; i < o->dashCount && i < 10; ++i) s += (i ? "," : " d") + std::to_string(o->dashes[i]);
  return s;
}

inline std::string Rect(const RECT* r) {
  char b[80];
  std::snprintf(b, sizeof b, "(%d,%d,%d,%d)", (int)r->left, (int)r->top, (int)r->right, (int)r->bottom);
  return b;
}

// What one callback device was asked to draw. OnPath, OnBitmap and OnText append to lines; a test
// sets an answer before playing to make the bitmap or text callback return it, while OnPath
// answers 0.
struct Recorder {
  Lines lines;
  int32_t bitmapAnswer = 0;
  int32_t textAnswer = 0;
};

// The callbacks ignore their user data and find the recorder here. The pointer is one static for
// the whole program, handed out by reference so that CallbackTarget can set it, so only one
// recorder is current at a time.
inline Recorder*& Current() {
  static Recorder* r = nullptr;
  return r;
}

// Each point becomes x,y/type with the type byte in hex. In the expected texts bit 08 marks the
// first and last points of a closed figure: a polygon reads /0c /44 /4c, an open polyline /04 /44
// /44.
inline int32_t OnPath(UdxUserData, const UdxStyle* style, int32_t count, const POINT* p, const BYTE* t,
                      const RECT*, RECT*) {
  std::string s = "path " + Fill(style->fill) + " " + Outline(style->outline);
  for (int32_t i = 0; i < count; ++i) {
    char b[48];
    std::snprintf(b, sizeof b, " %d,%d/%02x", (int)p[i].x, (int)p[i].y, t[i]);
    s += b;
  }
  if (Current()) Current()->lines.push_back(s);
  return 0;
}

inline int32_t OnBitmap(UdxUserData, const UdxStyle* style, ImageObject* image, int32_t kind, const RECT* imageRect,
                        const XfMatrix* m, const RECT* crop, int32_t, int32_t) {
  std::string s = "bitmap k" + std::to_string(kind) + " " + Fill(style->fill) + " " + Rect(imageRect) + " " +
                  Rect(crop);
  char b[160];
  std::snprintf(b, sizeof b, " m[%g %g %g %g %g %g]", m->m[0], m->m[1], m->m[2], m->m[3], m->m[4], m->m[5]);
  s += b;
  RasterImage* main = ImgGetImage(image);
  RasterBitmap* bm = main ? RasterImageGetBitmap(main) : nullptr;
  if (bm) {
    std::snprintf(b, sizeof b, " %dx%d", bm->width, bm->height);
    s += b;
    // The bitmap is fetched for this call just to print its size and is released before the
    // callback answers.
    RasterFreeBitmap(bm);
  }
  if (Current()) {
    Current()->lines.push_back(s);
    return Current()->bitmapAnswer;
  }
  return 0;
}

inline int32_t OnText(UdxUserData, const UdxStyle* style, int32_t, uint32_t, int32_t size, int32_t angle,
                      const XfMatrix* m, const POINT* positions, const uint16_t* codes, int32_t count, const RECT*) {
  std::string s = "text " + Fill(style->fill) + " size" + std::to_string(size) + " a" + std::to_string(angle);
  char b[160];
  std::snprintf(b, sizeof b, " m[%.3f %.3f %.0f %.3f %.3f %.0f]", m->m[0], m->m[1], m->m[2], m->m[3], m->m[4],
                m->m[5]);
  s += b;
  for (int32_t i = 0; i < count; ++i) {
    // A space prints as _ because blanks separate the tokens, and a code of 128 or more as ?. Code
    // 65 at (10, 20) gives A@10,20.
    std::snprintf(b, sizeof b, " %c@%d,%d", codes[i] == 32 ? '_' : codes[i] < 128 ? (char)codes[i] : '?', (int)positions[i].x,
                  (int)positions[i].y);
    s += b;
  }
  if (Current()) {
    Current()->lines.push_back(s);
    return Current()->textAnswer;
  }
  return 0;
}

inline int32_t AllCapabilities(UdxUserData, int32_t, const void*) { return 1; }

// A started device layer and a callback device recording into `rec`.
struct CallbackTarget {
  UdxCallbackTable table{};
  UdxDeviceHandle* h = nullptr;
  Recorder rec;
  // The table is filled and the layer started before the device is created, and the recorder
  // becomes current last. A second target built while this one lives takes the recording over, and
  // its end leaves no recorder current, so finish playing on one target before building the next.
  CallbackTarget() {
    table.drawPath = OnPath;
    table.drawBitmap = OnBitmap;
    table.drawWideText = OnText;
    table.queryCapability = AllCapabilities;
    UdxStartup();
    h = UdxCreateDevice(UDX_DEVICE_CALLBACK, &table);
    Current() = &rec;
  }
  // Recording stops first, so a late callback cannot reach a dying recorder, and the device goes
  // before the layer it belongs to.
  ~CallbackTarget() {
    Current() = nullptr;
    UdxDestroyDevice(h);
    UdxShutdown();
  }
  // A copy would destroy the same device twice, and Current() would still point at the original's
  // rec.
  CallbackTarget(const CallbackTarget&) = delete;
  CallbackTarget& operator=(const CallbackTarget&) = delete;
};

// Copies bytes, so the offset need not be aligned: the WMF header has a 32-bit field at offset 6.
// The four bytes must already exist in b.
inline void Put32(Bytes& b, size_t at, uint32_t v) { std::memcpy(&b[at], &v, 4); }
inline void Put16(Bytes& b, size_t at, uint16_t v) { std::memcpy(&b[at], &v, 2); }
inline void Add32(Bytes& b, uint32_t v) {
  b.resize(b.size() + 4);
  Put32(b, b.size() - 4, v);
}
inline void Add16(Bytes& b, uint16_t v) {
  b.resize(b.size() + 2);
  Put16(b, b.size() - 2, v);
}

// An EMF record: type, then 32-bit words; the size is filled in.
struct Emr {
  uint32_t type;
  std::vector<int32_t> words;
  Bytes extra = {};  // raw bytes after the words
};

// An enhanced metafile whose header bounds are (0, 0, 1000, 1000), so that
// with the target (0, 1000, 1000, 0) logical (x, y) lands on (x, 1000 - y).
inline Bytes EmfImage(const std::vector<Emr>& records) {
  Bytes b(108, 0);
  Put32(b, 0, EMR_HEADER);
  Put32(b, 4, 108);
  Put32(b, 16, 1000);
  Put32(b, 20, 1000);
  // The frame's right and bottom in hundredths of a millimetre: 1000 pixels at 96 per inch are
  // 1000 * 2540 / 96 = 26458.
  Put32(b, 32, 26458);
  Put32(b, 36, 26458);
  Put32(b, 40, ENHMETA_SIGNATURE);
  Put32(b, 44, 0x10000);
  // The handle count. Object numbers in the records are meant to stay below it, and a row in the
  // record tests uses 10 to go past it.
  Put16(b, 56, 10);
  for (const Emr& r : records) {
    const size_t at = b.size();
    Add32(b, r.type);
    // Holds the place of the size until the padded length is known. The size counts type, size and
    // padding: a rectangle of 4 words has 8 + 16 = 24 bytes.
    Add32(b, 0);
    for (int32_t w : r.words) Add32(b, static_cast<uint32_t>(w));
    b.insert(b.end(), r.extra.begin(), r.extra.end());
    while (b.size() % 4) b.push_back(0);
    Put32(b, at + 4, static_cast<uint32_t>(b.size() - at));
  }
  const std::vector<uint32_t> eof = {EMR_EOF, 20, 0, 16, 20};
  for (uint32_t w : eof) Add32(b, w);
  Put32(b, 48, static_cast<uint32_t>(b.size()));
  // The header and the end record count too, hence the 2.
  Put32(b, 52, static_cast<uint32_t>(records.size() + 2));
  return b;
}

// A WMF record: function, then 16-bit words (in stored order).
struct Wmr {
  uint16_t function;
  std::vector<int32_t> words;
  Bytes extra = {};
};

inline Bytes WmfImage(const std::vector<Wmr>& records) {
  Bytes b;
  Add16(b, 1);
  Add16(b, 9);
  Add16(b, 0x300);
  // The file size in 16-bit words, at byte 6. It is written last, when the length is known.
  Add32(b, 0);
  Add16(b, 10);
  Add32(b, 0);
  Add16(b, 0);
  for (const Wmr& r : records) {
    const size_t at = b.size();
    Add32(b, 0);
    Add16(b, r.function);
    for (int32_t w : r.words) Add16(b, static_cast<uint16_t>(w));
    b.insert(b.end(), r.extra.begin(), r.extra.end());
    if (b.size() % 2) b.push_back(0);
    // WMF sizes are in 16-bit words and include the 6 bytes of size and function: a rectangle of 4
    // words is 14 bytes, so 7.
    Put32(b, at, static_cast<uint32_t>((b.size() - at) / 2));
  }
  Add32(b, 3);
  Add16(b, 0);
  Put32(b, 6, static_cast<uint32_t>(b.size() / 2));
  return b;
}

// The same image as a global block.
inline HGLOBAL Block(const Bytes& b) {
  // The caller owns the handle and frees it with GlobalFree after playing.
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, b.size());
  if (void* p = GlobalLock(h)) {
    std::memcpy(p, b.data(), b.size());
    GlobalUnlock(h);
  }
  return h;
}

// A packed 24-bit DIB of w x h pixels, every pixel the colour (blue, green, red).
inline Bytes Dib24(int w, int h, uint8_t blue = 0, uint8_t green = 0, uint8_t red = 255) {
  Bytes b(40, 0);
  Put32(b, 0, 40);
  Put32(b, 4, static_cast<uint32_t>(w));
  Put32(b, 8, static_cast<uint32_t>(h));
  Put16(b, 12, 1);
  Put16(b, 14, 24);
  // Rows are padded to a multiple of 4 bytes: for w = 2, (6 + 3) / 4 * 4 = 8, so a 2 x 2 DIB has
  // 40 + 16 = 56 bytes.
  const int stride = (w * 3 + 3) / 4 * 4;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < stride; ++x) b.push_back(x < w * 3 ? (x % 3 == 0 ? blue : x % 3 == 1 ? green : red) : 0);
  }
  return b;
}

}  // namespace metatest
