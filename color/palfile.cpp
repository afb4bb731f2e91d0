// Palette files and the colour library's file services.
#include "color/palfile.h"

#include <cctype>
#include <climits>
#include <cstring>
#include <string>

#include <strings.h>

#include "color/clrinks.h"
#include "platform/base/byteorder.h"
#include "platform/kernel/savefile.h"
#include "platform/user/winuser.h"
#include "suite/runtime/config.h"
#include "suite/runtime/errbox.h"
#include "suite/runtime/rtstring.h"
#include "suite/runtime/waitcur.h"

namespace {

constexpr char kModule[] = "palfile";
constexpr UINT kTxtDefaultCustomFile = 14411;
constexpr UINT kTxtCmykListExt = 14427;
constexpr UINT kTxtInkListExt = 14428;
constexpr UINT kTxtKindOpen = 14406;
constexpr UINT kTxtKindRead = 14407;
constexpr UINT kTxtKindOther = 14408;
constexpr UINT kTxtErrorCaption = 14409;
constexpr UINT kTxtErrorFormat = 14410;

// Line buffers are one byte larger, 80 in all, to hold the terminator. Both list readers drop
// whatever a line holds past 79 characters, so numbers out there are lost and the line is
// rejected.
constexpr int kTextLineChars = 79;
// The smallest current entry is 13 bytes: the 12-byte colour record and the length byte of an
// empty name.
constexpr int kCurrentEntryMin = kColourRecordBytes + 1;
// No palette file is larger: 65535 current entries of 268 bytes.
constexpr size_t kMaxFileBytes = 4 + 65535u * (kCurrentEntryMin + 255);

// Set on a short write and not reset by later successful ones, so it tells that some write failed,
// not how the latest one went.
DWORD g_lastFileError = 0;

// Predefined palette types: file name and name prefix texts.
// @text 14345-14347
// @text 14349-14352
// @text 14475-14481
struct Predefined {
  int type;
  UINT file;
  UINT prefix;
};
// Types 3 to 6 have no row, so a lookup here also serves as the test for "has a file in the data
// folder and a name prefix".
constexpr Predefined kPredefined[] = {
    {1, 14345, 14476}, {2, 14346, 14475}, {7, 14347, 14478}, {8, 14349, 14477},
    {9, 14350, 14479}, {10, 14351, 14480}, {11, 14352, 14481},
};

const Predefined* FindPredefined(int type) {
  for (const Predefined& p : kPredefined)
    if (p.type == type) return &p;
  return nullptr;
}

// Cuts the name to 31 bytes and zeroes the rest of the 32-byte field, so the result is always
// terminated and no old bytes stay behind it. The source needs no terminator, but it must not
// overlap the field, because memcpy is used.
void CopyName(char* out, const char* in, size_t length) {
  if (length > kPalNameBytes - 1) length = kPalNameBytes - 1;
  std::memcpy(out, in, length);
  std::memset(out + length, 0, kPalNameBytes - length);
}

// Which text palette a file name names: 2 a CMYK list, 1 an ink list, 0
// neither.  Extensions compare without regard to case.
int TextPaletteKind(LPCSTR fileName) {
  const char* slash = std::strrchr(fileName, '/');
  const char* back = std::strrchr(fileName, '\\');
  // The later of the two separators starts the base name; a missing one is null and loses. Dots in
  // folder names therefore don't count: "a.b/list" has no extension.
  const char* base = slash > back ? slash : back;
  const char* dot = std::strrchr(base ? base : fileName, '.');
  if (!dot) return 0;
  char ext[32];
  // The comparison starts at the dot itself, so the resource text has to include the dot.
  RtLoadResourceText(kTxtCmykListExt, ext, sizeof ext);
  if (ext[0] && strcasecmp(dot, ext) == 0) return 2;
  RtLoadResourceText(kTxtInkListExt, ext, sizeof ext);
  if (ext[0] && strcasecmp(dot, ext) == 0) return 1;
  return 0;
}

// The whole file (at most the largest palette file); false when it cannot
// be opened.
bool ReadFileBytes(LPCSTR path, std::string* bytes) {
  FILE* file = std::fopen(kernel::HostPath(path).c_str(), "rb");
  if (!file) return false;
  bytes->clear();
  char chunk[16384];
  size_t n;
  while (bytes->size() < kMaxFileBytes && (n = std::fread(chunk, 1, sizeof chunk, file)) > 0) bytes->append(chunk, n);
  std::fclose(file);
  // The last chunk can run past the limit, since the size is tested only before each read.
  if (bytes->size() > kMaxFileBytes) bytes->resize(kMaxFileBytes);
  return true;
}

void RecordCustomFile(PaletteContext* context) { CfgSetUserPalette(context->custom.fileName, context->configFile); }

// The next number of a text palette line: non-digits are skipped, so signs
// never count.  False when the line has no more digits.
bool NextNumber(const char** p, int* value) {
  while (**p && !std::isdigit((unsigned char)**p)) ++*p;
  if (!**p) return false;
  *value = ClrParseInt(p);
  return true;
}

// A CMYK list line: "name" c m y k.  False for a line without a visible
// name or without its four numbers.
bool ParseCmykLine(const char* line, PaletteEntry* entry) {
  const char* open = std::strchr(line, '"');
  if (!open) return false;
  const char* name = open + 1;
  const char* close = std::strchr(name, '"');
  // Without a closing quote the name takes the rest of the line and p lands on the terminator.
  // NextNumber then finds nothing and the line is rejected, so digits inside an unclosed name
  // never pass for ink values.
  size_t length = close ? (size_t)(close - name) : std::strlen(name);
  bool visible = false;
  for (size_t i = 0; i < length; ++i) {
    unsigned char ch = (unsigned char)name[i];
    // At least one ASCII character above the space must occur. A name made only of blanks or of
    // bytes from 128 up is refused.
    if (ch > ' ' && ch < 128) visible = true;
  }
  if (!visible) return false;
  const char* p = close ? close + 1 : name + length;
  int v[4];
  for (int& x : v) {
    // Any non-digit separates numbers, so "10, 20" and "10 20" read alike, but "1.5" gives 1 and
    // then 5.
    if (!NextNumber(&p, &x)) return false;
    if (x > 100) x = 100;
  }
  entry->colour = ClrMakeCmyk(CLR_MODEL_CMYK, v[0], v[1], v[2], v[3]);
  CopyName(entry->name, name, length);
  return true;
}

// An ink list line: P ink tint, or U c m y k tint.  False for other lines
// and for lines short of their numbers.
bool ParseInkLine(const char* line, ColourRecord* colour, char* name, int nameSize) {
  while (*line == ' ' || *line == '\t') ++line;
  // On an empty line this points past the terminator, but it is not read then, because neither
  // letter matches.
  const char* p = line + 1;
  if (*line == 'P') {
    int ink, tint;
    if (!NextNumber(&p, &ink) || !NextNumber(&p, &tint)) return false;
    if (ink > 0xFFFF) ink = 0xFFFF;
    if (tint > 0xFFFF) tint = 0xFFFF;
    // Ink 0 is not a spot ink here: it becomes process black with the tint as its K value, so "P 0
    // 60" gives 0, 0, 0, 60.
    if (ink == 0)
      *colour = ClrMakeCmyk(CLR_MODEL_CMYK, 0, 0, 0, tint > 100 ? 100 : tint);
    else
      *colour = ClrMakeSpot(ink, tint);
    ClrNormalise(colour);
    // The ink number is taken from the record after ClrNormalise rather than from the parsed
    // value, because the name has to match the model and ink the record ends up with. A record
    // that is not spot asks for the name of ink 0.
    ClrInkGetName(colour->model == CLR_MODEL_SPOT ? ClrGetShort(colour, 0) : 0, name, nameSize);
    return true;
  }
  if (*line == 'U') {
    int v[5];
    for (int& x : v)
      if (!NextNumber(&p, &x)) return false;
    int c[4];
    for (int i = 0; i < 4; ++i) {
      // Each channel is scaled by the tint, v[4], and rounded down: 33 at tint 50 gives 16. The
      // product needs 64 bits because ClrParseInt can return values up to INT_MAX. Results above
      // 100 are then capped, so 200 at tint 80 gives 160 and ends as 100.
      long long x = (long long)v[i] * v[4] / 100;
      c[i] = x > 100 ? 100 : (int)x;
    }
    *colour = ClrMakeCmyk(CLR_MODEL_CMYK, c[0], c[1], c[2], c[3]);
    name[0] = 0;
    return true;
  }
  return false;
}

// Reports a failed open and marks the custom palette as changed. Both callers return at once on
// null, before PalClearCustom, so the entries already loaded stay in place.
FILE* OpenTextPalette(PaletteContext* context, LPCSTR fileName) {
  FILE* file = ClrOpenFile(fileName, 0);
  if (!file) {
    ClrFileErrorBox(1, fileName);
    context->custom.changed = 1;
  }
  return file;
}

BOOL ReadCmykList(PaletteContext* context, LPCSTR fileName) {
  FILE* file = OpenTextPalette(context, fileName);
  if (!file) return FALSE;
  std::string name = fileName;
  PalClearCustom(context, name.c_str());
  Palette* palette = &context->custom;
  // All the room is reserved before the block is locked, because the loop below writes through one
  // pointer and never grows the block. The loop's limit of kPalEditMax entries keeps it inside
  // this reserve.
  BOOL result = PalEnsureCapacity(palette, palette->count + kPalEditMax + 1);
  if (result) {
    PaletteEntry* entries = (PaletteEntry*)HmLock(palette->entries, 2);
    RtWaitCursorBegin();
    char line[kTextLineChars + 1];
    int lines = 0;
    // The count is tested first, so no further line is read once the palette is full. Lines that
    // don't parse are skipped without ending the load.
    while (palette->count < kPalEditMax && ClrReadWholeLine(line, sizeof line, file) >= 0) {
      if (++lines % 25 == 0) RtWaitCursorStep();
      PaletteEntry entry;
      if (ParseCmykLine(line, &entry)) entries[palette->count++] = entry;
    }
    RtWaitCursorEnd();
  }
  ClrCloseFile(file);
  RecordCustomFile(context);
  palette->changed = 1;
  palette->modified = 0;
  return result;
}

BOOL ReadInkList(PaletteContext* context, LPCSTR fileName) {
  FILE* file = OpenTextPalette(context, fileName);
  if (!file) return FALSE;
  std::string name = fileName;
  PalClearCustom(context, name.c_str());
  Palette* palette = &context->custom;
  RtWaitCursorBegin();
  char line[kTextLineChars + 1];
  int lines = 0;
  // Unlike the CMYK reader, this one reserves nothing and holds no lock; each colour goes through
  // PalAppendEntry.
  while (palette->count <= kPalEditMax - 1 && ClrReadWholeLine(line, sizeof line, file) >= 0) {
    if (++lines % 25 == 0) RtWaitCursorStep();
    ColourRecord colour;
    char entryName[kClrInkNameMax];
    if (ParseInkLine(line, &colour, entryName, sizeof entryName)) PalAppendEntry(context, &colour, entryName);
  }
  RtWaitCursorEnd();
  ClrCloseFile(file);
  RecordCustomFile(context);
  // Cleared after the appends, so that a freshly loaded list doesn't count as edited.
  palette->modified = 0;
  return TRUE;
}

}  // namespace

