// The text metafile's writer under arbitrary options (as a configuration
// file may hold them) and arbitrary paths, fills and outlines: the generator
// device writes them into a memory file, and the text is played back into a
// second generator device.  No crash, hang or unbounded allocation.
#include <cstdint>
#include <cstring>
#include <vector>

#include "color/clrmodel.h"
#include "gdiutils/gdufill.h"
#include "platform/mmio/mmio.h"
#include "players/bmfdev.h"
#include "players/bmfplay.h"
#include "suite/runtime/memfile.h"
#include "udxutils/udxentry.h"
#include "udxutils/udxhandle.h"

namespace {

struct Input {
  const uint8_t* p;
  size_t n;
  uint8_t U8() {
    if (!n) return 0;
    --n;
    return *p++;
  }
  int16_t I16() { return static_cast<int16_t>(U8() | (U8() << 8)); }
};

int32_t* Switch(BmfGenOptions* o, int i) {
  int32_t* words[] = {&o->calligraphicPen,    &o->bitmaps1Bit,         &o->bitmaps8Bit,      &o->bitmaps24Bit,
                      &o->compressedBitmaps,  &o->monoBitmapFills,     &o->fountainFills,    &o->vectorFills,
                      &o->bezierCurves,       &o->holeSubpaths,        &o->rectsAndEllipses, &o->textCharacter,
                      &o->text,               &o->rotatedText,         &o->textInRectangle,  &o->textInParallelogram,
                      &o->textInPerspective,  &o->exactText,           &o->outlineSeparate,  &o->binaryBitmaps,
                      &o->wireFrameOnly,      &o->clipPaths,           &o->combinePaths};
  return words[i];
}

struct Started {
  Started() {
    BmfRegisterDevice();
    UdxStartup();
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Started started;
  if (size < 24 || size > 8192) return 0;
  Input in{data, size};
  BmfGenOptions options;
  BmfGenOptionsDefaults(&options);
  const uint32_t bits = in.U8() | in.U8() << 8 | in.U8() << 16;
  for (int i = 0; i < 23; ++i) *Switch(&options, i) = (bits >> i) & 1;
  options.fountainSteps = static_cast<int8_t>(in.U8());
  options.vectorMaxPolygonSize = in.I16();
  options.miterLimit = in.I16();
  options.curveFlatness = static_cast<int8_t>(in.U8());
  options.hatchMode = static_cast<int16_t>(in.U8() % 5);
  options.hatchSpacing = in.I16();
  // Hatch lines cost one scan of the path each: fine spacings over large
  // paths only slow the fuzzer down.
  if (options.hatchSpacing > 0 && options.hatchSpacing < 16) options.hatchSpacing = 16;
  options.hatchAngle1 = in.I16();
  options.hatchAngle2 = in.I16();
  options.flatness = in.I16();

  FillRecord fill;
  std::memset(&fill, 0, sizeof fill);
  const int fillType = in.U8() % 13;
  FillSetI16(&fill, FILL_OFF_TYPE, fillType);
  const ColourRecord colour = ClrMakeCmyk(CLR_MODEL_CMYK, in.U8() % 101, in.U8() % 101, in.U8() % 101, 0);
  ClrRecordStore(&colour, fill.bytes + 4);
  if (fillType == FILL_FOUNTAIN) {
    FillSetI16(&fill, FOUNT_OFF_SUBTYPE, in.U8() % 6);
    FillSetI16(&fill, FOUNT_OFF_COLOURCOUNT, 2);
    ClrRecordStore(&colour, fill.bytes + FOUNT_OFF_COLOURS);
    ClrRecordStore(&colour, fill.bytes + FOUNT_OFF_COLOURS + FOUNT_COLOUR_ENTRY);
    GduPutI16(fill.bytes + FOUNT_OFF_COLOURS + FOUNT_COLOUR_ENTRY + 12, 100);
  }
  OutlineRecord outline;
  std::memset(&outline, 0, sizeof outline);
  outline.flags = in.U8() & 0x17;
  outline.width = in.I16() * 16;
  outline.nibStretch = static_cast<int16_t>(in.U8());
  outline.nibAngle = static_cast<int8_t>(in.U8()) * 1000000;
  outline.dashCount = in.U8() % 11;
  for (int i = 0; i < outline.dashCount; ++i) outline.dashes[i] = static_cast<int16_t>(in.U8() % 8 + 1);
  outline.colour = colour;

  // Dashed and calligraphic outlines are stroked piece by piece (up to
  // 200,000 dashes a path in the stroker): small drawings keep an input
  // fast.  The last switch bit asks for coordinates across the whole 32-bit
  // range instead, with solid round pens.
  const bool huge = (bits >> 23) & 1;
  const LONG scale = huge ? 65536 : 4;
  if (huge) {
    // Curves across the whole range flatten into thousands of lines; the
    // path clipper and the combination take seconds on such self-crossing
    // paths (the path library's cost, not the writer's).
    options.clipPaths = 0;
    options.combinePaths = 0;
    outline.dashCount = 0;
    outline.nibStretch = 100;
    outline.nibAngle = 0;
  } else if (outline.dashCount > 0 && outline.width < 2540) {
    outline.width = 2540;
  }
  std::vector<POINT> points;
  std::vector<BYTE> types;
  while (in.n >= 5 && points.size() < 600) {
    types.push_back(in.U8());
    const LONG x = static_cast<LONG>(in.I16()) * scale, y = static_cast<LONG>(in.I16()) * scale;
    points.push_back({x, y});
  }

  HMMIO first = MmioOpenMemory(MMIO_READWRITE, nullptr, 0, 65536);
  HMMIO second = MmioOpenMemory(MMIO_READWRITE, nullptr, 0, 65536);
  if (!first || !second) return 0;
  BmfDeviceParams params{};
  params.options = &options;
  params.stream = first;
  // The second device takes pens natively, so that the emulation filters
  // in front of it do not stroke them again.
  BmfGenOptions copy = options;
  copy.calligraphicPen = 1;
  {
    UdxBmfDevice device(nullptr, &params);
    UdxStyle style{&fill, &outline, nullptr, 0, 0};
    device.DrawPath(&style, static_cast<int32_t>(points.size()), points.data(), types.data(), nullptr, nullptr);
    device.DrawRectangle(&style, points.empty() ? 0 : points[0].x, 0, 25400, 12700, 2540, 45000000, nullptr, nullptr);
    device.FillPolygons(points.data(), static_cast<int32_t>(points.size()), &colour);
  }
  mmioFlush(first, 0);
  mmioSeek(first, 0, SEEK_SET);
  BmfDeviceParams again{};
  again.options = &copy;
  again.stream = second;
  if (UdxDeviceHandle* h = UdxCreateDevice(UDX_DEVICE_BMF, &again)) {
    BmfPlay(h, first);
    UdxDestroyDevice(h);
  }
  mmioClose(second, 0);
  mmioClose(first, 0);
  return 0;
}
