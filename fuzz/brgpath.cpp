// Plays filter-made path and bitmap records into the bridge's receiving
// devices and the artwork receiver: whatever a filter hands over, the
// devices must neither crash nor leak.
//
// Input: a byte of flags (mode, join), then 9-byte nodes: a type byte and
// x, y as little-endian 32-bit values; a second part after 0xFF 0xFF is
// read as a bitmap record's fields and pixels.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/contour.h"
#include "scene/artwork.h"
#include "scene/bridge.h"

namespace {

int32_t Le32(const uint8_t* p) { return (int32_t)(p[0] | p[1] << 8 | p[2] << 16 | (uint32_t)p[3] << 24); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  uint8_t flags = data[0];
  ++data;
  --size;
  size_t split = size;
  for (size_t i = 0; i + 1 < size; ++i)
    if (data[i] == 0xFF && data[i + 1] == 0xFF) {
      split = i;
      break;
    }
  std::vector<POINT> points;
  std::vector<uint8_t> types;
  for (size_t at = 0; at + 9 <= split; at += 9) {
    types.push_back(data[at]);
    points.push_back({Le32(data + at + 1), Le32(data + at + 5)});
  }
  OlsArtworkBegin(flags & 2);
  BrgCallbacks callbacks = {OlsArtworkMoveTo, OlsArtworkLineTo, OlsArtworkCurveTo, nullptr};
  ArtworkDevice device((flags & 1) ? kBrgModePicture : kBrgModeVector, &callbacks);
  BrgPathRecord path = {(int32_t)points.size(), points.data(), types.data(), {0, 0, 0, 0}};
  device.EntryTable()->call(&device, 33, &path, 0, 0);
  Contour* chain = OlsArtworkEnd();
  OlsCentreArtwork(chain, flags & 4 ? 0 : 1);
  EngDisposeContours(chain);

  if (split + 2 + 24 <= size) {
    const uint8_t* b = data + split + 2;
    size_t rest = size - split - 2 - 24;
    BrgBitmapRecord r = {};
    r.type = b[0];
    r.width = Le32(b + 1) & 0xFFFF;
    r.height = Le32(b + 5) & 0xFFFF;
    r.planes = 1;
    r.bitCount = b[9];
    r.imageSize = (int32_t)rest;
    r.xResolution = Le32(b + 10);
    r.yResolution = Le32(b + 14);
    r.colourCount = b[18] <= rest / 3 ? b[18] : 0;
    r.colourTable = r.colourCount ? b + 24 : nullptr;
    r.pixels = b + 24;
    PictureDevice pictures(kBrgModePicture);
    BrgPictureRecord picture = {&r};
    pictures.Slot(23, &picture);
    BITMAPINFOHEADER* h = nullptr;
    uint8_t* px = nullptr;
    BrgTakePicture(&h, &px, nullptr);
    BrgFreePicture(px, h);
  }
  EngPurgePointPool();
  return 0;
}
