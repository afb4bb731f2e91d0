// The open and save dialog: running it, the classic style's hook, and the
// steps both styles share (the chosen name, the name-change step, the
// preview, saving file information).
#include <sys/stat.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/kernel/savefile.h"
#include "platform/kernel/sysinfo.h"
#include "platform/user/dialog.h"
#include "platform/user/winuser.h"
#include "suite/runtime/config.h"
#include "suite/runtime/reslib.h"
#include "suite/runtime/rtstring.h"
#include "suite/runtime/sysutil.h"
#include "suite/runtime/uires.h"
#include "suite/ui/opendlgpriv.h"

namespace {

// Name of the window property that ties a dialog to its context; set at WM_INITDIALOG and removed
// again at WM_NCDESTROY in the classic hook.
constexpr const char* kContextProp = "opendlg.context";
// Posted to the classic dialog after a choice the platform acts on: the
// list follows once the platform has moved to the new folder.
constexpr UINT kMsgFollowFolder = WM_APP + 0x160;

// Read by Run when a dialog starts and then kept in c->explorer, so a change has no effect on a
// dialog that is already open.
BOOL gClassicForTests = FALSE;

// A null text counts as empty. The result is cut to size - 1 characters and ended by a zero: size
// 4 turns "abcdef" into "abc". A size of 0 or less writes nothing.
void Copy(LPSTR out, int size, LPCSTR text) {
  if (size <= 0) return;
  std::snprintf(out, size_t(size), "%s", text ? text : "");
}

// Works in place and on blanks only; tabs stay. The end is trimmed first so that n is the final
// length when the rest moves down: "  a b " shrinks to n = 5, s = 2, and 4 bytes move, the zero
// among them.
void Trim(char* text) {
  size_t n = std::strlen(text);
  while (n > 0 && text[n - 1] == ' ') text[--n] = 0;
  size_t s = 0;
  while (text[s] == ' ') ++s;
  if (s) std::memmove(text, text + s, n - s + 1);
}

bool HasWildcard(LPCSTR text) { return std::strpbrk(text, "*?") != nullptr; }

// Takes lengths because callers compare pieces inside a pattern list, which end at a ";" and not
// at a zero. The cast to unsigned char is needed: tolower is undefined for negative values other
// than EOF.
bool EqualNoCase(const char* a, size_t an, const char* b, size_t bn) {
  if (an != bn) return false;
  for (size_t i = 0; i < an; ++i)
    if (std::tolower((unsigned char)a[i]) != std::tolower((unsigned char)b[i])) return false;
  return true;
}

}  // namespace

// ---------------------------------------------------------------------------
// Stand-alone pieces

void OpenDlgTidyPatterns(LPSTR patterns) {
  if (!patterns) return;
  const size_t length = std::strlen(patterns);
  // The input's length is enough, since the result holds a subset of its characters and no more
  // separators than it had. For the same reason the copy back at the end fits the caller's buffer.
  char* out = new char[length + 1];
  size_t used = 0;
  const char* p = patterns;
  while (true) {
    const char* end = std::strchr(p, ';');
    if (!end) end = p + std::strlen(p);
    const char* s = p;
    const char* e = end;
    while (s < e && *s == ' ') ++s;
    while (e > s && e[-1] == ' ') --e;
    const size_t n = size_t(e - s);
    bool seen = false;
    // Looks for the pattern among those already written to out, stepping from ";" to ";". The
    // first spelling wins: "*.A;*.a" leaves "*.A". An empty pattern (n is 0) skips the search and
    // is not written.
    for (size_t i = 0; n && i < used && !seen;) {
      size_t j = i;
      while (j < used && out[j] != ';') ++j;
      seen = EqualNoCase(out + i, j - i, s, n);
      i = j + 1;
    }
    if (n && !seen) {
      // The separator goes in front of every pattern but the first, so dropped patterns leave no
      // stray ";" at either end.
      if (used) out[used++] = ';';
      std::memcpy(out + used, s, n);
      used += n;
    }
    // The end is tested after the piece is handled, so the last pattern, which has no ";" behind
    // it, is still taken.
    if (!*end) break;
    p = end + 1;
  }
  out[used] = 0;
  std::memcpy(patterns, out, used + 1);
  delete[] out;
}

void OpenDlgDefaultExtension(LPCSTR patterns, LPSTR out, int size) {
  if (size <= 0) return;
  out[0] = 0;
  // The first dot counts, so "*.tar.gz" gives "tar.gz". "*.*" gives "*", which
  // OpenDlgApplyDefaultExtension then refuses to append because it is a pattern.
  const char* dot = patterns ? std::strchr(patterns, '.') : nullptr;
  if (!dot) return;
  const char* end = std::strchr(dot + 1, ';');
  size_t n = end ? size_t(end - dot - 1) : std::strlen(dot + 1);
  if (n > size_t(size - 1)) n = size_t(size - 1);
  std::memcpy(out, dot + 1, n);
  out[n] = 0;
}

