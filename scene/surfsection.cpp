// The surfaces section of the scene stream and surface library files.
#include "scene/surfsection.h"

#include <cstring>
#include <vector>

#include "mac/memory.h"
#include "mac/resources.h"
#include "platform/base/byteorder.h"
#include "render/picmap.h"
#include "render/surfeval.h"
#include "render/surfevalchan.h"
#include "scene/srflib.h"
#include "scene/stream.h"

SrfSectionHooks gSrfSectionHooks;

namespace {

enum : int32_t {
  kTxtLayerCompanion = 10026,
  kMaxStoredChannelSize = 1 << 16,
  kMaxChannels = 4096,
  // Record offsets of the stored surface.
  kOffRuntimeWords = 92,    // seven words cleared on reading
  kOffEmbedded = 208,       // picture map: an embedded picture follows
  kOffLoadedPicture = 272,  // picture map: the loaded image
};

std::vector<Surface> gIndex;
bool gHaveIndex = false;
bool gKeepIndex = false;

// The stored record as this writer puts it: the words a reader clears or
// rebuilds are written cleared, so that write, read, write gives the same
// bytes.
void StoredRecord(const SurfaceRecord* s, uint8_t out[kSurfaceStoredSize]) {
  EngWriteSurfaceRecord(s, out);
  std::memset(out + kOffRuntimeWords, 0, 28);
  if (s->type == kSurfaceMix) {
    StoreLE32(out + 120, 0);  // the components are not kept across a read
    StoreLE32(out + 124, 0);
  } else if (s->type != kSurfaceLayered) {
    StoreLE32(out + 124, 1);  // the reader gives every first map a callback
    if (s->channel[0].kind == kMapPicture) {
      StoreLE32(out + kOffEmbedded, 0);  // pictures are never embedded
      StoreLE32(out + kOffLoadedPicture, 0);
    } else if (s->channel[0].kind == kMapContours) {
      StoreLE32(out + 132, 0);  // the map's surfaces and contours stay behind
      StoreLE32(out + 136, 0);
      StoreLE32(out + 304, 0);
    }
  }
  StoreLE32(out + 372, 1);  // and every second map one
}

Surface DefaultList() {
  if (gSrfSectionHooks.defaultList) return gSrfSectionHooks.defaultList();
  return SrfBuildDefaultLibrary();
}

void AppendToList(Surface* head, Surface* tail, Surface s) {
  (*s)->next = nullptr;
  if (!*head) *head = s;
  else (**tail)->next = s;
  *tail = s;
}

void FreeChannels(Surface s) {
  MapChannel c = (MapChannel)(*s)->layers;
  while (c) {
    MapChannel next = (*c)->next;
    RndDisposeMapChannel(c);
    c = next;
  }
  (*s)->layers = nullptr;
}

EngStatus ReadChannels(FileRec* file, Surface s, int32_t storedSize, bool* needCompanion) {
  int32_t count = 0;
  OSErr e = ScnReadLong(file, &count);
  if (e) return e;
  if (count < 0 || count > kMaxChannels) return kScnOutOfRange;
  (*s)->layers = nullptr;
  if (count == 0) {
    *needCompanion = true;
    return kEngOK;
  }
  std::vector<uint8_t> buf(kMapChannelStoredSize);
  MapChannel last = nullptr;
  for (int32_t i = 0; i < count; ++i) {
    std::memset(buf.data(), 0, buf.size());
    e = ScnReadBlock(file, storedSize, kMapChannelStoredSize, buf.data());
    if (!e) e = ScnSkipExtension(file);
    if (e) return e;
    MapChannel c = nullptr;
    if (RndNewMapChannel(&c) != noErr || !c) return kEngOutOfMemory;
    RndInitMapChannel(c);
    // RndReadMapChannel sets the projection from the kind and computes
    // the matrices; the links stay null.
    if (RndReadMapChannel(buf.data(), kMapChannelStoredSize, *c) != kEngOK) {
      RndDisposeMapChannel(c);
      return kScnOutOfRange;
    }
    RndInsertMapChannel(s, c, last);
    last = c;
  }
  return kEngOK;
}

}  // namespace

