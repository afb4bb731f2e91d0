// The scene's server item: Copy's data and the verbs.
#include "app/shell/srvritem.h"

#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstring>
#include <string>
#include <thread>

#include "app/shell/player.h"
#include "app/shell/sceneframe.h"
#include "app/shell/scenedoc.h"
#include "app/shell/vexaapp.h"
#include "mac/alerts.h"
#include "mac/offscreen.h"
#include "platform/gdi/wingdi.h"
#include "platform/mfc/archive.h"
#include "platform/mfc/cdc.h"
#include "platform/mfc/file.h"
#include "platform/mfc/memfile.h"
#include "platform/user/winmsg.h"
#include "platform/user/winuser.h"
#include "render/view.h"
#include "scene/document.h"
#include "scene/eventloop.h"

// Writes and reads a scene's native data with its movie name behind it, draws the scene's
// offscreen picture for a container, and carries out the play, open and render verbs. Calls that
// need the frame, an alert or a player process go through the global hook table, with local
// functions as fallbacks where a hook is null. Play depends on Render, which runs the frame's
// command and then takes the movie name from the document. Storing and loading share one byte
// layout, and SrvrItemParseName checks it before a load is accepted. The in-memory copy is made by
// running the embedded item's Serialize over a memory file.
SrvrItemHooks gSrvrItemHooks;

IMPLEMENT_DYNAMIC(CVexaSrvrItem, COleServerItem)

namespace {

GrafPort* FramePicture() {
  View3D* view = AppMainFrame ? AppMainFrame->PaneView(1) : nullptr;
  return view ? view->offscreen[0] : nullptr;
}

// The fallback lets drawing and sizing work before SrvrItemConnectHooks has run. The result may be
// null, so callers test it.
GrafPort* ItemPicture() { return gSrvrItemHooks.picture ? gSrvrItemHooks.picture() : FramePicture(); }

void RenderThroughFrame() {
  // SendMessage returns only after the frame has handled the command, so Render can read the
  // document's movie name straight afterwards.
  if (AppMainFrame && AppMainFrame->m_hWnd) ::SendMessageA(AppMainFrame->m_hWnd, WM_COMMAND, kCmdRenderMovie, 0);
}

int32_t AskNoMovie() { return OkCancelAlert(kAlertNoMovie, kAlertOkCancel, 0) == 1; }

// The screen's pixels per inch, read once.
SIZE ScreenPixelsPerInch() {
  static SIZE ppi = [] {
    // 96 stands when there is no screen context or it reports zero or less, so OnGetExtent never
    // divides by zero.
    SIZE s{96, 96};
    if (HDC screen = ::GetDC(nullptr)) {
      const int x = ::GetDeviceCaps(screen, LOGPIXELSX), y = ::GetDeviceCaps(screen, LOGPIXELSY);
      if (x > 0) s.cx = x;
      if (y > 0) s.cy = y;
      ::ReleaseDC(nullptr, screen);
    }
    return s;
  }();
  return ppi;
}

// This program started again as the player of one movie; the child is
// reaped by a thread of its own so it leaves nothing behind.
int32_t StartPlayer(const char* movie) {
  char self[PATH_MAX + 1] = {};
  // readlink adds no terminating zero. It may fill PATH_MAX bytes, and the extra byte of the
  // buffer leaves room for the zero written below.
  const ssize_t n = ::readlink("/proc/self/exe", self, PATH_MAX);
  if (n <= 0) return 0;
  self[n] = 0;
  const pid_t pid = (pid_t)AppStartPlayer(self, movie);
  if (pid <= 0) return 0;
  // The pid is captured by value because this function returns while the child may still be
  // running. The result 1 therefore means started, not finished.
  std::thread([pid] { ::waitpid(pid, nullptr, 0); }).detach();
  return 1;
}

// The scene stream's write marks the engine's record saved (not modified,
// with a file).  Copy is no save: the marks are given back when the
// document's data was written for the item, whatever way it ends.
class KeepSaveMarks {
 public:
  KeepSaveMarks() : record_(DocGetCurrent()) {
    if (record_) {
      modified_ = (*record_)->modified;
      hasFile_ = (*record_)->hasFile;
    }
  }
  ~KeepSaveMarks() {
    // The marks go back only into the record they came from. If another record has become current,
    // the old handle is not written through.
    if (record_ && DocGetCurrent() == record_) {
      (*record_)->modified = modified_;
      (*record_)->hasFile = hasFile_;
    }
  }
  KeepSaveMarks(const KeepSaveMarks&) = delete;
  KeepSaveMarks& operator=(const KeepSaveMarks&) = delete;

