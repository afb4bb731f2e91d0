// The preferences record and its file.
#include "scene/prefs.h"

#include <cstring>
#include <string>

#include "mac/memory.h"
#include "mac/resources.h"
#include "platform/base/byteorder.h"
#include "platform/base/winbase.h"
#include "platform/kernel/fileapi.h"
#include "platform/kernel/savefile.h"
#include "platform/user/vkeys.h"
#include "platform/user/winuser.h"
#include "scene/dochooks.h"
#include "scene/document.h"
#include "scene/rendersetup.h"

namespace {

// Null before PrefsInit and after PrefsDispose. The bytes sit behind a second pointer, so users of
// the record test both levels.
Handle gRecord = nullptr;
std::string gFileName;
// Kept apart from the name because an empty name is a valid setting: it means no file, and must
// not trigger the default lookup again.
bool gNameSet = false;

// Before start-up made the record the getters read the defaults.
uint8_t gDefaults[kPrefsSize];
bool gDefaultsMade = false;

// Everything not stored here stays zero, including the render block, which PrefsSetDefaults fills
// in afterwards.
void FillDefaults(uint8_t* p) {
  std::memset(p, 0, kPrefsSize);
  p[0] = kPrefsVersion;
  StoreLE32(p + 4, kPrefsDefaultOptions);
  StoreLE32(p + kPrefsToolboxPlace, 1);  // the Toolbox open, the others closed
  StoreLE32(p + kPrefsLayout3Variant, 1);
  StoreLE32(p + kPrefsLayout, 1);
  StoreLE32(p + kPrefsLayoutVariant, 1);
  StoreLE32(p + kPrefsUndoLevels, 4);
  StoreLE32(p + kPrefsEditA, 1);
  StoreLE32(p + kPrefsEditB, 1);
  StoreLE32(p + kPrefsEditC, 1);
}

// Getters read through this and so work without a record. Setters test the record themselves, so a
// value set before PrefsInit is dropped rather than written into the shared defaults.
const uint8_t* Bytes() {
  if (gRecord && *gRecord) return (const uint8_t*)*gRecord;
  if (!gDefaultsMade) {
    FillDefaults(gDefaults);
    gDefaultsMade = true;
  }
  return gDefaults;
}

uint32_t Options() { return LoadLE32(Bytes() + 4); }
int32_t Bit(uint32_t mask) { return (Options() & mask) ? 1 : 0; }
int32_t Word(int32_t offset) { return (int32_t)LoadLE32(Bytes() + offset); }
// Reads the low half of a 32-bit little-endian word: 4 is stored as 04 00 00 00 and comes back as
// 4.
int16_t Word16(int32_t offset) { return (int16_t)LoadLE16(Bytes() + offset); }

const std::string& FileName() {
  if (!gNameSet) {
    Str255 name;
    // The answer is a Pascal string, with its length in byte 0 and its characters from byte 1.
    TbGetDefaultFileName(3, name);
    gFileName.assign((const char*)name + 1, name[0]);
    gNameSet = true;
  }
  return gFileName;
}

// A platform error as a file status: -43 for a missing file, -36 else.
OSErr FileError() {
  const DWORD e = GetLastError();
  // Error 3 is the Windows code for a path not found, so a missing folder counts as a missing
  // file.
  if (e == ERROR_FILE_NOT_FOUND || e == 3) return -43;
  return -36;
}

// Accepts 0 to 3 and turns anything else into 1, so a stored 7 or -1 becomes 1 while 3 stays.
void FixLayoutWord(uint8_t* p, int32_t offset) {
  const int32_t v = (int32_t)LoadLE32(p + offset);
  if (v < 0 || v > 3) StoreLE32(p + offset, 1);
}

void CopyPlace(int32_t offset, uint8_t* out) {
  if (out) std::memcpy(out, Bytes() + offset, kPrefsPlaceSize);
}

// A place is a flag word followed by left, top, right and bottom. Only bit 0 of the flags changes
// here, and a null rectangle keeps the corners stored earlier.
void StorePlace(uint8_t* p, int32_t offset, int32_t open, const RECT* r) {
  uint32_t word = LoadLE32(p + offset);
  word = open ? (word | 1u) : (word & ~1u);
  StoreLE32(p + offset, word);
  if (r) {
    StoreLE32(p + offset + 4, (uint32_t)r->left);
    StoreLE32(p + offset + 8, (uint32_t)r->top);
    StoreLE32(p + offset + 12, (uint32_t)r->right);
    StoreLE32(p + offset + 16, (uint32_t)r->bottom);
  }
}

}  // namespace

