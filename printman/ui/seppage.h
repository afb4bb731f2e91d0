// The separations page of the options sheet (template 12292), the advanced
// separations dialog (template 12295) with its halftone screen sets, and
// the plate-list helpers both share.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "platform/base/windef.h"
#include "platform/user/winuser.h"
#include "printman/printjob.h"

struct DRAWITEMSTRUCT;

enum : int {
  IDD_PRN_SEPADVANCED = 12295,
  IDB_PRN_SEPMARKS = 12297,
  SEP_LIST_PAGE = 6023,
  SEP_HEADER_PAGE = 6026,
  SEP_LIST_ADVANCED = 6241,
  SEP_HEADER_ADVANCED = 6237,
};

// Fills the separations hooks of gPmPreviewHooks (the page's insertion,
// apply and refresh) and the print styles' plate update (SepUpdatePrintFlags).
void SepConnect();

// The page.
INT_PTR CALLBACK SepPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
BOOL SepPageInsert(HWND sheet, int index, HINSTANCE module);
BOOL SepPageApply(HWND page, PrintJob* job);
void SepPageEnableControls(HWND page, PrintJob* job);
// The page shows the job's separations settings again (a style was
// loaded) and lists its plates anew.
void SepPageShowJob(HWND page, PrintJob* job);

// The plates a list shows: from the first listed plate index up to (not
// including) the end index.  Spot colours converted: only the process
// plates; spot plates only (outputOptions 0x1000000): from index 4.
void SepListedPlates(const PrintJob* job, const PlateList* plates, int* first, int* end);
int SepFillPlateList(HWND window, int listId, const PlateList* plates, const PrintJob* job);
int SepReadPlateSelection(HWND window, int listId, PrintJob* job);
void SepDrawPlateItem(HWND window, const DRAWITEMSTRUCT* item, PrintJob* job, int listId);
int SepInitPlateHeader(HWND window, int headerId);
// Prepares the print bits for the spot-to-process setting: converting,
// the user's selection is kept in bit 0x2 and every spot plate selects the
// process plates of its inks; not converting, bit 0x2 comes back.
void SepUpdatePrintFlags(PrintJob* job);
// Releases the cached page images so that the preview renders them again.
void SepDropPagePreviews(PrintJob* job);

// Copies the print and overprint bits, angles and frequencies of every plate
// (not the colours) from one plate list into another of the same plates.
void PlateListCopySettings(HmHandle source, HmHandle destination);
// A new plate list of the same plates with the settings of the job's.
HmHandle SepCopyJobPlates(PrintJob* job);
// The last plate (scanning from the end) whose angle is outside -360 .. 360
// degrees or not a number / whose frequency is below 0 or not finite; -1.
int PlateListFindBadAngle(const PlateList* plates);
int PlateListFindBadFrequency(const PlateList* plates);

// The advanced dialog.
INT_PTR CALLBACK SepAdvancedDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// --- Halftone screen sets --------------------------------------------------

constexpr int kScreenSetFileMax = 12;   // characters of a screen-set file name
constexpr int kScreenSetNameMax = 79;   // characters of its display name
constexpr int kScreenSetKeysBytes = 4096;
constexpr int kScreenKeysBytes = 2048;
constexpr int kScreenLineMax = 127;

struct ScreenSetEntry {
  char file[kScreenSetFileMax + 1];
  char name[kScreenSetNameMax + 1];
};

// The screen sets named in a key list (keys one after another, each ending
// in a NUL, the list in an empty key, `size` bytes at most).  Keys longer
// than 12 characters cannot name a set and are skipped; `nameOf` gives a
// key's display name (cut to 79 characters).
std::vector<ScreenSetEntry> ScrParseSetKeys(const char* keys, size_t size,
                                            std::string (*nameOf)(const char* key, void* context), void* context);
// The eight numbers of a screen ("cyan, magenta, yellow, black angles, then
// the four frequencies"); answers how many were there (at most 8).  A
// missing number leaves its slot as it was.
int ScrParseScreenValue(const char* text, double values[8]);
// The resolution a section name stands for (its leading decimal number).
int ScrSectionResolution(const char* section);
// The section names of a screen-set file's text: every line that starts
// with "[" (lines cut at 127 characters), the text up to "]".
std::vector<std::string> ScrSectionNames(const std::string& text);
// The first section whose number is the resolution, else 0 (none: -1).
int ScrPickSection(const std::vector<std::string>& sections, int resolution);
// The eight values of the plates as they are (to parse a screen over).
void ScrCurrentValues(const PlateList* plates, double values[8]);
// Applies eight values: plates 0-3 take the angles and frequencies; every
// spot plate takes the black plate's, rounded down.
void ScrApplyValues(PlateList* plates, const double values[8]);
// The default screens: cyan 15, magenta 75, yellow 0, the others 45 degrees,
// every plate at the frequency.
void ScrApplyDefaults(PlateList* plates, double frequency);
