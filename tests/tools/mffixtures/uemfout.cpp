// The WMF, placeable WMF and EMF back ends, written by libUEMF's record
// builders.
#include <uemf.h>
#include <uemf_utf.h>
#include <uwmf.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "uemfout.h"

namespace mff {
namespace {

// Turns a libUEMF status, where anything but zero means failure, into an exception naming the
// call. A failure in the middle of a scene then leaves through the canvas destructor instead of
// going on with an incomplete picture.
void Check(int status, const char* what) {
  if (status) throw std::runtime_error(std::string("libUEMF: ") + what);
}

// The record builders report failure by returning null, so a record passes through here before it
// is cast and appended. The pointer comes back unchanged and is still the caller's to free or hand
// on.
char* Need(char* record, const char* what) {
  if (!record) throw std::runtime_error(std::string("libUEMF record: ") + what);
  return record;
}

// WMF coordinates are 16 bits wide and the casts drop the higher bits: 40000 would turn into
// -25536, so a scene has to stay within -32768 to 32767.
U_POINT16 P16(int x, int y) { return point16_set(int16_t(x), int16_t(y)); }
U_RECT16 R16(int l, int t, int r, int b) { return U_RECT16_set(P16(l, t), P16(r, b)); }

// The DIB header and its bits in the layout both record families take.
struct DibParts {
  PU_BITMAPINFO bmi;
  // Set in the initialiser list because the constructor's body already passes it on as the image
  // size in the header.
  uint32_t size;
  explicit DibParts(const Dib& dib) : size(uint32_t(dib.bits.size())) {
    // One plane of 24-bit uncompressed pixels has no colour table, hence the null second argument.
    // A positive height in a DIB header means that the bottom row comes first.
    bmi = bitmapinfo_set(bitmapinfoheader_set(dib.width, dib.height, 1, 24, U_BI_RGB, size, 2835, 2835, 0, 0),
                         nullptr);
  }
  // libUEMF allocates with malloc, so this is free() and not delete. The record builders copy the
  // header into the record, so it can go once the record is made.
  ~DibParts() { free(bmi); }
};

// Records collect in track_, while handles_ gives out the object numbers that Pen, Brush and Font
// return and Select and Delete take. The constructor writes the header and the mapping, so drawing
// can start at once. Finish has to be the last call, since the destructor frees both without
// adding an end record.
class WmfCanvas : public Canvas {
 public:
  WmfCanvas(const std::string& path, const Scene& scene, bool placeable) {
    Check(wmf_start(path.c_str(), 1 << 16, 1 << 16, &track_), "wmf_start");
    Check(wmf_htable_create(128, 128, &handles_), "wmf_htable_create");
    // Placeable: the box is the picture at 96 units an inch (its size given
    // in inches).
    U_PAIRF* size = placeable ? U_PAIRF_set(float(scene.width) / 96.0f, float(scene.height) / 96.0f) : nullptr;
    // With a null size the builder leaves the placeable header out. A scene 960 wide gives 10
    // inches, and at 96 units an inch the box is 960 wide again. The final 1 lets the library free
    // the record.
    Check(wmf_header_append(reinterpret_cast<U_METARECORD*>(Need(U_WMRHEADER_set(size, 96), "header")), track_, 1), "header");
    free(size);
    // Anisotropic mapping with a window the size of the scene lets a player stretch the picture
    // over whatever area it is given.
    Add(U_WMRSETMAPMODE_set(U_MM_ANISOTROPIC));
    Add(U_WMRSETWINDOWORG_set(P16(0, 0)));
    Add(U_WMRSETWINDOWEXT_set(P16(scene.width, scene.height)));
  }
  ~WmfCanvas() override {
    wmf_free(&track_);
    wmf_htable_free(&handles_);
  }
  // The end record has to be in place before wmf_finish, which completes the totals in the header
  // and writes the collected records out.
  void Finish() {
    Add(U_WMREOF_set());
    Check(wmf_finish(track_), "wmf_finish");
  }

