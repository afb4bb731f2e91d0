// Data objects over the clipboard or a drag, data sources, drop targets and
// the drags carried to them.
#include "platform/mfc/oledata.h"

#include <cstring>
#include <map>

#include "platform/kernel/globalmem.h"
#include "platform/mfc/app.h"
#include "platform/mfc/memfile.h"
#include "platform/mfc/wnd.h"
#include "platform/user/clipboard.h"
#include "platform/user/dropdata.h"

namespace {

// Moves clipboard and drag data around as byte strings, one per clipboard format. A COleDataObject
// answers its readers by asking whichever provider is attached: the clipboard, a COleDataSource,
// or a wrapper around another program's drag. For drags, the free Ole functions look the window up
// in this process-wide map, and the COleDropTarget found there hands the event to the window's
// object if that is a COleDropSink. Register and Revoke keep the map in step with the window
// system's own registration; the map does not own the targets it points to.
std::map<HWND, COleDropTarget*>& Targets() {
  static std::map<HWND, COleDropTarget*> targets;
  return targets;
}

}  // namespace

// The block comes back unlocked and belongs to the caller. One that cannot be locked is freed
// here, so a null result leaves nothing to clean up.
HGLOBAL OleBlockOf(const void* bytes, size_t size) {
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, size);
  if (!block) return nullptr;
  void* at = GlobalLock(block);
  if (!at) {
    GlobalFree(block);
    return nullptr;
  }
  // A zero size may come with a null pointer, which memcpy must not be given even for no bytes.
  if (size) std::memcpy(at, bytes, size);
  GlobalUnlock(block);
  return block;
}

// Copies by the length GlobalSize reports, not up to a terminator, so zero bytes inside the data
// survive. A null bytes pointer turns the call into a test of whether the block locks.
bool OleBlockBytes(HGLOBAL block, std::string* bytes) {
  if (!block) return false;
  const SIZE_T size = GlobalSize(block);
  const void* at = GlobalLock(block);
  if (!at) return false;
  if (bytes) bytes->assign(static_cast<const char*>(at), size);
  GlobalUnlock(block);
  return true;
}

// --- Data objects ----------------------------------------------------------------------------

COleDataObject::~COleDataObject() { Release(); }

// Drops the old provider and its enumeration together, so GetNextFormat answers FALSE until
// BeginEnumFormats runs again.
void COleDataObject::Attach(COleDataProvider* provider, BOOL bAutoRelease) {
  Release();
  m_provider = provider;
  m_bAutoRelease = bAutoRelease;
  m_formats.clear();
  m_next = 0;
}

COleDataProvider* COleDataObject::Detach() {
  COleDataProvider* p = m_provider;
  m_provider = nullptr;
  m_bAutoRelease = FALSE;
  return p;
}

void COleDataObject::Release() {
  if (m_provider && m_bAutoRelease) delete m_provider;
  m_provider = nullptr;
  m_bAutoRelease = FALSE;
}

BOOL COleDataObject::AttachClipboard() {
  Attach(new CClipboardDataProvider, TRUE);
  return TRUE;
}

// Takes a snapshot that GetNextFormat walks with m_next, so a clipboard that changes midway does
// not disturb the walk.
void COleDataObject::BeginEnumFormats() {
  m_formats.clear();
  m_next = 0;
  if (m_provider) m_provider->Formats(&m_formats);
}

BOOL COleDataObject::GetNextFormat(FORMATETC* format) {
  if (m_next >= m_formats.size()) return FALSE;
  if (format) *format = m_formats[m_next];
  ++m_next;
  return TRUE;
}

// Asks the provider afresh and leaves the snapshot alone, so it may be called in the middle of an
// enumeration. Only the clipboard format is compared; the FORMATETC argument is ignored.
BOOL COleDataObject::IsDataAvailable(CLIPFORMAT format, const FORMATETC*) {
  if (!m_provider || !format) return FALSE;
  std::vector<FORMATETC> formats;
  m_provider->Formats(&formats);
  for (const FORMATETC& f : formats)
    if (f.cfFormat == format) return TRUE;
  return FALSE;
}

bool COleDataObject::GetBytes(CLIPFORMAT format, std::string* bytes) {
  return m_provider && format && m_provider->Data(format, bytes);
}

HGLOBAL COleDataObject::GetGlobalData(CLIPFORMAT format, const FORMATETC*) {
  std::string bytes;
  if (!GetBytes(format, &bytes)) return nullptr;
  return OleBlockOf(bytes.data(), bytes.size());
}

CFile* COleDataObject::GetFileData(CLIPFORMAT format, const FORMATETC*) {
  std::string bytes;
  if (!GetBytes(format, &bytes)) return nullptr;
  auto* file = new CMemFile(1024);
  if (!bytes.empty()) file->Write(bytes.data(), (UINT)bytes.size());
  // Writing left the position behind the last byte, where a reader would find nothing.
  file->SeekToBegin();
  return file;
}

// --- The clipboard ---------------------------------------------------------------------------

