/*
 * Offers the installed text faces to the font-matching library as full style names and turns the
 * library's replacements back into face indexes and style bits. A mapping needs an open database,
 * an available list from FmMatchBuildAvailable and a wanted list from FmMatchAddWanted; FmMatchRun
 * then makes the result list that FmMatchNextResult walks. Each available style carries a packed
 * number with face index, style code and kind, so a result can be decoded without comparing names.
 * The database and the lists live in one shared state, and most entry points open the database on
 * demand.
 */
#include "fontman/fmmatch.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "fontman/fmfaces.h"
#include "fontman/fmmlist.h"
#include "suite/runtime/config.h"
#include "suite/runtime/rtstring.h"

namespace {

constexpr UINT kTxtSubstFile = 25122;

struct Match {
  FmmContext* database = nullptr;   // the matching library, null while closed
  FmmRecordList* available = nullptr;
  FmmRecordList* wanted = nullptr;
  FmmRecordList* result = nullptr;
  // Set when the available list is discarded, even if none was held; FmMatchRun clears it at its
  // start and reads it after the mapping.
  bool dropped = false;
};

Match& M() {
  static Match m;
  return m;
}

// Weight classes of the style bits 0x1 .. 0x20000, in pairs.
int WeightClassOfBit(DWORD bit) {
  switch (bit) {
    case 0x1: case 0x2: return 2;
    case 0x4: case 0x8: return 3;
    case 0x10: case 0x20: return 4;
    case 0x100: case 0x200: return 6;
    case 0x400: case 0x800: return 7;
    case 0x1000: case 0x2000: return 8;
    case 0x4000: case 0x8000: return 9;
    case 0x10000: case 0x20000: return 10;
  }
  // 0x40 and 0x80 end here, and so does a style without any bit.
  return 5;
}

struct AddAvailable {
  FmmContext* ctx;
  FmmRecordList** list;
  bool failed;
};

BOOL AddOne(LPCSTR fullName, DWORD* user, void* data) {
  auto* a = static_cast<AddAvailable*>(data);
  if (FmmListAdd(a->ctx, a->list, kFmmTagName, fullName, kFmmTagUser, user, kFmmTagEnd) != kFmmOk) {
    // FmEnumFaceStyles reports a stop by the callback as success, so the failure has to be
    // remembered here.
    a->failed = true;
    return 0;
  }
  return 1;
}

struct StyleWalk {
  FmFaceStyleProc proc;
  void* data;
  bool stopped;
};

BOOL EachFace(const FaceInfo* face, void* user) {
  auto* w = static_cast<StyleWalk*>(user);
  if (!(face->flags & FM_FI_CONFIRMED)) return 1;
  for (DWORD bit = 0x1; bit <= 0x10000; bit <<= 1) {
    if (!(face->styleMask & bit)) continue;
    char name[64];
    FmFaceStyleName(face->faceName, bit, name, sizeof name);
    int code = FmStyleCodeOfBit(bit);
    // Bits 0-15 hold the face index, 16-20 the weight class, 21 the slant and 22-23 the kind. Face
    // 3 with code 0x27 and kind 1 gives 0x670003. FmMatchNextResult unpacks the same layout, so
    // both must change together.
    DWORD value = DWORD(face->faceIndex & 0xFFFF) | DWORD(code & 0x1F) << 16 | DWORD((code >> 5) & 1) << 21 |
                  DWORD(face->kind & 3) << 22;
    if (!w->proc(name, &value, w->data)) {
      w->stopped = true;
      return 0;
    }
  }
  return 1;
}

}  // namespace

int FmStyleCodeOfBit(FM_STYLE style) {
  DWORD bits = style & FM_STYLE_BITS;
  // Isolates the lowest set bit: 0x500 gives 0x100, hence weight class 6. Zero stays zero.
  DWORD lowest = bits & (~bits + 1);
  return WeightClassOfBit(lowest) | ((lowest & FM_STYLE_ITALIC_BITS) ? 0x20 : 0);
}

