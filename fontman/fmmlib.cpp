// The font-matching library: its context, font lists, settings, and the
// mapping of wanted faces onto installed ones.
#include "fontman/fmmlib.h"

#include <cstdarg>
#include <cstring>
#include <string>

#include "fontman/fmmlist.h"
#include "platform/base/byteorder.h"
#include "platform/gdi/wingdi.h"
#include "platform/kernel/sysinfo.h"
#include "platform/user/winuser.h"
#include "suite/runtime/rtstring.h"

// One open library. It owns the substitution file and the matcher; the three lists are lent to it
// by FmmMapFonts while the report dialog runs and are null otherwise.
struct FmmContext {
  FmmSubstFile* file = nullptr;
  uint16_t flags = 0;
  uint16_t detail = 0;
  FmmRecordList* result = nullptr;  // the lists of the report dialog
  FmmRecordList* available = nullptr;
  FmmRecordList* wanted = nullptr;
  FmmMatcher matcher{};
  uint16_t order[1024] = {};
};

namespace {

constexpr UINT kTxtSystemSuffix = 27921, kTxtKeepClear = 27922, kTxtKeepSet = 27923, kTxtWindowsFile = 27907;
constexpr uint16_t kFontSegment = 512;

// The face taken when nothing else fits. There is one instance for the whole program, so every
// context shares it.
struct SystemFace {
  char name[64] = {};
  char display[96] = {};
  PanoseNumber panose = FmmNoFitPanose();
  char keepClear[16] = {};
  char keepSet[16] = {};
};

SystemFace& Sys() {
  static SystemFace s;
  return s;
}


// Returns an empty list of font records, or null when it cannot be set up. Release it with
// FreeFontList, which frees the records before the list itself.
FmmRecordList* NewFontList(int initial) {
  auto* l = new FmmRecordList;
  if (FmmRlInit(l, kFmmListKindFont, kFmmFontEntrySize, initial, kFontSegment) == 0) {
    delete l;
    return nullptr;
  }
  return l;
}

void FreeFontList(FmmRecordList* l) {
  if (!l) return;
  FmmRlFree(l);
  delete l;
}

// Writes the fixed record: name at 0, digits at 64, user value at 74, flags at 78, score at 82,
// substitute's user value at 84 and kind at 88. Decode mirrors it, while EntryPanose and FindName
// read offsets 64 and 0 directly, so a new layout must change all four.
void Encode(const FmmFontEntry& e, BYTE* p) {
  std::memset(p, 0, kFmmFontEntrySize);
  std::memcpy(p, e.name, 64);
  p[63] = 0;
  std::memcpy(p + 64, e.panose.digit, 10);
  StoreLE32(p + 74, e.user);
  StoreLE32(p + 78, e.flags);
  StoreLE16(p + 82, e.score);
  StoreLE32(p + 84, uint32_t(e.substUser));
  StoreLE16(p + 88, e.kind);
}

void Decode(const BYTE* p, FmmFontEntry* e) {
  std::memcpy(e->name, p, 64);
  e->name[63] = 0;
  std::memcpy(e->panose.digit, p + 64, 10);
  e->user = LoadLE32(p + 74);
  e->flags = LoadLE32(p + 78);
  e->score = LoadLE16(p + 82);
  e->substUser = int32_t(LoadLE32(p + 84));
  e->kind = LoadLE16(p + 88);
}

// Copies at most 63 characters and fills the rest of the 64 bytes with zeros; null becomes an
// empty name.
void CopyName(char* dst, const char* src) {
  std::strncpy(dst, src ? src : "", 63);
  dst[63] = 0;
}

// Handed to the matcher as the way to read an entry's digits. The result sits in one buffer per
// thread, which the next call overwrites.
const PanoseNumber* EntryPanose(const void* list, int i) {
  static thread_local PanoseNumber p;
  const BYTE* e = FmmRlItem(static_cast<const FmmRecordList*>(list), i);
  if (!e) return nullptr;
  std::memcpy(p.digit, e + 64, 10);
  return &p;
}

// The first entry of a list named exactly `name`; -1 when none.
int FindName(const FmmRecordList* l, const char* name, int count) {
  for (int i = 0; i < count; ++i) {
    const BYTE* e = FmmRlItem(l, i);
    if (e && std::strncmp(reinterpret_cast<const char*>(e), name, 64) == 0) return i;
  }
  return -1;
}

}  // namespace