void CClipboardDataProvider::Formats(std::vector<FORMATETC>* formats) {
  // Cleared before the open, so a clipboard that cannot be opened reads as offering nothing.
  formats->clear();
  if (!::OpenClipboard(nullptr)) return;
  // Each call takes the previous format and returns the next, with 0 both starting and ending the
  // walk. If the clipboard lists formats 1 and 13, the arguments 0, 1 and 13 give 1, 13 and 0.
  for (UINT f = ::EnumClipboardFormats(0); f; f = ::EnumClipboardFormats(f)) {
    FORMATETC etc;
    etc.cfFormat = (CLIPFORMAT)f;
    formats->push_back(etc);
  }
  ::CloseClipboard();
}

bool CClipboardDataProvider::Data(CLIPFORMAT format, std::string* bytes) {
  if (!::OpenClipboard(nullptr)) return false;
  // The handle still belongs to the clipboard, so the bytes are copied out before it is closed.
  const bool ok = OleBlockBytes(static_cast<HGLOBAL>(::GetClipboardData(format)), bytes);
  ::CloseClipboard();
  return ok;
}

// --- Data sources ----------------------------------------------------------------------------

COleDataSource::~COleDataSource() { Empty(); }

void COleDataSource::Empty() {
  for (Entry& e : m_entries)
    if (e.block) GlobalFree(e.block);
  m_entries.clear();
}

// Keeps one entry per format. Caching a format again replaces its block in place, so it keeps its
// position in the order Formats reports. The medium becomes TYMED_HGLOBAL whatever etc says,
// because the data is held as a global block.
void COleDataSource::CacheGlobalData(CLIPFORMAT format, HGLOBAL block, const FORMATETC* etc) {
  FORMATETC f = etc ? *etc : FORMATETC{};
  f.cfFormat = format;
  f.tymed = TYMED_HGLOBAL;
  for (Entry& e : m_entries)
    if (e.etc.cfFormat == format) {
      // The same handle cached twice must not be freed, since the entry goes on using it.
      if (e.block && e.block != block) GlobalFree(e.block);
      e.block = block;
      e.etc = f;
      return;
    }
  m_entries.push_back(Entry{f, block});
}

BOOL COleDataSource::CacheBytes(CLIPFORMAT format, const void* bytes, size_t size) {
  HGLOBAL block = OleBlockOf(bytes, size);
  if (!block) return FALSE;
  CacheGlobalData(format, block);
  return TRUE;
}

BOOL COleDataSource::SetClipboard() {
  CWnd* main = AfxGetMainWnd();
  if (!::OpenClipboard(main ? main->GetSafeHwnd() : nullptr)) return FALSE;
  ::EmptyClipboard();
  for (Entry& e : m_entries) {
    // The clipboard owns a block it took; one it refused stays ours.
    if (e.block && ::SetClipboardData(e.etc.cfFormat, e.block)) e.block = nullptr;
  }
  ::CloseClipboard();
  // The destructor runs Empty, which frees just the blocks not cleared above. The source must
  // therefore come from new, and the caller must not touch it after TRUE.
  delete this;
  return TRUE;
}

void COleDataSource::Formats(std::vector<FORMATETC>* formats) {
  formats->clear();
  for (const Entry& e : m_entries) formats->push_back(e.etc);
}

bool COleDataSource::Data(CLIPFORMAT format, std::string* bytes) {
  for (const Entry& e : m_entries)
    if (e.etc.cfFormat == format) return OleBlockBytes(e.block, bytes);
  return false;
}

// --- Drop targets ----------------------------------------------------------------------------

namespace {

// Another program's drag as a data object's provider: its formats, and the
// bytes of one while the drop lasts.
class ForeignProvider : public COleDataProvider {
 public:
  explicit ForeignProvider(const UserDragData& data) : m_data(data) {}
  void Formats(std::vector<FORMATETC>* formats) override {
    formats->clear();
    for (UINT f : m_data.formats) {
      FORMATETC etc;
      etc.cfFormat = (CLIPFORMAT)f;
      formats->push_back(etc);
    }
  }
  bool Data(CLIPFORMAT format, std::string* bytes) override {
    if (!m_data.fetch) return false;
    // A format missing from the drag's list is refused without calling fetch.
    for (UINT f : m_data.formats)
      if (f == format) return m_data.fetch(format, bytes);
    return false;
  }

 private:
  // A reference, not a copy: the provider must not outlive the event whose data it wraps.
  const UserDragData& m_data;
};

}  // namespace

// The window system's drags from other programs reach a registered target
// as the drags of this process do.
class COleDropTarget::ForeignSink : public UserDropSink {
 public:
  DWORD DragOver(HWND window, const UserDragData& data, DWORD keyState, POINT point, bool enter) override {
    // The data object lives for this one event and deletes its provider on return, so a drop sink
    // must not keep the pointer it is given.
    COleDataObject object;
    object.Attach(new ForeignProvider(data), TRUE);
    return enter ? OleDragEnter(window, &object, keyState, point) : OleDragOver(window, &object, keyState, point);
  }
  void DragLeave(HWND window) override { OleDragLeave(window); }
  BOOL Drop(HWND window, const UserDragData& data, DWORD effect, POINT point) override {
    COleDataObject object;
    object.Attach(new ForeignProvider(data), TRUE);
    return OleDrop(window, &object, effect, point);
  }
};

