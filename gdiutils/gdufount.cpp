// Band generation for the four fountain kinds.
#include "gdiutils/gdufount.h"

#include <climits>
#include <cmath>
#include <vector>

#include "color/clrfount.h"
#include "gdiutils/gduband.h"
#include "gdiutils/gduclip.h"
#include "gdiutils/gduring.h"
#include "suite/runtime/xform.h"

namespace {

// Cuts a path into colour bands and hands them to a callback in order. A generator sets up a
// Fountain, whose Begin checks the arguments, fetches the step colours through g_source and works
// out box and centre; -1 lets the generator go on, and another answer is returned as it is. The
// generator then steps from boundary to boundary, keeping the last one as the start of the next
// band, and sends the pieces through Band until the callback answers 0. The destructor frees the
// colour block on early returns too.
BOOL LibraryColours(const FillRecord* fill, int defaultSteps, HmHandle* out) {
  FountainStop stops[kFountainMaxColours];
  int n = FountainColourCount(fill);
  for (int i = 0; i < n; ++i) {
    // An entry is a colour record followed by a 16-bit position; entry 2 starts at 52 + 16 x 2 =
    // 84.
    const uint8_t* e = fill->bytes + FOUNT_OFF_COLOURS + FOUNT_COLOUR_ENTRY * i;
    ClrRecordLoad(&stops[i].colour, e);
    stops[i].position = static_cast<int16_t>(GduGetU16(e + kColourRecordBytes));
  }
  FountainFill f;
  f.steps = static_cast<int16_t>(FillGetI16(fill, FOUNT_OFF_STEPS));
  f.blend = static_cast<int16_t>(FillGetI16(fill, FOUNT_OFF_BLEND));
  f.midFlag = static_cast<int16_t>(FillGetI16(fill, FOUNT_OFF_BLENDOPTION));
  f.midPoint = static_cast<int16_t>(FillGetI16(fill, FOUNT_OFF_MIDPOINT));
  f.stopCount = static_cast<int16_t>(n);
  f.stops = stops;
  *out = 0;
  ClrFountainSteps(0, &f, defaultSteps, out);
  // Success is judged by the handle alone, which is why it is cleared before the call.
  return *out != 0;
}

// Shared by the four generators and never null, as the setter puts the default back for a null
// source.
GduFountainColourSource g_source = LibraryColours;

// What every generator does first: checks, the step count and the colours.
struct Fountain {
  // The generators fill the first six members by position in a brace list, so their order must not
  // change.
  const PathPoint* points;
  const BYTE* types;
  int count;
  const FillRecord* fill;
  GduBandCallback callback;
  uintptr_t user;
  int steps = 0;
  HmHandle colourBlock = 0;
  const uint32_t* colours = nullptr;
  RECT box{};
  int64_t cx = 0, cy = 0, ocx = 0, ocy = 0, w = 0, h = 0;

  ~Fountain() {
    if (colourBlock) HmFree(colourBlock);
  }

  // -1 to go on, else the generator's answer.
  int Begin(int kind, int maxCount, const RECT* b, int defaultSteps) {
    if (!fill || FillType(fill) != FILL_FOUNTAIN || FillGetI16(fill, FOUNT_OFF_SUBTYPE) != kind) return 0;
    // A maxCount of 0 means no upper limit and also lets an empty path through, as the ring kinds
    // need; otherwise at least one node is required.
    if (count < 0 || (maxCount && (count < 1 || count > maxCount))) return 0;
    if (count > 0 && (!points || !types)) return 0;
    if (!callback) return 0;
    steps = FillGetI16(fill, FOUNT_OFF_STEPS);
    if (steps == 0) steps = defaultSteps;
    // A stored count of -3 ends here with 1: no bands to send counts as success.
    if (steps < 1) return 1;
    if (!g_source(fill, defaultSteps, &colourBlock) || !colourBlock) {
      // No colours to read: stop before any band.
      colourBlock = 0;
      return 0;
    }
    colours = static_cast<const uint32_t*>(HmLock(colourBlock, 2));
    // Band indexes the colours without a check, so the block must hold 4 bytes per step; 50 steps
    // need 200.
    if (!colours || HmGetSize(colourBlock) < static_cast<DWORD>(steps) * 4) return 0;
    if (b) box = *b;
    else XfBoundPoints(points, count, &box);
    // The sums and differences are taken in 64 bits because box edges near the 32-bit limits would
    // overflow.
    cx = (static_cast<int64_t>(box.left) + box.right) / 2;
    cy = (static_cast<int64_t>(box.top) + box.bottom) / 2;
    w = static_cast<int64_t>(box.right) - box.left;
    h = static_cast<int64_t>(box.top) - box.bottom;
    // The centre offsets are percentages of the box: a width of 2000 with an offset of 25 moves
    // the centre 500 to the right.
    ocx = cx + static_cast<int64_t>(std::trunc(double(w) * FillGetI32(fill, FOUNT_OFF_CENTREX) * 0.01));
    ocy = cy + static_cast<int64_t>(std::trunc(double(h) * FillGetI32(fill, FOUNT_OFF_CENTREY) * 0.01));
    return -1;
  }
  bool Band(const PathPoint* p, const BYTE* t, int n, int colourIndex) {
    return callback(p, t, n, colours[colourIndex], user) != 0;
  }
  // The closed subpaths as one band in colour 0.
  int Whole() {
    std::vector<PathPoint> p;
    std::vector<BYTE> t;
    int st[1], en[1];
    for (int i = 0; i < count;) {
      // Nodes before the first move belong to no subpath and are passed over.
      if (!PathIsMove(types[i])) { ++i; continue; }
      int s = i, e = i;
      while (e + 1 < count && !PathIsMove(types[e + 1])) ++e;
      i = e + 1;
      if (GduClosedSubpaths(points + s, types + s, e - s + 1, st, en, 1) == 1) {
        p.insert(p.end(), points + s, points + e + 1);
        t.insert(t.end(), types + s, types + e + 1);
      }
    }
    // With no closed subpath the callback still gets one band, of 0 nodes.
    return Band(p.data(), t.data(), static_cast<int>(p.size()), 0) ? 1 : 0;
  }
};

LONG Clamp(int64_t v) { return v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : static_cast<LONG>(v); }

}  // namespace