// An index without a record gives a default entry rather than an error.
void FmmGetEntry(const FmmRecordList* list, int n, FmmFontEntry* out) {
  const BYTE* p = FmmRlItem(list, n);
  if (p)
    Decode(p, out);
  else
    *out = FmmFontEntry{};
}

bool FmmPutEntry(FmmRecordList* list, int n, const FmmFontEntry& e) {
  BYTE buf[kFmmFontEntrySize];
  Encode(e, buf);
  return FmmRlReplace(list, n, buf);
}

void FmmNoFitPanose(PanoseNumber* out) {
  if (out) *out = FmmNoFitPanose();
}

const char* FmmGetVersion() { return "2.4.008"; }

// Sets the fallback face with its display name and digits. The digits come from the
// classification, so FmmOpen calls this after FmmClassOpen.
void FmmSetSystemFace(const char* face) {
  SystemFace& s = Sys();
  CopyName(s.name, face);
  std::snprintf(s.display, sizeof s.display, "%s%s", s.name, RtLoadString(kTxtSystemSuffix));
  FmmLookupPanose(s.name, 0, -1, &s.panose);
}

const char* FmmSystemFaceName() { return Sys().name; }
const char* FmmSystemFaceDisplay() { return Sys().display; }

// Opens the classification, then the substitution file, then the matcher. On failure the output is
// null and what was opened is released again; on success the caller must end with FmmClose.
uint16_t FmmOpen(FmmContext** out, const char* path, uint16_t flags) {
  if (!out) return kFmmErrNoTable;
  *out = nullptr;
  auto* c = new FmmContext;
  if (FmmClassOpen(nullptr) != kFmmOk) {
    delete c;
    return kFmmErrNoTable;
  }
  std::string filePath;
  if (path) {
    filePath = path;
  } else {
    char dir[MAX_PATH] = {};
    GetWindowsDirectoryA(dir, sizeof dir);
    filePath = std::string(dir) + "/" + RtLoadString(kTxtWindowsFile);
  }
  // A file that cannot be read is replaced by a new set of substitutions under the same path.
  c->file = FmmSfRead(filePath.c_str());
  if (!c->file) c->file = FmmSfCreate(filePath.c_str());
  if (!c->file || FmmMapperInit(&c->matcher, sizeof c->matcher) != kFmmMatcherSize) {
    FmmClassClose();
    FmmSfFree(c->file);
    delete c;
    return kFmmErrNoTable;
  }
  // Clears any mark left by reading or creating the file; FmmSetSettings sets it again.
  c->file->settingsChanged = 0;
  c->flags = flags;
  LOGFONTA lf{};
  // The face of the stock ANSI variable font becomes the fallback. If it cannot be read, the
  // earlier one stays.
  HGDIOBJ stock = GetStockObject(ANSI_VAR_FONT);
  if (stock && GetObjectA(stock, sizeof lf, &lf)) FmmSetSystemFace(lf.lfFaceName);
  RtLoadResourceText(kTxtKeepClear, Sys().keepClear, sizeof Sys().keepClear);
  RtLoadResourceText(kTxtKeepSet, Sys().keepSet, sizeof Sys().keepSet);
  *out = c;
  return kFmmOk;
}

// Mode 16 saves the file, mode 17 saves it when it has changed, and other modes discard changes.
// The context is freed even when saving fails, so kFmmErrWrite reports a loss and the call cannot
// be repeated. The classification database is shared, so closing one context closes it for any
// other.
uint16_t FmmClose(FmmContext* c, int mode) {
  if (!c) return kFmmErrNoTable;
  uint16_t status = kFmmOk;
  if (c->file && (mode == 16 || (mode == 17 && FmmSfChanged(c->file)))) {
    if (FmmSfSave(c->file) != kFmmOk) status = kFmmErrWrite;
  }
  FmmMapperClose(&c->matcher);
  FmmSfFree(c->file);
  delete c;
  FmmClassClose();
  return status;
}

FmmSubstFile* FmmContextFile(FmmContext* c) { return c ? c->file : nullptr; }
FmmMatcher* FmmContextMatcher(FmmContext* c) { return c ? &c->matcher : nullptr; }
uint16_t* FmmContextDetail(FmmContext* c) { return c ? &c->detail : nullptr; }

