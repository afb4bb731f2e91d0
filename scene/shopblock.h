// The outline workshop's block: 188 bytes that every scene document record
// carries and the scene stream stores as they are.  Only the first 8 bytes
// are used: the workshop options (ShopOptions), saved from the current
// options into a document when its state is saved and copied back when a
// document's state is restored.  The rest stays zero.
#pragma once

#include <cstdint>

// The workshop options.
struct ShopOptions {
  uint32_t flags;         // kShopOpt...
  int16_t latheSegments;  // points of the lathe cross-section circle
  int16_t reserved;       // 0
};
enum : uint32_t {
  kShopOptCurvePoints = 4,  // new points are curve points
  kShopOptFromCentre = 16,  // rectangles and ellipses drawn from the centre
  kShopOptMirrorSkin = 32,  // skin mode mirrors profile figures into the partner
};
enum : int32_t {
  kShopBlockSize = 188,
  kShopOptionsSize = 8,
  kShopDefaultOptionFlags = 0x12,
  kShopDefaultSegments = 24,
  kShopMaxSegments = 32766,
};

// Zero-fills the 188 bytes and writes the default options into the first 8
// (flag word 0x12, segment count 24, little-endian).
void ShopInitOptionsBlock(uint8_t* block);
// The current options as the 8 stored bytes, and back.  Reading takes the
// segment count through ShopCheckedSegments.
void ShopGetOptions(uint8_t* out);
void ShopSetOptions(const uint8_t* in);
// The current options (the defaults until set).
ShopOptions* ShopCurrentOptions();
void ShopResetOptions();
// A lathe segment count as the workshop keeps it: below 1 the default 24,
// above kShopMaxSegments that maximum, else as given.
int16_t ShopCheckedSegments(int32_t count);
