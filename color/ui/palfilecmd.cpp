// The palette and picture file commands of the colour dialog: file dialogs
// with filters from the resource library, the discard question, error
// messages by code, opening, starting and saving the custom palette, and
// saving the paint-area pictures.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "color/palctx.h"
#include "color/palfile.h"
#include "color/ui/clrdlg.h"
#include "color/ui/paintarea.h"
#include "platform/comdlg/commdlg.h"
#include "platform/kernel/fileapi.h"
#include "platform/kernel/lstr.h"
#include "platform/kernel/savefile.h"
#include "platform/user/wincalls.h"
#include "platform/user/winuser.h"
#include "raster/rbbitmap.h"
#include "suite/runtime/dlgutil.h"
#include "suite/runtime/rtstring.h"
#include "suite/runtime/sysutil.h"

namespace {

// Asks for, checks and reports on the files of the custom palette and of the two paint-area
// pictures. A command that needs a name from the user fills its filter, title and default
// extension with PalFileFilters and then runs PalFileDialog. The palette commands share the custom
// palette's file name and modified flag; a refused discard question or a cancelled dialog ends
// them with 0 before either changes. Texts are fetched by resource number, so the numbers here
// must match the resource library.
constexpr UINT kCaption = 14336;
constexpr UINT kNativeExtension = 14426;

// Makes every occurrence of the text's last character a NUL.
void SplitFilter(LPSTR filter) {
  size_t n = std::strlen(filter);
  if (!n) return;
  // The text names its own separator by ending with it: "A|*.a|" becomes "A", "*.a" and an empty
  // string, the double NUL that ends a common-dialog filter list. An empty text has no separator
  // and is left alone above.
  char separator = filter[n - 1];
  for (size_t i = 0; i < n; ++i)
    if (filter[i] == separator) filter[i] = 0;
  filter[n] = 0;
}

// An Explorer-style dialog gives its hook a child window, so the parent is the window to centre.
// Returning 0 leaves the message to the dialog's own handling.
UINT_PTR CALLBACK CentreHook(HWND dialog, UINT message, WPARAM, LPARAM) {
  if (message == WM_INITDIALOG) RtCenterWindow(GetParent(dialog) ? GetParent(dialog) : dialog);
  return 0;
}

// No is the default button, so pressing Enter at once answers the question the cautious way.
int Ask(HWND window, UINT text, LPCSTR path) {
  char question[600];
  RtFormatChecked(question, sizeof question, RtLoadString(text), "%s", "s", path);
  char caption[80];
  RtLoadResourceText(kCaption, caption, sizeof caption);
  return MessageBoxA(window, question, caption, MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2);
}

// A dot counts only in the last path component: "a.b/c" has no extension, "a/c.b" has one. Both
// slash kinds are checked.
bool HasExtension(LPCSTR path) {
  const char* dot = std::strrchr(path, '.');
  if (!dot) return false;
  const char* slash = std::strrchr(path, '/');
  const char* back = std::strrchr(path, '\\');
  return !((slash && slash > dot) || (back && back > dot));
}

}  // namespace

// text is the resource number of the wanted extension, which may be stored with or without its
// dot. Case is ignored in the comparison.
BOOL PalFileHasExtension(LPCSTR path, int text) {
  if (!path || !HasExtension(path)) return FALSE;
  const char* ext = std::strrchr(path, '.') + 1;
  const char* want = RtLoadString(UINT(text));
  if (*want == '.') ++want;
  return lstrcmpiA(ext, want) == 0;
}

