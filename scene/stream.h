// The scene stream: the versioned binary form of one whole scene (surfaces,
// environment, movie settings, bookmarks, views, outlines, the object tree
// with its keys and attached blocks, the default light and the time line).
//
// Every record goes to and from the file field by field, little-endian, in
// its 32-bit layout; native references stand in the stream as marks (0 for
// null, 1 otherwise) unless they are rewritten as numbers (surface index,
// outline number, camera view index, object number).  Every record and
// every section without records ends with an extension word: a byte count
// that writers store as 0 and readers skip.  Records are read at the size
// the stream's size table gives for their kind: a shorter stored record is
// zero-filled, a longer one has its surplus skipped.  The byte layout is
// written down in docs/formats.md.
//
// A stream is read into a scene document (scene/document.h) and becomes
// usable after the linking pass (ScnLinkDocument), which turns the stored
// numbers back into references and frees the number tables.
//
// Status: 0 success; -39 the stream ended early; 0x10000 a stored number or
// size out of range; 0x30000 no document; 0x50000 memory, or a refused
// surfaces section; 0x60000 the user declined a newer version; file-shim
// codes of failed writes; -45 a locked target file.
#pragma once

#include <cstdint>

#include "engine/object.h"
#include "engine/outline.h"
#include "engine/status.h"
#include "mac/files.h"
#include "mac/mactypes.h"

struct SceneDocRecord;  // scene/document.h
struct View3D;
struct LightBlock;

enum : EngStatus {
  kScnEndOfStream = -39,       // a short read, or a skip past the end
  kScnFileLocked = -45,        // the target of a save cannot be written
  kScnFileNotFound = -43,
  kScnOutOfRange = 0x10000,    // a stored number, count or size that does not fit
};

// --- Size table ---------------------------------------------------------------
enum : int32_t {
  kScnSizeEntries = 23,
  kScnSizeTableBytes = 92,
  kScnVersion = 260,        // the version this writer writes and the newest read silently
  kScnHeaderMagic = 911911,  // the extended header's first word
  kScnPathField = 260,      // the stored picture paths
  kScnOutputBlockSize = 164,
};

// Entry numbers of the size table.
enum : int32_t {
  kSzVersion = 0,
  kSzAmbient = 1,         // 16
  kSzMovie = 2,           // 56
  kSzBookmark = 3,        // 100
  kSzBookmarkCount = 4,
  kSzView = 5,            // 228
  kSzViewCount = 6,
  kSzOutlineCount = 7,
  kSzObject = 8,          // 252
  kSzObjectCount = 9,
  kSzKey = 10,            // 236
  kSzLight = 11,          // 188
  kSzReserved12 = 12,     // 0
  kSzFogColour = 13,      // 12
  kSzDefaultLight = 14,   // 188, the workshop block
  kSzReserved15 = 15,     // 44
  kSzReserved16 = 16,     // 12
  kSzReserved17 = 17,     // 4
  kSzReserved18 = 18,     // 20
  kSzReflectionRef = 19,  // 4
  kSzFog = 20,            // 12
  kSzBackdropRef = 21,    // 4
  kSzBackdropPlace = 22,  // 4
};

struct ScnSizeTable {
  int32_t entry[kScnSizeEntries];
};

// A camera bookmark: kept as its 100 stored bytes until the time line that
// owns the bookmarks exists.  The list is singly linked through `next`.
enum : int32_t { kScnBookmarkSize = 100 };
struct ScnBookmark {
  ScnBookmark* next;
  uint8_t bytes[kScnBookmarkSize];  // the first 4 bytes hold the link mark
};

