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

// State shared by the whole dialog family, whose dialogs run modally one inside the other.
// `filling` is set while the program itself writes the threshold field, so that its change notice
// is not taken for the user's.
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

// An enumeration callback: a name already in the combo is skipped, so a face reported twice is
// listed once. The index returned by CB_ADDSTRING must be used for the item data, because a sorted
// combo may place the name anywhere.
BOOL AddFace(LPCSTR name, DWORD*, void* data) {
  HWND combo = static_cast<HWND>(data);
  if (SendMessageA(combo, CB_FINDSTRINGEXACT, WPARAM(-1), LPARAM(name)) == CB_ERR) {
    LRESULT at = SendMessageA(combo, CB_ADDSTRING, 0, LPARAM(name));
    SendMessageA(combo, CB_SETITEMDATA, WPARAM(at), 2);
  }
  return 1;
}

void EnableDependents(HWND dlg, bool on) {
  // The enable box itself lies outside this range and the list below; otherwise switching matching
  // off would also disable the way to switch it on again.
  for (int id = 28114; id <= 28121; ++id)
    if (HWND c = GetDlgItem(dlg, id)) EnableWindow(c, on);
  for (int id : {kScroll, kAliases, kSubsts})
    if (HWND c = GetDlgItem(dlg, id)) EnableWindow(c, on);
}

void ShowThreshold(HWND dlg, int value) {
  // SetDlgItemInt raises EN_CHANGE before it returns, so the flag has to be up around the call.
  // Without it, just opening the dialog would mark the settings as changed.
  P().filling = true;
  SendDlgItemMessageA(dlg, kScroll, SBM_SETPOS, WPARAM(value), TRUE);
  SetDlgItemInt(dlg, kNumber, UINT(value), FALSE);
  P().filling = false;
}

// The flag is set here and stays set while the parents close in turn, so Alt need not be held any
// longer. The id becomes the result of DialogBoxParamA, from which ChainStep tells OK from Cancel.
void Close(HWND dlg, int id) {
  if (GetAsyncKeyState(VK_MENU) & 0x8000) P().chain = true;
  EndDialog(dlg, id);
}

constexpr int kTemplateAliases = 27909, kTemplateAddAlias = 27910, kTemplateChangeAlias = 27911;
constexpr int kTemplateSubsts = 27912, kTemplateAddSubst = 27913, kTemplateChangeSubst = 27914;
constexpr int kList = 28101, kAdd = 28102, kDelete = 28103, kChange = 28104;
constexpr int kSource = 28099, kTarget = 28100;
constexpr int kFirst = 28148, kSecond = 28147;
constexpr int kEditorColumn = 108;  // dialog units, both columns of the list editors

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
  // The parent is closed by posting it the same button press, so its own handler keeps or rolls
  // back its edits and then passes the chain on. For example, Alt with OK in the add alias dialog
  // gives step 1, the alias editor receives IDOK, then the preferences dialog does, and
  // FmmPreferencesDialog returns 1. Posting lets the current handler finish first. Step -1 posts
  // nothing, and the parent stays open.
  if (step == 0) return true;
  if (step == 1) PostMessageA(dlg, WM_COMMAND, IDOK, 0);
  if (step == 2) PostMessageA(dlg, WM_COMMAND, IDCANCEL, 0);
  return false;
}

// For kinds 0 and 1 the stored target text is not used; the current display name is looked up, so
// these lines follow a change of the default face.
const char* TargetShown(const FmmSubstitution* e) {
  if (e->kind == 0) return File()->settings.defaultDisplay;
  if (e->kind == 1) return FmmSystemFaceDisplay();
  return e->target;
}

std::string Upper(const char* s) {
  std::string u = s;
  // The cast is needed because toupper is undefined for negative values, which characters above
  // 127 have where char is signed.
  for (char& c : u) c = char(std::toupper(static_cast<unsigned char>(c)));
  return u;
}

