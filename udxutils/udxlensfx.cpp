// Fish-eye and wireframe lens filters.
#include "udxutils/udxlensfx.h"

#include <cmath>
#include <new>

#include "suite/runtime/geometry.h"
#include "suite/runtime/xform.h"
#include "udxutils/udxclip.h"
#include "udxutils/udxgeom.h"
#include "udxutils/udxnodes.h"
#include "udxutils/udxrecords.h"

namespace {

// The top two bits of a type byte give the kind of point, and the bits below them hold flags such
// as closed. Code that changes the kind must carry the flags over.
constexpr BYTE kKind = 0xC0;
constexpr BYTE kLine = 0x40;
constexpr BYTE kCurveEnd = 0x80;
constexpr BYTE kClosed = 0x08;

// Rounds halves away from zero, 2.5 to 3 and -2.5 to -3, so offsets on opposite sides of the
// centre are treated alike.
LONG RoundAway(double v) { return static_cast<LONG>(v < 0 ? std::ceil(v - 0.5) : std::floor(v + 0.5)); }

}  // namespace

// Moves points in place along the ray from the lens centre: the distance changes and the angle is
// kept. A positive rate pushes points towards the circle, a negative one pulls them towards the
// centre. A rate of 0 or a radius not above 0 leaves them as they are.
void UdxFishEyeGeometry(const UdxFishEyeParams* lens, POINT* points, int32_t count) {
  if (!lens || !points || lens->rate == 0 || lens->radius <= 0) return;
  const double R = lens->radius;
  for (int32_t i = 0; i < count; ++i) {
    double dx = double(points[i].x) - lens->centreX, dy = double(points[i].y) - lens->centreY;
    // The centre has no direction to move in and stays put.
    if (dx == 0 && dy == 0) continue;
    double r = std::trunc(std::hypot(dx, dy));
    // Points on or outside the circle are not touched at all.
    if (R - r < 1) continue;
    // The angle is held in whole thousandths of a radian, so 45 degrees becomes 785.
    double a = std::trunc(std::atan2(dy, dx) * 1000.0);
    // A rate of 100 is one full pass. At 250, s is 2.5 and the loop runs with f as 1, 1 and 0.5,
    // each pass working on the distance left by the one before.
    double s = lens->rate * 0.01;
    if (s > 0) {
      for (; s > 0; s -= 1) {
        double f = std::min(s, 1.0);
        if (R - r < 1) break;
        // The sine curve lifts the relative distance, and f blends between the old and the new
        // value. With R 100, r 50 and f 1, g is 0.5 and m is 0.707, so r becomes 70.
        double g = r / R, m = g + (std::sin(g * 1.5707963267948966) - g) * f;
        r = std::trunc(std::min(m, 1.0) * R);
      }
    } else {
      for (; s < 0; s += 1) {
        double f = std::min(-s, 1.0);
        if (R - r < 1) break;
        // The inverse of the sine curve, with 2/pi as the factor. With R 100, r 70 and f 1, m is
        // 0.494 and r becomes 49. Truncation keeps it from giving back exactly 50. The check above
        // keeps g below 1, within the range of asin.
        double g = r / R, m = g + (std::asin(g) * 0.6366197723675814 - g) * f;
        r = std::trunc(std::max(m, 0.0) * R);
      }
    }
    double t = a * 0.001;
    // The offset from the centre is rounded before the centre is added, so the result does not
    // depend on where the lens lies.
    points[i].x = RoundAway(r * std::cos(t)) + lens->centreX;
    points[i].y = RoundAway(r * std::sin(t)) + lens->centreY;
  }
}

