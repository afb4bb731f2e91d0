// CSceneDoc: the class library's side of the engine's scene document
// record.  A scene file is an AVI movie of the scene's frame range that
// carries the scene itself in a top-level "SCNE" chunk:
//
//   tag count 1 byte (4), tag "SCNE", version 8 bytes (the double 1.0,
//   skipped on reading), file word 4 bytes, movie name as a counted string
//   (a byte below 255; else 255 and a 16-bit count below 0xFFFE; else 255,
//   0xFFFF and a 32-bit count), item count 4 bytes (always 0: embedding is
//   not served), then the engine's scene stream.  All little-endian.
//
// Modified has one owner, the engine's document record: IsModified and
// SetModifiedFlag read and write it (DocIsModified / DocMarkModified /
// DocClearModified) and the class library's own save question is never
// asked for a scene; closing asks the engine's question (File menu item 4).
//
// What belongs to the frame, the application and the views is reached
// through gSceneDocHooks; an unset hook gives the "nothing done" answer
// written beside it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "app/shell/sceneview.h"
#include "platform/mfc/cstring.h"
#include "platform/mfc/olesrv.h"
#include "scene/document.h"

class CArchive;
class CCmdUI;
class CFrameWnd;

enum : uint32_t {
  kSceneChunkTag = 0x454E4353u,  // "SCNE" in file order
};

// The save writes into the target's name with this added, then renames it
// over the target.
inline constexpr const char kSceneSaveTempSuffix[] = ".save~";
// Removes the save temps in the folder of a file that no program is writing
// any more (of a save that was killed part-way).  The count removed.
int SceneRemoveStaleSaveTemps(LPCSTR fileInFolder);

// Texts and messages.
enum : UINT {
  kTxtUntitledScene = 290,
  kTxtSaveAsTitle = 61441,
  kTxtSaveCopyTitle = 61444,
  kMsgCannotOpenFile = 61603,     // the file is not there or cannot be read
  kMsgFileReadOnly = 61605,       // error class 3; a read-only library item file
  kMsgSceneNotSaved = 61606,
  kMsgNotASceneFile = 61607,
  kMsgMovieFailed = 61608,
  kMsgMovieNoFile = 61609,        // error class 2: the file or its stream not created
  kMsgMovieNoCompressor = 61610,  // error class 1: the compressed stream not made
};

// Commands of the document.
enum : UINT {
  kCmdFileSave = 57603,
  kCmdFileSaveAs = 57604,
  kCmdUpdateContainer = 57609,
};

// The save options dialog's answer.
struct SceneSaveOptions {
  int32_t keepMovie;      // box 1156: skip the render, keep the frames
  int32_t optionZero;     // box 1157: the next render sets the option word to 0
  int32_t optionTwo;      // box 1162: ... to 2 (wins over 1157)
};

struct SceneDocHooks {
  // Shows message `id` about `path` (may be empty).  Unset: nothing shown.
  void (*message)(UINT id, const char* path);
  // The save options dialog (template 288), opened with box 1156 checked.
  // 1 on OK with *out filled; 0 on Cancel.  Unset: 0, nothing changed.
  int32_t (*saveOptions)(SceneSaveOptions* out);
  // The program's file dialog as a save dialog for the scene template:
  // `name` offered and replaced by the choice.  1 on OK, 0 on Cancel.
  // Unset: 0 (cancelled).
  int32_t (*promptFileName)(CString& name, UINT titleId, DWORD flags);
  // The render option word of the view at position 1, and setting it.
  // Unset: 0 (no dialog asked), nothing set.
  int32_t (*renderOptionWord)();
  void (*setRenderOptionWord)(int32_t value);
  // The scene template's filter extension with its dot.  Unset: ".k3d".
  const char* (*filterExtension)();
  // Invalidates the main frame's whole window.  Unset: nothing.
  void (*invalidateMainFrame)();
  // Makes the tool palette's port current before a scene is read.
  // Unset: nothing (the current port stays).
  void (*toolPalettePort)();
  // The wait cursor around a save.  Unset: nothing.
  void (*beginWaitCursor)();
  void (*endWaitCursor)();
  // Adds a saved file to the recent-file list.  Unset: nothing.
  void (*addRecentFile)(const char* path);
};
extern SceneDocHooks gSceneDocHooks;

// The native data's header as read (everything before the scene stream).
struct SceneNativeHeader {
  uint32_t fileWord = 0;
  std::string movieName;
  uint32_t itemCount = 0;
  uint64_t headerBytes = 0;  // bytes from the tag count to the scene stream
};

// Where the native-data reader takes its bytes from.
class SceneNativeSource {
 public:
  virtual ~SceneNativeSource() = default;
  // Up to n bytes; fewer only at the end.
  virtual size_t Read(void* into, size_t n) = 0;
};

// Reads the native header from at most `limit` bytes of the source (the
// chunk's payload, or what the file holds).  0, or kMsgNotASceneFile when
// the tag is wrong, the data is short, a count claims more than the limit
// holds, or the item count is not 0.  Nothing is allocated for a count
// the limit cannot hold.
int32_t SceneReadNativeHeader(SceneNativeSource& source, uint64_t limit, SceneNativeHeader* out);
// The same over a block of memory.
int32_t SceneParseNative(const uint8_t* data, size_t size, SceneNativeHeader* out);

// The name Save As offers for an untitled document: the title cut to 8
// characters and at the first space, '#', '%', ';', '/' or '\', then the
// extension.
std::string SceneProposedName(const char* title, const char* extension);

