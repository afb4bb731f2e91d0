// Surface libraries and surface lists: the library folder and its files,
// the source combo box (entry 0 the scene, then the library files) and the
// surface list box of the surface dialogs, and the edit operations on the
// list: remove, duplicate and copy to another source.
//
// The list operations work on the engine's global surface list; to work on
// a library they install the library's chain as the global list for the
// call and put the scene's list back on every way out.
//
// Every file is reached by an absolute path inside the library folder (the
// process's current folder is never changed); a library name that is
// empty or holds a path separator is refused.
#pragma once

#include <cstdint>
#include <string>

#include "engine/surface.h"
#include "mac/mactypes.h"
#include "platform/base/windef.h"

enum : UINT {
  IDS_SRFLIB_SCENE = 132,
  IDS_SRFLIB_REMOVE_QUESTION = 177,
  IDS_SRFLIB_PATTERN = 178,
  IDS_SRFLIB_UNREADABLE = 179,
  IDS_SRFLIB_UNSAVED = 181,
  IDS_SRFLIB_SUBFOLDER = 239,
  IDS_SRFLIB_CONFIG_KEY = 298,
  IDS_SRFLIB_APP_TITLE = 0xE000,
};

// Library state word of the calling dialog.
enum : uint32_t {
  kSrfLibLoaded = 0x2,   // a library chain is loaded
  kSrfLibSave = 0x8,     // save it when it is closed
  kSrfLibNewBits = 0x1 | 0x2 | 0x4 | 0x8,
};

// Dialog state word.
enum : uint32_t {
  kSrfSelSurface = 0x10,
  kSrfSelSingle = 0x80,
  kSrfSelMultiple = 0x100,
  kSrfSelEditable = 0x200,
};

// What the surface dialogs need of the layers that are built beside them.
struct SrfDlgHooks {
  // The text of a resource number into `out` (size bytes); 1 when the hook
  // answered.  Unset or 0: the resource library's text.
  int32_t (*text)(UINT id, char* out, int size);
  // Turns the control into a colour picker showing the colour (red, green,
  // blue); 1 when done.  Unset: 0, the colour cannot be edited and the
  // dialog paints the control in the colour.
  int32_t (*createPicker)(HWND dialog, int id, const uint8_t rgb[3]);
  // A command of the picker control that delivers a colour: 1 and the
  // colour (red, green, blue).  Unset: 0.
  int32_t (*pickerNotify)(HWND dialog, WPARAM wParam, LPARAM lParam, uint8_t rgb[3]);
  // Frees the picker of the control.  Unset: nothing.
  void (*freePicker)(HWND dialog, int id);
  // The picker of the control shows the colour.  Unset: nothing.
  void (*setPickerColour)(HWND dialog, int id, const uint8_t rgb[3]);
  // When the custom palette holds no entry of the colour, it is added
  // there under the name.  Unset: nothing.
  void (*rememberColour)(const uint8_t rgb[3], const char* name);
};
extern SrfDlgHooks gSrfDlgHooks;

// --- Texts ---------------------------------------------------------------------------
std::string SrfText(UINT id);
// The extension of the library files: text 178 without its first
// character ("*.xyz" gives ".xyz"); empty when text 178 is empty.
std::string LibExtension();
// The name without the extension when it ends with it (case-insensitive).
std::string LibStripExtension(const std::string& name, const std::string& extension);
// 1 for a name a library file may bear: not empty, no path separator, not
// "." or "..".
int32_t LibNameAcceptable(const std::string& name);