// Adds points where the path crosses the circle. The geometry step moves inside points only, so
// without a point on the circle a line passing through would bend outside the lens as well. Works
// in place, and both arrays must stay the same length.
void UdxCutAtCircle(int32_t cx, int32_t cy, int32_t radius, std::vector<POINT>* points, std::vector<BYTE>* types) {
  const RECT box = {cx - radius, cy + radius, cx + radius, cy - radius};
  // A cheap box test that sorts out segments far from the circle. A hit does not yet mean a
  // crossing. For curves it takes the control points too, whose box encloses the whole curve.
  auto meets = [&](const POINT* p, int n) {
    RECT b;
    XfBoundPoints(p, n, &b);
    b.left -= 1;
    b.bottom -= 1;
    return b.left <= box.right && b.right >= box.left && b.bottom <= box.top && b.top >= box.bottom;
  };
  const double R = radius;
  std::vector<POINT>& pts = *points;
  std::vector<BYTE>& tys = *types;
  for (size_t i = 1; i < pts.size(); ++i) {
    BYTE kind = tys[i] & kKind;
    if (kind == kCurveEnd && i >= 3 && meets(&pts[i - 3], 4)) {
      // The curve becomes eight lines, the last keeping the end's flags.
      POINT curve[4] = {pts[i - 3], pts[i - 2], pts[i - 1], pts[i]};
      POINT line[9];
      if (GeoBezierToPoints(curve, line, 8) != 8) continue;
      BYTE endFlags = tys[i];
      // The start point at i - 3 stays, and the two control points and the end are replaced.
      // line[0] equals that start point, so the insert begins at line + 1. A path of one curve
      // grows from 4 to 9 points.
      size_t at = i - 2;
      pts.erase(pts.begin() + at, pts.begin() + i + 1);
      tys.erase(tys.begin() + at, tys.begin() + i + 1);
      pts.insert(pts.begin() + at, line + 1, line + 9);
      // The closed flag is taken off the first seven lines, as it would otherwise close the figure
      // in the middle of the curve.
      std::vector<BYTE> t(8, BYTE((endFlags & ~kKind & ~kClosed) | kLine));
      t[7] = BYTE((endFlags & ~kKind) | kLine);
      tys.insert(tys.begin() + at, t.begin(), t.end());
      // The loop's increment brings i to the first new line. at is at least 1, so the subtraction
      // cannot wrap.
      i = at - 1;  // visit the new lines
      continue;
    }
    if (kind != kLine || !meets(&pts[i - 1], 2)) continue;
    // Copies again, since inserting the cuts may move the vector's storage.
    POINT a = pts[i - 1], b = pts[i];
    std::vector<POINT> cuts;
    double x0 = double(a.x) - cx, y0 = double(a.y) - cy, x1 = double(b.x) - cx, y1 = double(b.y) - cy;
    // A vertical line has no slope, so its crossings come from Pythagoras. With the centre at 0, R
    // 5 and x 3, h is 4 and the cuts lie at y -4 and 4, sorted in the direction of travel.
    if (a.x == b.x) {
      if (std::fabs(x0) < R) {
        double h = std::trunc(std::sqrt(R * R - x0 * x0));
        double ys[2] = {y0 < y1 ? -h : h, y0 < y1 ? h : -h};
        for (double y : ys)
          if (y > std::min(y0, y1) && y < std::max(y0, y1)) cuts.push_back({a.x, static_cast<LONG>(y + cy)});
      }
    } else {
      // Puts the line y = w * x + A into the circle's equation and solves the quadratic for x.
      // From (-10, 3) to (10, 3) with R 5, w is 0, A is 3 and disc is 64, giving cuts at x -4 and
      // 4. A negative disc means the line misses the circle.
      double w = (y1 - y0) / (x1 - x0), A = y0 - x0 * w, B = w * w + 1, D = 2 * w * A;
      double disc = D * D - 4 * B * (A * A - R * R);
      if (disc >= 0) {
        double q = std::sqrt(disc);
        double xa = (-q - D) / (2 * B), xb = (q - D) / (2 * B);
        // The cuts must follow the line's direction, or the path would run back on itself.
        double xs[2] = {x0 < x1 ? xa : xb, x0 < x1 ? xb : xa};
        for (double x : xs)
          if (x > std::min(x0, x1) && x < std::max(x0, x1))
            cuts.push_back({static_cast<LONG>(std::trunc(x)) + cx, static_cast<LONG>(std::trunc(w * x + A)) + cy});
      }
    }
    if (cuts.empty()) continue;
    // The cuts go in before the line's end, which keeps its own flags, and i then moves on to that
    // end so the pieces are not cut again.
    pts.insert(pts.begin() + i, cuts.begin(), cuts.end());
    tys.insert(tys.begin() + i, cuts.size(), kLine);
    i += cuts.size();
  }
}

// Cuts the path at the circle, turns its lines into curves and then moves the points. Both
// preparations are needed: a straight line between two points on the circle would not change at
// all, while the control points of a curve lie inside and move, which bends it. A negative count
// is treated as 0.
void UdxFishEyePath(const UdxFishEyeParams* lens, const POINT* points, const BYTE* types, int32_t count,
                    std::vector<POINT>* outPoints, std::vector<BYTE>* outTypes) {
  std::vector<POINT> p(points, points + std::max(count, 0));
  std::vector<BYTE> t(types, types + std::max(count, 0));
  UdxCutAtCircle(lens->centreX, lens->centreY, lens->radius, &p, &t);
  // The work arrays grow with the path: every line may become a curve.
  int32_t n = static_cast<int32_t>(p.size());
  int32_t capacity = UdxCurvePointCount(p.data(), t.data(), n);
  outPoints->assign(capacity, POINT{});
  outTypes->assign(capacity, 0);
  int32_t made = UdxLinesToCurves(p.data(), t.data(), n, outPoints->data(), outTypes->data(), capacity);
  // Drops the part of the work arrays that was not filled, so both match the points really made.
  outPoints->resize(made);
  outTypes->resize(made);
  UdxFishEyeGeometry(lens, outPoints->data(), made);
}