// Adds one entry described by pairs of tag and pointer, ended by kFmmTagEnd; numbers are passed by
// address too. A null list is created on first use. A bad tag, or no tags, frees the whole list
// with its earlier entries and nulls the caller's pointer.
uint16_t FmmListAdd(FmmContext* c, FmmRecordList** list, ...) {
  if (!c || !list) return kFmmErrNoTable;
  auto drop = [&](uint16_t status) {
    FreeFontList(*list);
    *list = nullptr;
    return status;
  };
  FmmFontEntry e{};
  bool havePanose = false;
  int tags = 0;
  va_list ap;
  va_start(ap, list);
  for (;;) {
    int tag = va_arg(ap, int);
    if (tag == kFmmTagEnd) break;
    // Taken before the tag is looked at, so each tag but the end tag needs a value, if only null.
    const void* value = va_arg(ap, const void*);
    ++tags;
    switch (tag) {
      case kFmmTagName:
        CopyName(e.name, static_cast<const char*>(value));
        break;
      case kFmmTagPanose:
        if (value) {
          std::memcpy(e.panose.digit, value, 10);
          havePanose = true;
        }
        break;
      case kFmmTagUser:
        if (value) e.user = *static_cast<const uint32_t*>(value);
        break;
      default:
        va_end(ap);
        return drop(kFmmErrBadTag);
    }
  }
  va_end(ap);
  if (tags == 0) return drop(kFmmErrNoTags);
  if (!*list) {
    *list = NewFontList(2);
    if (!*list) return kFmmErrNoMemory;
  }
  // Without digits from the caller the name alone decides, with any weight and slant.
  if (!havePanose) FmmLookupPanose(e.name, 0, -1, &e.panose);
  e.flags = kFmmKeep;
  BYTE buf[kFmmFontEntrySize];
  Encode(e, buf);
  uint16_t detail = 0;
  if (FmmRlAppend(*list, buf, &detail) < 0) {
    // When the very first entry does not fit, the cause cannot be a full list, so it is reported
    // as lack of memory.
    if (FmmRlCount(*list) == 0) return drop(kFmmErrNoMemory);
    return kFmmOk;  // a full list drops the entry
  }
  return kFmmOk;
}

// Fills the requested fields and returns the next index, or -1 after the last: with three entries,
// index 0 returns 1 and index 2 returns -1 with its fields filled. A bad index or tag also gives
// -1, so loop by the return value only from a valid index.
int FmmListGet(FmmContext* c, FmmRecordList* list, int index, ...) {
  if (!c || !list) return kFmmErrNoTable;
  int count = FmmRlCount(list);
  if (index < 0 || index >= count) return -1;
  FmmFontEntry e;
  FmmGetEntry(list, index, &e);
  va_list ap;
  va_start(ap, index);
  for (;;) {
    int tag = va_arg(ap, int);
    if (tag == kFmmTagEnd) break;
    void* out = va_arg(ap, void*);
    if (!out) continue;
    switch (tag) {
      // The receiving buffer must hold up to 64 bytes.
      case kFmmTagName: std::memcpy(out, e.name, std::strlen(e.name) + 1); break;
      case kFmmTagPanose: std::memcpy(out, e.panose.digit, 10); break;
      case kFmmTagUser: *static_cast<uint32_t*>(out) = e.user; break;
      case kFmmTagKeep: *static_cast<BYTE*>(out) = BYTE(e.flags & kFmmKeep); break;
      case kFmmTagScore: *static_cast<uint16_t*>(out) = e.score; break;
      case kFmmTagKind: *static_cast<uint16_t*>(out) = e.kind; break;
      case kFmmTagSubstUser: *static_cast<int32_t*>(out) = e.substUser; break;
      default:
        va_end(ap);
        return -1;
    }
  }
  va_end(ap);
  return index + 1 < count ? index + 1 : -1;
}

// The caller's pointer is not cleared and must not be used afterwards.
uint16_t FmmListFree(FmmContext* c, FmmRecordList* list) {
  if (!c || !list) return kFmmErrNoTable;
  FreeFontList(list);
  return kFmmOk;
}

