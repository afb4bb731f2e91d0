// Colour management, the library's side of the kit: the colour-profile
// file, the profile slots, the settings, the calibration statuses and the
// kit's start, and the colour-manager program.
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include <strings.h>

#include "color/clrcms.h"
#include "color/clrtext.h"
#include "color/clrxstate.h"
#include "platform/cmskit/cmskit.h"
#include "platform/kernel/fileapi.h"
#include "platform/kernel/profile.h"
#include "platform/kernel/savefile.h"
#include "platform/kernel/tempfile.h"
#include "platform/mmio/mmio.h"
#include "platform/user/winuser.h"
#include "suite/runtime/config.h"
#include "suite/runtime/rtstring.h"
#include "suite/runtime/sysutil.h"

// The manager program started by ClrCmsStartManager receives this process's environment through
// this variable.
extern char** environ;

namespace {

constexpr UINT kTxtFormType = 14801;
constexpr UINT kTxtDescriptionId = 14800;
// The ini file's section and key names are resource texts as well. The functions below therefore
// pass these ids around, and the id becomes a name only when the ini file is read or written.
constexpr UINT kTxtSectionCms = 14622;
constexpr UINT kTxtKeyFolder = 14629;
constexpr UINT kTxtKeyManager = 14656;
constexpr UINT kTxtSectionColour = 14435;
constexpr UINT kTxtKeyProfileFile = 14625;
constexpr UINT kTxtKeySlotGroup = 14630;
constexpr UINT kTxtKeyAlarm = 14631;
constexpr UINT kTxtKitFailed = 14437;
constexpr UINT kTxtNoDataFile = 14438;
constexpr UINT kTxtManagerArg = 14657;
constexpr UINT kTxtManagerFlagArg = 14621;
constexpr UINT kTxtManagerPlainArg = 14658;
constexpr UINT kTxtManagerFailed = 14659;
constexpr UINT kTxtManagerCaption = 14660;
constexpr UINT kTxtRcsToRgbFile = 14858;
constexpr UINT kTxtRgbToRcsFile = 14859;
// The name is looked for directly in the colour folder. ClrCmsStartKit refuses to start without
// the file, and ClrCmsFirstStartSetup creates it.
constexpr char kDataFile[] = "CMSLibSF";
// This is the first buffer size tried when a chunk is copied to or from a file. It is a starting
// point rather than a requirement, because both copy functions go down to smaller sizes when
// memory is short.
constexpr int kCopyBlock = 32000;

// Chunk id and extraction file texts of slots 0-24.
const UINT kSlotChunk[25] = {14810, 14811, 14815, 14814, 14817, 14816, 14813, 14812, 14819,
                             14826, 14825, 14828, 14827, 14824, 14823, 14830, 14833, 14821,
                             14820, 14832, 14831, 14818, 14829, 14834, 14835};
// The entries run parallel to kSlotChunk, so a change of order has to be made in both tables.
// Entries 23 and 24 equal kTxtRcsToRgbFile and kTxtRgbToRcsFile, which ties the files written at
// first start to the slots that open them.
const UINT kSlotFile[25] = {14848, 14849, 14851, 14850, 14855, 14854, 14853, 14852, 14857,
                            14865, 14863, 14868, 14867, 14866, 14864, 14870, 14881, 14861,
                            14860, 14880, 14873, 14856, 14869, 14858, 14859};

std::string Text(UINT id) {
  char buffer[256];
  RtLoadResourceText(id, buffer, sizeof buffer);
  return buffer;
}

// The resize does two jobs: it pads a short text with blanks, so that "abc" becomes "abc ", and it
// guarantees that the four characters read below exist even when the text is empty.
FOURCC FourCC(UINT id) {
  std::string t = Text(id);
  t.resize(4, ' ');
  return mmioFOURCC(t[0], t[1], t[2], t[3]);
}

std::string AppIni() {
  char path[MAX_PATH] = "";
  CfgGetAppIniPath(path, sizeof path);
  return path;
}

// The value is looked up on every call and nothing is kept here. It has to fit MAX_PATH - 1
// characters, and the fallback stands in for a missing key.
std::string ReadIni(UINT section, UINT key, const char* fallback) {
  char value[MAX_PATH] = "";
  GetPrivateProfileStringA(Text(section).c_str(), Text(key).c_str(), fallback, value, sizeof value, AppIni().c_str());
  return value;
}

bool Exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// Module state.
struct ProfState {
  // The ready checks refuse only the value 3. Both 1 (not read) and 2 (a file without a
  // description) therefore count as ready.
  int status[3] = {1, 1, 1};  // input, monitor, printer; 1 = not read yet
  // This is set before the file is opened, so a failed reading is not repeated until
  // ClrCmsResetStatuses clears it.
  bool statusesRead = false;
  // -1 means not read yet, 0 active, and other values inactive. ClrCmsIsActive fills it on first
  // use.
  int activity = -1;
  // 0 lets each transform set use its own variant, 1 forces variant 0 and 2 forces variant 1. The
  // transform sets apply this rule each time they ask for a variant.
  int override = 0;
  // This mirrors the ini value, while the field above may be changed for a while without being
  // saved. ClrCmsRestoreVariant copies this one back over it.
  int storedOverride = 0;
  // The colour has to stay in the RGB model, because the row conversions copy its three component
  // bytes straight into RGB pixels.
  ColourRecord alarm = ClrMakeRgb(0, 255, 0);
  std::vector<std::string> extracted;  // files this process made
};
ProfState g;

// The description of the current colour-profile file: 0 read, 251 none in
// the file, -13 or -17 no usable file.
int ReadCurrentDescription(BYTE description[kClrDescriptionBytes]) {
  char path[MAX_PATH];
  // -13 covers both a folder that is not set and a path too long for the buffer.
  if (!ClrCmsProfileFilePath(path, sizeof path)) return -13;
  void* file = nullptr;
  BOOL readOnly = FALSE;
  int result = ClrProfOpenFile(path, &file, &readOnly);
  if (result != 0) return result;
  // ClrProfOpenFile can return 0 with a null handle when the file exists but cannot be opened.
  // That case has to be caught here, before the handle is used.
  if (!file) return -13;
  result = ClrProfReadDescription(file, description);
  ClrProfCloseFile(file);
  return result;
}

// After a result other than 0 or 251 the three statuses keep the value 1, so a missing file does
// not make a device count as not ready.
void ReadStatuses() {
  if (g.statusesRead) return;
  g.statusesRead = true;
  BYTE d[kClrDescriptionBytes];
  int result = ReadCurrentDescription(d);
  if (result == 0) {
    // Each status is one byte of the description: 88 for the input device, 89 for the monitor and
    // 90 for the printer.
    g.status[0] = d[88], g.status[1] = d[89], g.status[2] = d[90];
  } else if (result == 251) {
    g.status[0] = g.status[1] = g.status[2] = 2;
  }
}

// Descends into the RIFF of the form type, then to the chunk of the id.
bool FindChunk(HMMIO file, FOURCC id, MMCKINFO* chunk) {
  // Earlier calls may have left the file anywhere, so the search restarts at the beginning. On
  // success the file stands at the first data byte of the chunk and chunk->cksize holds its
  // length, which the readers below rely on.
  if (!file || mmioSeek(file, 0, SEEK_SET) != 0) return false;
  MMCKINFO riff{};
  riff.fccType = FourCC(kTxtFormType);
  if (mmioDescend(file, &riff, nullptr, MMIO_FINDRIFF) != 0) return false;
  *chunk = MMCKINFO{};
  chunk->ckid = id;
  return mmioDescend(file, chunk, &riff, MMIO_FINDCHUNK) == 0;
}

void Box(HWND owner, const std::string& text, const std::string& caption, UINT flags) {
  MessageBoxA(owner, text.c_str(), caption.c_str(), flags);
}

// The string is built on first use and shared by every call of ClrCmsFolderPath, so one call
// replaces the text that the previous one returned.
std::string& StaticPath() {
  static std::string s;
  return s;
}

// The low byte goes first whatever the host's byte order is: 0x23333 is stored as 33 33 02 00.
void PutLE32(BYTE* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = (BYTE)(v >> (8 * i));
}

// The primaries as 2.30 fixed point: the single-precision value times 2^30.
void PutPrimaries(BYTE* p) {
  const float v[9] = {0.824f, 0.426f, 0.038f, 0.716f, 1.430f, 0.238f, 0.360f, 0.144f, 1.8994f};
  // The nine values fill 36 bytes, and both callers place their next field right behind them. The
  // largest, 1.8994, stays below 2, so its product still fits 31 bits.
  for (int i = 0; i < 9; ++i) PutLE32(p + 4 * i, (uint32_t)(int64_t)((double)v[i] * 1073741824.0));
}

}  // namespace

