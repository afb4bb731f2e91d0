/*
 * Carries Macintosh-style file calls out on CFile and CArchive objects, with a FileRec as the
 * reference passed between them. Opening or creating turns a name or FileSpec into a C path and
 * makes an owned record. Transfers and positioning then go through small helpers that choose
 * between the record's archive and its file, and platform exceptions are caught and returned as
 * status codes. Owned records end in FSClose, which frees them, while wrapped ones need
 * TbFileRecDispose. FileSpec paths are interned in a table shared by the whole process, so
 * returned path pointers stay valid.
 */
#include "mac/files.h"

#include <cstring>
#include <mutex>
#include <new>
#include <string>
#include <unordered_set>

#include "platform/base/byteorder.h"
#include "platform/base/winbase.h"
#include "platform/kernel/fileapi.h"

TbFileHooks g_tbFileHooks = {nullptr};

namespace {

// A Str255 path as a C text.
struct CPath {
  // A null name gives an empty text, which the open, delete and catalogue helpers refuse before
  // asking the platform.
  explicit CPath(ConstStr255Param name) {
    size_t n = name ? name[0] : 0;
    if (n) memcpy(text, name + 1, n);
    // A length byte of 255 puts the terminator at index 255, the last place in the array, so no
    // Str255 can overrun it.
    text[n] = 0;
  }
  char text[256];
};

// Texts that live as long as the process: the full paths of file locations
// and the names TbFileSpecPath hands out.
const char* Intern(const std::string& s) {
  // The lock covers both the insertion and the lookup, so locations may be set from several
  // threads.
  static std::mutex lock;
  static std::unordered_set<std::string> texts;
  std::lock_guard<std::mutex> guard(lock);
  // Inserting a text already present returns the existing entry. Set elements keep their address
  // when the table grows and nothing is erased, so the pointer stays good; each distinct text
  // costs memory until exit.
  return texts.insert(s).first->c_str();
}

// Compares the whole mask rather than testing bits: 0xC0000000 gives read and write, while 0 or an
// unknown combination falls through to read only.
UINT ModeForAccess(uint32_t access) {
  if (access == kPBAccessWrite) return CFile::modeWrite | CFile::typeBinary;
  if (access == kPBAccessReadWrite) return CFile::modeReadWrite | CFile::typeBinary;
  return CFile::modeRead | CFile::typeBinary;
}

// Opens a path as a new record of kind 0; 1 and no record on failure.
OSErr OpenPath(const char* path, UINT mode, FileRec** out) {
  if (path == nullptr || *path == 0) return kPlatformFileErr;
  auto* file = new (std::nothrow) CFile();
  if (file == nullptr) return kPlatformFileErr;
  if (!file->Open(path, mode)) {
    delete file;
    return kPlatformFileErr;
  }
  // The parentheses zero the record, so archive starts null and transfers go directly to the file.
  auto* rec = new (std::nothrow) FileRec();
  if (rec == nullptr) {
    delete file;
    return kPlatformFileErr;
  }
  rec->file = file;
  rec->kind = kFileRecOwned;
  *out = rec;
  return noErr;
}

// The record does not delete its file by itself, so both go here, file first because its pointer
// lives in the record.
void FreeOwned(FileRec* rec) {
  delete rec->file;
  delete rec;
}

// Positions a record's file; modes outside 0..2 leave it alone.  For an
// archive the buffered bytes are settled first so the file stands where
// the archive does.
void Position(FileRec* rec, int16_t mode, int32_t offset) {
  // With kPBAtMark (130) the call returns here, so the offset is ignored and an archive is not
  // flushed.
  if (mode < kPBFromStart || mode > kPBFromEnd) return;
  // Without this, bytes waiting in a storing archive would land at the new place, and a loading
  // archive would go on serving bytes read ahead from the old one.
  if (rec->archive) rec->archive->Flush();
  UINT from = mode == kPBFromStart ? CFile::begin : mode == kPBFromMark ? CFile::current : CFile::end;
  // The offset is signed: mode kPBFromEnd with -16 stands 16 bytes before the end.
  rec->file->Seek(offset, from);
}

// Reads through the record; the count read.
UINT ReadRec(FileRec* rec, void* buffer, UINT count) {
  if (rec->archive) return rec->archive->Read(buffer, count);
  return rec->file->Read(buffer, count);
}

// Writes through the record; the advance of the file position.  A CFile
// that fails part-way throws; the caller works out what was written.
void WriteRec(FileRec* rec, const void* buffer, UINT count) {
  if (rec->archive) rec->archive->Write(buffer, count);
  else rec->file->Write(buffer, count);
}

bool Usable(const FileRec* rec) { return rec != nullptr && rec->file != nullptr; }

// The position of a record's file, or -1.
int32_t FilePosition(FileRec* rec) {
  // Does not flush, so it is used just for records without an archive. Catching here lets the
  // write calls ask for the position inside their own exception handlers.
  try {
    return (int32_t)rec->file->GetPosition();
  } catch (CException* e) {
    e->Delete();
    return -1;
  }
}

OSErr CreateWithHeader(const char* path, OSType creator, OSType type) {
  FileRec* rec = nullptr;
  if (OpenPath(path, CFile::modeCreate | CFile::modeReadWrite | CFile::typeBinary, &rec) != noErr)
    return kPlatformFileErr;
  uint8_t header[8];
  // Least significant byte first: a creator of 0x41424344 is stored as 44 43 42 41.
  StoreLE32(header, creator);
  StoreLE32(header + 4, type);
  OSErr err;
  // The hook gets an open record and must leave it open, since the close below runs on either
  // path.
  if (g_tbFileHooks.writeBlock) {
    err = g_tbFileHooks.writeBlock(rec, header, 8);
  } else {
    int32_t n = 8;
    err = FSWrite(rec, &n, header);
    if (err == noErr && n != 8) err = kPlatformFileErr;
  }
  // Closed even after a failed write, so the record is not leaked; the write's error takes
  // precedence over the close's.
  OSErr closed = FSClose(rec);
  return err != noErr ? err : closed;
}

OSErr CatInfo(const char* path, Boolean* locked) {
  // Cleared before any test, so a caller that ignores the status reads "not locked" for a missing
  // file.
  if (locked) *locked = 0;
  if (path == nullptr || *path == 0) return fnfErr;
  DWORD attr = GetFileAttributesA(path);
  if (attr == INVALID_FILE_ATTRIBUTES) {
    // Read straight after the failing call, because a later platform call may replace the error
    // code.
    DWORD e = GetLastError();
    return (e == ERROR_FILE_NOT_FOUND || e == ERROR_PATH_NOT_FOUND) ? fnfErr : kPlatformFileErr;
  }
  if (locked) *locked = (attr & FILE_ATTRIBUTE_READONLY) ? 1 : 0;
  return noErr;
}

}  // namespace

