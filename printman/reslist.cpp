// Plate list, font-character list and resource-name list.
#include "printman/reslist.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "color/clrhooks.h"
#include "platform/kernel/profile.h"
#include "printman/pmini.h"
#include "printman/pmlayout.h"
#include "printman/pmpages.h"
#include "suite/runtime/errbox.h"

namespace {

constexpr char kModule[] = "printman\\reslist";
constexpr char kComponent[] = "Halvo PostScript Engine";

void Report(int code, int line) { RtErrorBox(code, kModule, line, kComponent, 1); }

// The block is eight bytes followed by the entries, so capacities passed here count whole plates,
// the four process plates included.
DWORD PlateBytes(int plates) { return static_cast<DWORD>(8 + sizeof(PlateEntry) * plates); }

PlateList* LockPlates(HmHandle h) { return h ? static_cast<PlateList*>(HmLock(h, 0)) : nullptr; }

// Clearing the entry first leaves the other three components at zero and the flags empty, so a
// fresh process plate is neither printed nor selected until a colour or a caller marks it.
void SetProcess(PlateEntry* p, int component, double angle) {
  std::memset(p, 0, sizeof *p);
  p->angle = angle;
  p->colour.model = CLR_MODEL_CMYK;
  p->colour.paletteType = PAL_TYPE_CUSTOM;
  p->colour.c[component] = 100;
}

// Short 0 of a spot record identifies the ink. Spot plates are matched by it alone, so two tints
// of one ink share a plate.
int InkNumber(const ColourRecord* c) { return ClrGetShort(c, 0); }

}  // namespace

// The list starts with room for ten plates: four process plates and six free entries. Positions 0
// to 3 must stay the process plates in component order, because other routines here pair plate i
// with CMYK component i and take a count above 4 to mean spot plates.
HmHandle ResListCreatePlates() {
  HmHandle h = HmAlloc(1, 0, PlateBytes(10));
  if (!h) {
    Report(1000, __LINE__);
    return 0;
  }
  PlateList* list = LockPlates(h);
  if (!list) {
    Report(1001, __LINE__);
    HmFree(h);
    return 0;
  }
  list->count = 4;
  list->free = 6;
  SetProcess(&list->plates[0], 0, 15);
  SetProcess(&list->plates[1], 1, 75);
  SetProcess(&list->plates[2], 2, 0);
  SetProcess(&list->plates[3], 3, 45);
  HmUnlock(h);
  return h;
}

// Registration counts as present in whatever list is given, since it belongs to every plate. Two
// spots match by ink number; any other pairing is compared byte by byte in the stored form of the
// record, so every stored component must agree.
BOOL ResListPlateExists(const PlateList* list, const ColourRecord* colour) {
  if (!list || !colour) return FALSE;
  if (colour->model == CLR_MODEL_REGISTRATION) return TRUE;
  for (int i = 0; i < list->count; ++i) {
    const ColourRecord& c = list->plates[i].colour;
    if (c.model == CLR_MODEL_SPOT && colour->model == CLR_MODEL_SPOT) {
      if (InkNumber(&c) == InkNumber(colour)) return TRUE;
    } else {
      uint8_t a[kColourRecordBytes], b[kColourRecordBytes];
      ClrRecordStore(&c, a);
      ClrRecordStore(colour, b);
      if (std::memcmp(a, b, sizeof a) == 0) return TRUE;
    }
  }
  return FALSE;
}

// The capacity is the wanted total, not the number of extra plates, and a smaller or equal one
// changes nothing. After a successful call use only the returned pointer: the block has been
// reallocated, and earlier pointers into it may be stale.
PlateList* ResListGrowPlates(HmHandle plateList, int capacity) {
  PlateList* list = LockPlates(plateList);
  if (!list) return nullptr;
  if (capacity <= list->count + list->free) return list;
  if (!HmReAlloc(plateList, PlateBytes(capacity), 0)) {
    Report(1002, __LINE__);
    return nullptr;
  }
  list = LockPlates(plateList);
  if (!list) return nullptr;
  // This keeps count + free equal to the allocated capacity, which the other routines use to work
  // out the total.
  list->free = capacity - list->count;
  return list;
}