// A section or key whose resource text is empty is refused, so nothing is written under a nameless
// entry.
BOOL ClrWriteAppIni(UINT section, UINT key, LPCSTR value) {
  const std::string s = Text(section), k = Text(key);
  if (s.empty() || k.empty()) return FALSE;
  return WritePrivateProfileStringA(s.c_str(), k.c_str(), value, AppIni().c_str());
}

// ---------------------------------------------------------------------------
// Colour-profile files

int ClrProfOpenFile(LPCSTR path, void** file, BOOL* readOnly) {
  *file = nullptr;
  *readOnly = FALSE;
  // The existence test separates a missing file (-13) from one that exists but cannot be opened,
  // which is handled further down.
  if (!path || !Exists(path)) return -13;
  HMMIO h = mmioOpenA((LPSTR)path, nullptr, MMIO_READWRITE);
  if (!h) {
    // A file that may not be written is tried again for reading alone, and the caller learns of it
    // through readOnly.
    h = mmioOpenA((LPSTR)path, nullptr, MMIO_READ);
    *readOnly = TRUE;
  }
  // The result is 0 although no file is open, so callers have to test the handle as well as the
  // result.
  if (!h) return 0;
  MMCKINFO riff{};
  riff.fccType = FourCC(kTxtFormType);
  // A file that is not a RIFF of the expected form is closed again and reported as -17, so the
  // caller has no handle to release.
  if (mmioDescend(h, &riff, nullptr, MMIO_FINDRIFF) != 0) {
    mmioClose(h, 0);
    return -17;
  }
  // The form check has moved the position, so the caller gets the file back at its start.
  mmioSeek(h, 0, SEEK_SET);
  *file = h;
  return 0;
}