EngStatus SrfRebuildCallbacks(Surface s) {
  SurfaceRecord* r = *s;
  if (r->type == kSurfaceLayered || r->type == kSurfaceMix) {
    r->channel[0].shade = nullptr;
  } else {
    SurfaceChannel& c = r->channel[0];
    if (c.kind < 0 || c.kind > 8) c.kind = kMapConstant;
    if (c.kind == kMapPicture) {
      c.loadedPicture = nullptr;
      c.movieRecord = nullptr;
      RndSetMapDemandLoad(&c, 1);
      c.shade = (void*)&RndShadePictureMap;
    } else {
      // Kind 0, the contour maps (kind 3) and every kind without a
      // procedure of its own get the constant colour.
      c.shade = (void*)&RndShadeConstant;
      c.mapSurfaces[0] = c.mapSurfaces[1] = nullptr;
      c.mapContours = nullptr;
    }
  }
  SurfaceChannel& c2 = r->channel[1];
  if (c2.kind < 0 || c2.kind > 4) c2.kind = 0;
  if (c2.kind == 4) return kEngUnknownKind;
  // Kind 0 samples black; a stored callback of kinds 1 to 3 names an
  // address of another run, so those get the black sample as well.
  c2.shade = (void*)&EngShadeBlack;
  return kEngOK;
}

void SrfDisposeSurface(Surface s) {
  if (!s || s == kEngInheritSurface) return;
  if ((*s)->type == kSurfaceLayered) {
    FreeChannels(s);
    DisposeHandle((Handle)s);
    return;
  }
  EngDisposeSurface(s);
}

void SrfDisposeList(Surface s) {
  while (s) {
    Surface next = (*s)->next;
    SrfDisposeSurface(s);
    s = next;
  }
}

void SrfNumberSurfaces(Surface s) {
  for (int32_t n = 0; s; s = (*s)->next) (*s)->refNumber = n++;
}

int32_t SrfCount(Surface s) {
  int32_t n = 0;
  for (; s; s = (*s)->next) ++n;
  return n;
}

Surface SrfAt(int32_t number) {
  if (number == -1) return kEngInheritSurface;
  if (!gHaveIndex || gIndex.empty()) return nullptr;
  if (number < 0 || number >= (int32_t)gIndex.size()) return gIndex[0];
  return gIndex[(size_t)number];
}

int32_t SrfIndexOf(Surface s) {
  if (!s || s == kEngInheritSurface) return -1;
  return (*s)->refNumber;
}

void SrfKeepIndexTable(int32_t on) { gKeepIndex = on != 0; }

void SrfFreeIndexTable() {
  gIndex.clear();
  gIndex.shrink_to_fit();
  gHaveIndex = false;
}

int32_t SrfIndexTableCount() { return gHaveIndex ? (int32_t)gIndex.size() : 0; }

EngStatus SrfWriteSection(FileRec* file, Surface first) {
  SrfNumberSurfaces(first);
  const int32_t count = SrfCount(first);
  // An empty list still writes its header (count 0): the reader needs it.
  const int32_t header[5] = {kSrfSectionVersion, kSurfaceStoredSize, count, kSrfHeaderWord4,
                             kMapChannelStoredSize};
  OSErr e = ScnWriteLong(file, kSrfHeaderSize);
  for (int i = 0; !e && i < 5; ++i) e = ScnWriteLong(file, header[i]);
  uint8_t rec[kSurfaceStoredSize];
  uint8_t chan[kMapChannelStoredSize];
  for (Surface s = first; !e && s; s = (*s)->next) {
    StoredRecord(*s, rec);
    e = ScnWriteBlock(file, kSurfaceStoredSize, rec);
    if (!e && (*s)->type == kSurfaceLayered) {
      // The channels in the form the reader expects: a count, then each
      // record with its extension word.
      int32_t n = 0;
      for (MapChannel c = (MapChannel)(*s)->layers; c; c = (*c)->next) ++n;
      e = ScnWriteLong(file, n);
      for (MapChannel c = (MapChannel)(*s)->layers; !e && c; c = (*c)->next) {
        RndWriteMapChannel(*c, chan);
        StoreLE32(chan + 0, 0);  // the links are rebuilt by the reader
        StoreLE32(chan + 4, 0);
        e = ScnWriteBlock(file, kMapChannelStoredSize, chan);
        if (!e) e = ScnWriteNoExtension(file);
      }
    }
    if (!e) e = ScnWriteNoExtension(file);
  }
  return e;
}