 private:
  SceneDoc record_;
  int32_t modified_ = 0;
  int32_t hasFile_ = 0;
};

uint32_t Le32(const uint8_t* b) {
  return (uint32_t)b[0] | (uint32_t)b[1] << 8 | (uint32_t)b[2] << 16 | (uint32_t)b[3] << 24;
}

}  // namespace

// --- The reader of the item's part ---------------------------------------------------------

int32_t SrvrItemParseName(const uint8_t* data, size_t size, std::string* name, size_t* used) {
  // Outputs are cleared first, so a refused part leaves an empty name and zero bytes used.
  if (name) name->clear();
  if (used) *used = 0;
  if (!data || size < 4) return -1;
  const uint32_t n = Le32(data);
  if (n > kSrvrItemMaxNameCount) return -1;
  size_t taken = 4;
  // Counts 0 and 1 both mean an empty name and take just the four count bytes. For "a.mov" the
  // count is 6: at most 5 characters are scanned, and 4 + 6 = 10 bytes are used.
  if (n > 1) {
    // size is at least 4 here, so the unsigned subtraction cannot wrap round.
    if (n > size - 4) return -1;
    // The name ends at its zero, or at n - 1 characters without one.
    const char* text = reinterpret_cast<const char*>(data + 4);
    const size_t length = strnlen(text, n - 1);
    if (name) name->assign(text, length);
    taken += n;
  }
  if (used) *used = taken;
  return 0;
}

// --- The item ---------------------------------------------------------------------------------

CVexaSrvrItem::CVexaSrvrItem(CSceneDoc* pDoc) : COleServerItem(pDoc, TRUE) {}

CVexaSrvrItem::~CVexaSrvrItem() = default;

CSceneDoc* CVexaSrvrItem::GetDocument() const { return static_cast<CSceneDoc*>(m_pDocument); }

void CVexaSrvrItem::Serialize(CArchive& ar) {
  CSceneDoc* doc = GetDocument();
  // True only with a document, which is why the embedded branches below use doc without testing it
  // again.
  const bool embedded = doc && IsEmbeddedItem();
  if (ar.IsStoring()) {
    if (embedded) {
      // The inner block ends the guard's life as soon as the document is written, before the name
      // is handled.
      KeepSaveMarks keep;
      doc->Serialize(ar);
    }
    if (m_movieName.IsEmpty() && doc)
      m_movieName = doc->GetMovieName().IsEmpty() ? doc->GetPathName() : doc->GetMovieName();
    const uint32_t n = (uint32_t)m_movieName.GetLength() + 1;
    // A count the reader would refuse is not written.
    if (n > kSrvrItemMaxNameCount) AfxThrowArchiveException(CArchiveException::generic);
    // The count and name bypass the archive's buffer. Without this flush, buffered document data
    // would land after them in the file.
    ar.Flush();
    CFile* file = ar.GetFile();
    const uint8_t count[4] = {(uint8_t)n, (uint8_t)(n >> 8), (uint8_t)(n >> 16), (uint8_t)(n >> 24)};
    file->Write(count, 4);
    if (n > 1) file->Write((LPCSTR)m_movieName, n);  // with its zero
    return;
  }

  // Loading: what the document's part changes is given back when the
  // item's part is refused, so a refused load leaves everything as it was.
  SceneDoc pendingBefore = doc ? doc->GetPendingRecord() : nullptr;
  const DWORD wordBefore = doc ? doc->GetFileWord() : 0;
  const CString movieBefore = doc ? doc->GetMovieName() : CString();
  if (embedded) doc->Serialize(ar);
  // When loading, Flush moves the file back over bytes the archive buffered but did not consume,
  // so the position is where the item's part starts.
  ar.Flush();
  CFile* file = ar.GetFile();
  const uint64_t at = file->GetPosition(), length = file->GetLength();
  const uint64_t left = length > at ? length - at : 0;
  // Reads at most 4 + 1024 bytes, the largest part the parser accepts. Data beyond the name is
  // left alone by the seek to at + used.
  std::string bytes(left < 4 + kSrvrItemMaxNameCount ? left : 4 + kSrvrItemMaxNameCount, '\0');
  const UINT got = bytes.empty() ? 0 : file->Read(bytes.data(), (UINT)bytes.size());
  std::string name;
  size_t used = 0;
  if (SrvrItemParseName(reinterpret_cast<const uint8_t*>(bytes.data()), got, &name, &used) != 0) {
    file->Seek((LONG)at, CFile::begin);
    // Only a record made by this load is taken and disposed of; one that was already pending stays
    // with the document.
    if (embedded && doc->GetPendingRecord() != pendingBefore) {
      if (SceneDoc made = doc->TakePendingRecord()) DocDispose(made);
    }
    if (doc) {
      doc->SetFileWord(wordBefore);
      doc->SetMovieName(movieBefore);
    }
    AfxThrowArchiveException(CArchiveException::badIndex);
  }
  file->Seek((LONG)(at + used), CFile::begin);
  m_movieName = name.c_str();
  if (m_movieName.IsEmpty() && doc)
    m_movieName = doc->GetMovieName().IsEmpty() ? doc->GetPathName() : doc->GetMovieName();
}