// --- Parameter-block calls ------------------------------------------------

OSErr PBHOpen(ParamBlock* pb) {
  if (pb == nullptr) return kPlatformFileErr;
  CPath path(pb->name);
  FileRec* rec = nullptr;
  if (OpenPath(path.text, ModeForAccess(pb->access), &rec) != noErr) return kPlatformFileErr;
  rec->file->GetStatus(rec->status);
  // Overwrites the field without closing a record already there, so a block being reused must be
  // closed first.
  pb->file = rec;
  return noErr;
}

OSErr PBClose(ParamBlock* pb) {
  if (pb == nullptr || !Usable(pb->file)) return kPlatformFileErr;
  // The field keeps its borrowed or archive record, which the holder still has to dispose of.
  if (pb->file->kind != kFileRecOwned) return noErr;
  OSErr err = FSClose(pb->file);
  // Cleared even when the close failed, because FSClose has freed the record by then.
  pb->file = nullptr;
  return err;
}

OSErr PBSetFPos(ParamBlock* pb) {
  if (pb == nullptr || !Usable(pb->file)) return kPlatformFileErr;
  try {
    Position(pb->file, pb->posMode, pb->position);
    pb->file->file->GetStatus(pb->file->status);
  } catch (CException* e) {
    e->Delete();
    return kPlatformFileErr;
  }
  return noErr;
}

OSErr PBRead(ParamBlock* pb) {
  if (pb == nullptr || !Usable(pb->file)) return kPlatformFileErr;
  pb->actual = 0;
  // A negative count is refused because the cast to UINT would turn -1 into 4294967295. A null
  // buffer is accepted for a request of 0.
  if (pb->requested < 0 || (pb->buffer == nullptr && pb->requested > 0)) return kPlatformFileErr;
  FileRec* rec = pb->file;
  try {
    Position(rec, pb->posMode, pb->position);
    UINT n = ReadRec(rec, pb->buffer, (UINT)pb->requested);
    pb->actual = (int32_t)n;
    // TbFileTell flushes an archive first, so this is the place reached by the caller and not the
    // end of the read-ahead.
    int32_t pos = TbFileTell(rec);
    // With kPBFromStart the next read continues from here: 40 bytes read at 100 leave 140. With
    // kPBFromMark the same value would count as a distance, so the caller must set it anew.
    if (pos >= 0) pb->position = pos;
    // A short read still delivers its bytes: asking for 100 with 40 left gives actual 40 and
    // eofErr. A request of 0 at the end succeeds.
    return n < (UINT)pb->requested ? eofErr : noErr;
  } catch (CException* e) {
    e->Delete();
    return kPlatformFileErr;
  }
}

