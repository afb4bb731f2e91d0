// A recording stand-in device for the player tests: every drawing call it
// receives becomes one line of text; it takes a procedure player (so the
// player draws on it) and keeps the block for vector-fill playback.
#pragma once

#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

#include "bmx/bmxwrite.h"
#include "color/clrmodel.h"
#include "gdiutils/gduclipregion.h"
#include "gdiutils/gdufill.h"
#include "raster/rbbitmap.h"
#include "raster/rbimage.h"
#include "raster/rbimgobj.h"
#include "raster/rbpalette.h"
#include "udxutils/udxbase.h"
#include "udxutils/udxentry.h"
#include "udxutils/udxhandle.h"

// Turns the calls of the device layer into text that a test can compare. BmfRecTarget registers a
// maker, starts the layer and creates the device; the drawing methods then format their arguments
// with Style, Colour and Rect and pass the result to Add, which appends it to the vector behind
// lines. The log, the player, the fills and the canned answers are static, so all instances share
// them and two targets must not be in use at once. Set takesPlayer and failWith after building the
// target, because its constructor resets them.
class BmfRecDevice : public UdxDriver {
 public:
  static std::vector<std::string>* lines;
  static UdxProcedurePlayer player;
  static int32_t takesPlayer;   // the answer to SetProcedurePlayer
  static int32_t failWith;      // the answer of every drawing call
  static std::vector<FillRecord> fills;  // the fill of every drawing call

  explicit BmfRecDevice(UdxDeviceHandle* owner) : UdxDriver(owner) {}
  UdxDevice* CloneOnto(UdxDevice* target) override { return target; }
  int32_t QueryCapability(int32_t, const void*) override { return 1; }
  int32_t IsValid() override { return 1; }
  int32_t IsVisible(const RECT*) override { return 1; }

  // A null lines turns recording off, as it is before the first target and after a target is
  // destroyed. Text is cut at 8191 characters to leave room for the terminator, which bounds the
  // dump of a large bitmap or a long path.
  static void Add(const char* fmt, ...) __attribute__((format(printf, 1, 2))) {
    va_list ap;
    va_start(ap, fmt);
    char buf[8192];
    vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
    if (lines) lines->push_back(buf);
  }
  static std::string Colour(const ColourRecord& c) {
    char buf[64];
    snprintf(buf, sizeof buf, "m%d:%d,%d,%d,%d", c.model, c.c[0], c.c[1], c.c[2], c.c[3]);
    return buf;
  }
  // Saving the fill is a side effect, so a drawing method calls this once. DrawBitmap ignores its
  // style and adds nothing to fills. A style with neither fill nor outline gives an empty string,
  // unlike a null one.
  static std::string Style(const UdxStyle* s) {
    if (!s) return "nostyle";
    std::string out;
    if (s->fill) {
      fills.push_back(*s->fill);
      const int type = FillType(s->fill);
      out += "fill" + std::to_string(type);
      // Other fill types show just their number here; their details have to be read from fills.
      if (type == FILL_UNIFORM) {
        ColourRecord c;
        ClrRecordLoad(&c, s->fill->bytes + 4);
        out += "(" + Colour(c) + ")";
      }
    }
    if (s->outline) {
      const OutlineRecord& o = *s->outline;
      char buf[96];
      // The leading space stays even without a fill, so such a path line has two spaces after
      // "path".
      snprintf(buf, sizeof buf, " outline%d w%d", o.flags, o.width);
      out += buf;
      // The colour is left out when the low three flag bits equal 1: flags 9 gives 9 & 7 = 1 and
      // no colour, flags 2 prints it.
      if ((o.flags & 7) != 1) out += " " + Colour(o.colour);
      for (int i = 0; i < o.dashCount; ++i) out += (i ? "," : " d") + std::to_string(o.dashes[i]);
    }
    return out;
  }
  static std::string Rect(const RECT* r) {
    if (!r) return "-";
    char buf[96];
    snprintf(buf, sizeof buf, "(%ld,%ld,%ld,%ld)", (long)r->left, (long)r->top, (long)r->right, (long)r->bottom);
    return buf;
  }