// Adds a plate for a new spot ink, or marks the process plates that any other colour needs. An
// answer of 0 is not always a failure: it is also given for a spot that already has a plate and
// for a colour without a model. Registration answers 1 without touching the list, even when the
// handle is null.
int ResListAddColourPlate(HmHandle plateList, const ColourRecord* colour, PaletteContext* context,
                          int* allProcessOut) {
  if (allProcessOut) *allProcessOut = 0;
  if (!colour) return 0;
  if (colour->model == CLR_MODEL_REGISTRATION) return 1;
  if (!plateList) return 0;
  PlateList* list = LockPlates(plateList);
  if (!list) {
    Report(1001, __LINE__);
    return 0;
  }
  // The work is done on a copy so that normalising does not alter the caller's record; the model
  // tests below look at the normalised copy.
  ColourRecord c = *colour;
  ClrNormalise(&c);
  if (c.model == CLR_MODEL_SPOT) {
    if (ResListPlateExists(list, &c)) return 0;
    // A full list grows by ten entries at a time: with count 10 and free 0 the new capacity is 20.
    // The list pointer has to be replaced by the returned one before the entry is addressed.
    if (list->free < 1) {
      list = ResListGrowPlates(plateList, list->count + list->free + 10);
      if (!list) {
        Report(1000, 247);
        return 0;
      }
    }
    PlateEntry* p = &list->plates[list->count];
    std::memset(p, 0, sizeof *p);
    p->colour = c;
    // The plate's record gets 100 in short 2 whatever the colour brought along. Later lookups are
    // unaffected, as they compare only short 0 of two spots.
    ClrSetShort(&p->colour, 2, 100);
    p->angle = 45;
    p->frequency = 0;
    p->flags = PLATE_PRINT | PLATE_SELECTED;
    list->count++;
    list->free--;
    return 1;
  }
  if (c.model == CLR_MODEL_NONE) return 0;
  ColourRecord cmyk{};
  ClrConvertForTarget(context, &cmyk, 1007, &c);
  int marked = 0;
  // Marks are only added here, so they build up over successive calls. A result of 0, 100, 0, 0
  // flags plate 1 alone, but the count includes plates flagged earlier, and allProcessOut becomes
  // 1 as soon as all four are flagged, by whichever colours.
  for (int i = 0; i < 4 && i < list->count; ++i) {
    if (cmyk.c[i]) list->plates[i].flags |= PLATE_PRINT | PLATE_SELECTED;
    if (list->plates[i].flags & PLATE_PRINT) ++marked;
  }
  if (marked == 4 && allProcessOut) *allProcessOut = 1;
  return 1;
}

// Spot plates are dropped by moving their entries to the free part, without shrinking the block:
// count 6 and free 4 become count 4 and free 6. Only the print mark of the process plates is
// cleared; their selection stays.
void ResListResetProcessPlates(HmHandle plateList) {
  PlateList* list = LockPlates(plateList);
  if (!list) return;
  int total = list->count + list->free;
  list->count = 4;
  list->free = total - 4;
  for (int i = 0; i < 4; ++i) list->plates[i].flags &= ~PLATE_PRINT;
}

// The plates between the two positions shift by one to close the gap. Moving 1 to 3 in A B C D E
// gives A C D B E. Positions outside the used entries leave the list untouched.
void ResListMovePlate(PlateList* list, int from, int to) {
  if (!list || from < 0 || to < 0 || from >= list->count || to >= list->count || from == to) return;
  PlateEntry moved = list->plates[from];
  if (from < to)
    std::memmove(&list->plates[from], &list->plates[from + 1], sizeof(PlateEntry) * (to - from));
  else
    std::memmove(&list->plates[to + 1], &list->plates[to], sizeof(PlateEntry) * (from - to));
  list->plates[to] = moved;
}

// Only page plates marked for printing are passed on. A process plate's record holds a single ink
// at 100, so it goes through the same conversion as any colour to mark the job's plates.
void ResListMergePlates(PrintJob* job, HmHandle pagePlates, HmHandle jobPlates) {
  PlateList* page = LockPlates(pagePlates);
  if (!page || !job) return;
  for (int i = 0; i < page->count; ++i)
    if (page->plates[i].flags & PLATE_PRINT) {
      // The colour is copied out and the page list locked again after the add, so no pointer into
      // it is relied on across a call that may reallocate a list.
      ColourRecord c = page->plates[i].colour;
      ResListAddColourPlate(jobPlates, &c, job->colourContext, nullptr);
      page = LockPlates(pagePlates);
    }
}