// Inverse of FmStyleCodeOfBit for a single style bit: code 0x27 is class 7 with the slant flag, so
// 0x400 becomes 0x800. An unlisted weight class is taken as 5.
FM_STYLE FmStyleBitOfCode(int code) {
  int weight = code & 0x1F;
  bool italic = code & 0x20;
  DWORD upright;
  switch (weight) {
    case 2: upright = 0x1; break;
    case 3: upright = 0x4; break;
    case 4: upright = 0x10; break;
    case 6: upright = 0x100; break;
    case 7: upright = 0x400; break;
    case 8: upright = 0x1000; break;
    case 9: upright = 0x4000; break;
    case 10: upright = 0x10000; break;
    default: upright = 0x40; break;
  }
  return italic ? upright << 1 : upright;
}

void FmFaceStyleName(const char* face, FM_STYLE style, char* out, int size) {
  int code = FmStyleCodeOfBit(style);
  char styleText[32] = {};
  FmmGetStyleName(code & 0x1F, (code >> 5) & 1, styleText, sizeof styleText);
  std::snprintf(out, size_t(size), "%s%s", face, styleText);
}

BOOL FmMatchIsOpen() { return M().database != nullptr; }

BOOL FmMatchOpen() {
  Match& m = M();
  if (m.database) return 1;
  char dir[MAX_PATH] = {};
  // Without a configuration, or without a custom folder in it, there is no
  // place for the substitution file (and none is made in the working
  // folder): matching stays off.  The configuration is looked for quietly:
  // its missing-file warnings belong to the program's start, not to every
  // font the matching is asked about.
  if (!CfgInit(FALSE)) return 0;
  if (CfgGetCustomDir(dir, sizeof dir) <= 0) return 0;
  std::string path = dir;
  if (!path.empty() && path.back() != '/') path += '/';
  path += RtLoadString(kTxtSubstFile);
  if (FmmOpen(&m.database, path.c_str(), 0) != kFmmOk) {
    m.database = nullptr;
    return 0;
  }
  // Must follow the opening, because FmMatchSetDefault returns at once while the database is null.
  FmMatchSetDefault();
  return 1;
}

BOOL FmIsMatchingEnabled() { return FmMatchOpen() ? FmmIsEnabled(M().database) != 0 : 0; }

FmmContext* FmMatchContext() { return M().database; }

void FmMatchSetDefault() {
  // Only an open database is told; it learns the default when it opens.
  if (!M().database) return;
  int face = -1;
  FM_STYLE style = FM_STYLE_REGULAR;
  FaceInfo info{};
  if (!FmGetDefaults(&face, &style) || !FmGetFaceInfo(face, &info)) return;
  char name[64];
  // The default style is first fitted to the face, so that the name announced is one of a style
  // the face has.
  FmFaceStyleName(info.faceName, FmAdjustStyleToFace(face, style), name, sizeof name);
  FmmSetSystemFace(name);
}

BOOL FmEnumFaceStyles(FmFaceStyleProc proc, void* data) {
  StyleWalk w{proc, data, false};
  BOOL all = FmForEachFace(EachFace, &w, FALSE);
  // A callback that ends the walk early is no error; 0 is left for records that could not be read.
  return all || w.stopped;
}

BOOL FmMatchBuildAvailable() {
  Match& m = M();
  if (m.available) return 1;
  if (!FmMatchOpen()) return 0;
  AddAvailable a{m.database, &m.available, false};
  FmEnumFaceStyles(AddOne, &a);
  // After a failed add, a list that already has entries is kept and used; only an empty one is
  // discarded.
  if (a.failed && m.available && FmmListCountEntries(m.available) == 0) {
    FmmListFree(m.database, m.available);
    m.available = nullptr;
  }
  return m.available != nullptr;
}

BOOL FmMatchAddWanted(LPCSTR name, const PanoseNumber* panose, int entryIndex) {
  Match& m = M();
  if (!FmMatchOpen()) return 0;
  // The caller's own number for this font; FmMatchNextResult hands it back as *entryIndex.
  DWORD user = DWORD(entryIndex);
  uint16_t status = panose ? FmmListAdd(m.database, &m.wanted, kFmmTagName, name, kFmmTagUser, &user, kFmmTagPanose,
                                        panose, kFmmTagEnd)
                           : FmmListAdd(m.database, &m.wanted, kFmmTagName, name, kFmmTagUser, &user, kFmmTagEnd);
  return status == kFmmOk && m.wanted;
}