  int32_t SetProcedurePlayer(const UdxProcedurePlayer* p, UdxProcedurePlayer* old) override {
    // A refusal leaves both old and player untouched. Otherwise old must be filled before p
    // replaces the player, and a null p just reads the current one.
    if (!takesPlayer) return 0;
    if (old) *old = player;
    if (p) player = *p;
    return 1;
  }
  int32_t DrawPath(const UdxStyle* style, int32_t count, const POINT* p, const BYTE* t, const RECT* bounds,
                   RECT*) override {
    std::string s = "path " + Style(style) + " " + Rect(bounds);
    for (int32_t i = 0; i < count; ++i) {
      char buf[64];
      snprintf(buf, sizeof buf, " %ld,%ld/%02x", (long)p[i].x, (long)p[i].y, t[i]);
      s += buf;
    }
    Add("%s", s.c_str());
    return failWith;
  }
  int32_t DrawRectangle(const UdxStyle* style, int32_t cx, int32_t cy, int32_t w, int32_t h, int32_t radius,
                        int32_t rotation, const RECT* bounds, RECT*) override {
    Add("rect %s %d,%d %dx%d r%d a%d %s", Style(style).c_str(), cx, cy, w, h, radius, rotation, Rect(bounds).c_str());
    return failWith;
  }
  int32_t DrawEllipse(const UdxStyle* style, int32_t cx, int32_t cy, int32_t w, int32_t h, int32_t a0, int32_t a1,
                      int32_t pie, int32_t rotation, const RECT* bounds, RECT*) override {
    Add("ellipse %s %d,%d %dx%d %d..%d k%d a%d %s", Style(style).c_str(), cx, cy, w, h, a0, a1, pie, rotation,
        Rect(bounds).c_str());
    return failWith;
  }
  // The picture with its rows from the top row down, as hex.
  int32_t DrawBitmap(const UdxStyle*, ImageObject* image, int32_t kind, const RECT* imageRect,
                     const XfMatrix* transform, const RECT*, int32_t, int32_t) override {
    RasterImage* main = ImgGetImage(image);
    RasterBitmap* b = main ? RasterImageGetBitmap(main) : nullptr;
    std::string s = "bitmap k" + std::to_string(kind) + " " + Rect(imageRect);
    char buf[64];
    snprintf(buf, sizeof buf, " at %g,%g", transform ? transform->m[2] : 0.0, transform ? transform->m[5] : 0.0);
    s += buf;
    if (b) {
      snprintf(buf, sizeof buf, " t%d %dx%d:", b->type, b->width, b->height);
      s += buf;
      // Rounded up to whole bytes, without the stride's padding: 10 pixels at 1 bit give (10 + 7)
      // / 8 = 2 bytes a row.
      const int bytes = (b->width * b->bitsPerPixel + 7) / 8;
      for (int y = b->height - 1; y >= 0; --y) {
        s += " ";
        for (int i = 0; i < bytes; ++i) {
          snprintf(buf, sizeof buf, "%02x", b->bits[static_cast<size_t>(y) * b->stride + i]);
          s += buf;
        }
      }
      if (b->palette) {
        int red = 0, green = 0, blue = 0;
        RasterGetPaletteEntry(b->palette, &red, &green, &blue, 0);
        snprintf(buf, sizeof buf, " pal0 %02x%02x%02x", red, green, blue);
        s += buf;
      }
      // The palette belongs to the bitmap's data read above, so the release comes last.
      RasterFreeBitmap(b);
    }
    Add("%s", s.c_str());
    return failWith;
  }
  int32_t DrawWideText(const UdxStyle* style, int32_t face, uint32_t styleWord, int32_t size, int32_t angle,
                       const XfMatrix* m, const POINT* positions, const uint16_t* codes, int32_t count,
                       const RECT* bounds) override {
    std::string s = "text " + Style(style);
    char buf[160];
    snprintf(buf, sizeof buf, " face%d s%x size%d a%d n%d", face, styleWord, size, angle, count);
    s += buf;
    if (m) {
      snprintf(buf, sizeof buf, " m[%.3f %.3f %.0f %.3f %.3f %.0f]", m->m[0], m->m[1], m->m[2], m->m[3], m->m[4],
               m->m[5]);
      s += buf;
    }
    for (int32_t i = 0; i < count; ++i) {
      // Codes from 128 up print as '?', which keeps the log ASCII but makes such characters look
      // alike.
      snprintf(buf, sizeof buf, " %c@%ld,%ld", codes[i] < 128 ? (char)codes[i] : '?', (long)positions[i].x,
               (long)positions[i].y);
      s += buf;
    }
    s += " " + Rect(bounds);
    Add("%s", s.c_str());
    return failWith;
  }
  int32_t AddClipRegion(const UdxClipRegion* r, int32_t mode, int32_t) override {
    Add("clip k%d l%d t%d r%d b%d mode%d", r->kind, r->left, r->top, r->right, r->bottom, mode);
    // Clip, layer, group and text object calls answer 0 whatever failWith holds; it affects the
    // drawing calls alone.
    return 0;
  }
  int32_t RemoveLastClipRegion() override {
    Add("unclip");
    return 0;
  }
  int32_t BeginLayer(const UdxLayerRecord* l) override {
    Add("layer %s", l && l->name ? l->name : "");
    return 0;
  }
  int32_t EndLayer() override {
    Add("endlayer");
    return 0;
  }
  int32_t BeginGroup() override {
    Add("group");
    return 0;
  }
  int32_t EndGroup() override {
    Add("endgroup");
    return 0;
  }
  int32_t BeginTextObject(int32_t*) override {
    Add("textobj");
    return 0;
  }
  int32_t EndTextObject() override {
    Add("endtextobj");
    return 0;
  }
};