// Makes the selection equal to the print marks, replacing any earlier selection: a plate that was
// selected but is not marked for printing loses its selection.
void ResListCopySelection(PrintJob* job) {
  if (!job || !job->engine) return;
  PlateList* list = LockPlates(job->engine->plateList);
  if (!list) return;
  for (int i = 0; i < list->count; ++i) {
    PlateEntry& p = list->plates[i];
    p.flags = (p.flags & ~PLATE_SELECTED) | ((p.flags & PLATE_PRINT) ? PLATE_SELECTED : 0);
  }
}

BOOL ResListHasSpotPlates(PrintJob*, const PlateList* list) { return list && list->count > 4; }

// A spot plate is needed when the page lists its ink and spots are not being converted to process.
// A process plate is needed when the page marks it, or when the page has spots that will be
// converted.
BOOL ResListPlateUsedByPage(PrintJob* job, const PlateList* page, const PlateList* jobPlates,
                            const ColourRecord* colour, int index) {
  if (!colour || !page) return FALSE;
  if (colour->model == CLR_MODEL_REGISTRATION) return TRUE;
  bool spotToProcess = job && (job->layoutOptions & PJ_LAY_SPOTTOPROCESS);
  if (colour->model == CLR_MODEL_SPOT) return ResListPlateExists(page, colour) && !spotToProcess;
  if (index >= 0 && index < 4) {
    if (index < page->count && (page->plates[index].flags & PLATE_PRINT)) return TRUE;
    // Converted spots can need process inks the page itself did not mark, so here the job's own
    // selection of the plate decides.
    if (page->count > 4 && spotToProcess && jobPlates && index < jobPlates->count)
      return (jobPlates->plates[index].flags & PLATE_SELECTED) != 0;
  }
  return FALSE;
}

// The page entries of the current sheet's page items, in the order of the
// items, each once.  Without a layout the current layout item names the
// one page of the sheet.
static std::vector<int> SheetPageEntries(PrintJob* job) {
  std::vector<int> entries;
  auto add = [&](int listIndex) {
    int entry;
    if (job->layoutOptions & PJ_LAY_TILING) {
      entry = PmFindPageEntry(job, 1);  // every tile shows page 1
    } else {
      // An index outside the page list adds nothing. With a page list the index is first turned
      // into a page number and then looked up; without one it is the entry itself.
      if (listIndex < 0 || listIndex >= job->pageListCount) return;
      entry = job->pageList ? PmFindPageEntry(job, job->pageList[listIndex]) : listIndex;
    }
    if (std::find(entries.begin(), entries.end(), entry) == entries.end()) entries.push_back(entry);
  };
  auto* layout = static_cast<PrintLayout*>(job->layout);
  if (layout && layout->itemsPerSheet > 0) {
    // PrintLayoutNextItem works from the layout's itemCounter, so the walk starts at 0 and the
    // caller's position is put back afterwards. Items with a negative pageIndex carry no page and
    // are passed over.
    int32_t kept = layout->itemCounter;
    layout->itemCounter = 0;
    LayoutItem item{};
    while (PrintLayoutNextItem(layout, &item))
      if (item.pageIndex >= 0) add(item.pageIndex);
    layout->itemCounter = kept;
  } else {
    add(job->layoutItem ? job->layoutItem->pageIndex : 0);
  }
  return entries;
}

// Works out afresh which selected plates the current sheet needs, from all the pages on it.
// PLATE_SELECTED is input and is not changed; PLATE_PRINT is the result. Returns the number of
// plates marked, or 0 on failure.
int PmMarkSheetPlates(PrintJob* job) {
  if (!job || !job->engine) return 0;
  PlateList* list = job->engine->plates ? job->engine->plates : LockPlates(job->engine->plateList);
  if (!list) return 0;
  for (int i = 0; i < list->count; ++i) list->plates[i].flags &= ~PLATE_PRINT;
  int marked = 0, result = 1;
  if (job->pageEntries)
    for (int entry : SheetPageEntries(job)) {
      PlateList* pagePlates = LockPlates(job->pageEntries[entry].pagePlates);
      if (!pagePlates) {
        // A page whose plates cannot be locked ends the search and makes the answer 0, but
        // platesToPrint still receives the number marked up to then.
        result = 0;
        break;
      }
      for (int i = 0; i < list->count; ++i) {
        PlateEntry& p = list->plates[i];
        // Plates already marked are skipped, so a plate used by two pages of the sheet is counted
        // once.
        if (!(p.flags & PLATE_SELECTED) || (p.flags & PLATE_PRINT)) continue;
        if ((job->jobOptions & PJ_JOB_ALLPLATES) || ResListPlateUsedByPage(job, pagePlates, list, &p.colour, i)) {
          p.flags |= PLATE_PRINT;
          ++marked;
        }
      }
    }
  job->platesToPrint = marked;
  return result ? marked : 0;
}