// Tries the environment variable, then the user-dirs file, then the home folder; out becomes an
// empty string when none of them gives a name.
void PalFilePicturesFolder(LPSTR out, int size) {
  std::string folder;
  const char* home = std::getenv("HOME");
  if (const char* direct = std::getenv("XDG_PICTURES_DIR")) folder = direct;
  if (folder.empty()) {
    // The user-dirs file: XDG_PICTURES_DIR="$HOME/Pictures".
    std::string config = std::getenv("XDG_CONFIG_HOME") ? std::getenv("XDG_CONFIG_HOME")
                                                         : std::string(home ? home : "") + "/.config";
    if (FILE* f = std::fopen((config + "/user-dirs.dirs").c_str(), "r")) {
      char line[1024];
      while (std::fgets(line, sizeof line, f)) {
        const char* key = "XDG_PICTURES_DIR=";
        // Commented-out lines start with another character and fail this prefix test. If the key
        // occurs twice, the later line wins.
        if (std::strncmp(line, key, std::strlen(key)) != 0) continue;
        std::string value = line + std::strlen(key);
        while (!value.empty() && (value.back() == '\n' || value.back() == '\r')) value.pop_back();
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
        // rfind at position 0 is a starts-with test; substr(5) drops "$HOME" and keeps the rest,
        // so "$HOME/Pictures" with home "/h" gives "/h/Pictures".
        if (value.rfind("$HOME", 0) == 0) value = std::string(home ? home : "") + value.substr(5);
        folder = value;
      }
      std::fclose(f);
    }
  }
  // The environment's and the file's names are the host's.
  std::string name;
  const bool usable = !folder.empty() && kernel::ProgramPath(folder.c_str(), &name) &&
                      GetFileAttributesA(name.c_str()) != INVALID_FILE_ATTRIBUTES;
  // A folder that cannot be converted or does not exist falls back to home. Clearing the name
  // keeps a rejected folder from being returned when home fails too.
  if (!usable && !(home && kernel::ProgramPath(home, &name))) name.clear();
  lstrcpynA(out, name.c_str(), size);
}

// Up to three filter texts of at most 49 characters are joined, so filter needs 148 bytes; title
// and extension need 50 each. The kind is the 1-based row of the table, and a kind outside 1-5 is
// treated as 1.
void PalFileFilters(LPSTR filter, LPSTR title, LPSTR extension, int kind) {
  static const struct {
    UINT filters[3];
    UINT title, extension;
  } kKinds[] = {{{14412, 14414, 14413}, 14443, 14426},
                {{14412, 0, 0}, 14444, 14426},
                {{14446, 0, 0}, 14447, 14482},
                {{14446, 0, 0}, 14448, 14482},
                {{14412, 0, 0}, 14445, 14426}};
  if (kind < 1 || kind > 5) kind = 1;
  const auto& k = kKinds[kind - 1];
  filter[0] = 0;
  for (UINT id : k.filters) {
    if (!id) continue;
    char part[50];
    RtLoadResourceText(id, part, sizeof part);
    std::strcat(filter, part);
  }
  // The split must follow the joining: strcat would stop at the first NUL and overwrite the later
  // parts.
  SplitFilter(filter);
  RtLoadResourceText(k.title, title, 50);
  RtLoadResourceText(k.extension, extension, 50);
}

// Returns 1 with the chosen path in out, which must hold MAX_PATH bytes, or 0 with out and
// fileType untouched. withName puts the name part of path into the edit field; its folder part is
// used as the starting folder either way.
int PalFileDialog(LPCSTR path, HWND window, LPCSTR filter, LPCSTR title, LPCSTR extension, BOOL open, BOOL withName,
                  LPCSTR defaultFolder, LPSTR out, int* fileType) {
  char folder[MAX_PATH] = "", name[MAX_PATH] = "";
  PathSplitDirName(path ? path : "", folder, name);
  // The default folder serves only when path has no folder of its own.
  if (!folder[0] && defaultFolder) lstrcpynA(folder, defaultFolder, sizeof folder);
  char file[261] = "";
  char fileTitle[260] = "";
  if (withName) lstrcpynA(file, name, sizeof file);
  OPENFILENAMEA ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = window;
  ofn.lpstrFilter = filter;
  ofn.nFilterIndex = 1;
  ofn.lpstrFile = file;
  ofn.nMaxFile = sizeof file;
  ofn.lpstrFileTitle = fileTitle;
  ofn.nMaxFileTitle = sizeof fileTitle;
  ofn.lpstrInitialDir = folder[0] ? folder : nullptr;
  ofn.lpstrTitle = title;
  ofn.lpstrDefExt = extension;
  ofn.lpfnHook = CentreHook;
  ofn.Flags = OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY | OFN_ENABLEHOOK | OFN_PATHMUSTEXIST | OFN_NONETWORKBUTTON;
  if (SysIsNewShell()) ofn.Flags |= OFN_EXPLORER;
  if (open) ofn.Flags |= OFN_FILEMUSTEXIST;
  BOOL chosen = open ? GetOpenFileNameA(&ofn) : GetSaveFileNameA(&ofn);
  if (!chosen) return 0;
  lstrcpynA(out, file, MAX_PATH);
  // Filter indexes count from 1 and file types from 0: the first filter gives 0, the second 1, a
  // later one 2. The order of the filters in PalFileFilters therefore decides the type.
  if (open && fileType) *fileType = ofn.nFilterIndex <= 1 ? 0 : ofn.nFilterIndex == 2 ? 1 : 2;
  return 1;
}

