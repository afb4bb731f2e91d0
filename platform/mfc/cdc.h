// CDC and CBrush: thin objects over a device context and a brush handle, as
// the control bars paint and draw their drag frames.  A CDC made over a
// handle (Attach, FromHandle) never releases it; CWindowDC and CClientDC
// take a window's device context and release it when they go.
#pragma once

#include "platform/gdi/wingdi.h"
#include "platform/mfc/geom.h"

class CWnd;

class CBrush {
 public:
  CBrush() = default;
  explicit CBrush(COLORREF color);  // a solid brush the object owns
  ~CBrush();
  CBrush(const CBrush&) = delete;
  CBrush& operator=(const CBrush&) = delete;

  HBRUSH m_hObject = nullptr;
  operator HBRUSH() const { return m_hObject; }
  BOOL CreateSolidBrush(COLORREF color);
  BOOL CreatePatternBrush(HBITMAP bitmap);
  // Takes a brush the object then owns (deletes); FALSE when it has one.
  BOOL Attach(HBRUSH hBrush);
  HBRUSH Detach();
  BOOL DeleteObject();
};

class CDC {
 public:
  CDC();
  virtual ~CDC();
  CDC(const CDC&) = delete;
  CDC& operator=(const CDC&) = delete;

  HDC m_hDC;
  // The context asked about the device (its resolution, its page): the
  // output context itself, except in a print preview, where the output is
  // a picture of the page and this is the printer's.
  HDC m_hAttribDC;
  HDC GetSafeHdc() const { return m_hDC; }
  // TRUE while the context prints or previews a page (CView::OnFilePrint,
  // CView::OnFilePrintPreview).
  BOOL IsPrinting() const { return m_bPrinting; }
  BOOL m_bPrinting;
  operator HDC() const { return m_hDC; }

  // FALSE for a null handle or an object that has one; the handle is also
  // the attribute context.
  BOOL Attach(HDC hDC);
  HDC Detach();
  // A memory context compatible with pDC (null: the screen); the object
  // deletes it.
  BOOL CreateCompatibleDC(CDC* pDC);
  BOOL DeleteDC();

  // Thin calls on the handle.
  HGDIOBJ SelectObject(HGDIOBJ obj);
  COLORREF SetBkColor(COLORREF color);
  COLORREF SetTextColor(COLORREF color);
  int SetBkMode(int mode);
  void FillSolidRect(LPCRECT rect, COLORREF color);
  BOOL PatBlt(int x, int y, int width, int height, DWORD rop);
  BOOL BitBlt(int x, int y, int width, int height, CDC* pSrcDC, int xSrc, int ySrc, DWORD rop);
  int GetClipBox(LPRECT rect) const;
  BOOL TextOut(int x, int y, LPCSTR text, int count);
  void Draw3dRect(LPCRECT rect, COLORREF topLeft, COLORREF bottomRight);
  void DrawFocusRect(LPCRECT rect);

  // Draws the frame of lpRect, size.cx wide at the sides and size.cy at the
  // top and bottom, by inverting with the brush (PATINVERT), and erases the
  // frame of lpRectLast drawn before with sizeLast: where both frames use
  // one brush only the difference of the two frames is inverted, so
  // nothing flickers.  Null brushes mean the halftone brush; a null
  // lpRectLast draws only the new frame, a zero size only erases.
  void DrawDragRect(LPCRECT lpRect, SIZE size, LPCRECT lpRectLast, SIZE sizeLast, CBrush* pBrush = nullptr,
                    CBrush* pBrushLast = nullptr);

  // The process's halftone brush (an 8x8 checker of black and white
  // pixels); never deleted by callers.
  static CBrush* GetHalftoneBrush();

 protected:
  BOOL m_bOwned;  // the object deletes its context (CreateCompatibleDC)
};

// The device context of the whole window (GetWindowDC), released with the object.
class CWindowDC : public CDC {
 public:
  explicit CWindowDC(CWnd* pWnd);  // null: the desktop
  ~CWindowDC() override;

 protected:
  HWND m_hWnd;
};

// The device context of the window's client area (GetDC), released with the object.
class CClientDC : public CDC {
 public:
  explicit CClientDC(CWnd* pWnd);
  ~CClientDC() override;

 protected:
  HWND m_hWnd;
};