// The highest frequency is rounded to the nearest whole number, halves upwards, so 52.5 gives 53.
// The search starts at 0, which is therefore the answer when no plate has a frequency set.
int ResListMaxPlateFrequency(PrintJob* job) {
  if (!job || !job->engine) return 0;
  PlateList* list = LockPlates(job->engine->plateList);
  if (!list) return 0;
  double best = 0;
  for (int i = 0; i < list->count; ++i) best = std::max(best, list->plates[i].frequency);
  return static_cast<int>(std::lround(best));
}

void ResListSetFrequency(PrintJob* job, double frequency) {
  if (!job || !job->engine) return;
  PlateList* list = LockPlates(job->engine->plateList);
  if (!list) return;
  for (int i = 0; i < list->count; ++i) list->plates[i].frequency = frequency;
}

void ResListResetScreens(PrintJob* job) {
  if (!job || !job->engine) return;
  PlateList* list = LockPlates(job->engine->plateList);
  if (!list) return;
  // An override of 0 means none is set, and the frequency then comes from the ini table for the
  // job's horizontal resolution.
  double frequency = job->screenFrequencyOverride ? job->screenFrequencyOverride
                                                  : PmGetScreenFrequency(job->resolutionX);
  for (int i = 0; i < list->count; ++i) {
    // Angles go by position and repeat those given at creation; every spot plate gets 45, like
    // process plate 3.
    list->plates[i].angle = i == 0 ? 15 : i == 1 ? 75 : i == 2 ? 0 : 45;
    list->plates[i].frequency = frequency;
  }
}

// The keys of the ini section are resolutions, and the one nearest to the wanted resolution
// supplies the frequency. With keys 300, 600 and 1200, a resolution of 1000 takes 1200, at
// distance 200. On a tie the key listed first stays. The answer is 60 when the section is empty,
// no key is closer than 32000, or the value does not begin with a number.
int PmGetScreenFrequency(int resolution) {
  std::vector<char> keys(4096);
  const char* file = PmGetIniPath();
  // A null key name asks for all key names of the section, each ended by a zero byte and the last
  // followed by an empty one, which is what ends the loop below.
  DWORD n = GetPrivateProfileStringA("PSScreenFreqDefaults", nullptr, "", keys.data(), (DWORD)keys.size(), file);
  if (n == 0) return 60;
  const char* best = nullptr;
  long distance = 32000;
  for (const char* k = keys.data(); *k; k += std::strlen(k) + 1) {
    long d = std::labs(std::atol(k) - resolution);
    if (d < distance) {
      distance = d;
      best = k;
    }
  }
  if (!best) return 60;
  char value[32];
  GetPrivateProfileStringA("PSScreenFreqDefaults", best, "", value, sizeof value, file);
  char* end = nullptr;
  long v = std::strtol(value, &end, 10);
  return end == value ? 60 : static_cast<int>(v);
}

// Fonts.

namespace {

DWORD FontBytes(int capacity) { return static_cast<DWORD>(8 + sizeof(FontEntry) * (capacity + 1)); }

// Defines the sort order of the font list: face, then height, then the low 18 bits of the style.
// Keys that differ only in higher style bits share one entry. The binary search and the insertion
// both depend on this order, so a change here affects both.
int Compare(const FontEntry& e, const FontKey& k) {
  if (e.faceIndex != k.faceIndex) return e.faceIndex < k.faceIndex ? -1 : 1;
  if (e.height != k.height) return e.height < k.height ? -1 : 1;
  uint32_t a = e.style & 0x3FFFF, b = k.style & 0x3FFFF;
  if (a != b) return a < b ? -1 : 1;
  return 0;
}

}  // namespace

