// System colours and system parameters of the plain look.
#include <cstring>

#include "platform/base/winbase.h"
#include "platform/user/presenter.h"
#include "platform/user/wincalls.h"
#include "platform/user/wndobj.h"

namespace {

// Sets the system colours and answers SystemParametersInfoA. Most answers are fixed numbers or
// come from GetSystemMetrics; the work area comes from the presenter unless SPI_SETWORKAREA has
// put another in its place. That override is the one setting stored here, and SysParamsReset drops
// it. Changes are made known to the top-level windows through Broadcast, after the new values are
// in place.
RECT g_workArea{};
// While this is false, g_workArea is not read, so its old content does no harm.
bool g_workAreaSet = false;

void FontOf(LOGFONTA* f, int height, int weight) {
  std::memset(f, 0, sizeof *f);
  // A negative height asks for the height of the characters without internal leading, so -11 gives
  // 11-unit characters.
  f->lfHeight = height;
  f->lfWeight = weight;
  f->lfCharSet = DEFAULT_CHARSET;
  std::strcpy(f->lfFaceName, "System");
}

void Broadcast(UINT message, WPARAM wParam, LPARAM lParam) {
  // The handles are copied first because a window may create or destroy others while it handles
  // the message, which would change the list being walked. WndGet then skips those that have gone.
  std::vector<HWND> tops;
  for (Wnd* t : WndDesktop()->children) tops.push_back(t->handle);
  for (HWND t : tops)
    if (WndGet(t)) WndSend(t, message, wParam, lParam);
}

}  // namespace

void SysParamsReset() { g_workAreaSet = false; }

