/*
 * Decides whether two drawings of one metafile agree, by what they cover rather than pixel by
 * pixel. Compare turns both pictures into masks of covered pixels through Cover, checks box-only
 * regions by the boxes of their ink, and judges the remaining pixels by mask, by area and by the
 * colours inside shapes. CoverageDifference goes through the same Cover, so its red and blue
 * pixels follow the same threshold and closing. LoadPng and SavePng carry pictures to and from
 * files through cairo surfaces. Nothing is kept between calls.
 */
#include "refpicture.h"

#include <cairo.h>

#include <algorithm>
#include <cstdlib>
#include <sstream>

namespace refpicture {

Picture LoadPng(const std::string& path) {
  Picture picture;
  cairo_surface_t* surface = cairo_image_surface_create_from_png(path.c_str());
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(surface);
    return picture;
  }
  // Flatten onto white through an RGB surface, whatever the file's format.
  const int width = cairo_image_surface_get_width(surface), height = cairo_image_surface_get_height(surface);
  // White goes down first and the file's surface over it, so transparent parts blend into white
  // and count as not covered. RGB24 stores 32 bits per pixel with the top byte unused, which is
  // why the copy below masks with 0xFFFFFF.
  cairo_surface_t* flat = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
  cairo_t* cr = cairo_create(flat);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);
  cairo_set_source_surface(cr, surface, 0, 0);
  cairo_paint(cr);
  cairo_destroy(cr);
  // Drawing still pending in cairo must reach the pixel memory before it is read directly.
  cairo_surface_flush(flat);
  const unsigned char* data = cairo_image_surface_get_data(flat);
  const int stride = cairo_image_surface_get_stride(flat);
  picture.width = width;
  picture.height = height;
  picture.rgb.resize(size_t(width) * size_t(height));
  // Rows start a stride apart, which may be more than width * 4 bytes, so the row start comes from
  // the stride and not from the width.
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      picture.rgb[size_t(y) * size_t(width) + size_t(x)] =
          reinterpret_cast<const uint32_t*>(data + size_t(y) * size_t(stride))[x] & 0xFFFFFF;
  cairo_surface_destroy(flat);
  cairo_surface_destroy(surface);
  return picture;
}

bool SavePng(const Picture& picture, const std::string& path) {
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, picture.width, picture.height);
  unsigned char* data = cairo_image_surface_get_data(s);
  const int stride = cairo_image_surface_get_stride(s);
  for (int y = 0; y < picture.height; ++y)
    for (int x = 0; x < picture.width; ++x)
      reinterpret_cast<uint32_t*>(data + size_t(y) * size_t(stride))[x] = picture.At(x, y);
  // The pixels were written past cairo, which must be told before it uses the surface again.
  cairo_surface_mark_dirty(s);
  const bool ok = cairo_surface_write_to_png(s, path.c_str()) == CAIRO_STATUS_SUCCESS;
  cairo_surface_destroy(s);
  return ok;
}

int ColourDistance(uint32_t a, uint32_t b) {
  // Takes blue, green and red in turn and keeps the largest gap: 0xFF0000 against 0xFF8010 gives
  // max(16, 128, 0) = 128. The casts to int keep a negative difference from wrapping round as
  // unsigned.
  int d = 0;
  for (int shift = 0; shift < 24; shift += 8)
    d = std::max(d, std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)));
  return d;
}

// The comparison is strict: at threshold 24 the grey 0xE7E7E7, exactly 24 from white, is not
// covered, while 0xE6E6E6 is.
bool Covered(uint32_t rgb, int threshold) { return ColourDistance(rgb, 0xFFFFFF) > threshold; }

namespace {

using Mask = std::vector<uint8_t>;

// A square structuring element: dilation then erosion by `radius`.
Mask Morph(const Mask& in, int width, int height, int radius, bool dilate) {
  // One pass along the rows and one along the columns give the same result as the full square,
  // with 2 * (2r + 1) reads per pixel instead of (2r + 1) squared: 10 instead of 25 at radius 2.
  // The second pass must read the first one's result, not the input.
  Mask rows(in.size()), out(in.size());
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      // The start value is neutral for the operation: 0 for the OR of a dilation, 1 for the AND of
      // an erosion. Mask entries have to be 0 or 1 for this to hold.
      uint8_t v = dilate ? 0 : 1;
      for (int dx = -radius; dx <= radius; ++dx) {
        // Beyond the border the border pixel repeats, so an erosion does not eat into a shape that
        // runs off the picture.
        const int xx = std::clamp(x + dx, 0, width - 1);
        const uint8_t s = in[size_t(y) * size_t(width) + size_t(xx)];
        v = dilate ? uint8_t(v | s) : uint8_t(v & s);
      }
      rows[size_t(y) * size_t(width) + size_t(x)] = v;
    }
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      uint8_t v = dilate ? 0 : 1;
      for (int dy = -radius; dy <= radius; ++dy) {
        const int yy = std::clamp(y + dy, 0, height - 1);
        const uint8_t s = rows[size_t(yy) * size_t(width) + size_t(x)];
        v = dilate ? uint8_t(v | s) : uint8_t(v & s);
      }
      out[size_t(y) * size_t(width) + size_t(x)] = v;
    }
  return out;
}

