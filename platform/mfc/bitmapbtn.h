// CBitmapButton: a push button that shows bitmaps instead of drawing a
// face and a caption.
#pragma once

#include "platform/mfc/ctlwrap.h"

// A push button drawn with bitmaps of the resource module
// (AfxGetResourceHandle): one for the normal state, optional ones for the
// pushed, focused and disabled states (the normal one stands in for a
// missing one).  The control must have the BS_OWNERDRAW style; its parent
// reflects WM_DRAWITEM to the object, which copies the bitmap of the state
// to the button's top-left corner.
class CBitmapButton : public CButton {
  DECLARE_DYNAMIC(CBitmapButton)

 public:
  CBitmapButton();
  ~CBitmapButton() override;

  // Loads the bitmaps (0: none); FALSE, keeping none, when the normal one
  // is missing.  Bitmaps loaded before are freed first.
  BOOL LoadBitmaps(UINT nIDBitmapResource, UINT nIDBitmapResourceSel = 0, UINT nIDBitmapResourceFocus = 0,
                   UINT nIDBitmapResourceDisabled = 0);
  // Makes the button as large as its normal bitmap.
  void SizeToContent();
  // The bitmap DrawItem shows for the ODS_ state bits (null: none loaded).
  HBITMAP BitmapFor(UINT itemState) const;

  virtual void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct);
  BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;

 private:
  void FreeBitmaps();
  HBITMAP m_bitmaps[4] = {nullptr, nullptr, nullptr, nullptr};  // normal, pushed, focus, disabled
};