BOOL SetSysColors(int count, const INT* indexes, const COLORREF* colors) {
  // A count of zero is valid even with null arrays; it changes no colour but still sends the
  // message and redraws.
  if (count < 0 || (count && (!indexes || !colors))) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // The mask keeps the three colour bytes and drops the top one: 0x01FF8000 becomes 0xFF8000.
  for (int i = 0; i < count; ++i) SysColorSet(indexes[i], colors[i] & 0xFFFFFF);
  Broadcast(WM_SYSCOLORCHANGE, 0, 0);
  // Every window is drawn again in the new colours, frames included.
  std::vector<HWND> tops;
  // The list is read again, since the windows may have changed while they handled the broadcast.
  for (Wnd* t : WndDesktop()->children) tops.push_back(t->handle);
  for (HWND t : tops)
    if (WndGet(t)) RedrawWindow(t, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
  return TRUE;
}

BOOL SystemParametersInfoA(UINT action, UINT uiParam, LPVOID pvParam, UINT winIni) {
  auto need = [&]() {
    if (pvParam) return true;
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  };
  // Writes a single int, the form in which most of the queries below give their answer. A null
  // pointer fails with ERROR_INVALID_PARAMETER.
  auto setInt = [&](int v) {
    if (!need()) return FALSE;
    *static_cast<int*>(pvParam) = v;
    return TRUE;
  };
  switch (action) {
    case SPI_GETWORKAREA: {
      if (!need()) return FALSE;
      // A work area set here, else the display's window manager's, else the screen.
      RECT r{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
      if (g_workAreaSet)
        r = g_workArea;
      else
        UserGetPresenter()->WorkArea(&r);
      *static_cast<RECT*>(pvParam) = r;
      return TRUE;
    }
    case SPI_SETWORKAREA: {
      // A null pointer removes the override, so later queries go back to the presenter or the
      // screen.
      if (pvParam) {
        g_workArea = *static_cast<const RECT*>(pvParam);
        g_workAreaSet = true;
      } else {
        g_workAreaSet = false;
      }
      // Windows hear of the change only if the caller asks for it; the action goes along in
      // wParam.
      if (winIni & SPIF_SENDCHANGE) Broadcast(WM_SETTINGCHANGE, action, 0);
      return TRUE;
    }
    case SPI_GETNONCLIENTMETRICS: {
      if (!need()) return FALSE;
      auto* m = static_cast<NONCLIENTMETRICSA*>(pvParam);
      // The caller must fill in cbSize beforehand. Any other size is refused before a field is
      // written, as the buffer may have another layout.
      if (m->cbSize != sizeof(NONCLIENTMETRICSA)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
      }
      m->iBorderWidth = 1;
      m->iScrollWidth = GetSystemMetrics(SM_CXVSCROLL);
      m->iScrollHeight = GetSystemMetrics(SM_CYHSCROLL);
      m->iCaptionWidth = GetSystemMetrics(SM_CXSIZE);
      m->iCaptionHeight = GetSystemMetrics(SM_CYSIZE);
      FontOf(&m->lfCaptionFont, -11, FW_BOLD);
      m->iSmCaptionWidth = GetSystemMetrics(SM_CXSMSIZE);
      m->iSmCaptionHeight = GetSystemMetrics(SM_CYSMSIZE);
      FontOf(&m->lfSmCaptionFont, -11, FW_BOLD);
      m->iMenuWidth = GetSystemMetrics(SM_CXMENUSIZE);
      m->iMenuHeight = GetSystemMetrics(SM_CYMENUSIZE);
      FontOf(&m->lfMenuFont, -11, FW_NORMAL);
      FontOf(&m->lfStatusFont, -11, FW_NORMAL);
      FontOf(&m->lfMessageFont, -11, FW_NORMAL);
      return TRUE;
    }
    case SPI_GETICONTITLELOGFONT:
      if (!need()) return FALSE;
      FontOf(static_cast<LOGFONTA*>(pvParam), -11, FW_NORMAL);
      return TRUE;
    case SPI_GETDRAGFULLWINDOWS:
    case SPI_GETBEEP:
    case SPI_GETKEYBOARDPREF:
    case SPI_GETMENUUNDERLINES:
    case SPI_GETSHOWSOUNDS:
      // Gives 1 for the three actions named in the expression and 0 for the other two labels
      // above.
      return setInt(action == SPI_GETDRAGFULLWINDOWS || action == SPI_GETBEEP || action == SPI_GETMENUUNDERLINES);
    case SPI_GETMENUANIMATION:
    case SPI_GETCOMBOBOXANIMATION:
    case SPI_GETLISTBOXSMOOTHSCROLLING:
    case SPI_GETGRADIENTCAPTIONS:
    case SPI_GETSCREENSAVEACTIVE:
      return setInt(FALSE);
    case SPI_GETKEYBOARDDELAY:
      return setInt(1);
    case SPI_GETKEYBOARDSPEED:
      return setInt(31);
    case SPI_GETMENUDROPALIGNMENT:
      return setInt(0);
    case SPI_GETBORDER:
      return setInt(1);
    case SPI_GETMOUSEHOVERTIME:
      return setInt(400);
    case SPI_GETMOUSEHOVERWIDTH:
    case SPI_GETMOUSEHOVERHEIGHT:
      return setInt(4);
    case SPI_GETWHEELSCROLLLINES:
      return setInt(3);
    case SPI_GETMENUSHOWDELAY:
      return setInt(400);
    case SPI_GETSCREENSAVETIMEOUT:
      return setInt(0);
    case SPI_GETFOCUSBORDERWIDTH:
    case SPI_GETFOCUSBORDERHEIGHT:
      return setInt(1);
    case SPI_GETMOUSE: {
      // The caller's buffer must hold three ints: the two mouse thresholds and the acceleration.
      if (!need()) return FALSE;
      int* v = static_cast<int*>(pvParam);
      v[0] = 6;
      v[1] = 10;
      v[2] = 1;
      return TRUE;
    }
    case SPI_ICONHORIZONTALSPACING:
    case SPI_ICONVERTICALSPACING:
      if (!pvParam) return TRUE;  // a setting: kept as it is
      return setInt(GetSystemMetrics(action == SPI_ICONHORIZONTALSPACING ? SM_CXICONSPACING : SM_CYICONSPACING));
    case SPI_SETDOUBLECLICKTIME:
      SetDoubleClickTime(uiParam);
      return TRUE;
  }
  // Actions without a case end here and fail.
  SetLastError(ERROR_INVALID_PARAMETER);
  return FALSE;
}
