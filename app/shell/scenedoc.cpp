#include "app/shell/scenedoc.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "app/dialogs/moviesettings.h"
#include "engine/tree.h"
#include "mac/appstate.h"
#include "mac/files.h"
#include "platform/kernel/fileapi.h"
#include "platform/kernel/savefile.h"
#include "platform/comdlg/commdlg.h"
#include "platform/mfc/app.h"
#include "platform/mfc/archive.h"
#include "platform/mfc/cmdui.h"
#include "platform/mfc/doctempl.h"
#include "platform/mfc/file.h"
#include "platform/mfc/memfile.h"
#include "scene/chunkstore.h"
#include "scene/dochooks.h"
#include "scene/docmenu.h"
#include "scene/moviehooks.h"
#include "scene/renderhooks.h"
#include "scene/moviefile.h"
#include "scene/rendercmd.h"
#include "scene/textface.h"

SceneDocHooks gSceneDocHooks;

IMPLEMENT_DYNCREATE(CSceneDoc, COleServerDoc)

namespace {

// The archive's bytes as the native-data reader's source.
class ArchiveSource : public SceneNativeSource {
 public:
  explicit ArchiveSource(CArchive& ar) : ar_(ar) {}
  size_t Read(void* into, size_t n) override { return ar_.Read(into, (UINT)n); }

 private:
  CArchive& ar_;
};

// The message of the movie writer's error class.
UINT MovieErrorMessage(int32_t errorClass) {
  switch (errorClass) {
    case 1: return kMsgMovieNoCompressor;
    case 2: return kMsgMovieNoFile;
    case 3: return kMsgFileReadOnly;
    case 4: return kMsgSceneNotSaved;
    default: return kMsgMovieFailed;
  }
}

bool FileExists(const char* path) { return GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES; }

uint32_t Le32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

// The texts' faces of a scene file, from their chunk beside the scene's
// (a file written before the chunk, or a bare block of native data, has
// none).  The file's position is kept.
void ReadTextFaces(CFile* file, SceneObject* root) {
  try {
    const DWORD at = file->GetPosition();
    file->SeekToBegin();
    if (AviSeekChunk(file, kTextFaceChunkTag)) {
      const DWORD data = file->GetPosition();
      uint8_t size[4] = {};
      file->Seek((LONG)data - 4, CFile::begin);
      if (file->Read(size, 4) == 4) {
        const uint64_t length = file->GetLength();
        const uint32_t n = Le32(size);
        if (n <= 1u << 20 && data + uint64_t(n) <= length) {
          std::vector<uint8_t> bytes(n);
          if (n == 0 || file->Read(bytes.data(), n) == n) TextFaceReadChunk(root, bytes.data(), n);
        }
      }
    }
    file->Seek((LONG)at, CFile::begin);
  } catch (CException* e) {
    e->Delete();
  }
}

// Cuts the faces chunk off the end of a scene file (a kept movie's copy of
// the last save), so that the scene's chunk is the last again and is
// written in its place rather than leaving its old bytes behind as filler.
bool CutTrailingFaces(const std::string& path) {
  std::string bytes;
  if (kernel::ReadWholeFile(kernel::HostPath(path.c_str()), 1u << 31, &bytes) != ERROR_SUCCESS) return false;
  if (bytes.size() < 12 || bytes.compare(0, 4, "RIFF") != 0) return true;
  const uint8_t* b = reinterpret_cast<const uint8_t*>(bytes.data());
  const size_t end = std::min<size_t>(bytes.size(), size_t(Le32(b + 4)) + 8);
  size_t at = 12, last = 0;
  while (at + 8 <= end) {
    last = at;
    const size_t whole = 8 + size_t(Le32(b + at + 4)) + (Le32(b + at + 4) & 1);
    at += whole;
  }
  if (last == 0 || Le32(b + last) != kTextFaceChunkTag || at != end) return true;
  HANDLE h = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  uint8_t size[4];
  const uint32_t form = uint32_t(last - 8);
  for (int i = 0; i < 4; ++i) size[i] = uint8_t(form >> (8 * i));
  DWORD written = 0;
  bool ok = SetFilePointer(h, 4, nullptr, FILE_BEGIN) == 4 && WriteFile(h, size, 4, &written, nullptr) &&
            SetFilePointer(h, LONG(last), nullptr, FILE_BEGIN) == DWORD(last) && SetEndOfFile(h);
  CloseHandle(h);
  return ok;
}

// The faces of the scene's texts go into their chunk after the scene's;
// with none, no chunk.
bool WriteTextFaces(const char* path) {
  const std::string faces = TextFaceChunk(EngGetSceneRoot());
  if (faces.empty()) return true;
  try {
    CMemFile memory(256);
    memory.Write(faces.data(), UINT(faces.size()));
    return AviWriteChunk(&memory, path, kTextFaceChunkTag, nullptr, 0) == 1;
  } catch (CException* e) {
    e->Delete();
    return false;
  }
}

}  // namespace