BOOL PalFileAskDiscard(HWND window, LPCSTR path, BOOL flag) {
  return Ask(window, flag ? 14430 : 14431, path) == IDYES;
}

// The code indexes the table directly, hence the two unused zeros in front. Codes 2-5 are numbered
// like the BMP reader's, 6 is the extension error raised in this code, and other codes show
// nothing.
void PalFileReportError(HWND window, LPCSTR name, int code) {
  static const UINT kTexts[] = {0, 0, 14450, 14451, 14449, 14452, 14434};
  if (code < 2 || code > 6) return;
  char text[600];
  RtFormatChecked(text, sizeof text, RtLoadString(kTexts[code]), "%s", "s", name ? name : "");
  char caption[80];
  RtLoadResourceText(kCaption, caption, sizeof caption);
  MessageBoxA(window, text, caption, MB_OK | MB_ICONEXCLAMATION);
}

// Leaves the custom palette with a name of the native extension and returns 1. Without force, a
// current name that already qualifies is kept and no dialog appears.
int PalFileChooseNewName(PaletteContext* context, HWND window, BOOL force) {
  LPCSTR current = context->custom.fileName;
  if (!HasExtension(current)) {
    PalFileReportError(window, current, 6);
    return 0;
  }
  if (PalFileHasExtension(current, kNativeExtension) && !force) return 1;
  char filter[160], title[50], extension[50], chosen[MAX_PATH];
  PalFileFilters(filter, title, extension, PALFILE_NEW_PALETTE);
  if (!PalFileDialog(nullptr, window, filter, title, extension, FALSE, FALSE, context->customDir, chosen, nullptr))
    return 0;
  if (!PalFileHasExtension(chosen, kNativeExtension)) {
    PalFileReportError(window, chosen, 6);
    return 0;
  }
  lstrcpynA(context->custom.fileName, chosen, kPalFileNameBytes);
  return 1;
}

// The dialog appears when asked for, or when the palette came from a file with another extension,
// because only the native extension is accepted for saving.
int PalFileSave(PaletteContext* context, HWND window, BOOL ask) {
  Palette& custom = context->custom;
  if (!HasExtension(custom.fileName)) {
    PalFileReportError(window, custom.fileName, 6);
    return 0;
  }
  if (!PalFileHasExtension(custom.fileName, kNativeExtension) || ask) {
    char filter[160], title[50], extension[50], chosen[MAX_PATH];
    PalFileFilters(filter, title, extension, PALFILE_SAVE_PALETTE);
    if (!PalFileDialog(custom.fileName, window, filter, title, extension, FALSE, TRUE, context->customDir, chosen,
                       nullptr))
      return 0;
    if (!PalFileHasExtension(chosen, kNativeExtension)) {
      PalFileReportError(window, chosen, 6);
      return 0;
    }
    lstrcpynA(custom.fileName, chosen, kPalFileNameBytes);
  }
  if (!PalWriteCustomFile(context)) return 0;
  // Cleared only after the write succeeded, so after a failed save PalFileOpenOrNew still asks
  // before discarding the changes.
  custom.modified = 0;
  return 1;
}