UINT PalFileNameText(int type) {
  const Predefined* p = FindPredefined(type);
  return p ? p->file : 0;
}

UINT PalNamePrefixText(int type) {
  const Predefined* p = FindPredefined(type);
  return p ? p->prefix : 0;
}

// ---------------------------------------------------------------------------
// Stored form

std::string PalSerialise(const PaletteEntry* entries, int count) {
  if (count < 0) count = 0;
  if (count > 0xFFFF) count = 0xFFFF;  // the count field has 16 bits
  std::string out;
  out.reserve(4 + (size_t)count * (kCurrentEntryMin + kPalNameBytes));
  // The magic and the count go out low byte first whatever the machine's byte order, so 0xDCCC is
  // stored as CC DC.
  out.push_back((char)(kPalMagic & 0xFF));
  out.push_back((char)(kPalMagic >> 8));
  out.push_back((char)(count & 0xFF));
  out.push_back((char)(count >> 8));
  for (int i = 0; i < count; ++i) {
    uint8_t record[kColourRecordBytes];
    ClrRecordStore(&entries[i].colour, record);
    out.append((const char*)record, sizeof record);
    // The limit of 31 keeps the length within its single byte and stops the scan at the end of the
    // field. An entry named "Red" takes 12 + 1 + 3 = 16 bytes.
    size_t length = strnlen(entries[i].name, kPalNameBytes - 1);
    out.push_back((char)length);
    out.append(entries[i].name, length);
  }
  return out;
}