void ClrProfCloseFile(void* file) {
  if (file) mmioClose((HMMIO)file, 0);
}

int ClrProfReadDescription(void* file, BYTE description[kClrDescriptionBytes]) {
  if (!file) return -5;
  MMCKINFO chunk;
  // A chunk that is too short is treated like a missing one. A longer chunk is accepted, and only
  // its first kClrDescriptionBytes bytes are read.
  if (!FindChunk((HMMIO)file, FourCC(kTxtDescriptionId), &chunk) || chunk.cksize < kClrDescriptionBytes) return 251;
  if (mmioRead((HMMIO)file, (HPSTR)description, kClrDescriptionBytes) != kClrDescriptionBytes) return 251;
  return 0;
}

// The results are -5 for a missing chunk or a failed read, -3 for no memory and -6 when the target
// cannot be made or written. An empty chunk gives an empty file and 0.
int ClrProfExtractChunk(void* file, UINT chunkText, LPCSTR path) {
  MMCKINFO chunk;
  if (!file || !FindChunk((HMMIO)file, FourCC(chunkText), &chunk)) return -5;
  // The copy buffer halves until an allocation succeeds.
  std::vector<char> buffer;
  // The sizes tried are 32000, 16000, 8000 and so on down to 7. The next half, 3, ends the loop
  // with the buffer still empty.
  for (size_t size = kCopyBlock; size >= 4; size /= 2) {
    try {
      buffer.resize(size);
      break;
    } catch (const std::bad_alloc&) {
    }
  }
  if (buffer.empty()) return -3;
  // The file is new and private to this user: made exclusively, mode 0600.
  int fd = open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  // An existing file at the path also ends here, because the open is exclusive. A caller that
  // holds a reserved name has to remove that file first.
  if (fd < 0) return -6;
  DWORD left = chunk.cksize;
  int result = 0;
  while (left > 0 && result == 0) {
    // The last block is cut to what remains: a chunk of 70000 bytes goes out as 32000, 32000 and
    // 6000.
    LONG n = (LONG)(left < buffer.size() ? left : buffer.size());
    if (mmioRead((HMMIO)file, buffer.data(), n) != n)
      result = -5;
    else if (write(fd, buffer.data(), (size_t)n) != (ssize_t)n)
      result = -6;
    left -= (DWORD)n;
  }
  // Closing can report a write error that came late, so its result counts as well unless an
  // earlier error is already recorded.
  if (close(fd) != 0 && result == 0) result = -6;
  // No partial file stays behind. This point is reached only after the exclusive open succeeded,
  // so the file removed is the one made here.
  if (result != 0) unlink(path);
  return result;
}

