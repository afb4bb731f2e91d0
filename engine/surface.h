// Surfaces: materials made of shading factors and up to two map channels.
// The scene's surfaces form one global list sorted by name whose first
// surface is the default every lookup falls back to.  Lights own a private
// surface each, and the evaluation makes temporary blends and mixes that
// belong to one object.
#pragma once

#include <cstdint>

#include "engine/colour.h"
#include "engine/object.h"
#include "mac/mactypes.h"

struct Contour;

enum : int16_t {
  kSurfaceSingle = 0,
  kSurfacePicture = 1,
  kSurfaceLayered = 2,
  kSurfaceMix = 3,
};

// Map kinds of the first channel used here.
enum : int16_t {
  kMapConstant = 0,
  kMapContours = 3,
  kMapPicture = 7,
};

enum : int32_t {
  kSurfaceStoredSize = 616,
  kChannelParamBytes = 240,
  kTempBlendNameLength = 255,  // name length byte of a temporary blend
};

struct SurfaceParams {
  FloatColor colour;  // filled when the surface is evaluated
  float diffuse;
  float highlight;
  float reflection;
  float transparency;
  float glow;
  float highlightExponent;
  float refraction;
  float metal;
  float seeThrough;
  int32_t runtime[7];
};

// A map channel.  The map parameters are kept in their stored form (little
// endian, read and written through the accessors below), except the native
// references, which have fields of their own; the stored words there are
// marks.
struct SurfaceChannel {
  int16_t kind;
  void* shade;  // the evaluation callback of the kind
  uint8_t params[kChannelParamBytes];
  void* loadedPicture;     // picture map: the loaded image (stored at parameter 144)
  void* movieRecord;       // picture map of a movie: the opened movie (parameter 136)
  Surface mapSurfaces[2];  // contour map: the two surfaces (parameters 4 and 8)
  Contour* mapContours;    // contour map: the contour list (parameter 176)
};

// Parameter offsets used by the engine.
enum : int32_t {
  kParamColour = 0,          // constant colour, three floats
  kParamPictureName = 0,     // picture map: the file name, 64 bytes
  kParamPictureWord192 = 64, // picture map words compared for equality
  kParamPictureWord200 = 72,
  kParamPictureSampling = 84,
  kParamPictureFloats = 88,  // three floats compared when the sampling word is 1
};

struct SurfaceRecord {
  Surface next;            // the list link comes first, the name right after it
  unsigned char name[32];  // length byte 255 marks a temporary blend
  int16_t type;
  int32_t refNumber;  // the surface's number when the scene is written
  SurfaceParams params;
  SurfaceChannel channel[2];
  Handle layers;        // layered: the first map channel of the components
  Surface mix[2];       // mix: the two components (not owned)
  float mixFactor;      // mix: the weight of the second
};

// --- Records ---------------------------------------------------------------------
Surface EngNewSurface();
int32_t EngInitSurface(Surface surface, int16_t type);
void EngSetSurfaceName(Surface surface, ConstStr255Param name);
void EngSetSurfaceColor(Surface surface, float red, float green, float blue);
void EngGetSurfaceColor(Surface surface, FloatColor* out);
Surface EngCopySurface(Surface surface);
EngStatus EngDisposeSurface(Surface surface);
Surface EngScratchSurface();
// Frees the scratch surface (shut-down, tests).
void EngFreeScratchSurface();
EngStatus EngLockSurface(Surface surface);
EngStatus EngUnlockSurface(Surface surface);
void EngLockAllSurfaces();
void EngUnlockAllSurfaces();
// 1 for a mix or a temporary blend: surfaces that belong to one object.
int32_t EngIsObjectOwnedSurface(Surface surface);

// Channel parameters in stored form.
float EngChannelFloat(const SurfaceChannel* channel, int32_t offset);
void EngSetChannelFloat(SurfaceChannel* channel, int32_t offset, float value);
int32_t EngChannelWord32(const SurfaceChannel* channel, int32_t offset);
int16_t EngChannelWord16(const SurfaceChannel* channel, int32_t offset);

// --- List ---------------------------------------------------------------------------
Surface EngGetSurfaceList();
void EngSetSurfaceList(Surface first);
void EngAddSurface(Surface surface);
void EngAppendSurface(Surface* head, Surface surface);
void EngDetachSurface(Surface surface);
void EngUnlinkSurface(Surface* head, Surface surface);
Surface EngFindSurface(ConstStr255Param name);
int32_t EngSurfaceNameFree(ConstStr255Param name, Surface surface);
// 0 equal, 1 different, 2 equal except for the name.
int32_t EngCompareSurfaces(Surface a, Surface b);
Surface EngFindEqualSurface(Surface surface);

// --- Current and automatic surfaces ----------------------------------------------
void EngSetCurrentSurfaceName(ConstStr255Param name);
Surface EngGetCurrentSurface();
void EngSetAutoSurface(int32_t on);
Surface EngNewObjectSurface();
void EngSetSpareSurface(Surface surface);
Surface EngGetSpareSurface();

// --- Stored form ----------------------------------------------------------------------
// Native references stand in the stored record as marks (0 null, 1 set);
// the reader hands the words it found back to the caller, who relinks.
struct SurfaceStoredWords {
  uint32_t next;
  uint32_t shade[2];        // the channels' callback words
  uint32_t mapSurfaces[2];  // first channel of a contour map
  uint32_t mapContours;
  uint32_t loadedPicture;
  uint32_t movieRecord;
  uint32_t layers;          // layered surface
  uint32_t mix[2];          // mix surface
};
void EngWriteSurfaceRecord(const SurfaceRecord* surface, uint8_t out[kSurfaceStoredSize]);
// 0, or 0x10000 when fewer than 616 bytes are given (nothing is read).
// Every native reference of the record is left null.
EngStatus EngReadSurfaceRecord(const uint8_t* in, int32_t size, SurfaceRecord* surface,
                               SurfaceStoredWords* words);

