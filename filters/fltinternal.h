// The filter manager's own state, shared by its source files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

#include "filters/fltapi.h"
#include "filters/fltmanager.h"

namespace flt {

enum : int32_t { kSlotCount = 93, kTextBlock = 260, kErrorTextBlock = 1024 };
// The largest bitmap result the manager makes (header and rows).
constexpr uint64_t kResultLimit = 1ull << 30;

struct LibrarySlot {
  void* library = nullptr;
  int32_t loaded = 0;
  int32_t formatId = 0;
};

struct Scratch {
  char signature[16] = {};
  int32_t entry = 0;
  char* text[6] = {};
  int32_t formatId = 0;
  uint32_t flags = 0;
  uint32_t further = 0;
  int32_t optionCount = 0;
  char** options = nullptr;
  void Free();
};

struct Manager {
  int32_t started = 0;
  int32_t lastError = 0;
  // Set by the host's metafile slot when a plug-in asked it to play and no
  // player is connected: the import's failure is then a missing filter,
  // not a file the plug-in could not read.
  bool noPlayer = false;
  std::vector<FltFilterRecord*> lists[2];
  LibrarySlot slots[kSlotCount];
  FltDialogInfo importInfo = {};
  FltDialogInfo workInfo = {};
  uint32_t workFlags = 0;
  char* settingsFile = nullptr;
  char* listSection = nullptr;
  void* paletteContext = nullptr;
  void* display = nullptr;
  uint32_t option[4] = {};
  uint32_t value44 = 0, value48 = 0;
  FltHostTable* host = nullptr;
  FltDeviceCallTable* deviceTable = nullptr;
  const void* clientTable = nullptr;
  Scratch scratch;
  int32_t loadCount = 0;
};

Manager& M();
std::mutex& LoaderLock();

// Registry (fltregistry.cpp).
void FreeLists();
void SetFilterKinds(uint32_t mask, int32_t value);
void SetFormatEnabled(int32_t formatId, int32_t value);
int32_t BuildDialogInfo(FltDialogInfo* info, uint32_t flags, int32_t exact);
void FreeDialogInfo(FltDialogInfo* info);
int32_t ReadDialogInfo(const char* settings, FltDialogInfo* info, int32_t which);
int32_t WriteDialogInfo(const char* settings, const FltDialogInfo* info, int32_t which);
char* ListFolders();
char* ListLibraries();
char* CopyText(const char* text);

// Loading and the requests (fltrun.cpp).
void FreeSlots();
int32_t LoadFilter(int32_t formatId, int32_t list, int32_t index);
FltFilterRecord* FindRecord(int32_t formatId);
int32_t CallFilter(FltFilterRecord* record, int32_t operation, FltRequest* r);
void SetDefaults(FltRequest* r);
FltRequestState* EnsureState(FltRequest* r);
void FreeState(FltRequest* r);
uint64_t ResultSize(const FltRequest* r);
int32_t OpenSourceMethod(FltRequest* r);
int32_t ImportMethod(FltRequest* r);
int32_t EndImportMethod(FltRequest* r);
int32_t PrepareImportMethod(FltRequest* r);
int32_t QueryPagesMethod(FltRequest* r);
int32_t ExportMethod(FltRequest* r);
int32_t ExportOptionsMethod(FltRequest* r);
int32_t EndExportMethod(FltRequest* r);

// Host tables (flthost.cpp).
int32_t BuildHostTables();
void FreeHostTables();
void PutDeviceTable(FltRequest* r);
void SetClientTable(const void* table);

// Row callbacks and placement (fltrows.cpp).
int32_t RowsToMemory(const void* rows, int32_t distance, int32_t width, int32_t count, int32_t bits, int32_t first,
                     int32_t progress, int32_t x, FltRequestState* state);
int32_t RowsToFile(const void* rows, int32_t distance, int32_t width, int32_t count, int32_t bits, int32_t first,
                   int32_t progress, int32_t x, FltRequestState* state);
int32_t RowsToImage(const void* rows, int32_t distance, int32_t width, int32_t count, int32_t bits, int32_t first,
                    int32_t progress, int32_t x, FltRequestState* state);
int32_t PlaceImportedBitmap(FltRequest* r);
uint32_t PaddedRowSize(int32_t bits, int32_t width);
// The result picture's size from a request (rectangle rules).
void ResultExtent(const FltRequest* r, int64_t* width, int64_t* height);

}  // namespace flt
