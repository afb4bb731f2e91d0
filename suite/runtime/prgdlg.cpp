// The progress dialog: the number (percentage or position), the text beside
// it, the bar and Cancel.
#include <cstdio>
#include <cstring>

#include "platform/gdi/wingdi.h"
#include "platform/gdi/wingdifont.h"
#include "platform/user/dialog.h"
#include "platform/user/winuser.h"
#include "suite/runtime/config.h"
#include "suite/runtime/dlgutil.h"
#include "suite/runtime/prgstate.h"
#include "suite/runtime/reslib.h"
#include "suite/runtime/rtstring.h"
#include "suite/runtime/uires.h"

namespace {

constexpr UINT kTxtStopQuestion = 0x51F3;
constexpr UINT kTxtStopCaption = 0x51F4;

// The record of the dialog (its handle is the dialog's user value).
PrgRecord* RecordOfDialog(HWND dialog) {
  return PrgRecordOf(HmHandle(GetWindowLongPtrA(dialog, DWLP_USER)));
}

HFONT DialogFont(HWND dialog) {
  if (HFONT font = UiGetDialogFont()) return font;
  return reinterpret_cast<HFONT>(SendMessageA(dialog, WM_GETFONT, 0, 0));
}

// The filled part in the button-text brush, the rest in the window colour.
void DrawBar(HDC dc, const RECT& client, const PrgRecord* r) {
  const PrgRange* ranges = PrgRanges(r);
  LONG maximum = ranges ? ranges[0].maximum : 0;
  int width = PrgBarWidth(client.right - client.left, r->reached, maximum);
  RECT fill = {client.left, client.top, client.left + width, client.bottom};
  if (fill.right > client.right) fill.right = client.right;
  RECT rest = {fill.right, client.top, client.right, client.bottom};
  HBRUSH brush = UiGetTextBrush();
  if (!brush) brush = GetSysColorBrush(COLOR_BTNTEXT);
  if (fill.right > fill.left) FillRect(dc, &fill, brush);
  if (rest.right > rest.left) FillRect(dc, &rest, GetSysColorBrush(COLOR_WINDOW));
}

void ShowNumber(HWND dialog, LONG value) {
  char number[16];
  std::snprintf(number, sizeof number, "%li", long(value));
  char old[16];
  // Writing the same text again would only make the control flicker.
  if (GetDlgItemTextA(dialog, PRG_ID_NUMBER, old, sizeof old) && std::strcmp(old, number) == 0) return;
  SetDlgItemTextA(dialog, PRG_ID_NUMBER, number);
}

// Cancel: only while the progress is active, and when asked for, only when
// the user confirms.
void OnCancel(HWND dialog) {
  PrgRecord* r = RecordOfDialog(dialog);
  if (!r || !r->active || r->cancelled) return;
  if (r->confirmCancel) {
    HmHandle handle = r->self;
    DWORD serial = r->serial;
    char question[sizeof r->question];
    std::strcpy(question, r->question[0] ? r->question : RtLoadString(kTxtStopQuestion));
    int answer = MessageBoxA(dialog, question, RtLoadString(kTxtStopCaption), MB_ICONWARNING | MB_YESNO);
    // The box may have let the progress end meanwhile.
    r = PrgRecordOf(handle);
    if (!r || r->serial != serial || answer != IDYES) return;
  }
  r->cancelled = TRUE;
}

}  // namespace

void PrgLayout(HWND dialog, const PrgRecord* r) {
  HWND number = GetDlgItem(dialog, PRG_ID_NUMBER);
  HWND text = GetDlgItem(dialog, PRG_ID_TEXT);
  if (number && text) {
    SIZE digits{}, words{};
    HDC dc = GetDC(dialog);
    HGDIOBJ old = nullptr;
    if (HFONT font = DialogFont(dialog)) old = SelectObject(dc, font);
    GetTextExtentPoint32A(dc, "000", 3, &digits);
    int length = int(std::strlen(r->text));
    if (length > 0) GetTextExtentPoint32A(dc, r->text, length, &words);
    if (old) SelectObject(dc, old);
    ReleaseDC(dialog, dc);

    RECT client, place;
    GetClientRect(dialog, &client);
    GetWindowRect(number, &place);
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&place), 2);
    // The number and the text side by side, centred as a pair: the number
    // ends at w / 2 + the digits' width, the text starts one pixel after.
    int w = client.right - digits.cx - words.cx;
    if (w < 20) w = 20;  // a text wider than the dialog starts at its left edge
    int height = place.bottom - place.top;
    MoveWindow(number, w / 2 - 10, place.top, digits.cx + 10, height, TRUE);
    MoveWindow(text, digits.cx + w / 2 + 1, place.top, words.cx + 10, height, TRUE);
  }
  ShowNumber(dialog, r->shown);
  SetDlgItemTextA(dialog, PRG_ID_TEXT, r->text);
}

void PrgPaint(HWND dialog, const PrgRecord* r) {
  ShowNumber(dialog, r->shown);
  if (HWND bar = GetDlgItem(dialog, PRG_ID_BAR)) {
    RECT client;
    GetClientRect(bar, &client);
    HDC dc = GetDC(bar);
    DrawBar(dc, client, r);
    ReleaseDC(bar, dc);
  }
}

INT_PTR PrgDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG: {
      SetWindowLongPtrA(dialog, DWLP_USER, lParam);
      PrgRecord* r = RecordOfDialog(dialog);
      if (!r) return TRUE;
      r->dialog = dialog;
      if (UiGetDialogFont()) UiSetDialogFont(dialog, RtResourceInstance(), CfgGet3DLook());
      PrgLayout(dialog, r);
      RtCenterWindowOn(dialog, r->parent);
      return TRUE;
    }
    case WM_COMMAND:
      if (LOWORD(wParam) == IDCANCEL && HIWORD(wParam) == BN_CLICKED) {
        OnCancel(dialog);
        return TRUE;
      }
      if (LOWORD(wParam) == PRG_CMD_REPAINT) {
        if (PrgRecord* r = RecordOfDialog(dialog)) PrgPaint(dialog, r);
        return TRUE;
      }
      return FALSE;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      BeginPaint(dialog, &ps);
      EndPaint(dialog, &ps);
      if (PrgRecord* r = RecordOfDialog(dialog)) PrgPaint(dialog, r);
      return TRUE;
    }
    case WM_DRAWITEM: {
      // The bar is an owner-drawn static, so that its own painting draws
      // the filled part too.
      auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
      PrgRecord* r = RecordOfDialog(dialog);
      if (!item || !r || item->CtlID != PRG_ID_BAR) return FALSE;
      DrawBar(item->hDC, item->rcItem, r);
      return TRUE;
    }
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC:
      if (CfgGet3DLook()) return INT_PTR(UiCtlColor3d(message, wParam, lParam, TRUE));
      return FALSE;
  }
  return FALSE;
}