// Revoke still passes m_pForeign to the window system, so the sink is deleted only afterwards.
COleDropTarget::~COleDropTarget() {
  Revoke();
  delete m_pForeign;
}

// The checks come before Revoke, so a refused call leaves an existing registration untouched; that
// includes registering again for the same window. A successful call for a different window gives
// up the earlier one.
BOOL COleDropTarget::Register(CWnd* pWnd) {
  HWND hwnd = pWnd ? pWnd->GetSafeHwnd() : nullptr;
  if (!hwnd || Targets().count(hwnd)) return FALSE;
  Revoke();
  m_pWnd = pWnd;
  m_hWnd = hwnd;
  Targets()[hwnd] = this;
  if (!m_pForeign) m_pForeign = new ForeignSink;
  UserRegisterDropSink(hwnd, m_pForeign);
  return TRUE;
}

// Harmless to repeat, since a cleared m_hWnd skips the unregistering. The foreign sink is kept for
// a later Register.
void COleDropTarget::Revoke() {
  if (m_hWnd) {
    auto it = Targets().find(m_hWnd);
    if (it != Targets().end() && it->second == this) Targets().erase(it);
    UserRevokeDropSink(m_hWnd, m_pForeign);
  }
  m_hWnd = nullptr;
  m_pWnd = nullptr;
}

COleDropTarget* COleDropTarget::ForWindow(HWND hwnd) {
  auto it = Targets().find(hwnd);
  return it == Targets().end() ? nullptr : it->second;
}

// The cast crosses from CWnd to COleDropSink, so a window class takes drops by inheriting both. A
// null window or one that is no sink fails the cast and refuses the drag.
DROPEFFECT COleDropTarget::OnDragEnter(CWnd* pWnd, COleDataObject* data, DWORD keyState, CPoint point) {
  auto* sink = dynamic_cast<COleDropSink*>(pWnd);
  return sink ? sink->OnDragEnter(data, keyState, point) : DROPEFFECT_NONE;
}

DROPEFFECT COleDropTarget::OnDragOver(CWnd* pWnd, COleDataObject* data, DWORD keyState, CPoint point) {
  auto* sink = dynamic_cast<COleDropSink*>(pWnd);
  return sink ? sink->OnDragOver(data, keyState, point) : DROPEFFECT_NONE;
}

void COleDropTarget::OnDragLeave(CWnd* pWnd) {
  if (auto* sink = dynamic_cast<COleDropSink*>(pWnd)) sink->OnDragLeave();
}

BOOL COleDropTarget::OnDrop(CWnd* pWnd, COleDataObject* data, DROPEFFECT dropEffect, CPoint point) {
  auto* sink = dynamic_cast<COleDropSink*>(pWnd);
  return sink ? sink->OnDrop(data, dropEffect, point) : FALSE;
}

DROPEFFECT OleDragEnter(HWND target, COleDataObject* data, DWORD keyState, POINT point) {
  COleDropTarget* t = COleDropTarget::ForWindow(target);
  return t ? t->OnDragEnter(t->Window(), data, keyState, CPoint(point.x, point.y)) : DROPEFFECT_NONE;
}

DROPEFFECT OleDragOver(HWND target, COleDataObject* data, DWORD keyState, POINT point) {
  COleDropTarget* t = COleDropTarget::ForWindow(target);
  return t ? t->OnDragOver(t->Window(), data, keyState, CPoint(point.x, point.y)) : DROPEFFECT_NONE;
}

void OleDragLeave(HWND target) {
  if (COleDropTarget* t = COleDropTarget::ForWindow(target)) t->OnDragLeave(t->Window());
}

BOOL OleDrop(HWND target, COleDataObject* data, DROPEFFECT effect, POINT point) {
  COleDropTarget* t = COleDropTarget::ForWindow(target);
  return t ? t->OnDrop(t->Window(), data, effect, CPoint(point.x, point.y)) : FALSE;
}

// The move's effect replaces the entry's: COPY on entry and then MOVE drops with MOVE. NONE on
// entry skips the move and goes straight to the leave. No leave follows a drop, and the effect is
// returned even when the drop was refused, so only *dropped tells whether it was taken.
DROPEFFECT OleScriptedDrag(HWND target, COleDataObject* data, DWORD keyState, POINT point, BOOL* dropped) {
  if (dropped) *dropped = FALSE;
  DROPEFFECT effect = OleDragEnter(target, data, keyState, point);
  if (effect != DROPEFFECT_NONE) effect = OleDragOver(target, data, keyState, point);
  if (effect == DROPEFFECT_NONE) {
    OleDragLeave(target);
    return effect;
  }
  const BOOL ok = OleDrop(target, data, effect, point);
  if (dropped) *dropped = ok;
  return effect;
}
