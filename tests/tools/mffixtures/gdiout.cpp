// The EMF back end written through libEMF's GDI-like calls: the library
// keeps its own device context and works out the records, bounds and frame.
#include <libEMF/emf.h>

#include <cmath>
#include <stdexcept>
#include <vector>

#include "gdiout.h"

namespace mff {
namespace {

// Maps the Canvas calls onto one libEMF device context. A handle given to a scene is an index into
// objects_, and shapes the library lacks are computed here as polygons.
class GdiCanvas : public Canvas {
 public:
  GdiCanvas(const std::string& path, const Scene& scene) {
    // The frame in hundredths of a millimetre at the library's reference
    // device; its bounds come from what is drawn (the white page).
    dc_ = CreateEnhMetaFileA(0, path.c_str(), nullptr, "fixture\0\0");
    if (!dc_) throw std::runtime_error("libEMF: CreateEnhMetaFileA " + path);
  }
  bool WidePens() const override { return false; }
  ~GdiCanvas() override {
    // Closes the metafile only when Finish has not run, as when a scene throws halfway; Finish
    // leaves dc_ at 0.
    if (dc_) DeleteEnhMetaFile(CloseEnhMetaFile(dc_));
  }
  void Finish() {
    for (HGDIOBJ o : objects_)
      if (o) DeleteObject(o);
    objects_.clear();
    HENHMETAFILE emf = CloseEnhMetaFile(dc_);
    // Cleared before the check below, so that the destructor does not close the context a second
    // time when it throws.
    dc_ = 0;
    if (!emf) throw std::runtime_error("libEMF: CloseEnhMetaFile");
    DeleteEnhMetaFile(emf);
  }

  uint32_t Pen(int style, int width, uint32_t colour) override { return Keep(CreatePen(style, width, colour)); }
  uint32_t Brush(int kind, uint32_t colour, int hatch) override {
    // A stock object belongs to the library, so it is kept as not owned and Delete only forgets
    // it.
    if (kind == kNullBrush) return Keep(GetStockObject(NULL_BRUSH), false);
    if (kind == kHatched) {
      LOGBRUSH brush{BS_HATCHED, colour, LONG(hatch)};
      return Keep(CreateBrushIndirect(&brush));
    }
    return Keep(CreateSolidBrush(colour));
  }
  uint32_t Font(int height, int weight, const std::string& face) override {
    return Keep(CreateFontA(height, 0, 0, 0, weight, 0, 0, 0, ANSI_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                            DEFAULT_QUALITY, DEFAULT_PITCH, face.c_str()));
  }
  void Select(uint32_t object) override { SelectObject(dc_, objects_.at(object)); }
  void Delete(uint32_t object) override {
    if (owned_.at(object) && objects_.at(object)) DeleteObject(objects_[object]);
    // The slot is emptied, not erased, so later handles keep their index: after Delete(1), handle
    // 2 still names the same object.
    objects_[object] = 0;
  }
  void MapMode(int mode) override { SetMapMode(dc_, mode); }
  void WindowOrg(int x, int y) override { SetWindowOrgEx(dc_, x, y, nullptr); }
  void WindowExt(int x, int y) override { SetWindowExtEx(dc_, x, y, nullptr); }
  void ViewportExt(int x, int y) override { SetViewportExtEx(dc_, x, y, nullptr); }
  void SaveDc() override { SaveDC(dc_); }
  void RestoreDc(int which) override { RestoreDC(dc_, which); }
  void BkMode(int mode) override { SetBkMode(dc_, mode); }
  void TextColour(uint32_t colour) override { SetTextColor(dc_, colour); }

