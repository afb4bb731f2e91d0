#include "scene/picsurf.h"

#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "mac/resources.h"

int32_t LibPathIsMovie(const char* path) {
  if (!path) return 0;
  Str255 s;
  TbGetString(kTxtMovieExtension, s);
  std::string movie((const char*)s + 1, s[0]);
  if (movie.empty()) return 0;
  // The name after the last separator; its extension from its last dot.
  const char* name = path;
  for (const char* p = path; *p; ++p)
    if (*p == '/' || *p == '\\') name = p + 1;
  const char* dot = std::strrchr(name, '.');
  if (!dot) return 0;
  if (std::strlen(dot) != movie.size()) return 0;
  for (size_t i = 0; i < movie.size(); ++i)
    if (std::toupper((unsigned char)dot[i]) != std::toupper((unsigned char)movie[i])) return 0;
  return 1;
}

#include "engine/keys.h"
#include "engine/naming.h"
#include "engine/tree.h"
#include "mac/cursors.h"
#include "render/env.h"
#include "render/picmap.h"
#include "scene/document.h"
#include "scene/objsurf.h"
#include "scene/surfsection.h"

PicSurfHooks gPicSurfHooks = {};

namespace {

constexpr int32_t kNoArgument = 0x30000;
constexpr int32_t kNoSurface = 0x50000;
constexpr int16_t kKindStill = 1;
constexpr int16_t kKindMovie = 3;
constexpr int32_t kMovieRate = 1000;
constexpr int32_t kMovieScaleWord = 128;  // the movie's rate word

void PutLE16(uint8_t* p, int16_t v) {
  p[0] = (uint8_t)(v & 0xFF);
  p[1] = (uint8_t)((uint16_t)v >> 8);
}
void PutLE32(uint8_t* p, int32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = (uint8_t)((uint32_t)v >> (8 * i));
}

// The file name after the last separator.
const char* FileNameOf(const char* path) {
  const char* name = path;
  for (const char* p = path; *p; ++p)
    if (*p == '/' || *p == '\\') name = p + 1;
  return name;
}

constexpr int16_t kBusyCursorSet = 2010;

// 1 when an object or key of the tree (siblings, children and operands
// included) uses the surface.
bool TreeUses(SceneObject* first, Surface s) {
  std::vector<SceneObject*> pending;
  if (first) pending.push_back(first);
  while (!pending.empty()) {
    SceneObject* o = pending.back();
    pending.pop_back();
    for (; o; o = o->next) {
      if (o->surface == s) return true;
      for (AnimKey k = o->keys; k; k = (*k)->next)
        if ((*k)->surface == s) return true;
      if (o->firstChild) pending.push_back(o->firstChild);
      if (o->type == kObjBoolean)
        for (SceneObject* operand : o->operand)
          if (operand) pending.push_back(operand);
    }
  }
  return false;
}

// A surface has one list link, so a current document's surfaces and
// environment are the engine's live ones and its record is not used.  An
// old backdrop (reflection map) that an object of the document still uses
// stays in the list: freeing it would leave the object with a dangling
// surface.
int32_t SetSurface(SceneDoc doc, Surface surface, bool backdrop, bool removing = false) {
  if (!doc || (!removing && (!surface || surface == kEngInheritSurface))) return kNoArgument;
  const bool current = doc == DocGetCurrentRaw();
  EnvSettings env;
  if (current) EnvGetSettings(&env);
  else DocGetEnvSettings(doc, &env);
  Surface old = backdrop ? env.backdrop : env.reflection;
  if (old == kEngInheritSurface || old == surface) old = nullptr;
  if (backdrop) {
    env.backdrop = surface;
    env.placement = kBackdropCentred;
  } else {
    env.reflection = surface;
  }
  // The same picture may also fill the other place of the environment.
  if (old && old == (backdrop ? env.reflection : env.backdrop)) old = nullptr;
  if (current) {
    if (old && TreeUses(EngGetSceneRoot(), old)) old = nullptr;
    if (old) EngDetachSurface(old);
    if (surface) EngAddSurface(surface);
    EnvSetSettings(&env, backdrop ? 1 : 0);
    DocMarkModified();
    // An object of an undo record (a cut object) may still refer to it.
    if (old) SrfRetire(old);
  } else {
    if (old && TreeUses(DocGetSceneRoot(doc), old)) old = nullptr;
    Surface head = DocGetSurfaces(doc);
    if (old) EngUnlinkSurface(&head, old);
    if (surface) EngAppendSurface(&head, surface);
    DocSetSurfaces(doc, head);
    DocSetEnvSettings(doc, &env);
    // The undo lists belong to the current document.
    if (old) SrfDisposeSurface(old);
  }
  return 0;
}

}  // namespace