EngStatus SrfReadSection(FileRec* file, Surface* out) {
  if (out) *out = nullptr;
  if (!out) return kEngBadArgument;
  int32_t length = 0;
  OSErr e = ScnReadLong(file, &length);
  if (e) return e;
  if (length != kSrfHeaderSize) return kEngOutOfMemory;
  int32_t h[5];
  for (int i = 0; i < 5; ++i) {
    e = ScnReadLong(file, &h[i]);
    if (e) return e;
  }
  if (h[0] != kSrfSectionVersion || h[1] != kSurfaceStoredSize || h[3] != kSrfHeaderWord4)
    return kEngOutOfMemory;
  const int32_t count = h[2];
  const int32_t channelSize = h[4];
  if (count < 0 || channelSize < 0 || channelSize > kMaxStoredChannelSize) return kScnOutOfRange;

  Surface head = nullptr, tail = nullptr;
  bool needCompanion = false;
  uint8_t rec[kSurfaceStoredSize];
  EngStatus status = kEngOK;
  for (int32_t i = 0; i < count && !status; ++i) {
    status = ScnReadBlock(file, kSurfaceStoredSize, kSurfaceStoredSize, rec);
    if (status) break;
    Surface s = EngNewSurface();
    if (!s) {
      status = kEngOutOfMemory;
      break;
    }
    // The reader leaves every native reference null and clears the
    // run-time words.
    if (EngReadSurfaceRecord(rec, kSurfaceStoredSize, *s, nullptr) != kEngOK) {
      DisposeHandle((Handle)s);
      status = kScnOutOfRange;
      break;
    }
    AppendToList(&head, &tail, s);
    if ((*s)->type == kSurfaceLayered) {
      status = ReadChannels(file, s, channelSize, &needCompanion);
      if (!status) status = SrfRebuildCallbacks(s);
    } else {
      status = SrfRebuildCallbacks(s);
      if (!status && (*s)->channel[0].kind == kMapPicture && LoadLE32(rec + kOffEmbedded) != 0) {
        // An embedded picture: its bytes are passed over (pictures are
        // imported from their files).
        int32_t n = 0;
        status = ScnReadLong(file, &n);
        if (!status) status = n < 0 ? kScnOutOfRange : ScnSkip(file, n);
        if (!status) status = ScnSkipExtension(file);
      }
    }
    if (!status) status = ScnSkipExtension(file);
  }
  if (!status && needCompanion) {
    Surface c = EngNewSurface();
    if (!c) {
      status = kEngOutOfMemory;
    } else {
      EngInitSurface(c, kSurfaceSingle);
      Str255 name;
      TbGetString(kTxtLayerCompanion, name);
      EngSetSurfaceName(c, name);
      EngSetSurfaceColor(c, 1.0f, 1.0f, 1.0f);
      AppendToList(&head, &tail, c);
    }
  }
  if (status) {
    SrfDisposeList(head);
    return status;
  }
  if (!head) {
    head = DefaultList();
    if (!head) return kEngOutOfMemory;
  }
  SrfFreeIndexTable();
  if (gKeepIndex) {
    SrfNumberSurfaces(head);
    for (Surface s = head; s; s = (*s)->next) gIndex.push_back(s);
    gHaveIndex = true;
  }
  *out = head;
  return kEngOK;
}

Surface SrfLibReadFile(const FileSpec* location, int32_t* kind) {
  if (kind) *kind = 0;
  if (!location) return nullptr;
  FileRec* f = nullptr;
  if (FSpOpenDF(location, 1, &f) != noErr || !f) return nullptr;
  Surface list = nullptr;
  EngStatus e = SrfReadSection(f, &list);
  FSClose(f);
  if (e || !list) return nullptr;
  if (kind) *kind = 2;
  return list;
}

int32_t SrfLibWriteFile(Surface first, const FileSpec* location) {
  if (!location) return 0;
  FileRec* f = nullptr;
  if (ScnCreateTempFile(location, &f) != kEngOK || !f) return 0;
  // The section starts at the first byte, over the created file's header.
  EngStatus e = SetFPos(f, kPBFromStart, 0);
  if (!e) e = SrfWriteSection(f, first);
  if (e) {
    ScnAbandonTempFile(f);
    return 0;
  }
  return ScnCommitTempFile(f, location) == kEngOK ? 1 : 0;
}
