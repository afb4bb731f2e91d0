// CColorDialog: the colour chooser.  The window of the chooser belongs to
// the dialog layer; until it runs, a runner installed here answers for it
// (tests script it).  Without a runner DoModal answers IDCANCEL and the
// colour stays the preset one.
#pragma once

#include "platform/base/windef.h"

class CWnd;

class CColorDialog {
 public:
  // The runner gets the preset colour and answers the dialog result
  // (1 OK, 2 Cancel), writing the chosen colour on OK.
  typedef INT_PTR (*Runner)(COLORREF preset, COLORREF* chosen);
  static void SetRunner(Runner runner);

  explicit CColorDialog(COLORREF clrInit = 0, DWORD dwFlags = 0, CWnd* pParentWnd = nullptr);
  virtual ~CColorDialog() = default;

  // Runs the chooser; IDOK (1) with the chosen colour kept, else IDCANCEL (2).
  virtual INT_PTR DoModal();
  // The chosen colour (the preset one before an OK).
  COLORREF GetColor() const { return m_color; }
  void SetCurrentColor(COLORREF clr) { m_color = clr; }
  DWORD GetFlags() const { return m_flags; }

 private:
  COLORREF m_color;
  DWORD m_flags;
};