int FmmListCountEntries(const FmmRecordList* list) { return list ? FmmRlCount(list) : 0; }

int FmmIsEnabled(FmmContext* c) { return c && c->file ? int(c->file->settings.enabled) : 0; }

// Stores each setting asked for. An unknown tag stops with kFmmErrBadTag, but values before it
// have been stored; a known tag with a null output is skipped.
uint16_t FmmGetSettings(FmmContext* c, ...) {
  if (!c) return kFmmErrNoTable;
  if (!c->file) return kFmmErrNoLock;
  va_list ap;
  va_start(ap, c);
  int tags = 0;
  uint16_t status = kFmmOk;
  for (;;) {
    int tag = va_arg(ap, int);
    if (tag == kFmmTagEnd) break;
    void* out = va_arg(ap, void*);
    ++tags;
    if (tag == kFmmTagDefaultFace && out) {
      std::strcpy(static_cast<char*>(out), c->file->settings.defaultFace);
    } else if (tag == kFmmTagThreshold && out) {
      *static_cast<uint16_t*>(out) = c->file->settings.threshold;
    } else if (tag == kFmmTagReport && out) {
      *static_cast<uint32_t*>(out) = c->file->settings.report;
    } else if (tag != kFmmTagDefaultFace && tag != kFmmTagThreshold && tag != kFmmTagReport) {
      status = kFmmErrBadTag;
      break;
    }
  }
  va_end(ap);
  return tags == 0 && status == kFmmOk ? kFmmErrNoTags : status;
}

// Takes the same tags as FmmGetSettings. Settings ahead of an unknown tag stay changed, as nothing
// is rolled back.
uint16_t FmmSetSettings(FmmContext* c, ...) {
  if (!c) return kFmmErrNoTable;
  if (!c->file) return kFmmErrNoLock;
  va_list ap;
  va_start(ap, c);
  int tags = 0;
  uint16_t status = kFmmOk;
  for (;;) {
    int tag = va_arg(ap, int);
    if (tag == kFmmTagEnd) break;
    const void* in = va_arg(ap, const void*);
    ++tags;
    if (tag == kFmmTagDefaultFace && in) {
      FmmSfSetDefaultFace(c->file, static_cast<const char*>(in));
    } else if (tag == kFmmTagThreshold && in) {
      FmmSfSetThreshold(c->file, *static_cast<const uint16_t*>(in));
    } else if (tag == kFmmTagReport && in) {
      c->file->settings.report = *static_cast<const uint32_t*>(in);
    } else if (tag != kFmmTagDefaultFace && tag != kFmmTagThreshold && tag != kFmmTagReport) {
      status = kFmmErrBadTag;
      break;
    }
    c->file->settingsChanged = 1;
  }
  va_end(ap);
  return tags == 0 && status == kFmmOk ? kFmmErrNoTags : status;
}

// Returns the size of a classification, 10, and with a null output does nothing else. A failed
// lookup shows only in the digits, which are then all 1.
int FmmGetFacePanose(FmmContext* c, int selector, const char* face, PanoseNumber* out) {
  if (!c || selector != 2) return 0;
  if (!out) return 10;
  if (!face)
    *out = FmmNoFitPanose();
  else
    FmmLookupPanose(face, 0, -1, out);
  return 10;
}