// Pixels within `slack` of a change of coverage (a pixel whose 4-neighbour
// has the other state).
Mask NearEdge(const Mask& covered, int width, int height, int slack) {
  // Both sides of a change are marked and then widened. A change between x = 9 and x = 10 marks 9
  // and 10, and with slack 2 the band is 7 to 12. The picture's own border is not an edge.
  Mask edge(covered.size());
  auto at = [&](int x, int y) { return covered[size_t(y) * size_t(width) + size_t(x)]; };
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const uint8_t v = at(x, y);
      const bool e = (x > 0 && at(x - 1, y) != v) || (x + 1 < width && at(x + 1, y) != v) ||
                     (y > 0 && at(x, y - 1) != v) || (y + 1 < height && at(x, y + 1) != v);
      edge[size_t(y) * size_t(width) + size_t(x)] = e;
    }
  return slack > 0 ? Morph(edge, width, height, slack, true) : edge;
}

struct Coverage {
  Mask covered;
  long area = 0;
};

Coverage Cover(const Picture& p, const CompareOptions& options) {
  Coverage c;
  c.covered.resize(p.rgb.size());
  for (size_t i = 0; i < p.rgb.size(); ++i) c.covered[i] = Covered(p.rgb[i], options.coveredThreshold);
  // Dilation before erosion fills narrow gaps and leaves the outer outline about where it was, so
  // a hatch counts as a solid area. Radius 2 closes a gap of 4 pixels between two lines; one of 5
  // stays open.
  if (options.closing > 0)
    c.covered = Morph(Morph(c.covered, p.width, p.height, options.closing, true), p.width, p.height,
                      options.closing, false);
  return c;
}

// The box of covered pixels inside a region; an empty box (left >= right)
// when nothing is drawn there.
Box InkBox(const Mask& covered, int width, const Box& region) {
  // Starts inside out, so a region without ink comes back with left >= right. The region must lie
  // inside the picture, as the mask is indexed without clipping.
  Box b{region.right, region.bottom, region.left, region.top};
  for (int y = region.top; y < region.bottom; ++y)
    for (int x = region.left; x < region.right; ++x)
      if (covered[size_t(y) * size_t(width) + size_t(x)]) {
        b.left = std::min(b.left, x);
        b.top = std::min(b.top, y);
        b.right = std::max(b.right, x + 1);
        b.bottom = std::max(b.bottom, y + 1);
      }
  return b;
}

std::string Describe(const Box& b) {
  std::ostringstream s;
  s << "(" << b.left << "," << b.top << ")-(" << b.right << "," << b.bottom << ")";
  return s.str();
}

}  // namespace

