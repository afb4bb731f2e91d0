// The font-matching library: the classification of face names into PANOSE
// numbers, the PANOSE distance matcher and the segmented record lists of the
// substitution file.  Status codes are 16-bit values from 25000.
#pragma once

#include <cstdint>
#include <cstdio>

#include "platform/base/windef.h"

// Ten classification digits: family kind, serif style, weight, proportion,
// contrast, stroke variation, arm style, letterform, midline, x-height.
struct PanoseNumber {
  BYTE digit[10];
};

constexpr uint16_t kFmmOk = 0;
constexpr uint16_t kFmmErrNoMemory = 25000;
constexpr uint16_t kFmmErrNoTable = 25018;

// Every digit 1 ("no fit"): the classification of an unknown face.
PanoseNumber FmmNoFitPanose();

// ---- Classification lookup -------------------------------------------------

// The name without blanks and hyphens, upper-cased (a to z only); at most
// size - 1 characters.  Returns the length.
int FmmNormalizeName(const char* name, char* out, int size);
// The 16-bit hash of a normalised key: h = (h >> 3) + (h << 5) + c, with c
// the character as a signed byte.
uint16_t FmmHashName(const char* key);

// Loads the built-in table resource (once) and opens the classification
// database at `databasePath` (null: the data folder's file) when it is not
// yet open.  0, or 25018 when the table resource is missing.  A database that
// is missing or fails a header check is simply not used.
uint16_t FmmClassOpen(const char* databasePath);
// The same over an already open file, which the lookup then owns (tests and
// the fuzz target hand in memory files).  True when the database was taken.
bool FmmClassOpenDatabaseFile(FILE* file);
// Closes the database (the table stays loaded).
void FmmClassClose();
// Drops the loaded table, so that the next open loads it again (tests).
void FmmClassForgetTable();
// 1 while a database file is in use.
bool FmmClassDatabaseOpen();

// The PANOSE of a face name from the database, the built-in table or the
// installed font; every digit 1 (and false) when none knew it.  Weight class
// 0 and italic -1 mean any.
bool FmmLookupPanose(const char* name, int16_t weightClass, int16_t italic, PanoseNumber* out);
// The database part of the lookup alone (the fuzz target drives it).
bool FmmLookupDatabase(const char* name, int16_t weightClass, int16_t italic, PanoseNumber* out);
// The built-in table part of the lookup alone.
bool FmmLookupTable(const char* name, PanoseNumber* out);
// The installed TrueType face's own classification (its OS/2 table, version
// 0 or 1 only), under the name without a style text ending it.
bool FmmProbeFontPanose(const char* name, int16_t weightClass, int16_t italic, PanoseNumber* out);

// The style text of a weight class (bit 0 of `italic` picks the slanted
// one); returns the characters loaded.
int FmmGetStyleName(int weightClass, int italic, char* buffer, int size);
// Cuts a style text ending the name; true with its weight class and slant.
bool FmmParseStyleSuffix(char* name, int16_t* weightClass, int16_t* italic);

// ---- PANOSE matcher --------------------------------------------------------

struct FmmMatcher {
  uint32_t id;
  uint16_t threshold;
  int16_t relax;
  uint16_t databases;
  uint16_t zero;
  uint16_t useDefault;
  PanoseNumber defaultPanose;
  BYTE slotFirst[8];
  BYTE slotSecond[8];
  BYTE slotWeights[8][10];
};
constexpr uint32_t kFmmMatcherId = 0xD0CACA12u;
constexpr int kFmmMatcherSize = 120;

// Makes the state valid: returns the size used, or minus the size needed
// when `size` is too small.
int FmmMapperInit(FmmMatcher* m, int size);
void FmmMapperClose(FmmMatcher* m);
bool FmmMatcherValid(const FmmMatcher* m);
uint16_t FmmGetThreshold(const FmmMatcher* m);
bool FmmSetThreshold(FmmMatcher* m, uint16_t threshold);
void FmmRelax(FmmMatcher* m, bool on);
bool FmmSetUseDefault(FmmMatcher* m, bool on);
bool FmmGetDefaultPanose(const FmmMatcher* m, PanoseNumber* out);
bool FmmSetDefaultPanose(FmmMatcher* m, const PanoseNumber* p);
bool FmmGetWeights(const FmmMatcher* m, int a, int b, BYTE weights[10], bool* custom);
bool FmmSetWeights(FmmMatcher* m, int a, int b, const BYTE weights[10]);
bool FmmClearWeights(FmmMatcher* m, int a, int b);

// How far apart two numbers are; 0xFFFF when they do not match.
uint16_t FmmPanoseDistance(const FmmMatcher* m, const PanoseNumber* wanted, int wantedLen, const PanoseNumber* cand,
                           int candLen, int family);
using FmmPanoseAccessor = const PanoseNumber* (*)(const void* list, int index);
// The up to n nearest candidates, sorted by score; returns how many.
int FmmBestMatches(FmmMatcher* m, uint16_t* indices, uint16_t* scores, const PanoseNumber* wanted, int n,
                   const void* list, int count, FmmPanoseAccessor accessor, int family);
// A pitch-and-family byte from a number (selector 2 only).
BYTE FmmPanoseToPitchFamily(int selector, const PanoseNumber* p);
// A family digit and at most five other digits of 0 or 1.
bool FmmIsValidPanose(const PanoseNumber* p);

// The penalty database the matcher reads (authored by tools/fmmgen).
const BYTE* FmmPenaltyDatabase();
int FmmPenaltyDatabaseSize();

