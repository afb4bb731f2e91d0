// The OLE items without OLE: the server item's data on this process's
// clipboard and its verbs, and the client item that never holds an object.
#include "platform/mfc/oleitem.h"

#include <algorithm>
#include <cstring>

#include "platform/gdi/wingdi.h"
#include "platform/kernel/globalmem.h"
#include "platform/mfc/app.h"
#include "platform/mfc/archive.h"
#include "platform/mfc/cdc.h"
#include "platform/mfc/frame.h"
#include "platform/mfc/memfile.h"
#include "platform/mfc/oledoc.h"
#include "platform/mfc/view.h"
#include "platform/mfc/olesrv.h"
#include "platform/mfc/view.h"
#include "platform/mfc/wnd.h"
#include "platform/user/clipboard.h"
#include "platform/user/winuser.h"

// Implements server items, which copy their document's data to the clipboard and act on its view
// frames, and client items, which pass calls on to an optional in-process object. Both kinds enter
// their document's list on construction and leave it on destruction, and a document deletes
// whatever is still listed when it goes. Because the list and the item's document pointer refer to
// each other, they must change together. Copying runs from Serialize and OnDraw into memory first,
// and then onto the clipboard in one open and close. A client item's state follows SetObject, the
// verbs and the object's notices.
IMPLEMENT_DYNAMIC(COleException, CException)
IMPLEMENT_DYNAMIC(COleServerItem, CObject)
IMPLEMENT_DYNAMIC(COleClientItem, CObject)

void AfxThrowOleException(SCODE sc) { throw new COleException(sc); }

// Registering a name again yields the same format number, so nothing needs to be cached between
// calls.
UINT AfxOleNativeFormat() { return RegisterClipboardFormatA("Native"); }
UINT AfxOleExtentFormat() { return RegisterClipboardFormatA("Object Descriptor"); }

namespace {

// A movable global block holding the bytes; null when it cannot be made.
HGLOBAL BlockOf(const void* bytes, size_t size) { return OleBlockOf(bytes, size); }

// The distinct frames of the document's views, in view order.
std::vector<CFrameWnd*> FramesOf(CDocument* doc) {
  std::vector<CFrameWnd*> frames;
  if (!doc) return frames;
  POSITION pos = doc->GetFirstViewPosition();
  while (pos) {
    CView* view = doc->GetNextView(pos);
    CFrameWnd* frame = view ? view->GetParentFrame() : nullptr;
    // Several views can share one frame, so a frame is taken only at its first sighting. OnOpen
    // relies on this order, since it raises the front entry.
    if (frame && std::find(frames.begin(), frames.end(), frame) == frames.end()) frames.push_back(frame);
  }
  return frames;
}

}  // namespace

// --- The server document's items ------------------------------------------------------

COleServerDoc::~COleServerDoc() {
  // An item cannot outlive its document: whatever is still listed goes.
  while (!m_items.empty()) {
    COleServerItem* item = m_items.back();
    // The item leaves the list and loses its document pointer before it is deleted, so its
    // destructor skips RemoveItem and the list is not changed a second time. Items go last made
    // first.
    m_items.pop_back();
    item->m_pDocument = nullptr;
    delete item;
  }
  m_pEmbeddedItem = nullptr;
}

void COleServerDoc::AddItem(COleServerItem* item) { m_items.push_back(item); }

void COleServerDoc::RemoveItem(COleServerItem* item) {
  m_items.erase(std::remove(m_items.begin(), m_items.end(), item), m_items.end());
  // The cached pointer must go with the item, or PeekEmbeddedItem would return a deleted one. The
  // next GetEmbeddedItem then asks OnGetEmbeddedItem again.
  if (m_pEmbeddedItem == item) m_pEmbeddedItem = nullptr;
}

COleServerItem* COleServerDoc::GetEmbeddedItem() {
  if (!m_pEmbeddedItem) {
    m_pEmbeddedItem = OnGetEmbeddedItem();
    // Made for some other document (or not listed): not ours to keep.
    if (m_pEmbeddedItem && m_pEmbeddedItem->GetDocument() != this) m_pEmbeddedItem = nullptr;
  }
  return m_pEmbeddedItem;
}

