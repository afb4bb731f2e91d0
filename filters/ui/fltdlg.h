// The filter manager's dialogs and the helpers they share.
//
// FltConnectDialogs puts the file dialogs into gFltDialogHooks, so that the
// manager's FltRunExportDialog and FltRunImportDialog open them.  Every
// dialog takes its template, texts and help table by number from the
// resource library (RtResourceInstance) and keeps its remembered choices
// in the manager's settings file (FltSettingsPath); without a settings
// file nothing is read or written.
#pragma once

#include <cstddef>
#include <cstdint>

#include "filters/fltmanager.h"
#include "platform/base/windef.h"
#include "platform/comdlg/commdlg.h"
#include "platform/user/winuser.h"

void FltConnectDialogs();

// --- Helpers ----------------------------------------------------------------

// Shortens a path to about `width` characters by putting "..." for its
// middle folders.  '/' and '\' both separate; a path starting with a
// separator has an empty root (the shortest form is "/.../name").  A path
// with fewer than two separators, or no longer than width, is copied.  The
// result is cut at outSize (always terminated).
void FltShortenPath(const char* path, char* out, size_t outSize, size_t width);
// n in decimal with a comma between groups of three digits.
void FltFormatThousands(uint32_t n, char* out, size_t outSize);
// The first place of `text` within the first `length` bytes; null when it
// is absent or longer than length.  Reads no byte at or past length.
const uint8_t* FltFindInBuffer(const uint8_t* bytes, const char* text, size_t length);
// 1 when the request's palette has 256 entries, entry i being (i, i, i).
int32_t FltIsGreyRamp(const FltRequest* request);
// A malloc'd copy of the path up to and including its last separator; null
// without one.
char* FltPathFolder(const char* path);
// The text after the last separator (the whole path without one), cut at
// outSize.
void FltPathFileName(const char* path, char* out, size_t outSize);
// The option list of file type `type` in the option lists (a count byte,
// then that many entries of a flag byte and a zero-terminated text, list
// after list); null without lists.
const uint8_t* FltOptionText(const char* options, int32_t type);
// The pattern of file type `type` in the filter pairs without its first two
// characters ("*.BMP;*.DIB" gives "BMP;*.DIB"); null past the pairs.
const char* FltDefaultExtension(const char* pairs, int32_t type);
// The description of file type `type`; null past the pairs.
const char* FltTypeDescription(const char* pairs, int32_t type);
// A malloc'd default extension of file type `type`: a period and up to
// three characters of its pattern after "*.", ending before a ';' (*.BMP
// gives ".BMP", *.AI;*.EPS ".AI").  Empty text for a type without "*.".
char* FltTypeExtension(const char* pairs, int32_t type);
// The name with its extension replaced: cut at its first period (or its
// end) and the extension appended; cut at outSize.
void FltReplaceExtension(char* name, size_t outSize, const char* extension);
// 1 when the filter of file type `filterIndex` (from 1) declares several
// pages for the request's source (status bit FLT_STATUS_PAGES after
// FltQueryPages); the format id found goes to the request.
int32_t FltQueryPagesForDescription(const char* pairs, int32_t filterIndex, FltRequest* request);
// The format id of a file type's description among the import and export
// filters; 0 when none.
int32_t FltFormatOfDescription(const char* description);
// Bytes of a picture: rows of (1: (w+7)/8, 4: (w+1)/2, 8: w, 16: 2w,
// 24: 3w, 32: 4w, other 0) bytes, times the height.
uint64_t FltPictureBytes(int32_t bitsPerPixel, int64_t width, int64_t height);

// WM_HELP and WM_CONTEXTMENU of a filter dialog: the help table `table`
// of the resource library with the suite's help file.
BOOL FltDialogHelp(HWND window, UINT message, WPARAM wParam, LPARAM lParam, int table);
// Opens a topic of the help file.
void FltHelpTopic(HWND window, DWORD topic);

// Settings of the manager's file: the text of key id `key` in section id
// `section`; ints read with a default and written with "%d".
int32_t FltReadSettingInt(int section, int key, int32_t fallback, const char* file = nullptr);
void FltWriteSettingInt(int section, int key, int32_t value, const char* file = nullptr);
// Reads into out (cut at outSize); the default when absent.
void FltReadSettingText(int section, int key, const char* fallback, char* out, size_t outSize,
                        const char* file = nullptr);
void FltWriteSettingText(int section, int key, const char* value, const char* file = nullptr);

// --- The export file dialog -------------------------------------------------

// Runs the save-file dialog with the manager's template and hook: 2 when a
// file was chosen (the request then holds the path, format id and option),
// 0 when cancelled (24862).
int32_t FltExportDialogRun(FltRequest* request, HWND owner, FltFileDialogParams* params);
// The hook of the export dialog's template (the window system's hook form).
UINT_PTR CALLBACK FltExportDialogHook(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// The format-information dialog (template 24850); modal.
void FltFormatInfoDialog(HWND owner, int32_t formatId);

// --- The import file dialog ------------------------------------------------

// Runs the open-file dialog with the preview page (template 0x610C) for
// the request and the parameters; the dialog's result value (1 chosen, 0
// cancelled with 24862 or failed).
int32_t FltImportDialogRun(FltRequest* request, HWND owner, FltFileDialogParams* params);

// --- The raster options dialog ----------------------------------------------

// Colour-depth codes and their bits per pixel: 0 1, 1 4, 2 8 grey, 3 8, 4 24, 5 32.
int32_t FltDepthBits(int32_t code);

struct FltRasterOptions {
  int32_t width = 4800, height = 4800;  // pixels
  double xResolution = 300, yResolution = 300;  // dots per inch
  int32_t depth = 0;                    // colour-depth code
  int32_t sizePreset = 0, resolutionPreset = 0;
  int32_t check147 = 1, sameResolution = 0, check268 = 1;
};
// The dialog of template 24847 for the request in mode 1 (a vector source
// delivered as a bitmap: every depth) or 2 (an export: the depths the
// format declares).  1 for OK, with the choice in `out`; 0 cancelled.
int32_t FltImportOptionsDialog(FltRequest* request, int32_t mode, HWND owner, FltRasterOptions* out);
// The values the dialog starts with: the remembered ones of the request's
// settings file (or the defaults), the size following the source for size
// preset 0.
void FltRasterStartValues(FltRequest* request, FltRasterOptions* out);
// The manager's raster-options entry (gFltDialogHooks.rasterOptions).
int32_t FltRasterOptionsHook(FltRequest* request, int32_t mode, int32_t show, FltRasterChoice* out);
// The estimate of bytes: (bits x width, rounded up to a multiple of 4) x height / 8.
uint64_t FltRasterEstimate(int32_t bitsPerPixel, int64_t width, int64_t height);

// --- Recent folders ---------------------------------------------------------

struct FltRecentFolders {
  char* slot[5] = {};  // 260-byte blocks; null an empty slot
  bool read = false;
  ~FltRecentFolders();
  // Items up to the first empty slot.
  int32_t Count() const;
  void Read(const char* file = nullptr);
  void Write(const char* file = nullptr) const;
  // Adds a slot after the last item with the text; -1 when five are there.
  int32_t Add(const char* text);
  // Sets a slot's text (cut at 259 characters).
  void Set(int32_t index, const char* text);
  void Remove(int32_t index);
};
// The popup menu of the folders: one entry per item (10000 + slot), a
// separator when there was one, and the edit entry 10005 (text 24904).
HMENU FltRecentFoldersMenu(const FltRecentFolders* list);
// The editing dialog (template 24846); modal.
void FltRecentFoldersDialog(HWND owner, FltRecentFolders* list);
