// Surface libraries and surface lists.
#include "app/dialogs/srflib.h"

#include <sys/stat.h>

#include <cstring>
#include <strings.h>
#include <vector>

#include "app/dialogs/filenamedlg.h"
#include "app/dialogs/srfeditor.h"
#include "app/dialogs/srflibhooks.h"
#include "engine/naming.h"
#include "mac/files.h"
#include "mac/lists.h"
#include "mac/memory.h"
#include "mac/strings.h"
#include "mac/winlayer.h"
#include "platform/kernel/fileapi.h"
#include "platform/kernel/findfile.h"
#include "platform/kernel/savefile.h"
#include "platform/mfc/module.h"
#include "platform/mfc/wnd.h"
#include "platform/resource/libloader.h"
#include "platform/user/controls.h"
#include "platform/user/resload.h"
#include "platform/user/winmsg.h"
#include "platform/user/winuser.h"
#include "scene/objsurf.h"
#include "scene/surfsection.h"
#include "suite/runtime/config.h"

// Reads, writes and edits surface libraries, files that each hold a chain of surfaces, and fills
// the list boxes and combos that show them. Names become paths through LibFilePath, and an empty
// path stands for failure all the way down. The engine's naming, finding and adding calls work on
// one global surface list, so operations on a library install its chain there and must put the
// scene's list back afterwards. DlgGetSelectedSurface remembers the list box that the remove and
// duplicate operations act on later. SrfLibInstallHooks offers the same operations to the other
// surface dialogs.
SrfDlgHooks gSrfDlgHooks = {};

namespace {

// Set by DlgGetSelectedSurface and dropped when that finds no selection. The window may be gone by
// the time it is used, hence the IsWindow checks.
HWND gRememberedList = nullptr;
// Modifier that skips the question in SrfDlgRemoveSurface while it is held down.
constexpr int32_t kCtrlKey = 8;

// A Pascal string carries its length in byte 0 and has no terminator; null gives an empty string.
std::string FromP(ConstStr255Param p) { return p ? std::string((const char*)p + 1, p[0]) : std::string(); }

// Cuts the text to capacity without notice. The buffer needs capacity + 1 bytes, and capacity may
// not exceed 255, the most the length byte can hold.
void ToP(const std::string& s, StringPtr out, size_t capacity = 255) {
  const size_t n = s.size() < capacity ? s.size() : capacity;
  out[0] = (unsigned char)n;
  std::memcpy(out + 1, s.data(), n);
}

// The length byte is capped at 31, the longest surface name used here.
std::string NameOf(Surface s) {
  const int n = (*s)->name[0] > 31 ? 31 : (*s)->name[0];
  return std::string((const char*)(*s)->name + 1, (size_t)n);
}

bool IsMultiple(HWND list) {
  return (::GetWindowLongA(list, GWL_STYLE) & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL)) != 0;
}

// Gives an empty string for a bad index (LB_ERR is negative) and for a text that would not fit the
// 256 bytes with its terminator.
std::string ListText(HWND list, LRESULT index) {
  const LRESULT len = ::SendMessageA(list, LB_GETTEXTLEN, (WPARAM)index, 0);
  if (len < 0 || len > 255) return std::string();
  char text[256] = "";
  ::SendMessageA(list, LB_GETTEXT, (WPARAM)index, (LPARAM)text);
  return text;
}

// The global surface list is the chain for the life of the object, then
// the list that was installed before.
class InstalledList {
 public:
  // The old list is saved before the new one is installed. A head that moves while the chain is
  // installed is not passed back, so this suits lookups; code that adds or removes surfaces reads
  // the head itself.
  explicit InstalledList(Surface chain) : saved_(EngGetSurfaceList()) { EngSetSurfaceList(chain); }
  ~InstalledList() { EngSetSurfaceList(saved_); }
  Surface Saved() const { return saved_; }
  InstalledList(const InstalledList&) = delete;
  InstalledList& operator=(const InstalledList&) = delete;

 private:
  Surface saved_;
};

// The destructor puts the cursor back on every way out of a scope, early returns included; if
// there was none before, the arrow is set.
class WaitCursor {
 public:
  WaitCursor() : old_(::SetCursor(::LoadCursorA(nullptr, IDC_WAIT))) {}
  ~WaitCursor() { ::SetCursor(old_ ? old_ : ::LoadCursorA(nullptr, IDC_ARROW)); }