  uint32_t Pen(int style, int width, uint32_t colour) override {
    uint32_t ih = 0;
    // The builder reserves a slot in handles_ and stores its number in ih, so ih means something
    // only after this call.
    Add(wcreatepenindirect_set(&ih, handles_, U_PEN_set(uint16_t(style), uint16_t(width), Colour(colour))));
    return ih;
  }
  uint32_t Brush(int kind, uint32_t colour, int hatch) override {
    uint32_t ih = 0;
    Add(wcreatebrushindirect_set(&ih, handles_, U_WLOGBRUSH_set(uint16_t(kind), Colour(colour), uint16_t(hatch))));
    return ih;
  }
  uint32_t Font(int height, int weight, const std::string& face) override {
    U_FONT* font = U_FONT_set(int16_t(height), 0, 0, 0, int16_t(weight), 0, 0, 0, U_ANSI_CHARSET,
                              U_OUT_DEFAULT_PRECIS, U_CLIP_DEFAULT_PRECIS, U_DEFAULT_QUALITY, 0,
                              const_cast<char*>(face.c_str()));
    uint32_t ih = 0;
    Add(wcreatefontindirect_set(&ih, handles_, font));
    // The record holds its own copy of the font, so this one is freed here; the record itself is
    // freed by Add.
    free(font);
    return ih;
  }
  void Select(uint32_t object) override { Add(wselectobject_set(object, handles_)); }
  // The builder wants the handle's address. It gets that of the parameter, so the caller's own
  // number stays as it was.
  void Delete(uint32_t object) override { Add(wdeleteobject_set(&object, handles_)); }
  void MapMode(int mode) override { Add(U_WMRSETMAPMODE_set(uint16_t(mode))); }
  void WindowOrg(int x, int y) override { Add(U_WMRSETWINDOWORG_set(P16(x, y))); }
  void WindowExt(int x, int y) override { Add(U_WMRSETWINDOWEXT_set(P16(x, y))); }
  // Leaves no record: the window set in the constructor is enough for the player to fit the
  // picture to its own viewport.
  void ViewportExt(int, int) override {}
  void SaveDc() override { Add(U_WMRSAVEDC_set()); }
  void RestoreDc(int which) override { Add(U_WMRRESTOREDC_set(int16_t(which))); }
  void BkMode(int mode) override { Add(U_WMRSETBKMODE_set(uint16_t(mode))); }
  void TextColour(uint32_t colour) override { Add(U_WMRSETTEXTCOLOR_set(Colour(colour))); }

  void Polygon(const std::vector<Pt>& points) override {
    auto p = Points(points);
    // The point count is a 16-bit field, so a list may have at most 65535 points; the same holds
    // for Polyline.
    Add(U_WMRPOLYGON_set(uint16_t(p.size()), p.data()));
  }
  void Polyline(const std::vector<Pt>& points) override {
    auto p = Points(points);
    Add(U_WMRPOLYLINE_set(uint16_t(p.size()), p.data()));
  }
  void Rectangle(int l, int t, int r, int b) override { Add(U_WMRRECTANGLE_set(R16(l, t, r, b))); }
  void Ellipse(int l, int t, int r, int b) override { Add(U_WMRELLIPSE_set(R16(l, t, r, b))); }
  void RoundRect(int l, int t, int r, int b, int w, int h) override {
    Add(U_WMRROUNDRECT_set(int16_t(w), int16_t(h), R16(l, t, r, b)));
  }
  void Arc(int l, int t, int r, int b, Pt s, Pt e) override {
    Add(U_WMRARC_set(P16(s.x, s.y), P16(e.x, e.y), R16(l, t, r, b)));
  }
  void Pie(int l, int t, int r, int b, Pt s, Pt e) override {
    Add(U_WMRPIE_set(P16(s.x, s.y), P16(e.x, e.y), R16(l, t, r, b)));
  }
  void StretchDib(int x, int y, int w, int h, const Dib& dib) override {
    DibParts parts(dib);
    // The source rectangle is the whole bitmap, stretched to w by h at the target.
    Add(U_WMRSTRETCHDIB_set(P16(x, y), P16(w, h), P16(0, 0), P16(dib.width, dib.height), U_DIB_RGB_COLORS,
                            U_SRCCOPY, parts.bmi, parts.size, reinterpret_cast<const char*>(dib.bits.data())));
  }
  void Text(int x, int y, const std::string& text, int) override {
    // The bytes go in as they are, up to the first zero and without conversion from UTF-8. The
    // height is not needed, as this record carries no character advances.
    Add(U_WMRTEXTOUT_set(P16(x, y), const_cast<char*>(text.c_str())));
  }

