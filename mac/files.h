// Macintosh-style file calls over the class library's CFile and CArchive:
// parameter-block calls (PBHOpen, PBRead, ...) for the buffered streams and
// the preferences file, file-reference calls (HOpen, FSRead, HCreate, ...)
// for the scene stream, library items and surface libraries.
//
// Names arrive as Str255 paths, absolute or relative to the current folder;
// volume and folder numbers are carried but not used.  The FileSpec forms
// (FSpCreate, FSpOpenDF, ...) open TbFileSpecPath(location), so a chosen path
// longer than the 63 characters of the stored name still reaches its file.
//
// Status: 0 success; 1 for any failure of the platform's file calls (also a
// call given no file record); -39 end of file (PBRead); -43 file not found
// (PBHDelete, TbFileGetCatInfo).
#pragma once

#include "mac/mactypes.h"
#include "platform/mfc/archive.h"
#include "platform/mfc/file.h"

// The file reference handed out by the open calls.
struct FileRec {
  CArchive* archive;    // kind 2: the archive reads and writes go through
  CFile* file;          // the platform file
  CFileStatus status;   // filled by PBHOpen, refreshed by PBSetFPos
  int32_t kind;         // see below
};

enum : int32_t {
  kFileRecOwned = 0,     // opened and owned by the shim
  kFileRecBorrowed = 1,  // a file object owned by someone else
  kFileRecArchive = 2,   // a file reached through an archive
};

// The access masks of a parameter block.
enum : uint32_t {
  kPBAccessRead = 0x80000000u,
  kPBAccessWrite = 0x40000000u,
  kPBAccessReadWrite = 0xC0000000u,
};

// Positioning modes of a parameter block.  Any other value (the streams pass
// kPBAtMark) reads or writes at the current position.
enum : int16_t {
  kPBFromStart = 0,
  kPBFromMark = 1,
  kPBFromEnd = 2,
  kPBAtMark = 130,
};

// The parameter block of the PB calls (in memory, owned by the caller).
struct ParamBlock {
  int32_t completion;  // cleared by the stream layer; no call reads it
  OSErr result;        // kept by the stream layer; the calls do not set it
  StringPtr name;      // the Str255 path
  int32_t volume;      // carried, not used
  FileRec* file;       // set by PBHOpen
  int8_t version;      // 0
  uint32_t access;     // kPBAccess*
  int32_t length;      // PBGetEOF
  void* buffer;
  int32_t requested;   // bytes to read or write
  int32_t actual;      // bytes read or written
  int16_t posMode;     // kPBFromStart, kPBFromMark, kPBFromEnd, other: at the mark
  int32_t position;    // the offset of the positioning; after a read the new position
};

// Finder information: files carry none on this platform.
struct FInfo {
  OSType fdType;
  OSType fdCreator;
  uint16_t fdFlags;
  MacPoint fdLocation;
  int16_t fdFldr;
};

// Filled in by the scene stream at start-up.  writeBlock writes HCreate's
// header so that it counts towards the save progress; unset, the header is
// written with FSWrite.
struct TbFileHooks {
  OSErr (*writeBlock)(FileRec* file, const void* data, int32_t count);
};
extern TbFileHooks g_tbFileHooks;

// --- Parameter-block calls ------------------------------------------------
// Opens the block's file in binary mode (write only for kPBAccessWrite, read
// and write for kPBAccessReadWrite, else read only), fills the record's
// status and stores the new record in the block.  A failed open leaves the
// block's file field as it was.
OSErr PBHOpen(ParamBlock* pb);
// Closes the block's file and frees its record (clearing the field); a
// borrowed or archive record is left alone (0).
OSErr PBClose(ParamBlock* pb);
// Positions by posMode and position (other modes do nothing); refreshes the
// record's status.
OSErr PBSetFPos(ParamBlock* pb);
// Positions as PBSetFPos and reads `requested` bytes: `actual` gets the
// count read and `position` the new position; -39 when the end came first.
OSErr PBRead(ParamBlock* pb);
// Positions and writes `requested` bytes; `actual` gets the advance of the
// file position.
OSErr PBWrite(ParamBlock* pb);
// Creates the named file empty (an existing one is cut to 0) and closes it.
OSErr PBHCreate(ParamBlock* pb);
// Deletes the named file; -43 when it does not exist.
OSErr PBHDelete(ParamBlock* pb);
// PBSetFPos, then `position` gets the file position.
OSErr TbPBSeekAndTell(ParamBlock* pb);
// `position` gets the file position; posMode, requested and actual become 0.
OSErr TbPBResetCounts(ParamBlock* pb);
// `length` gets the file's length.
OSErr PBGetEOF(ParamBlock* pb);
// Writes reach the file at once: nothing to do (0).
OSErr TbPBSetEOF(ParamBlock* pb);
OSErr TbPBFlush(ParamBlock* pb);
// The current position of a record (an archive is flushed first); -1 for
// no record or a failure.
int32_t TbFileTell(FileRec* file);