BOOL PalParseFile(Palette* palette, const uint8_t* data, size_t size, int type) {
  uint16_t magic = size >= 2 ? LoadLE16(data) : 0;
  bool current = magic == kPalMagic, older = magic == kPalMagicOld;
  size_t count = (current || older) && size >= 4 ? LoadLE16(data + 2) : 0;
  // Never more entries than the bytes can hold.
  size_t room = size >= 4 ? (size - 4) / (current ? kCurrentEntryMin : kPalEntryBytes) : 0;
  // The header's count is not relied on for the allocation. With 30 bytes after the header, a
  // current file can hold at most 30 / 13 = 2 entries, whatever it claims.
  if (count > room) count = room;
  // The extra entry keeps the request above zero when the file holds no entries.
  if (!PalNewBlock(palette, (int)count + 1)) return FALSE;
  PaletteEntry* entries = (PaletteEntry*)HmLock(palette->entries, 2);
  if (!entries) return FALSE;
  char prefix[256] = "";
  if (older && FindPredefined(type)) RtLoadResourceText(PalNamePrefixText(type), prefix, sizeof prefix);
  size_t at = 4, read = 0;
  RtWaitCursorBegin();
  for (; read < count; ++read) {
    RtWaitCursorStep();
    PaletteEntry& e = entries[read];
    if (current) {
      // The subtraction can't wrap: entries are read only when size is at least 4, and "at" moves
      // on only after the bytes it passes are known to exist.
      if (size - at < (size_t)kCurrentEntryMin) break;
      size_t length = data[at + kColourRecordBytes];
      // The room check above assumed empty names, so longer names can still run out of data here.
      // An entry cut off this way is dropped whole.
      if (size - at - kCurrentEntryMin < length) break;
      ClrRecordLoad(&e.colour, data + at);
      CopyName(e.name, (const char*)data + at + kCurrentEntryMin, length);
      // Advances by the stored length even when CopyName kept only 31 bytes of it, or the next
      // entry would be read from the middle of this name.
      at += kCurrentEntryMin + length;
    } else {
      if (size - at < (size_t)kPalEntryBytes) break;
      ClrRecordLoad(&e.colour, data + at);
      const char* stored = (const char*)data + at + kColourRecordBytes;
      CopyName(e.name, stored, strnlen(stored, kPalNameBytes - 1));
      if (prefix[0]) {
        // The prefix may stand anywhere in the name; it is dropped with all that precedes it and
        // the blanks that follow. With the prefix "AB", "AB  Red" becomes "Red".
        // PalFormatEntryName puts the prefix back for display.
        if (const char* hit = std::strstr(e.name, prefix)) {
          const char* rest = hit + std::strlen(prefix);
          while (*rest == ' ') ++rest;
          // "rest" points into e.name, which CopyName is about to overwrite, so the text is copied
          // out first.
          std::string kept = rest;
          CopyName(e.name, kept.data(), kept.size());
        }
      }
      at += kPalEntryBytes;
    }
  }
  RtWaitCursorEnd();
  // The entries actually read, which can be fewer than the header claims.
  palette->count = (int32_t)read;
  return TRUE;
}

