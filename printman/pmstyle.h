// Print styles: named sets of print settings kept in halvoprn.ini, one
// section a style.  A style holds only the settings its item mask selects
// (50 items), so loading a style that holds only the layout leaves the
// separations of the job as they were.  Values read from a section are held
// to the ranges of the controls that edit them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "printman/printjob.h"

constexpr int kPrintStyleItems = 50;
constexpr int kPrintStyleNameMax = 60;

// Style items the dialogs note changes of (the mask bits).
enum PrintStyleItem {
  PS_ITEM_JOBINFO = 0,
  PS_ITEM_SCALEX = 11,
  PS_ITEM_SCALEY = 12,
  PS_ITEM_LAYOUTNAME = 19,
  PS_ITEM_GRIDNAME = 20,
  PS_ITEM_SEPARATIONS = 21,
  PS_ITEM_SPOTTOPROCESS = 23,
  PS_ITEM_FOUNTAINSTEPS = 31,
  PS_ITEM_POINTLIMIT = 38,
  PS_ITEM_FLATNESS = 39,
  PS_ITEM_NOCMS = 48,
  PS_ITEM_IMAGELINKS = 49,
};

// One bit of a mask of bytes (bit n in byte n / 8).
void BitSetSet(uint8_t* bytes, int n, bool value);
bool BitSetTest(const uint8_t* bytes, int n);
// Every item except 19, 23, 31 and 48.
void PrintStyleDefaultMask(uint8_t mask[10]);

// What styles reach in the layout and separations pages and the job
// information.  Unset, each does nothing (a custom imposition of the name is
// not found, the job information keeps no flags).
struct PrintStyleHooks {
  // Loads the custom imposition of the name into the job; true when found.
  bool (*customLayoutLoad)(PrintJob* job, const char* name);
  // Resets the N-up grid to its default.
  void (*defaultGrid)(PrintJob* job);
  // Adjusts the plate selection after spot colours moved to or from the
  // process plates.
  void (*sepUpdatePrintFlags)(PrintJob* job);
  // Updates every page entry from the placement that was loaded: mask 0x40
  // keep, 0x20 fit, 0x10 centre, 0x4 scale x, 0x8 scale y.
  void (*pageEntriesApply)(PrintJob* job, unsigned present, int scaleX, int scaleY);
  // The job information's options flags word, or null.
  uint32_t* (*jobInfoFlags)(PrintJob* job);
  // A dialog of the options sheet changed a setting of the item: the sheet
  // notes it and shows its style as modified.  Unset, PrintStyleNoteItem.
  void (*noteChange)(PrintJob* job, HWND sheet, int item);
  // Before a style is saved from the sheet: its layout, separations and
  // marks pages put their values into the job.
  void (*storePages)(PrintJob* job, HWND sheet);
};
void PrintStyleSetHooks(const PrintStyleHooks* hooks);
const PrintStyleHooks& PrintStyleGetHooks();

// The section of a style: text 12688 followed by the name (cut to size).
void PrintStyleSectionName(const char* name, char* out, int size);
// Calls function(context, name) for every style; false when the list of
// sections cannot be had.
bool PrintStyleEnumerate(PrintJob* job, void* context, void (*function)(void* context, const char* name));
// The names of every style in file order (empty when none or unreadable).
std::vector<std::string> PrintStyleNames(PrintJob* job);
// Compares the name with every style name without regard to case.
bool PrintStyleExists(PrintJob* job, const char* name);

// Loads the style into the job: the keys present set their settings and the
// bits of the job's mask (which is replaced); the job's style becomes the
// name and is no longer changed.  False when there is no such style.
bool PrintStyleLoad(PrintJob* job, const char* name);
// Writes the settings the job's mask selects under the name (the old
// section removed first); false when the section or one of the early keys
// could not be written.
bool PrintStyleSave(PrintJob* job, const char* name);
// Removes the style's section; false when it was not there or stays.
bool PrintStyleRemove(PrintJob* job, const char* name);
// Makes sure the job has a current style: the job's style (or text 12681
// with the job's title) is loaded, else saved with the default mask.
bool PrintStyleEnsureCurrent(PrintJob* job);

// A name is valid when it is not empty, holds neither "[" nor "]" nor a
// line break and has at most 60 characters; with warn an invalid name shows
// text 12679 (warning, the job's title as caption) over the owner.
bool PrintStyleNameValid(PrintJob* job, const char* name, HWND owner, bool warn);

// True when the job's current style holds the item.
bool PrintStyleHoldsItem(const PrintJob* job, int item);
// Notes a change of a setting: when the current style holds the item and is
// not yet changed, it is marked changed and the answer is true (the caller
// then shows the style as modified).
bool PrintStyleNoteItem(PrintJob* job, int item);
// What the sheet's dialogs call for a changed setting: the noteChange hook,
// else PrintStyleNoteItem.
void PrintStyleNoteSetting(PrintJob* job, HWND sheet, int item);

// The layout and N-up grid names a style sets (the job's layout name and
// grid name of the text area).  False for an empty or unknown name.
bool PrintStyleSetLayoutByName(PrintJob* job, const char* name);
bool PrintStyleSetSignatureByName(PrintJob* job, const char* name);
