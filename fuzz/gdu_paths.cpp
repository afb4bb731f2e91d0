// Arbitrary paths for every path geometry entry: subpath tests, closing,
// splitting, band, ring and sector clips, fountains, the weld operations,
// cleaning and combining.  Outputs are sized exactly to their stated room,
// so that any write past it is caught.
//
// Input: a control byte, then nodes of 9 bytes (x and y little-endian
// 32-bit, the node type), at most 200.
#include <cstdint>
#include <cstring>
#include <vector>

#include "gdiutils/gduband.h"
#include "gdiutils/gduclip.h"
#include "gdiutils/gducombine.h"
#include "gdiutils/gdufount.h"
#include "gdiutils/gdupath.h"
#include "gdiutils/gduring.h"
#include "gdiutils/gdudc.h"
#include "platform/gdi/wingdi.h"
#include "suite/runtime/surface.h"

namespace {

// Feeds one fuzz input to the path geometry calls and then to the renderer. The entry point
// decodes the bytes into a point array and a type array, and nearly every call reads those same
// two arrays, with the control byte picking modes, limits and the place where the path is cut into
// two groups. The small callbacks at the top take what the splitters, fountains and renderer
// produce and answer with success. The path is reversed in place near the end, so the drawing step
// works on the reversed nodes. That step sets up its services and its memory context once and
// keeps them for later inputs.
int32_t Piece(const PathPoint*, const BYTE*, int32_t, uintptr_t) { return 1; }
int32_t Band(const PathPoint*, const BYTE*, int32_t, uint32_t, uintptr_t) { return 1; }
// Gives a fountain its colour block, four bytes for each step. A step count outside 1 to 64 is
// taken as 64, so the block is never larger than 256 bytes.
BOOL Colours(const FillRecord*, int steps, HmHandle* out) {
  void* mem = nullptr;
  if (steps < 1 || steps > 64) steps = 64;
  return HmAllocLock(out, &mem, static_cast<DWORD>(steps) * 4);
}

// Each byte is widened to unsigned before its shift, because shifting a high byte by 24 in a plain
// int could overflow. FF FF FF FF therefore comes out as -1. Four bytes must be readable at p.
LONG Get32(const uint8_t* p) {
  return static_cast<LONG>(static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
                           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24));
}


// The path renderer on a 64 x 64 memory context: the input's bytes also
// make the fill and outline records, the blocks their bitmap and arrowhead
// handles name, and the contents a client fill draws (paths again).
BOOL Yes() { return 1; }
int YesInt() { return 1; }
// Draws a closed red-record square through a second GduDrawPath while the outer one is still
// running, so the renderer is entered again from within itself. The result is the low bit of the
// byte at user, so both answers occur across inputs, and user must point at one byte at least.
int32_t DrawContents(void* fill, uintptr_t surface, void* user) {
  UdxGdiParams nested;
  UdxGdiParamsInit(&nested, reinterpret_cast<DrawSurface*>(surface), nullptr);
  PathPoint square[5] = {{0, 0}, {50, 0}, {50, 50}, {0, 50}, {0, 0}};
  BYTE types[5] = {PATH_MOVE | PATH_CLOSED, PATH_LINE, PATH_LINE, PATH_LINE, PATH_LINE | PATH_CLOSED};
  FillRecord red;
  std::memset(&red, 0, sizeof red);
  FillSetI16(&red, FILL_OFF_TYPE, FILL_UNIFORM);
  GduDrawPath(&nested, 5, square, types, &red, nullptr, 0, nullptr, nullptr);
  return *static_cast<const uint8_t*>(user) & 1;
}
// Makes a block of the asked length from the input, starting at an offset and wrapping round: with
// 10 input bytes and offset 5 it takes bytes 5 to 9, then 0, 1 and so on. Zero length or a failed
// allocation gives 0, which callers test before freeing. The block is unlocked on return and
// belongs to the caller.
HmHandle Block(const uint8_t* data, size_t size, size_t at, size_t length) {
  HmHandle h = 0;
  void* mem = nullptr;
  if (!length || !HmAllocLock(&h, &mem, static_cast<DWORD>(length))) return 0;
  for (size_t i = 0; i < length && size; ++i) static_cast<uint8_t*>(mem)[i] = data[(at + i) % size];
  HmUnlock(h);
  return h;
}