// The function appends a file's content as a new chunk. The results are -2 when the source cannot
// be opened or read, -3 for no memory and -6 for trouble with the profile file or its size limit.
int ClrProfWriteChunk(void* file, UINT chunkText, LPCSTR path) {
  if (!file || !path) return -6;
  HMMIO h = (HMMIO)file;
  int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return -2;
  std::vector<char> buffer;
  for (size_t size = kCopyBlock; size >= 4; size /= 2) {
    try {
      buffer.resize(size);
      break;
    } catch (const std::bad_alloc&) {
    }
  }
  if (buffer.empty()) {
    close(fd);
    return -3;
  }
  // The new chunk goes after the form's last chunk (and its pad byte); the
  // form's size is then rewritten to take it in.
  MMCKINFO riff{};
  riff.fccType = FourCC(kTxtFormType);
  int result = 0;
  if (mmioSeek(h, 0, SEEK_SET) != 0 || mmioDescend(h, &riff, nullptr, MMIO_FINDRIFF) != 0) result = -6;
  // The form's data starts with its type and has an even length on disk. With the data at offset 8
  // and a size of 101, the new chunk header goes to 8 + 102 = 110.
  LONG end = (LONG)(riff.dwDataOffset + ((riff.cksize + 1) & ~1u));
  MMCKINFO chunk{};
  chunk.ckid = FourCC(chunkText);
  // The chunk is created with size 0 because the length of the source is not known yet.
  if (result == 0 && (mmioSeek(h, end, SEEK_SET) != end || mmioCreateChunk(h, &chunk, 0) != 0)) result = -6;
  uint64_t total = 0;
  while (result == 0) {
    ssize_t n = read(fd, buffer.data(), buffer.size());
    if (n < 0) {
      result = -2;
    } else if (n == 0) {
      break;
    } else if (total + (uint64_t)n > 0x7FFFFF00u) {
      result = -6;  // the form's 32-bit size could not hold it
    } else if (mmioWrite(h, buffer.data(), (LONG)n) != (LONG)n) {
      result = -6;
    }
    total += n > 0 ? (uint64_t)n : 0;
  }
  close(fd);
  // Ascending out of the chunk writes its real size into the header and adds the pad byte after an
  // odd length.
  if (result == 0 && mmioAscend(h, &chunk, 0) != 0) result = -6;
  if (result == 0) {
    // The new form size runs from the form's data start to the padded end of the new chunk. With
    // the form's data at 8, the chunk's data at 118 and 51 bytes in it, that is 118 + 52 - 8 =
    // 162.
    DWORD size = (DWORD)(chunk.dwDataOffset + ((chunk.cksize + 1) & ~1u) - riff.dwDataOffset);
    char le[4];
    for (int i = 0; i < 4; ++i) le[i] = (char)(size >> (8 * i));
    // The size field is the four bytes just before the form's data. It is rewritten last, so after
    // an earlier failure the old size still stands and the appended bytes lie outside the form.
    LONG at = (LONG)riff.dwDataOffset - 4;
    if (mmioSeek(h, at, SEEK_SET) != at || mmioWrite(h, le, 4) != 4 || mmioFlush(h, 0) != 0) result = -6;
  }
  mmioSeek(h, 0, SEEK_SET);
  return result;
}

// An empty chunk counts as absent.
BOOL ClrProfHasChunk(void* file, UINT chunkText) {
  MMCKINFO chunk;
  return file && FindChunk((HMMIO)file, FourCC(chunkText), &chunk) && chunk.cksize > 0;
}

int ClrProfOpenChunkProfile(void* file, UINT chunkText, int slot) {
  MMCKINFO chunk;
  // The chunk is looked up before the slot is touched, so a missing chunk leaves the profile that
  // the slot already holds open.
  if (!file || slot < 0 || slot >= kClrSlots || !FindChunk((HMMIO)file, FourCC(chunkText), &chunk)) return -2;
  ClrSlotRecord* record = ClrSlotTable(true);
  if (!record) return -2;
  char descriptor[kCmsKitDescriptorBytes];
  CmsKitMakeDescriptor(descriptor, file);
  ClrCmsCloseProfileSlot(slot);
  record[slot].profile = CmsKitOpenProfile(descriptor);
  return record[slot].profile ? 0 : -2;
}

// ---------------------------------------------------------------------------
// Slots

UINT ClrCmsSlotChunkText(int slot) { return slot >= 0 && slot < 25 ? kSlotChunk[slot] : 0; }
// Slots outside 0-24 have no text and give 0, as with the chunk texts.
UINT ClrCmsSlotFileText(int slot) { return slot >= 0 && slot < 25 ? kSlotFile[slot] : 0; }

int ClrCmsOpenProfileSlot(LPCSTR path, int slot) {
  ClrSlotRecord* record = ClrSlotTable(true);
  if (!record || slot < 0 || slot >= kClrSlots) return -2;
  // The old profile is closed before the new one is opened, so a failed open leaves the slot empty
  // rather than with its former profile. The slot's loaded and failed marks are not changed here;
  // the callers in the transform code keep them.
  ClrCmsCloseProfileSlot(slot);
  record[slot].profile = CmsKitOpenProfile(path);
  return record[slot].profile ? 0 : -2;
}

