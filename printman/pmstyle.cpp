// Print styles in halvoprn.ini.
#include "printman/pmstyle.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "platform/kernel/profile.h"
#include "platform/user/winuser.h"
#include "printman/pmini.h"
#include "printman/pmnamed.h"
#include "suite/runtime/rtstring.h"

namespace {

// Stores print styles as sections of the ini file, named by a prefix and the style's name, and
// brings them back into a job. A style consists of numbered items, and the mask in job->style
// tells which of them it holds: PrintStyleLoad sets a bit for each item it finds, PrintStyleSave
// writes only items whose bit is set. Plain on-off items go through the kBits table and the others
// are coded separately in both functions, so the two must be changed together. Work done elsewhere
// is reached through g_hooks, where each pointer may be null. Loading and saving clear
// styleChanged, and PrintStyleNoteItem sets it.
PrintStyleHooks g_hooks{};

constexpr UINT kTxtStylePrefix = 12688;
// The keys of a style's section:
// @text 12691-12693
// @text 12695-12727
// @text 12733-12754
constexpr UINT kTxtInvalidName = 12679;
constexpr UINT kTxtDefaultStyle = 12681;
constexpr UINT kDefaultGridText = 12290;  // the layout page's text
constexpr int kFirstLayoutName = 13296;  // eight built-in layouts
// Parallel to the string ids from kFirstLayoutName on; the eighth name stands for kind 9, not 8.
constexpr int kBuiltinKinds[8] = {1, 2, 3, 4, 5, 6, 7, 9};

// Largest lengths the layout page lets a scaled page reach (457,200,000
// units), and the spreading numboxes' maxima (10 and 200 points).
constexpr int64_t kScaledLimit = 45720000000LL;
constexpr int kMaxSpreadWidth = 35277;
constexpr int kMaxSpreadText = 705555;

// A bit of one of the job's option words.
enum Word { kJob, kLay, kOut };
// Ties one ini key to one bit of an option word. With inverted set, a stored 1 means that the bit
// is clear.
struct BitItem {
  int item;
  UINT key;
  Word word;
  uint32_t bit;
  bool inverted;
};
// Item 36 has two rows, one for each of its keys, so a row is looked up by key when loading, and
// saving has to visit every row of an item.
constexpr BitItem kBits[] = {
    {0, 12698, kLay, 0x4000, false},      {3, 12699, kLay, 0x10000, false},    {4, 12707, kLay, 0x40000, false},
    {5, 12754, kLay, 0x20000, false},     {6, 12700, kLay, 0x8000, false},     {8, 12701, kLay, 0x80000, false},
    {9, 12702, kLay, 0x200000, false},    {10, 12703, kLay, 0x100000, false},  {13, 12711, kLay, 0x4, false},
    {14, 12712, kLay, 0x8, false},        {15, 12713, kLay, 0x10, false},      {16, 12714, kLay, 0x20, false},
    {21, 12695, kJob, 0x200, false},      {22, 12696, kJob, 0x400, false},     {23, 12706, kLay, 0x800, false},
    {24, 12697, kJob, 0x800, false},      {25, 12715, kLay, 0x1000, false},    {26, 12716, kLay, 0x2000, false},
    {29, 12704, kLay, 0x40, false},       {30, 12705, kLay, 0x400, false},     {32, 12735, kOut, 0x200000, true},
    {33, 12736, kOut, 0x80000, true},     {34, 12737, kOut, 0x40000, true},    {35, 12738, kOut, 0x20000, false},
    {36, 12739, kOut, 0x8000, false},     {36, 12740, kOut, 0x10000, false},   {37, 12741, kLay, 0x400000, false},
    {40, 12744, kLay, 0x100, false},      {41, 12745, kOut, 0x200, false},     {42, 12746, kLay, 0x8000000, false},
    {43, 12747, kLay, 0x4000000, false},  {44, 12748, kOut, 0x800, false},     {45, 12749, kOut, 0x1000, false},
    {46, 12750, kOut, 0x2000, false},     {47, 12751, kOut, 0x400, false},     {48, 12752, kOut, 0x80, false},
    {49, 12753, kOut, 0x100, false},
};

// Returns a reference, so callers change the job's word in place.
uint32_t& WordOf(PrintJob* job, Word w) {
  return w == kJob ? job->jobOptions : w == kLay ? job->layoutOptions : job->outputOptions;
}

const BitItem* FindBit(UINT key) {
  for (const BitItem& b : kBits)
    if (b.key == key) return &b;
  return nullptr;
}

// Items 27, 28 and 32-49 mark a missing key with -1, the others with
// 0x7FFFFFFF.
bool NegativeMarker(int item) { return item == 27 || item == 28 || item >= 32; }

struct Section {
  std::string file;
  char name[128];
};

// The section name is cut to 127 characters by the size of the field.
Section MakeSection(const char* style) {
  Section s;
  s.file = PmGetIniPath();
  PrintStyleSectionName(style, s.name, sizeof s.name);
  return s;
}

// The item number picks the reader, because the two differ in the value that stands for a missing
// key. The output counts only when the result is true.
bool ReadInt(const Section& s, int item, UINT key, int* out) {
  return NegativeMarker(item) ? PmIniGetIntNeg(s.file.c_str(), s.name, key, out) != 0
                              : PmIniGetInt(s.file.c_str(), s.name, key, out) != 0;
}

bool PutInt(const Section& s, UINT key, int value) {
  char number[16];
  std::snprintf(number, sizeof number, "%d", value);
  return WritePrivateProfileStringA(s.name, RtLoadString(key), number, s.file.c_str()) != FALSE;
}

// A null text is stored as an empty one, since a null value would make the profile call delete the
// key.
bool PutText(const Section& s, UINT key, const char* text) {
  return WritePrivateProfileStringA(s.name, RtLoadString(key), text ? text : "", s.file.c_str()) != FALSE;
}

// The lower bound wins if the bounds cross. Arguments are 64-bit so that a limit can be compared
// before it is narrowed to int.
int Clamp(int64_t v, int64_t lo, int64_t hi) { return static_cast<int>(std::max(lo, std::min(v, hi))); }

// Reads one bit key; sets the item's mask bit when present.
void LoadBit(PrintJob* job, const Section& s, UINT key, uint8_t* mask) {
  const BitItem* b = FindBit(key);
  int v = 0;
  // An unknown or missing key leaves both the job's setting and the mask as they were.
  if (!b || !ReadInt(s, b->item, key, &v)) return;
  // For an inverted row such as key 12735, a stored 1 gives false and clears the bit, and a stored
  // 0 sets it.
  bool on = (v != 0) != b->inverted;
  uint32_t& word = WordOf(job, b->word);
  // Item 23 needs a follow-up once the job's resources are done. The hook runs after the word has
  // changed, so it sees the new setting, and it is skipped when the value stays the same.
  if (b->item == 23 && on != ((word & b->bit) != 0)) {
    word = on ? word | b->bit : word & ~b->bit;
    if ((job->layoutOptions & PJ_LAY_RESOURCESDONE) && g_hooks.sepUpdatePrintFlags) g_hooks.sepUpdatePrintFlags(job);
  } else {
    word = on ? word | b->bit : word & ~b->bit;
  }
  BitSetSet(mask, b->item, true);
}

void LoadBits(PrintJob* job, const Section& s, std::initializer_list<UINT> keys, uint8_t* mask) {
  for (UINT k : keys) LoadBit(job, s, k, mask);
}

// A length from 0 to the printer's physical width.
int LengthLimit(const PrintJob* job) { return std::max(0, job->physicalWidth); }

// The largest percentage the layout page lets a scale take for the side.
int ScaleLimit(int side) {
  // An empty side counts as 1, which avoids a division by zero.
  int64_t d = side > 0 ? side : 1;
  // The limit already includes the factor 100 for percent: a side of 2,100,000 units allows 21771
  // percent. Small sides give more than an int holds, hence the cut on return.
  int64_t m = kScaledLimit / d;
  if (m < 1) m = 100;
  return static_cast<int>(std::min<int64_t>(m, 0x7FFFFFFF));
}

void ApplyJobInfo(PrintJob* job, const Section& s, uint8_t* mask) {
  uint32_t* flags = g_hooks.jobInfoFlags ? g_hooks.jobInfoFlags(job) : nullptr;
  // Keys 12720 to 12725 are bits 0-5 and belong to item 1; 12726 and 12727 are bits 6 and 7 of
  // item 2. PrintStyleSave uses the same split.
  for (int i = 0; i < 8; ++i) {
    int v = 0;
    if (!ReadInt(s, i < 6 ? 1 : 2, static_cast<UINT>(12720 + i), &v)) continue;
    BitSetSet(mask, i < 6 ? 1 : 2, true);
    // The mask bit is set even without the hook, so the item stays part of the style although its
    // value has nowhere to go.
    if (flags) *flags = v ? *flags | (1u << i) : *flags & ~(1u << i);
  }
}

}  // namespace

