// The font-matching preferences dialog: it edits the substitution file's
// settings in place and restores them from their backup on Cancel.  Alt held
// with OK or Cancel closes the whole family of preference dialogs alike (the
// chain flag).
#include <cstring>

#include "fontman/fmmatch.h"
#include "fontman/fmmlib.h"
#include "fontman/fmmlist.h"
#include "platform/user/controls.h"
#include "platform/user/dialog.h"
#include "platform/user/winuser.h"
#include "suite/runtime/dlgutil.h"
#include "suite/runtime/reslib.h"
#include "suite/runtime/uires.h"

namespace {

constexpr int kTemplatePrefs = 27908;
constexpr int kEnable = 28111, kScroll = 28110, kNumber = 28116, kReport = 28114, kFace = 28115, kAliases = 28112,
              kSubsts = 28113;

struct Prefs {
  FmmContext* ctx = nullptr;
  bool chain = false;
  bool filling = false;
};

Prefs& P() {
  static Prefs p;
  return p;
}

FmmSubstFile* File() { return FmmContextFile(P().ctx); }

BOOL AddFace(LPCSTR name, DWORD*, void* data) {
  HWND combo = static_cast<HWND>(data);
  if (SendMessageA(combo, CB_FINDSTRINGEXACT, WPARAM(-1), LPARAM(name)) == CB_ERR) {
    LRESULT at = SendMessageA(combo, CB_ADDSTRING, 0, LPARAM(name));
    SendMessageA(combo, CB_SETITEMDATA, WPARAM(at), 2);
  }
  return 1;
}

void EnableDependents(HWND dlg, bool on) {
  for (int id = 28114; id <= 28121; ++id)
    if (HWND c = GetDlgItem(dlg, id)) EnableWindow(c, on);
  for (int id : {kScroll, kAliases, kSubsts})
    if (HWND c = GetDlgItem(dlg, id)) EnableWindow(c, on);
}

void ShowThreshold(HWND dlg, int value) {
  P().filling = true;
  SendDlgItemMessageA(dlg, kScroll, SBM_SETPOS, WPARAM(value), TRUE);
  SetDlgItemInt(dlg, kNumber, UINT(value), FALSE);
  P().filling = false;
}

void Close(HWND dlg, int id) {
  if (GetAsyncKeyState(VK_MENU) & 0x8000) P().chain = true;
  if (id == IDCANCEL) FmmSfRestoreSettings(File());
  EndDialog(dlg, id);
}

INT_PTR CALLBACK PrefsProc(HWND dlg, UINT msg, WPARAM wp, LPARAM) {
  FmmSubstFile* f = File();
  switch (msg) {
    case WM_INITDIALOG: {
      UiSetDialogFont(dlg, RtResourceInstance(), TRUE);
      RtCenterWindow(dlg);
      FmmSfBackupSettings(f);
      CheckDlgButton(dlg, kEnable, f->settings.enabled ? BST_CHECKED : BST_UNCHECKED);
      CheckDlgButton(dlg, kReport, f->settings.report ? BST_CHECKED : BST_UNCHECKED);
      SendDlgItemMessageA(dlg, kScroll, SBM_SETRANGE, 0, 60);
      ShowThreshold(dlg, f->settings.threshold);
      HWND combo = GetDlgItem(dlg, kFace);
      FmEnumFaceStyles(AddFace, combo);
      LRESULT at = SendMessageA(combo, CB_FINDSTRINGEXACT, WPARAM(-1), LPARAM(f->settings.defaultFace));
      SendMessageA(combo, CB_SETCURSEL, WPARAM(at == CB_ERR ? 0 : at), 0);
      EnableDependents(dlg, f->settings.enabled != 0);
      return TRUE;
    }
    case WM_HSCROLL: {
      int value = FmmThresholdScroll(LOWORD(wp), HIWORD(wp), f->settings.threshold);
      if (LOWORD(wp) == SB_THUMBPOSITION || LOWORD(wp) == SB_ENDSCROLL) return TRUE;
      FmmSfSetThreshold(f, value);
      ShowThreshold(dlg, f->settings.threshold);
      f->settingsChanged = 1;
      return TRUE;
    }
    case WM_COMMAND:
      switch (LOWORD(wp)) {
        case kEnable:
          f->settings.enabled = IsDlgButtonChecked(dlg, kEnable) == BST_CHECKED;
          EnableDependents(dlg, f->settings.enabled != 0);
          f->settingsChanged = 1;
          return TRUE;
        case kReport:
          f->settings.report = IsDlgButtonChecked(dlg, kReport) == BST_CHECKED;
          f->settingsChanged = 1;
          return TRUE;
        case kNumber:
          if (HIWORD(wp) == EN_CHANGE && !P().filling) f->settingsChanged = 1;
          return TRUE;
        case kFace:
          if (HIWORD(wp) == CBN_SELENDOK) {
            char name[64] = {};
            HWND combo = GetDlgItem(dlg, kFace);
            LRESULT at = SendMessageA(combo, CB_GETCURSEL, 0, 0);
            if (at != CB_ERR && SendMessageA(combo, CB_GETLBTEXTLEN, WPARAM(at), 0) < LRESULT(sizeof name)) {
              SendMessageA(combo, CB_GETLBTEXT, WPARAM(at), LPARAM(name));
              FmmSfSetDefaultFace(f, name);
              f->settingsChanged = 1;
            }
          }
          return TRUE;
        case IDOK:
        case IDCANCEL:
          Close(dlg, LOWORD(wp));
          return TRUE;
      }
      break;
    case WM_CLOSE:
      Close(dlg, IDCANCEL);
      return TRUE;
  }
  return FALSE;
}

}  // namespace

uint16_t FmmPreferencesDialog(FmmContext* ctx, HWND parent) {
  if (!ctx || !FmmContextFile(ctx)) return kFmmErrNoTable;
  P().ctx = ctx;
  P().chain = false;
  INT_PTR r = DialogBoxParamA(RtResourceInstance(), MAKEINTRESOURCEA(kTemplatePrefs), parent, PrefsProc, 0);
  bool chain = P().chain;
  P() = Prefs{};
  if (r == -1) return kFmmErrNoTable;
  if (!chain) return 0;
  return r == IDOK ? 1 : 2;
}