UdxFishEyeFilter::UdxFishEyeFilter(UdxDeviceHandle* owner, UdxDevice* next, const UdxFishEyeParams& lens,
                                   int32_t key)
    : UdxFilter(owner, next), lens_(lens), key_(key) {}

int32_t UdxFishEyeFilter::DrawPath(const UdxStyle* style, int32_t count, const POINT* points, const BYTE* types,
                                   const RECT* bounds, RECT* extent) {
  if (!active_ || count <= 0 || !points || !types) return next_->DrawPath(style, count, points, types, bounds, extent);
  RECT newBounds{};
  const RECT* b = bounds;
  if (bounds) {
    // The sum is made in 64 bits because two large edges could overflow 32.
    LONG mx = static_cast<LONG>((int64_t(bounds->left) + bounds->right) / 2);
    LONG my = static_cast<LONG>((int64_t(bounds->top) + bounds->bottom) / 2);
    // Corners alone are not enough. With the centre at 0, R 100, rate 100 and edges at 80, the
    // corners lie outside the circle and stay, but the middle of the right side moves from 80 to
    // 95, so the bounds must grow.
    POINT frame[8] = {{bounds->left, bounds->top},    {mx, bounds->top},    {bounds->right, bounds->top},
                      {bounds->right, my},            {bounds->right, bounds->bottom}, {mx, bounds->bottom},
                      {bounds->left, bounds->bottom}, {bounds->left, my}};
    UdxFishEyeGeometry(&lens_, frame, 8);
    XfBoundPoints(frame, 8, &newBounds);
    b = &newBounds;
  }
  std::vector<POINT> p;
  std::vector<BYTE> t;
  UdxFishEyePath(&lens_, points, types, count, &p, &t);
  return next_->DrawPath(style, static_cast<int32_t>(p.size()), p.data(), t.data(), b, extent);
}

int32_t UdxFishEyeFilter::BeginTextGroup(const UdxStyle* style, const XfMatrix* transform, const RECT* bounds) {
  if (!active_) return next_->BeginTextGroup(style, transform, bounds);
  // While active, the filter keeps the group to itself and the next device does not hear of it.
  // The later text calls test inGroup_ and not active_, so a group ends where it began even if
  // ReleaseObject switches the filter off in between.
  text_.BeginGroup(style, transform, bounds);
  inGroup_ = 1;
  return 0;
}

int32_t UdxFishEyeFilter::SetCharStyle(const UdxStyle* style, int32_t face, uint32_t styleWord, int32_t size,
                                       int32_t angle) {
  if (!inGroup_) return next_->SetCharStyle(style, face, styleWord, size, angle);
  text_.SetSettings(face, styleWord, size, angle);
  text_.SelectFont(next_);
  return 0;
}

int32_t UdxFishEyeFilter::DrawChar(uint32_t code, const POINT* position) {
  if (!inGroup_) return next_->DrawChar(code, position);
  uint16_t c = static_cast<uint16_t>(code);
  // A single character is handled as a run of one.
  return DrawChars(1, &c, position);
}

int32_t UdxFishEyeFilter::DrawChars(int32_t count, const uint16_t* codes, const POINT* positions) {
  if (!inGroup_) return next_->DrawChars(count, codes, positions);
  return text_.Draw(this, next_, count, codes, positions);
}

int32_t UdxFishEyeFilter::DrawWideText(const UdxStyle* style, int32_t face, uint32_t styleWord, int32_t size,
                                       int32_t angle, const XfMatrix* transform, const POINT* positions,
                                       const uint16_t* codes, int32_t count, const RECT* bounds) {
  // Inside a group the call goes on to the next device. Otherwise it is broken up into calls on
  // this same filter.
  if (!active_ || inGroup_)
    return next_->DrawWideText(style, face, styleWord, size, angle, transform, positions, codes, count, bounds);
  return UdxDrawWideTextAsCalls(this, style, face, styleWord, size, angle, transform, positions, codes, count,
                                bounds);
}