// Bit n lies in byte n / 8, counted from the lowest bit: item 19 is bit 3 of byte 2. Only negative
// numbers are refused, so the caller keeps n within the array.
void BitSetSet(uint8_t* bytes, int n, bool value) {
  if (!bytes || n < 0) return;
  uint8_t bit = static_cast<uint8_t>(1u << (n % 8));
  bytes[n / 8] = value ? static_cast<uint8_t>(bytes[n / 8] | bit) : static_cast<uint8_t>(bytes[n / 8] & ~bit);
}

bool BitSetTest(const uint8_t* bytes, int n) { return bytes && n >= 0 && (bytes[n / 8] >> (n % 8)) & 1; }

// Selects every item except four, among them the layout name (19) and the fountain steps (31).
void PrintStyleDefaultMask(uint8_t mask[10]) {
  std::memset(mask, 0, 10);
  for (int i = 0; i < kPrintStyleItems; ++i)
    if (i != 19 && i != 23 && i != 31 && i != 48) BitSetSet(mask, i, true);
}

// The hooks are copied, so the caller's structure need not outlive the call; null clears them all.
void PrintStyleSetHooks(const PrintStyleHooks* hooks) { g_hooks = hooks ? *hooks : PrintStyleHooks{}; }
const PrintStyleHooks& PrintStyleGetHooks() { return g_hooks; }