namespace {

// Whether an extension is named by one of the filter list's patterns (its
// last extension), or any extension is, through a ".*" pattern.
bool FilterNamesExtension(LPCSTR filter, const char* ext) {
  // The filter is a run of zero-ended strings in pairs, description then patterns, closed by an
  // empty string. A null filter names no extension.
  const char* p = filter;
  while (p && *p) {
    p += std::strlen(p) + 1;  // the description
    const char* patterns = p;
    // Steps past the zero only if the pattern string has text. With an empty one p stays on that
    // zero and the outer loop ends, so the walk does not run beyond the list.
    p += std::strlen(p) + (*p ? 1 : 0);
    const char* q = patterns;
    while (*q) {
      const char* end = std::strchr(q, ';');
      if (!end) end = q + std::strlen(q);
      const char* e = end;
      while (e > q && e[-1] == ' ') --e;
      // The last dot is taken here, matching the caller, which also cuts the name at its last dot:
      // "*.tar.gz" names "gz", and "x.tar.gz" is looked up as "gz".
      const char* dot = nullptr;
      for (const char* r = q; r < e; ++r)
        if (*r == '.') dot = r;
      if (dot) {
        const size_t n = size_t(e - dot - 1);
        if (n == 1 && dot[1] == '*') return true;
        if (EqualNoCase(dot + 1, n, ext, std::strlen(ext))) return true;
      }
      if (!*end) break;
      q = end + 1;
    }
  }
  return false;
}

}  // namespace

void OpenDlgApplyDefaultExtension(LPCSTR name, LPCSTR filter, LPCSTR defExt, LPSTR out, int size) {
  if (size <= 0) return;
  out[0] = 0;
  if (!name || !*name || HasWildcard(name)) return;
  char buffer[OPENDLG_PATH * 2];
  Copy(buffer, sizeof buffer, name);
  // The dot is searched only behind the last slash, so a dot in a folder name is not taken for an
  // extension: "/a.b/name" has none.
  const char* slash = std::strrchr(buffer, '/');
  char* base = slash ? const_cast<char*>(slash) + 1 : buffer;
  char* dot = std::strrchr(base, '.');
  bool keep = false;
  // With the patterns "*.txt" and the default "txt": "a.txt" stays, "a.doc" becomes "a.doc.txt"
  // and "a." becomes "a.txt". An unknown extension is treated as part of the name, not replaced.
  if (dot) {
    if (dot[1] == 0)
      *dot = 0;  // a lone final dot goes, the default extension comes
    else
      keep = FilterNamesExtension(filter, dot + 1);
  }
  // A default extension that is empty or a pattern itself adds nothing.
  if (!keep && defExt && *defExt && !HasWildcard(defExt) && *base)
    std::snprintf(out, size_t(size), "%s.%s", buffer, defExt);
  else
    Copy(out, size, buffer);
}

// ---------------------------------------------------------------------------
// The context and the platform's dialog

OpenDlgContext* OpenDlgGetContext(HWND dialog) {
  // Gives null before the context is set and after it is removed; callers handling early or late
  // messages must test for that.
  return static_cast<OpenDlgContext*>(GetPropA(dialog, kContextProp));
}

void OpenDlgSetContext(HWND dialog, OpenDlgContext* context) {
  if (context)
    SetPropA(dialog, kContextProp, context);
  else
    RemovePropA(dialog, kContextProp);
}

// Without a caller's hook the answer is 0. That lets ODN_FILEOK pass, but counts as a failed save
// for ODN_SAVEINFO. c->dialog must be set before the first call.
UINT_PTR OpenDlgCallHook(OpenDlgContext* c, UINT message, WPARAM wParam, LPARAM lParam) {
  return c->hook ? c->hook(c->dialog, message, wParam, lParam) : 0;
}

// In the list-view style c->dialog is the page inside the platform's dialog, so the platform's own
// controls (edt1, cmb1, IDOK) belong to its parent. The template's controls are looked up in
// c->dialog itself.
HWND OpenDlgCommonDialog(OpenDlgContext* c) { return c->explorer ? GetParent(c->dialog) : c->dialog; }

// Fails without touching out when the folder is unknown, empty or does not fit with its zero. The
// two styles differ in the source: a message to the platform's dialog, or the text of the static
// control stc1.
BOOL OpenDlgCurrentFolder(OpenDlgContext* c, LPSTR out, int size) {
  char folder[OPENDLG_PATH * 4] = "";
  if (c->explorer) {
    // The message answers the length including the zero, or a negative value on failure.
    LRESULT n = SendMessageA(GetParent(c->dialog), CDM_GETFOLDERPATH, sizeof folder, LPARAM(folder));
    if (n <= 0 || n > OPENDLG_PATH) return FALSE;
  } else {
    GetDlgItemTextA(c->dialog, stc1, folder, sizeof folder);
  }
  if (!folder[0] || int(std::strlen(folder)) >= size) return FALSE;
  Copy(out, size, folder);
  return TRUE;
}

BOOL OpenDlgCurrentDrive(OpenDlgContext* c, LPSTR out, int size) {
  char folder[OPENDLG_PATH];
  if (!OpenDlgCurrentFolder(c, folder, sizeof folder)) return FALSE;
  // The classic drive box shows the mount point holding the folder.
  if (!c->explorer) {
    HWND drives = GetDlgItem(c->dialog, cmb2);
    LRESULT at = drives ? SendMessageA(drives, CB_GETCURSEL, 0, 0) : CB_ERR;
    // The text length excludes the zero, so it must be smaller than size, not equal to it.
    if (at >= 0 && SendMessageA(drives, CB_GETLBTEXTLEN, WPARAM(at), 0) < size) {
      SendMessageA(drives, CB_GETLBTEXT, WPARAM(at), LPARAM(out));
      // An item that does not begin with "/" is no path; the search by file system below then
      // overwrites out.
      if (out[0] == '/') return TRUE;
    }
  }
  // Otherwise the highest folder above it on the same file system.
  struct stat info;
  if (::stat(kernel::HostPath(folder).c_str(), &info) != 0) return FALSE;
  std::string path = folder;
  // Climbs while the parent has the same device number. For "/mnt/disk/a/b" with a file system
  // mounted at "/mnt/disk", it passes "/mnt/disk/a" and "/mnt/disk", finds another device at
  // "/mnt" and stops with "/mnt/disk".
  while (path != "/") {
    size_t slash = path.rfind('/');
    std::string parent = slash == 0 || slash == std::string::npos ? "/" : path.substr(0, slash);
    struct stat up;
    if (::stat(kernel::HostPath(parent.c_str()).c_str(), &up) != 0 || up.st_dev != info.st_dev) break;
    path = parent;
  }
  if (int(path.size()) >= size) return FALSE;
  Copy(out, size, path.c_str());
  return TRUE;
}