// ---- The library: contexts, font lists and the mapping ----------------------

struct FmmContext;
struct FmmRecordList;
struct FmmSubstFile;

constexpr uint16_t kFmmErrCancelled = 25001;
constexpr uint16_t kFmmErrBadTag = 25006;
constexpr uint16_t kFmmErrNoTags = 25007;
constexpr uint16_t kFmmErrNoLock = 25014;
constexpr uint16_t kFmmErrWrite = 25017;
constexpr int kFmmTagEnd = 254;
constexpr int kFmmTagName = 1, kFmmTagPanose = 2, kFmmTagUser = 4, kFmmTagKeep = 5, kFmmTagScore = 6,
              kFmmTagKind = 7, kFmmTagDefaultFace = 8, kFmmTagThreshold = 10, kFmmTagReport = 11,
              kFmmTagSubstUser = 12;

// Flags of a font entry.
constexpr uint32_t kFmmKeep = 0x1, kFmmDefaultFace = 0x2, kFmmSystemFace = 0x4, kFmmUserChanged = 0x8;

// One entry of a font list (stored field by field in 96-byte elements).
struct FmmFontEntry {
  char name[64];
  PanoseNumber panose;
  uint32_t user;
  uint32_t flags;
  uint16_t score;
  int32_t substUser;
  uint16_t kind;
};
constexpr uint16_t kFmmFontEntrySize = 96;
void FmmGetEntry(const FmmRecordList* list, int n, FmmFontEntry* out);
bool FmmPutEntry(FmmRecordList* list, int n, const FmmFontEntry& e);

uint16_t FmmOpen(FmmContext** context, const char* path, uint16_t flags);
uint16_t FmmClose(FmmContext* context, int mode);
// Tags and pointers, ended by kFmmTagEnd.
uint16_t FmmListAdd(FmmContext* context, FmmRecordList** list, ...);
int FmmListGet(FmmContext* context, FmmRecordList* list, int index, ...);
uint16_t FmmListFree(FmmContext* context, FmmRecordList* list);
int FmmListCountEntries(const FmmRecordList* list);
FmmRecordList* FmmMapFonts(FmmContext* context, FmmRecordList* available, FmmRecordList* wanted, HWND parent,
                           int aliasDirection, int reportMode, int* cancelled);
int FmmIsEnabled(FmmContext* context);
uint16_t FmmGetSettings(FmmContext* context, ...);
uint16_t FmmSetSettings(FmmContext* context, ...);
int FmmGetFacePanose(FmmContext* context, int selector, const char* face, PanoseNumber* out);
void FmmNoFitPanose(PanoseNumber* out);
void FmmSetSystemFace(const char* face);
const char* FmmSystemFaceName();
const char* FmmSystemFaceDisplay();
const char* FmmGetVersion();
uint16_t FmmPreferencesDialog(FmmContext* context, HWND parent);

// The context's parts, for the dialogs and tests.
FmmSubstFile* FmmContextFile(FmmContext* context);
FmmMatcher* FmmContextMatcher(FmmContext* context);
uint16_t* FmmContextDetail(FmmContext* context);

// The report dialog over a mapping's result: IDOK, IDCANCEL, or -1 when it
// could not be made.  Replaceable (tests stand in for the user).
using FmmReportProc = int (*)(FmmContext* context, FmmRecordList* result, FmmRecordList* available,
                              FmmRecordList* wanted, HWND parent);
void FmmSetReportProc(FmmReportProc proc);
int FmmReportDialog(FmmContext* context, FmmRecordList* result, FmmRecordList* available, FmmRecordList* wanted,
                    HWND parent);

// ---- The report's edits (the report dialog's logic) --------------------------

constexpr uint16_t kFmmChoiceSystem = 0xFFFE, kFmmChoiceDefault = 0xFFFF;
// Gives result entry n the chosen substitute: the system face, the default
// face, or available entry `choice`; sets its changed bit and the list's
// changed flag.  The substitute's user value and kind follow the choice as
// the mapping would set them, so the font manager selects the chosen face.
bool FmmReportChoose(FmmContext* context, FmmRecordList* result, FmmRecordList* available, int n, uint16_t choice);
// Sets or clears the keep bit of result entry n (a change marks it).
bool FmmReportSetKeep(FmmRecordList* result, int n, bool keep);
// The report's Yes: a substitution element for each changed result entry;
// returns how many were added (refusals are dropped).
int FmmReportAddSubstitutions(FmmContext* context, FmmRecordList* result, FmmRecordList* wanted);

// ---- Pieces of the matching dialogs ------------------------------------------

// The threshold after a scroll-bar code: line -1/+1, page -5/+5, tracking
// the thumb, the left end 60 and the right end 0, clamped to 0..60; the
// thumb-position code changes nothing.
int FmmThresholdScroll(int code, int thumb, int current);
// The pixel limit of a list column `dialogUnits` wide: 90 % of its width
// with the dialog's horizontal base unit.
int FmmColumnLimit(int dialogUnits, int baseUnitX);
// A name for a list column: blank runs reduced to one, then, while its width
// on `dc` is not below `limit`, its tail given up one more character at a
// time for the ellipsis text (27927, "..." when missing).
void FmmShortenName(HDC dc, const char* name, int limit, char* out, int size);
// Shows the refusal in the context's detail cell (caption 28064 + d, text
// 28065 + d, a warning box over the active window) and clears the cell;
// nothing is shown when either text is missing.
void FmmShowDetail(FmmContext* context);