void PrintStyleSectionName(const char* name, char* out, int size) {
  if (!out || size < 1) return;
  std::snprintf(out, static_cast<size_t>(size), "%s%s", RtLoadString(kTxtStylePrefix), name ? name : "");
}

bool PrintStyleEnumerate(PrintJob*, void* context, void (*function)(void*, const char*)) {
  std::string prefix = RtLoadString(kTxtStylePrefix);
  return PrnIniSectionsWithPrefix(PmGetIniPath(), prefix.c_str(), context, function) != 0;
}

std::vector<std::string> PrintStyleNames(PrintJob* job) {
  std::vector<std::string> names;
  PrintStyleEnumerate(job, &names,
                      [](void* c, const char* n) { static_cast<std::vector<std::string>*>(c)->push_back(n); });
  return names;
}

bool PrintStyleExists(PrintJob* job, const char* name) {
  if (!name) return false;
  for (const std::string& n : PrintStyleNames(job))
    if (strcasecmp(n.c_str(), name) == 0) return true;
  return false;
}

// Tries the built-in names first, by exact spelling, then the custom layouts through the hook. The
// name is stored only after a match, cut to 30 characters, and an unknown name returns false with
// kind and name unchanged.
bool PrintStyleSetLayoutByName(PrintJob* job, const char* name) {
  if (!job || !name || !*name) return false;
  char* field = job->textArea[PJ_TEXT_LAYOUTNAME];
  for (int i = 0; i < 8; ++i) {
    LPCSTR builtin = RtLoadString(static_cast<UINT>(kFirstLayoutName + i));
    if (*builtin && std::strcmp(builtin, name) == 0) {
      job->layoutKind = kBuiltinKinds[i];
      std::snprintf(field, 31, "%s", name);
      return true;
    }
  }
  if (g_hooks.customLayoutLoad && g_hooks.customLayoutLoad(job, name)) {
    // One kind serves for all custom layouts; the stored name tells them apart.
    job->layoutKind = 4096;
    std::snprintf(field, 31, "%s", name);
    return true;
  }
  return false;
}

