/*
 * Resolves a batch of font names to face indexes and styles. Names are added first, and each gets
 * an entry index that stays valid for the life of the list. One resolve pass then looks every name
 * up among the installed faces and hands the misses to the matching library together, tagged with
 * their entry index so that results can be brought back. What still has no face receives the font
 * manager's default. The library's own lists are not kept per name list: they are freed when a
 * resolve starts and when a name list is freed.
 */
#include "fontman/fmnames.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "fontman/fmfaces.h"
#include "fontman/fmmatch.h"

namespace {

// A face of -1 means not resolved yet, and the resolve pass relies on it to see which entries
// still need one.
struct NameEntry {
  DWORD flags = 0;
  char name[64] = {};
  FM_STYLE style = 0;
  BYTE panose[12] = {};
  int face = -1;
  FM_STYLE resolvedStyle = 0;
};

void SetKind(NameEntry* e, int kind) {
  // The kind takes two bits above the request flags: kind 2 on an entry with just FM_NL_STYLE
  // turns 1 into 9.
  e->flags = (e->flags & ~(3u << FM_NL_KIND_SHIFT)) | (DWORD(kind & 3) << FM_NL_KIND_SHIFT);
}
int KindOf(const NameEntry& e) { return int((e.flags >> FM_NL_KIND_SHIFT) & 3); }

void SetDefault(NameEntry* e) {
  int face = 0;
  FM_STYLE style = FM_STYLE_REGULAR;
  FmGetDefaults(&face, &style);
  e->face = face;
  e->resolvedStyle = style;
  SetKind(e, 2);
}

}  // namespace

struct FmNameList {
  std::vector<std::unique_ptr<NameEntry>> entries;
};

FmNameList* FmNameListCreate() { return new FmNameList; }

// Names are compared with case, after being cut to 63 characters, so longer names that share their
// first 63 use one entry. A reused entry keeps the classification of its first request. A null
// face is stored as an empty name.
int FmNameListAdd(FmNameList* list, LPCSTR face, const FM_STYLE* style, const PanoseNumber* panose) {
  if (!list) return -1;
  char name[64] = {};
  std::strncpy(name, face ? face : "", 63);
  for (size_t i = 0; i < list->entries.size(); ++i) {
    const NameEntry& e = *list->entries[i];
    if (std::strcmp(e.name, name) != 0) continue;
    // A request without a style reuses an entry without one, never a styled entry of the same
    // name.
    if (style ? ((e.flags & FM_NL_STYLE) && e.style == *style) : !(e.flags & FM_NL_STYLE)) return int(i);
  }
  auto e = std::make_unique<NameEntry>();
  std::memcpy(e->name, name, 64);
  if (style) {
    e->flags |= FM_NL_STYLE;
    e->style = *style;
  }
  if (panose) {
    e->flags |= FM_NL_PANOSE;
    std::memcpy(e->panose, panose->digit, 10);
  }
  list->entries.push_back(std::move(e));
  return int(list->entries.size() - 1);
}