BOOL OpenDlgEnterFolder(OpenDlgContext* c, LPCSTR folder) {
  // The platform enters a folder typed into the name field and answered
  // with OK; the typed text is given back afterwards.
  HWND common = OpenDlgCommonDialog(c);
  char kept[OPENDLG_PATH * 4] = "";
  GetDlgItemTextA(common, edt1, kept, sizeof kept);
  SetDlgItemTextA(common, edt1, folder);
  // While passOk is set, ClassicCommand lets IDOK through to the platform at once, without the
  // file-information question or ODN_FILEOK. The message is sent, not posted, so the flag covers
  // just this one OK.
  c->passOk = TRUE;
  SendMessageA(common, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), LPARAM(GetDlgItem(common, IDOK)));
  c->passOk = FALSE;
  SetDlgItemTextA(common, edt1, kept);
  char now[OPENDLG_PATH];
  // Success is judged by where the dialog now stands, not by the answer to OK. The comparison is
  // exact, so the folder must be spelled as the platform reports it.
  return OpenDlgCurrentFolder(c, now, sizeof now) && std::strcmp(now, folder) == 0;
}

// ---------------------------------------------------------------------------
// Shared steps

void OpenDlgWarn(OpenDlgContext* c, UINT textId) {
  char text[100];
  Copy(text, sizeof text, RtLoadString(textId));
  MessageBoxA(OpenDlgCommonDialog(c), text, c->title, MB_OK | MB_ICONWARNING);
}