void PrefsSetFileName(const char* path) {
  gFileName = path ? path : "";
  gNameSet = true;
}

// Without memory the status stays 0 and the getters go on answering from the defaults. A missing
// file is created at once, since PrefsSetDefaults also writes.
void PrefsInit(OSErr* status) {
  if (status) *status = 0;
  if (!gRecord) gRecord = TbNewHandleOrNull(kPrefsSize);
  if (!gRecord) return;  // nothing more without a record
  // PrefsReadFile leaves the record alone when it fails, so after such a failure the getters read
  // these zeros and not the defaults.
  std::memset(*gRecord, 0, kPrefsSize);
  const std::string& name = FileName();
  // All bits set is how GetFileAttributesA reports failure, normally because there is no such
  // file.
  if (name.empty() || GetFileAttributesA(name.c_str()) == 0xFFFFFFFFu) {
    PrefsSetDefaults();
    return;
  }
  PrefsReadFile(status);
}

void PrefsDispose() {
  if (gRecord) DisposeHandle(gRecord);
  gRecord = nullptr;
}

void PrefsSetDefaults() {
  if (!gRecord || !*gRecord) return;
  uint8_t* p = (uint8_t*)*gRecord;
  FillDefaults(p);
  // The render output block comes from the current document's view, or
  // from no view at all.
  ViewRenderBlock block;
  // Stays null without a document, or when its settings cannot be converted; the block is then
  // built from no view.
  RenderSetupRecord* setup = nullptr;
  if (SceneDoc doc = DocGetCurrent()) {
    setup = RenderSettingsNew();
    if (setup && !DocRenderSettingsToPrefs(doc, setup)) {
      RenderSettingsFree(setup);
      setup = nullptr;
    }
  }
  // Zeroed first so that no stray stack bytes can reach the preferences file.
  std::memset(&block, 0, sizeof block);
  RenderSettingsFromView(setup, &block);
  RsWriteRenderBlock(&block, p + kPrefsRenderBlock);
  RenderSettingsFree(setup);
  PrefsWriteFile();
}