  void Polygon(const std::vector<Pt>& points) override {
    auto p = Points(points);
    ::Polygon(dc_, p.data(), int(p.size()));
  }
  void Polyline(const std::vector<Pt>& points) override {
    auto p = Points(points);
    ::Polyline(dc_, p.data(), int(p.size()));
  }
  void Rectangle(int l, int t, int r, int b) override { ::Rectangle(dc_, l, t, r, b); }
  void Ellipse(int l, int t, int r, int b) override { ::Ellipse(dc_, l, t, r, b); }
  // The library writes neither round rects nor pies: both become polygons
  // of the same outline, 16 points a quarter.
  void RoundRect(int l, int t, int r, int b, int w, int h) override {
    const double rx = w / 2.0, ry = h / 2.0;
    // Centres of the corner ellipses in the order the angle runs: top right, top left, bottom
    // left, bottom right. The straight sides come from joining the end of one corner to the start
    // of the next.
    const double cx[] = {r - rx, l + rx, l + rx, r - rx}, cy[] = {t + ry, t + ry, b - ry, b - ry};
    std::vector<Pt> outline;
    for (int corner = 0; corner < 4; ++corner)
      for (int i = 0; i <= 16; ++i) {
        // For the box (150, 150) - (260, 250) with w = 40 and h = 20, corner 0 has its centre at
        // (240, 160) and runs from (260, 160) to (240, 150).
        const double a = (corner + i / 16.0) * M_PI / 2;
        outline.push_back({int(std::lround(cx[corner] + rx * std::cos(a))), int(std::lround(cy[corner] - ry * std::sin(a)))});
      }
    Polygon(outline);
  }
  void Arc(int l, int t, int r, int b, Pt s, Pt e) override { ::Arc(dc_, l, t, r, b, s.x, s.y, e.x, e.y); }
  void Pie(int l, int t, int r, int b, Pt s, Pt e) override {
    const double cx = (l + r) / 2.0, cy = (t + b) / 2.0, rx = (r - l) / 2.0, ry = (b - t) / 2.0;
    // Angles counter-clockwise on the page (y down), from start to end.
    const double a0 = std::atan2(cy - s.y, s.x - cx);
    double a1 = std::atan2(cy - e.y, e.x - cx);
    // Keeps the sweep counter-clockwise and above zero; equal start and end angles give the whole
    // ellipse.
    if (a1 <= a0) a1 += 2 * M_PI;
    // The outline starts at the centre, so that closing the polygon draws both radii. For the box
    // (20, 150) - (130, 260) from (130, 205) to (75, 150), the angles are 0 and a quarter turn,
    // and the arc runs from the right to the top.
    std::vector<Pt> outline{{int(std::lround(cx)), int(std::lround(cy))}};
    const int steps = 64;
    for (int i = 0; i <= steps; ++i) {
      const double a = a0 + (a1 - a0) * i / steps;
      outline.push_back({int(std::lround(cx + rx * std::cos(a))), int(std::lround(cy - ry * std::sin(a)))});
    }
    Polygon(outline);
  }
  void StretchDib(int, int, int, int, const Dib&) override {
    throw std::runtime_error("libEMF writes no stretched DIBs");
  }
  void Text(int x, int y, const std::string& text, int) override { TextOutA(dc_, x, y, text.c_str(), int(text.size())); }

 private:
  uint32_t Keep(HGDIOBJ object, bool owned = true) {
    // Refusing null here means that an empty slot in objects_ can only be a deleted object.
    if (!object) throw std::runtime_error("libEMF: object not made");
    objects_.push_back(object);
    owned_.push_back(owned);
    return uint32_t(objects_.size() - 1);
  }
  static std::vector<POINT> Points(const std::vector<Pt>& points) {
    std::vector<POINT> p;
    for (const Pt& q : points) p.push_back(POINT{q.x, q.y});
    return p;
  }

  HDC dc_ = 0;
  std::vector<HGDIOBJ> objects_;
  // Runs parallel to objects_, one entry for each handle; Keep must append to both.
  std::vector<bool> owned_;
};

}  // namespace

void WriteGdiEmf(const std::string& path, const Scene& scene) {
  GdiCanvas canvas(path, scene);
  scene.draw(canvas);
  // Closing here, not in the destructor, lets a failed close reach the caller as an exception.
  canvas.Finish();
}

}  // namespace mff