HmHandle ResListCreateFonts() {
  HmHandle h = HmAlloc(1, 0, FontBytes(25));
  if (!h) {
    Report(1000, __LINE__);
    return 0;
  }
  FontList* list = static_cast<FontList*>(HmLock(h, 0));
  if (!list) {
    Report(1001, __LINE__);
    HmFree(h);
    return 0;
  }
  list->capacity = 25;
  list->count = 0;
  return h;
}

// Binary search that on a miss gives the position where the font has to be inserted. With three
// entries and a key between the second and the third, the range narrows from 0-3 to 2-3 to 2-2 and
// the index is 2. A null list is searched as an empty one.
BOOL ResListFindFont(const FontList* list, const FontKey* font, int* indexOut) {
  int lo = 0, hi = list ? list->count : 0;
  while (lo < hi) {
    int mid = (lo + hi) / 2;
    int c = Compare(list->entries[mid], *font);
    if (c == 0) {
      if (indexOut) *indexOut = mid;
      return TRUE;
    }
    if (c < 0)
      lo = mid + 1;
    else
      hi = mid;
  }
  if (indexOut) *indexOut = lo;
  return FALSE;
}

// Records that a character of a font is used, creating the font's entry on first use. For a font
// already listed, name and printerHolds are ignored and type3Allowed can only be switched on. A
// known code still answers 1; a new code answers 0 when the entry's code table is full.
int ResListAddFontChar(HmHandle fontList, const FontKey* font, int code, int type3Allowed, int printerHolds,
                       const char* name) {
  FontList* list = fontList ? static_cast<FontList*>(HmLock(fontList, 0)) : nullptr;
  if (!list || !font) {
    Report(1001, __LINE__);
    return 0;
  }
  // Codes are stored in 16 bits, so the value is cut before comparing; otherwise a wider code
  // would never match its stored form.
  code &= 0xFFFF;
  int at = 0;
  if (ResListFindFont(list, font, &at)) {
    FontEntry& e = list->entries[at];
    bool known = false;
    for (int i = 0; i < e.codeCount && !known; ++i) known = e.codes[i] == code;
    if (!known) {
      if (e.codeCount >= kFontCodesMax) return 0;
      e.codes[e.codeCount++] = static_cast<uint16_t>(code);
      e.state |= 0x100 | (code > 32 ? 0x400 : 0);
    }
    if (!e.type3Allowed && type3Allowed) e.type3Allowed = 1;
    return 1;
  }
  // The list grows by 25 entries and must be locked again, since the old pointer may be stale. The
  // insertion index found earlier stays valid because it is a position, not an address.
  if (list->count >= list->capacity) {
    if (!HmReAlloc(fontList, FontBytes(list->capacity + 25), 0)) {
      Report(1002, __LINE__);
      return 0;
    }
    list = static_cast<FontList*>(HmLock(fontList, 0));
    if (!list) {
      Report(1001, __LINE__);
      return 0;
    }
    list->capacity += 25;
  }
  // Entries from the insertion point on move up by one to keep the list sorted: with three entries
  // and position 1, entries 1 and 2 become 2 and 3. The freed place still holds the old entry's
  // bytes and is therefore cleared before it is filled.
  std::memmove(&list->entries[at + 1], &list->entries[at], sizeof(FontEntry) * (list->count - at));
  FontEntry& e = list->entries[at];
  std::memset(&e, 0, sizeof e);
  e.height = font->height;
  e.faceIndex = font->faceIndex;
  e.style = font->style;
  e.printerHolds = printerHolds;
  if (printerHolds && name) std::snprintf(e.names[0], sizeof e.names[0], "%.89s", name);
  e.codeCount = 1;
  e.codes[0] = static_cast<uint16_t>(code);
  e.state = 0x100 | (code > 32 ? 0x400 : 0);
  e.type3Allowed = type3Allowed ? 1 : 0;
  list->count++;
  return 1;
}

// Names.

HmHandle ResListCreateNames() {
  HmHandle h = HmAlloc(1, 0, sizeof(NameList));
  if (!h) {
    Report(1000, __LINE__);
    return 0;
  }
  NameList* list = static_cast<NameList*>(HmLock(h, 0));
  if (!list) {
    Report(1001, __LINE__);
    HmFree(h);
    return 0;
  }
  list->slots = static_cast<char**>(std::calloc(5, sizeof(char*)));
  if (!list->slots) {
    Report(1000, __LINE__);
    HmFree(h);
    return 0;
  }
  for (int i = 0; i < 5; ++i) list->slots[i] = static_cast<char*>(std::calloc(1, kResourceNameMax));
  list->free = 5;
  list->count = 0;
  return h;
}

