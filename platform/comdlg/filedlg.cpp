// The open-file and save-file dialogs.  Both styles share one state and one
// way of taking the typed name: the classic style lists files and folders in
// list boxes and lets its hook see the dialog's messages first; the list-view
// style takes the caller's template as a child page whose hook hears
// WM_NOTIFY (CDN_...) and may ask the dialog through CDM_... messages.
#include <sys/stat.h>

#include <cctype>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "platform/base/codepage.h"
#include "platform/comdlg/cdpriv.h"
#include "platform/gdi/wingdi.h"
#include "platform/kernel/fileapi.h"
#include "platform/kernel/findfile.h"
#include "platform/kernel/pathtext.h"
#include "platform/kernel/savefile.h"

namespace {

using comdlg::CopyOut;
using comdlg::SetError;

// Names of the window properties that tie state to windows: the dialog carries its FileDialog
// pointer under the first, the caller's page carries the hook under the second. Both are set at
// WM_INITDIALOG and removed at WM_NCDESTROY.
constexpr const char* kStateProp = "comdlg.file";
constexpr const char* kHookProp = "comdlg.hook";

// Commands of the view buttons.
constexpr int kCmdUp = 0xA001;
constexpr int kCmdList = 0xA003;
constexpr int kCmdDetails = 0xA004;

// The state of one dialog run. It lives on the stack of Run for as long as the modal call lasts,
// and the window procedures reach it through a window property, so no pointer to it may be kept
// after the dialog ends.
struct FileDialog {
  // The caller's record, not owned. Its flags are read while the dialog runs, and nFilterIndex and
  // the result fields are written straight into it, so a hook sees the changes at once.
  OPENFILENAMEA* ofn = nullptr;
  bool save = false;
  bool explorer = false;
  HWND dialog = nullptr;
  // Null when the caller gave neither template nor hook; Notify then answers 0, which counts as
  // agreement.
  HWND page = nullptr;
  HWND toolbar = nullptr;
  std::string folder;
  // Counted from 0 in the same order as the type combo box, while nFilterIndex counts from 1.
  std::vector<std::pair<std::string, std::string>> filters;  // text, patterns
  // The pattern in force. It may be a wildcard the user typed, which belongs to no entry of the
  // filters.
  std::string pattern;                                       // "*.txt;*.doc"
  std::string initialName;
  std::vector<BYTE> emptyPage;
  UINT fileOkMessage = 0;
  UINT selChangeMessage = 0;
  UINT helpMessage = 0;
  bool details = false;
  bool filling = false;  // the list is being filled: selections are ours
  // A full path. While it is empty, CDM_GETFILEPATH is answered from the name field instead.
  std::string selected;  // the folder item selected in the list (CDM_GETFILEPATH)
  // A flag apart from the text, because an empty defExt set by the message means that no extension
  // is added.
  bool ownDefExt = false;  // CDM_SETDEFEXT replaced lpstrDefExt
  std::string defExt;
  // Entries of the folder whose host names the code page cannot hold: the
  // text listed for each ("<U+0416>..." with the characters spelt out) and
  // the host's name.  They are listed with a note and refused when chosen.
  std::vector<std::pair<std::string, std::string>> unheld;
};

// Null until WM_INITDIALOG has stored the pointer and again after WM_NCDESTROY, so callers must
// test it.
FileDialog* State(HWND dialog) { return static_cast<FileDialog*>(GetPropA(dialog, kStateProp)); }

// ---------------------------------------------------------------------------
// Paths

bool HasWildcard(const std::string& s) { return s.find_first_of("*?") != std::string::npos; }

// The one plain extension a type's first pattern names ("*.ps;*.eps" →
// "ps"); empty for "*.*", "*" or "a*.txt".
std::string PlainExtension(const std::string& patterns) {
  // Without a semicolon find gives npos, and substr then takes the whole text.
  const std::string first = patterns.substr(0, patterns.find(';'));
  // The size test asks for at least one character after "*.", and the search from index 2 turns
  // down a second period, so "*.tar.gz" names no plain extension.
  if (first.size() > 2 && first.compare(0, 2, "*.") == 0 && !HasWildcard(first.substr(2)) &&
      first.find('.', 2) == std::string::npos)
    return first.substr(2);
  return "";
}

// Makes a path absolute (against the current folder) and resolves "." and
// ".." and doubled separators by the text alone.  Case is kept.
std::string Normalize(const std::string& path) {
  std::string full = path;
  if (full.empty() || full[0] != '/') {
    // When the current folder can't be read or doesn't fit the buffer, the path is taken from the
    // root. The doubled slash this can produce is folded away below.
    char cwd[4096];
    DWORD n = GetCurrentDirectoryA(sizeof cwd, cwd);
    std::string base = (n > 0 && n < sizeof cwd) ? std::string(cwd, n) : "/";
    full = base + "/" + full;
  }
  return kernel::FoldPath(full);
}

// The root already ends in a slash, so it is joined without another: "/" and "a" give "/a", "/d"
// and "a" give "/d/a".
std::string Join(const std::string& folder, const std::string& name) {
  return folder == "/" ? "/" + name : folder + "/" + name;
}

// "/a/b" gives "/a" and "/a" gives "/". The root is its own parent, so a loop that climbs with
// this must test for "/" itself.
std::string Parent(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos || slash == 0) return "/";
  return path.substr(0, slash);
}

