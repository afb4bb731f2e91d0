// The toolbar's button image set: four image strips (the application's
// large and small bitmaps, then the library's large and small ones), each a
// grid of cells in one bitmap resource drawn through a button-face image
// cache.  Image rows below 1000 draw from the application's strips, rows
// from 1000 on from the library's (row - 1000).
#pragma once

#include "platform/base/windef.h"
#include "suite/runtime/btnface.h"

class WButtonImageStrip {
 public:
  WButtonImageStrip() = default;
  ~WButtonImageStrip();
  WButtonImageStrip(const WButtonImageStrip&) = delete;
  WButtonImageStrip& operator=(const WButtonImageStrip&) = delete;

  // Frees the previous image cache and opens one for the module; the strip
  // draws bitmap `bitmapId` of it from then on.  A module without the
  // bitmap draws no faces (the cache finds no image).
  void Load(HINSTANCE module, UINT bitmapId);
  // Frees the image cache (nothing drawn afterwards).
  void Free();
  void SetCellSize(int width, int height) {
    m_nCellWidth = width;
    m_nCellHeight = height;
  }
  // The frame and the cell (row, column) in the rectangle; flags as
  // BtnDrawBitmapButton takes them.
  void Draw(HDC dc, const RECT* rect, int row, int column, DWORD flags) const;

  BtnImageCache m_cache = 0;
  UINT m_nBitmapId = 0;
  int m_nCellWidth = 0;
  int m_nCellHeight = 0;
};

class WButtonImageSet {
 public:
  enum { kAppLarge = 0, kAppSmall = 1, kLibLarge = 2, kLibSmall = 3 };
  // The library's own strips, used when no library bitmaps are named.
  static constexpr UINT kLibraryLargeBitmap = 21519;
  static constexpr UINT kLibrarySmallBitmap = 21520;

  // The two large strips get the first pair, the two small strips the
  // second.
  void SetCellSizes(int largeWidth, int largeHeight, int smallWidth, int smallHeight);
  // The application's strips load appLarge and appSmall from the current
  // resource module; the library's strips load libLarge and libSmall from
  // it too when libLarge is not 0, else bitmaps 21519 and 21520 from the UI
  // library's resource handle.
  void Load(UINT appLarge, UINT appSmall, UINT libLarge, UINT libSmall);
  // Draws cell (row, column) framed in the rectangle: the caller's flags
  // with 0x30 added (face colour kept when down, square corners), except
  // that flags holding 8 (mixed) are passed as 8 alone.
  void Draw(HDC dc, const RECT* rect, int row, int column, DWORD flags, BOOL small) const;
  // The flags Draw hands to the face routine for the caller's flags.
  static DWORD FaceFlags(DWORD flags);

  WButtonImageStrip m_strips[4];
};
