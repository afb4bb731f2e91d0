// The toolbar's button image set.
#include "suite/ui/btnimages.h"

#include "platform/mfc/module.h"
#include "suite/ui/settings.h"

WButtonImageStrip::~WButtonImageStrip() { Free(); }

// Clearing the handle lets Free run again, as Load and the destructor do, without closing the same
// cache twice. The bitmap id and cell size stay.
void WButtonImageStrip::Free() {
  if (m_cache) BtnExit(m_cache);
  m_cache = 0;
}

void WButtonImageStrip::Load(HINSTANCE module, UINT bitmapId) {
  Free();
  m_nBitmapId = bitmapId;
  m_cache = BtnInit(module);
}

void WButtonImageStrip::Draw(HDC dc, const RECT* rect, int row, int column, DWORD flags) const {
  // Without a cache nothing can be drawn, not even the frame: the cache
  // holds the shared drawing state.
  if (!m_cache || !dc || !rect) return;
  // Cells lie edge to edge from the bitmap's origin: with cells of 16 by 15, row 2, column 3 is
  // taken from (48, 30).
  BtnDrawBitmapButton(m_cache, dc, rect, m_nBitmapId, column * m_nCellWidth, row * m_nCellHeight, m_nCellWidth,
                      m_nCellHeight, flags);
}

// Sizes are independent of the loaded bitmaps, so this may come before or after Load, but must
// precede drawing: cells start as 0 by 0.
void WButtonImageSet::SetCellSizes(int largeWidth, int largeHeight, int smallWidth, int smallHeight) {
  m_strips[kAppLarge].SetCellSize(largeWidth, largeHeight);
  m_strips[kLibLarge].SetCellSize(largeWidth, largeHeight);
  m_strips[kAppSmall].SetCellSize(smallWidth, smallHeight);
  m_strips[kLibSmall].SetCellSize(smallWidth, smallHeight);
}

void WButtonImageSet::Load(UINT appLarge, UINT appSmall, UINT libLarge, UINT libSmall) {
  HINSTANCE current = AfxGetResourceHandle();
  m_strips[kAppLarge].Load(current, appLarge);
  m_strips[kAppSmall].Load(current, appSmall);
  // libLarge alone chooses the source of both library strips; when it is 0, libSmall is ignored.
  if (libLarge != 0) {
    m_strips[kLibLarge].Load(current, libLarge);
    m_strips[kLibSmall].Load(current, libSmall);
  } else {
    HINSTANCE library = WLibGetResourceHandle();
    m_strips[kLibLarge].Load(library, kLibraryLargeBitmap);
    m_strips[kLibSmall].Load(library, kLibrarySmallBitmap);
  }
}

DWORD WButtonImageSet::FaceFlags(DWORD flags) {
  // A mixed face is the silhouette alone: no face-colour or corner bits.
  if (flags & BTN_INDETERMINATE) return BTN_INDETERMINATE;
  // For example, flags of 1 become 0x31.
  return flags | BTN_KEEPFACE | BTN_SQUARE;
}

void WButtonImageSet::Draw(HDC dc, const RECT* rect, int row, int column, DWORD flags, BOOL small) const {
  int strip;
  if (row < 1000) {
    strip = small ? kAppSmall : kAppLarge;
  } else {
    strip = small ? kLibSmall : kLibLarge;
    // The library's grid counts from 0 again, so row 1002 reads its row 2.
    row -= 1000;
  }
  m_strips[strip].Draw(dc, rect, row, column, FaceFlags(flags));
}