 private:
  // Red is in the low byte: 0xFF8000 gives red 0, green 128 and blue 255.
  static U_COLORREF Colour(uint32_t c) { return colorref3_set(uint8_t(c), uint8_t(c >> 8), uint8_t(c >> 16)); }
  static std::vector<U_POINT16> Points(const std::vector<Pt>& points) {
    std::vector<U_POINT16> p;
    for (const Pt& q : points) p.push_back(P16(q.x, q.y));
    return p;
  }
  // Takes over the record: the final 1 makes wmf_append free it once it is copied into the track,
  // so callers must not touch it again.
  void Add(char* record) {
    Check(wmf_append(reinterpret_cast<U_METARECORD*>(Need(record, "wmf")), track_, 1), "wmf_append");
  }

  WMFTRACK* track_ = nullptr;
  WMFHANDLES* handles_ = nullptr;
};

// Works in the same order as the WMF canvas (header in the constructor, drawing calls, then
// Finish), but with 32-bit coordinates, UTF-16 text and bounding boxes in the drawing records.
class EmfCanvas : public Canvas {
 public:
  EmfCanvas(const std::string& path, const Scene& scene) : width_(scene.width), height_(scene.height) {
    Check(emf_start(path.c_str(), 1 << 20, 1 << 20, &track_), "emf_start");
    Check(emf_htable_create(128, 128, &handles_), "emf_htable_create");
    // 4 device pixels a millimetre: the frame (hundredths of a millimetre)
    // is exactly the bounds.
    const U_RECTL bounds = rectl_set(point32_set(0, 0), point32_set(width_ - 1, height_ - 1));
    // One pixel is a quarter of a millimetre, or 25 hundredths, so a width of 400 gives a frame of
    // 10000, which is 100 mm. This has to agree with the 1000 pixels over 250 mm given in the
    // header below.
    const U_RECTL frame = rectl_set(point32_set(0, 0), point32_set(width_ * 25, height_ * 25));
    Add(U_EMRHEADER_set(bounds, frame, nullptr, 0, nullptr, sizel_set(1000, 1000), sizel_set(250, 250), 0));
  }
  bool WidePens() const override { return false; }
  ~EmfCanvas() override {
    emf_free(&track_);
    emf_htable_free(&handles_);
  }
  void Finish() {
    Add(U_EMREOF_set(0, nullptr, track_));
    // Takes the handle table as well, because an EMF header states how many handles a player must
    // provide.
    Check(emf_finish(track_, handles_), "emf_finish");
  }

