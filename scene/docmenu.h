// The document layer's File menu, the save question, quitting, and the
// window menu (the names of the open documents).
//
// The platform has no classic menus: the window menu is kept here as a
// record of item texts and one check mark that the frame (and the tests)
// read.  What belongs to the shell (quitting the application, page set-up
// and printing items) goes through gDocMenuHooks.
#pragma once

#include <cstdint>

#include "mac/mactypes.h"

// Items of the File menu.
enum : int32_t {
  kFileItemNew = 1,
  kFileItemOpen = 2,
  kFileItemClose = 4,
  kFileItemSave = 6,
  kFileItemSaveAs = 7,
  kFileItemRevert = 9,
  kFileItemQuit = 17,
};

// Answers of the save question.
enum : int32_t { kAskSave = 1, kAskCancel = 2, kAskDontSave = 3 };

enum : int32_t {
  kDocErrBusyRendering = 0x1910000,  // refused while a render job runs
  kTxtNewDocName = 101,              // @text 101
  kTxtRevertAsk = 162,               // @text 162
  kTxtRenderJobOpen = 167,           // @text 167
};

struct DocMenuHooks {
  // Quits the application once every document is closed.  Unset: nothing.
  void (*quitApplication)();
  // Items 8, 12, 14 and 15 of the File menu, which belong to the shell.
  // Their result.  Unset: 0, nothing done.
  int32_t (*shellItem)(int32_t item);
  // Saves the current document as the shell's File > Save does (its own
  // file form, asking for a name when it has none), for the save question
  // of Close and Quit: 0 when saved, 0x60000 when the save was cancelled
  // or failed (the shell reported it; the close does not go on).  Unset:
  // DocSaveCurrent, the document layer's own scene file.
  int32_t (*saveCurrent)();
};
extern DocMenuHooks gDocMenuHooks;

// Runs a File menu item.  1 new, 2 open, 4 close, 6 save, 7 save as,
// 9 revert: their status (0 done, 0x60000 cancelled); 17 quit: 1 when every
// document was closed and the application asked to quit, 0 when the user
// cancelled or a save failed; 8, 12, 14, 15: the shell's answer; any other
// item: the item number minus one.  Failures other than 0x60000 are
// reported with the command's context.
int32_t DocFileMenu(int32_t item);

// A new, empty scene document made current: refused with 0x1910000 while a
// render job runs; named from text 101, made unique among the open
// documents; -108 when no more than 204,799 bytes are free once the record
// is made (the record is freed).  0, 0x50000 or -108 (nothing left made).
int32_t DocNewDocument();

// Closes the current document, asking first when it is modified.  0 when
// closed (or no document), 0x60000 when the user cancelled, else the failing
// save or close status (the document then stays open after a failed save).
int32_t DocCloseWithQuestion();
// 1 once the last close went ahead (it was not cancelled).
int32_t DocClosingConfirmed();

// Asks to save each modified document and closes them all, current first.
// 1 when done; 0 when the user cancelled or a save failed (the documents
// closed so far stay closed).
int32_t DocQuitAll();

// The save question about the named document: a message box with Yes, No
// and Cancel.  kAskSave, kAskDontSave or kAskCancel.
int32_t DocAskSaveBeforeClose(ConstStr255Param name);

// Makes the document of a window-menu item (1-based) current.  The current
// document and items out of range do nothing; while a render job's output
// is open alert 167 is shown instead.
void DocSelectFromWindowMenu(int32_t item);

// The window menu anew: one item per open document, the current one
// checked; with no document the single item text 10019, enabled.
void MenuRebuildWindowList();
// Checks the current document's item and unchecks the others.
void MenuMarkCurrentDocument();
// Reading the window menu.
int32_t MenuWindowItemCount();
void MenuWindowItemText(int32_t item, StringPtr out);
int32_t MenuWindowItemChecked(int32_t item);
// Empties the window menu (shut-down and tests).
void MenuResetWindowList();

// Free memory that File New needs more than, and that File Open needs at
// least; below them they answer -108 (nothing made or asked).
constexpr int64_t kDocNewMinFree = 204799;
constexpr int64_t kDocOpenMinFree = 409600;
// The free-memory figure they compare, in 64 bits: FreeMem() unless a
// source is set (tests).  Null restores FreeMem().
int64_t DocFreeMemory();
void DocSetFreeMemorySource(int64_t (*source)());

// Connects the document layer's menu hooks (gDocHooks.rebuildWindowMenu,
// gDocHooks.rebuildObjectMenus) to the menus kept here.  Start-up calls it
// after it has filled gDocHooks.
void DocInstallMenuHooks();