 private:
  HCURSOR old_;
};

// Returns 0 for the empty path that LibFilePath gives for a refused name or a missing folder, so
// callers need only one failure check.
int32_t WritePath(Surface chain, const std::string& path) {
  if (path.empty()) return 0;
  FileSpec spec{};
  TbFileSpecSetPath(&spec, path.c_str());
  return SrfLibWriteFile(chain, &spec);
}

// The file kind is asked for and dropped; null covers both an empty path and a failed read.
Surface ReadPath(const std::string& path) {
  if (path.empty()) return nullptr;
  FileSpec spec{};
  TbFileSpecSetPath(&spec, path.c_str());
  int32_t kind = 0;
  return SrfLibReadFile(&spec, &kind);
}

}  // namespace

// --- Texts -------------------------------------------------------------------------------

std::string SrfText(UINT id) {
  char text[512] = "";
  // The hook is asked first and the string table is used when it declines; a text found in neither
  // leaves the result empty.
  if (gSrfDlgHooks.text && gSrfDlgHooks.text(id, text, sizeof text)) return text;
  LoadStringA(AfxGetResourceHandle(), id, text, sizeof text);
  return text;
}

// Drops the pattern's first character, its wildcard: a pattern of *.xyz gives .xyz.
std::string LibExtension() {
  const std::string pattern = SrfText(IDS_SRFLIB_PATTERN);
  return pattern.size() > 1 ? pattern.substr(1) : std::string();
}

// Ignores case. A name that is nothing but the extension becomes empty, which LibNameAcceptable
// then refuses.
std::string LibStripExtension(const std::string& name, const std::string& extension) {
  if (extension.empty() || name.size() < extension.size()) return name;
  const size_t at = name.size() - extension.size();
  if (strcasecmp(name.c_str() + at, extension.c_str()) != 0) return name;
  return name.substr(0, at);
}

// Refusing separators and the two dot names keeps a name to one entry directly inside the library
// folder.
int32_t LibNameAcceptable(const std::string& name) {
  if (name.empty() || name == "." || name == "..") return 0;
  return name.find_first_of("/\\") == std::string::npos ? 1 : 0;
}

// --- Folder and files ---------------------------------------------------------------------

std::string LibFolder() {
  // The result is either empty or ends in a slash, so callers can append a file name directly.
  // Every call looks the folder up again and may create the sub-folder.
  const std::string key = SrfText(IDS_SRFLIB_CONFIG_KEY);
  char buffer[1024] = "";
  if (key.empty() || CfgGetDir(buffer, sizeof buffer, key.c_str()) <= 0) return std::string();
  std::string folder = buffer;
  // The configured value may come with or without its final slash; exactly one is needed before
  // the sub-folder is added.
  if (!folder.empty() && folder.back() != '/') folder += '/';
  const std::string sub = SrfText(IDS_SRFLIB_SUBFOLDER);
  if (!sub.empty()) {
    // The sub-folder is one name inside the configured folder.
    if (!LibNameAcceptable(sub)) return std::string();
    folder += sub;
    ::CreateDirectoryA(folder.c_str(), nullptr);  // an existing folder is fine
    folder += '/';
  }
  return folder;
}

// Stores nothing: it resolves the folder, which may create the sub-folder, and tells whether a
// directory is there.
int32_t LibSetFolder() {
  const std::string folder = LibFolder();
  struct stat st;
  return !folder.empty() && ::stat(kernel::HostPath(folder.c_str()).c_str(), &st) == 0 && S_ISDIR(st.st_mode) ? 1 : 0;
}

// Takes the name without its extension, as the combos show it. Callers with typed text have to
// strip the extension first, or it would appear twice.
std::string LibFilePath(const std::string& name) {
  if (!LibNameAcceptable(name)) return std::string();
  const std::string folder = LibFolder();
  if (folder.empty()) return std::string();
  return folder + name + LibExtension();
}

// Works in place, so the buffer has to hold a full 256-byte Str255 and not just the present name.
void LibAddSurfaceExtension(StringPtr name) {
  if (!name) return;
  ToP(FromP(name) + LibExtension(), name);
}