void COleServerDoc::UpdateAllItems(COleServerItem* pSender) {
  // A copy: an item's update may make or release items.
  const std::vector<COleServerItem*> items = m_items;
  // Membership is tested against the live list before an item is touched, so one deleted by an
  // earlier update is skipped. Items made during the loop are not visited.
  for (COleServerItem* item : items)
    if (item != pSender && std::find(m_items.begin(), m_items.end(), item) != m_items.end()) item->OnUpdateItems();
}

// --- Server items --------------------------------------------------------------------------

COleServerItem::COleServerItem(COleServerDoc* pServerDoc, BOOL bAutoDelete)
    : m_pDocument(pServerDoc), m_bAutoDelete(bAutoDelete) {
  if (m_pDocument) m_pDocument->AddItem(this);
}

COleServerItem::~COleServerItem() {
  if (m_pDocument) m_pDocument->RemoveItem(this);
}

BOOL COleServerItem::IsEmbeddedItem() const {
  // Peeks rather than gets, so that asking the question never makes an embedded item.
  return m_pDocument && m_pDocument->PeekEmbeddedItem() == this ? TRUE : FALSE;
}

DWORD COleServerItem::ExternalAddRef() { return ++m_dwRef; }

DWORD COleServerItem::ExternalRelease() {
  // A release without a matching reference changes nothing and deletes nothing, which also keeps
  // the unsigned count from wrapping.
  if (m_dwRef == 0) return 0;
  // The count is copied out because the member is gone after delete this. An auto-delete item at 1
  // drops to 0, is deleted, and the caller gets 0; it must not use the item after that.
  const DWORD left = --m_dwRef;
  if (left == 0 && m_bAutoDelete) delete this;
  return left;
}

void COleServerItem::Serialize(CArchive&) {}

BOOL COleServerItem::OnDraw(CDC*, CSize&) { return FALSE; }

BOOL COleServerItem::OnGetExtent(DVASPECT, CSize&) { return FALSE; }

void COleServerItem::OnDoVerb(LONG iVerb) {
  switch (iVerb) {
    case OLEIVERB_HIDE: OnHide(); return;
    case OLEIVERB_SHOW: OnShow(); return;
    case OLEIVERB_OPEN:
    case OLEIVERB_PRIMARY: OnOpen(); return;
    default: AfxThrowOleException(E_NOTIMPL);
  }
}

void COleServerItem::OnUpdateItems() { ++m_nUpdates; }

void COleServerItem::OnShow() { OnOpen(); }

void COleServerItem::OnOpen() {
  const std::vector<CFrameWnd*> frames = FramesOf(m_pDocument);
  for (CFrameWnd* frame : frames)
    if (frame->m_hWnd) ::ShowWindow(frame->m_hWnd, SW_SHOW);
  // Only the first view's frame is raised. If that frame has no window, none is raised.
  if (!frames.empty() && frames.front()->m_hWnd) ::BringWindowToTop(frames.front()->m_hWnd);
}

void COleServerItem::OnHide() {
  for (CFrameWnd* frame : FramesOf(m_pDocument))
    if (frame->m_hWnd) ::ShowWindow(frame->m_hWnd, SW_HIDE);
}

CSize COleServerItem::GetPictureSize() {
  CSize extent;
  if (!OnGetExtent(DVASPECT_CONTENT, extent)) return CSize(0, 0);
  HDC screen = ::GetDC(nullptr);
  // Without a screen context, 96 pixels per inch is assumed.
  const int px = screen ? ::GetDeviceCaps(screen, LOGPIXELSX) : 96;
  const int py = screen ? ::GetDeviceCaps(screen, LOGPIXELSY) : 96;
  if (screen) ::ReleaseDC(nullptr, screen);
  // There are 2540 units of 0.01 mm to the inch, so an extent of 5080 at 96 pixels per inch gives
  // 5080 * 96 / 2540 = 192 pixels. The product is taken in 64 bits so that a large extent cannot
  // overflow. The division truncates: an extent of 26 gives 0, which RenderPicture refuses.
  return CSize((int)((int64_t)extent.cx * (px > 0 ? px : 96) / 2540),
               (int)((int64_t)extent.cy * (py > 0 ? py : 96) / 2540));
}