// ---------------------------------------------------------------------------
// Loading and saving

BOOL PalReadFile(PaletteContext* context, int type, LPCSTR fileName) {
  Palette* palette;
  std::string path;
  if (type == PAL_TYPE_CUSTOM) {
    palette = &context->custom;
    // The kind is judged by the name stored in the palette, not by the fileName argument, which
    // matters only for the binary read below.
    int kind = TextPaletteKind(palette->fileName);
    if (kind != 0) {
      // The list readers rewrite palette->fileName through PalClearCustom, so they are given a
      // copy of the name.
      std::string name = palette->fileName;
      BOOL result = kind == 2 ? ReadCmykList(context, name.c_str()) : ReadInkList(context, name.c_str());
      palette->loadResult = result;
      return result;
    }
    path = fileName ? fileName : palette->fileName;
  } else if (FindPredefined(type)) {
    palette = &context->shared;
    // The shared palette holds one predefined type at a time. Asking for the same type again costs
    // no file access; asking for another replaces the contents.
    if (palette->type == type && palette->entries) return TRUE;
    char dir[MAX_PATH] = "";
    CfgGetDataDir(dir, sizeof dir);
    // No separator is added, so the folder text has to end with one.
    path = std::string(dir) + RtLoadString(PalFileNameText(type));
    std::strncpy(palette->fileName, path.c_str(), kPalFileNameBytes - 1);
    palette->fileName[kPalFileNameBytes - 1] = 0;
  } else if (type == PAL_TYPE_SPOT) {
    return PalBuildInkPalette(context);
  } else {
    return FALSE;
  }

  std::string bytes;
  if (!ReadFileBytes(path.c_str(), &bytes)) {
    ClrFileErrorBox(1, path.c_str());
    PalNewBlock(palette, kPalEmptyEntries);
    palette->type = type;
    palette->modified = 0;
    palette->changed = 1;
    return FALSE;
  }
  if (!PalParseFile(palette, (const uint8_t*)bytes.data(), bytes.size(), type)) return FALSE;
  RecordCustomFile(context);
  palette->type = type;
  palette->modified = 0;
  return TRUE;
}

