// Dialog data exchange.
#include "platform/mfc/ddx.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "platform/mfc/wnd.h"

// Moves values between dialog controls and variables, in the direction m_bSaveAndValidate gives:
// TRUE reads the controls, FALSE fills them. The DDX_ functions find their control through
// PrepareCtrl, which remembers it, so that Fail can focus the offending one before it throws.
IMPLEMENT_DYNAMIC(CUserException, CException)

void AfxThrowUserException() { throw new CUserException; }

CDataExchange::CDataExchange(CWnd* pDlgWnd, BOOL bSaveAndValidate)
    : m_bSaveAndValidate(bSaveAndValidate), m_pDlgWnd(pDlgWnd), m_hWndLastControl(nullptr) {}

HWND CDataExchange::PrepareCtrl(int nIDC) {
  HWND ctrl = m_pDlgWnd ? ::GetDlgItem(m_pDlgWnd->m_hWnd, nIDC) : nullptr;
  if (ctrl) m_hWndLastControl = ctrl;
  return ctrl;
}

void CDataExchange::Fail() {
  if (m_bSaveAndValidate && m_hWndLastControl && ::IsWindow(m_hWndLastControl)) ::SetFocus(m_hWndLastControl);
  // Fail does not return, so callers use ctrl and the parsed value after it without another check.
  AfxThrowUserException();
}

void DDX_Control(CDataExchange* pDX, int nIDC, CWnd& rControl) {
  // Already attached by an earlier exchange, so repeated exchanges leave it alone.
  if (rControl.m_hWnd) return;
  HWND ctrl = pDX->PrepareCtrl(nIDC);
  if (!ctrl || !rControl.SubclassWindow(ctrl)) pDX->Fail();
}

namespace {

CString TextOf(HWND ctrl) {
  CString out;
  int n = ::GetWindowTextLengthA(ctrl);
  LPSTR buf = out.GetBuffer(n + 1);
  ::GetWindowTextA(ctrl, buf, n + 1);
  out.ReleaseBuffer();
  return out;
}

}  // namespace

void DDX_Text(CDataExchange* pDX, int nIDC, CString& value) {
  HWND ctrl = pDX->PrepareCtrl(nIDC);
  if (!ctrl) pDX->Fail();
  if (pDX->m_bSaveAndValidate)
    value = TextOf(ctrl);
  else
    ::SetWindowTextA(ctrl, value);
}

void DDX_Text(CDataExchange* pDX, int nIDC, int& value) {
  HWND ctrl = pDX->PrepareCtrl(nIDC);
  if (!ctrl) pDX->Fail();
  if (pDX->m_bSaveAndValidate) {
    CString text = TextOf(ctrl);
    const char* s = text;
    char* end = nullptr;
    // strtol sets errno on overflow but does not clear it on success.
    errno = 0;
    long v = std::strtol(s, &end, 10);
    while (end && (*end == ' ' || *end == '\t')) ++end;
    // strtol skips leading blanks; text without digits leaves end at s.
    bool ok = end != s && end && *end == '\0' && errno == 0 && v >= INT32_MIN && v <= INT32_MAX;
    // "42 " passes and "42x" fails; value keeps its old content on failure.
    if (!ok) pDX->Fail();
    value = int(v);
  } else {
    // The longest value, -2147483648, needs 12 bytes with its terminator.
    char buf[16];
    std::snprintf(buf, sizeof buf, "%d", value);
    ::SetWindowTextA(ctrl, buf);
  }
}
