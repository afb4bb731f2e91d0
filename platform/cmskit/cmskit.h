// The colour-management kit: device-link profiles and the transforms the
// colour library runs pixel rows through.  Served by Little CMS 2 behind an
// entry table that tests may replace with a recorder.
//
// Results: 0 success, CMSKIT_NO_MEMORY, CMSKIT_BAD_PROFILE (the profile or
// the channels do not fit), CMSKIT_NO_PROFILE, CMSKIT_NOT_AVAILABLE.
#pragma once

#include <cstdint>

#include "platform/base/windef.h"

enum {
  CMSKIT_OK = 0,
  CMSKIT_NO_MEMORY = -3,
  CMSKIT_BAD_PROFILE = -8,
  CMSKIT_NO_PROFILE = -10,
  CMSKIT_NOT_AVAILABLE = -11,
};

// The kit's profiles are opaque.
typedef struct CmsKitProfileRecord* CmsKitProfile;

// A memory descriptor in place of a path: bytes 0 and 1 are 0 and 'M', the
// next bytes the HMMIO (as stored in memory) of an open file positioned at
// the profile's first byte.  The profile's size comes from its own header.
constexpr int kCmsKitDescriptorBytes = 2 + (int)sizeof(void*);
void CmsKitMakeDescriptor(char out[kCmsKitDescriptorBytes], void* mmioFile);

struct CmsKitEntries {
  int (*initialize)();
  int (*terminate)();
  int (*setDataPath)(const char* folder);
  // Three channel gammas, the white point's colour temperature and the
  // primaries' chromaticities x, y (red, green, blue).
  int (*configure)(const float gamma[3], int whitePoint, const float primaries[6]);
  CmsKitProfile (*openProfile)(const char* pathOrDescriptor);
  int (*closeProfile)(CmsKitProfile profile);
  // Converts count pixels from the input channels to the output channels;
  // channel k of a pixel is at in[k] + i * inStep.  In place is allowed.
  int (*applyProfile)(CmsKitProfile profile, int count, int inChannels, BYTE* const in[], int inStep,
                      int outChannels, BYTE* const out[], int outStep);
  int (*selectSlot)(int slot);
  int (*loadSlotProfile)(const char* path);
  int (*transformRows)(int count, BYTE* const in[], int inStep, BYTE* const out[], int outStep);
  int (*freeSlotTransform)();
  int (*releaseSlot)();
  // Writes a device link between the working RGB and Lab: toLab 1 for RGB
  // to Lab, 0 for Lab to RGB.
  int (*writeWorkingLink)(const char* path, int toLab);
};

// The Little CMS table, and the table in force (the Little CMS one unless a
// test set another).  Null restores the Little CMS table.
const CmsKitEntries* CmsKitLittleCms();
void CmsKitSetEntries(const CmsKitEntries* entries);

// The calls as the colour library makes them (through the table in force).
int CmsKitInitialize();
int CmsKitTerminate();
int CmsKitSetDataPath(const char* folder);
int CmsKitConfigure(const float gamma[3], int whitePoint, const float primaries[6]);
// Opens a device link among RGB, CMYK, Lab and grey; null for anything else
// or a file that cannot be read.
CmsKitProfile CmsKitOpenProfile(const char* pathOrDescriptor);
int CmsKitCloseProfile(CmsKitProfile profile);
int CmsKitApplyProfile(CmsKitProfile profile, int count, int inChannels, BYTE* const in[], int inStep, int outChannels,
                       BYTE* const out[], int outStep);
int CmsKitSelectSlot(int slot);
// Slot 25: a device link from RGB to RGB, or an RGB profile (taken to the
// working RGB).  Output channel k receives component k.
int CmsKitLoadSlotProfile(const char* path);
int CmsKitTransformRows(int count, BYTE* const in[], int inStep, BYTE* const out[], int outStep);
int CmsKitFreeSlotTransform();
int CmsKitReleaseSlot();
int CmsKitWriteWorkingLink(const char* path, int toLab);
// The last error the kit recorded (Little CMS's messages are kept, never
// printed); empty when none.
const char* CmsKitLastError();
