// The filter manager: the host of the import and export filter plug-ins.
// Callers fill one FltRequest and call one of the plain entry points below;
// the manager finds the filter of the request's format in the filter list,
// loads its library, and calls it with an operation code.  Every entry that
// takes a request answers nonzero on success, or 0 with an error code (and
// for ordinary failures its text) in the request.  A fault inside a filter
// (SIGSEGV, SIGBUS, SIGFPE, SIGILL) is caught by a guarded call and comes
// back as an error code; the program goes on.
#pragma once

struct UdxRasterParams;

#include <cstdint>
#include <string>

#include "filters/fltapi.h"

// The start-up record.
struct FltStartupRecord {
  uint32_t size;
  uint32_t flags;
  char* folders;    // out (0x1000): distinct folders, zero-terminated texts then one more zero; free()
  char* libraries;  // out (0x1000): library paths of enabled filters, same form
  uint32_t reserved16;
  uint32_t readDialogInfo;
  uint32_t answer;  // out (0x1000): 96
  uint32_t option[4];
  uint32_t value44;
  uint32_t value48;
  const char* listSection;
  const char* settingsFile;
  void* paletteContext;
};

enum : uint32_t {
  kFltStartBitmap = 0x2,
  kFltStartVector = 0x4,
  kFltStartFrames = 0x8,
  kFltStart40000 = 0x10,
  kFltStart10000 = 0x20,
  kFltStartFail = 0x800,
  kFltStartQuery = 0x1000,
  kFltStartNoEps = 0x2000,
};

// Entry points.
int32_t FltImport(FltRequest* request);
int32_t FltShutdown();
int32_t FltStartup(FltStartupRecord* record);
int32_t FltFindFormatByDescription(const char* pattern, const char* description, int32_t* formatId, uint32_t mask);
int32_t FltGetFormatInfo(int32_t formatId, FltFilterRecord* out);
int32_t FltExport(FltRequest* request);
int32_t FltGetDialogInfo(FltDialogInfo* importInfo, FltDialogInfo* workInfo, uint32_t dialogFlags, int32_t exact);
int32_t FltUnloadFilters();
int32_t FltOpenSource(FltRequest* request);
int32_t FltFindFormatByExtension(const char* extension, int32_t* formatId);
int32_t FltQueryPages(FltRequest* request);
int32_t FltEndExport(FltRequest* request);
int32_t FltEndImport(FltRequest* request);
int32_t FltPrepareImport(FltRequest* request);
int32_t FltExportOptions(FltRequest* request);

// Registry lookups (no guard; they call no filter).
int32_t FltFindFormat(int32_t formatId, int32_t* list, int32_t* index);
int32_t FltFindFormatByPattern(const char* fileName);
// The record at (list 0 or 1, index); null outside the lists.
FltFilterRecord* FltRecordAt(int32_t list, int32_t index);
int32_t FltRecordCount(int32_t list);
// The manager's last error.
int32_t FltLastError();
// The tables while the manager runs (null otherwise).
const FltHostTable* FltGetHostTable();
FltDeviceCallTable* FltGetDeviceCallTable();
// The client table remembered for device-form exports (null: none).
const void* FltClientTable();
// Reads the list file's list section again into the lists (start-up runs it).
int32_t FltReadList(const char* section);
// The folder the program's own plug-ins are installed in (null or empty:
// none).  A list entry whose library the folder holds is loaded from there
// rather than from the user's filters folder, and a rebuild of the user's
// folder leaves such libraries out.
void FltSetShippedFolder(const char* folder);
std::string FltShippedFolder();  // with a trailing separator; empty when none
// Registers every library of the folder from its exported description and
// writes the list file: a section per filter and list keys from `number` on.
// The number of filters registered.
int32_t FltRebuildList(const char* folder, const char* section, int32_t number);
// Parses a description block (section name, size, record) into a
// registered filter of `libraryPath`; 1 registered, 0 malformed (24850).
int32_t FltRegisterDescription(const uint8_t* block, size_t size, const char* libraryPath, char* sectionOut,
                               size_t sectionSize);

// Bytes of a bitmap result (header and rows, counted in 64 bits); 0 when the
// request's size or depth gives none.
uint64_t FltResultSize(const FltRequest* request);

// Library slots: how many are loaded, and whether the filter of a format is.
int32_t FltLoadedSlotCount();
int32_t FltIsFormatLoaded(int32_t formatId);
// How many libraries the loader opened since start-up (tests watch it).
int32_t FltLoadCount();

// The raster parameters of the last rasterising request (25 words).
const UdxRasterParams* FltRasterParams();

