// The drop-down grid's plain entry points and the control they make.
#include "suite/controls/ddgapi.h"

#include <algorithm>
#include <new>

#include "platform/user/winuser.h"

namespace {

// The control of the plain entry points: the descriptor's procedure paints
// the popup's cells, the strip procedure (or else the same one) the strip.
class WDdgControl : public WDropDnGrid {
 public:
  // Both procedures stay null until CreateOn fills them in after the subclassing, so the drawing
  // methods test them before each call.
  DdgDrawProc m_pfnCell = nullptr;
  DdgDrawProc m_pfnStrip = nullptr;
  LPARAM m_nStripValue = 0;

  // The last argument follows the procedure chosen: the strip procedure gets its own strip value,
  // while the cell procedure standing in for it gets the descriptor's drawValue, as it does for
  // the popup's cells.
  void DrawStripValue(HDC dc, int value, const RECT* rect) override {
    if (m_pfnStrip)
      m_pfnStrip(m_hWnd, dc, value, rect, m_nStripValue);
    else if (m_pfnCell)
      m_pfnCell(m_hWnd, dc, value, rect, m_desc.drawValue);
  }
  void DrawCellValue(HDC dc, int value, const RECT* rect) override {
    if (m_pfnCell) m_pfnCell(m_hWnd, dc, value, rect, m_desc.drawValue);
  }
};

// The permanent map holds only windows with an attached object, and the cast turns an object of
// another class into null, so callers need just one null test.
WDropDnGrid* Find(HWND window) {
  if (!window) return nullptr;
  return dynamic_cast<WDropDnGrid*>(CWnd::FromHandlePermanent(window));
}

BOOL CreateOn(const DdgDescriptor* desc, HWND window, DdgDrawProc stripProc, LPARAM stripValue) {
  // A cell of no size would divide the strip and the popup by zero.
  if (!desc || desc->cellSize < 1 || !window || !::IsWindow(window)) return FALSE;
  WDdgControl* control = new (std::nothrow) WDdgControl;
  if (!control) return FALSE;
  // Fails for a window that already has an object. m_bAutoDelete is not set yet at this point, so
  // the control has to be deleted by hand.
  if (!control->SubclassWindow(window)) {
    delete control;
    return FALSE;
  }
  // From here the control is freed with its window, and no later step may delete it.
  control->m_bAutoDelete = TRUE;
  control->m_pfnCell = desc->drawProc;
  control->m_pfnStrip = stripProc;
  control->m_nStripValue = stripValue;
  control->Setup(desc);
  return TRUE;
}

}  // namespace

BOOL DdgCreate(const DdgDescriptor* desc, HWND dialog, int id) {
  // A missing child gives a null window, which CreateOn refuses.
  return dialog ? CreateOn(desc, ::GetDlgItem(dialog, id), nullptr, 0) : FALSE;
}

BOOL DdgCreateOnWindow(const DdgDescriptor* desc, HWND window) { return CreateOn(desc, window, nullptr, 0); }

BOOL DdgCreateEx(const DdgDescriptor* desc, HWND dialog, int id, DdgDrawProc stripProc, LPARAM stripValue) {
  return dialog ? CreateOn(desc, ::GetDlgItem(dialog, id), stripProc, stripValue) : FALSE;
}

int DdgGetSelection(HWND window) {
  WDropDnGrid* c = Find(window);
  return c ? c->m_nSelection : -1;
}

BOOL DdgSetSelection(HWND window, int value) {
  WDropDnGrid* c = Find(window);
  if (!c) return FALSE;
  c->SetSelection(value, FALSE);
  return TRUE;
}

int DdgGetHover(HWND window) {
  WDropDnGrid* c = Find(window);
  return c ? c->m_nHover : -1;
}

int DdgGetRightValue(HWND window) {
  WDropDnGrid* c = Find(window);
  return c ? c->m_nRightValue : -1;
}

BOOL DdgSetMoreText(HWND window, LPCSTR text) {
  WDropDnGrid* c = Find(window);
  if (!c) return FALSE;
  ::SetWindowTextA(c->m_hWnd, text ? text : "");
  return TRUE;
}

BOOL DdgSetMagnify(HWND window, BOOL on, int percent) {
  WDropDnGrid* c = Find(window);
  if (!c) return FALSE;
  // Without GRIDF_MAGNIFY the request is ignored, yet the answer is still TRUE: the result tells
  // only whether a grid was found.
  if (c->m_desc.flags & GRIDF_MAGNIFY) c->SetMagnify(on, percent);
  return TRUE;
}

BOOL DdgSetCellCount(HWND window, int count) {
  WDropDnGrid* c = Find(window);
  if (!c) return FALSE;
  c->SetCellCount(count);
  return TRUE;
}

BOOL DdgAddCustom(HWND window, void* data) {
  WDropDnGrid* c = Find(window);
  if (!c) return FALSE;
  c->AddCustom(data);
  return TRUE;
}

LPARAM DdgGetCustomData(HWND window, int value) {
  WDropDnGrid* c = Find(window);
  return c ? c->GetCustomData(value) : -1;
}

int DdgGetDroppedValue(HWND window) {
  WDropDnGrid* c = Find(window);
  return c ? c->m_nDropped : -1;
}