// The default grid's name is a reserved word that resets the grid; any other name must be a named
// layout, or the job keeps its old grid name.
bool PrintStyleSetSignatureByName(PrintJob* job, const char* name) {
  if (!job || !name || !*name) return false;
  LPCSTR reset = RtLoadString(kDefaultGridText);
  if (*reset && std::strcmp(reset, name) == 0) {
    if (g_hooks.defaultGrid) g_hooks.defaultGrid(job);
  } else if (!NamedLayoutApply(job, name)) {
    return false;
  }
  std::snprintf(job->textArea[PJ_TEXT_GRIDNAME], 31, "%s", name);
  return true;
}

// Applies the keys present in the section and leaves the job's other settings alone. The mask is
// collected in a local array and reaches the job only at the end.
bool PrintStyleLoad(PrintJob* job, const char* name) {
  if (!job || !PrintStyleExists(job, name)) return false;
  // The section's own spelling of the name is looked up without regard to
  // case, as the profile calls do.
  Section s = MakeSection(name);
  uint8_t mask[10] = {};
  char text[31];
  if (PmIniHasKey(s.file.c_str(), s.name, 12691, text, sizeof text)) {
    // The item counts as held as soon as its key exists, even if no layout of that name can be
    // found.
    BitSetSet(mask, 19, true);
    PrintStyleSetLayoutByName(job, text);
  }
  if (PmIniHasKey(s.file.c_str(), s.name, 12692, text, sizeof text)) {
    BitSetSet(mask, 20, true);
    PrintStyleSetSignatureByName(job, text);
  }
  int v = 0;
  if (ReadInt(s, 18, 12733, &v)) {
    job->bleedClipping = v ? 1 : 0;
    BitSetSet(mask, 18, true);
  }
  if (ReadInt(s, 18, 12734, &v)) {
    // Shares item 18 with the clipping key above; either one alone marks the item as held.
    job->bleedWidth = Clamp(v, 0, LengthLimit(job));
    BitSetSet(mask, 18, true);
  }
  LoadBits(job, s, {12695, 12696, 12697, 12698}, mask);
  ApplyJobInfo(job, s, mask);
  LoadBits(job, s, {12699, 12754, 12700, 12701, 12702, 12703, 12704, 12705, 12706, 12707}, mask);
  if (ReadInt(s, 7, 12708, &v)) {
    job->outerEdgeMarks = v ? 1 : 0;
    BitSetSet(mask, 7, true);
  }

  // Placement: keep, fit and centre, then the scales.
  unsigned present = 0;
  // The flags gathered here and for the scales below tell the pageEntriesApply hook which
  // placement settings the style brought.
  const struct {
    UINT key;
    int item;
    unsigned flag;
  } placement[] = {{12713, 15, 0x40}, {12712, 14, 0x20}, {12711, 13, 0x10}};
  for (const auto& p : placement) {
    LoadBit(job, s, p.key, mask);
    if (BitSetTest(mask, p.item)) present |= p.flag;
  }
  int sx = 0, sy = 0;
  bool hasX = ReadInt(s, 11, 12709, &sx), hasY = ReadInt(s, 12, 12710, &sy);
  // Absolute values, because the page rectangle may run in either direction.
  int width = std::abs(job->pageRect.right - job->pageRect.left);
  int height = std::abs(job->pageRect.top - job->pageRect.bottom);
  if (hasX) sx = Clamp(sx, 1, ScaleLimit(width));
  if (hasY) sy = Clamp(sy, 1, ScaleLimit(height));
  // With proportional scaling a single stored scale serves both directions, cut to the other
  // side's own limit. If both are stored, each is kept as read.
  if (job->layoutOptions & PJ_LAY_PROPORTIONAL) {
    if (hasX && !hasY) {
      sy = Clamp(sx, 1, ScaleLimit(height));
      hasY = true;
    } else if (hasY && !hasX) {
      sx = Clamp(sy, 1, ScaleLimit(width));
      hasX = true;
    }
  }
  if (hasX) {
    job->scaleX = sx;
    BitSetSet(mask, 11, true);
    present |= 0x4;
  }
  if (hasY) {
    job->scaleY = sy;
    BitSetSet(mask, 12, true);
    present |= 0x8;
  }
  // Existing page entries are updated in one call after all placement values are known; without
  // them only the job's own scales change.
  if (present && job->pageEntries && job->pageList && g_hooks.pageEntriesApply)
    g_hooks.pageEntriesApply(job, present, job->scaleX, job->scaleY);

  LoadBit(job, s, 12714, mask);
  if (ReadInt(s, 17, 12693, &v)) {
    job->tileOverlap = Clamp(v, 0, LengthLimit(job));
    BitSetSet(mask, 17, true);
  }
  LoadBits(job, s, {12715, 12716}, mask);
  if (ReadInt(s, 27, 12717, &v)) {
    job->maxSpreadWidth = Clamp(v, 0, kMaxSpreadWidth);
    BitSetSet(mask, 27, true);
  }
  if (ReadInt(s, 28, 12718, &v)) {
    job->spreadTextLimit = Clamp(v, 0, kMaxSpreadText);
    BitSetSet(mask, 28, true);
  }
  if (ReadInt(s, 31, 12719, &v)) {
    // A stored 500 stays 500 on a PostScript device and becomes 250 on others.
    job->fountainSteps = Clamp(v, 2, (job->deviceFlags & PJ_DEV_POSTSCRIPT) ? 2000 : 250);
    BitSetSet(mask, 31, true);
  }
  LoadBits(job, s, {12735, 12736, 12737, 12738, 12739, 12740, 12741}, mask);
  if (ReadInt(s, 38, 12742, &v)) {
    job->pathPointLimit = Clamp(v, 20, 20000);
    BitSetSet(mask, 38, true);
  }
  if (ReadInt(s, 39, 12743, &v)) {
    job->flatness = Clamp(v, 20, 10000);
    BitSetSet(mask, 39, true);
  }
  LoadBits(job, s, {12744, 12745, 12746, 12747, 12748, 12749, 12750, 12751, 12752, 12753}, mask);

  // Replaces the old mask as a whole, so items held by the previous style but absent here are no
  // longer held.
  std::memcpy(job->style.mask, mask, sizeof mask);
  std::snprintf(job->style.name, sizeof job->style.name, "%s", name);
  job->styleChanged = 0;
  return true;
}