// --- Framing primitives ------------------------------------------------------------
// Buffering of a whole-scene read or write over one file: between Begin and
// End the stream's framing calls below read ahead in blocks or gather the
// written bytes, and the file must be reached through them only.  Begin
// answers false (and nothing is buffered) when a bracket is already open
// or the file's position or length cannot be had.  Ending a read puts the
// file where the stream has read to; ending a write writes what is
// gathered and answers the status of the writes (0, the shim's status, or
// 1 when fewer bytes went out).
bool ScnBeginBufferedRead(FileRec* file);
void ScnEndBufferedRead(FileRec* file);
bool ScnBeginBufferedWrite(FileRec* file);
OSErr ScnEndBufferedWrite(FileRec* file);
// Bytes between the read position and the end of the file, or -1 when
// they cannot be had.
int64_t ScnRemaining(FileRec* file);
// Adds the count to the progress total and writes the bytes; the shim's
// status, or 1 when fewer bytes went out.
OSErr ScnWriteBlock(FileRec* file, int32_t count, const void* data);
// Zero-fills `wanted` bytes of the buffer when the stored size is smaller,
// reads the smaller of the two sizes and skips the surplus of a larger
// stored record.  -39 when the stream ends first; 0x10000 for a negative
// stored size.
OSErr ScnReadBlock(FileRec* file, int32_t stored, int32_t wanted, void* buffer);
// Moves the read position forward; 0 or less does nothing.  -39 when the
// skip would pass the end of the stream.
OSErr ScnSkip(FileRec* file, int32_t count);
OSErr ScnWriteNoExtension(FileRec* file);
// Reads an extension count and skips that many bytes (-39 past the end,
// 0x10000 for a negative count).
OSErr ScnSkipExtension(FileRec* file);
// 32-bit helpers over the two calls above.
OSErr ScnWriteLong(FileRec* file, int32_t value);
OSErr ScnReadLong(FileRec* file, int32_t* value);

// --- Header -------------------------------------------------------------------------
// Fills the table for the document: counts of its bookmarks, views,
// outlines and objects.  0, or 0x30000 without a document.
EngStatus ScnFillSizeTable(SceneDocRecord* doc, ScnSizeTable* table);
EngStatus ScnWriteHeader(FileRec* file, const ScnSizeTable* table);
// Reads either header form into the table; the extended form replaces the
// current render output block and the remembered picture paths.  A table
// length other than 92 or a stored entry out of range gives 0x10000.
EngStatus ScnReadHeader(FileRec* file, ScnSizeTable* table);
// The table of the stream most recently read or written.
const ScnSizeTable* ScnGetSizeTable();
// Replaces the module's table (the library items keep the scene's table
// around an item's write or read and put it back afterwards).
void ScnSetSizeTable(const ScnSizeTable* table);
int32_t ScnStreamVersion();
// The extended-header switch (on from start-up); the library item writers
// turn it off around a write.
void ScnSetExtendedHeader(int32_t on);
int32_t ScnGetExtendedHeader();
// The remembered backdrop and environment picture paths (C texts, or null).
const char* ScnGetBackdropPath();
const char* ScnGetEnvironmentPath();
void ScnSetBackdropPath(const char* path);
void ScnSetEnvironmentPath(const char* path);
// 1 while a stream is being written or read.
int32_t ScnIsBusy();

// --- Whole scenes --------------------------------------------------------------------
// Writes the document's scene into the open file record, or, when `stream`
// is null, into a temporary file that then replaces the document's file.
EngStatus ScnWriteScene(SceneDocRecord* doc, FileRec* stream);
// Reads a scene into the document from the open file record held in the
// first word of its file location.  On failure the document receives
// nothing (ScnDisposeDocContent).
EngStatus ScnReadScene(SceneDocRecord* doc);
// Frees what a read or a link left in the document and clears its scene
// fields; also frees the surface index and outline number tables.
void ScnDisposeDocContent(SceneDocRecord* doc);
// Frees an object with its siblings after it, children and operands, their
// meshes, light blocks, attachments and keys (no recursion along siblings).
void ScnDisposeObjectTree(SceneObject* object);

