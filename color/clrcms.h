// Colour management: the colour-profile file and its 26 profile slots, the
// settings, the calibration statuses, the kit's start and stop, transform
// sets and the row conversions that run through them, and the services
// filters reach through the host-services table.
//
// Rows: RGB rows hold 3 bytes a pixel (blue, green, red) padded to 4 bytes;
// CMYK rows 4 bytes a pixel, unpadded; reference-space pixels 3 bytes
// (lightness, two signed chroma bytes).  Every pixel is read whole before
// its result is written, so a destination may be its source.
#pragma once

#include <cstdint>

#include "color/clrhooks.h"
#include "color/clrmodel.h"
#include "platform/base/windef.h"
#include "platform/gdi/wingdi.h"

constexpr int kClrSlots = 26;
constexpr int kClrFilterSlot = 25;
constexpr int kClrDescriptionBytes = 120;

// Slot modes.
enum { CLR_SLOT_OFF = 0, CLR_SLOT_KIT = 1, CLR_SLOT_TABLES = 2 };

struct ClrTransformSet {
  int32_t mode[kClrSlots];
  int32_t proof;    // 1: the monitor shows the printed result
  int32_t variant;  // slot group: 0 first, 1 second
  int32_t gamut;    // 1: gamut alarm
};

// ---------------------------------------------------------------------------
// Colour-profile files (RIFF, form type text 14801)

// 0 with the file at its start; -13 no such file; -17 not a colour-profile
// file; 0 with no file when it cannot be opened.  Opens for reading and
// writing, else read-only (*readOnly tells which).
int ClrProfOpenFile(LPCSTR path, void** file, BOOL* readOnly);
void ClrProfCloseFile(void* file);
// 0 and the 120 description bytes; 251 when the chunk is missing or short;
// -5 without a file.
int ClrProfReadDescription(void* file, BYTE description[kClrDescriptionBytes]);
// Copies the chunk of the id text into a new file: 0, -5 bad file or no
// chunk, -6 the file cannot be made or written, -3 no copy buffer.
int ClrProfExtractChunk(void* file, UINT chunkText, LPCSTR path);
// Appends the bytes of the file at `path` as a new chunk of the id text and
// takes it into the form's size: 0, -2 the file cannot be read, -6 a write
// error (also a read-only colour-profile file), -3 no copy buffer.
int ClrProfWriteChunk(void* file, UINT chunkText, LPCSTR path);
// 1 when the file has a non-empty chunk of the id text.
BOOL ClrProfHasChunk(void* file, UINT chunkText);
// Opens the chunk's profile in place into the slot: 0, or -2.
int ClrProfOpenChunkProfile(void* file, UINT chunkText, int slot);

// ---------------------------------------------------------------------------
// Slots

int ClrCmsOpenProfileSlot(LPCSTR path, int slot);  // 0, or -2 when the kit gives none
void ClrCmsCloseProfileSlot(int slot);
BOOL ClrCmsLoadSlotProfile(int slot);               // 1 when the slot has its profile
BOOL ClrCmsLoadSlotFromChunk(UINT chunkText, int slot);
// Closes every slot, frees the table and deletes the files this process
// extracted.
void ClrCmsCloseAllProfiles();
// The slot table's texts: chunk id and extraction file name (0 outside).
UINT ClrCmsSlotChunkText(int slot);
UINT ClrCmsSlotFileText(int slot);

// ---------------------------------------------------------------------------
// Folders and settings (ridozira.ini)

// 1 and the colour-management folder (with a trailing '/') when the setting
// gives one that fits.
BOOL ClrCmsGetFolder(LPSTR buffer, int size);
// The folder followed by the name, in a static buffer ("" without a folder
// gives the bare name).
LPCSTR ClrCmsFolderPath(LPCSTR name);
// The private temporary folder followed by the name, in a static buffer.
LPCSTR ClrTempFolderPath(LPCSTR name);
// 1 and the folder followed by the file-name setting; 0 without a folder.
BOOL ClrCmsProfileFilePath(LPSTR out, int size);
BOOL ClrCmsReadSetting(LPSTR out, int size);  // 1 when not empty
BOOL ClrCmsWriteSetting(LPCSTR name);         // 1 when written (it differed)
// "%s %s" of the description's two names; 0 and "" without them.
BOOL ClrCmsGetProfileName(LPSTR out, int size);
BOOL ClrCmsIsActive();
BOOL ClrCmsInputReady();
BOOL ClrCmsMonitorReady();
BOOL ClrCmsPrinterReady();
void ClrCmsSetActiveCache(int value);
// Forgets the statuses and the activity (read again at the next query).
void ClrCmsResetStatuses();

int ClrCmsGetVariantOverride();
int ClrCmsSetVariantOverride(int value);
int ClrCmsReadVariantSetting();
int ClrCmsWriteVariantSetting(int value);
void ClrCmsSetVariantUnlessFixed(int value);
void ClrCmsRestoreVariant();

// Writes `value` under the texts `section` and `key` of the resource
// library into the application's ini file; nothing is written (FALSE) while
// either text cannot be loaded (the program's exit frees the resource
// library before the colour system stops), since a setting under a section
// or a key without a name is found by no read.
BOOL ClrWriteAppIni(UINT section, UINT key, LPCSTR value);

void ClrCmsReadAlarmColour(ColourRecord* colour);
void ClrCmsWriteAlarmColour(const ColourRecord* colour);
void ClrCmsSetAlarmColour(const ColourRecord* colour);
void ClrCmsGetAlarmColour(ColourRecord* colour);
int ClrCmsWhitePoint();