BOOL PalWriteCustomFile(PaletteContext* context) {
  Palette* palette = &context->custom;
  if (TextPaletteKind(palette->fileName) != 0) return TRUE;
  const PaletteEntry* entries = nullptr;
  // An empty palette needs no block: PalSerialise gets a null pointer with count 0 and yields just
  // the 4-byte header.
  if (palette->count > 0) {
    entries = palette->entries ? (const PaletteEntry*)HmLock(palette->entries, 2) : nullptr;
    // The block must really hold count entries, since PalSerialise reads that many without
    // checking.
    if (!entries || HmGetSize(palette->entries) < (DWORD)palette->count * kPalEntryBytes) {
      RtErrorBox(RT_ERR_LOCK, kModule, __LINE__, nullptr, FALSE);
      return FALSE;
    }
  }
  std::string bytes = PalSerialise(entries, palette->count);
  if (kernel::SaveWholeFile(palette->fileName, bytes) != ERROR_SUCCESS) {
    ClrFileErrorBox(1, palette->fileName);
    return FALSE;
  }
  RecordCustomFile(context);
  return TRUE;
}

BOOL PalSetCustomFile(PaletteContext* context, LPCSTR fileName, int kind) {
  Palette* palette = &context->custom;
  std::string name = fileName ? fileName : "";
  // The name is stored before loading because PalReadFile looks at the stored one. With kind 0, a
  // name that has a text-palette extension therefore still goes to the matching list reader.
  std::strncpy(palette->fileName, name.c_str(), kPalFileNameBytes - 1);
  palette->fileName[kPalFileNameBytes - 1] = 0;
  BOOL result;
  if (kind == 2)
    result = ReadCmykList(context, name.c_str());
  else if (kind == 1)
    result = ReadInkList(context, name.c_str());
  else
    result = PalReadFile(context, PAL_TYPE_CUSTOM, name.c_str());
  palette->loadResult = result;
  return result;
}