int SceneRemoveStaleSaveTemps(LPCSTR fileInFolder) {
  if (!fileInFolder || !*fileInFolder) return 0;
  std::string folder = kernel::HostPath(fileInFolder);
  const size_t slash = folder.find_last_of('/');
  folder = slash == std::string::npos ? std::string(".") : slash == 0 ? std::string("/") : folder.substr(0, slash);
  return kernel::RemoveStaleTemps(folder, kSceneSaveTempSuffix);
}

CSceneDoc::CSceneDoc() {
  // A plain file, not structured storage; automation on; the application
  // stays while the document exists.
  EnableCompoundFile(FALSE);
  EnableAutomation();
  AfxOleLockApp();
}

CSceneDoc::~CSceneDoc() {
  // A read record no view completed is not in the engine's list: it is
  // ours to free.
  if (m_pending) DocDispose(m_pending);
  m_pending = nullptr;
  AfxOleUnlockApp();
}

void CSceneDoc::Message(UINT id, LPCSTR path) {
  if (gSceneDocHooks.message) gSceneDocHooks.message(id, path ? path : "");
}

SceneDoc CSceneDoc::TakePendingRecord() {
  SceneDoc doc = m_pending;
  m_pending = nullptr;
  return doc;
}

void CSceneDoc::CompletePendingRecord() {
  SceneDoc doc = TakePendingRecord();
  if (!doc) return;
  const BOOL addToRecent = m_pendingAddToRecent;
  m_pendingAddToRecent = FALSE;
  const int32_t status = DocInstall(doc);
  if (status == 0) {
    // The file's render settings are current once it is read; the movie
    // writer takes their codec.
    MovSyncLoadedRenderSettings();
    if (addToRecent && !m_strPathName.IsEmpty())
      if (CWinApp* app = AfxGetApp()) app->AddToRecentFileList(m_strPathName);
    return;
  }
  // A scene that read but did not link (DocInstall disposed of it) is
  // refused as a damaged file: the document goes back to the scene, name
  // and title it had, so that no save writes a scene under the name of a
  // file that never opened.
  const CString opened = m_strPathName;
  if (status != kDocCancelled) Message(kMsgNotASceneFile, opened);
  const bool sameScene = DocGetCurrent() && DocGetCurrent() == m_beforeOpen.scene;
  m_strPathName = sameScene ? m_beforeOpen.path : CString();
  m_movieName = sameScene ? m_beforeOpen.movieName : CString();
  m_fileWord = m_beforeOpen.fileWord;
  if (sameScene && !m_beforeOpen.title.IsEmpty()) {
    SetTitle(m_beforeOpen.title);
  } else if (CDocTemplate* templ = GetDocTemplate()) {
    templ->SetDefaultTitle(this);
  } else {
    UpdateFrameTitles();
  }
  SetModifiedFlag(sameScene && m_beforeOpen.modified ? TRUE : FALSE);
  m_beforeOpen = BeforeOpen{};
}

void CSceneDoc::SetPathName(LPCSTR lpszPathName, BOOL bAddToMRU) {
  // A read scene not yet installed is not open yet: it joins the recent
  // files once its install succeeds.
  if (m_pending && bAddToMRU) {
    m_pendingAddToRecent = TRUE;
    bAddToMRU = FALSE;
  }
  COleServerDoc::SetPathName(lpszPathName, bAddToMRU);
}

BOOL CSceneDoc::IsModified() {
  SceneDoc doc = DocGetCurrent();
  return doc && DocIsModified(doc) ? TRUE : FALSE;
}