// --- Folder and files ---------------------------------------------------------------
// The library folder (the configured folder of text 298 with the sub-folder
// of text 239, made when missing), with its trailing '/'; empty when it is
// not configured.
std::string LibFolder();
// Makes the library folder (the current folder is left alone); 1 when it
// exists.
int32_t LibSetFolder();
// The library file of a name (the extension appended) in the library
// folder; empty for a refused name or no folder.
std::string LibFilePath(const std::string& name);
// Appends the extension to a length-prefixed name (at most 255
// characters); nothing when text 178 is empty.
void LibAddSurfaceExtension(StringPtr name);
// Reads the library of the name: the chain, or null (*status 0 read, else
// failed).
Surface LibReadSurfaceFile(ConstStr255Param name, int32_t* status);
Surface LibReadSurfaceFileNamed(const std::string& name);
// FILE_ATTRIBUTE_READONLY when the library file cannot be written, 0 when it
// can, INVALID_FILE_ATTRIBUTES when it is missing.
DWORD LibGetSurfaceFileAttributes(ConstStr255Param name);
// Sets or clears the read-only attribute; TRUE when done.
BOOL LibSetSurfaceFileAttributes(ConstStr255Param name, DWORD attributes);
// Writes the chain under the name; on failure clears kSrfLibLoaded and
// shows message 181.  Answers the kSrfLibLoaded bit of the state word.
uint32_t SrfLibSaveChain(ConstStr255Param name, Surface chain, uint32_t* state);
// Closes a library: without a chain 1; with kSrfLibLoaded and kSrfLibSave
// it is saved first, and a failed save answers 0 with every surface kept;
// with kSrfLibLoaded the chain is disposed.  1 otherwise.
int32_t SrfLibClose(ConstStr255Param name, Surface chain, uint32_t* state);
// Asks for a new library's name (the file-name dialog over `owner`):
// cancelled answers 1 and changes nothing; OK writes a library holding a
// copy of the current surface, sets kSrfLibNewBits, hands out the name
// (without the extension) and the chain (the copy), rebuilds the surface
// editor's source combo and selects the new name there.  0 when the name is
// refused (message 181), no copy can be made or the file cannot be written.
int32_t SrfLibCreateFile(HWND owner, StringPtr outName, Surface* outChain, uint32_t* state);

// --- Lists ---------------------------------------------------------------------------
// Entry 0 text 132 (the scene), then each library file's name without its
// extension; no file without text 132 or text 178.
void DlgFillSurfaceFileCombo(HWND combo);
// The names of the chain's surfaces of types 0 and 3 in chain order; reset
// 1 empties the list first.
void DlgFillSurfaceList(HWND list, Surface chain, int32_t reset);
// The surface of the list's selection in the source the combo names (the
// scene at entry 0, else the library chain), or null; updates the dialog
// state word and the remembered list.
Surface DlgGetSelectedSurface(HWND combo, HWND list, Surface libraryChain, uint32_t* state, int32_t multiple);
Surface SrfDlgFindSurface(Surface libraryChain, HWND combo, HWND list, int32_t unused, int32_t index);
// The list box of the last successful selection (null after a query without
// a selection).
HWND SrfDlgRememberedList();
void SrfDlgForgetList();
// A new 36-byte name record (next, 32-byte name) of the list's selected
// entry (a handle the caller disposes); null when nothing is selected.
Handle SrfDlgSelectedName(HWND list);
// Entry `index` as a length-prefixed string (at most 31 characters).
int32_t DlgGetListString(HWND list, int32_t unused, int32_t index, StringPtr out);
int32_t DlgAddListString(HWND list, ConstStr255Param name);
void DlgDeleteListString(HWND list, ConstStr255Param name);
void DlgSelectListString(HWND list, ConstStr255Param name);
void DlgSelectComboString(HWND combo, ConstStr255Param name);
void DlgClearListSelection(HWND list);
void DlgRenameListString(HWND list, ConstStr255Param oldName, ConstStr255Param newName);
// A message box with text `id` and the application's title; 2 (as Cancel)
// without a box when either text is empty.
int DlgMessageBoxById(HWND owner, UINT id, UINT style);

// --- Edit operations ------------------------------------------------------------------
// Removes the remembered list's selected surface from its source (the
// library chain when one is given, else the scene); 1 when it ran, 0 when
// refused (no remembered list, or the question 177 declined; Ctrl skips
// it).  The scene's current surface is never removed.
int32_t SrfDlgRemoveSurface(Surface* libraryChain, uint32_t* state);
// Duplicates the remembered list's selected surface in its source under a
// unique name, adds the name to the list and selects it.
void SrfDlgDuplicateSurface(Surface* libraryChain);
// Copies the list's selected surface (each selected one, in list order, for
// a multiple-selection list) from the source library (empty: the scene) to
// the destination library (empty: the scene) under names unique there;
// `outName` (may be null) gets the last copy's name.  A destination library
// is written afterwards.  1 when anything was copied.
int32_t SrfDlgCopySurface(HWND owner, const std::string& sourceLibrary, const std::string& destinationLibrary,
                          HWND list, Surface sourceChain, StringPtr outName);

// The app layer's library hooks of the surfaces rollup, the surface page and
// the copy surfaces dialog (srflibhooks.h), filled with the above.
void SrfLibInstallHooks();