Surface LibReadSurfaceFileNamed(const std::string& name) { return ReadPath(LibFilePath(name)); }

// Status is 0 for success and 1 for failure, the reverse of the 1 for success used by most
// functions here.
Surface LibReadSurfaceFile(ConstStr255Param name, int32_t* status) {
  Surface chain = LibReadSurfaceFileNamed(FromP(name));
  if (status) *status = chain ? 0 : 1;
  return chain;
}

// Only the owner's write permission is reported, as read-only or 0; a missing file gives
// INVALID_FILE_ATTRIBUTES.
DWORD LibGetSurfaceFileAttributes(ConstStr255Param name) {
  const std::string path = LibFilePath(FromP(name));
  struct stat st;
  if (path.empty() || ::stat(kernel::HostPath(path.c_str()).c_str(), &st) != 0) return INVALID_FILE_ATTRIBUTES;
  return (st.st_mode & S_IWUSR) ? 0 : FILE_ATTRIBUTE_READONLY;
}

// Only the read-only bit is honoured. It clears or sets the owner's write permission and leaves
// the other permission bits as they were.
BOOL LibSetSurfaceFileAttributes(ConstStr255Param name, DWORD attributes) {
  const std::string path = LibFilePath(FromP(name));
  struct stat st;
  if (path.empty() || ::stat(kernel::HostPath(path.c_str()).c_str(), &st) != 0) return FALSE;
  const mode_t mode = (attributes & FILE_ATTRIBUTE_READONLY) ? (st.st_mode & ~(mode_t)S_IWUSR) : (st.st_mode | S_IWUSR);
  return ::chmod(kernel::HostPath(path.c_str()).c_str(), mode) == 0 ? TRUE : FALSE;
}

uint32_t SrfLibSaveChain(ConstStr255Param name, Surface chain, uint32_t* state) {
  // The result is the kSrfLibLoaded bit after the write, and a successful write does not set it. A
  // caller passing its own state must have the bit set already; the local default does, so a null
  // state works too.
  uint32_t local = kSrfLibLoaded;
  if (!state) state = &local;
  if (!WritePath(chain, LibFilePath(FromP(name)))) {
    *state &= ~kSrfLibLoaded;
    DlgMessageBoxById(::GetActiveWindow(), IDS_SRFLIB_UNSAVED, MB_OK | MB_ICONERROR);
  }
  return *state & kSrfLibLoaded;
}

// Saves only when both kSrfLibLoaded and kSrfLibSave are set, and disposes the chain only when
// kSrfLibLoaded is. With a null state neither bit is set and the chain stays with the caller.
int32_t SrfLibClose(ConstStr255Param name, Surface chain, uint32_t* state) {
  if (!chain) return 1;
  uint32_t local = 0;
  if (!state) state = &local;
  WaitCursor wait;
  if ((*state & kSrfLibLoaded) && (*state & kSrfLibSave)) {
    // A failed save keeps the chain in memory, so the caller still has its surfaces.
    if (!SrfLibSaveChain(name, chain, state)) return 0;
  }
  if (*state & kSrfLibLoaded) SrfDisposeList(chain);
  return 1;
}