// Tests quietly: a file that can't be opened, or has fewer than two bytes, is just not binary.
// PalTestFileKind shows the error box when the open fails.
BOOL PalIsBinaryFile(LPCSTR fileName) {
  FILE* file = std::fopen(kernel::HostPath(fileName).c_str(), "rb");
  if (!file) return FALSE;
  uint8_t head[2];
  bool ok = std::fread(head, 1, 2, file) == 2;
  std::fclose(file);
  if (!ok) return FALSE;
  uint16_t magic = LoadLE16(head);
  return magic == kPalMagic || magic == kPalMagicOld;
}

BOOL PalTestFileKind(LPCSTR fileName, int kind) {
  FILE* file = ClrOpenFile(fileName, 0);
  if (!file) {
    ClrFileErrorBox(1, fileName);
    return FALSE;
  }
  BOOL result = FALSE;
  if (kind == 0) {
    uint8_t head[2];
    if (std::fread(head, 1, 2, file) == 2) result = LoadLE16(head) == kPalMagic || LoadLE16(head) == kPalMagicOld;
  } else {
    char line[kTextLineChars + 1];
    // A text kind is judged by the first non-empty line alone, so a list that opens with some
    // other line is not recognised, although the list readers would skip that line.
    if (ClrReadLine(line, sizeof line, file) >= 0) {
      if (kind == 2) {
        PaletteEntry entry;
        result = ParseCmykLine(line, &entry);
      } else if (kind == 1) {
        const char* p = line;
        while (*p == ' ' || *p == '\t') ++p;
        if (*p == 'P' || *p == 'U') {
          ++p;
          int a, b;
          // Only the letter and two numbers are asked for here, which is less than ParseInkLine
          // needs for a U line.
          result = NextNumber(&p, &a) && NextNumber(&p, &b);
        }
      }
    }
  }
  ClrCloseFile(file);
  return result;
}

void PalClearCustom(PaletteContext* context, LPCSTR fileName) {
  Palette* palette = &context->custom;
  PalNewBlock(palette, kPalEmptyEntries);
  std::string name;
  if (fileName) {
    // Copied first because fileName may be palette->fileName itself, and strncpy must not be given
    // overlapping buffers.
    name = fileName;
  } else {
    // Folder and file name are joined as they are, so customDir has to end with a separator. A
    // null folder leaves the bare file name.
    name = context->customDir ? context->customDir : "";
    name += RtLoadString(kTxtDefaultCustomFile);
  }
  std::strncpy(palette->fileName, name.c_str(), kPalFileNameBytes - 1);
  palette->fileName[kPalFileNameBytes - 1] = 0;
  palette->changed = 1;
  palette->modified = 0;
}

void PalFormatEntryName(LPSTR out, int size, LPCSTR storedName, int type) {
  // snprintf takes an unsigned size, so a negative one would turn into a huge limit.
  if (size <= 0) return;
  if (FindPredefined(type)) {
    char prefix[256];
    RtLoadResourceText(PalNamePrefixText(type), prefix, sizeof prefix);
    std::snprintf(out, size, "%s%s", prefix, storedName);
  } else {
    std::snprintf(out, size, "%s", storedName);
  }
}

// ---------------------------------------------------------------------------
// File services

FILE* ClrOpenFile(LPCSTR path, int mode) {
  const char* how;
  // Every mode opens in binary, so CR and LF reach the line readers untranslated. Mode 2 needs an
  // existing file, while the write modes create or empty it.
  if (mode == 1 || mode == 0x1001)
    how = "wb";
  else if ((mode & ~0x1000) == 2)
    how = "r+b";
  else
    how = "rb";
  return std::fopen(kernel::HostPath(path).c_str(), how);
}

// The result matters after writing: buffered bytes may reach the disk only on close, and a failure
// then shows up only here.
BOOL ClrCloseFile(FILE* file) { return file && std::fclose(file) == 0; }

size_t ClrWriteChecked(FILE* file, const void* bytes, size_t count) {
  size_t written = std::fwrite(bytes, 1, count, file);
  if (written < count) g_lastFileError = ERROR_WRITE_FAULT;
  return written;
}