int32_t UdxFishEyeFilter::EndTextGroup() {
  if (!inGroup_) return next_->EndTextGroup();
  // The next device saw no start of this group, so it gets no end either.
  text_.ReleaseFont();
  inGroup_ = 0;
  return 0;
}

int32_t UdxFishEyeFilter::DrawRectangle(const UdxStyle* style, int32_t cx, int32_t cy, int32_t width, int32_t height,
                                        int32_t radius, int32_t rotation, const RECT* bounds, RECT* extent) {
  if (!active_) return next_->DrawRectangle(style, cx, cy, width, height, radius, rotation, bounds, extent);
  // A bent rectangle can no longer be given by centre, size and rotation, so it goes through this
  // filter's DrawPath.
  return UdxDrawRectangleAsPath(this, style, cx, cy, width, height, radius, rotation, bounds, extent);
}

int32_t UdxFishEyeFilter::DrawEllipse(const UdxStyle* style, int32_t cx, int32_t cy, int32_t width, int32_t height,
                                      int32_t startAngle, int32_t endAngle, int32_t pie, int32_t rotation,
                                      const RECT* bounds, RECT* extent) {
  if (!active_)
    return next_->DrawEllipse(style, cx, cy, width, height, startAngle, endAngle, pie, rotation, bounds, extent);
  return UdxDrawEllipseAsPath(this, style, cx, cy, width, height, startAngle, endAngle, pie, rotation, bounds,
                              extent);
}

// Clips are bent like the drawing, or they would cut the bent objects in the wrong place. Regions
// that are not paths, or are empty, pass on unchanged.
int32_t UdxFishEyeFilter::AddClipRegion(const UdxClipRegion* region, int32_t mode, int32_t allowEmulation) {
  if (!active_ || !region || region->kind != UDX_CLIP_PATH || region->count <= 0)
    return next_->AddClipRegion(region, mode, allowEmulation);
  std::vector<POINT> p;
  std::vector<BYTE> t;
  UdxFishEyePath(&lens_, region->points, region->types, region->count, &p, &t);
  UdxClipRegion shape = UdxPathRegion(static_cast<int32_t>(p.size()), p.data(), t.data());
  // A copy owns its arrays, as every region passed down the chain does.
  UdxClipRegion copy;
  if (!UdxClipRegionCopy(&shape, &copy, 0)) return UDX_E_NO_MEMORY;
  int32_t r = next_->AddClipRegion(&copy, mode, allowEmulation);
  // The copy is freed whether or not the next device accepted it.
  UdxClipRegionFree(&copy);
  return r;
}

int32_t UdxFishEyeFilter::QueryCapability(int32_t capability, const void* argument) {
  // Declining these holds even after the filter is switched off, since active_ plays no part in
  // the answer.
  if (capability == UDX_CAP_TRANSFORMED_TEXT || capability == UDX_CAP_OUTLINES || capability == UDX_CAP_TEXT_FILLS ||
      capability == UDX_CAP_GLYPH_RUNS)
    return 0;
  return next_->QueryCapability(capability, argument);
}

void UdxFishEyeFilter::ReleaseObject(uintptr_t object) {
  // Switches the filter off when drawing reaches its own lens. Nothing here switches it on again.
  // The call is passed on in any case, because other filters further down may have the same key.
  if (object == static_cast<uintptr_t>(static_cast<uint32_t>(key_))) active_ = 0;
  next_->ReleaseObject(object);
}

int32_t UdxFishEyeFilter::InheritState(UdxDevice* device) {
  // The filters below go first, and each copy is put directly after the device. Of two active
  // filters A and B, B is inserted first and A then lands in front of it, so the order is kept. A
  // filter already switched off leaves no copy.
  int32_t r = next_->InheritState(device);
  if (r != 0 || !active_ || !device) return r;
  auto* copy = new (std::nothrow) UdxFishEyeFilter(nullptr, nullptr, lens_, key_);
  if (!copy) return UDX_E_NO_MEMORY;
  device->InsertAfter(copy);
  return 0;
}

UdxWireframeFilter::UdxWireframeFilter(UdxDeviceHandle* owner, UdxDevice* next, const UdxWireframeParams& data,
                                       int32_t key)
    : UdxFilter(owner, next), data_(data), key_(key) {
  // Mode 2 replaces the object's outline or fill with the lens's own, built once here and then
  // shared by the styles Replace returns.
  if (data_.outlineMode == 2) {
    lensOutline_.flags = OUTLINE_SOLID;
    lensOutline_.width = 1;
    lensOutline_.colour = data_.outlineColour;
  }
  if (data_.fillMode == 2) UdxUniformFill(&lensFill_, &data_.fillColour);
}