BOOL COleServerItem::RenderPicture(std::string* packedDib, CSize* extent) {
  if (packedDib) packedDib->clear();
  const CSize size = GetPictureSize();
  // Pictures past 16384 pixels a side are not drawn for the clipboard.
  if (size.cx <= 0 || size.cy <= 0 || size.cx > 16384 || size.cy > 16384) return FALSE;
  HDC memory = ::CreateCompatibleDC(nullptr);
  if (!memory) return FALSE;
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = size.cx;
  info.bmiHeader.biHeight = size.cy;  // bottom-up, as a packed DIB is
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 24;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP bitmap = ::CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!bitmap || !bits) {
    if (bitmap) ::DeleteObject(bitmap);
    ::DeleteDC(memory);
    return FALSE;
  }
  // The former bitmap is kept so that it can be selected back before the new one is deleted; a
  // bitmap still selected into a context must not be deleted.
  HGDIOBJ former = ::SelectObject(memory, bitmap);
  ::PatBlt(memory, 0, 0, size.cx, size.cy, WHITENESS);
  CSize drawn;
  BOOL ok = FALSE;
  {
    CDC dc;
    dc.Attach(memory);
    ok = OnDraw(&dc, drawn);
    // The wrapper only borrows the context. Detaching keeps its destructor from deleting the
    // context, which is still needed for the clean-up below.
    dc.Detach();
  }
  ::GdiFlush();
  if (ok && packedDib) {
    // DIB rows are padded to a multiple of 4 bytes: a width of 5 takes 15 bytes, and (15 + 3) & ~3
    // gives 16. The bits are read directly here, so the pending drawing had to be flushed first.
    const size_t stride = ((size_t)size.cx * 3 + 3) & ~(size_t)3;
    const size_t pixels = stride * (size_t)size.cy;
    BITMAPINFOHEADER header = info.bmiHeader;
    header.biSizeImage = (DWORD)pixels;
    // At 24 bits per pixel there is no colour table, so the pixels follow the header at once.
    packedDib->assign(reinterpret_cast<const char*>(&header), sizeof header);
    packedDib->append(static_cast<const char*>(bits), pixels);
  }
  // The extent handed back is what OnDraw reported, not the pixel size.
  if (ok && extent) *extent = drawn;
  ::SelectObject(memory, former);
  ::DeleteObject(bitmap);
  ::DeleteDC(memory);
  return ok;
}

BOOL COleServerItem::CopyToClipboard(BOOL) {
  // Everything is made before the clipboard is touched: a failure leaves
  // it as it was.
  std::string native;
  try {
    CMemFile memory(1024);
    {
      // The archive gets its own scope and is closed before the file is read, since up to 512
      // bytes may still sit in its buffer. With bNoFlushOnDelete, an exception from Serialize does
      // not cause a further write while the archive is destroyed.
      CArchive ar(&memory, CArchive::store | CArchive::bNoFlushOnDelete, 512);
      Serialize(ar);
      ar.Close();
    }
    native.resize(memory.GetLength());
    memory.SeekToBegin();
    if (!native.empty()) memory.Read(native.data(), (UINT)native.size());
  } catch (CException* e) {
    e->Delete();
    return FALSE;
  }
  std::string dib;
  CSize extent;
  const bool picture = RenderPicture(&dib, &extent) && !dib.empty();
  if (!picture) {
    // Without a picture the extent starts again from zero and is asked from the item, so it stays
    // 0 by 0 if the item has none.
    extent = CSize();
    OnGetExtent(DVASPECT_CONTENT, extent);
  }

  CWnd* main = AfxGetMainWnd();
  if (!::OpenClipboard(main ? main->m_hWnd : nullptr)) return FALSE;
  ::EmptyClipboard();
  // Only the native data decides the result. The picture and the extent are extras, and failing to
  // place them still returns TRUE.
  BOOL ok = FALSE;
  if (HGLOBAL block = BlockOf(native.data(), native.size())) {
    ok = ::SetClipboardData(AfxOleNativeFormat(), block) != nullptr;
    // The clipboard owns a block only once it has accepted it; a refused block is still ours to
    // free.
    if (!ok) GlobalFree(block);
  }
  if (ok && picture) {
    if (HGLOBAL block = BlockOf(dib.data(), dib.size()))
      if (!::SetClipboardData(CF_DIB, block)) GlobalFree(block);
  }
  if (ok) {
    const OleItemExtent info{sizeof(OleItemExtent), DVASPECT_CONTENT, extent.cx, extent.cy};
    if (HGLOBAL block = BlockOf(&info, sizeof info))
      if (!::SetClipboardData(AfxOleExtentFormat(), block)) GlobalFree(block);
  }
  ::CloseClipboard();
  return ok;
}