// The table is not created just to close something in it. Clearing the pointer makes a second call
// harmless, while the slot's lookup tables and its loaded and failed marks stay as they are.
void ClrCmsCloseProfileSlot(int slot) {
  ClrSlotRecord* record = ClrSlotTable(false);
  if (!record || slot < 0 || slot >= kClrSlots || !record[slot].profile) return;
  CmsKitCloseProfile(record[slot].profile);
  record[slot].profile = nullptr;
}

BOOL ClrCmsLoadSlotFromChunk(UINT chunkText, int slot) {
  int index = -1;
  // The chunk is searched for by its text because the target slot need not be the chunk's own
  // slot.
  for (int i = 0; i < 25; ++i)
    if (kSlotChunk[i] == chunkText) index = i;
  if (index < 0) return FALSE;
  // The plain reference-space profiles are files of the folder itself.
  if (chunkText == kSlotChunk[23] || chunkText == kSlotChunk[24])
    return ClrCmsOpenProfileSlot(ClrCmsFolderPath(Text(kSlotFile[index]).c_str()), slot) == 0;
  char path[MAX_PATH];
  if (!ClrCmsProfileFilePath(path, sizeof path)) return FALSE;
  void* file = nullptr;
  BOOL readOnly = FALSE;
  if (ClrProfOpenFile(path, &file, &readOnly) != 0 || !file) return FALSE;
  // Each extraction gets a name of its own in the private temporary
  // folder, so that two running programs never share or delete each
  // other's files.
  char folder[MAX_PATH], name[MAX_PATH];
  bool ok = false;
  // The name search creates an empty file to reserve the name, so there is something to remove
  // before the exclusive extraction.
  if (GetTempPathA(sizeof folder, folder) > 0 && GetTempFileNameA(folder, "cms", 0, name) != 0) {
    unlink(name);  // made empty by the name search; the extraction makes it again exclusively
    if (ClrProfExtractChunk(file, chunkText, name) == 0) {
      // The name is recorded before the kit opens the file, so a file that the kit rejects is
      // still deleted by ClrCmsCloseAllProfiles.
      g.extracted.push_back(name);
      ok = ClrCmsOpenProfileSlot(name, slot) == 0;
    }
  }
  ClrProfCloseFile(file);
  return ok;
}

BOOL ClrCmsLoadSlotProfile(int slot) {
  if (slot < 0 || slot >= 25) return FALSE;
  ClrSlotRecord* record = ClrSlotTable(false);
  if (!record) return FALSE;
  // An open profile is kept, so repeated calls do not extract the chunk again.
  if (record[slot].profile) return TRUE;
  return ClrCmsLoadSlotFromChunk(kSlotChunk[slot], slot);
}

void ClrCmsCloseAllProfiles() {
  if (ClrSlotTable(false)) {
    // The profiles have to be closed first, because ClrFreeSlotTable releases only the lookup
    // tables and the array and would lose the profile handles.
    for (int slot = 0; slot < kClrSlots; ++slot) ClrCmsCloseProfileSlot(slot);
    ClrFreeSlotTable();
  }
  // Only the files this process extracted; the plain reference-space
  // profiles of the folder stay.
  for (const std::string& path : g.extracted) unlink(path.c_str());
  g.extracted.clear();
}

// ---------------------------------------------------------------------------
// Folders and settings

BOOL ClrCmsGetFolder(LPSTR buffer, int size) {
  // An unset folder is reported as FALSE here, before the path lookup. The buffer is left
  // untouched on each failing path, which is why callers that ignore the result start with an
  // empty string.
  std::string raw = ReadIni(kTxtSectionCms, kTxtKeyFolder, "");
  if (raw.empty()) return FALSE;
  char value[MAX_PATH];
  if (CfgGetProfilePath(Text(kTxtSectionCms).c_str(), Text(kTxtKeyFolder).c_str(), "", value, sizeof value,
                        AppIni().c_str()) <= 0)
    return FALSE;
  std::string folder = value;
  for (char& c : folder)
    if (c == '\\') c = '/';
  // Callers append file names directly, so the folder has to end in a slash: "\data\cms" comes out
  // as "/data/cms/".
  if (folder.back() != '/') folder += '/';
  if ((int)folder.size() > size - 1) return FALSE;
  std::memcpy(buffer, folder.c_str(), folder.size() + 1);
  return TRUE;
}