class CSceneDoc : public COleServerDoc, public SceneViewDocument {
  DECLARE_DYNCREATE(CSceneDoc)
 public:
  CSceneDoc();
  ~CSceneDoc() override;

  void Serialize(CArchive& ar) override;
  // The one document object serves every scene: a new one starts without
  // the movie the previous scene rendered.
  BOOL OnNewDocument() override;
  BOOL OnOpenDocument(LPCSTR lpszPathName) override;
  BOOL OnSaveDocument(LPCSTR lpszPathName) override;
  void OnCloseDocument() override;
  void ReportSaveLoadException(LPCSTR lpszPathName, CException* e, BOOL bSaving) override;
  BOOL CanCloseFrame(CFrameWnd* pFrame) override;
  // Save As flow with the program's file dialog: path null offers a name.
  BOOL DoSave(LPCSTR lpszPathName, BOOL bReplace = TRUE) override;

  // The engine's record is the one owner of "modified".
  BOOL IsModified() override;
  void SetModifiedFlag(BOOL bModified = TRUE) override;

  // Renders the frame range into a temporary file beside `path` (or copies
  // the file there when the render is skipped), stores the native data as
  // its "SCNE" chunk and renames it over `path`.  1 on success; 0 on
  // failure with `path` as it was.
  BOOL SaveMovieFile(LPCSTR lpszPathName);

  // Commands.  Answers whether the command ran to success.
  BOOL OnFileSave();
  BOOL OnFileSaveAs() { return DoSave(nullptr, TRUE); }
  void OnUpdateContainer();
  // Save (57603) is enabled while the engine's document is modified.
  void OnUpdateFileSave(CCmdUI* pCmdUI);
  // Runs a command of the document's map; FALSE for an id it does not hold.
  BOOL RunCommand(UINT nID);
  // The class library's routing: the commands of RunCommand, and Save's
  // update.
  BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, void* pHandlerInfo) override;

  // The closing that the frame runs: item 4 (or 17 when quitting) of the
  // engine's File menu under MODE_LOADING.  TRUE when it went ahead (the
  // frame may go); FALSE when the user cancelled or the save or close
  // failed, with the frame and the scene left as they were.
  BOOL CloseScene(BOOL bQuitting = FALSE);
  // After File > Close: the document names no file and takes the title a
  // document of the template starts with, as at a start without a scene;
  // the frame's title follows.
  void ForgetClosedScene();
  // Whether the last OnCloseDocument went ahead.
  BOOL LastCloseDone() const { return m_closeDone; }

  // The record the last read made, which the first view completes.
  SceneDoc GetPendingRecord() const { return m_pending; }
  // Hands the pending record over (the caller installs it); null when none.
  SceneDoc TakePendingRecord();
  // The first view's initial update: the pending record installed as the
  // open, current document (DocInstall, which disposes of it when it
  // fails) and forgotten; nothing when none is pending.  A record that
  // does not install (its scene does not link) is refused with the
  // damaged-file message, and the document takes back the scene, name,
  // title and modified mark it had before the open.
  void CompletePendingRecord() override;
  // The path as the base sets it; while a read record waits for its
  // install, the recent files take it only once the install succeeded.
  void SetPathName(LPCSTR lpszPathName, BOOL bAddToMRU = TRUE) override;

  // Sets the class library's flag only (the engine's record already holds
  // the change): what the engine's "modified" notice reaches.
  void MirrorModified(BOOL bModified) { CDocument::SetModifiedFlag(bModified); }

  DWORD GetFileWord() const { return m_fileWord; }
  void SetFileWord(DWORD word) { m_fileWord = word; }
  const CString& GetMovieName() const { return m_movieName; }
  void SetMovieName(LPCSTR name) { m_movieName = name ? name : ""; }
  void SetSkipRender(BOOL skip) { m_skipRender = skip; }
  BOOL GetSkipRender() const { return m_skipRender; }

 protected:
  // The embedded server item (app/shell/srvritem.h), made on demand.
  COleServerItem* OnGetEmbeddedItem() override;

 private:
  void LoadNative(CArchive& ar);
  void StoreNative(CArchive& ar);
  void Message(UINT id, LPCSTR path);

  SceneDoc m_pending = nullptr;
  // The document as it was when the read of the pending record began.
  struct BeforeOpen {
    SceneDoc scene = nullptr;
    CString path, title, movieName;
    DWORD fileWord = 0;
    BOOL modified = FALSE;
  };
  BeforeOpen m_beforeOpen;
  BOOL m_pendingAddToRecent = FALSE;
  BOOL m_modifiedBeforeClear = FALSE;  // the mark the last clear found
  DWORD m_fileWord = 0;
  CString m_movieName;
  BOOL m_skipRender = FALSE;
  BOOL m_closeDone = FALSE;
  BOOL m_reported = FALSE;  // the load's failure already told the user
  int32_t m_nextRenderOption = -1;  // the option word the next render leaves, -1 none
};

// The frame's active scene document, which the engine's notices reach:
// the frame sets it when it makes or drops its document.
void SceneDocSetActive(CSceneDoc* doc);
CSceneDoc* SceneDocActive();
// The folder of the active scene's file; empty for a scene never saved.
// The file dialogs that write something of the scene start there.
std::string SceneDocSavedFolder();
// Connects the engine's notices to the active document: the render's
// movie name (gMovieHooks.setDocumentMovieName), the record's modified
// mark (gDocHooks.markFrameDocModified) and the playback's modified mark
// (gRenderHooks.markModified, DocMarkModified).  Start-up calls it after
// the scene layer's hooks are filled.
void SceneDocConnectHooks();