CSize CVexaSrvrItem::GetPictureSize() {
  GrafPort* picture = ItemPicture();
  if (!picture) return CSize(0, 0);
  const RECT& r = picture->portRect;
  return CSize(r.right - r.left, r.bottom - r.top);
}

// At 96 pixels per inch a picture 640 pixels wide gives 640 * 2500 / 96 = 16666, rounded down. The
// product is formed in 64 bits so that it cannot overflow an int.
BOOL CVexaSrvrItem::OnGetExtent(DVASPECT dwDrawAspect, CSize& rSize) {
  if (dwDrawAspect != DVASPECT_CONTENT) return COleServerItem::OnGetExtent(dwDrawAspect, rSize);
  const CSize pixels = GetPictureSize();
  const SIZE ppi = ScreenPixelsPerInch();
  // 2500, not 2540: the extent the program has always reported.
  rSize = CSize((int)((int64_t)pixels.cx * 2500 / ppi.cx), (int)((int64_t)pixels.cy * 2500 / ppi.cy));
  return TRUE;
}

BOOL CVexaSrvrItem::OnDraw(CDC* pDC, CSize& rSize) {
  // The extent is set before the tests below, so the caller gets a size even when nothing is
  // drawn.
  OnGetExtent(DVASPECT_CONTENT, rSize);
  GrafPort* picture = ItemPicture();
  HDC dc = pDC ? pDC->GetSafeHdc() : nullptr;
  if (!picture || !picture->dc || !dc) return TRUE;
  const RECT& r = picture->portRect;
  const int width = r.right - r.left, height = r.bottom - r.top;
  // Equal window and viewport extents make one logical unit one device pixel, so the picture is
  // copied at its own size.
  const int formerMap = ::SetMapMode(dc, MM_ANISOTROPIC);
  ::SetWindowExtEx(dc, width, height, nullptr);
  ::SetViewportExtEx(dc, width, height, nullptr);
  // Zero means the mode was refused. If the second attempt fails too, formerStretch stays zero and
  // the restore below is skipped.
  int formerStretch = ::SetStretchBltMode(dc, HALFTONE);
  if (!formerStretch) formerStretch = ::SetStretchBltMode(dc, COLORONCOLOR);
  POINT formerOrigin{};
  ::SetBrushOrgEx(dc, 0, 0, &formerOrigin);
  // The offscreen context's origin is its bounds' top-left corner.
  ::BitBlt(dc, 0, 0, width, height, picture->dc, r.left, r.top, SRCCOPY);
  ::SetBrushOrgEx(dc, formerOrigin.x, formerOrigin.y, nullptr);
  if (formerStretch) ::SetStretchBltMode(dc, formerStretch);
  if (formerMap) ::SetMapMode(dc, formerMap);
  return TRUE;
}

void CVexaSrvrItem::OnDoVerb(LONG iVerb) {
  switch (iVerb) {
    case OLEIVERB_HIDE: COleServerItem::OnDoVerb(iVerb); return;
    case OLEIVERB_OPEN:
    case kVerbOpen: OnOpen(); return;
    case OLEIVERB_SHOW: OnShow(); return;
    case kVerbPlay: Play(); return;
    case kVerbRender: Render(); return;
    default:
      if (iVerb < 0) AfxThrowOleException(E_NOTIMPL);
      // An unknown verb still plays, and says it did not know the verb.
      Play();
      AfxThrowOleException(OLEOBJ_S_INVALIDVERB);
  }
}