void DrawOnDevice(const uint8_t* data, size_t size, const PathPoint* points, const BYTE* types, int count,
                  uint8_t control) {
  // Runs on the first call alone. The hooks must be in place before GduStartup, and they merely
  // report success. If startup fails, the result is kept and later inputs skip the drawing.
  static bool started = [] {
    GduServiceHooks hooks{};
    hooks.inkOpen = Yes;
    hooks.inkClose = Yes;
    hooks.bmpOpen = YesInt;
    hooks.bmpClose = YesInt;
    hooks.bmpInitList = YesInt;
    hooks.bmpFreeList = YesInt;
    hooks.fmStartup = Yes;
    hooks.fmShutdown = Yes;
    GduSetServiceHooks(&hooks);
    return GduStartup() == 1;
  }();
  if (!started) return;
  // Context, bitmap and surface are made once and reused, so pixels drawn by one input remain for
  // the next.
  static HDC dc = nullptr;
  static DrawSurface* surface = nullptr;
  if (!dc) {
    dc = CreateCompatibleDC(nullptr);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = 64;
    info.bmiHeader.biHeight = 64;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    void* bits = nullptr;
    SelectObject(dc, CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
    surface = SurfWrapDC(dc);
  }
  // The surface outlives the input, so its mapping is reset here before the new one is set. The
  // mode comes before the extents because, as in GDI, extents are free to change only in a mode
  // that allows it.
  SurfInitMapping(surface);
  SurfSetMapMode(surface, MM_ANISOTROPIC);
  // Bit 0x40 makes the window 100000 units wide instead of 100, so a unit covers 0.00064 pixel
  // instead of 0.64. Bit 0x20 turns the y axis over.
  SurfSetWindowExt(surface, control & 0x40 ? 100000 : 100, control & 0x20 ? -100 : 100, nullptr);
  SurfSetViewportExt(surface, 64, 64, nullptr);
  GduSetClippingMask(control & 0x10 ? 3 : 0);
  UdxGdiParams p;
  UdxGdiParamsInit(&p, surface, nullptr);
  p.polyFillMode = 1 + (control & 1);
  p.outlineDetail = (control >> 1) & 1;
  p.player.fillContents = DrawContents;
  p.player.context = const_cast<uint8_t*>(data);
  FillRecord fill;
  std::memset(&fill, 0, sizeof fill);
  // Spreads the input over the whole record in steps of 7. The type and the bitmap handle are
  // written afterwards, since this loop would overwrite them.
  for (size_t i = 0; i < sizeof fill.bytes && size; ++i) fill.bytes[i] = data[(i * 7 + 3) % size];
  FillSetI16(&fill, FILL_OFF_TYPE, control % 12);
  HmHandle bitmap = 0;
  // These two fill types keep a memory handle at offset 4, so a real block replaces the input
  // bytes there. Its length runs from 48 to 368 bytes, which lets it be too short or too long for
  // what its contents claim.
  if (control % 12 == FILL_MONOBITMAP1 || control % 12 == FILL_MONOBITMAP2) {
    bitmap = Block(data, size, 5, 48 + (control % 9) * 40);
    FillSetI32(&fill, 4, static_cast<int32_t>(bitmap));
  }
  uint8_t raw[kOutlineRecordBytes];
  for (size_t i = 0; i < sizeof raw; ++i) raw[i] = size ? data[(i * 5 + 1) % size] : 0;
  OutlineRecord outline;
  OutlineRecordLoad(&outline, raw);
  HmHandle arrow = Block(data, size, 11, 10 + (control % 5) * 13);
  // Both ends share one handle, replacing whatever the raw bytes held, so it is freed once after
  // the drawing.
  outline.startArrow = outline.endArrow = arrow;
  RECT reference{-50, 50, 50, -50};
  RECT bounds;
  GduDrawPath(&p, count, points, types, &fill, &outline, 0, control & 8 ? &reference : nullptr, &bounds);
  if (bitmap) HmFree(bitmap);
  if (arrow) HmFree(arrow);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const uint8_t control = data[0];
  // Trailing bytes that do not fill a node are dropped: 20 bytes give 19 / 9 = 2 nodes and one
  // byte unused.
  size_t n = (size - 1) / 9;
  if (n > 200) n = 200;
  std::vector<PathPoint> p(n);
  std::vector<BYTE> t(n);
  for (size_t i = 0; i < n; ++i) {
    const uint8_t* q = data + 1 + 9 * i;
    // The reduction done under bit 0x80 keeps the sign, so -250001 becomes -50001 and negative
    // coordinates stay in play.
    p[i] = {Get32(q), Get32(q + 4)};
    // Small coordinates most of the time, so that the geometry has work to do.
    if (control & 0x80) p[i] = {p[i].x % 100000, p[i].y % 100000};
    t[i] = q[8];
  }
  const int count = static_cast<int>(n);
  GduPathHasOpenSubpath(t.data(), count);
  GduPathHasClosedSubpath(t.data(), count);
  // Closing may add a point to a subpath, so the output gets one extra node for each move: 10
  // nodes with 3 moves give room for 13.
  int moves = 0;
  for (BYTE b : t) moves += PathIsMove(b);
  std::vector<PathPoint> closedP(n + static_cast<size_t>(moves));
  std::vector<BYTE> closedT(closedP.size());
  int closedN = 0;
  GduCloseOpenSubpaths(p.data(), t.data(), count, closedP.data(), closedT.data(), &closedN);
  GduSplitPath(p.data(), t.data(), count, (control & 15) + 1, nullptr, Piece, 0);

  std::vector<PathPoint> out(kGduClipNodes);
  std::vector<BYTE> outT(kGduClipNodes);
  int on = 0;
  // The lower limit stays below the upper one for every control byte: 0 gives -5000 to 0, and 200
  // gives 15000 to 60000.
  GduBand band = {static_cast<int32_t>(control) * 100 - 5000, static_cast<int32_t>(control) * 300, 1 + (control & 1)};
  // An input without nodes has count 0, and its vectors may give null pointers. This call and the
  // weld operations are skipped then, while the unguarded calls do receive the empty path.
  if (count > 0) GduClipToBand(p.data(), t.data(), count, out.data(), outT.data(), &on, &band);
  GduEnumFillPieces(p.data(), t.data(), count, 8 + (control & 31), Piece, 0);
  GduClipToSector(p.data(), t.data(), count, 0, 0, control * 1000000, control * 1000000 + 90000000, out.data(),
                  outT.data(), &on);
  PathPoint probe = {control * 10, control * 20};
  int inside = 0;
  GduPointInPath(p.data(), t.data(), count, &probe, &inside);
  GduPointInClosedSubpaths(p.data(), t.data(), count, &probe, &inside);

  // Weld operations over two groups.
  std::vector<PathPoint> weldOut(4000);
  std::vector<BYTE> weldT(4000);
  // The cut lies anywhere from 0 to count, so either group may be empty. With 4 nodes, control 7
  // cuts at 2 and control 4 leaves the second group empty.
  int split = count > 0 ? (control % (count + 1)) : 0;
  int bounds[4] = {0, split, count, 0};
  int wn = 0, ok = 0;
  if (count > 0) {
    GduClipPathFloat(p.data(), t.data(), count, bounds, control % 7, weldOut.data(), weldT.data(), 4000, &wn, &ok);
    // The first group is the clipping shape and the second is the path being clipped. Path, band
    // and corners are filled in whatever kind is chosen.
    GduClipShape shape = {};
    shape.kind = 1 + control % 3;
    shape.path = {p.data(), t.data(), split};
    shape.band = band;
    shape.x0 = -1000;
    shape.y0 = -2000;
    shape.x1 = control * 50;
    shape.y1 = control * 70;
    GduClipPathCallback(p.data() + split, t.data() + split, count - split, &shape, Piece, 0);
    std::vector<PathPoint> big(13000);
    std::vector<BYTE> bigT(13000);
    int changed = 0;
    GduClipPathFloatEx(p.data(), t.data(), count, big.data(), bigT.data(), 13000, &wn, 1, control & 1, &changed);
    // The first group is copied because the combining call takes it as a writable buffer with its
    // own count and room. The copy has room for count + 16 nodes, and p and t stay as they are for
    // the calls that follow.
    std::vector<PathPoint> a(p.begin(), p.begin() + split);
    std::vector<BYTE> at(t.begin(), t.begin() + split);
    a.resize(static_cast<size_t>(count) + 16);
    at.resize(a.size());
    int countA = split;
    GduCombinePaths(a.data(), at.data(), &countA, static_cast<int>(a.size()), p.data() + split, t.data() + split,
                    count - split, big.data(), bigT.data(), 13000, &wn, control & 2, control & 4);
    std::vector<GduPathCrossing> records(kGduMaxCrossings);
    int rn = 0;
    // The records and their count found here are the input of the filter below, which must be
    // given the same two groups.
    GduFindPathCrossings(p.data(), t.data(), split, p.data() + split, t.data() + split, count - split, records.data(),
                         &rn);
    GduFilterCrossings(p.data(), t.data(), split, p.data() + split, t.data() + split, count - split, records.data(),
                       &rn);
  }

  // Fountains of every kind.
  GduSetFountainColourSource(Colours);
  FillRecord fill;
  std::memset(&fill, 0, sizeof fill);
  FillSetI16(&fill, FILL_OFF_TYPE, FILL_FOUNTAIN);
  FillSetI16(&fill, FOUNT_OFF_STEPS, 1 + (control & 7));
  FillSetI32(&fill, FOUNT_OFF_ANGLE, control * 1400000);
  FillSetI16(&fill, FOUNT_OFF_EDGEPAD, control % 60);
  typedef int (*Generator)(const PathPoint*, const BYTE*, int, const RECT*, int, const FillRecord*, GduBandCallback,
                           uintptr_t);
  // The order follows the subtype numbers: subtype 1 uses entry 0, subtype 4 entry 3.
  Generator gens[4] = {GduFountainLinear, GduFountainRadial, GduFountainConical, GduFountainSquare};
  for (int kind = 1; kind <= 4; ++kind) {
    FillSetI16(&fill, FOUNT_OFF_SUBTYPE, kind);
    gens[kind - 1](p.data(), t.data(), count, nullptr, 4, &fill, Band, 0);
  }
  // Takes the colour callback out again, so the drawing below runs without it.
  GduSetFountainColourSource(nullptr);
  if (count > 0) GduReversePath(p.data(), t.data(), count);
  DrawOnDevice(data, size, p.data(), t.data(), count, control);
  return 0;
}