// --- Client items ----------------------------------------------------------------------------

COleClientItem::COleClientItem(CDocument* pContainerDoc) : m_pDocument(nullptr) {
  // The pointer starts as null because AddItem looks at the item's current document in order to
  // leave it, and then sets the new one itself. A document that keeps no client items is only
  // recorded.
  if (auto* container = dynamic_cast<COleDocument*>(pContainerDoc))
    container->AddItem(this);
  else
    m_pDocument = pContainerDoc;
}

COleClientItem::~COleClientItem() {
  SetObject(nullptr);
  if (auto* container = dynamic_cast<COleDocument*>(m_pDocument)) container->RemoveItem(this);
}

void COleClientItem::SetObject(COleItemObject* object) {
  // Setting the same object again must neither reset the item's state nor tell the object it was
  // released.
  if (m_pObject == object) return;
  COleItemObject* former = m_pObject;
  m_pObject = object;
  m_nItemState = object ? loadedState : emptyState;
  // The former object is told last, so if it calls back it finds the item already in its new
  // state.
  if (former) former->Released();
}

BOOL COleClientItem::CreateFromData(COleDataObject*, DWORD, WORD, const FORMATETC*) { return FALSE; }
BOOL COleClientItem::CreateStaticFromData(COleDataObject*, DWORD, WORD, const FORMATETC*) { return FALSE; }
BOOL COleClientItem::CreateLinkFromData(COleDataObject*, DWORD, WORD, const FORMATETC*) { return FALSE; }
BOOL COleClientItem::CreateFromFile(LPCSTR, const BYTE*, DWORD, WORD, const FORMATETC*) { return FALSE; }
BOOL COleClientItem::CreateLinkFromFile(LPCSTR, DWORD, WORD, const FORMATETC*) { return FALSE; }
BOOL COleClientItem::CreateNewItem(const BYTE*, DWORD, WORD, const FORMATETC*) { return FALSE; }

namespace {

// An item's object as a data provider.
class ObjectData : public COleDataProvider {
 public:
  explicit ObjectData(COleItemObject* object) : m_object(object) {}
  void Formats(std::vector<FORMATETC>* formats) override {
    formats->clear();
    for (WORD f : m_object->Formats()) {
      FORMATETC etc;
      etc.cfFormat = f;
      formats->push_back(etc);
    }
  }
  bool Data(CLIPFORMAT format, std::string* bytes) override { return m_object->Data(format, bytes); }

 private:
  // Not owned: the object must outlive the data provider.
  COleItemObject* m_object;
};

}  // namespace

void COleClientItem::AttachDataObject(COleDataObject& rDataObject) {
  if (m_pObject)
    rDataObject.Attach(new ObjectData(m_pObject), TRUE);
  else
    rDataObject.Release();
}

BOOL COleClientItem::Draw(CDC* pDC, LPCRECT lpBounds, DVASPECT nDrawAspect) {
  if (!m_pObject || !pDC || !lpBounds) return FALSE;
  // An aspect of 0 stands for the item's own draw aspect.
  return m_pObject->Draw(pDC->GetSafeHdc(), *lpBounds, nDrawAspect ? nDrawAspect : m_nDrawAspect) ? TRUE : FALSE;
}

BOOL COleClientItem::GetExtent(LPSIZE lpSize, DVASPECT nDrawAspect) {
  if (!m_pObject || !lpSize) return FALSE;
  return m_pObject->Extent(nDrawAspect ? nDrawAspect : m_nDrawAspect, lpSize) ? TRUE : FALSE;
}

BOOL COleClientItem::DoVerb(LONG nVerb, CView*, void*) {
  if (!m_pObject || !m_pObject->DoVerb(nVerb)) return FALSE;
  // Other accepted verbs, such as hide, leave the state as it is.
  if (nVerb == OLEIVERB_SHOW || nVerb == OLEIVERB_OPEN || nVerb == OLEIVERB_PRIMARY) m_nItemState = openState;
  return TRUE;
}

BOOL COleClientItem::UpdateLink() { return TRUE; }