void CSceneDoc::SetModifiedFlag(BOOL bModified) {
  // The open of a file clears the mark before it reads (the template's
  // order): what it was is kept for an open that is refused later.
  m_modifiedBeforeClear = bModified ? FALSE : IsModified();
  CDocument::SetModifiedFlag(bModified);
  if (!DocGetCurrent()) return;
  if (bModified) DocMarkModified();
  else DocClearModified();
}

// --- The native data ------------------------------------------------------------

void CSceneDoc::Serialize(CArchive& ar) {
  if (ar.IsStoring()) StoreNative(ar);
  else LoadNative(ar);
}

void CSceneDoc::StoreNative(CArchive& ar) {
  ar << (BYTE)4;
  ar.Write("SCNE", 4);
  ar << 1.0;
  ar << (DWORD)m_fileWord;
  ar << m_movieName;
  ar << (DWORD)GetNonBlankItemCount();
  // The scene stream goes straight to the file after what the archive holds.
  ar.Flush();
  FileRec* rec = nullptr;
  if (TbFileRecWrap(ar.GetFile(), &rec) != noErr) AfxThrowArchiveException(CArchiveException::generic);
  const int32_t status = DocSaveCurrent(rec);
  TbFileRecDispose(rec);
  ar.Flush();
  if (status != 0) AfxThrowArchiveException(CArchiveException::generic);
}

void CSceneDoc::LoadNative(CArchive& ar) {
  CFile* file = ar.GetFile();
  const uint64_t length = file->GetLength();
  // Inside a scene file the data is the "SCNE" chunk's payload; a block of
  // native data alone (as a container keeps it) is read from where it is.
  uint64_t limit = 0;
  if (AviSeekChunk(file, kSceneChunkTag)) {
    const DWORD at = file->GetPosition();
    uint8_t size[4] = {};
    file->Seek((LONG)at - 4, CFile::begin);
    const UINT got = file->Read(size, 4);
    file->Seek((LONG)at, CFile::begin);
    const uint64_t chunk = got == 4 ? (uint64_t)size[0] | (uint64_t)size[1] << 8 | (uint64_t)size[2] << 16 | (uint64_t)size[3] << 24 : 0;
    limit = length > at ? length - at : 0;
    if (chunk < limit) limit = chunk;
  } else {
    const DWORD at = file->GetPosition();
    limit = length > at ? length - at : 0;
  }
  ArchiveSource source(ar);
  SceneNativeHeader header;
  if (SceneReadNativeHeader(source, limit, &header) != 0) {
    Message(kMsgNotASceneFile, GetPathName());
    m_reported = TRUE;
    AfxThrowArchiveException(CArchiveException::generic);
  }
  // The archive gives back what it read ahead: the file is then at the
  // scene stream.
  ar.Flush();

  CString name = GetPathName();
  if (name.IsEmpty() && !name.LoadString(kTxtUntitledScene)) name = "Untitled";
  FileSpec location = {};
  TbFileSpecSetPath(&location, name);
  FileRec* rec = nullptr;
  if (TbFileRecWrap(file, &rec) != noErr) AfxThrowArchiveException(CArchiveException::generic);
  if (gSceneDocHooks.toolPalettePort) gSceneDocHooks.toolPalettePort();
  TbSetModeFlags(MODE_LOADING, 1);
  SceneDoc doc = nullptr;
  const int32_t status = DocOpenSceneFrom(rec, &location, &doc);
  TbFileRecDispose(rec);
  ar.Flush();
  TbSetModeFlags(MODE_LOADING, 0);
  // A scene that did not read whole is not opened: it would stand under
  // the file's name and the next save would overwrite the file.
  if (status != 0 || !doc) {
    if (doc) DocDispose(doc);
    if (status != kDocCancelled) Message(kMsgNotASceneFile, GetPathName());
    m_reported = TRUE;
    AfxThrowArchiveException(CArchiveException::generic);
  }
  if (m_pending) DocDispose(m_pending);
  m_pending = doc;
  m_fileWord = header.fileWord;
  m_movieName = header.movieName.c_str();
  ReadTextFaces(file, (*doc)->sceneRoot);
}

// --- Opening and saving ------------------------------------------------------------

