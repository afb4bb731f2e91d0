// Scene documents.  The engine works on one scene at a time through its
// module globals (scene root, lights, views, surfaces, outlines, bookmarks,
// environment, movie settings, current time ...).  A SceneDocRecord holds a
// complete set of them for one open scene.  The open documents form one
// list whose head is the current document: making another document current
// saves the engine's globals into the old record and loads them from the new
// one.
//
// Records live in handles (SceneDoc) and are cleared field by field when
// made.  Every accessor accepts a null record and then does nothing or
// answers none.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/light.h"
#include "mac/mactypes.h"
#include "render/env.h"
#include "scene/movsettings.h"
#include "scene/shopblock.h"
#include "scene/undo.h"

struct SceneObject;
struct View3D;
struct SurfaceRecord;
typedef SurfaceRecord** Surface;
struct OutlineRecord;
typedef OutlineRecord** Outline;
struct TileBlock;
struct LinkTable;
struct TlObjectEntry;  // a time-line entry of the document (36 stored bytes)
struct RenderSetupRecord;
struct FileRec;

struct SceneDocRecord;
typedef SceneDocRecord** SceneDoc;

enum : int32_t {
  kDocViewSlotBytes = 40,
  kDocEnvStoredSize = 52,
};

struct SceneDocRecord {
  SceneDoc next;                 // next record of the document list
  SceneObject* sceneRoot;        // first top-level object of the tree
  LightBlock* lights;            // first light block
  View3D* views;                 // first view
  EnvSettings environment;       // the document's copy of the environment
  uint8_t shopBlock[kShopBlockSize];  // the outline workshop's block (its options)
  SceneObject* selected;         // selected when the document was last left
  Surface surfaces;              // first surface of the surface list
  Surface newObjectSurface;      // the new-object surface when last left, or null
  Outline outlines;              // first outline
  void* bookmarks;               // first camera bookmark (the list of the time line)
  Handle menu;                   // owned by the document, disposed with it
  uint8_t viewSlots[kDocViewSlotBytes];
  UndoState undo;                // undo list, redo list, undo count
  MovieSettings movie;           // currentTime carries the time, frameRate the rate
  FileSpec file;                 // volume, folder, name (the document's name)
  int32_t hasFile;               // 1 once read from or saved to a file
  int32_t modified;              // 1 with changes not saved
  TileBlock* tileCache;          // the renderer's tile cache of the document
  LinkTable* linkTable;          // the document's Shop links
  void* timelineState;           // the time line's state record

  // Time-line entries read with the scene and written back with it, kept
  // until the time line owns them: `timelineCount` records in a pointer
  // block (NewPtr), freed with the document.
  TlObjectEntry* timelineEntries;
  int32_t timelineCount;
  // Set by the open that had to rename the document (its name was taken).
  int32_t renamedOnOpen;
  // The record's index in the object registry, 0 while it has none.
  int16_t registryIndex;
  // 1 from a successful read until the linking pass turned the stored
  // numbers into references; a new scene is made linked and stays 0.
  int32_t readUnlinked;
};

// Context numbers of DocReportError.
enum : int32_t {
  kDocContextNew = 0,
  kDocContextOpen = 1,
  kDocContextSave = 2,
  kDocContextClose = 3,
  kDocContextRevert = 4,
};

// Notifications to the views and the time line.
enum : int32_t {
  kNtfDocWillSwitch = 10,   // with the new record
  kNtfDocDidSwitch = 11,    // with the previous record
  kNtfDocWillDispose = 12,  // with the record
  kNtfDocRenamed = 13,      // with the new name
  kNtfDocStateLoaded = 18,  // with a record whose first word is the time
};

enum : uint32_t { kDocFileType = 0x4C495343 };  // 'LISC'

// Statuses.
enum : int32_t {
  kDocErrNoArgument = 0x30000,
  kDocErrNoRecord = 0x50000,
  kDocCancelled = 0x60000,
  kDocErrWrongType = 0x1920000,
  kDocErrMemory = -108,
};