// Returns the style as the lens shows it: mode 1 removes a fill or outline, mode 2 swaps it, and
// other modes leave it. An object without a fill or outline does not gain one. The result points
// to copy_, which the next call overwrites, so it must not be kept.
const UdxStyle* UdxWireframeFilter::Replace(const UdxStyle* style) {
  if (!style) return style;
  copy_ = *style;
  if (style->fill && FillType(style->fill) != FILL_NONE) {
    if (data_.fillMode == 1) copy_.fill = nullptr;
    else if (data_.fillMode == 2) copy_.fill = &lensFill_;
  }
  if (style->outline && (style->outline->flags & 7) != OUTLINE_NONE) {
    if (data_.outlineMode == 1) copy_.outline = nullptr;
    else if (data_.outlineMode == 2) copy_.outline = &lensOutline_;
  }
  return &copy_;
}

int32_t UdxWireframeFilter::BeginTextGroup(const UdxStyle* style, const XfMatrix* transform, const RECT* bounds) {
  return next_->BeginTextGroup(active_ ? Replace(style) : style, transform, bounds);
}
int32_t UdxWireframeFilter::SetCharStyle(const UdxStyle* style, int32_t face, uint32_t styleWord, int32_t size,
                                         int32_t angle) {
  return next_->SetCharStyle(active_ ? Replace(style) : style, face, styleWord, size, angle);
}
int32_t UdxWireframeFilter::DrawWideText(const UdxStyle* style, int32_t face, uint32_t styleWord, int32_t size,
                                         int32_t angle, const XfMatrix* transform, const POINT* positions,
                                         const uint16_t* codes, int32_t count, const RECT* bounds) {
  return next_->DrawWideText(active_ ? Replace(style) : style, face, styleWord, size, angle, transform, positions,
                             codes, count, bounds);
}
int32_t UdxWireframeFilter::DrawPath(const UdxStyle* style, int32_t count, const POINT* points, const BYTE* types,
                                     const RECT* bounds, RECT* extent) {
  return next_->DrawPath(active_ ? Replace(style) : style, count, points, types, bounds, extent);
}
int32_t UdxWireframeFilter::DrawBitmap(const UdxStyle* style, ImageObject* image, int32_t kind, const RECT* imageRect,
                                       const XfMatrix* transform, const RECT* crop, int32_t render, int32_t extra) {
  if (!active_ || !imageRect)
    return next_->DrawBitmap(style, image, kind, imageRect, transform, crop, render, extra);
  POINT p[5];
  BYTE t[5];
  RECT b;
  // The image itself is not drawn. Its frame, or that of the crop if there is one, goes on as a
  // five-point path in the replaced style.
  UdxRectToFramePath(crop ? crop : imageRect, transform, p, t, &b);
  return next_->DrawPath(Replace(style), 5, p, t, &b, nullptr);
}
int32_t UdxWireframeFilter::DrawRectangle(const UdxStyle* style, int32_t cx, int32_t cy, int32_t width,
                                          int32_t height, int32_t radius, int32_t rotation, const RECT* bounds,
                                          RECT* extent) {
  // The shape stays a rectangle here, as this lens changes the style and not the geometry.
  return next_->DrawRectangle(active_ ? Replace(style) : style, cx, cy, width, height, radius, rotation, bounds,
                              extent);
}
int32_t UdxWireframeFilter::DrawEllipse(const UdxStyle* style, int32_t cx, int32_t cy, int32_t width, int32_t height,
                                        int32_t startAngle, int32_t endAngle, int32_t pie, int32_t rotation,
                                        const RECT* bounds, RECT* extent) {
  return next_->DrawEllipse(active_ ? Replace(style) : style, cx, cy, width, height, startAngle, endAngle, pie,
                            rotation, bounds, extent);
}
void UdxWireframeFilter::ReleaseObject(uintptr_t object) {
  if (object == static_cast<uintptr_t>(static_cast<uint32_t>(key_))) active_ = 0;
  next_->ReleaseObject(object);
}
int32_t UdxWireframeFilter::InheritState(UdxDevice* device) {
  int32_t r = next_->InheritState(device);
  if (r != 0 || !active_ || !device) return r;
  // The copy is built from data_, so it makes its own outline and fill and does not point into
  // this filter.
  auto* copy = new (std::nothrow) UdxWireframeFilter(nullptr, nullptr, data_, key_);
  if (!copy) return UDX_E_NO_MEMORY;
  device->InsertAfter(copy);
  return 0;
}