CompareResult Compare(const Picture& reference, const Picture& candidate, const CompareOptions& options) {
  CompareResult result;
  std::ostringstream why;
  // Two pictures that could not be loaded are both 0 x 0; the test for an empty reference makes
  // them fail instead of agreeing about nothing.
  if (reference.width != candidate.width || reference.height != candidate.height || reference.rgb.empty()) {
    why << "sizes differ: " << reference.width << "x" << reference.height << " and " << candidate.width << "x"
        << candidate.height;
    result.why = why.str();
    return result;
  }
  const int w = reference.width, h = reference.height;
  Coverage ref = Cover(reference, options), cand = Cover(candidate, options);
  auto inRegion = [&](int x, int y, Region::Kind kind) {
    for (const Region& r : options.regions)
      if (r.kind == kind && r.box.Contains(x, y)) return true;
    return false;
  };
  // The rules below clear this and add to the reason without returning, so one run reports each
  // kind of disagreement.
  bool same = true;

  // Box-only regions: the boxes of what is drawn agree.
  for (const Region& r : options.regions) {
    if (r.kind != Region::kBoxOnly) continue;
    const Box a = InkBox(ref.covered, w, r.box), b = InkBox(cand.covered, w, r.box);
    const bool emptyA = a.left >= a.right, emptyB = b.left >= b.right;
    if (emptyA || emptyB) {
      if (emptyA != emptyB) {
        same = false;
        why << "region " << Describe(r.box) << ": drawn in only one picture; ";
      }
      continue;
    }
    // The allowance grows with the reference's box: at a tolerance of 0.25 a box 100 wide may move
    // 25 pixels a side, while one 8 wide would get 2 and is raised to the slack of 4.
    const int sx = std::max(options.boxSlack, int(options.boxTolerance * (a.right - a.left)));
    const int sy = std::max(options.boxSlack, int(options.boxTolerance * (a.bottom - a.top)));
    if (std::abs(a.left - b.left) > sx || std::abs(a.right - b.right) > sx || std::abs(a.top - b.top) > sy ||
        std::abs(a.bottom - b.bottom) > sy) {
      same = false;
      why << "region " << Describe(r.box) << ": boxes " << Describe(a) << " and " << Describe(b) << "; ";
    }
  }

  // Everything else: coverage.  A pixel covered in one picture only must lie
  // within the slack of an edge of both pictures.
  const Mask nearRef = NearEdge(ref.covered, w, h, options.edgeSlack);
  const Mask nearCand = NearEdge(cand.covered, w, h, options.edgeSlack);
  // These masks mark the pixels to leave out of the area and colour checks, not the inner ones.
  // They reach one pixel further than the near masks: at slack 2, 4 pixels on each side of an edge
  // instead of 3.
  const Mask innerRef = NearEdge(ref.covered, w, h, options.edgeSlack + 1);
  const Mask innerCand = NearEdge(cand.covered, w, h, options.edgeSlack + 1);
  long inner = 0;
  int firstX = -1, firstY = -1, colourX = -1, colourY = -1;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      if (inRegion(x, y, Region::kBoxOnly)) continue;
      const size_t i = size_t(y) * size_t(w) + size_t(x);
      // Areas are those of the shapes' insides: the pixels near an edge
      // are the edge rule's, where renderers may differ by their rules
      // for partly covered pixels.
      if (!innerRef[i] && !innerCand[i]) {
        result.referenceArea += ref.covered[i];
        result.candidateArea += cand.covered[i];
      }
      if (ref.covered[i] != cand.covered[i]) {
        // The edge must be near in both pictures. A thin line missing from one of them has no edge
        // there, so its pixels count as far although they lie on an edge of the other. A single
        // far pixel fails the comparison.
        if (!(nearRef[i] && nearCand[i])) {
          if (firstX < 0) firstX = x, firstY = y;
          ++result.farDifferences;
        }
        continue;
      }
      // Colours of shapes, away from every edge.
      if (ref.covered[i] && !innerRef[i] && !innerCand[i] && !inRegion(x, y, Region::kNoColour)) {
        // Coverage is equal at this point, so both pictures have ink here and their colours can be
        // compared.
        ++inner;
        if (ColourDistance(reference.rgb[i], candidate.rgb[i]) > options.colourTolerance) {
          if (colourX < 0) colourX = x, colourY = y;
          ++result.colourDifferences;
        }
      }
    }
  if (result.farDifferences > 0) {
    same = false;
    why << result.farDifferences << " pixels covered in one picture only, away from the edges (first at (" << firstX
        << "," << firstY << ")); ";
  }
  const long larger = std::max(result.referenceArea, result.candidateArea);
  // The share is taken of the larger area: at 0.02, areas of 1000 and 985 agree, 1000 and 975 do
  // not.
  if (larger > 0 && double(std::abs(result.referenceArea - result.candidateArea)) > options.areaTolerance * double(larger)) {
    same = false;
    why << "covered areas " << result.referenceArea << " and " << result.candidateArea << "; ";
  }
  // The budget is a share of the inner pixels compared: with 500 of them and 0.02, 10 may differ
  // and 11 fail.
  if (inner > 0 && double(result.colourDifferences) > options.colourBudget * double(inner)) {
    same = false;
    why << result.colourDifferences << " of " << inner << " inner pixels differ in colour (first at (" << colourX << ","
        << colourY << ")); ";
  }
  result.same = same;
  result.why = why.str();
  return result;
}

// The regions of the options are not applied, so differences that Compare forgives still show up
// here. Pictures of unequal size give an empty picture.
Picture CoverageDifference(const Picture& reference, const Picture& candidate, const CompareOptions& options) {
  Picture out;
  if (reference.width != candidate.width || reference.height != candidate.height) return out;
  const Coverage a = Cover(reference, options), b = Cover(candidate, options);
  out = reference;
  for (size_t i = 0; i < out.rgb.size(); ++i)
    out.rgb[i] = a.covered[i] ? (b.covered[i] ? 0xD0D0D0 : 0xFF0000) : (b.covered[i] ? 0x0000FF : 0xFFFFFF);
  return out;
}

}  // namespace refpicture