// True only if a path is configured and an existing file, not a folder, is found there.
BOOL OpenDlgBrowserInstalled() {
  char path[OPENDLG_PATH * 2];
  if (CfgGetMediaBrowserPath(path, sizeof path) <= 0) return FALSE;
  DWORD a = GetFileAttributesA(path);
  return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

// Brings c->patterns and c->defExt in line with the file type selected in cmb1. With askFolder the
// caller's hook may also name a folder for that type, which is then entered.
void OpenDlgApplyFilter(OpenDlgContext* c, BOOL askFolder) {
  HWND common = OpenDlgCommonDialog(c);
  HWND types = GetDlgItem(common, cmb1);
  int index = types ? int(SendMessageA(types, CB_GETCURSEL, 0, 0)) : 0;
  // No selection counts as the first type.
  if (index < 0) index = 0;
  // The pair (description, patterns) of that index.
  const char* p = c->filter;
  // Stays null if the filter has no pair for the index; the patterns and the default extension
  // then keep their former values, at first the caller's lpstrDefExt.
  const char* found = nullptr;
  for (int i = 0; p && *p; ++i) {
    p += std::strlen(p) + 1;
    if (i == index) found = p;
    p += std::strlen(p) + (*p ? 1 : 0);
  }
  if (found) {
    // The order matters: the default extension is taken from the tidied list, so blanks around a
    // pattern do not end up in it.
    Copy(c->patterns, sizeof c->patterns, found);
    OpenDlgTidyPatterns(c->patterns);
    OpenDlgDefaultExtension(c->patterns, c->defExt, 256);
  }
  if (!askFolder || !types) return;
  char typeText[OPENDLG_PATH] = "";
  // A type text that is too long for the buffer is left out, and the hook then sees an empty one.
  if (SendMessageA(types, CB_GETLBTEXTLEN, WPARAM(index), 0) < LRESULT(sizeof typeText))
    SendMessageA(types, CB_GETLBTEXT, WPARAM(index), LPARAM(typeText));
  char folder[OPENDLG_PATH] = "";
  OpenDlgTypeFolderRec rec{folder, typeText};
  OpenDlgCallHook(c, ODN_GETTYPEFOLDER, 0, LPARAM(&rec));
  // Forces an end in case the hook filled the whole buffer without a zero.
  folder[OPENDLG_PATH - 1] = 0;
  if (!folder[0]) return;
  // The case of the folder stays: paths here are case-sensitive.
  size_t n = std::strlen(folder);
  while (n > 1 && folder[n - 1] == '/') folder[--n] = 0;
  OpenDlgEnterFolder(c, folder);
}

// Turns the text of edt1 into a full path. Answers FALSE with out empty for an empty name, a
// pattern, an unknown folder or a path that does not fit, so callers may use out without testing
// the answer. size must be at least 1.
BOOL OpenDlgGetFileName(OpenDlgContext* c, LPSTR out, int size) {
  out[0] = 0;
  // Done on each call so that the default extension belongs to the type selected now, even if the
  // change of type has not been handled yet.
  OpenDlgApplyFilter(c, FALSE);
  HWND common = OpenDlgCommonDialog(c);
  char text[OPENDLG_PATH * 4] = "";
  GetDlgItemTextA(common, edt1, text, sizeof text);
  Trim(text);
  // With multiple selection only the text up to the first blank counts, so this function answers a
  // single path.
  if (c->multiSelect)
    if (char* blank = std::strchr(text, ' ')) *blank = 0;
  char name[OPENDLG_PATH * 4];
  OpenDlgApplyDefaultExtension(text, c->filter, c->defExt, name, sizeof name);
  if (!name[0]) return FALSE;
  char folder[OPENDLG_PATH];
  if (!OpenDlgCurrentFolder(c, folder, sizeof folder)) return FALSE;
  std::string joined;
  if (c->explorer) {
    // Only the name and extension of the typed text count.
    const char* slash = std::strrchr(name, '/');
    // In folder "/home" a typed "/x/y.txt" gives "/home/y.txt". The root folder gets no second
    // slash.
    joined = std::string(folder) + (std::strcmp(folder, "/") ? "/" : "") + (slash ? slash + 1 : name);
  } else {
    joined = name[0] == '/' ? std::string(name) : std::string(folder) + "/" + name;
  }
  char full[OPENDLG_PATH * 4];
  DWORD n = GetFullPathNameA(joined.c_str(), sizeof full, full, nullptr);
  // GetFullPathNameA answers 0 on failure and the size it needs when the buffer is too small, so a
  // value of at least the buffer's size is a failure as well.
  if (n == 0 || n >= sizeof full || int(n) >= size) return FALSE;
  Copy(out, size, full);
  return TRUE;
}

void OpenDlgDrawPreview(OpenDlgContext* c, BOOL fromNameChange) {
  HWND preview = GetDlgItem(c->dialog, IDC_OPENDLG_PREVIEW);
  if (!preview || !c->hook) return;
  HWND check = GetDlgItem(c->dialog, IDC_OPENDLG_PREVCHK);
  // A template without the check box has its preview on.
  const bool off = check && SendMessageA(check, BM_GETCHECK, 0, 0) != BST_CHECKED;
  // When the preview is off, a name change needs no redraw. Other callers go on with an empty
  // path, which lets the hook clear the box.
  if (off && fromNameChange) return;
  char path[OPENDLG_PATH * 4] = "";
  if (!off) OpenDlgGetFileName(c, path, sizeof path);
  HWND types = GetDlgItem(OpenDlgCommonDialog(c), cmb1);
  OpenDlgPreviewRec rec{path, 0, preview, types ? int(SendMessageA(types, CB_GETCURSEL, 0, 0)) : 0};
  OpenDlgCallHook(c, ODN_DRAWPREVIEW, 0, LPARAM(&rec));
}

// Compares the current full path with the last one seen in c->result and passes a change on. It is
// called from several messages, often with nothing changed, so the early return keeps the hook
// from being told twice.
void OpenDlgNameChanged(OpenDlgContext* c) {
  if (!c->result) return;
  char name[OPENDLG_PATH * 4] = "";
  OpenDlgGetFileName(c, name, sizeof name);
  if (std::strcmp(name, c->result) == 0) return;
  // Must come before c->result is overwritten: the edited file information belongs to the previous
  // file, which c->result still names.
  OpenDlgSaveInfo(c, FALSE);
  LPCSTR current = name;
  OpenDlgCallHook(c, ODN_SELCHANGE, 0, LPARAM(&current));
  OpenDlgDrawPreview(c, TRUE);
  // The size is that of the allocation made in Run. An unusable name is stored as an empty one, so
  // c->result always reflects the last state seen.
  Copy(c->result, int(c->maxFile + OPENDLG_PATH), name);
}

// Asks whether changed file information is to be saved for the file in c->result. OK and Cancel
// pass TRUE for flag, which leaves out relisting; a name change passes FALSE.
void OpenDlgSaveInfo(OpenDlgContext* c, BOOL flag) {
  // The edit fields' own modify flags are read too, because infoChanged is otherwise set only when
  // a field loses the focus.
  if (c->open) {
    for (int id : {IDC_OPENDLG_INFO1, IDC_OPENDLG_INFO2})
      if (HWND field = GetDlgItem(c->dialog, id))
        if (SendMessageA(field, EM_GETMODIFY, 0, 0)) c->infoChanged = TRUE;
  }
  if (c->infoChanged) {
    c->infoChanged = FALSE;
    char question[100];
    Copy(question, sizeof question, RtLoadString(21813));
    if (MessageBoxA(OpenDlgCommonDialog(c), question, c->title, MB_ICONQUESTION | MB_YESNO) == IDYES) {
      OpenDlgSaveInfoRec rec{c->result};
      // An answer of 0 from the hook brings the warning. After a successful save the list is
      // rebuilt only in the classic style, with the second view entry selected and flag FALSE.
      if (!OpenDlgCallHook(c, ODN_SAVEINFO, 0, LPARAM(&rec)))
        OpenDlgWarn(c, 21814);
      else if (!c->explorer && !flag && GetDlgItem(c->dialog, IDC_OPENDLG_VIEW) &&
               SendDlgItemMessageA(c->dialog, IDC_OPENDLG_VIEW, CB_GETCURSEL, 0, 0) == 1)
        OpenDlgRelist(c->dialog, c);
    } else {
      // On No the hook is told the old path again, which gives it the chance to put back the
      // fields' contents.
      LPCSTR current = c->result;
      OpenDlgCallHook(c, ODN_SELCHANGE, 0, LPARAM(&current));
    }
    // Without clearing the modify flags the next call would ask about the same edit again.
    for (int id : {IDC_OPENDLG_INFO1, IDC_OPENDLG_INFO2})
      if (HWND field = GetDlgItem(c->dialog, id)) SendMessageA(field, EM_SETMODIFY, FALSE, 0);
  }
  if (!c->explorer)
    if (HWND drives = GetDlgItem(c->dialog, cmb2)) InvalidateRect(drives, nullptr, TRUE);
}

// ---------------------------------------------------------------------------
// The classic style

namespace {

void ShowOptions(HWND dialog, OpenDlgContext* c, BOOL show) {
  HWND button = GetDlgItem(dialog, IDC_OPENDLG_OPTIONS);
  if (!button) return;
  RECT outer;
  GetWindowRect(dialog, &outer);
  // Controls in the folded part are disabled, since otherwise the Tab key could still reach them
  // out of sight. The browser button also stays disabled when there is no media browser.
  for (int id : {IDC_OPENDLG_VIEW, IDC_OPENDLG_SEARCH, IDC_OPENDLG_BROWSER, IDC_OPENDLG_INFO1, IDC_OPENDLG_INFO2})
    if (HWND control = GetDlgItem(dialog, id))
      EnableWindow(control, show && (id != IDC_OPENDLG_BROWSER || OpenDlgBrowserInstalled()));
  if (show) {
    SetWindowPos(dialog, nullptr, 0, 0, c->fullWidth, c->fullHeight, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    SetWindowTextA(button, RtLoadString(21810));
  } else {
    RECT b;
    GetWindowRect(button, &b);
    // The folded height ends just below the options button. With the dialog's top at 100, the
    // button's bottom at 400 and a frame of 3 it is 400 + 9 - 100 = 309.
    const int height = b.bottom + 3 * GetSystemMetrics(SM_CYDLGFRAME) - outer.top;
    SetWindowPos(dialog, nullptr, 0, 0, outer.right - outer.left, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    SetWindowTextA(button, RtLoadString(21811));
  }
  c->optionsShown = show;
}

// Runs after the caller's hook has seen WM_INITDIALOG. The patterns must be loaded before the list
// is first filled.
UINT_PTR ClassicInit(HWND dialog, OpenDlgContext* c) {
  c->searchMode = 0;
  c->sortSwitch = 0;
  c->infoChanged = FALSE;
  c->resultsShown = FALSE;
  c->lastSearch[0] = 0;
  c->browserChosen = 0;
  InitCommonControls();
  UiSetDialogFont3d(dialog, RtResourceInstance(), c->look3d);
  OpenDlgApplyFilter(c, FALSE);
  // Leaves room for the zero in the caller's buffer. A limit of 0 means the edit control's own
  // maximum.
  SendDlgItemMessageA(dialog, edt1, EM_LIMITTEXT, WPARAM(c->maxFile > 0 ? c->maxFile - 1 : 0), 0);
  if (HWND check = GetDlgItem(dialog, IDC_OPENDLG_PREVCHK))
    SendMessageA(check, BM_SETCHECK, OpenDlgCallHook(c, ODN_GETPREVIEWSTATE, 0, 0) ? BST_CHECKED : BST_UNCHECKED,
                 0);
  if (GetDlgItem(dialog, IDC_OPENDLG_LIST)) {
    // When the list view cannot be made, the rest of this setup is skipped.
    if (!OpenDlgCreateListView(dialog, c)) return 0;
    OpenDlgRefreshList(dialog, c);
  }
  c->optionsShown = FALSE;
  if (GetDlgItem(dialog, IDC_OPENDLG_OPTIONS)) {
    // The full size has to be measured before the first fold, because ShowOptions uses it to
    // unfold again.
    RECT r;
    GetWindowRect(dialog, &r);
    c->fullWidth = r.right - r.left;
    c->fullHeight = r.bottom - r.top;
    ShowOptions(dialog, c, FALSE);
  }
  // Needed for templates without the options button, where ShowOptions returns before it reaches
  // this control.
  if (HWND browser = GetDlgItem(dialog, IDC_OPENDLG_BROWSER))
    if (!OpenDlgBrowserInstalled()) EnableWindow(browser, FALSE);
  if (HWND view = GetDlgItem(dialog, IDC_OPENDLG_VIEW)) {
    SendMessageA(view, CB_RESETCONTENT, 0, 0);
    SendMessageA(view, CB_ADDSTRING, 0, LPARAM(RtLoadString(21815)));
    SendMessageA(view, CB_ADDSTRING, 0, LPARAM(RtLoadString(21816)));
    SendMessageA(view, CB_SETCURSEL, 0, 0);
    c->viewChoice = 0;
  }
  // Remembered so that ClassicCommand can tell a real change of type from choosing the same entry
  // again.
  c->typeIndex = int(SendDlgItemMessageA(dialog, cmb1, CB_GETCURSEL, 0, 0));
  return 0;
}

// OK: a typed pattern or folder is served by our list too; the caller may
// keep the dialog open.
UINT_PTR ClassicOnOk(HWND dialog, OpenDlgContext* c) {
  if (c->listView && GetFocus() == GetDlgItem(dialog, edt1)) {
    char text[OPENDLG_PATH * 4] = "";
    GetDlgItemTextA(dialog, edt1, text, sizeof text);
    Trim(text);
    char folder[OPENDLG_PATH];
    if (text[0] && OpenDlgCurrentFolder(c, folder, sizeof folder)) {
      std::string joined = text[0] == '/' ? std::string(text) : std::string(folder) + "/" + text;
      char full[OPENDLG_PATH * 4];
      DWORD n = GetFullPathNameA(joined.c_str(), sizeof full, full, nullptr);
      if (n > 0 && n < sizeof full) {
        if (HasWildcard(text)) {
          char* slash = std::strrchr(full, '/');
          std::string where = slash == full ? "/" : std::string(full, size_t(slash - full));
          const char* pattern = slash + 1;
          DWORD a = GetFileAttributesA(where.c_str());
          if (*pattern && a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY)) {
            Copy(c->patterns, sizeof c->patterns, pattern);
            OpenDlgTidyPatterns(c->patterns);
            c->resultsShown = FALSE;
            // In the same folder no folder change would follow to bring the list up to date, so it
            // is rebuilt here. It must happen before OpenDlgGetFileName below, which loads the
            // selected type's patterns again.
            if (where == folder)
              OpenDlgRefreshList(dialog, c);
            else
              c->listedFolder[0] = 0;  // listed once the platform is there
          }
        } else {
          DWORD a = GetFileAttributesA(full);
          if (a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY)) {
            // A typed folder brings back the patterns of the selected type, and the folder's files
            // take the place of any search results.
            OpenDlgApplyFilter(c, FALSE);
            c->resultsShown = FALSE;
          }
        }
      }
    }
    // Posted, not sent: the platform acts on OK only after this hook has returned.
    PostMessageA(dialog, kMsgFollowFolder, 0, 0);
  } else if (GetFocus() == GetDlgItem(dialog, lst2)) {
    c->resultsShown = FALSE;
    PostMessageA(dialog, kMsgFollowFolder, 0, 0);
  }
  // The hook learns the check box's state on each OK that gets this far, even if the text turns
  // out to be a pattern or a folder.
  if (HWND check = GetDlgItem(dialog, IDC_OPENDLG_PREVCHK))
    OpenDlgCallHook(c, ODN_PREVIEWSTATE, 0, LPARAM(SendMessageA(check, BM_GETCHECK, 0, 0)));
  char name[OPENDLG_PATH * 4];
  // A pattern or a folder is no file: the platform goes on with it.
  if (!OpenDlgGetFileName(c, name, sizeof name)) return 0;
  LPCSTR chosen = name;
  // The answer goes back to the platform as the hook's result, so a non-zero one ends the handling
  // of OK and the dialog stays open.
  return OpenDlgCallHook(c, ODN_FILEOK, 0, LPARAM(&chosen));
}

// Cases that break off the switch also reach the caller's hook as plain WM_COMMAND. OK and Cancel
// return early; the hook hears of them through ODN_FILEOK and ODN_CANCEL.
UINT_PTR ClassicCommand(HWND dialog, OpenDlgContext* c, UINT message, WPARAM wParam, LPARAM lParam) {
  const int id = LOWORD(wParam);
  const int code = HIWORD(wParam);
  HWND control = reinterpret_cast<HWND>(lParam);
  switch (id) {
    case IDOK: {
      if (c->passOk) return 0;
      HWND view = GetDlgItem(dialog, IDC_OPENDLG_VIEW);
      // With the view list dropped down, Enter only closes that list; the answer 1 keeps the
      // dialog from taking it as OK.
      if (view && SendMessageA(view, CB_GETDROPPEDSTATE, 0, 0)) {
        SendMessageA(view, CB_SHOWDROPDOWN, FALSE, 0);
        return 1;
      }
      OpenDlgSaveInfo(c, TRUE);
      return ClassicOnOk(dialog, c);
    }
    case IDCANCEL:
      OpenDlgSaveInfo(c, TRUE);
      return OpenDlgCallHook(c, ODN_CANCEL, 0, 0);
    case IDC_OPENDLG_PREVCHK:
      OpenDlgDrawPreview(c, FALSE);
      break;
    case IDC_OPENDLG_INFO1:
    case IDC_OPENDLG_INFO2:
      if (!c->open) break;
      // Gaining the focus clears the modify flag and losing it records an edit, so infoChanged
      // stands for changes made while the user was in the field.
      if (code == EN_SETFOCUS) SendMessageA(control, EM_SETMODIFY, FALSE, 0);
      if (code == EN_KILLFOCUS && SendMessageA(control, EM_GETMODIFY, 0, 0)) c->infoChanged = TRUE;
      break;
    case IDC_OPENDLG_VIEW:
      if (DlgIsComboSelectionFinal(dialog, wParam, control)) {
        short choice = short(SendMessageA(control, CB_GETCURSEL, 0, 0));
        if (choice != c->viewChoice) {
          c->viewChoice = choice;
          OpenDlgRelist(dialog, c);
        }
      }
      break;
    case IDC_OPENDLG_OPTIONS:
      if (code != BN_CLICKED) break;
      if (c->optionsShown) {
        // The focus moves first, because folding disables the controls in the options part, and a
        // disabled control holding the focus would leave the keyboard dead.
        SetFocus(GetDlgItem(dialog, IDC_OPENDLG_OPTIONS));
        ShowOptions(dialog, c, FALSE);
      } else {
        ShowOptions(dialog, c, TRUE);
      }
      {
        LPCSTR current = c->result;
        OpenDlgCallHook(c, ODN_SELCHANGE, 0, LPARAM(&current));
      }
      break;
    case IDC_OPENDLG_SEARCH:
      if (code == BN_CLICKED) c->resultsShown = OpenDlgRunSearchDialog(dialog, c);
      break;
    case IDC_OPENDLG_BROWSER:
      if (code == BN_CLICKED) {
        // The flag is set before Cancel is posted. The dialog then ends on the usual Cancel path,
        // and Run reads the flag to start the browser and answer 0.
        c->browserChosen = 1;
        PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), LPARAM(GetDlgItem(dialog, IDCANCEL)));
      }
      break;
    case lst2:
      if (code == LBN_DBLCLK) {
        c->resultsShown = FALSE;
        PostMessageA(dialog, kMsgFollowFolder, 0, 0);
      }
      break;
    case cmb1:
      if (DlgIsComboSelectionFinal(dialog, wParam, control)) {
        int index = int(SendMessageA(control, CB_GETCURSEL, 0, 0));
        if (index != c->typeIndex) {
          c->typeIndex = index;
          // May move the dialog to a folder named by the hook. The list is refreshed afterwards in
          // either case, since the patterns can differ even when the folder does not.
          OpenDlgApplyFilter(c, TRUE);
          c->resultsShown = FALSE;
          OpenDlgRefreshList(dialog, c);
        }
      }
      break;
    case cmb2:
      if (DlgIsComboSelectionFinal(dialog, wParam, control)) {
        c->resultsShown = FALSE;
        // An empty listedFolder differs from every real folder, so the posted message rebuilds the
        // list even if the folder is unchanged.
        c->listedFolder[0] = 0;
        PostMessageA(dialog, kMsgFollowFolder, 0, 0);
      }
      break;
    case edt1:
      if (code == EN_CHANGE) {
        OpenDlgNameChanged(c);
        // The list follows only what is typed; text put into the field while the focus is
        // elsewhere does not scroll it.
        if (c->listView && GetFocus() == GetDlgItem(dialog, edt1)) {
          char text[OPENDLG_PATH * 4] = "";
          GetDlgItemTextA(dialog, edt1, text, sizeof text);
          OpenDlgScrollToPrefix(dialog, c, text);
        }
      }
      break;
  }
  return OpenDlgCallHook(c, message, wParam, lParam);
}