// The two list editors differ only in their list and its line texts.
struct EditorKind {
  bool aliases;
  int count() const { return aliases ? FmmSfAliasCount(File()) : FmmSfSubstitutionCount(File()); }
  // The sort key: a substitution's source, an alias's first name, both
  // compared without regard to case.
  std::string key(int n) const {
    return Upper(aliases ? FmmSfAlias(File(), n)->first : FmmSfSubstitution(File(), n)->source);
  }
  // An alias shows its second name on the left and its first on the right, so alias lines are
  // ordered by the text of their right column.
  const char* left(int n) const { return aliases ? FmmSfAlias(File(), n)->second : FmmSfSubstitution(File(), n)->source; }
  const char* right(int n) const {
    return aliases ? FmmSfAlias(File(), n)->first : TargetShown(FmmSfSubstitution(File(), n));
  }
  FmmRecordList* list() const { return aliases ? &File()->aliases : &File()->substitutions; }
};

// Refills the editor's list, both columns cut to their width, and selects
// line `select` (the last line when past the end) with `top` as first shown.
void FillEditor(HWND dlg, const EditorKind& k, int select, int top) {
  HWND list = GetDlgItem(dlg, kList);
  SendMessageA(list, LB_RESETCONTENT, 0, 0);
  int n = k.count();
  std::vector<int> order(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) order[size_t(i)] = i;
  // Elements with equal keys keep their order in the record list.
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return k.key(a) < k.key(b); });
  HDC dc = GetDC(list);
  HGDIOBJ font = reinterpret_cast<HGDIOBJ>(SendMessageA(list, WM_GETFONT, 0, 0));
  // The names are measured in this DC, so it must carry the list's own font. A null font means the
  // system font, which a fresh DC already has.
  HGDIOBJ old = font ? SelectObject(dc, font) : nullptr;
  RECT width = {kEditorColumn, 0, 0, 0};
  MapDialogRect(dlg, &width);
  // One tenth of the column is left free as a gap before the tab stop: a column of 216 pixels
  // allows names of 194.
  int limit = width.left * 9 / 10;
  for (int i : order) {
    char left[96], right[128];
    FmmShortenName(dc, k.left(i), limit, left, sizeof left);
    FmmShortenName(dc, k.right(i), limit, right, sizeof right);
    std::string line = std::string(left) + "\t" + right;
    LRESULT at = SendMessageA(list, LB_ADDSTRING, 0, LPARAM(line.c_str()));
    // After sorting, a line's position no longer equals its element number, so the number travels
    // as item data. Change and delete read it from there.
    SendMessageA(list, LB_SETITEMDATA, WPARAM(at), LPARAM(i));
  }
  if (old) SelectObject(dc, old);
  ReleaseDC(list, dc);
  if (n > 0) {
    if (top > 0) SendMessageA(list, LB_SETTOPINDEX, WPARAM(std::min(top, n - 1)), 0);
    // The selection comes after the top line, since LB_SETCURSEL scrolls the list if the selected
    // line would be out of view.
    SendMessageA(list, LB_SETCURSEL, WPARAM(select < 0 ? 0 : select >= n ? n - 1 : select), 0);
  }
  // An empty list has nothing to delete or change, and these buttons stay off until a refill finds
  // an element.
  EnableWindow(GetDlgItem(dlg, kDelete), n > 0);
  EnableWindow(GetDlgItem(dlg, kChange), n > 0);
}

// Item data 2 marks a named face. SubstProc reads it back as the substitution kind when the user
// picks a line.
BOOL AddTargetFace(LPCSTR name, DWORD*, void* data) {
  HWND combo = static_cast<HWND>(data);
  if (SendMessageA(combo, CB_FINDSTRINGEXACT, WPARAM(-1), LPARAM(name)) == CB_ERR) {
    LRESULT at = SendMessageA(combo, CB_ADDSTRING, 0, LPARAM(name));
    SendMessageA(combo, CB_SETITEMDATA, WPARAM(at), 2);
  }
  return 1;
}

// The element an add or change dialog works on: -1 for an add, else the
// number of the element being changed; and the substitution kind kept.
struct EditState {
  int element = -1;
  int kind = 2;
};

// The editor fills this before it runs the child dialog and resets it afterwards; the child gets
// no other parameter.
EditState& Edit() {
  static EditState e;
  return e;
}

// Refused: the chain ends here, the message is shown and the dialog stays.
void Refuse() {
  P().chain = false;
  FmmShowDetail(P().ctx);
}