int32_t LibMakePictureSurface(const FileSpec* location, const char* path, Surface* out) {
  if (out) *out = nullptr;
  if (!path || !*path || !out) return kNoArgument;
  Surface s = EngNewSurface();
  if (!s) return kNoSurface;
  if (!EngInitSurface(s, kSurfacePicture)) {
    EngDisposeSurface(s);
    return kNoSurface;
  }
  // The name: the file's name, at most 31 characters, made unique.
  const char* file = FileNameOf(path);
  size_t n = std::strlen(file);
  Str255 name;
  name[0] = (unsigned char)(n > 31 ? 31 : n);
  std::memcpy(name + 1, file, name[0]);
  TbUniqueSurfaceName(name, s);
  EngSetSurfaceName(s, name);

  uint8_t* map = (*s)->channel[0].params;
  std::memset(map + kPictureMapName, 0, 64);
  size_t mapNameLength = n > 63 ? 63 : n;
  map[kPictureMapName] = (uint8_t)mapNameLength;
  std::memcpy(map + kPictureMapName + 1, file, mapNameLength);
  PutLE32(map + kPictureMapVolume, location ? (int32_t)location->volume : 0);
  PutLE32(map + kPictureMapFolder, location ? location->folderId : 0);

  if (LibPathIsMovie(path)) {
    PutLE16(map + kPictureMapKind, kKindMovie);
    int32_t st = gPicSurfHooks.loadMovie ? gPicSurfHooks.loadMovie(s) : kNoArgument;
    if (st != 0) {
      EngDisposeSurface(s);
      return st;
    }
    map = (*s)->channel[0].params;
    PutLE32(map + kMovieScaleWord, kMovieRate);
    PutLE32(map + kPictureMapMovieTime, (int32_t)(EngGetCurrentTime() * 1000.0f));
  } else {
    PutLE16(map + kPictureMapKind, kKindStill);
  }
  int16_t depth = 0;
  int32_t flag = 0;
  const bool busy = TbGetBusyCursorId() == 0;
  if (busy) TbBeginBusyCursor(kBusyCursorSet);
  const int16_t kind = LibPathIsMovie(path) ? kKindMovie : kKindStill;
  const OSErr info = gPicSurfHooks.pictureInfo ? gPicSurfHooks.pictureInfo(s, &depth, &flag)
                                               : PicInfoAtPath(path, kind, &depth, &flag);
  if (busy) TbEndBusyCursor();
  // A still picture that is there but does not read is refused (the
  // caller says so): as a backdrop it would stand in the scene showing
  // nothing.  One not there is the missing-picture rule's.
  if (info != 0 && info != fnfErr && kind == kKindStill) {
    EngDisposeSurface(s);
    return info;
  }
  if (info == 0) {
    map = (*s)->channel[0].params;
    PutLE16(map + kPictureMapDepth, depth);
    PutLE16(map + kPictureMapStoredDepth, depth);
    // The resource flag: the first state byte marks it, the premultiply
    // byte takes its low byte.
    map[kPictureMapState] = flag ? 1 : 0;
    map[kPictureMapPremultiply] = (uint8_t)(flag & 0xFF);
  }
  *out = s;
  return 0;
}

int32_t LibSetBackdropSurface(SceneDoc doc, Surface surface) { return SetSurface(doc, surface, true); }

int32_t LibSetEnvironmentSurface(SceneDoc doc, Surface surface) {
  return SetSurface(doc, surface, false);
}

int32_t LibRemovePictureSurface(SceneDoc doc, int32_t backdrop) {
  if (!doc) return kNoArgument;
  EnvSettings env;
  if (doc == DocGetCurrentRaw()) EnvGetSettings(&env);
  else DocGetEnvSettings(doc, &env);
  const Surface now = backdrop ? env.backdrop : env.reflection;
  // Nothing to take out: the document is left as it is (not modified).
  if (!now || now == kEngInheritSurface) return 0;
  return SetSurface(doc, nullptr, backdrop != 0, true);
}
