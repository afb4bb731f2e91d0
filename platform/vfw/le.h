// Little-endian fields of stored AVI layouts (private to platform/vfw).
#pragma once

#include <cstdint>
#include <vector>

#include "platform/base/byteorder.h"
#include "platform/gdi/wingdi.h"

namespace vfw {

inline uint32_t GetLe32(const uint8_t* p) { return LoadLE32(p); }
inline uint16_t GetLe16(const uint8_t* p) { return LoadLE16(p); }
// Appends a field to a record being laid out.
inline void PutLe32(std::vector<uint8_t>* v, uint32_t x) {
  uint8_t b[4];
  StoreLE32(b, x);
  v->insert(v->end(), b, b + 4);
}
inline void PutLe16(std::vector<uint8_t>* v, uint16_t x) {
  uint8_t b[2];
  StoreLE16(b, x);
  v->insert(v->end(), b, b + 2);
}

// The 40 stored bytes of a bitmap header.
inline void PutBitmapHeader(std::vector<uint8_t>* v, const BITMAPINFOHEADER& h) {
  PutLe32(v, h.biSize);
  PutLe32(v, (uint32_t)h.biWidth);
  PutLe32(v, (uint32_t)h.biHeight);
  PutLe16(v, h.biPlanes);
  PutLe16(v, h.biBitCount);
  PutLe32(v, h.biCompression);
  PutLe32(v, h.biSizeImage);
  PutLe32(v, (uint32_t)h.biXPelsPerMeter);
  PutLe32(v, (uint32_t)h.biYPelsPerMeter);
  PutLe32(v, h.biClrUsed);
  PutLe32(v, h.biClrImportant);
}
// From at least 40 stored bytes.
inline BITMAPINFOHEADER GetBitmapHeader(const uint8_t* p) {
  BITMAPINFOHEADER h;
  h.biSize = GetLe32(p);
  h.biWidth = (LONG)GetLe32(p + 4);
  h.biHeight = (LONG)GetLe32(p + 8);
  h.biPlanes = GetLe16(p + 12);
  h.biBitCount = GetLe16(p + 14);
  h.biCompression = GetLe32(p + 16);
  h.biSizeImage = GetLe32(p + 20);
  h.biXPelsPerMeter = (LONG)GetLe32(p + 24);
  h.biYPelsPerMeter = (LONG)GetLe32(p + 28);
  h.biClrUsed = GetLe32(p + 32);
  h.biClrImportant = GetLe32(p + 36);
  return h;
}

}  // namespace vfw