void PrefsReadFile(OSErr* status) {
  if (status) *status = 0;
  if (!gRecord || !*gRecord) return;
  const std::string& name = FileName();
  HANDLE f = CreateFileA(name.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  if (f == INVALID_HANDLE_VALUE) {
    if (status) *status = FileError();
    return;
  }
  // The record is read into a buffer first so that a failed read leaves the
  // record as it was.
  uint8_t buffer[kPrefsSize];
  DWORD got = 0;
  DWORD total = 0;
  BOOL ok = TRUE;
  // A read may deliver less than was asked for, so the loop goes on from the bytes already in.
  // Success with 0 bytes means the end of the file, which leaves ok set and is told apart from an
  // error below.
  while (total < (DWORD)kPrefsSize) {
    ok = ReadFile(f, buffer + total, (DWORD)kPrefsSize - total, &got, nullptr);
    if (!ok || got == 0) break;
    total += got;
  }
  CloseHandle(f);
  // After a read error the file is kept; only one that was read to its end and found short is
  // deleted.
  if (!ok) {
    if (status) *status = -36;
    return;
  }
  if (total < (DWORD)kPrefsSize) {
    // A file that ends early is replaced by the defaults.
    DeleteFileA(name.c_str());
    // This writes a fresh file under the same name. The status stays 0, so the caller is not told
    // of the replacement.
    PrefsSetDefaults();
    return;
  }
  uint32_t options = LoadLE32(buffer + 4);
  // The upgrades add up by the age of the file. A version 2 record with options 0x21 skips the
  // first step, gains 0x100000, then loses bit 0 (reopening the tool windows), giving 0x100020.
  if (buffer[0] < 2) options |= 0x40000;
  if (buffer[0] < 3) options |= 0x100000;
  if (buffer[0] < 4) options &= ~1u;
  StoreLE32(buffer + 4, options);
  // Without the new version number a saved record would be upgraded again on the next load,
  // overriding options changed since.
  buffer[0] = kPrefsVersion;
  FixLayoutWord(buffer, kPrefsLayout);
  FixLayoutWord(buffer, kPrefsLayoutVariant);
  FixLayoutWord(buffer, kPrefsLayout3Variant);
  std::memcpy(*gRecord, buffer, kPrefsSize);
}

// A new file is written beside the old one and renamed over it, so that a
// failed write leaves the previous preferences in place.
OSErr PrefsWriteFile() {
  // 1 means there was nothing to write or nowhere to write it; the failures of the file itself are
  // negative.
  if (!gRecord || !*gRecord) return 1;
  const std::string& name = FileName();
  if (name.empty()) return 1;
  const std::string temp = name + ".new";
  // The new file keeps the old one's permissions; a read-only one is left.
  if (!BeginReplaceA(name.c_str(), temp.c_str())) return FileError();
  // CREATE_ALWAYS empties a temporary file left by an earlier attempt.
  HANDLE f = CreateFileA(temp.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0,
                         nullptr);
  if (f == INVALID_HANDLE_VALUE) {
    // Taken before the clean-up, whose own file calls could replace the last error.
    const OSErr e = FileError();
    AbandonReplaceA(temp.c_str());
    return e;
  }
  DWORD written = 0;
  const BOOL ok = WriteFile(f, *gRecord, (DWORD)kPrefsSize, &written, nullptr);
  // Closed before the rename, because Windows refuses to rename a file that is held open without
  // sharing.
  CloseHandle(f);
  // A full disk can show as a short count with a successful call, so both are tested; -34 is the
  // Mac's disk-full status.
  if (!ok || written != (DWORD)kPrefsSize) {
    AbandonReplaceA(temp.c_str());
    return -34;
  }
  if (!FinishReplaceA(temp.c_str(), name.c_str())) return FileError();
  return 0;
}

// Updates the record in memory only; PrefsWriteFile has to follow for the places to last. The
// status is that of the time line query alone.
void PrefsSaveToolWindows(OSErr* status) {
  if (status) *status = 0;
  if (!gRecord || !*gRecord) return;
  uint8_t* p = (uint8_t*)*gRecord;
  int32_t visible = 0;
  RECT r = {0, 0, 0, 0};
  if (gDocHooks.toolWindowState) gDocHooks.toolWindowState(kToolWinToolbox, &visible, &r);
  StorePlace(p, kPrefsToolboxPlace, visible, &r);

  visible = 0;
  r = RECT{0, 0, 0, 0};
  bool rollupKnown = gDocHooks.toolWindowState &&
                     gDocHooks.toolWindowState(kToolWinRollup, &visible, &r) == 0;
  // Stores just the open flag, so a hidden rollup keeps its last corners for the next time it is
  // shown.
  StorePlace(p, kPrefsRollupPlace, visible, nullptr);
  StoreLE32(p + kPrefsRollupPlace, LoadLE32(p + kPrefsRollupPlace) & ~2u);
  // The rollup's group window: left and top, and its right and bottom when
  // it floats (an empty rectangle stands for a docked group).
  if (rollupKnown && visible) StorePlace(p, kPrefsRollupPlace, visible, &r);

  visible = 0;
  r = RECT{0, 0, 0, 0};
  if (gDocHooks.toolWindowState) gDocHooks.toolWindowState(kToolWinFloater, &visible, &r);
  // An empty or unreported rectangle keeps the floater's earlier corners.
  StorePlace(p, kPrefsFloaterPlace, visible, r.bottom > r.top ? &r : nullptr);

  visible = 0;
  r = RECT{0, 0, 0, 0};
  int32_t failure = 0;
  if (gDocHooks.toolWindowState) failure = gDocHooks.toolWindowState(kToolWinTimeLine, &visible, &r);
  StorePlace(p, kPrefsTimeLinePlace, visible, failure == 0 ? &r : nullptr);
  if (status) *status = (OSErr)failure;
}

// Bit 0 of each place decides whether its window is shown. The toolbox is not handled here, and
// only the time line's result is passed on.
OSErr PrefsReopenToolWindows() {
  if (!PrefsRestoreToolWindows()) return 0;
  const uint8_t* p = Bytes();
  if (LoadLE32(p + kPrefsRollupPlace) & 1u) {
    if (gDocHooks.showRollup)
      gDocHooks.showRollup(kPrefsTransformRollup, (int32_t)LoadLE32(p + kPrefsRollupPlace + 4),
                           (int32_t)LoadLE32(p + kPrefsRollupPlace + 8));
  }
  if (LoadLE32(p + kPrefsFloaterPlace) & 1u) {
    if (gDocHooks.showFloatingPalette) gDocHooks.showFloatingPalette(p + kPrefsFloaterPlace);
  }
  if (LoadLE32(p + kPrefsTimeLinePlace) & 1u) {
    if (gDocHooks.showTimeLine) return (OSErr)gDocHooks.showTimeLine();
  }
  return 0;
}

// Hands out the live record, so writing through it changes the preferences directly. Unlike the
// getters it does not fall back on the defaults.
uint8_t* PrefsBytes() { return gRecord ? (uint8_t*)*gRecord : nullptr; }
uint32_t PrefsGetOptions() { return Options(); }
void PrefsSetOptions(uint32_t bits) {
  if (gRecord && *gRecord) StoreLE32((uint8_t*)*gRecord + 4, bits);
}
int32_t PrefsRestoreToolWindows() { return Bit(0x1); }
// Bit 0x2 switches the mode on and 0x4 picks which: 0x2 gives 1, 0x6 gives 2, and 0x4 alone gives
// 0.
int32_t PrefsGetStartupMode() {
  if (!Bit(0x2)) return 0;
  return Bit(0x4) ? 2 : 1;
}
// Here the second bit selects the lower value: 0x8 gives 2 and 0x18 gives 1.
int32_t PrefsGetUnusedMode() {
  if (!Bit(0x8)) return 0;
  return Bit(0x10) ? 1 : 2;
}
// Bits 6 and 7 hold the choice once 0x20 is set: 0x20 gives 1, 0x60 gives 2, 0xA0 gives 3, and the
// unused fourth pattern 0xE0 gives 0.
int32_t PrefsGetToolReleaseMode() {
  if (!Bit(0x20)) return 0;
  const uint32_t v = (Options() >> 6) & 3u;
  return v == 3 ? 0 : (int32_t)v + 1;
}
int32_t PrefsGetFlag0100() { return Bit(0x100); }
int32_t PrefsGetFlag10000() { return Bit(0x10000); }
int32_t PrefsGetFlag20000() { return Bit(0x20000); }
int32_t PrefsGetFlag100000() { return Bit(0x100000); }
// The getters ending in Off are inverted and answer 1 while their bit is clear.
int32_t PrefsGetFlag40000Off() { return 1 - Bit(0x40000); }
int32_t PrefsGetFlag80000Off() { return 1 - Bit(0x80000); }
int32_t PrefsGetFlag8000Off() { return 1 - Bit(0x8000); }
int32_t PrefsGetViewReflections() { return Bit(0x800); }
int32_t PrefsGetViewTransparency() { return Bit(0x1000); }
// The number in the name is not the bit's position in the options word: this tests bit 13.
int32_t PrefsGetViewFlag10() { return Bit(0x2000); }
int32_t PrefsGetViewFlag13Off() { return 1 - Bit(0x4000); }
int32_t PrefsGetViewFlag14Off() { return 1 - Bit(0x8000); }
int32_t PrefsGetViewFlag16() { return 0; }
int32_t PrefsGetViewFlag17() { return 0; }
void PrefsGetToolboxPlace(uint8_t out[kPrefsPlaceSize]) { CopyPlace(kPrefsToolboxPlace, out); }
void PrefsGetSparePlace(uint8_t out[kPrefsPlaceSize]) { CopyPlace(kPrefsSparePlace, out); }
void PrefsGetRollupPlace(uint8_t out[kPrefsPlaceSize]) { CopyPlace(kPrefsRollupPlace, out); }
void PrefsGetFloaterPlace(uint8_t out[kPrefsPlaceSize]) { CopyPlace(kPrefsFloaterPlace, out); }
void PrefsGetTimeLinePlace(uint8_t out[kPrefsPlaceSize]) { CopyPlace(kPrefsTimeLinePlace, out); }
int16_t PrefsGetUndoLevels() { return Word16(kPrefsUndoLevels); }
void PrefsSetUndoLevels(int16_t levels) {
  // Widened with its sign, so the low half that PrefsGetUndoLevels reads is the same number,
  // negative ones included.
  if (gRecord && *gRecord) StoreLE32((uint8_t*)*gRecord + kPrefsUndoLevels, (uint32_t)(int32_t)levels);
}
int16_t PrefsGetEditOptionA() { return Word16(kPrefsEditA); }
int16_t PrefsGetEditOptionB() { return Word16(kPrefsEditB); }
int16_t PrefsGetEditOptionC() { return Word16(kPrefsEditC); }
int32_t PrefsGetLayout() { return Word(kPrefsLayout); }
// Stores the value as given; the range of 0 to 3 is applied only when a file is read.
void PrefsSetLayout(int32_t layout) {
  if (gRecord && *gRecord) StoreLE32((uint8_t*)*gRecord + kPrefsLayout, (uint32_t)layout);
}
int32_t PrefsGetLayoutVariant() { return Word(kPrefsLayoutVariant); }
int32_t PrefsGetLayout3Variant() { return Word(kPrefsLayout3Variant); }
// Points into the live record; null without one, so callers have to test it.
uint8_t* PrefsGetRenderSettings() { return gRecord ? (uint8_t*)*gRecord + kPrefsRenderBlock : nullptr; }
int32_t PrefsStubOne() { return 1; }
// The high bit of the key state means the key is down; the low bit is only its toggle.
int32_t PrefsShiftDown() { return (GetKeyState(VK_SHIFT) & 0x8000) ? 1 : 0; }
int32_t PrefsZero() { return 0; }

void PrefsSetLayoutVariant(int32_t layout) {
  if (gRecord && *gRecord) StoreLE32((uint8_t*)*gRecord + kPrefsLayoutVariant, (uint32_t)layout);
}
void PrefsSetLayout3Variant(int32_t layout) {
  if (gRecord && *gRecord) StoreLE32((uint8_t*)*gRecord + kPrefsLayout3Variant, (uint32_t)layout);
}
// Without a record each size is 0, the same value a freshly cleared record holds.
void PrefsGetPaneSizes(int32_t out[kPrefsPaneSizeCount]) {
  for (int32_t i = 0; i < kPrefsPaneSizeCount; ++i)
    out[i] = (gRecord && *gRecord) ? (int32_t)LoadLE32((uint8_t*)*gRecord + kPrefsPaneSizes + 4 * i) : 0;
}
void PrefsSetPaneSizes(const int32_t sizes[kPrefsPaneSizeCount]) {
  if (!gRecord || !*gRecord) return;
  for (int32_t i = 0; i < kPrefsPaneSizeCount; ++i)
    StoreLE32((uint8_t*)*gRecord + kPrefsPaneSizes + 4 * i, (uint32_t)sizes[i]);
}