INT_PTR CALLBACK SubstProc(HWND dlg, UINT msg, WPARAM wp, LPARAM) {
  bool adding = Edit().element < 0;
  switch (msg) {
    case WM_INITDIALOG: {
      UiSetDialogFont(dlg, RtResourceInstance(), TRUE);
      RtCenterWindow(dlg);
      HWND combo = GetDlgItem(dlg, kTarget);
      // The default and system faces go in first, with their kinds 0 and 1 as item data. A later
      // face of the same name is then skipped as a duplicate and cannot stand beside them as kind
      // 2.
      LRESULT at = SendMessageA(combo, CB_ADDSTRING, 0, LPARAM(File()->settings.defaultDisplay));
      SendMessageA(combo, CB_SETITEMDATA, WPARAM(at), 0);
      at = SendMessageA(combo, CB_ADDSTRING, 0, LPARAM(FmmSystemFaceDisplay()));
      SendMessageA(combo, CB_SETITEMDATA, WPARAM(at), 1);
      FmEnumFaceStyles(AddTargetFace, combo);
      Edit().kind = 2;
      if (!adding) {
        if (const FmmSubstitution* e = FmmSfSubstitution(File(), Edit().element)) {
          // A stored kind above 2 is treated as a named face.
          Edit().kind = e->kind <= 2 ? e->kind : 2;
          SetDlgItemTextA(dlg, kSource, e->source);
          SetDlgItemTextA(dlg, kTarget, TargetShown(e));
        }
      }
      SetFocus(GetDlgItem(dlg, kSource));
      // FALSE keeps the focus just set; with TRUE the dialog manager would move it to its default
      // control.
      return FALSE;
    }
    case WM_COMMAND:
      switch (LOWORD(wp)) {
        case kTarget:
          if (HIWORD(wp) == CBN_SELCHANGE) {
            LRESULT at = SendDlgItemMessageA(dlg, kTarget, CB_GETCURSEL, 0, 0);
            if (at == CB_ERR) return TRUE;
            // The kind follows the way the text came about: a picked line brings its item data,
            // while typing makes it a named face, even if the typed text equals the display name
            // of the default face.
            Edit().kind = int(SendDlgItemMessageA(dlg, kTarget, CB_GETITEMDATA, WPARAM(at), 0));
            if (Edit().kind < 2) {
              SendDlgItemMessageA(dlg, kTarget, CB_SETEDITSEL, 0, MAKELPARAM(0, -1));
              if (adding) SetFocus(GetDlgItem(dlg, kTarget));
            }
          } else if (HIWORD(wp) == CBN_EDITCHANGE) {
            Edit().kind = 2;
          }
          return TRUE;
        case IDOK: {
          FmmSubstitution e{};
          // The text is cut to 63 characters, so that the terminating null fits the 64-byte field.
          GetDlgItemTextA(dlg, kSource, e.source, 64);
          GetDlgItemTextA(dlg, kTarget, e.target, 64);
          e.kind = BYTE(Edit().kind);
          int r = adding ? FmmSfAddSubstitution(File(), &e, FmmContextDetail(P().ctx))
                         : FmmSfReplaceSubstitution(File(), Edit().element, &e, FmmContextDetail(P().ctx));
          // A negative result means the list refused the entry. The reason has been put into the
          // context's detail, and the dialog stays open with the user's input.
          if (r < 0) {
            Refuse();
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

INT_PTR CALLBACK AliasProc(HWND dlg, UINT msg, WPARAM wp, LPARAM) {
  bool adding = Edit().element < 0;
  switch (msg) {
    case WM_INITDIALOG: {
      UiSetDialogFont(dlg, RtResourceInstance(), TRUE);
      RtCenterWindow(dlg);
      FmEnumFaceStyles(AddTargetFace, GetDlgItem(dlg, kSecond));
      if (!adding) {
        if (const FmmAlias* a = FmmSfAlias(File(), Edit().element)) {
          SetDlgItemTextA(dlg, kFirst, a->first);
          SetDlgItemTextA(dlg, kSecond, a->second);
        }
        return TRUE;
      }
      SetFocus(GetDlgItem(dlg, kSecond));
      return FALSE;
    }
    case WM_COMMAND:
      switch (LOWORD(wp)) {
        case IDOK: {
          FmmAlias a{};
          GetDlgItemTextA(dlg, kFirst, a.first, 64);
          GetDlgItemTextA(dlg, kSecond, a.second, 64);
          // The detail is handed over through the context, where Refuse finds it for the message.
          int r = adding ? FmmSfAddAlias(File(), &a, FmmContextDetail(P().ctx))
                         : FmmSfReplaceAlias(File(), Edit().element, &a, FmmContextDetail(P().ctx));
          if (r < 0) {
            Refuse();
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

// Runs the add (element -1) or change dialog as a chain step and, unless
// the step says to stop, refills the list keeping the top line and the
// selection.
void RunEditStep(HWND dlg, const EditorKind& k, int element) {
  // The position is read before the child runs, because the refill empties the list. The line
  // number is kept, not the element, so after an add or a renaming another element may be
  // selected.
  LRESULT sel = SendDlgItemMessageA(dlg, kList, LB_GETCURSEL, 0, 0);
  LRESULT top = SendDlgItemMessageA(dlg, kList, LB_GETTOPINDEX, 0, 0);
  // This must be set before ChainStep, since the child checks the element number in every message
  // to tell an add from a change.
  Edit() = EditState{element, 2};
  int templ = k.aliases ? (element < 0 ? kTemplateAddAlias : kTemplateChangeAlias)
                        : (element < 0 ? kTemplateAddSubst : kTemplateChangeSubst);
  int step = ChainStep(dlg, templ, k.aliases ? AliasProc : SubstProc);
  Edit() = EditState{};
  if (FollowStep(dlg, step)) FillEditor(dlg, k, sel == LB_ERR ? 0 : int(sel), top == LB_ERR ? 0 : int(top));
}

// Edits go straight into the record list. The backup taken on opening is what Cancel returns to,
// and OK gives it up. Both aliases and substitutions run through here, told apart by `k`.
INT_PTR EditorProc(HWND dlg, UINT msg, WPARAM wp, const EditorKind& k) {
  FmmRecordList* list = k.list();
  switch (msg) {
    case WM_INITDIALOG: {
      UiSetDialogFont(dlg, RtResourceInstance(), TRUE);
      RtCenterWindow(dlg);
      // Without a backup Cancel could not undo anything, so the editor closes at once. EndDialog
      // is called directly, so Alt cannot start a chain here.
      if (FmmRlBackup(list) != kFmmOk) {
        EndDialog(dlg, IDCANCEL);
        return TRUE;
      }
      // The tab stop is given in dialog units, the same measure from which FillEditor derives the
      // width of a column.
      INT stop = kEditorColumn;
      SendDlgItemMessageA(dlg, kList, LB_SETTABSTOPS, 1, LPARAM(&stop));
      FillEditor(dlg, k, 0, 0);
      return TRUE;
    }
    case WM_COMMAND:
      switch (LOWORD(wp)) {
        case kAdd:
          RunEditStep(dlg, k, -1);
          return TRUE;
        case kList:
          // A double click on a line acts like the change button; the list's other notices end
          // here.
          if (HIWORD(wp) != LBN_DBLCLK) return TRUE;
          [[fallthrough]];
        case kChange: {
          LRESULT sel = SendDlgItemMessageA(dlg, kList, LB_GETCURSEL, 0, 0);
          if (sel != LB_ERR) RunEditStep(dlg, k, int(SendDlgItemMessageA(dlg, kList, LB_GETITEMDATA, WPARAM(sel), 0)));
          return TRUE;
        }
        case kDelete: {
          LRESULT sel = SendDlgItemMessageA(dlg, kList, LB_GETCURSEL, 0, 0);
          if (sel == LB_ERR) return TRUE;
          int n = int(SendDlgItemMessageA(dlg, kList, LB_GETITEMDATA, WPARAM(sel), 0));
          if (k.aliases)
            FmmSfDeleteAlias(File(), n);
          else
            FmmSfDeleteSubstitution(File(), n);
          FillEditor(dlg, k, int(sel), 0);
          return TRUE;
        }
        case IDOK:
          FmmRlDropBackup(list);
          // The list's own change mark is passed on to the file record.
          if (list->changed) File()->settingsChanged = 1;
          Close(dlg, IDOK);
          return TRUE;
        case IDCANCEL:
          FmmRlRestore(list);
          Close(dlg, IDCANCEL);
          return TRUE;
      }
      break;
    case WM_CLOSE:
      FmmRlRestore(list);
      Close(dlg, IDCANCEL);
      return TRUE;
  }
  return FALSE;
}

INT_PTR CALLBACK SubstsProc(HWND dlg, UINT msg, WPARAM wp, LPARAM) { return EditorProc(dlg, msg, wp, EditorKind{false}); }
INT_PTR CALLBACK AliasesProc(HWND dlg, UINT msg, WPARAM wp, LPARAM) { return EditorProc(dlg, msg, wp, EditorKind{true}); }

INT_PTR CALLBACK PrefsProc(HWND dlg, UINT msg, WPARAM wp, LPARAM) {
  FmmSubstFile* f = File();
  switch (msg) {
    case WM_INITDIALOG: {
      UiSetDialogFont(dlg, RtResourceInstance(), TRUE);
      RtCenterWindow(dlg);
      // The backup has to be taken before any control can act, since the handlers below write
      // straight into the settings.
      FmmSfBackupSettings(f);
      CheckDlgButton(dlg, kEnable, f->settings.enabled ? BST_CHECKED : BST_UNCHECKED);
      CheckDlgButton(dlg, kReport, f->settings.report ? BST_CHECKED : BST_UNCHECKED);
      SendDlgItemMessageA(dlg, kScroll, SBM_SETRANGE, 0, 60);
      ShowThreshold(dlg, f->settings.threshold);
      HWND combo = GetDlgItem(dlg, kFace);
      FmEnumFaceStyles(AddFace, combo);
      LRESULT at = SendMessageA(combo, CB_FINDSTRINGEXACT, WPARAM(-1), LPARAM(f->settings.defaultFace));
      // If the stored default face is not in the combo, the first line is shown, but the setting
      // keeps its name until the user picks a face.
      SendMessageA(combo, CB_SETCURSEL, WPARAM(at == CB_ERR ? 0 : at), 0);
      EnableDependents(dlg, f->settings.enabled != 0);
      return TRUE;
    }
    case WM_HSCROLL: {
      int value = FmmThresholdScroll(LOWORD(wp), HIWORD(wp), f->settings.threshold);
      // These two codes close a scroll movement and leave the threshold as the earlier messages
      // set it.
      if (LOWORD(wp) == SB_THUMBPOSITION || LOWORD(wp) == SB_ENDSCROLL) return TRUE;
      FmmSfSetThreshold(f, value);
      // The stored value is shown, not `value`, so the display agrees with whatever
      // FmmSfSetThreshold has kept.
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
            // The length comes without the terminating null: 63 characters still fit `name`, and a
            // longer one is ignored.
            if (at != CB_ERR && SendMessageA(combo, CB_GETLBTEXTLEN, WPARAM(at), 0) < LRESULT(sizeof name)) {
              SendMessageA(combo, CB_GETLBTEXT, WPARAM(at), LPARAM(name));
              FmmSfSetDefaultFace(f, name);
              f->settingsChanged = 1;
            }
          }
          return TRUE;
        case kAliases:
          FollowStep(dlg, ChainStep(dlg, kTemplateAliases, AliasesProc));
          return TRUE;
        case kSubsts:
          FollowStep(dlg, ChainStep(dlg, kTemplateSubsts, SubstsProc));
          return TRUE;
        case IDOK:
          // The settings were edited in place, so there is nothing to copy here, and no file is
          // written.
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

// The result is 0 after a plain OK or Cancel, 1 after Alt with OK and 2 after Alt with Cancel, so
// the caller can carry the chain on. A missing context or file, or a dialog that cannot be made,
// gives kFmmErrNoTable.
uint16_t FmmPreferencesDialog(FmmContext* ctx, HWND parent) {
  if (!ctx || !FmmContextFile(ctx)) return kFmmErrNoTable;
  P().ctx = ctx;
  P().chain = false;
  INT_PTR r = DialogBoxParamA(RtResourceInstance(), MAKEINTRESOURCEA(kTemplatePrefs), parent, PrefsProc, 0);
  // The flag is copied first, because the reset that drops the context pointer clears it too.
  bool chain = P().chain;
  P() = Prefs{};
  if (r == -1) return kFmmErrNoTable;
  if (!chain) return 0;
  return r == IDOK ? 1 : 2;
}
