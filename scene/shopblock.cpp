/*
 * Keeps one program-wide set of workshop options and converts it to and from an 8-byte
 * little-endian form, byte by byte, so the host's byte order doesn't matter. Setting the options
 * reads all three fields but corrects just the segment count. ShopCurrentOptions hands out the
 * live struct, so a change made through it bypasses that correction.
 */
#include "scene/shopblock.h"

#include <cstring>

namespace {

ShopOptions gOptions = {kShopDefaultOptionFlags, kShopDefaultSegments, 0};

void Store32(uint8_t* p, uint32_t v) {
  p[0] = (uint8_t)v;
  p[1] = (uint8_t)(v >> 8);
  p[2] = (uint8_t)(v >> 16);
  p[3] = (uint8_t)(v >> 24);
}
uint32_t Load32(const uint8_t* p) {
  return (uint32_t)p[0] | ((uint32_t)p[1] << 8) | ((uint32_t)p[2] << 16) | ((uint32_t)p[3] << 24);
}
void Store16(uint8_t* p, int16_t v) {
  p[0] = (uint8_t)((uint16_t)v);
  p[1] = (uint8_t)((uint16_t)v >> 8);
}
int16_t Load16(const uint8_t* p) { return (int16_t)(uint16_t)(p[0] | (p[1] << 8)); }

void WriteOptions(const ShopOptions& o, uint8_t* out) {
  Store32(out, o.flags);
  Store16(out + 4, o.latheSegments);
  Store16(out + 6, o.reserved);
}

}  // namespace

int16_t ShopCheckedSegments(int32_t count) {
  if (count < 1) return kShopDefaultSegments;
  if (count > kShopMaxSegments) return kShopMaxSegments;
  return (int16_t)count;
}

void ShopInitOptionsBlock(uint8_t* block) {
  if (!block) return;
  std::memset(block, 0, kShopBlockSize);
  const ShopOptions d = {kShopDefaultOptionFlags, kShopDefaultSegments, 0};
  WriteOptions(d, block);
}

void ShopGetOptions(uint8_t* out) {
  if (out) WriteOptions(gOptions, out);
}

void ShopSetOptions(const uint8_t* in) {
  if (!in) return;
  gOptions.flags = Load32(in);
  // Load16 is signed: stored bytes FF FF read as -1 and become 24, while FF 7F read as 32767 and
  // become 32766.
  gOptions.latheSegments = ShopCheckedSegments(Load16(in + 4));
  gOptions.reserved = Load16(in + 6);
}

ShopOptions* ShopCurrentOptions() { return &gOptions; }

void ShopResetOptions() { gOptions = {kShopDefaultOptionFlags, kShopDefaultSegments, 0}; }