// The pointer stays good only until the next call, so a caller that needs the path longer has to
// copy it. Without a folder setting the result is the bare name.
LPCSTR ClrCmsFolderPath(LPCSTR name) {
  char folder[MAX_PATH] = "";
  ClrCmsGetFolder(folder, sizeof folder);
  StaticPath() = std::string(folder) + (name ? name : "");
  return StaticPath().c_str();
}

// This string is separate from the one behind ClrCmsFolderPath, so one result of each function can
// be in use together.
LPCSTR ClrTempFolderPath(LPCSTR name) {
  static std::string s;
  char folder[MAX_PATH] = "";
  GetTempPathA(sizeof folder, folder);
  s = std::string(folder) + (name ? name : "");
  return s.c_str();
}

BOOL ClrCmsProfileFilePath(LPSTR out, int size) {
  char folder[MAX_PATH];
  if (!ClrCmsGetFolder(folder, sizeof folder)) return FALSE;
  std::string path = std::string(folder) + ReadIni(kTxtSectionColour, kTxtKeyProfileFile, "");
  // A path that does not fit is refused rather than cut, since a cut path could name another file.
  if ((int)path.size() > size - 1) return FALSE;
  std::memcpy(out, path.c_str(), path.size() + 1);
  return TRUE;
}

BOOL ClrCmsReadSetting(LPSTR out, int size) {
  std::string v = ReadIni(kTxtSectionColour, kTxtKeyProfileFile, "");
  std::snprintf(out, size, "%s", v.c_str());
  return !v.empty();
}

// FALSE also means that the setting already had this value. The comparison ignores case, so a
// change from "Photo" to "photo" is not written.
BOOL ClrCmsWriteSetting(LPCSTR name) {
  std::string v = ReadIni(kTxtSectionColour, kTxtKeyProfileFile, "");
  if (strcasecmp(v.c_str(), name ? name : "") == 0) return FALSE;
  return ClrWriteAppIni(kTxtSectionColour, kTxtKeyProfileFile, name);
}

BOOL ClrCmsGetProfileName(LPSTR out, int size) {
  if (size > 0) out[0] = 0;
  BYTE d[kClrDescriptionBytes];
  if (ReadCurrentDescription(d) != 0) return FALSE;
  // Each name has 40 bytes and may lack its terminator: at most 39 are read.
  std::string first((const char*)d + 4, strnlen((const char*)d + 4, 39));
  std::string second((const char*)d + 44, strnlen((const char*)d + 44, 39));
  // The two names start at bytes 4 and 44 and are joined by a blank. When the second is empty, the
  // blank still ends the text.
  std::snprintf(out, size, "%s %s", first.c_str(), second.c_str());
  return TRUE;
}

BOOL ClrCmsIsActive() {
  if (g.activity == -1) {
    BYTE d[kClrDescriptionBytes];
    int result = ReadCurrentDescription(d);
    if (result == 0)
      g.activity = (int32_t)(d[84] | d[85] << 8 | d[86] << 16 | (uint32_t)d[87] << 24);
    else if (result == 251)
      g.activity = 1;
    else
      g.activity = -2;  // no file: inactive until the next reset, so that
                        // single-colour conversions never read the file again
  }
  // Only a stored value of 0 means active, so a file without a description, cached as 1, is
  // inactive. The value comes from bytes 84-87 with the low byte first.
  return g.activity == 0;
}

BOOL ClrCmsInputReady() {
  ReadStatuses();
  return g.status[0] != 3;
}
BOOL ClrCmsMonitorReady() {
  ReadStatuses();
  return g.status[1] != 3;
}
BOOL ClrCmsPrinterReady() {
  ReadStatuses();
  return g.status[2] != 3;
}
// The value replaces whatever the file says until the next reset. Passing -1 makes the next query
// read the file again.
void ClrCmsSetActiveCache(int value) { g.activity = value; }
// Nothing is read here. The next query of the activity or of a device status fetches fresh values
// from the file.
void ClrCmsResetStatuses() {
  g.activity = -1;
  g.statusesRead = false;
  g.status[0] = g.status[1] = g.status[2] = 1;
}

int ClrCmsGetVariantOverride() { return g.override; }
// The change lasts only in memory, and the former value is returned so that the caller can put it
// back.
int ClrCmsSetVariantOverride(int value) {
  int previous = g.override;
  g.override = value;
  return previous;
}
// Only the stored value is refreshed. The callers that want it in force copy the result into the
// override themselves.
int ClrCmsReadVariantSetting() {
  g.storedOverride = (int)GetPrivateProfileIntA(Text(kTxtSectionColour).c_str(), Text(kTxtKeySlotGroup).c_str(), 0,
                                                AppIni().c_str());
  return g.storedOverride;
}
int ClrCmsWriteVariantSetting(int value) {
  if (value == g.override) return value;
  char text[16];
  std::snprintf(text, sizeof text, "%d", value);
  ClrWriteAppIni(kTxtSectionColour, kTxtKeySlotGroup, text);
  int previous = g.storedOverride;
  g.storedOverride = value;
  g.override = value;
  return previous;
}
// A stored setting other than 0 is a fixed choice and wins over the value given here.
void ClrCmsSetVariantUnlessFixed(int value) {
  if (g.storedOverride == 0) g.override = value;
}
void ClrCmsRestoreVariant() { g.override = g.storedOverride; }

