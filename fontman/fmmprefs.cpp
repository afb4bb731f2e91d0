// The font-matching preferences dialog: it edits the substitution file's
// settings in place and restores them from their backup on Cancel.  Alt held
// with OK or Cancel closes the whole family of preference dialogs alike (the
// chain flag).
#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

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
  EndDialog(dlg, id);
}

constexpr int kTemplateSubsts = 27912, kTemplateAddSubst = 27913;
constexpr int kList = 28101, kAdd = 28102, kDelete = 28103, kChange = 28104;
constexpr int kSource = 28099, kTarget = 28100;

// Runs a dialog of the family as a chain step: 0 go on, 1 the child closed
// with Alt and OK, 2 with Alt and Cancel, -1 it could not be made.
int ChainStep(HWND parent, int templ, DLGPROC proc) {
  INT_PTR r = DialogBoxParamA(RtResourceInstance(), MAKEINTRESOURCEA(templ), parent, proc, 0);
  if (r == -1) return -1;
  if (!P().chain) return 0;
  return r == IDOK ? 1 : 2;
}

// Acts on a chain step's result; true when the parent goes on.
bool FollowStep(HWND dlg, int step) {
  if (step == 0) return true;
  if (step == 1) PostMessageA(dlg, WM_COMMAND, IDOK, 0);
  if (step == 2) PostMessageA(dlg, WM_COMMAND, IDCANCEL, 0);
  return false;
}

void Close(HWND dlg, int id);

const char* TargetShown(const FmmSubstitution* e) {
  if (e->kind == 0) return File()->settings.defaultDisplay;
  if (e->kind == 1) return FmmSystemFaceDisplay();
  return e->target;
}

void FillSubsts(HWND dlg, int select) {
  FmmSubstFile* f = File();
  HWND list = GetDlgItem(dlg, kList);
  SendMessageA(list, LB_RESETCONTENT, 0, 0);
  int n = FmmSfSubstitutionCount(f);
  std::vector<int> order(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) order[size_t(i)] = i;
  auto upper = [](const char* s) {
    std::string u = s;
    for (char& c : u) c = char(std::toupper(static_cast<unsigned char>(c)));
    return u;
  };
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
    return upper(FmmSfSubstitution(f, a)->source) < upper(FmmSfSubstitution(f, b)->source);
  });
  for (int i : order) {
    const FmmSubstitution* e = FmmSfSubstitution(f, i);
    std::string line = std::string(e->source) + "\t" + TargetShown(e);
    LRESULT at = SendMessageA(list, LB_ADDSTRING, 0, LPARAM(line.c_str()));
    SendMessageA(list, LB_SETITEMDATA, WPARAM(at), LPARAM(i));
  }
  if (n > 0) SendMessageA(list, LB_SETCURSEL, WPARAM(select < 0 ? 0 : select >= n ? n - 1 : select), 0);
  EnableWindow(GetDlgItem(dlg, kDelete), n > 0);
  EnableWindow(GetDlgItem(dlg, kChange), n > 0);
}

BOOL AddTargetFace(LPCSTR name, DWORD*, void* data) {
  HWND combo = static_cast<HWND>(data);
  if (SendMessageA(combo, CB_FINDSTRINGEXACT, WPARAM(-1), LPARAM(name)) == CB_ERR) {
    LRESULT at = SendMessageA(combo, CB_ADDSTRING, 0, LPARAM(name));
    SendMessageA(combo, CB_SETITEMDATA, WPARAM(at), 2);
  }
  return 1;
}

int& AddKind() {
  static int kind = 2;
  return kind;
}