int FmMatchRun(HWND parent, BOOL quiet) {
  Match& m = M();
  if (!m.database || !m.wanted || !m.available) return -1;
  if (m.result) {
    FmmListFree(m.database, m.result);
    m.result = nullptr;
  }
  // The available list is detached while the mapping (and its dialog) runs:
  // a face refresh meanwhile only marks it dropped.
  FmmRecordList* available = m.available;
  m.available = nullptr;
  m.dropped = false;
  int cancelled = 0;
  m.result = FmmMapFonts(m.database, available, m.wanted, parent, 1, quiet ? 2 : 1, &cancelled);
  // If the list was dropped meanwhile, its face indexes may be out of date, and this function
  // holds the only pointer to it, so it is freed here instead of being put back.
  if (m.dropped)
    FmmListFree(m.database, available);
  else
    m.available = available;
  if (m.result) return 0;
  return cancelled ? -2 : -1;
}

BOOL FmMatchNextResult(int* position, int* entryIndex, int* faceIndex, FM_STYLE* style, int* kind) {
  Match& m = M();
  // Start with *position at 0 and pass it back unchanged; the call returns 0 once it reaches the
  // entry count.
  if (!m.database || !m.result || !position || *position < 0 || *position >= FmmListCountEntries(m.result)) return 0;
  char name[64];
  uint32_t user = 0;
  int32_t subst = -1;
  uint16_t libKind = 0;
  int next = FmmListGet(m.database, m.result, *position, kFmmTagName, name, kFmmTagUser, &user, kFmmTagSubstUser,
                        &subst, kFmmTagKind, &libKind, kFmmTagEnd);
  *position = next < 0 ? FmmListCountEntries(m.result) : next;
  *entryIndex = int(user);
  int defFace = 0;
  FM_STYLE defStyle = FM_STYLE_REGULAR;
  FmGetDefaults(&defFace, &defStyle);
  int face = int(uint32_t(subst) & 0xFFFF);
  // No substitute, or an index beyond the present face list: the default face and style are given
  // with kind 2.
  if (subst == -1 || face >= FmGetFaceCount()) {
    *faceIndex = defFace;
    *style = defStyle;
    *kind = 2;
    return 1;
  }
  *faceIndex = face;
  *style = FmAdjustStyleToFace(face, FmStyleBitOfCode(int((uint32_t(subst) >> 16) & 0x3F)));
  *kind = (libKind == 4 || libKind == 5) ? 3 : 1;
  return 1;
}

void FmMatchFreeLists() {
  Match& m = M();
  if (m.wanted) FmmListFree(m.database, m.wanted);
  if (m.result) FmmListFree(m.database, m.result);
  m.wanted = m.result = nullptr;
}

void FmMatchDropAvailable() {
  Match& m = M();
  if (m.available) FmmListFree(m.database, m.available);
  m.available = nullptr;
  m.dropped = true;
}

void FmMatchClose() {
  Match& m = M();
  // The lists go first, since freeing them takes the database context that is closed below.
  FmMatchDropAvailable();
  FmMatchFreeLists();
  if (m.database) FmmClose(m.database, 17);
  m.database = nullptr;
}

BOOL FmShowMatchingPrefs(HWND parent) {
  if (!FmMatchOpen()) return 0;
  return FmmPreferencesDialog(M().database, parent) != kFmmErrNoTable;
}

BOOL FmMatchName(LPCSTR fullName, PanoseNumber* panose) {
  if (FmMatchOpen() && FmmGetFacePanose(M().database, 2, fullName, panose) == 10) return 1;
  // On a 0 return *panose still gets a defined value, also when matching is off.
  FmmNoFitPanose(panose);
  return 0;
}

BOOL FmMatchFace(int faceIndex, FM_STYLE style, PanoseNumber* panose) {
  FaceInfo info{};
  if (!FmGetFaceInfo(faceIndex, &info)) {
    FmmNoFitPanose(panose);
    return 0;
  }
  char name[64];
  FmFaceStyleName(info.faceName, style, name, sizeof name);
  return FmMatchName(name, panose);
}

BOOL FmMatchWasDropped() { return M().dropped; }
void FmMatchClearDropped() { M().dropped = false; }