OSErr PBWrite(ParamBlock* pb) {
  if (pb == nullptr || !Usable(pb->file)) return kPlatformFileErr;
  pb->actual = 0;
  if (pb->requested < 0 || (pb->buffer == nullptr && pb->requested > 0)) return kPlatformFileErr;
  FileRec* rec = pb->file;
  int32_t start = -1;
  try {
    Position(rec, pb->posMode, pb->position);
    // Taken after positioning, so a later difference counts written bytes alone. An archive
    // buffers its output and the file position says nothing about it, so start stays -1 and a
    // failure reports 0.
    if (!rec->archive) start = (int32_t)rec->file->GetPosition();
    WriteRec(rec, pb->buffer, (UINT)pb->requested);
    // The position field is not advanced, unlike in PBRead; a following write with kPBFromStart
    // needs its own offset.
    pb->actual = pb->requested;
    return noErr;
  } catch (CException* e) {
    e->Delete();
    // Report what reached the file before the failure, nothing more.
    if (start >= 0) {
      int32_t now = FilePosition(rec);
      // If a 512-byte write starts at 1000 and fails with the file at 1300, actual becomes 300.
      if (now > start) pb->actual = now - start;
    }
    return kPlatformFileErr;
  }
}

OSErr PBHCreate(ParamBlock* pb) {
  if (pb == nullptr) return kPlatformFileErr;
  CPath path(pb->name);
  FileRec* rec = nullptr;
  if (OpenPath(path.text, CFile::modeCreate | CFile::modeReadWrite | CFile::typeBinary, &rec) != noErr)
    return kPlatformFileErr;
  // The record is local, so the block's file field is not touched.
  return FSClose(rec);
}

OSErr PBHDelete(ParamBlock* pb) {
  if (pb == nullptr) return kPlatformFileErr;
  CPath path(pb->name);
  if (path.text[0] == 0) return fnfErr;
  if (DeleteFileA(path.text)) return noErr;
  DWORD e = GetLastError();
  return (e == ERROR_FILE_NOT_FOUND || e == ERROR_PATH_NOT_FOUND) ? fnfErr : kPlatformFileErr;
}

OSErr TbPBSeekAndTell(ParamBlock* pb) {
  // Also checks the block and its record, which is why they are used below without another test.
  OSErr err = PBSetFPos(pb);
  if (err != noErr) return err;
  int32_t pos = TbFileTell(pb->file);
  if (pos < 0) return kPlatformFileErr;
  pb->position = pos;
  return noErr;
}

OSErr TbPBResetCounts(ParamBlock* pb) {
  if (pb == nullptr || !Usable(pb->file)) return kPlatformFileErr;
  int32_t pos = TbFileTell(pb->file);
  if (pos < 0) return kPlatformFileErr;
  pb->position = pos;
  // Mode 0 together with the position just stored makes the next transfer start exactly where the
  // file stands.
  pb->posMode = 0;
  pb->requested = 0;
  pb->actual = 0;
  return noErr;
}

OSErr PBGetEOF(ParamBlock* pb) {
  if (pb == nullptr) return kPlatformFileErr;
  // A block without a record is refused by GetEOF, and length then keeps its old value.
  return GetEOF(pb->file, &pb->length);
}

OSErr TbPBSetEOF(ParamBlock*) { return noErr; }
OSErr TbPBFlush(ParamBlock*) { return noErr; }

int32_t TbFileTell(FileRec* file) {
  if (!Usable(file)) return -1;
  try {
    // May move the file: a loading archive gives back its read-ahead, a storing one writes its
    // pending bytes.
    if (file->archive) file->archive->Flush();
    return (int32_t)file->file->GetPosition();
  } catch (CException* e) {
    e->Delete();
    return -1;
  }
}

// --- File-reference calls -------------------------------------------------

OSErr HOpen(ConstStr255Param name, int32_t, FileRec** out, uint32_t mode) {
  if (out == nullptr) return kPlatformFileErr;
  // The marker has every bit set and would be meaningless as a mode word, so it is replaced before
  // the open.
  if (mode == kHOpenReadWrite) mode = CFile::modeReadWrite | CFile::typeBinary;
  CPath path(name);
  return OpenPath(path.text, mode, out);
}

