// State shared by the colour-management sources of the library (not part of
// its interface): the profile-slot table.
#pragma once

#include "color/clrcms.h"
#include "platform/cmskit/cmskit.h"

struct ClrSlotRecord {
  CmsKitProfile profile;
  int32_t loaded;
  int32_t failed;   // a failed load is not tried again until ClrCmsReload
  BYTE* tables[3];  // lookup planes, or null
};

// The table of 26 slots; made when `create` is set and it is missing, else
// null while the kit does not run.
ClrSlotRecord* ClrSlotTable(bool create);
// Frees the table and every slot's lookup planes (profiles must be closed).
void ClrFreeSlotTable();
// Resets the statuses and takes the stored slot-group setting as the
// override; the first transform set calls it.
void ClrProfResetForStart();
// Deletes the cached display palettes (device colours).
void ClrDeleteDisplayPalettes();
// Re-creates the cached display palettes that exist.
void ClrRecreateDisplayPalettes();