// --- Lifecycle ---------------------------------------------------------------
// A cleared record with the environment defaults, the default folder as its
// location and the given name (at most 63 characters); null on failure.
SceneDoc DocNewRecord(ConstStr255Param name);
// Gives a new record the content of a new scene: default surfaces, the
// standard bookmarks, default views and a camera view, a default light.
// -108 on failure (everything made so far freed), 0x30000 without a record.
int32_t DocInitNewRecord(SceneDoc doc);
// A new record named after the file, the scene stream read into it; not yet
// in the list.  0x30000 without a location, 0x50000 when no record can be
// made, the stream's status otherwise (the record then freed).
int32_t DocOpenScene(const FileSpec* location, SceneDoc* out);
// The same read from an open file record at its current position (a scene
// stream inside a larger file); the record stays open.  A null record opens
// the location's file as DocOpenScene does.
int32_t DocOpenSceneFrom(FileRec* from, const FileSpec* location, SceneDoc* out);
// Makes a read or new record the open, current document.  The document that
// was current stays until the new one is linked; on failure it is current
// again and the record is disposed.
int32_t DocInstall(SceneDoc doc);
// Opens the record's views and, for a read record, runs the linking pass
// of the stream; a new scene is already linked.  1 linked, 0 failed.
int32_t DocLinkScene(SceneDoc doc, int32_t ignored);
// Opens each view of a document in the scene frame; 0 or -1.
int32_t DocOpenViews(View3D* first);
void DocMakeCurrent(SceneDoc doc);
void DocSaveState();
int32_t DocApplyState();
// Closes the current document; the status of closing an open render output.
int32_t DocCloseCurrent();
// Frees a record and everything it owns (the record must be out of the list).
void DocDispose(SceneDoc doc);
// Saves the current document to the stream, or to its file when stream is
// null (through DocSaveAs when it has none).
int32_t DocSaveCurrent(void* stream);
int32_t DocSaveAs(int32_t rename);
int32_t DocAskOpenFile(FileSpec* out);
int32_t DocCheckFileType();
int32_t DocRefreshGlobals();
void DocMarkModified();
void DocClearModified();
int32_t DocReportError(int32_t context, int32_t status);

// --- Document list and accessors ----------------------------------------------
SceneDoc DocGetCurrent();
SceneDoc DocGetCurrentRaw();
// Sets the head and the current registry index without switching globals.
void DocSetCurrent(SceneDoc doc);
SceneDoc DocNext(SceneDoc doc);
int32_t DocCount();
void DocListAdd(SceneDoc doc);      // appends at the end
void DocListRemove(SceneDoc doc);
// 1-based position, 0xFFFF when absent.
int32_t DocIndexOf(SceneDoc doc);
// Null for 0 or a position past the end.
SceneDoc DocAtIndex(int32_t index);
SceneDoc DocFindByName(ConstStr255Param name);
// 1 when no open document other than `ignore` has the name.
int32_t DocNameIsFree(ConstStr255Param name, SceneDoc ignore);

SceneObject* DocGetSceneRoot(SceneDoc doc);
void DocSetSceneRoot(SceneDoc doc, SceneObject* root);
View3D* DocGetViews(SceneDoc doc);
void DocSetViews(SceneDoc doc, View3D* views);
Surface DocGetSurfaces(SceneDoc doc);
void DocSetSurfaces(SceneDoc doc, Surface surfaces);
LightBlock* DocGetLights(SceneDoc doc);
void DocSetLights(SceneDoc doc, LightBlock* lights);
Outline DocGetOutlines(SceneDoc doc);
void DocSetOutlines(SceneDoc doc, Outline outlines);
void* DocGetBookmarks(SceneDoc doc);
void DocSetBookmarks(SceneDoc doc, void* bookmarks);
// Copies of the environment; 0x30000 without a record.
int32_t DocGetEnvSettings(SceneDoc doc, EnvSettings* out);
int32_t DocSetEnvSettings(SceneDoc doc, const EnvSettings* in);
// Copies of the location.
void DocGetFileSpec(SceneDoc doc, FileSpec* out);
void DocSetFileSpec(SceneDoc doc, const FileSpec* in);
void DocGetName(SceneDoc doc, StringPtr out);
void DocSetName(SceneDoc doc, ConstStr255Param name);
int32_t DocHasFile(SceneDoc doc);
void DocSetHasFile(SceneDoc doc, int32_t on);
// 1 when there is no record.
int32_t DocIsModified(SceneDoc doc);
MovieSettings* DocGetMovieSettings(SceneDoc doc);
// The document's 188-byte workshop block; null without a record.
uint8_t* DocGetShopBlock(SceneDoc doc);

// A light (type 12) with its block and mesh at (10, -10, 10), keyed at the
// current time and named with the default light name; 1, or 0 on failure.
int32_t ObjNewDefaultLight(SceneObject** out);


// Fills a render setup record from a document: 1, or 0 when the view table
// cannot be made.
int32_t DocRenderSettingsToPrefs(SceneDoc doc, RenderSetupRecord* setup);

// Memory release: each decreases *bytes by what it frees.
void DocPurgeOtherViewBuffers(int32_t* bytes);
void DocPurgeViewBuffers(int32_t* bytes);
void DocPurgeOtherTileCaches(int32_t* bytes);
void DocPurgeTileCache(int32_t* bytes);
void DocPurgeMeshTrees(int32_t* bytes);

// Empties the document list without disposing (tests and shut-down).
void DocListReset();