// The hook of the classic style: it sees the platform dialog's messages
// before the platform does; a non-zero answer ends their handling.
UINT_PTR CALLBACK ClassicHook(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  OpenDlgContext* c = OpenDlgGetContext(dialog);
  if (message == WM_INITDIALOG) {
    OPENFILENAMEA* ofn = reinterpret_cast<OPENFILENAMEA*>(lParam);
    // The context travels in lCustData, since no property exists yet. The caller's own value is
    // put back before its hook sees the record.
    c = reinterpret_cast<OpenDlgContext*>(ofn->lCustData);
    ofn->lCustData = c->custData;
    c->dialog = dialog;
    c->ofn = ofn;
    OpenDlgSetContext(dialog, c);
    // Without a caller's hook the answer is 1, which lets the system set the initial focus.
    UINT_PTR answer = c->hook ? c->hook(dialog, WM_INITDIALOG, wParam, lParam) : 1;
    ClassicInit(dialog, c);
    return answer;
  }
  // Some messages arrive before WM_INITDIALOG or after the property is gone; they go to the
  // platform untouched.
  if (!c) return 0;
  switch (message) {
    // Only the link is cut here. Run still needs the context after the dialog has closed and frees
    // it itself.
    case WM_NCDESTROY:
      OpenDlgSetContext(dialog, nullptr);
      return 0;
    case WM_PAINT: {
      HWND preview = GetDlgItem(dialog, IDC_OPENDLG_PREVIEW);
      if (preview && IsWindowVisible(preview)) {
        RECT update, box;
        // The update area must be read before the platform paints, because painting clears it.
        // FALSE leaves the background alone. The hook is asked to draw only if the area touches
        // the preview box.
        if (GetUpdateRect(dialog, &update, FALSE)) {
          GetWindowRect(preview, &box);
          MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&box), 2);
          RECT both;
          if (IntersectRect(&both, &update, &box)) OpenDlgDrawPreview(c, FALSE);
        }
      }
      return OpenDlgCallHook(c, message, wParam, lParam);
    }
    case WM_SYSCOLORCHANGE:
      UiOnSysColorChange();
      return 1;
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC: {
      if (message == WM_CTLCOLORSTATIC && reinterpret_cast<HWND>(lParam) == GetDlgItem(dialog, stc1)) {
        // The platform repaints the folder text after a folder change.
        char folder[OPENDLG_PATH];
        if (OpenDlgCurrentFolder(c, folder, sizeof folder) && std::strcmp(folder, c->listedFolder) != 0) {
          c->resultsShown = FALSE;
          OpenDlgRefreshList(dialog, c);
        }
        // A new folder changes the full path even when the text in the name field stays the same.
        OpenDlgNameChanged(c);
      }
      HBRUSH brush = UiCtlColor3d(message, wParam, lParam, c->look3d);
      // The caller's hook is called in either case, but its brush is used only when the 3D look
      // supplies none.
      UINT_PTR theirs = OpenDlgCallHook(c, message, wParam, lParam);
      return brush ? UINT_PTR(brush) : theirs;
    }
    case WM_DRAWITEM:
      if (c->listView && wParam == lst1) return 1;
      return OpenDlgCallHook(c, message, wParam, lParam);
    case WM_NOTIFY: {
      NMHDR* hdr = reinterpret_cast<NMHDR*>(lParam);
      // Notifications from controls other than the list view end here and do not reach the
      // caller's hook.
      if (hdr->idFrom == IDC_OPENDLG_LIST) return UINT_PTR(OpenDlgListNotify(dialog, c, hdr));
      return 1;
    }
    case WM_COMMAND:
      return ClassicCommand(dialog, c, message, wParam, lParam);
    default:
      if (message == kMsgFollowFolder) {
        char folder[OPENDLG_PATH];
        // Does nothing if the folder is already listed, so several posted messages cost no more
        // than one refresh.
        if (OpenDlgCurrentFolder(c, folder, sizeof folder) && std::strcmp(folder, c->listedFolder) != 0) {
          c->resultsShown = FALSE;
          OpenDlgRefreshList(dialog, c);
        }
        return 1;
      }
      return OpenDlgCallHook(c, message, wParam, lParam);
  }
}

