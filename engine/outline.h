// Outlines: the 2D description from which an outline object (skinned
// outline, lathe, extruded outline, text character) gets its mesh.  An
// outline holds five contour chains, its bevel parameters and the mesh last
// built from it.  Outlines are reference counted; all outlines of the open
// scene sit in one global list, which the scene stream stores as flattened
// blocks.
#pragma once

#include <cstdint>

#include "engine/bevel.h"
#include "engine/contour.h"
#include "engine/mesh.h"
#include "engine/status.h"
#include "mac/mactypes.h"

struct OutlineRecord;
typedef OutlineRecord** Outline;  // a handle

enum : int16_t {
  kOutlineSkinned = 0,
  kOutlineLathe = 1,
  kOutlineExtruded = 2,
  kOutlineText = 3,
};

// The five chains, in record order.
enum : int {
  kChainPlusX = 0,  // the profile for +x; the bevel profile of kinds 2 and 3
  kChainMinusX = 1,
  kChainPlusY = 2,
  kChainMinusY = 3,
  kChainCross = 4,  // the cross-section (the shape, with its holes)
  kOutlineChains = 5,
};

struct OutlineRecord {
  // The part kept in the stored block (60 bytes).
  Outline next;  // global list links
  Outline prev;
  int32_t index;     // position in the global list, set before a scene is stored
  int16_t refCount;  // holders
  int16_t kind;
  BevelParams bevel;
  int32_t reserved[8];
  // In memory only.
  Contour chains[kOutlineChains];
  Mesh* cachedMesh;
  Outline chained;   // an outline owned by this one (the morph's matched copy)
  void* sourceItem;  // the workshop item the outline was made from
};

// Stored block layout.
enum : int32_t {
  kOutlineHeaderSize = 60,
  kOutlineOldHeaderSize = 16,  // scene streams of version 250 and below
  kOutlineEntryHeader = 4,
  kOutlineStoredPoint = 12,
};

enum : EngStatus { kEngStoredOutOfRange = 0x10000 };  // a stored count or size does not fit

// Calls up into the application, filled at start-up.
struct EngOutlineHooks {
  // The workshop item learns that an outline made from it is being disposed
  // of (it deletes itself when no other listed outline refers to it).
  // Unset, nothing is done.
  void (*releaseSourceItem)(void* item, Outline outline);
  // The item's stored form, as the scene stream keeps it after the outline
  // made from it: 1 with the bytes in *bytes (a fresh block the caller
  // frees with DisposePtr, *size its length), 0 when it cannot be stored.
  // Unset: 0, the stream keeps no item.
  int32_t (*storeSourceItem)(void* item, Ptr* bytes, int32_t* size);
  // A new item read from its stored form; null when the bytes do not hold
  // one.  Unset: null, the stored item is skipped.
  void* (*readSourceItem)(const void* bytes, int32_t size);
};
extern EngOutlineHooks gEngOutlineHooks;

// The global list.
Outline EngGetOutlineList();
void EngSetOutlineList(Outline first);
int32_t EngCountOutlines(Outline first);
void EngAddOutline(Outline outline);
// Adds the outline unless it is already listed; 1 when it added it.
int EngEnsureOutlineListed(Outline outline);
// Unlinks the outline when it is in the global list.
void EngUnlistOutline(Outline outline);

// References.  Release at a count of 1 unlists and disposes; at 0 it does
// nothing.  Purge disposes every listed outline whose count is 0.
void EngRetainOutline(Outline outline);
void EngReleaseOutline(Outline outline);
void EngPurgeOutlines();

// A new outline (links, index and count 0, kind 0, default bevel, empty
// chains); 0 or the memory status.
EngStatus EngNewOutline(Outline* out);
void EngInitOutline(OutlineRecord* record);
// Tells the source item, unlists the outline if listed, frees its chains,
// its cached mesh and its chained outline, then the handle.  Null does
// nothing.
void EngDisposeOutline(Outline outline);
// A new unlisted outline with the source's kind, bevel and source item and
// deep copies of its chains; count 0, no mesh.  0x30000 for a missing
// source, 0x50000 when copying fails (nothing is left allocated).
EngStatus EngCopyOutline(Outline source, Outline* out);
// Turns the first profile and the first cross-section contour the expected
// way round.
void EngNormalizeOutlineOrientation(Outline outline);

inline Contour* EngOutlineChain(Outline o, int chain) { return &(*o)->chains[chain]; }
Mesh* EngGetOutlineMesh(Outline outline);
void EngSetOutlineMesh(Outline outline, Mesh* mesh);
void EngFreeOutlineMesh(Outline outline);
// The cached mesh, built when missing (kinds 2 and 3 by the bevelled
// extrusion, 0 and 1 by the swept builder) and cached.  0x30000 for a
// missing outline, 0x40000 for a kind outside 0..3, 0x50000 when the
// builder fails.
EngStatus EngBuildOutlineMesh(Outline outline, Mesh** out);

// The stored block of the outline in a new handle, and its size.  0 or the
// memory status.
EngStatus EngOutlineToBlock(Outline outline, int32_t* size, Handle* out);
// Turns a handle holding a stored block into the outline itself: the
// handle is resized and from then on is the outline (count 0, no source
// item, unlisted).  0x10000 when the block is too short for what it
// declares, 0x50000 when memory runs out; the block is then left as it was.
EngStatus EngOutlineFromBlock(Handle block, int16_t oldForm);