// A path that doesn't exist fails here and in IsFile alike, so a false answer from one doesn't
// imply the other.
bool IsFolder(const std::string& path) {
  DWORD a = GetFileAttributesA(path.c_str());
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

bool IsFile(const std::string& path) {
  DWORD a = GetFileAttributesA(path.c_str());
  return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

// Tries the patterns between semicolons one by one, with blanks around each dropped, so "*.txt;
// *.doc" works as two patterns. Empty pieces are skipped, so an empty list matches nothing.
bool MatchesAny(const std::string& patterns, const char* name) {
  size_t i = 0;
  while (i <= patterns.size()) {
    size_t j = patterns.find(';', i);
    if (j == std::string::npos) j = patterns.size();
    std::string one = patterns.substr(i, j - i);
    while (!one.empty() && one.front() == ' ') one.erase(0, 1);
    while (!one.empty() && one.back() == ' ') one.pop_back();
    if (!one.empty() && kernel::MatchFilePattern(one.c_str(), name)) return true;
    // After the last piece j is the size of the text, so i passes it and the loop ends.
    i = j + 1;
  }
  return false;
}

// The user's documents folder: XDG_DOCUMENTS_DIR from the environment or
// from the user-dirs file of the configuration home (XDG_DOCUMENTS_DIR=
// "$HOME/Documents"), else the home folder, else the current one.
std::string DocumentsFolderOfUser() {
  const char* home = std::getenv("HOME");
  const std::string homeFolder = home && *home ? home : "";
  std::string folder;
  if (const char* direct = std::getenv("XDG_DOCUMENTS_DIR")) folder = direct;
  if (folder.empty()) {
    const char* configHome = std::getenv("XDG_CONFIG_HOME");
    // An unset and an empty XDG_CONFIG_HOME are treated alike: both lead to .config in the home
    // folder.
    const std::string config = configHome && *configHome ? configHome : homeFolder + "/.config";
    if (FILE* f = std::fopen((config + "/user-dirs.dirs").c_str(), "r")) {
      char line[4096];
      const char key[] = "XDG_DOCUMENTS_DIR=";
      // The loop doesn't stop at the first match, so a later line with the same key replaces an
      // earlier one.
      while (std::fgets(line, sizeof line, f)) {
        if (std::strncmp(line, key, sizeof key - 1) != 0) continue;
        std::string value = line + sizeof key - 1;
        while (!value.empty() && (value.back() == '\n' || value.back() == '\r')) value.pop_back();
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
        // With HOME as /home/u, "$HOME/Documents" loses its first five characters and becomes
        // /home/u/Documents. Other variables are not expanded.
        if (value.rfind("$HOME", 0) == 0) value = homeFolder + value.substr(5);
        folder = value;
      }
      std::fclose(f);
    }
  }
  // The environment's and the file's names are the host's.
  std::string name;
  // A folder from the settings counts when it is absolute, can be written as a name of the program
  // and exists. Otherwise the home folder gets the same conversion and existence test.
  if (!folder.empty() && folder[0] == '/' && kernel::ProgramPath(folder.c_str(), &name) && IsFolder(name)) return name;
  if (!homeFolder.empty() && kernel::ProgramPath(homeFolder.c_str(), &name) && IsFolder(name)) return name;
  // Relative on purpose of this last resort: Init passes the answer through Normalize, which sets
  // it against the current folder.
  return ".";
}

// The folder the last file dialog of this run ended in with a choice: the
// next dialog that names no folder of its own starts there.
std::string& LastFolder() {
  // Empty until a dialog has been answered with a choice. Open and save dialogs share it, and a
  // cancelled dialog leaves it alone.
  static std::string folder;
  return folder;
}

struct Entries {
  std::vector<std::string> folders;
  std::vector<std::string> files;
};

// The folder's entries in name order: sub-folders, and the files matching
// the patterns.  Names starting with a dot are hidden unless asked for.
Entries List(const FileDialog* d) {
  // Searches with "*" and sorts out the entries here, because one search can't take several
  // patterns and sub-folders have to be listed whatever the pattern is.
  Entries out;
  WIN32_FIND_DATAA data;
  HANDLE search = FindFirstFileA(Join(d->folder, "*").c_str(), &data);
  // A folder that can't be searched gives two empty lists, not an error.
  if (search == INVALID_HANDLE_VALUE) return out;
  const bool hidden = d->ofn->Flags & OFN_FORCESHOWHIDDEN;
  do {
    const char* name = data.cFileName;
    // Tested before the hidden rule, so these two stay out even with OFN_FORCESHOWHIDDEN. FillList
    // adds its own ".." for the classic style.
    if (!std::strcmp(name, ".") || !std::strcmp(name, "..")) continue;
    if (name[0] == '.' && !hidden) continue;
    if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
      out.folders.push_back(name);
    else if (MatchesAny(d->pattern, name))
      out.files.push_back(name);
  } while (FindNextFileA(search, &data));
  FindClose(search);
  return out;
}

// The mount points of /proc/mounts (the "drives"), each once, in order.
std::vector<std::string> MountPoints() {
  std::vector<std::string> out;
  if (FILE* f = std::fopen("/proc/mounts", "r")) {
    char line[4096];
    while (std::fgets(line, sizeof line, f)) {
      // The widths in the format are one less than the buffers, which leaves room for the ending
      // zero. A line without two fields is skipped.
      char device[2048], where[2048];
      if (std::sscanf(line, "%2047s %2047s", device, where) != 2) continue;
      // Blanks and other odd characters are written as \ooo.
      std::string point;
      for (const char* p = where; *p; ++p) {
        // The first digit stops at 3 because \377, which is 255, is the largest value a byte
        // holds.
        if (p[0] == '\\' && p[1] >= '0' && p[1] <= '3' && p[2] >= '0' && p[2] <= '7' && p[3] >= '0' && p[3] <= '7') {
          // "\040" gives 0 * 64 + 4 * 8 + 0 = 32, a blank.
          point += char((p[1] - '0') * 64 + (p[2] - '0') * 8 + (p[3] - '0'));
          // Three here and one from the loop step over the four characters of the escape.
          p += 3;
        } else {
          point += *p;
        }
      }
      std::string name;
      // Drops mounts that have no absolute path or whose name can't be turned into one the program
      // can use.
      if (point.empty() || point[0] != '/' || !kernel::ProgramPath(point.c_str(), &name)) continue;
      bool seen = false;
      for (const std::string& s : out) seen = seen || s == name;
      if (!seen) out.push_back(name);
    }
    std::fclose(f);
  }
  // Keeps the list from being empty when /proc/mounts can't be opened or yields nothing usable.
  if (out.empty()) out.push_back("/");
  return out;
}

// The character after the common part must be a slash or the end, so "/mnt/usb2" is not taken to
// lie under "/mnt/usb". The root is handled first because it holds every absolute path.
bool Under(const std::string& path, const std::string& mount) {
  if (mount == "/") return true;
  return path.compare(0, mount.size(), mount) == 0 && (path.size() == mount.size() || path[mount.size()] == '/');
}

// The buffer bounds the text: what goes beyond 4095 characters is cut off.
std::string ItemText(HWND dialog, int id) {
  char buffer[4096];
  GetDlgItemTextA(dialog, id, buffer, sizeof buffer);
  return buffer;
}

// ---------------------------------------------------------------------------
// Notifications

LRESULT Notify(FileDialog* d, UINT code, LPSTR file = nullptr) {
  // Sends one CDN_ notification to the page and returns the hook's answer; nonzero to CDN_FILEOK
  // keeps the dialog open. State must be up to date before the call, since the hook may ask for it
  // through CDM_ messages while it runs.
  if (!d->page) return 0;
  OFNOTIFYA n{};
  n.hdr.hwndFrom = d->dialog;
  n.hdr.idFrom = 0;
  n.hdr.code = code;
  n.lpOFN = d->ofn;
  n.pszFile = file;
  // Cleared first, so that an answer left by an earlier message can't be read as the answer to
  // this one.
  SetWindowLongPtrA(d->page, DWLP_MSGRESULT, 0);
  LRESULT r = SendMessageA(d->page, WM_NOTIFY, 0, LPARAM(&n));
  // Picks up an answer the hook stored in DWLP_MSGRESULT while returning FALSE. The window is
  // tested again because the hook may have destroyed it.
  if (!r && IsWindow(d->page)) r = GetWindowLongPtrA(d->page, DWLP_MSGRESULT);
  return r;
}

// ---------------------------------------------------------------------------
// Filling the controls

void FillDrives(FileDialog* d) {
  // Rebuilds the combo box for the present folder and selects the entry that stands for it. A
  // template without this control is allowed for.
  HWND combo = GetDlgItem(d->dialog, cmb2);
  if (!combo) return;
  SendMessageA(combo, CB_RESETCONTENT, 0, 0);
  std::vector<std::string> items;
  if (d->explorer) {
    // The folder and each folder above it, then the other mount points.
    for (std::string p = d->folder;; p = Parent(p)) {
      // Inserting at the front turns the climb around: for "/a/b" the items end up as "/", "/a",
      // "/a/b".
      items.insert(items.begin(), p);
      // Parent of the root is the root again, so this test is what ends the loop.
      if (p == "/") break;
    }
  }
  // The present folder is the last of these items, so its index is this count less one.
  const size_t ancestors = items.size();
  for (const std::string& m : MountPoints()) {
    bool seen = false;
    for (const std::string& s : items) seen = seen || s == m;
    if (!seen) items.push_back(m);
  }
  int chosen = -1;
  size_t best = 0;
  for (size_t i = 0; i < items.size(); ++i) {
    // The loop index is later used as the selection, so the combo box must keep the order in which
    // items are added and not sort them.
    SendMessageA(combo, CB_ADDSTRING, 0, LPARAM(items[i].c_str()));
    if (d->explorer) {
      if (i + 1 == ancestors) chosen = int(i);
    } else if (Under(d->folder, items[i]) && items[i].size() >= best) {
      // The longest mount point that holds the folder wins: for "/mnt/usb/x", "/mnt/usb" with 8
      // characters beats "/" with 1.
      best = items[i].size();
      chosen = int(i);
    }
  }
  SendMessageA(combo, CB_SETCURSEL, WPARAM(chosen), 0);
}

// The list's small pictures, drawn here at 16 x 16: a folder (image 0,
// a yellow folder with its tab) and a file (image 1, a white sheet with
// its corner folded).  The list owns them.
constexpr int kFolderImage = 0, kFileImage = 1;
// Draws both images side by side in one strip of 32 x 16 and lets the image list cut it into two.
// The file's shapes are shifted right by s to land in the second half.
HIMAGELIST MakeEntryImages() {
  const int s = 16;
  HIMAGELIST list = ImageList_Create(s, s, ILC_COLOR32 | ILC_MASK, 2, 1);
  if (!list) return nullptr;
  HDC mem = CreateCompatibleDC(nullptr);
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  bi.bmiHeader.biWidth = 2 * s;
  // A negative height makes the bitmap top-down, so row 0 is the upper edge.
  bi.bmiHeader.biHeight = -s;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  HBITMAP bm = CreateDIBSection(mem, &bi, DIB_RGB_COLORS, nullptr, nullptr, 0);
  HGDIOBJ oldBitmap = SelectObject(mem, bm);
  // The background colour that ImageList_AddMasked turns transparent. No shape may use it, or it
  // would show holes.
  const COLORREF key = RGB(255, 0, 255);
  auto fill = [&](RECT r, COLORREF c) {
    HBRUSH b = CreateSolidBrush(c);
    FillRect(mem, &r, b);
    DeleteObject(b);
  };
  auto shape = [&](const POINT* points, int count, COLORREF inside, COLORREF edge) {
    HBRUSH b = CreateSolidBrush(inside);
    HPEN pen = CreatePen(PS_SOLID, 1, edge);
    HGDIOBJ ob = SelectObject(mem, b), op = SelectObject(mem, pen);
    Polygon(mem, points, count);
    // The old brush and pen go back before the new ones are deleted, because GDI objects must not
    // be deleted while selected into a device context.
    SelectObject(mem, ob);
    SelectObject(mem, op);
    DeleteObject(b);
    DeleteObject(pen);
  };
  fill(RECT{0, 0, 2 * s, s}, key);
  // The folder: its tab, then its body over it.
  const COLORREF folderEdge = RGB(150, 110, 20);
  const POINT tab[] = {{1, 3}, {6, 3}, {8, 5}, {8, 6}, {1, 6}};
  shape(tab, 5, RGB(230, 180, 60), folderEdge);
  const POINT body[] = {{1, 5}, {14, 5}, {14, 13}, {1, 13}};
  shape(body, 4, RGB(250, 205, 80), folderEdge);
  fill(RECT{2, 6, 14, 7}, RGB(255, 230, 140));
  // The file: a sheet with its top right corner folded.
  const POINT sheet[] = {{s + 3, 1}, {s + 10, 1}, {s + 13, 4}, {s + 13, 14}, {s + 3, 14}};
  shape(sheet, 5, RGB(255, 255, 255), RGB(90, 90, 90));
  const POINT fold[] = {{s + 10, 1}, {s + 10, 4}, {s + 13, 4}};
  shape(fold, 3, RGB(200, 200, 200), RGB(90, 90, 90));
  // Four rules on the sheet, at y = 6, 8, 10 and 12, each one pixel high.
  for (int y = 6; y <= 12; y += 2) fill(RECT{s + 5, y, s + 11, y + 1}, RGB(150, 160, 190));
  // The bitmap must be out of the device context before the image list reads it and before it is
  // deleted.
  SelectObject(mem, oldBitmap);
  ImageList_AddMasked(list, bm, key);
  DeleteObject(bm);
  DeleteDC(mem);
  return list;
}

// The host's name of an entry listed as one the code page cannot hold, or
// null.
const std::string* UnheldName(const FileDialog* d, const std::string& shown) {
  // Compares the spelt-out text exactly. The pointer returned leads into d->unheld and is good
  // until FillList clears that list.
  for (const auto& u : d->unheld)
    if (u.first == shown) return &u.second;
  return nullptr;
}

// Refuses a listed entry the code page cannot hold, with a box; true when
// `shown` was one.
bool RefuseUnheld(FileDialog* d, const std::string& shown) {
  // TakeName passes typed text here too, so typing the spelt-out form is refused just like picking
  // it.
  const std::string* host = UnheldName(d, shown);
  if (!host) return false;
  char caption[256];
  GetWindowTextA(d->dialog, caption, sizeof caption);
  MessageBoxA(d->dialog, CodePageRefusal(host->data(), host->size()).c_str(), caption, MB_OK | MB_ICONEXCLAMATION);
  return true;
}

// Reads d->folder and d->pattern afresh and fills the list or lists of the style in use. Whoever
// changes either field must call this, or the lists and the unheld names stay those of the old
// state.
void FillList(FileDialog* d) {
  Entries e = List(d);
  d->unheld.clear();
  for (const std::string& host : kernel::NamesNotHeld(d->folder.c_str())) {
    // The same rule for hidden names as in List, applied again because these entries come from
    // another source.
    if (host[0] == '.' && !(d->ofn->Flags & OFN_FORCESHOWHIDDEN)) continue;
    // The pattern is tried on the spelt-out text, since the host's own name can't be expressed in
    // the code page. An ending such as ".txt" still matches that way.
    std::string shown = CodePageShowable(host.data(), host.size());
    if (MatchesAny(d->pattern, shown.c_str())) d->unheld.push_back({shown, host});
  }
  const std::string note = "not in code page " + std::to_string(CodePageCurrent());
  // Keeps Command and ListNotify from taking the list changes made below for choices by the user.
  // It must be reset on the way out, so no early return may be added between.
  d->filling = true;
  if (d->explorer) {
    HWND list = GetDlgItem(d->dialog, lst1);
    SendMessageA(list, LVM_DELETEALLITEMS, 0, 0);
    int index = 0;
    auto add = [&](const std::string& name, bool isFolder) {
      LVITEMA item{};
      item.mask = LVIF_TEXT | LVIF_PARAM | LVIF_IMAGE;
      item.iItem = index;
      item.pszText = const_cast<LPSTR>(name.c_str());
      item.iImage = isFolder ? kFolderImage : kFileImage;
      // The mark the other methods go by: 1 for a folder, 0 for a file, and 2 below for an entry
      // the code page can't hold. ListViewIsFolder tests for exactly 1.
      item.lParam = isFolder ? 1 : 0;
      int at = int(SendMessageA(list, LVM_INSERTITEMA, 0, LPARAM(&item)));
      // The position the control returned is used for the size column, not the one asked for, and
      // a failed insertion is left without a size.
      if (!isFolder && at >= 0) {
        struct stat info;
        char size[32] = "";
        // stat needs the host's form of the path. When it fails the size stays blank and the entry
        // is still listed.
        if (stat(kernel::HostPath(Join(d->folder, name).c_str()).c_str(), &info) == 0)
          std::snprintf(size, sizeof size, "%llu", (unsigned long long)info.st_size);
        LVITEMA sub{};
        sub.iSubItem = 1;
        sub.pszText = size;
        SendMessageA(list, LVM_SETITEMTEXTA, WPARAM(at), LPARAM(&sub));
      }
      ++index;
    };
    for (const std::string& f : e.folders) add(f, true);
    for (const std::string& f : e.files) add(f, false);
    for (const auto& u : d->unheld) {
      LVITEMA item{};
      item.mask = LVIF_TEXT | LVIF_PARAM | LVIF_IMAGE;
      item.iItem = index++;
      item.pszText = const_cast<LPSTR>(u.first.c_str());
      item.iImage = kFileImage;
      item.lParam = 2;
      int at = int(SendMessageA(list, LVM_INSERTITEMA, 0, LPARAM(&item)));
      LVITEMA sub{};
      sub.iSubItem = 1;
      sub.pszText = const_cast<LPSTR>(note.c_str());
      // The note takes the place of the size in the second column.
      if (at >= 0) SendMessageA(list, LVM_SETITEMTEXTA, WPARAM(at), LPARAM(&sub));
    }
  } else {
    SetDlgItemTextA(d->dialog, stc1, d->folder.c_str());
    HWND files = GetDlgItem(d->dialog, lst1);
    HWND folders = GetDlgItem(d->dialog, lst2);
    SendMessageA(files, LB_RESETCONTENT, 0, 0);
    SendMessageA(folders, LB_RESETCONTENT, 0, 0);
    for (const std::string& f : e.files) SendMessageA(files, LB_ADDSTRING, 0, LPARAM(f.c_str()));
    for (const auto& u : d->unheld) SendMessageA(files, LB_ADDSTRING, 0, LPARAM(u.first.c_str()));
    // Choosing it joins ".." to the folder, and Normalize in EnterFolder resolves "/a/b/.." to
    // "/a". The root has nothing above it and gets no such entry.
    if (d->folder != "/") SendMessageA(folders, LB_ADDSTRING, 0, LPARAM(".."));
    for (const std::string& f : e.folders) SendMessageA(folders, LB_ADDSTRING, 0, LPARAM(f.c_str()));
  }
  d->filling = false;
}

// Changes nothing and returns false when the path isn't an existing folder, so the caller may
// report it or leave the dialog as it was. The name field is not touched.
bool EnterFolder(FileDialog* d, const std::string& path) {
  std::string folder = Normalize(path);
  if (!IsFolder(folder)) return false;
  d->folder = folder;
  // The selected item belonged to the old folder; left in place, CDM_GETFILEPATH would go on
  // answering with it.
  d->selected.clear();
  FillList(d);
  FillDrives(d);
  // Sent last, so a hook that asks for the folder or looks at the controls finds the new state.
  Notify(d, CDN_FOLDERCHANGE);
  return true;
}

void ChooseType(FileDialog* d, int index) {
  // Also catches the -1 that CB_GETCURSEL gives when nothing is selected.
  if (index < 0 || index >= int(d->filters.size())) return;
  d->pattern = d->filters[size_t(index)].second;
  // Stored before the notification and read again by AddedExtension, so the hook and a later OK
  // both go by the new type.
  d->ofn->nFilterIndex = DWORD(index + 1);
  FillList(d);
  Notify(d, CDN_TYPECHANGE);
}

// ---------------------------------------------------------------------------
// Taking the name

// The extension a typed name without one gets: none without a default
// extension; else the one CDM_SETDEFEXT set; else the chosen type's when its
// first pattern names one plain extension ("*.ps"), so a user who picks a
// type gets a file of that type; else lpstrDefExt.
std::string AddedExtension(const FileDialog* d) {
  const OPENFILENAMEA* ofn = d->ofn;
  // Comes before the lpstrDefExt test, so the message works even for a caller that gave no default
  // extension, and an empty one switches the addition off.
  if (d->ownDefExt) return d->defExt;
  if (!ofn->lpstrDefExt || !*ofn->lpstrDefExt) return "";
  const size_t type = ofn->nFilterIndex;
  // The index counts from 1. With lpstrDefExt "txt", a type of "*.ps" gives "ps", while "*.*"
  // names no plain extension and falls through to "txt".
  if (type >= 1 && type <= d->filters.size()) {
    const std::string own = PlainExtension(d->filters[type - 1].second);
    if (!own.empty()) return own;
  }
  return ofn->lpstrDefExt;
}

int Ask(FileDialog* d, const std::string& text, UINT type) {
  char caption[256];
  GetWindowTextA(d->dialog, caption, sizeof caption);
  return MessageBoxA(d->dialog, text.c_str(), caption, type);
}

// Writes the chosen path into the caller's record.  FALSE when lpstrFile is
// too small: its first two bytes then hold the size needed.
bool WriteResult(FileDialog* d, const std::string& path) {
  OPENFILENAMEA* ofn = d->ofn;
  // Counts the ending zero.
  const size_t need = path.size() + 1;
  if (need > ofn->nMaxFile) {
    // Low byte first: a need of 300, or 0x012C, is stored as 0x2C and 0x01. A buffer of one byte
    // can't hold the size and is left alone.
    if (ofn->nMaxFile >= 2) {
      ofn->lpstrFile[0] = char(need & 0xFF);
      ofn->lpstrFile[1] = char((need >> 8) & 0xFF);
    }
    return false;
  }
  std::memcpy(ofn->lpstrFile, path.c_str(), need);
  const size_t slash = path.rfind('/');
  const size_t nameAt = slash == std::string::npos ? 0 : slash + 1;
  ofn->nFileOffset = WORD(nameAt);
  // For "/d/x.txt" the name starts at 3, the period is at 4 and the extension at 5. A period in a
  // folder's name, as in "/a.b/c", doesn't count, and the offset then points at the ending zero. A
  // name that ends in a period gets 0.
  const size_t dot = path.rfind('.');
  if (dot == std::string::npos || dot < nameAt)
    ofn->nFileExtension = WORD(path.size());
  else if (dot + 1 == path.size())
    ofn->nFileExtension = 0;
  else
    ofn->nFileExtension = WORD(dot + 1);
  if (ofn->lpstrFileTitle && ofn->nMaxFileTitle > 0)
    CopyOut(path.substr(nameAt), ofn->lpstrFileTitle, ofn->nMaxFileTitle);
  if (HWND check = GetDlgItem(d->dialog, chx1)) {
    // A hidden check box says nothing about the user's wish, so the caller's OFN_READONLY then
    // stays as it came.
    if (IsWindowVisible(check)) {
      if (SendMessageA(check, BM_GETCHECK, 0, 0) == BST_CHECKED)
        ofn->Flags |= OFN_READONLY;
      else
        ofn->Flags &= ~DWORD(OFN_READONLY);
    }
  }
  return true;
}

// The file the dialog would answer now (the name field taken against the
// folder), or "" when the field is empty.
std::string CurrentPath(FileDialog* d) {
  // Answers without checking that the file exists and without adding an extension; both happen in
  // TakeName when the user confirms.
  std::string text = ItemText(d->dialog, edt1);
  while (!text.empty() && text.back() == ' ') text.pop_back();
  while (!text.empty() && text.front() == ' ') text.erase(0, 1);
  if (text.empty()) return "";
  return text[0] == '/' ? Normalize(text) : Normalize(Join(d->folder, text));
}

// Several quoted names of the folder ("a.txt" "b.txt"): each must exist
// with OFN_FILEMUSTEXIST; the answer is the folder, a zero, each name and a
// zero, and one more zero; nFileOffset points at the first name.  One name
// alone is answered as a single path.
void TakeNames(FileDialog* d, const std::string& text) {
  OPENFILENAMEA* ofn = d->ofn;
  std::vector<std::string> names;
  for (size_t i = 0; i < text.size();) {
    size_t open = text.find('"', i);
    if (open == std::string::npos) break;
    size_t close = text.find('"', open + 1);
    // A missing last quote is forgiven: the name then runs to the end of the text.
    if (close == std::string::npos) close = text.size();
    std::string name = text.substr(open + 1, close - open - 1);
    if (!name.empty()) names.push_back(name);
    i = close + 1;
  }
  // Quotes with nothing inside leave the dialog open without a message.
  if (names.empty()) return;
  // The names are checked before anything is written, so a missing file leaves the caller's buffer
  // untouched.
  for (const std::string& n : names) {
    std::string path = n[0] == '/' ? Normalize(n) : Normalize(Join(d->folder, n));
    if ((ofn->Flags & OFN_FILEMUSTEXIST) && !IsFile(path)) {
      Ask(d, path + "\nFile not found.\nCheck the file name and try again.", MB_OK | MB_ICONEXCLAMATION);
      return;
    }
  }
  if (names.size() == 1) {
    if (!WriteResult(d, Normalize(Join(d->folder, names[0])))) {
      SetError(FNERR_BUFFERTOOSMALL);
      EndDialog(d->dialog, 0);
      return;
    }
  } else {
    // For the folder "/d" with "a" and "b" the block is "/d", zero, "a", zero, "b", zero, zero: 8
    // bytes. std::string carries the inner zeros, and size() counts them.
    std::string block = d->folder;
    block.push_back(0);
    for (const std::string& n : names) {
      block += n;
      block.push_back(0);
    }
    block.push_back(0);
    if (block.size() > ofn->nMaxFile) {
      if (ofn->nMaxFile >= 2) {
        // The size needed goes into the first two bytes, low byte first, as in WriteResult.
        ofn->lpstrFile[0] = char(block.size() & 0xFF);
        ofn->lpstrFile[1] = char((block.size() >> 8) & 0xFF);
      }
      SetError(FNERR_BUFFERTOOSMALL);
      EndDialog(d->dialog, 0);
      return;
    }
    std::memcpy(ofn->lpstrFile, block.data(), block.size());
    // Past the folder and its zero: 3 for "/d". No single extension fits several names, so that
    // offset is 0.
    ofn->nFileOffset = WORD(d->folder.size() + 1);
    ofn->nFileExtension = 0;
  }
  // Sent once the record is filled, so the hook can read the answer from it. A refusal leaves the
  // dialog open, with the record already written.
  if (Notify(d, CDN_FILEOK)) return;
  if (!(ofn->Flags & OFN_NOCHANGEDIR)) SetCurrentDirectoryA(d->folder.c_str());
  LastFolder() = d->folder;
  EndDialog(d->dialog, 1);
}

// OK or Enter: a folder is entered, a pattern becomes the filter, a file
// name is checked against the flags and, when the hook agrees, answered.
void TakeName(FileDialog* d) {
  OPENFILENAMEA* ofn = d->ofn;
  std::string text = ItemText(d->dialog, edt1);
  while (!text.empty() && (text.back() == ' ')) text.pop_back();
  while (!text.empty() && text.front() == ' ') text.erase(0, 1);
  // Comes first, because the spelt-out text stands for a file whose real name the program can't
  // use and must not be resolved as a path.
  if (RefuseUnheld(d, text)) return;
  if (text.empty()) {
    if (d->explorer) {
      HWND list = GetDlgItem(d->dialog, lst1);
      // Starting from -1 searches from the first item. With an empty name field, OK enters a
      // selected folder; for a selected item that isn't a folder EnterFolder simply fails.
      int at = int(SendMessageA(list, LVM_GETNEXTITEM, WPARAM(-1), LVNI_SELECTED));
      if (at >= 0) {
        char name[MAX_PATH] = "";
        LVITEMA item{};
        item.pszText = name;
        item.cchTextMax = sizeof name;
        SendMessageA(list, LVM_GETITEMTEXTA, WPARAM(at), LPARAM(&item));
        EnterFolder(d, Join(d->folder, name));
      }
    }
    return;
  }
  // A leading quote marks a list of names. Without the multiple selection flag the quote is just a
  // character of the name.
  if ((ofn->Flags & OFN_ALLOWMULTISELECT) && d->explorer && text[0] == '"') {
    TakeNames(d, text);
    return;
  }
  if (HasWildcard(text)) {
    // "folder/*.txt" enters the folder and filters by the rest.
    size_t slash = text.rfind('/');
    if (slash != std::string::npos) {
      std::string where = text.substr(0, slash);
      if (!EnterFolder(d, where.empty() ? "/" : (where[0] == '/' ? where : Join(d->folder, where)))) {
        Ask(d, text + "\nPath does not exist.", MB_OK | MB_ICONEXCLAMATION);
        return;
      }
      text = text.substr(slash + 1);
    }
    // Set after the folder was entered, so a bad path leaves the old filter in force. The lists
    // are then filled again, as EnterFolder filled them by the old pattern. nFilterIndex keeps the
    // type chosen before.
    d->pattern = text;
    FillList(d);
    SetDlgItemTextA(d->dialog, edt1, text.c_str());
    return;
  }
  std::string path = text[0] == '/' ? Normalize(text) : Normalize(Join(d->folder, text));
  // Tested before an extension is added, so typing "docs" opens the folder of that name and
  // doesn't answer "docs.txt".
  if (IsFolder(path)) {
    EnterFolder(d, path);
    SetDlgItemTextA(d->dialog, edt1, "");
    return;
  }
  std::string folder = Parent(path);
  std::string name = path.substr(path.rfind('/') + 1);
  const std::string defExt = AddedExtension(d);
  // With "txt", "notes" becomes "notes.txt". A period anywhere in the name stops the addition, so
  // "notes." stays as typed.
  if (!defExt.empty() && name.find('.') == std::string::npos) path += "." + defExt;
  // Looked up after the extension was added, so the checks and questions below concern the file
  // that will really be answered.
  const bool exists = IsFile(path);
  // OFN_FILEMUSTEXIST checks the folder too, so the user learns whether it is the path or the file
  // that is missing.
  if ((ofn->Flags & (OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST)) && !IsFolder(folder)) {
    Ask(d, path + "\nPath does not exist.\nCheck the path and try again.", MB_OK | MB_ICONEXCLAMATION);
    return;
  }
  if ((ofn->Flags & OFN_FILEMUSTEXIST) && !exists) {
    Ask(d, path + "\nFile not found.\nCheck the file name and try again.", MB_OK | MB_ICONEXCLAMATION);
    return;
  }
  // The question about creating belongs to the open dialog, the one about replacing to the save
  // dialog. Any answer but Yes keeps the dialog open.
  if (!d->save && (ofn->Flags & OFN_CREATEPROMPT) && !exists &&
      Ask(d, path + "\nThis file does not exist.\nCreate the file?", MB_YESNO | MB_ICONQUESTION) != IDYES)
    return;
  if (d->save && (ofn->Flags & OFN_OVERWRITEPROMPT) && exists &&
      Ask(d, path + " already exists.\nDo you want to replace it?", MB_YESNO | MB_ICONEXCLAMATION) != IDYES)
    return;
  // Has to come before the hook is asked, since the hook reads the chosen path from the record.
  if (!WriteResult(d, path)) {
    SetError(FNERR_BUFFERTOOSMALL);
    EndDialog(d->dialog, 0);
    return;
  }
  // The hook may still refuse the name and keep the dialog open.
  if (d->explorer) {
    if (Notify(d, CDN_FILEOK)) return;
  } else if ((ofn->Flags & OFN_ENABLEHOOK) && ofn->lpfnHook) {
    SetWindowLongPtrA(d->dialog, DWLP_MSGRESULT, 0);
    // The classic hook is called directly with the registered message, and its return value alone
    // decides: nonzero keeps the dialog open.
    if (ofn->lpfnHook(d->dialog, d->fileOkMessage, 0, LPARAM(ofn))) return;
  }
  // Taken from the path, not from d->folder, because a typed path may lead elsewhere.
  if (!(ofn->Flags & OFN_NOCHANGEDIR)) SetCurrentDirectoryA(Parent(path).c_str());
  LastFolder() = Parent(path);
  // Run reports TRUE for exactly this value.
  EndDialog(d->dialog, 1);
}

// ---------------------------------------------------------------------------
// Setting up

void ParseFilters(FileDialog* d) {
  // The filter is a run of zero-ended pairs, text then patterns, closed by an empty text. A null
  // lpstrFilter gives no types.
  const char* p = d->ofn->lpstrFilter;
  while (p && *p) {
    std::string text = p;
    p += text.size() + 1;
    std::string patterns = p;
    // When the patterns are empty, p stays on that zero and the loop ends there. Stepping over it
    // could run past the end of a list whose last text has no patterns.
    p += patterns.size() + (*p ? 1 : 0);
    if (patterns.empty()) patterns = "*";
    d->filters.emplace_back(text, patterns);
  }
}

void MakeToolbar(FileDialog* d) {
  comdlg::EnsureToolbarClass();
  HWND look = GetDlgItem(d->dialog, cmb2);
  RECT r{};
  if (look) {
    GetWindowRect(look, &r);
    // Treats the rectangle as two points and turns them from screen into dialog coordinates, which
    // CreateWindowExA needs for a child.
    MapWindowPoints(nullptr, d->dialog, reinterpret_cast<POINT*>(&r), 2);
  }
  // Placed just right of the folder combo box. CCS_NORESIZE keeps the toolbar at the size given
  // here; without it the control would fit itself to the parent's width.
  d->toolbar = CreateWindowExA(0, TOOLBARCLASSNAMEA, "",
                               WS_CHILD | WS_VISIBLE | CCS_NORESIZE | CCS_NODIVIDER | TBSTYLE_FLAT, r.right + 6,
                               r.top - 2, 3 * 24, 22, d->dialog, reinterpret_cast<HMENU>(INT_PTR(ctl1)), nullptr,
                               nullptr);
  if (!d->toolbar) return;
  // The toolbar must know the size of the button structure before any bitmap or button is added.
  SendMessageA(d->toolbar, TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
  // The buttons' pictures: the control library's own view set (a folder
  // with an arrow up, the list, the details).
  TBADDBITMAP pictures{HINST_COMMCTRL, IDB_VIEW_SMALL_COLOR};
  SendMessageA(d->toolbar, TB_ADDBITMAP, 0, LPARAM(&pictures));
  TBBUTTON buttons[3] = {};
  buttons[0].iBitmap = VIEW_PARENTFOLDER;
  buttons[0].idCommand = kCmdUp;
  buttons[0].fsState = TBSTATE_ENABLED;
  buttons[0].fsStyle = TBSTYLE_BUTTON;
  buttons[1].iBitmap = VIEW_LIST;
  buttons[1].idCommand = kCmdList;
  // Pressed from the start to match details = false. The two buttons of the check group release
  // each other, while the up button is a plain one.
  buttons[1].fsState = TBSTATE_ENABLED | TBSTATE_CHECKED;
  buttons[1].fsStyle = TBSTYLE_CHECKGROUP;
  buttons[2].iBitmap = VIEW_DETAILS;
  buttons[2].idCommand = kCmdDetails;
  buttons[2].fsState = TBSTATE_ENABLED;
  buttons[2].fsStyle = TBSTYLE_CHECKGROUP;
  SendMessageA(d->toolbar, TB_ADDBUTTONSA, 3, LPARAM(buttons));
}

void SetView(FileDialog* d, bool details) {
  d->details = details;
  HWND list = GetDlgItem(d->dialog, lst1);
  LONG_PTR style = GetWindowLongPtrA(list, GWL_STYLE);
  // The view is part of the window style, so its bits are cleared before the new view is put in;
  // the other style bits stay.
  style = (style & ~LONG_PTR(LVS_TYPEMASK)) | (details ? LVS_REPORT : LVS_LIST);
  SetWindowLongPtrA(list, GWL_STYLE, style);
  InvalidateRect(list, nullptr, TRUE);
  if (d->toolbar) SendMessageA(d->toolbar, TB_CHECKBUTTON, details ? kCmdDetails : kCmdList, TRUE);
}

// Forwards the page's messages to the caller's hook. The hook is known only from the record passed
// at WM_INITDIALOG, so it is kept in a window property, and messages that arrive earlier get
// FALSE.
INT_PTR CALLBACK PageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    const OPENFILENAMEA* ofn = reinterpret_cast<const OPENFILENAMEA*>(lParam);
    if (ofn && (ofn->Flags & OFN_ENABLEHOOK) && ofn->lpfnHook)
      SetPropA(page, kHookProp, reinterpret_cast<HANDLE>(ofn->lpfnHook));
  }
  // Read after the property is set, so the hook receives WM_INITDIALOG itself, and before it is
  // removed, so it receives WM_NCDESTROY too.
  LPOFNHOOKPROC hook = reinterpret_cast<LPOFNHOOKPROC>(GetPropA(page, kHookProp));
  if (message == WM_NCDESTROY) RemovePropA(page, kHookProp);
  return hook ? INT_PTR(hook(page, message, wParam, lParam)) : FALSE;
}

// The caller's page below the dialog's own controls; the dialog grows to
// hold it.
void MakePage(FileDialog* d) {
  // Builds the child page and makes room for it. Runs at the end of Init, so that the page's hook
  // finds the dialog's controls already filled when it gets its WM_INITDIALOG.
  OPENFILENAMEA* ofn = d->ofn;
  const bool byName = ofn->Flags & OFN_ENABLETEMPLATE;
  const bool byHandle = ofn->Flags & OFN_ENABLETEMPLATEHANDLE;
  const bool hook = (ofn->Flags & OFN_ENABLEHOOK) && ofn->lpfnHook;
  const void* tpl = nullptr;
  HINSTANCE instance = ofn->hInstance;
  if (byName || byHandle) {
    tpl = comdlg::FindTemplate(byName, byHandle, ofn->hInstance, ofn->lpTemplateName, 0);
  } else if (hook) {
    // A hook without a template gets an empty page.
    const DWORD style = DS_CONTROL | WS_CHILD;
    // A dialog template header takes 18 bytes, and the menu, class and title that follow are one
    // zero word each, 24 in all. The style is the first field; the zeros give no controls and no
    // size.
    d->emptyPage.assign(24, 0);
    std::memcpy(d->emptyPage.data(), &style, 4);
    tpl = d->emptyPage.data();
    instance = nullptr;
  }
  if (!tpl) return;
  // The hook's WM_INITDIALOG runs inside this call, while d->page is still null, so notifications
  // start only afterwards.
  d->page = CreateDialogIndirectParamA(instance, tpl, d->dialog, PageProc, LPARAM(ofn));
  if (!d->page) return;
  RECT client, page;
  GetClientRect(d->dialog, &client);
  GetWindowRect(d->page, &page);
  const int pageWidth = page.right - page.left, pageHeight = page.bottom - page.top;
  // The page goes to the lower edge of the client area as it was before the dialog grows.
  SetWindowPos(d->page, nullptr, 0, client.bottom, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  RECT outer;
  GetWindowRect(d->dialog, &outer);
  // The width grows just by what is lacking: a page of 450 in a client area of 400 adds 50. The
  // height always grows by the whole page.
  const int grow = pageWidth > client.right ? pageWidth - client.right : 0;
  SetWindowPos(d->dialog, nullptr, 0, 0, outer.right - outer.left + grow, outer.bottom - outer.top + pageHeight,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  ShowWindow(d->page, SW_SHOWNA);
}

// Sets up the dialog in an order the steps depend on: types give the pattern, then the folder is
// chosen, then the lists and drives are filled from both, and the page comes last.
void Init(FileDialog* d) {
  OPENFILENAMEA* ofn = d->ofn;
  HWND dlg = d->dialog;
  // Registered by name, so a hook that registers the same strings gets the same message numbers.
  d->fileOkMessage = RegisterWindowMessageA(FILEOKSTRINGA);
  d->selChangeMessage = RegisterWindowMessageA(LBSELCHSTRINGA);
  d->helpMessage = RegisterWindowMessageA(HELPMSGSTRINGA);
  SetWindowTextA(dlg, ofn->lpstrTitle ? ofn->lpstrTitle : (d->save ? "Save As" : "Open"));
  if (d->explorer) {
    if (d->save) {
      SetDlgItemTextA(dlg, IDOK, "&Save");
      SetDlgItemTextA(dlg, stc4, "Save &in:");
      SetDlgItemTextA(dlg, stc2, "Save as &type:");
    }
    HWND list = GetDlgItem(dlg, lst1);
    // The two columns show in the details view. FillList writes the size as sub-item 1, so their
    // order matters.
    LVCOLUMNA column{};
    column.mask = LVCF_TEXT | LVCF_WIDTH;
    column.cx = 200;
    column.pszText = const_cast<LPSTR>("Name");
    SendMessageA(list, LVM_INSERTCOLUMNA, 0, LPARAM(&column));
    column.cx = 80;
    column.pszText = const_cast<LPSTR>("Size");
    SendMessageA(list, LVM_INSERTCOLUMNA, 1, LPARAM(&column));
    if (HIMAGELIST images = MakeEntryImages()) SendMessageA(list, LVM_SETIMAGELIST, LVSIL_SMALL, LPARAM(images));
    MakeToolbar(d);
  }
  if (HWND help = GetDlgItem(dlg, psh15)) ShowWindow(help, (ofn->Flags & OFN_SHOWHELP) ? SW_SHOWNA : SW_HIDE);
  if (HWND check = GetDlgItem(dlg, chx1)) {
    // Hiding the box also makes WriteResult leave OFN_READONLY as the caller set it.
    ShowWindow(check, (ofn->Flags & OFN_HIDEREADONLY) ? SW_HIDE : SW_SHOWNA);
    SendMessageA(check, BM_SETCHECK, (ofn->Flags & OFN_READONLY) ? BST_CHECKED : BST_UNCHECKED, 0);
  }

  // The file types.
  ParseFilters(d);
  HWND types = GetDlgItem(dlg, cmb1);
  for (const auto& f : d->filters) SendMessageA(types, CB_ADDSTRING, 0, LPARAM(f.first.c_str()));
  // An index of 0 or beyond the list selects the first type: 5 with three types becomes 4, is out
  // of range and falls to 0. The index really used, 1, is written back below.
  int type = ofn->nFilterIndex > 0 ? int(ofn->nFilterIndex) - 1 : 0;
  if (type >= int(d->filters.size())) type = 0;
  if (!d->filters.empty()) {
    SendMessageA(types, CB_SETCURSEL, WPARAM(type), 0);
    d->pattern = d->filters[size_t(type)].second;
    ofn->nFilterIndex = DWORD(type + 1);
  } else {
    // Without types every file is listed, and nFilterIndex is left as it came.
    d->pattern = "*";
  }

  // The folder: the one asked for, else the one of the initial name.  A
  // wildcard name becomes the filter.
  std::string initial = ofn->lpstrFile ? std::string(ofn->lpstrFile) : std::string();
  std::string name = initial;
  std::string folder;
  size_t slash = initial.rfind('/');
  if (slash != std::string::npos) {
    // The slash stays on the folder, so "/name" gives "/" and not an empty text, which would read
    // as no folder.
    folder = initial.substr(0, slash + 1);
    name = initial.substr(slash + 1);
  }
  // Without either, the folder of the last dialog, else the documents
  // folder.
  if (ofn->lpstrInitialDir && *ofn->lpstrInitialDir && IsFolder(Normalize(ofn->lpstrInitialDir)))
    d->folder = Normalize(ofn->lpstrInitialDir);
  else if (!folder.empty() && IsFolder(Normalize(folder)))
    d->folder = Normalize(folder);
  else if (!LastFolder().empty() && IsFolder(LastFolder()))
    d->folder = LastFolder();
  else
    d->folder = Normalize(DocumentsFolderOfUser());
  // Overrides the pattern of the chosen type, so it must come after the types and before the list
  // is filled.
  if (HasWildcard(name)) d->pattern = name;
  SetDlgItemTextA(dlg, edt1, name.c_str());
  FillList(d);
  FillDrives(d);
  if (d->explorer) MakePage(d);
  SetFocus(GetDlgItem(dlg, edt1));
  // Selects the whole name, so that typing replaces it.
  SendDlgItemMessageA(dlg, edt1, EM_SETSEL, 0, -1);
}

// The answers to a page's questions; FALSE for other messages.
bool Answer(FileDialog* d, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* out) {
  // The CDM_GET messages pass a buffer here and its size in wParam. The others use the same
  // parameters for a control's id and a text, so these two values have meaning in the first group
  // alone.
  char* buffer = reinterpret_cast<char*>(lParam);
  const size_t size = size_t(wParam);
  switch (message) {
    case CDM_GETSPEC: {
      std::string text = ItemText(d->dialog, edt1);
      *out = CopyOut(text, buffer, size);
      return true;
    }
    case CDM_GETFILEPATH: {
      // A folder selected in the list goes before the name field. With neither, the answer is -1.
      std::string path = d->selected.empty() ? CurrentPath(d) : d->selected;
      *out = path.empty() ? -1 : CopyOut(path, buffer, size);
      return true;
    }
    case CDM_GETFOLDERPATH:
      *out = CopyOut(d->folder, buffer, size);
      return true;
    case CDM_GETFOLDERIDLIST:
      // No item id lists here: the folder is only known by its path.
      *out = -1;
      return true;
    case CDM_SETCONTROLTEXT:
      *out = SetDlgItemTextA(d->dialog, int(wParam), reinterpret_cast<LPCSTR>(lParam));
      return true;
    case CDM_HIDECONTROL:
      if (HWND c = GetDlgItem(d->dialog, int(wParam))) ShowWindow(c, SW_HIDE);
      *out = 0;
      return true;
    case CDM_SETDEFEXT:
      // The extension added to a typed name without one, in place of
      // lpstrDefExt (a leading period is dropped).
      d->ownDefExt = true;
      // A null pointer means no extension at all. The text is copied, so the sender may free its
      // own afterwards.
      d->defExt = lParam ? reinterpret_cast<LPCSTR>(lParam) : "";
      if (!d->defExt.empty() && d->defExt[0] == '.') d->defExt.erase(0, 1);
      *out = 1;
      return true;
  }
  return false;
}

// Reads the name column, as iSubItem is 0. The buffer cuts names longer than MAX_PATH - 1.
std::string ListViewText(HWND list, int index) {
  char name[MAX_PATH] = "";
  LVITEMA item{};
  item.pszText = name;
  item.cchTextMax = sizeof name;
  SendMessageA(list, LVM_GETITEMTEXTA, WPARAM(index), LPARAM(&item));
  return name;
}

// The item starts zeroed, so a failed query counts as not a folder.
bool ListViewIsFolder(HWND list, int index) {
  LVITEMA item{};
  item.mask = LVIF_PARAM;
  item.iItem = index;
  SendMessageA(list, LVM_GETITEMA, 0, LPARAM(&item));
  return item.lParam == 1;
}

// Handles the dialog's controls and the toolbar's buttons alike, since both arrive as WM_COMMAND.
INT_PTR Command(FileDialog* d, int id, int code, HWND control) {
  switch (id) {
    case edt1:
      // A name typed (or put) into the field is what the dialog answers now.
      if (code == EN_CHANGE) d->selected.clear();
      return FALSE;
    case IDOK:
      if (code == BN_CLICKED) TakeName(d);
      return TRUE;
    case IDCANCEL:
      // A cancelled dialog returns FALSE with error 0, which lets the caller tell it from a
      // failure.
      SetError(0);
      EndDialog(d->dialog, 0);
      return TRUE;
    // The list-view style tells the page; the classic style sends the registered help message to
    // the owner window, if there is one.
    case psh15:
      if (d->explorer)
        Notify(d, CDN_HELP);
      else if (d->ofn->hwndOwner)
        SendMessageA(d->ofn->hwndOwner, d->helpMessage, WPARAM(d->dialog), LPARAM(d->ofn));
      return TRUE;
    case cmb1:
      if (code == CBN_SELCHANGE) ChooseType(d, int(SendMessageA(control, CB_GETCURSEL, 0, 0)));
      return TRUE;
    case cmb2:
      if (code == CBN_SELCHANGE) {
        int at = int(SendMessageA(control, CB_GETCURSEL, 0, 0));
        char where[4096] = "";
        // CB_GETLBTEXT takes no buffer size, so the length is checked first; strictly less leaves
        // room for the ending zero.
        if (at >= 0 && SendMessageA(control, CB_GETLBTEXTLEN, WPARAM(at), 0) < LRESULT(sizeof where)) {
          SendMessageA(control, CB_GETLBTEXT, WPARAM(at), LPARAM(where));
          // When the folder can't be entered, the combo box is filled again so that it shows the
          // present folder and not the failed choice.
          if (!EnterFolder(d, where)) FillDrives(d);
        }
      }
      return TRUE;
    case lst1:
      if (!d->explorer && !d->filling && (code == LBN_SELCHANGE || code == LBN_DBLCLK)) {
        int at = int(SendMessageA(control, LB_GETCURSEL, 0, 0));
        char name[MAX_PATH] = "";
        if (at >= 0 && SendMessageA(control, LB_GETTEXTLEN, WPARAM(at), 0) < LRESULT(sizeof name)) {
          SendMessageA(control, LB_GETTEXT, WPARAM(at), LPARAM(name));
          // Comes before the name field is set, so a refused entry never gets there.
          if (RefuseUnheld(d, name)) return TRUE;
          SetDlgItemTextA(d->dialog, edt1, name);
          if ((d->ofn->Flags & OFN_ENABLEHOOK) && d->ofn->lpfnHook)
            d->ofn->lpfnHook(d->dialog, d->selChangeMessage, lst1, MAKELPARAM(at, 1));
          // The field already holds the name, so a double click goes the same way as OK.
          if (code == LBN_DBLCLK) TakeName(d);
        }
      }
      return TRUE;
    case lst2:
      // A single click in the folder list does nothing; only a double click enters.
      if (code == LBN_DBLCLK) {
        int at = int(SendMessageA(control, LB_GETCURSEL, 0, 0));
        char name[MAX_PATH] = "";
        if (at >= 0 && SendMessageA(control, LB_GETTEXTLEN, WPARAM(at), 0) < LRESULT(sizeof name)) {
          SendMessageA(control, LB_GETTEXT, WPARAM(at), LPARAM(name));
          EnterFolder(d, Join(d->folder, name));
        }
      }
      return TRUE;
    case kCmdUp:
      EnterFolder(d, Parent(d->folder));
      return TRUE;
    case kCmdList:
      SetView(d, false);
      return TRUE;
    case kCmdDetails:
      SetView(d, true);
      return TRUE;
  }
  return FALSE;
}

INT_PTR ListNotify(FileDialog* d, const NMHDR* hdr) {
  // Skips the changes FillList makes itself and notifications of other controls, such as the
  // toolbar.
  if (!d->explorer || int(hdr->idFrom) != lst1 || d->filling) return FALSE;
  HWND list = hdr->hwndFrom;
  if (hdr->code == LVN_ITEMCHANGED) {
    const NMLISTVIEW* nm = reinterpret_cast<const NMLISTVIEW*>(hdr);
    // Acts on the step from unselected to selected. The control also reports items that lose the
    // selection and other state changes, which must not touch the name field.
    if (nm->iItem >= 0 && (nm->uChanged & LVIF_STATE) && (nm->uNewState & LVIS_SELECTED) &&
        !(nm->uOldState & LVIS_SELECTED)) {
      if (RefuseUnheld(d, ListViewText(list, nm->iItem))) {
        // Not taken: the name field keeps what it held.
      } else if (!ListViewIsFolder(list, nm->iItem)) {
        SetDlgItemTextA(d->dialog, edt1, ListViewText(list, nm->iItem).c_str());
        // A file is answered through the name field, so a folder remembered from before has to go.
        d->selected.clear();
      } else {
        // A folder leaves the name field alone and is remembered apart, so a typed file name
        // survives a click on a folder.
        d->selected = Join(d->folder, ListViewText(list, nm->iItem));
      }
      // Sent after the field and d->selected are set, so CDM_GETFILEPATH already gives the new
      // choice. It is also sent when the entry was refused.
      Notify(d, CDN_SELCHANGE);
    }
  } else if (hdr->code == NM_DBLCLK) {
    int at = int(SendMessageA(list, LVM_GETNEXTITEM, WPARAM(-1), LVNI_SELECTED));
    // A double click on the empty part of the list has no selected item.
    if (at < 0) return TRUE;
    if (UnheldName(d, ListViewText(list, at))) return TRUE;  // refused when it was selected
    if (ListViewIsFolder(list, at)) {
      EnterFolder(d, Join(d->folder, ListViewText(list, at)));
    } else {
      SetDlgItemTextA(d->dialog, edt1, ListViewText(list, at).c_str());
      TakeName(d);
    }
  }
  return TRUE;
}

INT_PTR CALLBACK FileDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  FileDialog* d = State(dialog);
  if (message == WM_INITDIALOG) {
    d = reinterpret_cast<FileDialog*>(lParam);
    d->dialog = dialog;
    // Must precede Init: filling the controls sends messages back to this procedure, which finds
    // its state through the property.
    SetPropA(dialog, kStateProp, d);
    Init(d);
    // Called by hand because WM_INITDIALOG returns before the general hook call below. The hook
    // gets the caller's record as lParam, not the internal state.
    if (!d->explorer && (d->ofn->Flags & OFN_ENABLEHOOK) && d->ofn->lpfnHook)
      d->ofn->lpfnHook(dialog, WM_INITDIALOG, wParam, LPARAM(d->ofn));
    if (d->explorer) Notify(d, CDN_INITDONE);
    // FALSE tells the dialog manager to leave the focus where Init put it, in the name field.
    return FALSE;
  }
  if (!d) return FALSE;
  if (message == WM_NCDESTROY) {
    // Returning here also means that the classic hook isn't given WM_NCDESTROY.
    RemovePropA(dialog, kStateProp);
    return FALSE;
  }
  // The classic style's hook sees the dialog's messages first.
  if (!d->explorer && (d->ofn->Flags & OFN_ENABLEHOOK) && d->ofn->lpfnHook) {
    // A nonzero answer ends the matter; the dialog's own handling is then skipped.
    if (UINT_PTR handled = d->ofn->lpfnHook(dialog, message, wParam, lParam)) return INT_PTR(handled);
  }
  LRESULT answer = 0;
  if (d->explorer && Answer(d, message, wParam, lParam, &answer)) {
    // The return value of a dialog procedure just says whether the message was handled; the sender
    // gets the answer from DWLP_MSGRESULT.
    SetWindowLongPtrA(dialog, DWLP_MSGRESULT, answer);
    return TRUE;
  }
  switch (message) {
    case WM_COMMAND:
      return Command(d, LOWORD(wParam), HIWORD(wParam), reinterpret_cast<HWND>(lParam));
    case WM_NOTIFY:
      return ListNotify(d, reinterpret_cast<const NMHDR*>(lParam));
  }
  return FALSE;
}

// Checks the record, picks the template and runs the dialog. Returns TRUE only for a confirmed
// choice; the error code tells a cancelled dialog, which leaves 0, from a failure.
BOOL Run(OPENFILENAMEA* ofn, bool save) {
  SetError(0);
  if (!ofn) {
    SetError(CDERR_INITIALIZATION);
    return FALSE;
  }
  // Accepts the full structure and the shorter form that ends before pvReserved.
  if (ofn->lStructSize != sizeof(OPENFILENAMEA) && ofn->lStructSize != offsetof(OPENFILENAMEA, pvReserved)) {
    SetError(CDERR_STRUCTSIZE);
    return FALSE;
  }
  if (!ofn->lpstrFile || ofn->nMaxFile == 0) {
    SetError(CDERR_INITIALIZATION);
    return FALSE;
  }
  if ((ofn->Flags & OFN_ENABLEHOOK) && !ofn->lpfnHook) {
    SetError(CDERR_NOHOOK);
    return FALSE;
  }
  // The window classes of the common controls must be registered before a template that uses them
  // is loaded.
  InitCommonControls();
  FileDialog d;
  d.ofn = ofn;
  d.save = save;
  d.explorer = ofn->Flags & OFN_EXPLORER;
  const void* tpl;
  HINSTANCE instance = CommDlgTemplateModule();
  // In the list-view style the same flags describe the child page instead, which MakePage creates.
  if (!d.explorer && (ofn->Flags & (OFN_ENABLETEMPLATE | OFN_ENABLETEMPLATEHANDLE))) {
    // The classic style's template replaces ours.
    tpl = comdlg::FindTemplate(ofn->Flags & OFN_ENABLETEMPLATE, ofn->Flags & OFN_ENABLETEMPLATEHANDLE,
                               ofn->hInstance, ofn->lpTemplateName, 0);
    instance = ofn->hInstance;
  } else {
    tpl = comdlg::FindTemplate(false, false, nullptr, nullptr, d.explorer ? NEWFILEOPENORD : FILEOPENORD);
  }
  if (!tpl) return FALSE;
  INT_PTR result = DialogBoxIndirectParamA(instance, tpl, ofn->hwndOwner, FileDialogProc, LPARAM(&d));
  if (result == -1) {
    SetError(CDERR_DIALOGFAILURE);
    return FALSE;
  }
  // A result of 0 is either a cancel or a buffer that was too small; the error code was set before
  // the dialog ended.
  return result == 1;
}

}  // namespace

std::string CommDlgDocumentsFolder() { return DocumentsFolderOfUser(); }

BOOL GetOpenFileNameA(LPOPENFILENAMEA ofn) { return Run(ofn, false); }
BOOL GetSaveFileNameA(LPOPENFILENAMEA ofn) { return Run(ofn, true); }

// Returns 0 when the name was copied, the size needed with its ending zero when the buffer is too
// small or null, and -1 for a null path or one that ends in a slash. "/d/a.txt" needs 6.
short GetFileTitleA(LPCSTR file, LPSTR title, WORD size) {
  if (!file) return -1;
  const char* slash = std::strrchr(file, '/');
  std::string name = slash ? slash + 1 : file;
  if (name.empty()) return -1;
  if (!title || size < name.size() + 1) return short(name.size() + 1);
  CopyOut(name, title, size);
  return 0;
}

// Finds the chosen type's extension from the caller's record alone, so it works after the dialog
// has closed. It gives an empty text when the type names no plain extension.
std::string CommDlgTypeExtension(const OPENFILENAMEA* ofn) {
  if (!ofn) return "";
  const char* p = ofn->lpstrFilter;
  // Counts entries from 1 like nFilterIndex, so an index of 0 or past the end finds nothing. The
  // pairs are walked the same way as in ParseFilters.
  for (DWORD entry = 1; p && *p; ++entry) {
    p += std::strlen(p) + 1;
    const std::string patterns = p;
    p += patterns.size() + (*p ? 1 : 0);
    if (entry != ofn->nFilterIndex) continue;
    std::string extension = PlainExtension(patterns);
    // The cast matters: tolower is undefined for negative values, which a plain char above 127 may
    // have.
    for (char& c : extension) c = char(std::tolower(static_cast<unsigned char>(c)));
    return extension;
  }
  return "";
}

// Gives the name in the field a new extension and makes it the default for names typed later. With
// "ps", "report.txt" becomes "report.ps"; with an empty extension it becomes "report".
void CommDlgTakeTypeExtension(HWND dialog, const char* extension) {
  std::string ext = extension ? extension : "";
  if (!ext.empty() && ext[0] == '.') ext.erase(0, 1);
  char text[4096] = "";
  GetDlgItemTextA(dialog, edt1, text, sizeof text);
  std::string name = text;
  if (!name.empty()) {
    const size_t slash = name.rfind('/');
    const size_t dot = name.rfind('.');
    // A period before the last slash belongs to a folder's name, so "/a.b/c" isn't cut.
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) name.erase(dot);
    if (!ext.empty()) name += "." + ext;
    SetDlgItemTextA(dialog, edt1, name.c_str());
  }
  // Sent even when the field is empty, so that a name typed later still gets the extension.
  // SendMessageA returns after the text has been copied, so the local string lives long enough.
  SendMessageA(dialog, CDM_SETDEFEXT, 0, LPARAM(ext.c_str()));
}