void COleClientItem::Close(DWORD) {
  // Relies on the order of ItemState: everything above loadedState falls back to it, while an
  // empty item stays empty. The object is still held.
  if (m_nItemState > loadedState) m_nItemState = loadedState;
}

void COleClientItem::Release(DWORD) { SetObject(nullptr); }

void COleClientItem::Delete(BOOL bAutoDelete) {
  Release();
  // Leaving the list clears the document pointer, so the destructor does not remove the item
  // again. With bAutoDelete FALSE the item survives, empty and unlisted, and the caller must
  // delete it.
  if (auto* container = dynamic_cast<COleDocument*>(m_pDocument)) container->RemoveItem(this);
  if (bAutoDelete) delete this;
}

void COleClientItem::Serialize(CArchive& ar) {
  if (ar.IsStoring()) {
    // This count is the whole record; loading reads the same DWORD back, so the two sides must
    // change together.
    ar << (DWORD)0;
    return;
  }
  DWORD bytes = 0;
  ar >> bytes;
  // An object's data would follow: there is nothing here that could hold it.
  if (bytes != 0) AfxThrowArchiveException(CArchiveException::badSchema);
}

void COleClientItem::OnChange(OLE_NOTIFICATION nCode, DWORD dwParam) {
  // The range check comes before the cast: activeUIState is 4, so a value of 5 is ignored rather
  // than stored as a state that does not exist.
  if (nCode == OLE_CHANGED_STATE && dwParam <= (DWORD)activeUIState) m_nItemState = (ItemState)dwParam;
}

void COleClientItem::OnGetItemPosition(CRect& rPosition) { rPosition = CRect(0, 0, 0, 0); }

void COleClientItem::OnDeactivateUI(BOOL) {
  if (m_nItemState == activeUIState) m_nItemState = activeState;
}

BOOL COleClientItem::CanActivate() { return FALSE; }

BOOL COleClientItem::OnChangeItemPosition(const CRect& rectPos) {
  m_rectPosition = rectPos;
  return TRUE;
}

void COleClientItem::Deactivate() {
  // An item that is merely open is left alone. The object is checked because OnChange can set an
  // active state on an item that holds none.
  if (IsInPlaceActive()) m_nItemState = m_pObject ? loadedState : emptyState;
}

void COleClientItem::DeactivateUI() {
  if (m_nItemState == activeUIState) OnDeactivateUI(FALSE);
}

// --- Container documents ---------------------------------------------------------------------

IMPLEMENT_DYNAMIC(COleDocument, CDocument)
IMPLEMENT_DYNAMIC(COleLinkingDoc, COleDocument)

COleDocument::~COleDocument() {
  // Deleting an item takes it out of the list.
  while (!m_items.empty()) {
    COleClientItem* item = m_items.back();
    // RemoveItem shortens the list, which ends the loop, and clears the item's document pointer,
    // so the item's destructor does not call back into a document that is being destroyed.
    RemoveItem(item);
    delete item;
  }
}

void COleDocument::AddItem(COleClientItem* pItem) {
  if (!pItem || std::find(m_items.begin(), m_items.end(), pItem) != m_items.end()) return;
  // The other document must let go first: its RemoveItem sets the item's document to null, which
  // would wipe out the SetDocument below if done later.
  if (auto* other = dynamic_cast<COleDocument*>(pItem->GetDocument())) other->RemoveItem(pItem);
  m_items.push_back(pItem);
  pItem->SetDocument(this);
}

void COleDocument::RemoveItem(COleClientItem* pItem) {
  auto it = std::find(m_items.begin(), m_items.end(), pItem);
  if (it == m_items.end()) return;
  m_items.erase(it);
  pItem->SetDocument(nullptr);
}

COleClientItem* COleDocument::GetPrimarySelectedItem(CView* pView) {
  // The view need not be related to the selection interface by its declared type, so this is asked
  // at run time. A null view also gives null here.
  auto* owner = dynamic_cast<const COleSelectionOwner*>(pView);
  if (!owner) return nullptr;
  COleClientItem* found = nullptr;
  for (COleClientItem* item : m_items)
    if (owner->IsSelected(item)) {
      // A second selected item makes the choice ambiguous, so the search ends with null.
      if (found) return nullptr;
      found = item;
    }
  return found;
}