// --- File-reference calls -------------------------------------------------
// The CFile mode word that stands for read and write, binary.
enum : uint32_t { kHOpenReadWrite = 0xFFFFFFFFu };
// Opens the named file with a CFile mode word (kHOpenReadWrite: read and
// write, binary) as a record of kind 0.  A missing file gives 1 and leaves
// *out untouched.  The folder is ignored.
OSErr HOpen(ConstStr255Param name, int32_t folder, FileRec** out, uint32_t mode);
// HOpen of the location's path, read and write; the permission is ignored.
OSErr FSpOpenDF(const FileSpec* location, int8_t permission, FileRec** out);
// Creates the file (cutting an existing one), writes the 8-byte header
// (creator, then type, each a little-endian 32-bit number) and closes it.
OSErr HCreate(ConstStr255Param name, int32_t folder, OSType creator, OSType type);
// HCreate of the location's path; the script code is ignored.
OSErr FSpCreate(const FileSpec* location, OSType creator, OSType type, int16_t script);
// Reads up to *count bytes; *count gets the number read; 0 (also at the end).
OSErr FSRead(FileRec* file, int32_t* count, void* buffer);
// Writes *count bytes; *count gets the advance of the file position.
OSErr FSWrite(FileRec* file, int32_t* count, const void* buffer);
// Positions by mode (kPBFromStart, kPBFromMark, kPBFromEnd) and offset.
OSErr SetFPos(FileRec* file, int16_t mode, int32_t offset);
// The file's length (of the archive's file after a flush for kind 2).
OSErr GetEOF(FileRec* file, int32_t* length);
// Closes and frees a record of kind 0; kinds 1 and 2 are left alone (0).
OSErr FSClose(FileRec* file);
// 0, with creator and type 0: files carry no finder information here.
OSErr GetFInfo(ConstStr255Param name, int32_t folder, FInfo* info);

// Records over file objects that someone else owns (kinds 1 and 2).  The
// shim never closes their files; TbFileRecDispose frees the record only.
OSErr TbFileRecWrap(CFile* file, FileRec** out);
OSErr TbFileRecWrapArchive(CArchive* archive, FileRec** out);
void TbFileRecDispose(FileRec* file);
// The location of an open record: its path in the name and full path.
OSErr TbFileGetLocation(FileRec* file, FileSpec* out);
// 0 when the named file exists (*locked: it cannot be written), -43 when it
// does not, 1 when the platform cannot tell.
OSErr TbFileGetCatInfo(ConstStr255Param name, Boolean* locked);
OSErr FSpGetCatInfo(const FileSpec* location, Boolean* locked);

// --- File locations -------------------------------------------------------
// Sets the location to a path of any length: the name field gets its first
// 63 characters, the full path is kept (interned for the life of the
// process) in fullPath.  A null path empties both.
void TbFileSpecSetPath(FileSpec* location, const char* path);
// The path the location stands for: the full path while the name field
// still holds its first characters, else the name (a text that lives as
// long as the process).
const char* TbFileSpecPath(const FileSpec* location);
// The stored form, 72 bytes little-endian: volume (32 bits), folder id (32
// bits), the 64-byte name (length at most 63, zero-padded).  A volume word
// holding a native pointer is stored as 1, a mark that it was set.
void TbFileSpecWrite(const FileSpec* location, uint8_t out[kFileSpecStoredSize]);
// Reads the stored form; the length byte is cut to 63 and fullPath is null.
void TbFileSpecRead(FileSpec* location, const uint8_t in[kFileSpecStoredSize]);