// Green is set first because ClrRecordFromText leaves a valid record alone when it cannot read a
// model, so an unusable entry ends in green as well.
void ClrCmsReadAlarmColour(ColourRecord* colour) {
  *colour = ClrMakeRgb(0, 255, 0);
  std::string text = ReadIni(kTxtSectionColour, kTxtKeyAlarm, "");
  if (!text.empty()) ClrRecordFromText(colour, text.c_str());
}
void ClrCmsWriteAlarmColour(const ColourRecord* colour) {
  char text[80];
  // ClrRecordToText may change the model of the record it is given, so it works on a copy and the
  // caller's colour stays as it was.
  ColourRecord copy = *colour;
  ClrRecordToText(&copy, text, sizeof text);
  ClrWriteAppIni(kTxtSectionColour, kTxtKeyAlarm, text);
}
void ClrCmsSetAlarmColour(const ColourRecord* colour) {
  ColourRecord rgb = ClrMakeRgb(0, 255, 0);
  ClrConvert(&rgb, CLR_MODEL_RGB, colour);
  // The conversion may not end in RGB. In that case the former alarm colour is kept.
  if (rgb.model == CLR_MODEL_RGB) g.alarm = rgb;
}
void ClrCmsGetAlarmColour(ColourRecord* colour) { *colour = g.alarm; }
int ClrCmsWhitePoint() { return 6500; }

BOOL ClrInitProfileHeader(BYTE r[kClrProfileHeaderBytes]) {
  // Fields that are not written below are zero because of this.
  std::memset(r, 0, kClrProfileHeaderBytes);
  PutLE32(r + 0, 0x5050);
  PutLE32(r + 4, 1024);
  PutLE32(r + 8, 328);
  PutLE32(r + 12, 0);
  PutLE32(r + 16, 4);
  // The primaries occupy bytes 20-55, and the three values that follow start at 56.
  PutPrimaries(r + 20);
  for (int i = 0; i < 3; ++i) PutLE32(r + 56 + 4 * i, 0x23333);
  PutLE32(r + 328, 1);
  return TRUE;
}

BOOL ClrInitProfileDescription(BYTE r[kClrProfileDescriptionBytes]) {
  std::memset(r, 0, kClrProfileDescriptionBytes);
  PutLE32(r + 0, 1024);
  PutLE32(r + 4, 64);
  PutLE32(r + 8, 2);
  PutLE32(r + 12, 2);
  // The same 36 bytes of primaries sit at 16-51 here, four bytes earlier than in the header, so
  // the offsets of the two layouts must not be mixed.
  PutPrimaries(r + 16);
  for (int i = 0; i < 3; ++i) PutLE32(r + 52 + 4 * i, 0x23333);
  PutLE32(r + 64, 0x5050);
  PutLE32(r + 68, 1);
  return TRUE;
}

// ---------------------------------------------------------------------------
// The kit

int ClrCmsConfigureKit() {
  const float gamma[3] = {2.2f, 2.2f, 2.2f};
  const float primaries[6] = {0.6397516f, 0.3307453f, 0.3003356f, 0.5998322f, 0.1497878f, 0.05991512f};
  return CmsKitConfigure(gamma, ClrCmsWhitePoint(), primaries);
}

// On success the kit is running and the slot table exists, and the first transform set depends on
// both. Each failure undoes the steps before it.
BOOL ClrCmsStartKit() {
  if (CmsKitInitialize() != 0) {
    Box(nullptr, Text(kTxtKitFailed), "", MB_OK | MB_TASKMODAL);
    return FALSE;
  }
  if (!ClrSlotTable(true)) {
    CmsKitTerminate();
    return FALSE;
  }
  char folder[MAX_PATH] = "";
  ClrCmsGetFolder(folder, sizeof folder);
  std::string data = std::string(folder) + kDataFile;
  if (Exists(data) && CmsKitSetDataPath(folder) == 0) {
    ClrCmsConfigureKit();
    return TRUE;
  }
  char text[MAX_PATH + 256];
  RtFormatChecked(text, sizeof text, RtLoadString(kTxtNoDataFile), "%s %s", "ss", kDataFile, folder);
  Box(nullptr, text, "", MB_OK | MB_TASKMODAL);
  // A kit that cannot start leaves no slot table behind.
  ClrFreeSlotTable();
  CmsKitTerminate();
  return FALSE;
}