// Runs both forms. Failing to get memory, or a null record, answers like Cancel: 1 for open, 0 for
// save.
int Run(OPENFILENAME* callers, BOOL look3d, bool open) {
  if (!callers) return open ? 1 : 0;
  HmHandle handle = 0;
  OpenDlgContext* c = nullptr;
  if (!HmAllocLockChecked(&handle, reinterpret_cast<void**>(&c), sizeof(OpenDlgContext), "opendlg1", __LINE__))
    return open ? 1 : 0;
  std::memset(c, 0, sizeof *c);
  c->self = handle;
  // The platform runs a copy: the caller's record keeps its hook and value.
  OPENFILENAMEA ofn = *callers;
  // The hook pointer counts only with its flag; without it the field may hold anything.
  c->hook = (ofn.Flags & OFN_ENABLEHOOK) ? ofn.lpfnHook : nullptr;
  Copy(c->defExt, sizeof c->defExt, ofn.lpstrDefExt);
  // The title and filter are borrowed, not copied, which is enough because the call does not
  // return before the dialog ends.
  c->title = ofn.lpstrTitle;
  c->filter = ofn.lpstrFilter;
  c->custData = ofn.lCustData;
  c->open = open;
  c->look3d = look3d;
  c->explorer = SysIsNewShell() && !gClassicForTests;
  ofn.lCustData = LPARAM(c);
  if (c->explorer) {
    ofn.lpfnHook = OpenDlgExplorerHook;
    ofn.Flags |= OFN_ENABLEHOOK | OFN_EXPLORER | OFN_LONGNAMES;
  } else {
    ofn.lpfnHook = ClassicHook;
    ofn.Flags = (ofn.Flags | OFN_ENABLEHOOK) & ~DWORD(OFN_EXPLORER);
  }
  c->multiSelect = (ofn.Flags & OFN_ALLOWMULTISELECT) != 0;
  c->maxFile = ofn.nMaxFile;
  int result = 0;
  // The buffer is longer than the caller's, so a name that is too long is kept whole and can be
  // recognised below instead of being cut unnoticed.
  if (HmAllocLockChecked(&c->resultHandle, reinterpret_cast<void**>(&c->result), c->maxFile + OPENDLG_PATH,
                         "opendlg1", __LINE__)) {
    std::memset(c->result, 0, c->maxFile + OPENDLG_PATH);
    const BOOL ok = open ? GetOpenFileNameA(&ofn) : GetSaveFileNameA(&ofn);
    // The platform worked on the copy, so its answers are carried back by hand. Of the flags only
    // the read-only state is taken over, which hides the hook and style flags added here.
    callers->nFilterIndex = ofn.nFilterIndex;
    callers->nFileOffset = ofn.nFileOffset;
    callers->nFileExtension = ofn.nFileExtension;
    callers->Flags = (callers->Flags & ~DWORD(OFN_READONLY)) | (ofn.Flags & OFN_READONLY);
    // The last name seen replaces the platform's answer, but only when it
    // fits the caller's buffer with its zero.
    const size_t length = std::strlen(c->result);
    // An empty c->result neither fits nor counts as too long; the platform's own answer then stays
    // in the caller's buffer.
    const bool fits = length > 0 && callers->lpstrFile && length < callers->nMaxFile;
    if (ok && fits) {
      std::memcpy(callers->lpstrFile, c->result, length + 1);
      const char* slash = std::strrchr(c->result, '/');
      // For "/home/a.txt" the last slash is at 5, so the name starts at 6, and the dot at 7 puts
      // the extension at 8. Without a dot in the name the extension offset points at the closing
      // zero.
      const size_t nameAt = slash ? size_t(slash - c->result) + 1 : 0;
      const char* dot = std::strrchr(c->result + nameAt, '.');
      callers->nFileOffset = WORD(nameAt);
      callers->nFileExtension = WORD(dot ? size_t(dot - c->result) + 1 : length);
    }
    // A name that does not fit leaves the buffer empty (the platform may
    // have put the size it needed there).
    const bool tooLong = length > 0 && !fits && (ok || CommDlgExtendedError() == FNERR_BUFFERTOOSMALL);
    if (tooLong && callers->lpstrFile && callers->nMaxFile > 0) callers->lpstrFile[0] = 0;
    // The media-browser button hands over to that program: it starts as
    // the dialog goes.
    if (open && c->browserChosen) CfgStartMediaBrowser();
    if (open)
      result = c->browserChosen ? 0 : ok && !tooLong ? 2 : 1;
    else
      result = ok && !tooLong ? 1 : 0;
    // Freed before the context, because this handle is stored inside it. The lists go next for the
    // same reason, and c is invalid once the last handle is freed.
    HmUnlockFree(&c->resultHandle);
  } else {
    result = open ? 1 : 0;
  }
  OpenDlgFreeLists(c);
  HmUnlockFree(&handle);
  return result;
}

}  // namespace

int OpenDlgRunOpen(OPENFILENAME* ofn, BOOL look3d) { return Run(ofn, look3d, true); }
int OpenDlgRun(OPENFILENAME* ofn, BOOL look3d) { return Run(ofn, look3d, false); }

void OpenDlgSetClassicForTests(BOOL classic) { gClassicForTests = classic; }
BOOL OpenDlgClassicForTests() { return gClassicForTests; }