int32_t SrfLibCreateFile(HWND owner, StringPtr outName, Surface* outChain, uint32_t* state) {
  char typed[kFileNameRoom] = "";
  const std::string folder = LibFolder();
  {
    CFileNameDlg dialog(typed, owner ? CWnd::FromHandle(owner) : nullptr, folder.c_str());
    // Cancelling also returns 1, with the outputs untouched, so callers should preset outChain to
    // tell a cancel from a new library.
    if (dialog.DoModal() != IDOK) return 1;
  }
  const std::string extension = LibExtension();
  // The user may type the extension or leave it out; LibFilePath adds it again either way.
  const std::string name = LibStripExtension(typed, extension);
  if (!LibNameAcceptable(name) || folder.empty()) {
    DlgMessageBoxById(owner, IDS_SRFLIB_UNSAVED, MB_OK | MB_ICONERROR);
    return 0;
  }
  // A new library starts out with a copy of the current surface.
  Surface copy = EngCopySurface(EngGetCurrentSurface());
  if (!copy) return 0;
  for (Surface s = copy; s; s = (*s)->next) EngLockSurface(s);
  uint32_t local = 0;
  if (!state) state = &local;
  *state |= kSrfLibNewBits;
  Str255 pname;
  ToP(name, pname);
  // SrfLibSaveChain has shown the message by now; the copy is disposed here because no caller has
  // received it yet.
  if (!SrfLibSaveChain(pname, copy, state)) {
    *state &= ~kSrfLibLoaded;
    SrfDisposeList(copy);
    return 0;
  }
  if (outName) ToP(name, outName);
  // With outChain the caller takes over the chain; otherwise the file is all that remains.
  if (outChain) *outChain = copy;
  else SrfDisposeList(copy);
  // A running editor refills its library combo and shows the new file. CB_SETCURSEL sends no
  // CBN_SELCHANGE, so the dialog is not told of the choice by a notification.
  if (HWND editor = SrfEditorWindow()) {
    HWND combo = ::GetDlgItem(editor, 1019);
    DlgFillSurfaceFileCombo(combo);
    DlgSelectComboString(combo, pname);
  }
  return 1;
}