DWORD ClrLastFileError() { return g_lastFileError; }

namespace {
// One line; *cut tells whether it stopped at the size rather than at a line
// end or the end of the file.
int ReadLine(LPSTR buffer, int size, FILE* file, bool* cut) {
  *cut = false;
  if (size <= 0) return -1;
  int ch;
  // Skipping all leading line ends makes CR LF count as one and drops empty lines, so a result of
  // -1 can't be confused with a blank line.
  do ch = std::fgetc(file);
  while (ch == '\r' || ch == '\n');
  if (ch == EOF) {
    buffer[0] = 0;
    return -1;
  }
  int n = 0;
  while (ch != EOF && ch != '\r' && ch != '\n') {
    // Tested only when another character of the line is waiting, so a line of exactly size - 1
    // characters is not counted as cut. The waiting character is pushed back, and ClrReadLine's
    // next call goes on from there.
    if (n == size - 1) {
      std::ungetc(ch, file);
      *cut = true;
      break;
    }
    buffer[n++] = (char)ch;
    ch = std::fgetc(file);
  }
  buffer[n] = 0;
  return n;
}
}  // namespace

int ClrReadLine(LPSTR buffer, int size, FILE* file) {
  bool cut;
  return ReadLine(buffer, size, file, &cut);
}

int ClrReadWholeLine(LPSTR buffer, int size, FILE* file) {
  bool cut;
  int n = ReadLine(buffer, size, file, &cut);
  if (cut) {
    int ch;
    // Eats the rest together with its line end. With an 80-byte buffer, a 100-character line
    // yields 79 characters and 21 are dropped here.
    while ((ch = std::fgetc(file)) != EOF && ch != '\r' && ch != '\n') {
    }
  }
  return n;
}

int ClrParseInt(LPCSTR* text) {
  long long v = 0;
  const char* p = *text;
  while (std::isdigit((unsigned char)*p)) {
    v = v * 10 + (*p++ - '0');
    // Clamping after every digit keeps the next multiplication within 64 bits, while the loop
    // still consumes the whole run. "4294967296" returns 2147483647 and leaves no digits behind to
    // be read as another number.
    if (v > INT_MAX) v = INT_MAX;
  }
  *text = p;
  return (int)v;
}

// Only the local copy of the pointer moves, so the caller's text position stays as it was.
int ClrParseLeadingInt(LPCSTR text) { return ClrParseInt(&text); }

namespace {
bool g_messagesLoaded = false;
char g_caption[128], g_format[256], g_kindOpen[64], g_kindRead[64], g_kindOther[64];
}  // namespace

void ClrLoadMessages() {
  if (g_messagesLoaded) return;
  RtLoadResourceText(kTxtErrorCaption, g_caption, sizeof g_caption);
  RtLoadResourceText(kTxtErrorFormat, g_format, sizeof g_format);
  RtLoadResourceText(kTxtKindOpen, g_kindOpen, sizeof g_kindOpen);
  RtLoadResourceText(kTxtKindRead, g_kindRead, sizeof g_kindRead);
  RtLoadResourceText(kTxtKindOther, g_kindOther, sizeof g_kindOther);
  g_messagesLoaded = g_format[0] != 0;  // without the library, try again later
}

// Loads the texts on demand, so callers need not call ClrLoadMessages first. A null file name is
// shown as empty text.
void ClrFileErrorBox(int kind, LPCSTR fileName) {
  ClrLoadMessages();
  const char* word = kind == 1 ? g_kindOpen : kind == 2 ? g_kindRead : g_kindOther;
  char text[512];
  RtFormatChecked(text, sizeof text, g_format, "%s %s", "ss", word, fileName ? fileName : "");
  // The box has no owner window, so MB_TASKMODAL is what keeps the thread's other top-level
  // windows disabled until it is closed.
  MessageBoxA(nullptr, text, g_caption, MB_OK | MB_ICONWARNING | MB_TASKMODAL);
}