// The inline definitions let several test sources include this header without duplicate symbols.
inline std::vector<std::string>* BmfRecDevice::lines = nullptr;
inline UdxProcedurePlayer BmfRecDevice::player{};
inline int32_t BmfRecDevice::takesPlayer = 1;
inline int32_t BmfRecDevice::failWith = 0;
inline std::vector<FillRecord> BmfRecDevice::fills;

// A started device layer with a recording device of type 12.
struct BmfRecTarget {
  static UdxDevice* Make(int32_t, UdxDeviceHandle* owner, void*) { return new BmfRecDevice(owner); }
  UdxBackEndMaker old;
  UdxDeviceHandle* h;
  std::vector<std::string> lines;
  BmfRecTarget() {
    // The previous maker is kept so that the destructor can put it back; ours has to be registered
    // before UdxCreateDevice asks for a device of this kind.
    old = UdxRegisterBackEnd(UDX_DEVICE_CALLBACK, &Make);
    UdxStartup();
    h = UdxCreateDevice(UDX_DEVICE_CALLBACK, nullptr);
    // Recording starts after creation, and the player is cleared here too, so a test begins with
    // an empty log and no player left from an earlier target.
    BmfRecDevice::lines = &lines;
    BmfRecDevice::player = UdxProcedurePlayer{};
    BmfRecDevice::takesPlayer = 1;
    BmfRecDevice::failWith = 0;
    BmfRecDevice::fills.clear();
  }
  ~BmfRecTarget() {
    // The device goes before the layer that made it, and lines is cleared last, while the vector
    // it points to still exists.
    UdxDestroyDevice(h);
    UdxShutdown();
    UdxRegisterBackEnd(UDX_DEVICE_CALLBACK, old);
    BmfRecDevice::lines = nullptr;
  }
};