BOOL CSceneDoc::OnNewDocument() {
  if (!COleServerDoc::OnNewDocument()) return FALSE;
  m_movieName.Empty();
  return TRUE;
}

BOOL CSceneDoc::OnOpenDocument(LPCSTR lpszPathName) {
  // The plain document open, without the base's modified marks: "modified"
  // belongs to the engine's current record, which a read does not touch.
  CFileException fileError;
  CFile file;
  if (!lpszPathName || !file.Open(lpszPathName, CFile::modeRead | CFile::shareDenyWrite, &fileError)) {
    // A file that is not there (a recent scene moved or deleted, a name on
    // the command line) or that cannot be read is not called damaged.
    Message(kMsgCannotOpenFile, lpszPathName);
    ReportSaveLoadException(lpszPathName, &fileError, FALSE);
    return FALSE;
  }
  const CString previousPath = GetPathName();
  BeforeOpen before;
  before.scene = DocGetCurrent();
  before.path = previousPath;
  before.title = GetTitle();
  before.movieName = m_movieName;
  before.fileWord = m_fileWord;
  before.modified = IsModified() || m_modifiedBeforeClear;
  m_strPathName = lpszPathName;
  m_reported = FALSE;
  try {
    CArchive ar(&file, CArchive::load | CArchive::bNoFlushOnDelete);
    ar.m_pDocument = this;
    Serialize(ar);
    ar.Close();
    file.Close();
  } catch (CException* e) {
    file.Abort();
    m_strPathName = previousPath;
    if (!m_reported) Message(kMsgNotASceneFile, lpszPathName);
    ReportSaveLoadException(lpszPathName, e, FALSE);
    m_reported = FALSE;
    e->Delete();
    return FALSE;
  }
  m_strPathName = previousPath;
  // What the document was goes back if the install of the record read
  // (CompletePendingRecord) refuses it.
  if (m_pending) m_beforeOpen = before;
  return TRUE;
}

BOOL CSceneDoc::OnSaveDocument(LPCSTR lpszPathName) {
  if (lpszPathName && *lpszPathName) return SaveMovieFile(lpszPathName);
  return COleServerDoc::OnSaveDocument(lpszPathName);
}

BOOL CSceneDoc::SaveMovieFile(LPCSTR lpszPathName) {
  const std::string target = lpszPathName;
  // Everything is written into a file beside the target, which replaces the
  // target in one rename only when it is complete: a failed render or chunk
  // write leaves the previous file (or no file) as it was.
  const std::string temp = target + kSceneSaveTempSuffix;
  // A read-only scene is refused before anything is rendered, and the temp
  // is private to the user while it is written; the finished file takes the
  // old one's permissions (kernel::FinishReplace).
  if (!BeginReplaceA(target.c_str(), temp.c_str())) {
    // A read-only file, or a folder the user may not write in (a target
    // that is itself a folder is no file to write).
    const DWORD error = GetLastError();
    const DWORD kind = GetFileAttributesA(target.c_str());
    const bool folder = kind != INVALID_FILE_ATTRIBUTES && (kind & FILE_ATTRIBUTE_DIRECTORY);
    const bool readOnly = error == ERROR_WRITE_PROTECT || (error == ERROR_ACCESS_DENIED && !folder);
    // Otherwise the file could not be made where it was to go (a folder
    // that is not there, or one the user may not write in); a target that
    // is itself a folder is told plainly (no disk is full).
    Message(readOnly ? kMsgFileReadOnly : folder ? kMsgMovieFailed : kMsgMovieNoFile, lpszPathName);
    return FALSE;
  }
  // The temps of a save that was killed part-way go with the next save into
  // their folder.
  SceneRemoveStaleSaveTemps(lpszPathName);
  // Keeping the movie needs a movie to keep.
  const bool keep = m_skipRender && FileExists(target.c_str());
  m_skipRender = FALSE;
  if (keep) {
    if (!CopyFileA(target.c_str(), temp.c_str(), FALSE) || !CutTrailingFaces(temp)) {
      Message(kMsgSceneNotSaved, lpszPathName);
      AbandonReplaceA(temp.c_str());
      return FALSE;
    }
  } else {
    const int32_t status = MovRenderKeepingTime(temp.c_str());
    // The movie this document last rendered is the one that becomes the
    // target.
    if (m_movieName == temp.c_str()) m_movieName = lpszPathName;
    if (m_nextRenderOption >= 0 && gSceneDocHooks.setRenderOptionWord)
      gSceneDocHooks.setRenderOptionWord(m_nextRenderOption);
    m_nextRenderOption = -1;
    // Esc ends the render early; the frames done are kept and saved.
    if (status != 0 && status != kDocCancelled) {
      Message(MovieErrorMessage(MovErrorClass), lpszPathName);
      AbandonReplaceA(temp.c_str());
      return FALSE;
    }
  }

  SceneDoc doc = DocGetCurrent();
  const int32_t wasModified = doc ? (*doc)->modified : 0;
  const int32_t hadFile = doc ? (*doc)->hasFile : 0;
  bool ok = false;
  try {
    CMemFile memory(1024);
    memory.SetFilePath(lpszPathName);
    {
      CArchive ar(&memory, CArchive::store | CArchive::bNoFlushOnDelete, 512);
      ar.m_pDocument = this;
      Serialize(ar);
      ar.Close();
    }
    ok = AviWriteChunk(&memory, temp.c_str(), kSceneChunkTag, nullptr, 0) == 1 && WriteTextFaces(temp.c_str()) &&
         FinishReplaceA(temp.c_str(), target.c_str());
    memory.Close();
  } catch (CException* e) {
    e->Delete();
    ok = false;
  }
  if (!ok) {
    AbandonReplaceA(temp.c_str());
    // The scene stream's write marked the record saved; it is not.
    doc = DocGetCurrent();
    if (doc) {
      (*doc)->modified = wasModified;
      (*doc)->hasFile = hadFile;
    }
    Message(kMsgSceneNotSaved, lpszPathName);
    return FALSE;
  }
  SetModifiedFlag(FALSE);
  SetPathName(lpszPathName);
  if (gSceneDocHooks.addRecentFile) gSceneDocHooks.addRecentFile(lpszPathName);
  return TRUE;
}