// Services the host table reaches through hooks.  The metafile player
// lives in no library of this build: unset, slot 7 answers 0.  Slot 9
// plays through the players library when its hook is unset.
struct FltServiceHooks {
  // Plays a metafile file (WMF, EMF) into a drawing device (slot 7).
  int32_t (*metaPlayFile)(void* device, const char* fileName, const void* options);
  // Plays a text metafile into a device (slot 9); set, it takes the
  // place of the players library's BmfPlay (tests watch the calls).
  int32_t (*bmfPlay)(void* device, void* stream, const void* options);
  // Prints a client's print request (slot 32); unset, nothing prints (0).
  int32_t (*pmPrint)(void* request);
};
extern FltServiceHooks gFltServiceHooks;

// The parameters of the two file dialogs, zero-filled by the caller and
// shared with the dialogs (the fields in their fixed order).
struct FltFileDialogParams {
  char title[260];          // empty: the dialog's own title
  int32_t formatId;         // chosen last time; 0: read it from the settings file
  uint32_t reserved264;
  char path[264];           // proposed path: its folder starts the dialog, its name is proposed
  uint32_t nameOffset;      // out: offset of the file name within the chosen path
  uint32_t reserved536[2];
  uint32_t flags;           // kFltDlg... flags
  uint32_t optionMask;      // format options offered: those whose flag byte shares a bit
  int32_t chosenFormat;     // out: format id of the chosen file type
  uint32_t dialogFlags;     // FLT_KIND bits with FLT_IMPORT or FLT_EXPORT
  const char* options;      // the working dialog record's option lists
  const char* pairs;        // the working dialog record's filter pairs
  uint32_t chosenOption;    // the chosen format option (the request's exportOption)
  int32_t typeIndex;        // index of the chosen file type, from 0
  int32_t modeResult;       // import: the follow-up mode that ran (1, 2, 3)
  int32_t choice;           // import: the three-way choice (0, 1, 2)
  int32_t valueUnit;        // import: 1 or 2 when the optional value was given, else 0
  double value;             // import: the optional numeric value
  FltRequest* request;
};

enum : uint32_t {
  kFltDlgManyFiles = 0x4,
  kFltDlgOption = 0x80,       // import: check box 60026
  kFltDlgValue = 0x100,       // import: the numeric value; export: check box 60047
  kFltDlgChoice = 0x200,      // import: the three-way choice (on a page with its group 60037)
  kFltDlgNoModes = 0x400,     // import: mode 0, no mode list
  kFltDlgCheck1000 = 0x1000,  // export: check box 60044
  kFltDlgOkText = 0x40000,    // the template's OK button says "Open" / "Export"
};

// The file dialogs.  Both need the window system's dialogs, which live
// above this library: they are reached through gFltDialogHooks.
// Export: 1 when a file was chosen; 0 cancelled (24862) or failed.
int32_t FltRunExportDialog(FltRequest* request, void* owner, FltFileDialogParams* params);
// Import: 1 when the dialog's result is nonzero, else 0.
int32_t FltRunImportDialog(FltRequest* request, void* owner, FltFileDialogParams* params);

// The choice of the raster options dialog.
struct FltRasterChoice {
  int32_t width, height;           // pixels
  double xResolution, yResolution; // dots per inch
  int32_t depth;                   // 0 1 bit, 1 4 bits, 2 8 bits grey, 3 8 bits, 4 24 bits, 5 32 bits
  int32_t optionA, optionB;        // the dialog's two option checks
};

// The dialogs' entries.  Unset, the file dialogs answer 0 with 24862
// (cancelled) and the raster options are not shown (their start values
// stand, as with status 0x2000).
struct FltDialogHooks {
  // 2 when a file was chosen, 0 cancelled.
  int32_t (*exportDialog)(FltRequest* request, void* owner, FltFileDialogParams* params);
  // The import dialog's result value.
  int32_t (*importDialog)(FltRequest* request, void* owner, FltFileDialogParams* params);
  // The raster options for the request in mode 1 (a vector source as a
  // bitmap) or 2 (a bitmap export); shown when `show`, else the remembered
  // values.  1 with the choice, 0 cancelled.
  int32_t (*rasterOptions)(FltRequest* request, int32_t mode, int32_t show, FltRasterChoice* out);
};
extern FltDialogHooks gFltDialogHooks;

// What the dialogs keep in the manager: the import (1) or working (0)
// dialog record, the settings file named at start-up (null: none) and the
// display record of start-up (null: none).
FltDialogInfo* FltDialogRecord(int32_t which);
const char* FltSettingsPath();
void* FltStartupDisplay();

// The mapping of a platform fault to an error code (0: not one of ours).
int32_t FltMapSignal(int signal);