int FmNameListResolve(FmNameList* list, BOOL quiet, HWND parent) {
  if (!list) return 0;
  FmMatchFreeLists();
  bool matching = FmIsMatchingEnabled();
  bool availableTried = false, added = false;
  for (size_t i = 0; i < list->entries.size(); ++i) {
    NameEntry& e = *list->entries[i];
    e.face = -1;
    int face = -1;
    DWORD bit = 0;
    if (e.flags & FM_NL_STYLE) {
      bit = e.style & FM_STYLE_BITS;
      face = FmFindFaceStyle(e.name, bit);
    } else {
      char found[64];
      // Without a requested style, the enumeration's own mask supplies the style bits for the
      // lookup.
      DWORD mask = 0;
      if (FmFindEnumeratedFace(e.name, found, sizeof found, &mask)) {
        bit = mask & FM_STYLE_BITS;
        face = FmFindFaceStyle(found, bit);
      }
    }
    if (face >= 0) {
      e.face = face;
      e.resolvedStyle = bit;
      SetKind(&e, 0);
      continue;
    }
    // The list of available faces is built at the first miss, once per call. If that fails, this
    // entry and later misses take the default.
    if (matching && !availableTried) {
      availableTried = true;
      if (!FmMatchBuildAvailable()) matching = false;
    }
    if (!matching) {
      SetDefault(&e);
      continue;
    }
    char wanted[64];
    if (e.flags & FM_NL_STYLE)
      FmFaceStyleName(e.name, e.style, wanted, sizeof wanted);
    else
      std::strcpy(wanted, e.name);
    PanoseNumber p;
    std::memcpy(p.digit, e.panose, 10);
    // The entry's index goes along as the tag that FmMatchNextResult returns.
    if (FmMatchAddWanted(wanted, (e.flags & FM_NL_PANOSE) ? &p : nullptr, int(i))) added = true;
  }
  if (added) {
    int run = FmMatchRun(parent, quiet);
    // A cancel leaves before the default pass, so entries that were waiting for a match still have
    // face -1.
    if (run == -2) return -2;
    int position = 0, index = 0, face = 0, kind = 0;
    FM_STYLE style = 0;
    while (run == 0 && FmMatchNextResult(&position, &index, &face, &style, &kind)) {
      if (index < 0 || size_t(index) >= list->entries.size()) continue;
      NameEntry& e = *list->entries[size_t(index)];
      // The first result for an entry stands; later ones for the same index are passed over.
      if (e.face >= 0) continue;
      e.face = face;
      e.resolvedStyle = style;
      SetKind(&e, kind);
    }
  }
  for (auto& e : list->entries) {
    if (e->face < 0) SetDefault(e.get());
    // A requested style replaces the low 29 bits and the top three stay as resolved: 0xA0000002
    // with a request of 1 becomes 0xA0000001.
    if (e->flags & FM_NL_STYLE) e->resolvedStyle = (e->resolvedStyle & ~0x1FFFFFFFu) | (e->style & 0x1FFFFFFFu);
  }
  return 0;
}

BOOL FmNameListGet(FmNameList* list, int index, int* faceIndex, FM_STYLE* style) {
  if (!list || index < 0 || size_t(index) >= list->entries.size()) return 0;
  const NameEntry& e = *list->entries[size_t(index)];
  if (faceIndex) *faceIndex = e.face;
  if (style) *style = e.resolvedStyle;
  // Kinds 0 and 1 are real finds; 2 and 3 are defaults.
  return KindOf(e) <= 1;
}

int FmNameListKind(FmNameList* list, int index) {
  if (!list || index < 0 || size_t(index) >= list->entries.size()) return -1;
  return KindOf(*list->entries[size_t(index)]);
}

void FmNameListFree(FmNameList* list) {
  delete list;
  FmMatchFreeLists();
}

// Takes a list of one entry through add, resolve, get and free, with no dialog and no parent
// window.
BOOL FmResolveFaceName(LPCSTR face, const FM_STYLE* style, const PanoseNumber* panose, int* faceIndex,
                       FM_STYLE* styleOut, DWORD, BOOL* notResolved) {
  FmNameList* list = FmNameListCreate();
  int index = FmNameListAdd(list, face, style, panose);
  int result = FmNameListResolve(list, TRUE, nullptr);
  BOOL resolved = FmNameListGet(list, index, faceIndex, styleOut);
  if (notResolved) *notResolved = !resolved;
  FmNameListFree(list);
  return result == -2 ? 0 : 1;
}

BOOL FmResolveFaceNameFwd(LPCSTR face, const FM_STYLE* style, const PanoseNumber* panose, int* faceIndex,
                          FM_STYLE* styleOut, DWORD ignored) {
  return FmResolveFaceName(face, style, panose, faceIndex, styleOut, ignored, nullptr);
}