// Refuses an empty mask, drops the old section, then writes the held items in ascending order
// until one that counts fails.
bool PrintStyleSave(PrintJob* job, const char* name) {
  if (!job || !name) return false;
  // A style that keeps nothing would have no section and so not exist.
  bool any = false;
  for (int item = 0; item < kPrintStyleItems; ++item) any = any || BitSetTest(job->style.mask, item);
  if (!any) return false;
  Section s = MakeSection(name);
  // The old section goes first; otherwise keys of items no longer held would stay behind and be
  // picked up by the next load.
  if (PrintStyleExists(job, name) && !WritePrivateProfileStringA(s.name, nullptr, nullptr, s.file.c_str()))
    return false;
  const uint8_t* m = job->style.mask;
  bool ok = true;
  // Only a failure on items up to 10, 18 to 24, 29 or 30 ends the saving. A failed write of item
  // 41, for example, is passed over.
  auto checked = [&](int item, bool written) {
    bool early = item <= 10 || (item >= 18 && item <= 24) || item == 29 || item == 30;
    if (early && !written) ok = false;
  };
  for (int item = 0; item < kPrintStyleItems && ok; ++item) {
    if (!BitSetTest(m, item)) continue;
    switch (item) {
      case 1:
      case 2: {
        uint32_t* flags = g_hooks.jobInfoFlags ? g_hooks.jobInfoFlags(job) : nullptr;
        // Without the job information the defaults of a prepared job are
        // stored: bits 0-5 and 7 set, bit 6 clear.
        uint32_t f = flags ? *flags : 0xBFu;
        int first = item == 1 ? 0 : 6, last = item == 1 ? 6 : 8;
        for (int i = first; i < last; ++i) checked(item, PutInt(s, static_cast<UINT>(12720 + i), (f >> i) & 1));
        break;
      }
      case 7: checked(item, PutInt(s, 12708, job->outerEdgeMarks)); break;
      case 11: PutInt(s, 12709, job->scaleX); break;
      case 12: PutInt(s, 12710, job->scaleY); break;
      case 17: PutInt(s, 12693, job->tileOverlap); break;
      case 18:
        checked(item, PutInt(s, 12733, job->bleedClipping));
        checked(item, PutInt(s, 12734, job->bleedWidth));
        break;
      case 19: checked(item, PutText(s, 12691, job->textArea[PJ_TEXT_LAYOUTNAME])); break;
      case 20: checked(item, PutText(s, 12692, job->textArea[PJ_TEXT_GRIDNAME])); break;
      case 27: PutInt(s, 12717, job->maxSpreadWidth); break;
      case 28: PutInt(s, 12718, job->spreadTextLimit); break;
      case 31: PutInt(s, 12719, job->fountainSteps); break;
      case 38: PutInt(s, 12742, job->pathPointLimit); break;
      case 39: PutInt(s, 12743, job->flatness); break;
      default:
        // No early exit after a match, because item 36 writes two keys.
        for (const BitItem& b : kBits) {
          if (b.item != item) continue;
          bool on = (WordOf(job, b.word) & b.bit) != 0;
          // The reverse of the test in LoadBit: a clear bit in an inverted row is stored as 1.
          checked(item, PutInt(s, b.key, on != b.inverted ? 1 : 0));
        }
        break;
    }
  }
  if (!ok) return false;
  // Compares addresses, not text: a caller may pass the job's own name field, and snprintf must
  // not copy a buffer onto itself.
  if (job->style.name != name) std::snprintf(job->style.name, sizeof job->style.name, "%s", name);
  job->styleChanged = 0;
  return true;
}