void GduSetFountainColourSource(GduFountainColourSource source) { g_source = source ? source : LibraryColours; }

int GduFountainLinear(const PathPoint* points, const BYTE* types, int count, const RECT* b, int defaultSteps,
                      const FillRecord* fill, GduBandCallback callback, uintptr_t user) {
  Fountain f{points, types, count, fill, callback, user};
  int r = f.Begin(FOUNTAIN_LINEAR, kGduClipMaxInput, b, defaultSteps);
  if (r >= 0) return r;
  // Turn the path so that the shading runs upwards.
  XfMatrix m;
  XfSetIdentity(&m);
  XfRotateAbout(&m, 90000000 - FillGetI32(fill, FOUNT_OFF_ANGLE), Clamp(f.cx), Clamp(f.cy));
  // The turned copy serves to find and link the crossings; the pieces are built from the original
  // points, so they need no turning back.
  std::vector<PathPoint> turned(points, points + count);
  XfTransformPoints(turned.data(), &m, count);
  PathPoint corners[4] = {{f.box.left, f.box.top}, {f.box.right, f.box.top}, {f.box.right, f.box.bottom},
                          {f.box.left, f.box.bottom}};
  XfTransformPoints(corners, &m, 4);
  RECT tb;
  XfBoundPoints(corners, 4, &tb);
  int64_t H = static_cast<int64_t>(tb.top) - tb.bottom;
  int64_t pad = static_cast<int64_t>(std::trunc(double(H) * FillGetI16(fill, FOUNT_OFF_EDGEPAD) * 0.01));
  // With H 1000, pad 100 and 4 steps, step is 200 and the boundaries lie 300, 500 and 700 above
  // the bottom. The padding thus falls to the first and last colours.
  int64_t step = (H - 2 * pad) / f.steps;
  int64_t first = tb.bottom + pad + step, last = tb.top - pad - step;
  std::vector<GduLineCrossing> low(kGduMaxCrossings), high(kGduMaxCrossings);
  std::vector<PathPoint> out(kGduClipNodes);
  std::vector<BYTE> outTypes(kGduClipNodes);
  int lowN = 0;
  // The first band has no lower edge and the last no upper one, so parts of the path outside the
  // box are still coloured.
  LONG lowY = INT32_MIN;
  for (int k = 0; k < f.steps; ++k) {
    LONG highY = INT32_MAX;
    int highN = 0;
    if (k < f.steps - 1) {
      // Two steps have a single boundary, and the general formula would divide by zero.
      int64_t y = f.steps == 2 ? first : first + (last - first) * k / (f.steps - 2);
      highY = Clamp(y);
      if (!GduFindLineCrossings(highY, turned.data(), types, count, high.data(), &highN)) return 0;
    }
    int inside[kGduMaxInside], insideN = 0, n = 0;
    GduLinkBandCrossings(turned.data(), types, count, low.data(), lowN, lowY, high.data(), highN, highY, inside,
                         &insideN);
    if (!GduBuildBandPiece(points, types, count, low.data(), lowN, high.data(), highN, inside, insideN, out.data(),
                           outTypes.data(), &n))
      return 0;
    if (!f.Band(out.data(), outTypes.data(), n, k)) return 0;
    // The upper edge becomes the next band's lower edge.
    for (int i = 0; i < highN; ++i) low[i] = high[i];
    lowN = highN;
    // The flip covers lowN entries, so the new count must be set before it.
    GduFlipLineCrossings(low.data(), lowN);
    lowY = highY;
  }
  return 1;
}