  uint32_t Pen(int style, int width, uint32_t colour) override {
    uint32_t ih = 0;
    // A LOGPEN keeps its width in the x of a point; the y is not used.
    Add(createpen_set(&ih, handles_, logpen_set(uint32_t(style), point32_set(width, 0), Colour(colour))));
    return ih;
  }
  uint32_t Brush(int kind, uint32_t colour, int hatch) override {
    uint32_t ih = 0;
    Add(createbrushindirect_set(&ih, handles_, logbrush_set(uint32_t(kind), Colour(colour), hatch)));
    return ih;
  }
  uint32_t Font(int height, int weight, const std::string& face) override {
    // EMF face names are UTF-16. The converted name is malloc'd and has to live until both font
    // structures are filled; it is freed after the record is appended.
    uint16_t* name = U_Utf8ToUtf16le(face.c_str(), 0, nullptr);
    U_LOGFONT lf = logfont_set(height, 0, 0, 0, weight, 0, 0, 0, U_ANSI_CHARSET, U_OUT_DEFAULT_PRECIS,
                               U_CLIP_DEFAULT_PRECIS, U_DEFAULT_QUALITY, 0, name);
    U_LOGFONT_PANOSE elf = logfont_panose_set(lf, name, nullptr, 0, panose_set(0, 0, 0, 0, 0, 0, 0, 0, 0, 0));
    uint32_t ih = 0;
    Add(extcreatefontindirectw_set(&ih, handles_, nullptr, reinterpret_cast<const char*>(&elf)));
    free(name);
    return ih;
  }
  void Select(uint32_t object) override { Add(selectobject_set(object, handles_)); }
  void Delete(uint32_t object) override { Add(deleteobject_set(&object, handles_)); }
  void MapMode(int mode) override { Add(U_EMRSETMAPMODE_set(uint32_t(mode))); }
  void WindowOrg(int x, int y) override { Add(U_EMRSETWINDOWORGEX_set(point32_set(x, y))); }
  void WindowExt(int x, int y) override { Add(U_EMRSETWINDOWEXTEX_set(sizel_set(x, y))); }
  void ViewportExt(int x, int y) override { Add(U_EMRSETVIEWPORTEXTEX_set(sizel_set(x, y))); }
  void SaveDc() override { Add(U_EMRSAVEDC_set()); }
  void RestoreDc(int which) override { Add(U_EMRRESTOREDC_set(which)); }
  void BkMode(int mode) override { Add(U_EMRSETBKMODE_set(uint32_t(mode))); }
  void TextColour(uint32_t colour) override { Add(U_EMRSETTEXTCOLOR_set(Colour(colour))); }

  void Polygon(const std::vector<Pt>& points) override {
    auto p = Points(points);
    // The whole page serves as the bounding box, which saves working one out from the points.
    Add(U_EMRPOLYGON_set(Bounds(), uint32_t(p.size()), p.data()));
  }
  void Polyline(const std::vector<Pt>& points) override {
    auto p = Points(points);
    Add(U_EMRPOLYLINE_set(Bounds(), uint32_t(p.size()), p.data()));
  }
  void Rectangle(int l, int t, int r, int b) override { Add(U_EMRRECTANGLE_set(Box(l, t, r, b))); }
  void Ellipse(int l, int t, int r, int b) override { Add(U_EMRELLIPSE_set(Box(l, t, r, b))); }
  void RoundRect(int l, int t, int r, int b, int w, int h) override {
    Add(U_EMRROUNDRECT_set(Box(l, t, r, b), sizel_set(w, h)));
  }
  void Arc(int l, int t, int r, int b, Pt s, Pt e) override {
    Add(U_EMRARC_set(Box(l, t, r, b), point32_set(s.x, s.y), point32_set(e.x, e.y)));
  }
  void Pie(int l, int t, int r, int b, Pt s, Pt e) override {
    Add(U_EMRPIE_set(Box(l, t, r, b), point32_set(s.x, s.y), point32_set(e.x, e.y)));
  }
  void StretchDib(int x, int y, int w, int h, const Dib& dib) override {
    DibParts parts(dib);
    // The builder takes a pointer to non-const char, so the bits are copied rather than cast.
    std::vector<char> bits(dib.bits.begin(), dib.bits.end());
    Add(U_EMRSTRETCHDIBITS_set(Box(x, y, x + w, y + h), point32_set(x, y), point32_set(w, h), point32_set(0, 0),
                               point32_set(dib.width, dib.height), U_DIB_RGB_COLORS, U_SRCCOPY, parts.bmi,
                               parts.size, bits.data()));
  }
  void Text(int x, int y, const std::string& text, int height) override {
    size_t length = 0;
    uint16_t* wide = U_Utf8ToUtf16le(text.c_str(), 0, &length);
    // Each UTF-16 unit advances by six tenths of the height, rounded down: 12 for a height of 20,
    // 9 for 16. Fixed advances keep the spacing independent of the font a player finds.
    std::vector<uint32_t> dx(length, uint32_t(height * 6 / 10));
    // The 2 is the size of a character in bytes. The rectangle is an empty one, since no clipping
    // or opaque option is set.
    char* body = emrtext_set(point32_set(x, y), uint32_t(length), 2, wide, U_ETO_NONE, Box(0, 0, -1, -1),
                             dx.data());
    // The box is rounded once for the whole text: five units at height 16 give 48, while their
    // advances add up to 45.
    Add(U_EMREXTTEXTOUTW_set(Box(x, y, x + int(length) * height * 6 / 10, y + height), U_GM_COMPATIBLE, 1.0f,
                             1.0f, reinterpret_cast<PU_EMRTEXT>(Need(body, "text"))));
    // The text body is copied into the record, so unlike the record it is still ours to free.
    free(body);
    free(wide);
  }