// --- Linking ----------------------------------------------------------------------------
// The linking pass over a read tree: cameras find their view in `views`,
// light blocks are appended to *lights, surfaces and outlines are resolved
// through the tables of the read.  Relatives are linked first; 0 or the
// first failure.
EngStatus ScnLinkObjectTree(SceneObject* root, View3D* views, LightBlock** lights);
// The stream half of linking a read document: the object tree against the
// document's views and its (emptied) light list, then both number tables
// freed, also after a failure.  The caller (the document layer) recomputes
// display colours and the rest afterwards.
EngStatus ScnLinkDocument(SceneDocRecord* doc);
// Sets the outline's kind from the object type (2 for 7, 1 for 8, 0 for
// 14, 3 for 16) and gives streams older than 250 the straight profile.
EngStatus ScnAdaptOutlineProfile(int16_t type, Outline outline);
// The view of the list whose list index equals the number, or null.
View3D* ScnFindViewByIndex(View3D* views, int32_t index);

// --- Outline entries ------------------------------------------------------------------------
// Numbers the list from 0 and writes each outline's entry (size, block,
// item data length 0, extension word).
EngStatus ScnWriteOutlineEntries(FileRec* file, Outline first);
// Reads `count` entries into a new list (front-pushed, doubly linked) and
// builds its number table; on failure nothing is left allocated.
EngStatus ScnReadOutlineEntries(FileRec* file, int32_t count, int32_t version, Outline* out);
// Disposes every outline of a list that nothing else holds.
void ScnFreeOutlineList(Outline first);

// --- Outline numbering --------------------------------------------------------------------
void ScnNumberOutlines(Outline first);
int32_t ScnOutlineIndex(Outline outline);
// The number table of a read list: 0x10000 when an outline's number is
// negative or not below the count.
EngStatus ScnBuildOutlineTable(Outline first);
// The outline of a number: the first outline for a number outside the
// table, null without a table.
Outline ScnOutlineAt(int32_t number);
void ScnFreeOutlineTable();

// --- Old records ---------------------------------------------------------------------------
// Widens a record of a version before 104: the 48-byte transform at
// `offset` becomes the 72-byte one (scale and reserved triple 1, 1, 1) and
// the bytes behind it move 24 later.  `old` holds `storedSize` bytes; `out`
// receives storedSize + 24.
void ScnWidenTransform(const uint8_t* old, int32_t storedSize, uint8_t* out, int32_t offset);

// --- Temporary files ------------------------------------------------------------------------
// Makes a unique file in the location's folder and opens it read-write,
// remembering the location as the target.  -45 when the target is locked,
// the catalogue's error other than -43 (the target may not exist yet).
EngStatus ScnCreateTempFile(const FileSpec* location, FileRec** out);
// Closes the temporary file and puts it in the target's place with an
// atomic rename; the temporary file is removed when that fails.  A record
// that is not the open temporary file (a caller's stream) is left alone: 0.
EngStatus ScnCommitTempFile(FileRec* file, const FileSpec* location);
// Closes and deletes an open temporary file after a failed write; the
// target stays as it was.
void ScnAbandonTempFile(FileRec* file);
// A free name in the location's folder built from the mark character;
// 0, or the error that ended the search.
EngStatus ScnMakeTempName(const FileSpec* location, char mark, FileSpec* out);
// Creates a data file of a unique name in the location's folder (for the
// movie output's alpha pass); the name in *out.
EngStatus ScnCreateTempDataFile(const FileSpec* location, ConstStr255Param text, FileSpec* out);
// The in-use test of the unique-name search: 0 free (-43 from the shim),
// 1 taken, or the shim's other error negated into *status.
int32_t ScnTempNameCallback(const char* path, OSErr* status);
void ScnClearTempError();
OSErr ScnGetTempError();
EngStatus ScnGetFileLocation(FileRec* file, FileSpec* out);

// --- Progress ----------------------------------------------------------------------------------
void ScnBeginSaveProgress(ConstStr255Param caption, const ScnSizeTable* table);
void ScnBeginLoadProgress(ConstStr255Param fileName, FileRec* file);
void ScnAddProgress(int32_t count);
void ScnEndProgress();

// Frees a document's bookmark list (ScnBookmark records, as the stream
// reads them).
void ScnFreeBookmarks(void* list);