int PalFileOpenOrNew(PaletteContext* context, HWND window, int* fileType, BOOL ask, BOOL isNew) {
  Palette& custom = context->custom;
  // The discard question comes first, while the old name and palette are still in place; an
  // unmodified palette is replaced without it unless ask is set.
  if ((ask || custom.modified) && !PalFileAskDiscard(window, custom.fileName, TRUE)) return 0;
  if (isNew) {
    if (!PalFileChooseNewName(context, window, TRUE)) return 0;
    // The name is copied because custom.fileName lies inside the palette that PalClearCustom is
    // about to clear.
    char name[kPalFileNameBytes];
    lstrcpynA(name, custom.fileName, sizeof name);
    PalClearCustom(context, name);
    if (context->owner) SendMessageA(context->owner, kClrDlgPaletteEmptied, 0, 0);
  } else {
    int type = fileType ? *fileType : 2;
    if (type == -1) type = 2;
    char filter[160], title[50], extension[50], chosen[MAX_PATH];
    PalFileFilters(filter, title, extension, PALFILE_OPEN_PALETTE);
    if (!PalFileDialog(custom.fileName, window, filter, title, extension, TRUE, TRUE, context->customDir, chosen, &type))
      return 0;
    if (fileType) *fileType = type;
    // The file is tested against the chosen type before the context is changed, so a rejected file
    // leaves the current palette as it was.
    if (!PalTestFileKind(chosen, type)) {
      PalFileReportError(window, chosen, 6);
      return 0;
    }
    PalSetCustomFile(context, chosen, type);
  }
  PalNotifyOwner(context);
  return 1;
}

namespace {

// With ask zero the picture goes to the path the context already has, and a failure is told only
// by the result 0.
int SavePicture(PaletteContext* context, HWND window, int ask, bool rollup) {
  RasterBitmap* picture = rollup ? context->uiRollupPicture : context->uiDialogPicture;
  if (!picture) return 0;
  char path[MAX_PATH] = "";
  if (rollup)
    PalGetRollupPaintAreaPath(context, path, sizeof path);
  else
    PalGetPaintAreaPath(context, path, sizeof path);
  if (ask) {
    char filter[160], title[50], extension[50], chosen[MAX_PATH];
    PalFileFilters(filter, title, extension, PALFILE_SAVE_PICTURE);
    if (!PalFileDialog(path, window, filter, title, extension, FALSE, TRUE, nullptr, chosen, nullptr)) return 0;
    lstrcpynA(path, chosen, sizeof path);
  }
  int code = BmpWrite24(picture, path);
  if (code) {
    if (ask) PalFileReportError(window, path, code);
    return 0;
  }
  // The context gets the path only after a successful write, so a failed save does not replace the
  // picture path it had.
  if (rollup)
    PalSetRollupPaintArea(context, path);
  else
    PalSetPaintArea(context, path);
  return 1;
}

}  // namespace

int PaintAreaSavePicture(PaletteContext* context, HWND window, int ask) {
  return context ? SavePicture(context, window, ask, false) : 0;
}
int PaintAreaSaveRollupPicture(PaletteContext* context, HWND window, int ask) {
  return context ? SavePicture(context, window, ask, true) : 0;
}

// The open dialog of a picture load (kind 3, the pictures folder by
// default); 1 with the chosen path.
int PalFileChoosePicture(HWND window, LPSTR path) {
  char filter[160], title[50], extension[50], chosen[MAX_PATH], folder[MAX_PATH];
  PalFileFilters(filter, title, extension, PALFILE_OPEN_PICTURE);
  PalFilePicturesFolder(folder, sizeof folder);
  if (!PalFileDialog(path, window, filter, title, extension, TRUE, TRUE, folder, chosen, nullptr)) return 0;
  // path is both the suggested name and the result, so it must be a valid string in a MAX_PATH
  // buffer; a cancel leaves it unchanged.
  lstrcpynA(path, chosen, MAX_PATH);
  return 1;
}