// Finds an available face for each wanted one: by exact name, by substitution, by closest digits,
// then by the default and the system face. Result n belongs to wanted entry n. The caller owns the
// returned list and keeps the other two, but names in the wanted list may have been replaced by
// aliases. Null means nothing to match, failure or a dialog not ended with OK.
FmmRecordList* FmmMapFonts(FmmContext* c, FmmRecordList* available, FmmRecordList* wanted, HWND parent,
                           int aliasDirection, int reportMode, int* cancelled) {
  if (cancelled) *cancelled = 0;
  if (!c || !c->file || !available || !wanted) return nullptr;
  int haveCount = FmmRlCount(available), wantCount = FmmRlCount(wanted);
  if (haveCount < 1 || wantCount < 1) return nullptr;
  FmmRecordList* result = NewFontList(wantCount);
  if (!result) return nullptr;
  FmmSubstFile* file = c->file;
  // Direction 0 replaces an alias's second name by its first, direction 1 the reverse, and other
  // values skip this step. One replacement is made per wanted face, so aliases do not chain.
  if (aliasDirection == 0 || aliasDirection == 1) {
    for (int i = 0; i < wantCount; ++i) {
      BYTE* w = FmmRlItem(wanted, i);
      for (int a = 0, n = FmmSfAliasCount(file); w && a < n; ++a) {
        const FmmAlias* al = FmmSfAlias(file, a);
        const char* from = aliasDirection == 0 ? al->second : al->first;
        const char* to = aliasDirection == 0 ? al->first : al->second;
        if (std::strncmp(reinterpret_cast<char*>(w), from, 64) == 0) {
          std::memset(w, 0, 64);
          CopyName(reinterpret_cast<char*>(w), to);
          wanted->changed = 1;
          break;
        }
      }
    }
  }
  FmmSetThreshold(&c->matcher, file->settings.threshold);
  FmmSetUseDefault(&c->matcher, false);
  for (int i = 0; i < wantCount; ++i) {
    FmmFontEntry want, r{}, chosen;
    FmmGetEntry(wanted, i, &want);
    r.flags = kFmmKeep;
    r.user = want.user;
    // Takes over an available face. The result's user value stays that of the wanted entry and
    // substUser gets that of the available one, which lets the caller link the two.
    auto take = [&](int n, uint16_t kind) {
      FmmGetEntry(available, n, &chosen);
      std::memcpy(r.name, chosen.name, 64);
      r.panose = chosen.panose;
      r.substUser = int32_t(chosen.user);
      r.kind = kind;
    };
    int n = FindName(available, want.name, haveCount);
    // A substitution is looked up only when the wanted name itself is not available, and it counts
    // only if its target is; otherwise the digits decide.
    const FmmSubstitution* s = n < 0 ? FmmSfFindSubstitution(file, want.name, nullptr) : nullptr;
    int target = s ? FindName(available, s->target, haveCount) : -1;
    if (n >= 0) {
      take(n, 1);
    } else if (target >= 0) {
      take(target, 1);
      if (s->kind == 0) r.flags |= kFmmDefaultFace;
      if (s->kind == 1) r.flags |= kFmmSystemFace;
    } else {
      // The score starts at 0xFFFF, and if it still holds that after the call, no face matched.
      uint16_t index = 0, score = 0xFFFF;
      FmmBestMatches(&c->matcher, &index, &score, &want.panose, 1, available, haveCount, EntryPanose,
                     want.panose.digit[0]);
      r.score = score;
      int def = score == 0xFFFF ? FindName(available, file->settings.defaultFace, haveCount) : -1;
      if (score != 0xFFFF) {
        take(index, 2);
      } else if (def >= 0) {
        take(def, 4);
        CopyName(r.name, file->settings.defaultFace);
        // The settings keep their own digits for the default face; they replace those of the list
        // entry.
        r.panose = file->settings.defaultPanose;
        r.flags |= kFmmDefaultFace;
      } else {
        CopyName(r.name, Sys().name);
        r.panose = Sys().panose;
        r.flags |= kFmmSystemFace;
        // The system face is not taken from the available list, so there is no user value to pass
        // on.
        r.substUser = -1;
        r.kind = 1;
      }
    }
    BYTE buf[kFmmFontEntrySize];
    Encode(r, buf);
    // One missing record would break the pairing with the wanted list, so the whole result is
    // given up.
    if (FmmRlAppend(result, buf, nullptr) < 0) {
      FreeFontList(result);
      return nullptr;
    }
  }
  // Mode 0 shows the report, mode 1 leaves it to the report setting, and other modes return the
  // result without asking.
  bool show = reportMode == 0 || (reportMode == 1 && file->settings.report);
  if (!show) return result;
  c->result = result;
  c->available = available;
  c->wanted = wanted;
  int outcome = FmmReportDialog(c, result, available, wanted, parent);
  // Cleared before the result may be freed below, so the context keeps no pointer to it.
  c->result = c->available = c->wanted = nullptr;
  if (outcome == IDOK) return result;
  // Tells the user's cancel from a dialog that ended in some other way: both return null, but only
  // the cancel sets the flag.
  if (outcome == IDCANCEL && cancelled) *cancelled = 1;
  FreeFontList(result);
  return nullptr;
}