INT_PTR CALLBACK AddSubstProc(HWND dlg, UINT msg, WPARAM wp, LPARAM) {
  switch (msg) {
    case WM_INITDIALOG: {
      UiSetDialogFont(dlg, RtResourceInstance(), TRUE);
      RtCenterWindow(dlg);
      AddKind() = 2;
      HWND combo = GetDlgItem(dlg, kTarget);
      LRESULT at = SendMessageA(combo, CB_ADDSTRING, 0, LPARAM(File()->settings.defaultDisplay));
      SendMessageA(combo, CB_SETITEMDATA, WPARAM(at), 0);
      at = SendMessageA(combo, CB_ADDSTRING, 0, LPARAM(FmmSystemFaceDisplay()));
      SendMessageA(combo, CB_SETITEMDATA, WPARAM(at), 1);
      FmEnumFaceStyles(AddTargetFace, combo);
      SetFocus(GetDlgItem(dlg, kSource));
      return FALSE;
    }
    case WM_COMMAND:
      switch (LOWORD(wp)) {
        case kTarget:
          if (HIWORD(wp) == CBN_SELCHANGE) {
            LRESULT at = SendDlgItemMessageA(dlg, kTarget, CB_GETCURSEL, 0, 0);
            if (at != CB_ERR) AddKind() = int(SendDlgItemMessageA(dlg, kTarget, CB_GETITEMDATA, WPARAM(at), 0));
          } else if (HIWORD(wp) == CBN_EDITCHANGE) {
            AddKind() = 2;
          }
          return TRUE;
        case IDOK: {
          FmmSubstitution e{};
          GetDlgItemTextA(dlg, kSource, e.source, 64);
          GetDlgItemTextA(dlg, kTarget, e.target, 64);
          e.kind = BYTE(AddKind());
          if (FmmSfAddSubstitution(File(), &e, FmmContextDetail(P().ctx)) < 0) {
            P().chain = false;
            FmmShowDetail(P().ctx);
            return TRUE;
          }
          Close(dlg, IDOK);
          return TRUE;
        }
        case IDCANCEL:
          Close(dlg, IDCANCEL);
          return TRUE;
      }
      break;
    case WM_CLOSE:
      Close(dlg, IDCANCEL);
      return TRUE;
  }
  return FALSE;
}

INT_PTR CALLBACK SubstsProc(HWND dlg, UINT msg, WPARAM wp, LPARAM) {
  FmmSubstFile* f = File();
  switch (msg) {
    case WM_INITDIALOG: {
      UiSetDialogFont(dlg, RtResourceInstance(), TRUE);
      RtCenterWindow(dlg);
      if (FmmRlBackup(&f->substitutions) != kFmmOk) {
        EndDialog(dlg, IDCANCEL);
        return TRUE;
      }
      INT stop = 108;
      SendDlgItemMessageA(dlg, kList, LB_SETTABSTOPS, 1, LPARAM(&stop));
      FillSubsts(dlg, 0);
      return TRUE;
    }
    case WM_COMMAND:
      switch (LOWORD(wp)) {
        case kAdd: {
          LRESULT sel = SendDlgItemMessageA(dlg, kList, LB_GETCURSEL, 0, 0);
          if (FollowStep(dlg, ChainStep(dlg, kTemplateAddSubst, AddSubstProc))) FillSubsts(dlg, sel == LB_ERR ? 0 : int(sel));
          return TRUE;
        }
        case kDelete: {
          LRESULT sel = SendDlgItemMessageA(dlg, kList, LB_GETCURSEL, 0, 0);
          if (sel == LB_ERR) return TRUE;
          int n = int(SendDlgItemMessageA(dlg, kList, LB_GETITEMDATA, WPARAM(sel), 0));
          FmmSfDeleteSubstitution(f, n);
          FillSubsts(dlg, int(sel));
          return TRUE;
        }
        case IDOK:
          FmmRlDropBackup(&f->substitutions);
          if (f->substitutions.changed) f->settingsChanged = 1;
          Close(dlg, IDOK);
          return TRUE;
        case IDCANCEL:
          FmmRlRestore(&f->substitutions);
          Close(dlg, IDCANCEL);
          return TRUE;
      }
      break;
    case WM_CLOSE:
      FmmRlRestore(&f->substitutions);
      Close(dlg, IDCANCEL);
      return TRUE;
  }
  return FALSE;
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
        case kSubsts:
          FollowStep(dlg, ChainStep(dlg, kTemplateSubsts, SubstsProc));
          return TRUE;
        case IDOK:
          Close(dlg, IDOK);
          return TRUE;
        case IDCANCEL:
          FmmSfRestoreSettings(f);
          Close(dlg, IDCANCEL);
          return TRUE;
      }
      break;
    case WM_CLOSE:
      FmmSfRestoreSettings(f);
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
