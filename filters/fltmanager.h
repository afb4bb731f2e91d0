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

// Services the host table reaches that live in libraries not part of this
// build.  Unset, the slot answers 0.
struct FltServiceHooks {
  // Plays a metafile file (WMF, EMF) into a drawing device (slot 7).
  int32_t (*metaPlayFile)(void* device, const char* fileName, const void* options);
  // Plays a text metafile from a byte stream into a device (slot 9).
  int32_t (*bmfPlay)(void* device, void* stream, const void* options);
};
extern FltServiceHooks gFltServiceHooks;

// The mapping of a platform fault to an error code (0: not one of ours).
int32_t FltMapSignal(int signal);