// Default description records (byte images, little-endian); 1.
constexpr int kClrProfileHeaderBytes = 332;
constexpr int kClrProfileDescriptionBytes = 72;
BOOL ClrInitProfileHeader(BYTE record[kClrProfileHeaderBytes]);
BOOL ClrInitProfileDescription(BYTE record[kClrProfileDescriptionBytes]);

// The kit.
BOOL ClrCmsStartKit();
int ClrCmsConfigureKit();
// 1 while the kit runs (between the first transform set and the last).
BOOL ClrCmsKitRunning();
// What a first start needs: the folder setting (section 14622, key 14629)
// pointing at <configuration folder>/cms/ with the kit's data file and the
// plain reference-space profiles of slots 23 and 24.  Leaves a setting
// that exists alone.  1 when the folder is ready.
BOOL ClrCmsFirstStartSetup();
// Starts the colour-manager program the setting names with the arguments
// [program, text 14657, text 14621 or 14658], without a shell; 1 when it
// started, else a box owned by the window.
BOOL ClrCmsStartManager(HWND owner, BOOL flag);
UINT ClrCmsRegisterManagerMessage();

// ---------------------------------------------------------------------------
// Transform sets

ClrTransformSet* ClrTransformSetCreate();
BOOL ClrTransformSetRelease(ClrTransformSet* set);
BOOL ClrTransformSetSlot(ClrTransformSet* set, int slot, int mode);
void ClrTransformSetCopy(ClrTransformSet* target, const ClrTransformSet* source);
void ClrTransformSetProofMode(ClrTransformSet* set, int value);
int ClrTransformSetVariant(ClrTransformSet* set, int value);
int ClrTransformSetGetVariant(const ClrTransformSet* set);
int ClrTransformSetGamutFlag(ClrTransformSet* set, int value);
void ClrCmsUseGamutFlag(const ClrTransformSet* set);
void ClrCmsClearGamutFlag();
int ClrCmsGetGamutFlag();
int ClrSetTransformVariant(struct PaletteContext* context, int flag);
BOOL ClrCmsReload();
// The number of sets alive.
int ClrTransformSetCount();
// The slot's three lookup planes, built on demand; null when it has none.
BYTE* const* ClrCmsSlotTables(int slot);

// ---------------------------------------------------------------------------
// Row conversions

typedef int (*ClrRowProc)(ClrTransformSet* set, BYTE* destination, const BYTE* source, int width, int rows);
int ClrCmsInputRows(ClrTransformSet* set, BYTE* d, const BYTE* s, int width, int rows);
int ClrCmsRgbToMonitorRows(ClrTransformSet* set, BYTE* d, const BYTE* s, int width, int rows);
int ClrCmsRgbToPrinterRows(ClrTransformSet* set, BYTE* d, const BYTE* s, int width, int rows);
int ClrCmsRgbGamutMapRows(ClrTransformSet* set, BYTE* d, const BYTE* s, int width, int rows);
int ClrCmsRgbGamutMapActiveRows(ClrTransformSet* set, BYTE* d, const BYTE* s, int width, int rows);
int ClrCmsRgbCorrectRows(ClrTransformSet* set, BYTE* d, const BYTE* s, int width, int rows);
int ClrCmsRgbToPrinterPreviewRows(ClrTransformSet* set, BYTE* d, const BYTE* s, int width, int rows);
int ClrCmsRgbProofRows(ClrTransformSet* set, BYTE* d, const BYTE* s, int width, int rows);
int ClrCmsRgbMonitorProofRows(ClrTransformSet* set, BYTE* d, const BYTE* s, int width, int rows);
int ClrCmsCmykToMonitorRows(ClrTransformSet* set, BYTE* rgb, const BYTE* cmyk, int width, int rows);
int ClrCmsRcsToRgbRows(ClrTransformSet* set, BYTE* rgb, const BYTE* rcs, int width, int rows);
int ClrCmsRgbToRcsRows(ClrTransformSet* set, BYTE* rcs, const BYTE* rgb, int width, int rows);
int ClrCmsNullRows(ClrTransformSet* set, BYTE* d, const BYTE* s, int width, int rows);
// ClrCmsRgbToCmykRows, ClrCmsCmykToRgbRows and ProfLibRcsColor are
// declared in clrhooks.h; these are the colour-managed forms they reach
// when their hooks are unset.
int ClrCmsManagedRgbToCmykRows(ClrTransformSet* set, BYTE* cmyk, const BYTE* rgb, int width, int rows);
int ClrCmsManagedCmykToRgbRows(ClrTransformSet* set, BYTE* rgb, const BYTE* cmyk, int width, int rows);
int ClrCmsManagedRcsColor(int direction, const float in[3], float out[3]);
// 1 when the destination pixel is printable (or the printer is not ready);
// else the source mapped into the gamut is written there and the result is 0.
BOOL ClrCmsGamutCheck(const BYTE source[3], BYTE destination[3]);

// ---------------------------------------------------------------------------
// Services for filters (slot 25)

int ClrCmsMapKitError(int kitResult);
int ClrCmsLoadProfile(LPCSTR fileName);
int ClrCmsReleaseProfile();
int ClrCmsCorrectRows(BYTE* destination, const BYTE* source, int width, int rows, int stride);
struct ClrCalibrationRect {
  double x0, y0, x1, y1;
};
struct ClrCalibrationPoint {
  double x, y;
};
// The kit here has no target builder: after the argument checks (-1 for a
// missing file name, a missing header or an empty image rectangle) the
// result is the kit's "not available".
int ClrCmsCalibrateTarget(const BITMAPINFOHEADER* header, const BYTE* pixels, BOOL format, BOOL optionA,
                          int optionAValue, BOOL optionB, int optionBValue, const ClrCalibrationRect* image,
                          const ClrCalibrationRect* target, const ClrCalibrationPoint* points, int count,
                          LPCSTR profileFileName);
