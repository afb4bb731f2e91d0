// The colour chooser's class.
#include "platform/mfc/colordlg.h"

namespace {
CColorDialog::Runner gRunner = nullptr;
}

void CColorDialog::SetRunner(Runner runner) { gRunner = runner; }

CColorDialog::CColorDialog(COLORREF clrInit, DWORD dwFlags, CWnd*) : m_color(clrInit), m_flags(dwFlags) {}

INT_PTR CColorDialog::DoModal() {
  if (!gRunner) return 2;
  // Starts as the preset, so a runner that answers 1 without writing keeps the colour; a colour
  // written before a cancel is dropped.
  COLORREF chosen = m_color;
  const INT_PTR result = gRunner(m_color, &chosen);
  if (result == 1) m_color = chosen;
  return result;
}