// Only as many characters are compared as a slot can store, so an overlong name still matches its
// shortened entry. Two long names that differ only beyond that length count as the same.
BOOL ResListContainsString(const NameList* list, const char* text) {
  if (!list || !text) return FALSE;
  for (int i = 0; i < list->count; ++i)
    if (list->slots[i] && std::strncmp(list->slots[i], text, kResourceNameMax - 1) == 0) return TRUE;
  return FALSE;
}

// The capacity is the wanted total of slots. A complete new set is allocated and filled before the
// old one is released, so running out of memory leaves the list as it was. Pointers to the old
// strings are invalid after a successful growth.
int ResListGrowNames(HmHandle nameList, int capacity) {
  NameList* list = nameList ? static_cast<NameList*>(HmLock(nameList, 0)) : nullptr;
  if (!list) return 0;
  int old = list->count + list->free;
  if (capacity <= old) return 1;
  char** slots = static_cast<char**>(std::calloc(capacity, sizeof(char*)));
  if (!slots) return 0;
  for (int i = 0; i < capacity; ++i) {
    slots[i] = static_cast<char*>(std::calloc(1, kResourceNameMax));
    if (!slots[i]) {
      for (int j = 0; j < i; ++j) std::free(slots[j]);
      std::free(slots);
      return 0;
    }
    if (i < old && list->slots[i]) std::memcpy(slots[i], list->slots[i], kResourceNameMax);
  }
  for (int i = 0; i < old; ++i) std::free(list->slots[i]);
  std::free(list->slots);
  list->slots = slots;
  list->free = capacity - list->count;
  return 1;
}

// Adds a name once, shortened to the slot size if need be. An answer of 0 also means the name was
// already there, so it does not by itself signal an error.
int ResListAddString(HmHandle nameList, const char* text) {
  if (!nameList || !text) return 0;
  NameList* list = static_cast<NameList*>(HmLock(nameList, 0));
  if (!list) {
    Report(1001, __LINE__);
    return 0;
  }
  if (ResListContainsString(list, text)) return 0;
  if (list->free < 1) {
    // No slot is free at this point, so count + 5 gives five more, for example 10 after 5.
    if (!ResListGrowNames(nameList, list->count + 5)) {
      Report(1000, __LINE__);
      return 0;
    }
    list = static_cast<NameList*>(HmLock(nameList, 0));
  }
  std::snprintf(list->slots[list->count], kResourceNameMax, "%s", text);
  list->count++;
  list->free--;
  return 1;
}

void ResListFreeNames(HmHandle nameList) {
  NameList* list = nameList ? static_cast<NameList*>(HmLock(nameList, 0)) : nullptr;
  if (!list) return;
  // Unused slots own a buffer as well, so the loop runs over count + free rather than count.
  for (int i = 0; i < list->count + list->free; ++i) std::free(list->slots[i]);
  std::free(list->slots);
  HmFree(nameList);
}

// Makes a deep copy with its own strings and the same number of free slots, so either list can
// grow or be freed without affecting the other. The caller releases the copy with
// ResListFreeNames.
HmHandle ResListDuplicateNames(HmHandle nameList) {
  NameList* src = nameList ? static_cast<NameList*>(HmLock(nameList, 0)) : nullptr;
  if (!src) return 0;
  HmHandle h = HmAlloc(1, 0, sizeof(NameList));
  NameList* dst = h ? static_cast<NameList*>(HmLock(h, 0)) : nullptr;
  if (!dst) return 0;
  int slots = src->count + src->free;
  // At least one pointer is requested because calloc may return null for a size of zero, which
  // would look like a lack of memory.
  dst->slots = static_cast<char**>(std::calloc(slots > 0 ? slots : 1, sizeof(char*)));
  if (!dst->slots) {
    HmFree(h);
    return 0;
  }
  for (int i = 0; i < slots; ++i) {
    dst->slots[i] = static_cast<char*>(std::calloc(1, kResourceNameMax));
    if (dst->slots[i] && src->slots[i]) std::memcpy(dst->slots[i], src->slots[i], kResourceNameMax);
  }
  dst->count = src->count;
  dst->free = src->free;
  return h;
}