bool PrintStyleRemove(PrintJob* job, const char* name) {
  if (!job || !PrintStyleExists(job, name)) return false;
  Section s = MakeSection(name);
  // A null key deletes the whole section. Success is judged by looking for the style again, not by
  // this call's result.
  WritePrivateProfileStringA(s.name, nullptr, nullptr, s.file.c_str());
  return !PrintStyleExists(job, name);
}

// Reloads the job's named style, or one named after the job's title, and creates it when it cannot
// be loaded. The answer is true in every case, even if the saving fails.
bool PrintStyleEnsureCurrent(PrintJob* job) {
  if (!job) return true;
  char name[sizeof job->style.name];
  if (job->style.name[0]) {
    // Reloading now would overwrite settings changed since the style was loaded.
    if (job->styleChanged) return true;
    // Copied out because PrintStyleLoad writes the same field it would otherwise be reading from.
    std::snprintf(name, sizeof name, "%s", job->style.name);
  } else {
    RtFormatChecked(name, sizeof name, RtLoadString(kTxtDefaultStyle), "%s", "s", job->title);
  }
  if (PrintStyleLoad(job, name)) return true;
  // The job's present settings become the new style, limited to the default items.
  PrintStyleDefaultMask(job->style.mask);
  PrintStyleSave(job, name);
  return true;
}

bool PrintStyleNameValid(PrintJob* job, const char* name, HWND owner, bool warn) {
  bool valid = PmIniSectionNameValid(name) && std::strlen(name) <= static_cast<size_t>(kPrintStyleNameMax);
  if (!valid && warn)
    MessageBoxA(owner, RtLoadString(kTxtInvalidName), job ? job->title : "", MB_OK | MB_ICONEXCLAMATION);
  return valid;
}

bool PrintStyleHoldsItem(const PrintJob* job, int item) {
  return job && item >= 0 && item < kPrintStyleItems && BitSetTest(job->style.mask, item);
}

// True only for the first change to an item the style holds; changes to other items do not mark
// the style as changed.
bool PrintStyleNoteItem(PrintJob* job, int item) {
  if (!PrintStyleHoldsItem(job, item) || job->styleChanged) return false;
  job->styleChanged = 1;
  return true;
}

// An installed hook replaces the plain marking, so it has to call PrintStyleNoteItem itself if the
// mark is wanted.
void PrintStyleNoteSetting(PrintJob* job, HWND sheet, int item) {
  if (g_hooks.noteChange)
    g_hooks.noteChange(job, sheet, item);
  else
    PrintStyleNoteItem(job, item);
}