OSErr FSpOpenDF(const FileSpec* location, int8_t, FileRec** out) {
  if (location == nullptr || out == nullptr) return kPlatformFileErr;
  return OpenPath(TbFileSpecPath(location), CFile::modeReadWrite | CFile::typeBinary, out);
}

OSErr HCreate(ConstStr255Param name, int32_t, OSType creator, OSType type) {
  CPath path(name);
  return CreateWithHeader(path.text, creator, type);
}

OSErr FSpCreate(const FileSpec* location, OSType creator, OSType type, int16_t) {
  if (location == nullptr) return kPlatformFileErr;
  return CreateWithHeader(TbFileSpecPath(location), creator, type);
}

// The count goes both ways: bytes wanted in, bytes read out, and 0 on failure. Reaching the end is
// no error here, unlike PBRead, so callers must compare counts: 512 wanted with 100 left returns
// noErr and 100.
OSErr FSRead(FileRec* file, int32_t* count, void* buffer) {
  if (count == nullptr) return kPlatformFileErr;
  int32_t want = *count;
  *count = 0;
  if (!Usable(file) || want < 0 || (buffer == nullptr && want > 0)) return kPlatformFileErr;
  try {
    *count = (int32_t)ReadRec(file, buffer, (UINT)want);
    return noErr;
  } catch (CException* e) {
    e->Delete();
    return kPlatformFileErr;
  }
}

OSErr FSWrite(FileRec* file, int32_t* count, const void* buffer) {
  if (count == nullptr) return kPlatformFileErr;
  int32_t want = *count;
  *count = 0;
  if (!Usable(file) || want < 0 || (buffer == nullptr && want > 0)) return kPlatformFileErr;
  // FilePosition catches its own exceptions, so this can stand outside the try; a result of -1
  // means a failed write reports a count of 0.
  int32_t start = file->archive ? -1 : FilePosition(file);
  try {
    WriteRec(file, buffer, (UINT)want);
    *count = want;
    return noErr;
  } catch (CException* e) {
    e->Delete();
    if (start >= 0) {
      int32_t now = FilePosition(file);
      if (now > start) *count = now - start;
    }
    return kPlatformFileErr;
  }
}

OSErr SetFPos(FileRec* file, int16_t mode, int32_t offset) {
  if (!Usable(file)) return kPlatformFileErr;
  try {
    // A mode outside 0 to 2 succeeds without moving. The record's status is not refreshed, as it
    // is by PBSetFPos.
    Position(file, mode, offset);
    return noErr;
  } catch (CException* e) {
    e->Delete();
    return kPlatformFileErr;
  }
}

OSErr GetEOF(FileRec* file, int32_t* length) {
  if (!Usable(file) || length == nullptr) return kPlatformFileErr;
  try {
    // Bytes still waiting in a storing archive would otherwise be missing from the length.
    if (file->archive) file->archive->Flush();
    *length = (int32_t)file->file->GetLength();
    return noErr;
  } catch (CException* e) {
    e->Delete();
    return kPlatformFileErr;
  }
}

OSErr FSClose(FileRec* file) {
  if (!Usable(file)) return kPlatformFileErr;
  // Returns success with the record still allocated; TbFileRecDispose is what frees kinds 1 and 2.
  if (file->kind != kFileRecOwned) return noErr;
  OSErr err = noErr;
  try {
    file->file->Close();
  } catch (CException* e) {
    e->Delete();
    err = kPlatformFileErr;
  }
  // Reached after a failed close too, so the caller's pointer is dead whatever status comes back,
  // and closing again is not allowed.
  FreeOwned(file);
  return err;
}

OSErr GetFInfo(ConstStr255Param, int32_t, FInfo* info) {
  if (info) memset(info, 0, sizeof *info);
  return noErr;
}

OSErr TbFileRecWrap(CFile* file, FileRec** out) {
  if (file == nullptr || out == nullptr) return kPlatformFileErr;
  auto* rec = new (std::nothrow) FileRec();
  if (rec == nullptr) return kPlatformFileErr;
  // The archive field stays null, so transfers use the file directly. The file must outlive the
  // record.
  rec->file = file;
  rec->kind = kFileRecBorrowed;
  *out = rec;
  return noErr;
}

OSErr TbFileRecWrapArchive(CArchive* archive, FileRec** out) {
  if (archive == nullptr || archive->GetFile() == nullptr || out == nullptr) return kPlatformFileErr;
  auto* rec = new (std::nothrow) FileRec();
  if (rec == nullptr) return kPlatformFileErr;
  rec->archive = archive;
  // Both pointers are kept because data moves through the archive while seeking, telling and
  // length use the file. The archive must outlive the record.
  rec->file = archive->GetFile();
  rec->kind = kFileRecArchive;
  *out = rec;
  return noErr;
}