BOOL ClrCmsFirstStartSetup() {
  char existing[MAX_PATH];
  // With a folder already set, nothing is created or repaired. The result only tells whether the
  // data file is there.
  if (ClrCmsGetFolder(existing, sizeof existing)) return Exists(std::string(existing) + kDataFile);
  char config[MAX_PATH] = "";
  if (CfgGetConfigDir(config, sizeof config) <= 0) return FALSE;
  std::string folder = std::string(config) + "cms/";
  // A folder left by an earlier, incomplete attempt is used again.
  if (!Exists(folder) && !CreateDirectoryA(folder.c_str(), nullptr)) return FALSE;
  std::string data = folder + kDataFile;
  if (!Exists(data)) {
    // The kit keeps no data of its own; the file only marks the folder.
    FILE* f = std::fopen(kernel::HostPath(data.c_str()).c_str(), "wb");
    if (!f) return FALSE;
    std::fputs("kinra3d colour management folder\n", f);
    // Buffered text may reach the disk only at the close, so a full disk can show up here.
    if (std::fclose(f) != 0) return FALSE;
  }
  // The reference-space profiles: links between the working RGB and Lab.
  bool started = CmsKitInitialize() == 0;
  // The link files are optional at this point: when the kit does not start, the folder setting is
  // still written.
  if (started) {
    ClrCmsConfigureKit();
    std::string toRgb = folder + Text(kTxtRcsToRgbFile), toLab = folder + Text(kTxtRgbToRcsFile);
    // Existing link files are kept and not overwritten.
    if (!Exists(toRgb)) CmsKitWriteWorkingLink(toRgb.c_str(), 0);
    if (!Exists(toLab)) CmsKitWriteWorkingLink(toLab.c_str(), 1);
    // Another kit user in this process keeps the kit running.
    if (!ClrCmsKitRunning()) CmsKitTerminate();
  }
  // The setting is written last, so an earlier failure leaves it unset and the next call tries the
  // whole setup again.
  return ClrWriteAppIni(kTxtSectionCms, kTxtKeyFolder, folder.c_str());
}

BOOL ClrCmsStartManager(HWND owner, BOOL flag) {
  std::string program = ReadIni(kTxtSectionCms, kTxtKeyManager, "");
  std::string first = Text(kTxtManagerArg), second = Text(flag ? kTxtManagerFlagArg : kTxtManagerPlainArg);
  bool ok = false;
  if (!program.empty()) {
    // The pointers lead into the three local strings, which have to live until the spawn call has
    // returned.
    char* argv[] = {program.data(), first.data(), second.data(), nullptr};
    pid_t pid;
    // The setting has to hold a path, because posix_spawn does not search the PATH folders for a
    // program.
    ok = posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, environ) == 0;
    // The manager runs on its own; a thread waits for it so that its exit
    // leaves no zombie behind.
    if (ok) {
      try {
        // The process id is captured by value, since the detached thread outlives this function.
        std::thread([pid] {
          while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
          }
        }).detach();
      } catch (const std::system_error&) {
        // Without a thread the caller must not be held up, so this wait returns at once. It
        // collects the manager only if it has already ended.
        waitpid(pid, nullptr, WNOHANG);
      }
    }
  }
  // An empty manager setting shows the same message as a failed start.
  if (!ok) Box(owner, Text(kTxtManagerFailed), Text(kTxtManagerCaption), MB_OK | MB_ICONERROR);
  return ok ? TRUE : FALSE;
}

// Programs that register the same text get the same message number, so the name is built from the
// manager's file name alone: "/opt/cms/manager" gives "\manager". A setting without a slash of
// either kind is used whole.
UINT ClrCmsRegisterManagerMessage() {
  std::string program = ReadIni(kTxtSectionCms, kTxtKeyManager, "");
  size_t slash = program.find_last_of("/\\");
  std::string name = "\\" + (slash == std::string::npos ? program : program.substr(slash + 1));
  return RegisterWindowMessageA(name.c_str());
}

// Called by the transform sets at the first one.
void ClrProfResetForStart() {
  ClrCmsResetStatuses();
  // The call also refreshes the stored value, so the override and the ini setting agree when the
  // first set starts.
  g.override = ClrCmsReadVariantSetting();
}
