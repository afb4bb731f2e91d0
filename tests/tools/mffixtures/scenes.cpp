// The fixture pictures.  Each starts with a white rectangle over the whole
// picture, so that readers which size a picture by what it draws and readers
// which take the header's box see the same page.
#include "canvas.h"

namespace mff {
namespace {

const uint32_t kWhite = Rgb(255, 255, 255), kBlack = Rgb(0, 0, 0), kRed = Rgb(255, 0, 0),
               kGreen = Rgb(0, 160, 0), kBlue = Rgb(0, 0, 255), kYellow = Rgb(255, 220, 0),
               kMagenta = Rgb(200, 0, 200), kCyan = Rgb(0, 200, 200), kOrange = Rgb(255, 128, 0);

int Width(const Canvas& c, int width) { return c.WidePens() ? width : 1; }

void Page(Canvas& c, int width, int height) {
  const uint32_t pen = c.Pen(kNullPen, 0, kWhite), brush = c.Brush(kSolidBrush, kWhite, 0);
  c.Select(pen);
  c.Select(brush);
  c.Rectangle(0, 0, width, height);
  c.Select(c.Pen(kSolid, 1, kBlack));
  c.Delete(pen);
  c.Delete(brush);
}

// Polygons, polylines, rectangles, ellipses, arcs, pies and round rects.
void Shapes(Canvas& c) {
  Page(c, 400, 300);
  const uint32_t outline = c.Pen(kSolid, Width(c, 2), kBlack);
  c.Select(outline);
  const uint32_t red = c.Brush(kSolidBrush, kRed, 0);
  c.Select(red);
  c.Polygon({{20, 120}, {70, 20}, {120, 120}});
  const uint32_t green = c.Brush(kSolidBrush, kGreen, 0);
  c.Select(green);
  c.Rectangle(140, 20, 240, 100);
  const uint32_t yellow = c.Brush(kSolidBrush, kYellow, 0);
  c.Select(yellow);
  c.Ellipse(260, 20, 380, 110);
  const uint32_t cyan = c.Brush(kSolidBrush, kCyan, 0);
  c.Select(cyan);
  c.Pie(20, 150, 130, 260, {130, 205}, {75, 150});
  const uint32_t orange = c.Brush(kSolidBrush, kOrange, 0);
  c.Select(orange);
  c.RoundRect(150, 150, 260, 250, 40, 20);
  const uint32_t blue = c.Pen(kSolid, Width(c, 4), kBlue);
  c.Select(blue);
  c.Polyline({{280, 150}, {320, 200}, {360, 150}, {380, 250}});
  const uint32_t magenta = c.Pen(kSolid, Width(c, 3), kMagenta);
  c.Select(magenta);
  c.Arc(150, 260, 390, 296, {390, 278}, {150, 278});
  c.Select(outline);
  for (uint32_t o : {red, green, yellow, cyan, orange}) c.Delete(o);
  c.Delete(blue);
  c.Delete(magenta);
}

// Pens of every dash style, several widths and the null pen.
void Pens(Canvas& c) {
  Page(c, 400, 300);
  const int styles[] = {kSolid, kDash, kDot, kDashDot, kDashDotDot};
  int y = 20;
  for (int style : styles) {
    const uint32_t pen = c.Pen(style, 1, kBlack);
    c.Select(pen);
    c.Polyline({{20, y}, {380, y}});
    c.Delete(pen);
    y += 20;
  }
  const int widths[] = {1, 3, 6, 10};
  const uint32_t colours[] = {kRed, kGreen, kBlue, kMagenta};
  for (int i = 0; i < 4; ++i) {
    const uint32_t pen = c.Pen(kSolid, Width(c, widths[i]), colours[i]);
    c.Select(pen);
    c.Polyline({{20, 130 + 30 * i}, {200, 130 + 30 * i}});
    c.Delete(pen);
  }
  // A filled box without an outline, then the same box outlined only.
  const uint32_t none = c.Pen(kNullPen, 1, kBlack), blue = c.Brush(kSolidBrush, kBlue, 0);
  c.Select(none);
  c.Select(blue);
  c.Rectangle(240, 130, 380, 200);
  const uint32_t hollow = c.Brush(kNullBrush, 0, 0), thick = c.Pen(kSolid, Width(c, 5), kRed);
  c.Select(hollow);
  c.Select(thick);
  c.Rectangle(240, 220, 380, 280);
  c.Delete(none);
  c.Delete(blue);
  c.Delete(thick);
}

// Solid and hatched brushes, the hatches over an opaque background.
void Brushes(Canvas& c) {
  Page(c, 400, 300);
  const uint32_t none = c.Pen(kNullPen, 1, kBlack);
  c.Select(none);
  const uint32_t solids[] = {kRed, kGreen, kBlue, kOrange};
  for (int i = 0; i < 4; ++i) {
    const uint32_t brush = c.Brush(kSolidBrush, solids[i], 0);
    c.Select(brush);
    c.Rectangle(20 + 95 * i, 20, 100 + 95 * i, 120);
    c.Delete(brush);
  }
  c.BkMode(2);
  for (int hatch = 0; hatch < 6; ++hatch) {
    const uint32_t brush = c.Brush(kHatched, kRed, hatch);
    c.Select(brush);
    c.Rectangle(20 + 62 * hatch, 160, 74 + 62 * hatch, 280);
    c.Delete(brush);
  }
  c.Delete(none);
}

// An anisotropic window twice the picture, a moved origin inside a saved
// state, and a brush that a restore brings back.  The origin is set again
// after the restore: the outside readers keep a window origin through a
// restore, so the picture says it in a way every reader draws alike.
void Mapping(Canvas& c) {
  Page(c, 400, 300);
  c.MapMode(kAnisotropic);
  c.WindowExt(800, 600);
  c.ViewportExt(400, 300);
  const uint32_t none = c.Pen(kNullPen, 1, kBlack), red = c.Brush(kSolidBrush, kRed, 0),
                 blue = c.Brush(kSolidBrush, kBlue, 0);
  c.Select(none);
  c.Select(red);
  c.Rectangle(40, 40, 280, 240);  // (20, 20) - (140, 120) on the page
  c.SaveDc();
  c.Select(blue);
  c.WindowOrg(-400, -300);
  c.Rectangle(40, 40, 280, 240);  // (220, 170) - (340, 270)
  c.RestoreDc(-1);
  c.WindowOrg(0, 0);
  c.Polygon({{400, 140}, {560, 40}, {720, 140}, {560, 240}});  // red again
  c.Delete(red);
  c.Delete(blue);
  c.Delete(none);
}

// A 4 x 4 DIB of four coloured quarters stretched over most of the page.
void Bitmap(Canvas& c) {
  Page(c, 400, 300);
  Dib dib;
  dib.width = dib.height = 4;
  dib.bits.resize(4 * 12);
  for (int row = 0; row < 4; ++row)
    for (int col = 0; col < 4; ++col) {
      // Rows are stored bottom-up: rows 2-3 are the picture's top half.
      const bool top = row >= 2, left = col < 2;
      const uint32_t colour = top ? (left ? kRed : kGreen) : (left ? kBlue : kYellow);
      uint8_t* p = &dib.bits[size_t(row * 12 + col * 3)];
      p[0] = uint8_t(colour >> 16);
      p[1] = uint8_t(colour >> 8);
      p[2] = uint8_t(colour);
    }
  c.StretchDib(80, 60, 240, 180, dib);
}

// Two rows of text: only their boxes compare, the faces differ.
void Text(Canvas& c) {
  Page(c, 400, 300);
  c.BkMode(1);
  const uint32_t font = c.Font(-40, 400, "DejaVu Sans");
  c.Select(font);
  c.TextColour(kBlack);
  c.Text(20, 40, "Halvo 123", 40);
  c.TextColour(kRed);
  c.Text(60, 180, "MMMMM", 40);
  const uint32_t outline = c.Pen(kSolid, Width(c, 2), kBlue), hollow = c.Brush(kNullBrush, 0, 0);
  c.Select(outline);
  c.Select(hollow);
  c.Rectangle(20, 250, 380, 290);
  c.Delete(outline);
}

}  // namespace

const std::vector<Scene>& Scenes() {
  static const std::vector<Scene> scenes = {
      {"shapes", 400, 300, Shapes},   {"pens", 400, 300, Pens}, {"brushes", 400, 300, Brushes},
      {"mapping", 400, 300, Mapping}, {"dib", 400, 300, Bitmap, false}, {"text", 400, 300, Text},
  };
  return scenes;
}

}  // namespace mff