namespace {

// Each library file's name without the extension.
void AddLibraryFiles(HWND combo) {
  const std::string folder = LibFolder(), pattern = SrfText(IDS_SRFLIB_PATTERN), extension = LibExtension();
  if (folder.empty() || pattern.empty()) return;
  WIN32_FIND_DATAA found{};
  HANDLE search = ::FindFirstFileA((folder + pattern).c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return;
  do {
    // Directories can match the pattern too. In this do loop, continue still runs FindNextFileA,
    // so the search moves on.
    if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
    const std::string name = LibStripExtension(found.cFileName, extension);
    // Names the other functions would refuse are left out, so each entry can be turned back into a
    // path by LibFilePath.
    if (LibNameAcceptable(name)) ::SendMessageA(combo, CB_ADDSTRING, 0, (LPARAM)name.c_str());
  } while (::FindNextFileA(search, &found));
  ::FindClose(search);
}

}  // namespace

// --- Lists ----------------------------------------------------------------------------------

void DlgFillSurfaceFileCombo(HWND combo) {
  if (!combo || !::IsWindow(combo)) return;
  ::SendMessageA(combo, CB_RESETCONTENT, 0, 0);
  // The scene's entry goes in ahead of the files because SrfDlgFindSurface reads combo index 0 as
  // the scene. Without its text the combo is left empty, as a file at index 0 would be taken for
  // the scene.
  const std::string scene = SrfText(IDS_SRFLIB_SCENE);
  if (scene.empty()) return;
  ::SendMessageA(combo, CB_ADDSTRING, 0, (LPARAM)scene.c_str());
  AddLibraryFiles(combo);
}

void DlgFillSurfaceList(HWND list, Surface chain, int32_t reset) {
  if (!list) return;
  // Any value other than 1 appends, so entries the caller has put there stay.
  if (reset == 1) ::SendMessageA(list, LB_RESETCONTENT, 0, 0);
  for (Surface s = chain; s; s = (*s)->next) {
    const int16_t type = (*s)->type;
    // Surfaces of other types stay in the chain but are not shown, so a list index is not a
    // position in the chain; lookups go by name.
    if (type == kSurfaceSingle || type == kSurfaceMix) ::SendMessageA(list, LB_ADDSTRING, 0, (LPARAM)NameOf(s).c_str());
  }
}

HWND SrfDlgRememberedList() { return gRememberedList; }
void SrfDlgForgetList() { gRememberedList = nullptr; }

// Finds the surface by the entry's text. A combo index of 0, no selection (-1) or no combo means
// the scene; anything higher means libraryChain.
Surface SrfDlgFindSurface(Surface libraryChain, HWND combo, HWND list, int32_t, int32_t index) {
  if (!list || index < 0) return nullptr;
  Str255 name;
  ToP(ListText(list, index), name, 31);
  const LRESULT source = combo ? ::SendMessageA(combo, CB_GETCURSEL, 0, 0) : 0;
  if (source <= 0) return EngFindSurface(name);  // the scene (also with no source chosen)
  // EngFindSurface searches the global list, so the library is installed for this one call; the
  // scene's list returns when the object goes out of scope.
  InstalledList installed(libraryChain);
  return EngFindSurface(name);
}

// Sets the selection bits in the state word and remembers the list for the later edit operations.
// Null can mean no selection, a multiple selection or a name not found, and the bits tell the
// first two apart.
Surface DlgGetSelectedSurface(HWND combo, HWND list, Surface libraryChain, uint32_t* state, int32_t multiple) {
  uint32_t local = 0;
  if (!state) state = &local;
  const LRESULT selected = list ? ::SendMessageA(list, LB_GETCURSEL, 0, 0) : LB_ERR;
  if (!list || selected < 0) {
    *state &= ~(kSrfSelSingle | kSrfSelMultiple | kSrfSelSurface);
    gRememberedList = nullptr;
    return nullptr;
  }
  *state |= kSrfSelSurface;
  gRememberedList = list;
  *state |= kSrfSelEditable | kSrfSelSingle;
  *state &= ~kSrfSelMultiple;
  // Any count but 0 ends here, including the LB_ERR (-1) that a single-selection list answers. The
  // list stays remembered although no surface is returned.
  if (multiple && ::SendMessageA(list, LB_GETSELCOUNT, 0, 0) != 0) {
    *state &= ~(kSrfSelEditable | kSrfSelSurface);
    return nullptr;
  }
  return SrfDlgFindSurface(libraryChain, combo, list, 0, (int32_t)selected);
}

Handle SrfDlgSelectedName(HWND list) {
  const LRESULT selected = list ? ::SendMessageA(list, LB_GETCURSEL, 0, 0) : LB_ERR;
  if (selected < 0) return nullptr;
  Handle record = nullptr;
  // 36 bytes hold 4 cleared bytes, the length byte and up to 31 characters. The caller owns the
  // handle.
  if (NewHandleClear(36, &record) != noErr || !record) {
    ::MessageBeep(0);
    return nullptr;
  }
  ToP(ListText(list, selected), (StringPtr)(*record + 4), 31);
  return record;
}

// Returns 1 for any index that is not negative, so a bad one gives 1 with an empty name.
int32_t DlgGetListString(HWND list, int32_t, int32_t index, StringPtr out) {
  if (!out) return 0;
  out[0] = 0;
  if (!list || index < 0) return 0;
  ToP(ListText(list, index), out, 31);
  return 1;
}

// Gives the new entry's index, or a negative number on failure or without a list.
int32_t DlgAddListString(HWND list, ConstStr255Param name) {
  return list ? (int32_t)::SendMessageA(list, LB_ADDSTRING, 0, (LPARAM)FromP(name).c_str()) : -1;
}

void DlgDeleteListString(HWND list, ConstStr255Param name) {
  if (!list) return;
  // A start of -1 searches the whole list. The match covers the full text but ignores case.
  const LRESULT at = ::SendMessageA(list, LB_FINDSTRINGEXACT, (WPARAM)-1, (LPARAM)FromP(name).c_str());
  if (at >= 0) ::SendMessageA(list, LB_DELETESTRING, (WPARAM)at, 0);
}

void DlgSelectListString(HWND list, ConstStr255Param name) {
  if (!list) return;
  // LB_SETCURSEL works on single-selection lists only.
  const LRESULT at = ::SendMessageA(list, LB_FINDSTRINGEXACT, (WPARAM)-1, (LPARAM)FromP(name).c_str());
  if (at >= 0) ::SendMessageA(list, LB_SETCURSEL, (WPARAM)at, 0);
}

void DlgSelectComboString(HWND combo, ConstStr255Param name) {
  if (!combo) return;
  const LRESULT at = ::SendMessageA(combo, CB_FINDSTRINGEXACT, (WPARAM)-1, (LPARAM)FromP(name).c_str());
  if (at >= 0) ::SendMessageA(combo, CB_SETCURSEL, (WPARAM)at, 0);
}

void DlgClearListSelection(HWND list) {
  if (list) ::SendMessageA(list, LB_SETCURSEL, (WPARAM)-1, 0);
}

// A list box entry's text cannot be changed, so the entry is deleted and inserted again.
// LB_INSERTSTRING does not sort, so the new name keeps the old position; it is then selected.
void DlgRenameListString(HWND list, ConstStr255Param oldName, ConstStr255Param newName) {
  if (!list) return;
  const LRESULT at = ::SendMessageA(list, LB_FINDSTRINGEXACT, (WPARAM)-1, (LPARAM)FromP(oldName).c_str());
  if (at < 0) return;
  ::SendMessageA(list, LB_DELETESTRING, (WPARAM)at, 0);
  const LRESULT added = ::SendMessageA(list, LB_INSERTSTRING, (WPARAM)at, (LPARAM)FromP(newName).c_str());
  if (added >= 0) ::SendMessageA(list, LB_SETCURSEL, (WPARAM)added, 0);
}

int DlgMessageBoxById(HWND owner, UINT id, UINT style) {
  const std::string text = SrfText(id), caption = SrfText(IDS_SRFLIB_APP_TITLE);
  // Without a text or caption no box appears and the answer is IDCANCEL, so a yes/no question
  // counts as not confirmed.
  if (text.empty() || caption.empty()) return IDCANCEL;
  return ::MessageBoxA(owner, text.c_str(), caption.c_str(), style);
}

// --- Edit operations ---------------------------------------------------------------------

int32_t SrfDlgRemoveSurface(Surface* libraryChain, uint32_t* state) {
  // The list comes from the last DlgGetSelectedSurface call, so one must have found a selection
  // before this does anything.
  HWND list = gRememberedList;
  if (!list || !::IsWindow(list)) return 0;
  HWND owner = ::GetParent(list);
  if (!TbModifierDown(kCtrlKey) &&
      DlgMessageBoxById(owner, IDS_SRFLIB_REMOVE_QUESTION, MB_YESNO | MB_ICONQUESTION) != IDYES)
    return 0;
  uint32_t local = 0;
  if (!state) state = &local;
  {
    WaitCursor wait;
    *state &= ~kSrfSelSurface;
    // A null or empty library chain means the scene's surfaces are edited.
    const bool library = libraryChain && *libraryChain;
    const Surface current = EngGetCurrentSurface();
    const Surface scene = EngGetSurfaceList();
    const LRESULT selected = ::SendMessageA(list, LB_GETCURSEL, 0, 0);
    if (selected >= 0) {
      Str255 name;
      // The name is read before anything is removed, since it is needed to find the surface and
      // then to delete its entry.
      ToP(ListText(list, selected), name, 31);
      if (library) {
        EngSetSurfaceList(*libraryChain);
        if (Surface s = EngFindSurface(name)) {
          // Detaching the first surface moves the chain's head, so the head is read back for the
          // caller before the surface is freed.
          EngDetachSurface(s);
          *libraryChain = EngGetSurfaceList();
          SrfDisposeSurface(s);
          DlgDeleteListString(list, name);
        }
        // Put back also when the name was not found, or the library would stay installed as the
        // scene.
        EngSetSurfaceList(scene);
      } else if (Surface s = EngFindSurface(name); s && s != current) {
        // The scene's current surface is passed over by the test above. Any other is unlinked
        // first, then dropped by the environment and by the new-object setting, before it is
        // retired.
        EngDetachSurface(s);
        EnvForgetSurface(s);
        // New objects can no longer use the removed surface, so their choice goes back to
        // automatic.
        if (EngNewObjectSurface() == s) EngSetAutoSurface(1);
        // Undo records may still name it: the scene frees it when they go.
        SrfRetire(s);
        DlgDeleteListString(list, name);
      }
    }
    SrfEditorLayoutPreview();
  }
  *state |= kSrfSelSurface;
  // Means the removal was confirmed and carried out as far as possible; it is also 1 when nothing
  // was selected or found.
  return 1;
}

void SrfDlgDuplicateSurface(Surface* libraryChain) {
  HWND list = gRememberedList;
  if (!list || !::IsWindow(list)) return;
  const bool library = libraryChain && *libraryChain;
  const Surface scene = EngGetSurfaceList();
  // The unique name and the added copy both go by the installed list, so the library has to be in
  // place first.
  if (library) EngSetSurfaceList(*libraryChain);
  // The work sits in a lambda so that its early returns still reach the code below that puts the
  // scene's list back.
  [&] {
    const LRESULT selected = ::SendMessageA(list, LB_GETCURSEL, 0, 0);
    if (selected < 0) return;
    Str255 name;
    ToP(ListText(list, selected), name, 31);
    DlgClearListSelection(list);
    Surface s = EngFindSurface(name);
    if (!s) return;
    // The name is taken by the original, so the copy gets the next free one.
    unsigned char unique[32];
    TbPStrCopyCap(name, unique, kStr31Capacity);
    TbUniqueSurfaceName(unique, nullptr);
    Surface copy = EngCopySurface(s);
    if (!copy) return;
    // The copy is locked like the other surfaces of an open editor or library before it joins the
    // list.
    EngLockSurface(copy);
    EngSetSurfaceName(copy, unique);
    EngAddSurface(copy);
    DlgAddListString(list, unique);
    DlgSelectListString(list, unique);
  }();
  // A library's head may have moved; the scene's list is installed again.
  if (library) {
    *libraryChain = EngGetSurfaceList();
    EngSetSurfaceList(scene);
  }
}

// Copies the selected entries between the scene and a library, or between two libraries; an empty
// name means the scene. The source chain is already loaded and stays the caller's, while the
// destination is read from its file, extended, written back and disposed.
int32_t SrfDlgCopySurface(HWND owner, const std::string& sourceLibrary, const std::string& destinationLibrary,
                          HWND list, Surface sourceChain, StringPtr outName) {
  if (!owner || !list) return 0;
  if (sourceLibrary.empty() && destinationLibrary.empty()) return 0;
  if (strcasecmp(sourceLibrary.c_str(), destinationLibrary.c_str()) == 0) return 0;  // file names ignore case
  LibSetFolder();
  if (!sourceLibrary.empty() && !sourceChain) {
    DlgMessageBoxById(owner, IDS_SRFLIB_UNREADABLE, MB_OK | MB_ICONERROR);
    return 0;
  }
  // Kept before the destination is installed, both as a possible source and to be put back at the
  // end.
  const Surface scene = EngGetSurfaceList();
  Surface destination = nullptr;
  if (!destinationLibrary.empty()) {
    ::EnableWindow(owner, FALSE);
    {
      // The owner is disabled around the read, so the user cannot start another action in it
      // meanwhile.
      WaitCursor wait;
      destination = LibReadSurfaceFileNamed(destinationLibrary);
    }
    ::EnableWindow(owner, TRUE);
    if (!destination) {
      DlgMessageBoxById(owner, IDS_SRFLIB_UNREADABLE, MB_OK | MB_ICONERROR);
      return 0;
    }
    // From here on unique names and added copies concern the destination. With the scene as
    // destination nothing is installed and the copies go straight into its list.
    EngSetSurfaceList(destination);
  }
  const Surface source = sourceLibrary.empty() ? (sourceChain ? sourceChain : scene) : sourceChain;
  // The entries to copy: the selection, or every selected entry in list
  // order in a multiple-selection list.
  std::vector<int> entries;
  if (IsMultiple(list)) {
    const LRESULT count = ::SendMessageA(list, LB_GETSELCOUNT, 0, 0);
    if (count > 0) {
      entries.resize((size_t)count);
      const LRESULT got = ::SendMessageA(list, LB_GETSELITEMS, (WPARAM)count, (LPARAM)entries.data());
      // Shrunk to the number of indexes delivered; a failure leaves no entries, so nothing is
      // copied.
      entries.resize(got > 0 ? (size_t)got : 0);
    }
  } else {
    const LRESULT selected = ::SendMessageA(list, LB_GETCURSEL, 0, 0);
    if (selected >= 0) entries.push_back((int)selected);
  }
  int32_t copied = 0;
  for (int entry : entries) {
    Str255 name;
    ToP(ListText(list, entry), name, 31);
    // Searched in the source chain directly, because the global list may now be the destination's.
    Surface s = (Surface)TbHListFindByName((Handle)source, name);
    if (!s) continue;
    unsigned char unique[32];
    TbPStrCopyCap(name, unique, kStr31Capacity);
    // Adjusts the name only against the destination, which already includes the copies made
    // earlier in this loop.
    TbUniqueSurfaceName(unique, nullptr);
    Surface copy = EngCopySurface(s);
    // Ends the loop but not the operation: copies already made are still written below.
    if (!copy) break;
    EngLockSurface(copy);
    EngSetSurfaceName(copy, unique);
    // With several entries the caller ends up with the name of the last copy.
    if (outName) TbPStrCopy(unique, outName);
    EngAddSurface(copy);
    ++copied;
  }
  if (destination) {
    // Read back because adding surfaces may have moved the head; the file is written only if
    // something was copied.
    destination = EngGetSurfaceList();
    if (copied && !WritePath(destination, LibFilePath(destinationLibrary)))
      DlgMessageBoxById(owner, IDS_SRFLIB_UNSAVED, MB_OK | MB_ICONERROR);
    // The destination was read for the copy only.
    EngSetSurfaceList(scene);
    SrfDisposeList(destination);
  }
  return copied ? 1 : 0;
}

// --- The library hooks of the other surface dialogs ----------------------------------------

namespace {

// A null name becomes an empty one, which LibFilePath refuses, so the result is null.
Surface HookReadFile(const char* name) { return LibReadSurfaceFileNamed(name ? name : ""); }

int32_t HookReleaseFile(const char* name, Surface chain) {
  // The rollup and the surface page only read libraries: nothing to save.
  Str255 pname;
  ToP(name ? name : "", pname);
  uint32_t state = kSrfLibLoaded;
  // Loaded without the save bit makes SrfLibClose dispose the chain and write nothing.
  return SrfLibClose(pname, chain, &state);
}

void HookFillFileCombo(HWND combo) {
  // The caller has put its own entry 0 there: only the files are added.
  if (combo) AddLibraryFiles(combo);
}

// Reset 0 keeps the entries the dialog has already put there.
void HookFillSurfaceList(HWND list, Surface chain) { DlgFillSurfaceList(list, chain, 0); }

// A null name stands for the scene, as an empty one does in SrfDlgCopySurface.
int32_t HookCopySurfaces(HWND owner, HWND list, Surface chain, const char* source, const char* target) {
  return SrfDlgCopySurface(owner, source ? source : "", target ? target : "", list, chain, nullptr);
}

// Adds to whichever list is installed, so the scene's must be in place when this is called. The
// copy then belongs to that list, and the caller must not dispose it.
Surface HookCopyToScene(const char*, Surface surface) {
  if (!surface) return nullptr;
  unsigned char unique[32];
  TbPStrCopyCap((*surface)->name, unique, kStr31Capacity);
  TbUniqueSurfaceName(unique, nullptr);
  Surface copy = EngCopySurface(surface);
  if (!copy) return nullptr;
  EngLockSurface(copy);
  EngSetSurfaceName(copy, unique);
  EngAddSurface(copy);
  return copy;
}

// Empty names are passed on as null, the editor's form for no name given.
void HookOpenPreview(const char* library, const char* surface) {
  SrfEditorOpen(library && *library ? library : nullptr, surface && *surface ? surface : nullptr);
}

// Widens five 3-byte colours to the 4-byte keys SwatchPaint takes, keeping the blue, green, red
// order; the sixth colour is the highlight.
void HookPaintSwatch(HDC dc, int x, int y, const uint8_t colours[6][3]) {
  uint8_t keys[5][4] = {};
  for (int k = 0; k < 5; ++k) std::memcpy(keys[k], colours[k], 3);
  SwatchPaint(dc, x, y, 0, keys, colours[5]);
}

}  // namespace

// Has to run before a dialog calls through gSrfLibHooks expecting these functions; running it
// again only stores the same pointers.
void SrfLibInstallHooks() {
  gSrfLibHooks.readFile = HookReadFile;
  gSrfLibHooks.releaseFile = HookReleaseFile;
  gSrfLibHooks.fillFileCombo = HookFillFileCombo;
  gSrfLibHooks.fillSurfaceList = HookFillSurfaceList;
  gSrfLibHooks.copySurfaces = HookCopySurfaces;
  gSrfLibHooks.copyToScene = HookCopyToScene;
  gSrfLibHooks.openPreview = HookOpenPreview;
  gSrfLibHooks.paintSwatch = HookPaintSwatch;
}