void TbFileRecDispose(FileRec* file) {
  if (file == nullptr) return;
  if (file->kind == kFileRecOwned) {
    // FSClose frees an owned record itself, so falling through to the delete would free it twice.
    FSClose(file);
    return;
  }
  delete file;
}

OSErr TbFileGetLocation(FileRec* file, FileSpec* out) {
  if (!Usable(file) || out == nullptr) return kPlatformFileErr;
  CString path = file->file->GetFilePath();
  // A file without a path has no location; the output is left unchanged.
  if (path.IsEmpty()) return kPlatformFileErr;
  out->volume = 0;
  out->folderId = 0;
  TbFileSpecSetPath(out, path);
  return noErr;
}

OSErr TbFileGetCatInfo(ConstStr255Param name, Boolean* locked) {
  CPath path(name);
  return CatInfo(path.text, locked);
}

OSErr FSpGetCatInfo(const FileSpec* location, Boolean* locked) {
  if (location == nullptr) return kPlatformFileErr;
  return CatInfo(TbFileSpecPath(location), locked);
}

// --- File locations -------------------------------------------------------

void TbFileSpecSetPath(FileSpec* location, const char* path) {
  if (location == nullptr) return;
  // The name is wiped before the path is read, so path must not point into this location's own
  // name field.
  memset(location->name, 0, sizeof location->name);
  location->fullPath = nullptr;
  if (path == nullptr) return;
  size_t len = strlen(path);
  size_t n = len < (size_t)kStr63Capacity ? len : (size_t)kStr63Capacity;
  location->name[0] = (unsigned char)n;
  memcpy(location->name + 1, path, n);
  // An 80-character path leaves 63 characters in the name and all 80 here.
  location->fullPath = Intern(std::string(path, len));
}

// The name field has the last word, since code may change it without clearing fullPath. After an
// 80-character path, lengths 63 and 63 with equal bytes return the full path; a name changed to
// "a.txt" has length 5, so the name itself is interned and returned.
const char* TbFileSpecPath(const FileSpec* location) {
  if (location == nullptr) return "";
  size_t n = location->name[0] > kStr63Capacity ? (size_t)kStr63Capacity : location->name[0];
  if (location->fullPath != nullptr) {
    size_t len = strlen(location->fullPath);
    size_t prefix = len < (size_t)kStr63Capacity ? len : (size_t)kStr63Capacity;
    if (n == prefix && memcmp(location->name + 1, location->fullPath, n) == 0) return location->fullPath;
  }
  return Intern(std::string(reinterpret_cast<const char*>(location->name + 1), n));
}

void TbFileSpecWrite(const FileSpec* location, uint8_t out[kFileSpecStoredSize]) {
  memset(out, 0, kFileSpecStoredSize);
  if (location == nullptr) return;
  // A volume word that holds a native pointer (an open file record) cannot
  // be stored; 1 marks that it was set.
  intptr_t v = location->volume;
  // A small negative number such as -1 fits and is stored as 0xFFFFFFFF.
  uint32_t volume = (v >= INT32_MIN && v <= INT32_MAX) ? (uint32_t)(int32_t)v : 1u;
  StoreLE32(out, volume);
  StoreLE32(out + 4, (uint32_t)location->folderId);
  size_t n = location->name[0] > kStr63Capacity ? (size_t)kStr63Capacity : location->name[0];
  // The layout is 4 + 4 + 1 + 63 = 72 bytes. The full path is not stored, so a longer path comes
  // back as its first 63 characters.
  out[8] = (uint8_t)n;
  memcpy(out + 9, location->name + 1, n);
}

void TbFileSpecRead(FileSpec* location, const uint8_t in[kFileSpecStoredSize]) {
  if (location == nullptr) return;
  // The cast through int32_t restores the sign, so a stored 0xFFFFFFFF reads back as -1 where
  // intptr_t is wider.
  location->volume = (intptr_t)(int32_t)LoadLE32(in);
  location->folderId = (int32_t)LoadLE32(in + 4);
  memset(location->name, 0, sizeof location->name);
  // A length byte of 200 is cut to 63, which keeps the copy inside both the 72 stored bytes and
  // the name field.
  size_t n = in[8] > kStr63Capacity ? (size_t)kStr63Capacity : in[8];
  location->name[0] = (unsigned char)n;
  memcpy(location->name + 1, in + 9, n);
  // Must be reset, since an older pointer left in the structure would be compared with the new
  // name by TbFileSpecPath.
  location->fullPath = nullptr;
}
