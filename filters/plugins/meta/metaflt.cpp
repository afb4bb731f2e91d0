// The vector import of metafiles: Windows and enhanced metafiles (0x50E,
// 0x514) play through host slot 7 (MetaPlayFile) and the suite's text
// metafiles (0x50F) through slot 9 (BmfPlay), into the request's device.
// A plug-in cannot open an mmio handle, so slot 9 gets the request's source
// bytes with the request itself, whose source size bounds the read; the
// host opens the memory file over them.
// The source builds three plug-ins, one format each (KINRA_META_KIND 0
// WMF, 1 EMF, 2 text metafile), since a folder's list is written from one
// description per library.  Each serves its format through FilterEntry,
// and all three serve EMF through FilterEntry01 and the text metafile
// through FilterEntry02, for lists that name those entries.  When the
// host has no player or the player fails (the slot answers 0) the import
// fails with 24860, the filter-not-available code.
#include <cstdint>
#include <vector>

#include "filters/plugins/pluginkit.h"

using namespace fltkit;

namespace {

#ifndef KINRA_META_KIND
#define KINRA_META_KIND 0
#endif

std::vector<uint8_t> Describe() {
#if KINRA_META_KIND == 1
  return BuildDescription({"EMF",
                           0,
                           {"Enhanced Metafile (*.emf)", "EMF", "emf", "Halvo", "1", "*.EMF"},
                           0x514,
                           FLT_IMPORT | FLT_KIND_VECTOR});
#elif KINRA_META_KIND == 2
  return BuildDescription({"TMF",
                           0,
                           {"Halvo Text Metafile (*.tmf)", "TMF", "tmf", "Halvo", "1", "*.TMF"},
                           0x50F,
                           FLT_IMPORT | FLT_KIND_VECTOR});
#else
  return BuildDescription({"WMF",
                           0,
                           {"Windows Metafile (*.wmf)", "WMF", "wmf", "Halvo", "1", "*.WMF"},
                           0x50E,
                           FLT_IMPORT | FLT_KIND_VECTOR});
#endif
}

typedef int32_t (*PlayFile)(void* device, const char* fileName, const void* options);
typedef int32_t (*PlayStream)(void* device, void* stream, const void* options);

// A host without the player has no filter for the format; a player that
// could not play the file found it damaged (cut short, a record reaching
// past the file, a header it does not take).
int32_t Import(FltRequest* r, bool text) {
  if (!r->device) return 0;
  int32_t played = 0;
  bool player = false;
  if (text) {
    PlayStream play = (PlayStream)r->host->slot[9];
    player = play != nullptr;
    played = play && r->view && r->sourceSize ? play(r->device, const_cast<void*>(r->view), r) : 0;
  } else {
    PlayFile play = (PlayFile)r->host->slot[7];
    player = play != nullptr;
    played = play && r->fileName ? play(r->device, r->fileName, nullptr) : 0;
  }
  if (!played) r->error = player ? FLT_ERR_FILE : FLT_ERR_UNAVAILABLE;
  return played ? 1 : 0;
}

int32_t Run(int32_t operation, FltRequest* r, bool text) {
  if (!r || !r->host || r->host->version != kFltApiVersion) return 0;
  switch (operation) {
    case FLT_OP_OPEN:
      r->pageCount = 1;
      return 1;
    case FLT_OP_IMPORT: return Import(r, text);
    case FLT_OP_END_IMPORT:
    case FLT_OP_PREPARE_IMPORT:
    case FLT_OP_QUERY_PAGES: return 1;
    default: return 0;
  }
}

}  // namespace

FLT_EXPORT_DESCRIPTION(Describe)

extern "C" __attribute__((visibility("default"))) int32_t FilterEntry(int32_t operation, FltRequest* r) {
  return Run(operation, r, KINRA_META_KIND == 2);
}
extern "C" __attribute__((visibility("default"))) int32_t FilterEntry01(int32_t operation, FltRequest* r) {
  return Run(operation, r, false);
}
extern "C" __attribute__((visibility("default"))) int32_t FilterEntry02(int32_t operation, FltRequest* r) {
  return Run(operation, r, true);
}