void CVexaSrvrItem::OnUpdateItems() {
  // The container update tells every item again: this one answers once.
  if (m_bUpdating) return;
  m_bUpdating = TRUE;
  COleServerItem::OnUpdateItems();
  if (CSceneDoc* doc = GetDocument()) doc->RunCommand(kCmdUpdateContainer);
  m_bUpdating = FALSE;
}

void CVexaSrvrItem::OnShow() { OnOpen(); }

void CVexaSrvrItem::OnOpen() {
  AppSetRunning(1);
  COleServerItem::OnOpen();
}

void SrvrItemConnectHooks() {
  // The two wait cursor hooks are not filled here and may stay null; Render tests them before each
  // call.
  if (!gSrvrItemHooks.picture) gSrvrItemHooks.picture = FramePicture;
  if (!gSrvrItemHooks.renderMovie) gSrvrItemHooks.renderMovie = RenderThroughFrame;
  if (!gSrvrItemHooks.askNoMovie) gSrvrItemHooks.askNoMovie = AskNoMovie;
  if (!gSrvrItemHooks.play) gSrvrItemHooks.play = StartPlayer;
}

void CVexaSrvrItem::Play() {
  AppSetRunning(0);
  CSceneDoc* doc = GetDocument();
  if (m_movieName.IsEmpty() && doc) {
    m_movieName = doc->GetMovieName();
    if (m_movieName.IsEmpty() && !IsEmbeddedItem()) m_movieName = doc->GetPathName();
  }
  // Render replaces the name with the document's, which may still be empty, so the question can
  // come again. The loop ends with a name or with a refusal.
  while (m_movieName.IsEmpty()) {
    const int32_t ok = gSrvrItemHooks.askNoMovie ? gSrvrItemHooks.askNoMovie() : AskNoMovie();
    if (!ok) return;
    Render();
  }
  if (gSrvrItemHooks.play) gSrvrItemHooks.play(m_movieName);
  else StartPlayer(m_movieName);
}

void CVexaSrvrItem::Render() {
  if (gSrvrItemHooks.beginWaitCursor) gSrvrItemHooks.beginWaitCursor();
  if (gSrvrItemHooks.renderMovie) gSrvrItemHooks.renderMovie();
  else RenderThroughFrame();
  // Read after the render command, since the name may have changed; an earlier name is overwritten
  // even by an empty one.
  if (CSceneDoc* doc = GetDocument()) m_movieName = doc->GetMovieName();
  if (gSrvrItemHooks.endWaitCursor) gSrvrItemHooks.endWaitCursor();
  OnUpdateItems();
}

// --- The document's side -----------------------------------------------------------------------

COleServerItem* CSceneDoc::OnGetEmbeddedItem() { return new CVexaSrvrItem(this); }

// The cast relies on OnGetEmbeddedItem above, which makes the embedded item a CVexaSrvrItem.
CVexaSrvrItem* SceneDocEmbeddedItem(CSceneDoc* doc) {
  return doc ? static_cast<CVexaSrvrItem*>(doc->GetEmbeddedItem()) : nullptr;
}

std::string SrvrItemNativeBytes(CSceneDoc* doc) {
  CVexaSrvrItem* item = SceneDocEmbeddedItem(doc);
  if (!item) return std::string();
  try {
    CMemFile memory(1024);
    {
      // With bNoFlushOnDelete the destructor writes nothing when Serialize throws, so success
      // needs the explicit Close to push the last buffered bytes into memory.
      CArchive ar(&memory, CArchive::store | CArchive::bNoFlushOnDelete, 512);
      ar.m_pDocument = doc;
      item->Serialize(ar);
      ar.Close();
    }
    std::string bytes(memory.GetLength(), '\0');
    // Writing left the position at the end, so it must go back to the start before the bytes are
    // read.
    memory.SeekToBegin();
    if (!bytes.empty()) memory.Read(bytes.data(), (UINT)bytes.size());
    return bytes;
  } catch (CException* e) {
    e->Delete();
    return std::string();
  }
}
