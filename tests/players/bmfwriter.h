// Helpers of the text-metafile writer's tests: a type-10 device writing
// into a growing mmio memory file, the records of its text, and small fill
// and outline builders.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "color/clrmodel.h"
#include "gdiutils/gdufill.h"
#include "platform/mmio/mmio.h"
#include "players/bmfdev.h"
#include "players/bmfgen.h"
#include "suite/runtime/memfile.h"
#include "udxutils/udxhandle.h"

namespace bmfw {

// The whole content of a memory file written so far.
inline std::string FileText(HMMIO h) {
  mmioFlush(h, 0);
  const LONG size = mmioSeek(h, 0, SEEK_CUR);
  std::string out(static_cast<size_t>(size < 0 ? 0 : size), '\0');
  mmioSeek(h, 0, SEEK_SET);
  if (size > 0) mmioRead(h, out.data(), size);
  mmioSeek(h, size, SEEK_SET);
  return out;
}

// Lines of the text (CR LF or LF ends a line).
inline std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::string cur;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    if (text[i] == '\n') {
      lines.push_back(cur);
      cur.clear();
    } else {
      cur += text[i];
    }
  }
  if (!cur.empty()) lines.push_back(cur);
  return lines;
}

// The keywords of the records, in order ("@m", "@L", ...).
inline std::vector<std::string> Keywords(const std::string& text) {
  std::vector<std::string> out;
  for (const std::string& l : Lines(text)) {
    if (l.empty()) continue;
    size_t e = l.find(' ');
    out.push_back(l.substr(0, e));
  }
  return out;
}

inline int Count(const std::vector<std::string>& v, const std::string& what) {
  int n = 0;
  for (const auto& s : v)
    if (s == what) ++n;
  return n;
}

// A type-10 device (the whole chain, or the bare back end) on a memory
// file.
struct Writer {
  HMMIO h = nullptr;
  BmfGenOptions options{};
  BmfDeviceParams params{};
  UdxDeviceHandle* handle = nullptr;
  UdxBmfDevice* bare = nullptr;
  std::string text;

  Writer() {
    BmfRegisterDevice();
    BmfGenOptionsDefaults(&options);
    h = MmioOpenMemory(MMIO_READWRITE, nullptr, 0, 65536);
  }
  ~Writer() {
    Close();
    if (h) mmioClose(h, 0);
  }
  Writer(const Writer&) = delete;
  Writer& operator=(const Writer&) = delete;

  void Prepare(const RECT* extent) {
    params = BmfDeviceParams{};
    params.options = &options;
    params.extent = extent;
    params.stream = h;
  }
  // The factory's chain (clip and complex-object filters in front).
  UdxDeviceHandle* Open(const RECT* extent = nullptr) {
    Prepare(extent);
    handle = UdxCreateDevice(UDX_DEVICE_BMF, &params);
    return handle;
  }
  // The back end alone: what the generator makes of every call.
  UdxBmfDevice* OpenBare(const RECT* extent = nullptr) {
    Prepare(extent);
    bare = new UdxBmfDevice(nullptr, &params);
    return bare;
  }
  UdxDevice* Device() { return handle ? static_cast<UdxDevice*>(handle) : bare; }
  // Ends the document; the whole text.
  std::string Close() {
    if (handle) UdxDestroyDevice(handle);
    handle = nullptr;
    delete bare;
    bare = nullptr;
    text = FileText(h);
    return text;
  }
  // The records between "{" and the closing "}".
  std::string Body() {
    std::string t = Close();
    size_t a = t.find("{\r\n");
    size_t b = t.rfind("}\r\n");
    if (a == std::string::npos || b == std::string::npos || b < a + 3) return std::string();
    return t.substr(a + 3, b - a - 3);
  }
};

inline ColourRecord Cmyk(int c, int m, int y, int k) { return ClrMakeCmyk(CLR_MODEL_CMYK, c, m, y, k); }

inline FillRecord Uniform(const ColourRecord& colour) {
  FillRecord f;
  std::memset(&f, 0, sizeof(f));
  FillSetI16(&f, FILL_OFF_TYPE, FILL_UNIFORM);
  ClrRecordStore(&colour, f.bytes + 4);
  return f;
}

inline FillRecord OfType(int type) {
  FillRecord f;
  std::memset(&f, 0, sizeof(f));
  FillSetI16(&f, FILL_OFF_TYPE, type);
  return f;
}

// A linear fountain between two colours.
inline FillRecord Fountain(const ColourRecord& from, const ColourRecord& to, int subtype = FOUNTAIN_LINEAR) {
  FillRecord f = OfType(FILL_FOUNTAIN);
  FillSetI16(&f, FOUNT_OFF_SUBTYPE, subtype);
  FillSetI16(&f, FOUNT_OFF_COLOURCOUNT, 2);
  ClrRecordStore(&from, f.bytes + FOUNT_OFF_COLOURS);
  GduPutI16(f.bytes + FOUNT_OFF_COLOURS + 12, 0);
  ClrRecordStore(&to, f.bytes + FOUNT_OFF_COLOURS + FOUNT_COLOUR_ENTRY);
  GduPutI16(f.bytes + FOUNT_OFF_COLOURS + FOUNT_COLOUR_ENTRY + 12, 100);
  return f;
}

inline OutlineRecord Solid(int width, const ColourRecord& colour) {
  OutlineRecord o;
  std::memset(&o, 0, sizeof(o));
  o.flags = OUTLINE_SOLID;
  o.width = width;
  o.nibStretch = 100;
  o.colour = colour;
  return o;
}

// A closed square path (move-to with 0x08, lines, closing line back).
struct Square {
  POINT p[5];
  BYTE t[5] = {0x08, 0x40, 0x40, 0x40, 0x48};
  Square(LONG x, LONG y, LONG size) {
    p[0] = {x, y};
    p[1] = {x + size, y};
    p[2] = {x + size, y + size};
    p[3] = {x, y + size};
    p[4] = {x, y};
  }
};

}  // namespace bmfw