BOOL CSceneDoc::DoSave(LPCSTR lpszPathName, BOOL bReplace) {
  CString name = lpszPathName ? lpszPathName : "";
  if (!lpszPathName) {
    name = GetPathName();
    if (bReplace && name.IsEmpty()) {
      const char* ext = gSceneDocHooks.filterExtension ? gSceneDocHooks.filterExtension() : ".k3d";
      name = SceneProposedName(GetTitle(), ext).c_str();
    }
    const UINT title = bReplace ? kTxtSaveAsTitle : kTxtSaveCopyTitle;
    if (!gSceneDocHooks.promptFileName ||
        !gSceneDocHooks.promptFileName(name, title, OFN_HIDEREADONLY | OFN_PATHMUSTEXIST))
      return FALSE;
  }
  if (gSceneDocHooks.beginWaitCursor) gSceneDocHooks.beginWaitCursor();
  // A failed save leaves the chosen file as it was: nothing is removed.
  const CString previousPath = m_strPathName, previousTitle = m_strTitle;
  const BOOL saved = OnSaveDocument(name);
  if (gSceneDocHooks.endWaitCursor) gSceneDocHooks.endWaitCursor();
  if (!saved) return FALSE;
  if (bReplace) {
    SetPathName(name);
  } else {
    // A copy leaves the document under its own name.
    m_strPathName = previousPath;
    m_strTitle = previousTitle;
  }
  return TRUE;
}

BOOL CSceneDoc::OnFileSave() {
  if (!GetPathName().IsEmpty() && gSceneDocHooks.renderOptionWord && gSceneDocHooks.renderOptionWord() == 2 &&
      gSceneDocHooks.saveOptions) {
    SceneSaveOptions options = {1, 0, 0};
    if (gSceneDocHooks.saveOptions(&options)) {
      if (options.keepMovie) m_skipRender = TRUE;
      if (options.optionTwo) m_nextRenderOption = 2;
      else if (options.optionZero) m_nextRenderOption = 0;
    }
  }
  if (GetPathName().IsEmpty()) return DoSave(nullptr, TRUE);
  return DoSave(GetPathName(), TRUE);
}

void CSceneDoc::OnUpdateContainer() {
  SetModifiedFlag(TRUE);
  // No container is served: the update handler and the items have nothing
  // to tell.
  UpdateAllItems();
}

