// The user preferences: one 548-byte record held for the whole run and
// stored whole, little-endian, in the preferences file.  Read at start-up,
// queried through small getters, written back at quit.
//
// Layout: 0 version (1 byte, 4), 4 option bits, 8/60/112/164/216 the
// placement blocks of the Toolbox, a spare window, the transform rollup, the
// floating layer window and the time line (52 bytes each: open word, left,
// top, right, bottom, 32 bytes 0; the rollup's right and bottom only while
// its group floats), 332/336/340 the layout words, 368 undo
// levels, 372/376/380 the editing options, 384 the 164-byte render output
// block.
#pragma once

#include <cstdint>

#include "mac/mactypes.h"
#include "platform/base/windef.h"

enum : int32_t {
  kPrefsSize = 548,
  kPrefsVersion = 4,
  kPrefsPlaceSize = 52,
  kPrefsToolboxPlace = 8,
  kPrefsSparePlace = 60,
  kPrefsRollupPlace = 112,
  kPrefsFloaterPlace = 164,
  kPrefsTimeLinePlace = 216,
  kPrefsLayout3Variant = 332,
  kPrefsLayout = 336,
  kPrefsLayoutVariant = 340,
  kPrefsUndoLevels = 368,
  kPrefsEditA = 372,
  kPrefsEditB = 376,
  kPrefsEditC = 380,
  kPrefsRenderBlock = 384,
  kPrefsRenderBlockSize = 164,
  kPrefsTransformRollup = 261,  // the rollup reopened at start
};

enum : uint32_t { kPrefsDefaultOptions = 0x1CF83B };

// Start-up: allocates the record, reads the file or, when it is missing,
// writes the defaults to a new one.  *status gets the read's failure (the
// caller shows alert 168 and goes on with the record as it is).
void PrefsInit(OSErr* status);
// Shut-down and tests: frees the record.  Without a record the getters
// answer the defaults.
void PrefsDispose();
// The preferences file's path; by default file name 3 of list 6000.
void PrefsSetFileName(const char* path);
// Zero-fills the record, sets the defaults and writes a new file.
void PrefsSetDefaults();
// Reads the record from the file; a file ending before 548 bytes is deleted
// and replaced by the defaults.  Older records are brought to version 4.
void PrefsReadFile(OSErr* status);
// Writes the whole record (through a temporary file and a rename); 1 when
// there is no file name (nothing to write), else the file status.
OSErr PrefsWriteFile();
void PrefsSaveToolWindows(OSErr* status);
OSErr PrefsReopenToolWindows();

// The record's 548 bytes (null before PrefsInit).
uint8_t* PrefsBytes();
uint32_t PrefsGetOptions();
void PrefsSetOptions(uint32_t bits);
int32_t PrefsRestoreToolWindows();
int32_t PrefsGetStartupMode();
int32_t PrefsGetUnusedMode();
int32_t PrefsGetToolReleaseMode();
int32_t PrefsGetFlag0100();
int32_t PrefsGetFlag10000();
int32_t PrefsGetFlag20000();
int32_t PrefsGetFlag100000();
int32_t PrefsGetFlag40000Off();
int32_t PrefsGetFlag80000Off();
int32_t PrefsGetFlag8000Off();
// Defaults of new views' flag bits 11, 12, 10 (from bits 11, 12, 13) and of
// bits 13 and 14 (from bits 14 and 15, inverted); bits 16 and 17 are 0.
int32_t PrefsGetViewReflections();
int32_t PrefsGetViewTransparency();
int32_t PrefsGetViewFlag10();
int32_t PrefsGetViewFlag13Off();
int32_t PrefsGetViewFlag14Off();
int32_t PrefsGetViewFlag16();
int32_t PrefsGetViewFlag17();
// Copies of the 52-byte placement blocks.
void PrefsGetToolboxPlace(uint8_t out[kPrefsPlaceSize]);
void PrefsGetSparePlace(uint8_t out[kPrefsPlaceSize]);
void PrefsGetRollupPlace(uint8_t out[kPrefsPlaceSize]);
void PrefsGetFloaterPlace(uint8_t out[kPrefsPlaceSize]);
void PrefsGetTimeLinePlace(uint8_t out[kPrefsPlaceSize]);
int16_t PrefsGetUndoLevels();
void PrefsSetUndoLevels(int16_t levels);
int16_t PrefsGetEditOptionA();
int16_t PrefsGetEditOptionB();
int16_t PrefsGetEditOptionC();
int32_t PrefsGetLayout();
void PrefsSetLayout(int32_t layout);
int32_t PrefsGetLayoutVariant();
int32_t PrefsGetLayout3Variant();
// The render output block inside the record (null before PrefsInit).
uint8_t* PrefsGetRenderSettings();
int32_t PrefsStubOne();
int32_t PrefsShiftDown();
int32_t PrefsZero();

// The scene frame's layout words and pane sizes.  332 is the splitter
// layout whose pane sizes were stored last, 340 the splitter layout on
// screen; 344 holds the six stored pane sizes in pixels: three column
// widths, then three row heights (0 for a size the layout does not use).
enum : int32_t { kPrefsPaneSizes = 344, kPrefsPaneSizeCount = 6 };
void PrefsSetLayoutVariant(int32_t layout);
void PrefsSetLayout3Variant(int32_t layout);
// Copies the six sizes out (zeros without a record) and in (nothing without
// a record).
void PrefsGetPaneSizes(int32_t out[kPrefsPaneSizeCount]);
void PrefsSetPaneSizes(const int32_t sizes[kPrefsPaneSizeCount]);