namespace {

int Rings(int kind, const PathPoint* points, const BYTE* types, int count, const RECT* b, int defaultSteps,
          const FillRecord* fill, GduBandCallback callback, uintptr_t user) {
  Fountain f{points, types, count, fill, callback, user};
  int r = f.Begin(kind == GDU_RING_CIRCLE ? FOUNTAIN_RADIAL : FOUNTAIN_SQUARE, 0, b, defaultSteps);
  if (r >= 0) return r;
  // Half the box plus the centre's shift reaches the farthest corner: a 600 by 800 box with a
  // middle centre gives R = 500.
  double dx = double(f.w) / 2 + std::fabs(double(f.ocx - f.cx)), dy = double(f.h) / 2 + std::fabs(double(f.ocy - f.cy));
  int64_t R = static_cast<int64_t>(std::trunc(std::hypot(dx, dy)));
  int pad = FillGetI16(fill, FOUNT_OFF_EDGEPAD);
  int64_t R2 = kind == GDU_RING_CIRCLE ? R - (2 * pad * R) / 100
                                       : R - static_cast<int64_t>(std::trunc(double(pad) * double(R) * 0.02));
  XfMatrix turn;
  XfSetIdentity(&turn);
  XfRotateAbout(&turn, FillGetI32(fill, FOUNT_OFF_ANGLE), Clamp(f.ocx), Clamp(f.ocy));
  // A ring piece holds up to 4095 nodes.
  std::vector<PathPoint> out(kGduClipNodes);
  std::vector<BYTE> outTypes(kGduClipNodes);
  int64_t previous = INT32_MAX;
  for (int k = 0; k < f.steps; ++k) {
    // With R2 400 and 4 steps the inner radii are 300, 200, 100 and 0, so colour 0 is outermost.
    int64_t rk = (static_cast<int64_t>(f.steps) - 1 - k) * R2 / f.steps;
    // A pad above 50 makes R2 negative; the first band then takes the whole path and the later
    // ones go out empty.
    if (rk < 0) rk = 0;
    int n = 0;
    if (previous > 0 && count > 0) {
      if (!GduClipToRing(kind, points, types, count, Clamp(f.ocx), Clamp(f.ocy), Clamp(previous), Clamp(rk), &turn,
                         out.data(), outTypes.data(), &n))
        return 0;
    }
    if (!f.Band(out.data(), outTypes.data(), n, k)) return 0;
    previous = rk;
  }
  return 1;
}

}  // namespace

int GduFountainRadial(const PathPoint* points, const BYTE* types, int count, const RECT* b, int defaultSteps,
                      const FillRecord* fill, GduBandCallback callback, uintptr_t user) {
  return Rings(GDU_RING_CIRCLE, points, types, count, b, defaultSteps, fill, callback, user);
}

int GduFountainSquare(const PathPoint* points, const BYTE* types, int count, const RECT* b, int defaultSteps,
                      const FillRecord* fill, GduBandCallback callback, uintptr_t user) {
  return Rings(GDU_RING_SQUARE, points, types, count, b, defaultSteps, fill, callback, user);
}

int GduFountainConical(const PathPoint* points, const BYTE* types, int count, const RECT* b, int defaultSteps,
                       const FillRecord* fill, GduBandCallback callback, uintptr_t user) {
  Fountain f{points, types, count, fill, callback, user};
  int r = f.Begin(FOUNTAIN_CONICAL, 4095, b, defaultSteps);
  if (r >= 0) return r;
  // One step has no sectors to turn: the whole path in the start colour.
  if (f.steps == 1) return f.Whole();
  const int64_t angle = FillGetI32(fill, FOUNT_OFF_ANGLE);
  const double s = 180000000.0 / (f.steps - 1);
  const int64_t half = 180000000;
  // Starting half a sector early centres the first sector on the fill's angle. With 5 steps and
  // angle 0, s is 45 degrees and the first sector runs from -22.5 to 22.5.
  int64_t prev = angle - static_cast<int64_t>(std::trunc(s / 2 + 0.5));
  std::vector<PathPoint> out(kGduClipNodes);
  std::vector<BYTE> outTypes(kGduClipNodes);
  for (int j = 0; j < 2 * (f.steps - 1); ++j) {
    int64_t next = angle + static_cast<int64_t>(std::trunc((j + 0.5) * s + 0.5));
    int n = 0;
    // The half-lines point opposite to their angles.
    auto wrap = [](int64_t a) { return static_cast<LONG>(((a % 360000000) + 360000000) % 360000000); };
    // A failed clip skips this sector and goes on, unlike the linear and ring kinds, which return
    // 0.
    if (GduClipToSector(points, types, count, Clamp(f.ocx), Clamp(f.ocy), wrap(prev + half), wrap(next + half),
                        out.data(), outTypes.data(), &n)) {
      // Colours run up and back down: 5 steps give 0 1 2 3 4 3 2 1 over the 8 sectors, so the
      // first and last colours appear once.
      int colour = j < f.steps ? j : 2 * f.steps - 2 - j;
      if (!f.Band(out.data(), outTypes.data(), n, colour)) return 0;
    }
    prev = next;
  }
  return 1;
}