void CSceneDoc::OnUpdateFileSave(CCmdUI* pCmdUI) {
  if (pCmdUI) pCmdUI->Enable(IsModified());
}

BOOL CSceneDoc::RunCommand(UINT nID) {
  switch (nID) {
    case kCmdFileSave: OnFileSave(); return TRUE;
    case kCmdFileSaveAs: OnFileSaveAs(); return TRUE;
    case kCmdUpdateContainer: OnUpdateContainer(); return TRUE;
    default: return FALSE;
  }
}

BOOL CSceneDoc::OnCmdMsg(UINT nID, int nCode, void* pExtra, void* pHandlerInfo) {
  const bool ours = nID == kCmdFileSave || nID == kCmdFileSaveAs || nID == kCmdUpdateContainer;
  if (!ours) return COleServerDoc::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
  if (nCode == int(CN_UPDATE_COMMAND_UI)) {
    if (nID != kCmdFileSave) return FALSE;
    OnUpdateFileSave(static_cast<CCmdUI*>(pExtra));
    return TRUE;
  }
  if (nCode != CN_COMMAND) return FALSE;
  return pHandlerInfo ? TRUE : RunCommand(nID);
}

// --- Closing -------------------------------------------------------------------------

BOOL CSceneDoc::CloseScene(BOOL bQuitting) {
  TbSetModeFlags(MODE_LOADING, 1);
  const int32_t status = DocFileMenu(bQuitting ? kFileItemQuit : kFileItemClose);
  TbSetModeFlags(MODE_LOADING, 0);
  // Item 4 answers 0 when closed; item 17 answers 1 when everything closed.
  return bQuitting ? status == 1 : status == 0;
}

void CSceneDoc::ForgetClosedScene() {
  m_strPathName.Empty();
  m_movieName.Empty();
  SetModifiedFlag(FALSE);
  if (CDocTemplate* templ = GetDocTemplate()) {
    templ->SetDefaultTitle(this);
  } else {
    UpdateFrameTitles();
  }
}

void CSceneDoc::OnCloseDocument() {
  m_closeDone = CloseScene(FALSE);
  // Cancelled or failed: the scene is still open, so the document stays.
  if (!m_closeDone) return;
  COleServerDoc::OnCloseDocument();
}

void CSceneDoc::ReportSaveLoadException(LPCSTR lpszPathName, CException* e, BOOL bSaving) {
  COleServerDoc::ReportSaveLoadException(lpszPathName, e, bSaving);
  if (gSceneDocHooks.invalidateMainFrame) gSceneDocHooks.invalidateMainFrame();
}

BOOL CSceneDoc::CanCloseFrame(CFrameWnd* pFrame) {
  if (TbTestModeFlags(MODE_RENDER_JOB) || TbTestModeFlags(MODE_VIEW_DRAWING)) return FALSE;
  return COleServerDoc::CanCloseFrame(pFrame);
}

// --- The active document ------------------------------------------------------------

namespace {
CSceneDoc* gActive = nullptr;
}

void SceneDocSetActive(CSceneDoc* doc) { gActive = doc; }
CSceneDoc* SceneDocActive() { return gActive; }

std::string SceneDocSavedFolder() {
  if (!gActive) return "";
  const std::string path = (LPCSTR)gActive->GetPathName();
  const size_t slash = path.rfind('/');
  return slash == std::string::npos || slash == 0 ? std::string() : path.substr(0, slash);
}

void SceneDocConnectHooks() {
  gMovieHooks.setDocumentMovieName = [](const char* path) {
    if (gActive) gActive->SetMovieName(path);
  };
  gDocHooks.markFrameDocModified = [] {
    if (gActive) gActive->MirrorModified(TRUE);
  };
  gRenderHooks.markModified = [] { DocMarkModified(); };
  // The save question of Close and Quit saves as File > Save does: the
  // program's file (the movie with the scene chunk), not the document
  // layer's bare scene stream, which no open reads back.
  gDocMenuHooks.saveCurrent = []() -> int32_t {
    if (!gActive) return DocSaveCurrent(nullptr);
    return gActive->OnFileSave() ? 0 : kDocCancelled;
  };
}