 private:
  static U_COLORREF Colour(uint32_t c) { return colorref3_set(uint8_t(c), uint8_t(c >> 8), uint8_t(c >> 16)); }
  static U_RECTL Box(int l, int t, int r, int b) { return rectl_set(point32_set(l, t), point32_set(r, b)); }
  U_RECTL Bounds() const { return Box(0, 0, width_ - 1, height_ - 1); }
  static std::vector<U_POINTL> Points(const std::vector<Pt>& points) {
    std::vector<U_POINTL> p;
    for (const Pt& q : points) p.push_back(point32_set(q.x, q.y));
    return p;
  }
  // Owns the record from here on, as the WMF version does: emf_append frees it after copying.
  void Add(char* record) {
    Check(emf_append(reinterpret_cast<U_ENHMETARECORD*>(Need(record, "emf")), track_, 1), "emf_append");
  }

  int width_, height_;
  EMFTRACK* track_ = nullptr;
  EMFHANDLES* handles_ = nullptr;
};

}  // namespace

void WriteWmf(const std::string& path, const Scene& scene, bool placeable) {
  WmfCanvas canvas(path, scene, placeable);
  scene.draw(canvas);
  // Called by hand and not from the destructor, because it can throw and because a scene that
  // failed half way must not be finished.
  canvas.Finish();
}

void WriteEmf(const std::string& path, const Scene& scene) {
  EmfCanvas canvas(path, scene);
  scene.draw(canvas);
  canvas.Finish();
}

void WriteBenchEmf(const std::string& path, long records) {
  // The canvas reads just the width and height of the page; the records are written directly
  // below, so there is no draw function.
  Scene page{"bench", 2000, 2000, nullptr};
  EmfCanvas canvas(path, page);
  // Records: a pen and a brush, then small rectangles and three-point
  // polylines in turn over the whole page; the header, the objects and the
  // end record make up the rest of the count.
  const uint32_t pen = canvas.Pen(kSolid, 1, Rgb(0, 0, 0)), brush = canvas.Brush(kSolidBrush, Rgb(0, 128, 255), 0);
  canvas.Select(pen);
  canvas.Select(brush);
  // Six records are written outside the loop: the header, the pen, the brush, two selections and
  // the end record. Starting at 6 makes the total come out right: for 10 records the loop adds
  // four shapes, i = 6 to 9. The count must be at least 6.
  for (long i = 6; i < records; ++i) {
    // 1997 is prime, so positions repeat only after 1997 steps. The largest start is 1996, and
    // with the shape's 3 units it reaches 1999, still inside the page of 2000. The first shape, i
    // = 6, is at 222, 546.
    const int x = int((i * 37) % 1997), y = int((i * 91) % 1997);
    if (i % 2)
      canvas.Rectangle(x, y, x + 3, y + 3);
    else
      canvas.Polyline({{x, y}, {x + 2, y + 3}, {x + 3, y}});
  }
  canvas.Finish();
}

}  // namespace mff
