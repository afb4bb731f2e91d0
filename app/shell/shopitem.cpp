// The workshop item's state and stored form.
#include "app/shell/shopitem.h"

#include <cstring>
#include <string>
#include <vector>

#include "app/shell/shopdoc.h"
#include "app/shell/shophooks.h"
#include "app/shell/shopopen.h"
#include "app/shell/shoppreview.h"
#include "app/shell/shopshape.h"
#include "app/shell/shoptools.h"
#include "app/shell/shopundo.h"
#include "app/shell/shopview.h"
#include "app/shell/shopwin.h"
#include "engine/object.h"
#include "engine/tree.h"
#include "engine/keys.h"
#include "engine/contour.h"
#include "mac/memory.h"
#include "mac/offdraw.h"
#include "mac/alerts.h"
#include "mac/appserv.h"
#include "platform/kernel/fileapi.h"
#include "platform/kernel/globalmem.h"
#include "platform/kernel/tempfile.h"
#include "platform/mfc/archive.h"
#include "platform/mfc/cdc.h"
#include "platform/mfc/document.h"
#include "platform/mfc/exceptions.h"
#include "platform/mfc/file.h"
#include "platform/mfc/memfile.h"
#include "platform/mfc/oledata.h"
#include "platform/mfc/oledoc.h"
#include "platform/user/winuser.h"
#include "render/view.h"
#include "scene/artwork.h"
#include "scene/brgraster.h"

namespace {

// Holds one node between reading and appending. ShopShapeAddPointB is given just x, y and the
// flags, so h and v wait here and are written to the appended nodes in a second pass.
struct StoredNode {
  float x, y;
  int32_t h, v;
  uint32_t flags;
};

// Flags are stored as separate words of 0 or 1, so the stream does not depend on the bit positions
// used in memory.
WORD Bit(uint32_t flags, uint32_t bit) { return (flags & bit) ? 1 : 0; }

}  // namespace

IMPLEMENT_DYNAMIC(CShopCntrItem, COleClientItem)

CShopCntrItem::CShopCntrItem(CDocument* doc) : COleClientItem(doc) {}

CShopCntrItem::~CShopCntrItem() = default;

// A change is just recorded here and the views told. ImportData does the work later and returns at
// once unless kShopItemChanged is set.
void CShopCntrItem::OnChange(OLE_NOTIFICATION nCode, DWORD dwParam) {
  COleClientItem::OnChange(nCode, dwParam);
  if (nCode != OLE_CHANGED) return;
  m_flags = (m_flags | kShopItemChanged | kShopItemServerChanged) & ~(uint32_t)kShopItemRefuseImport;
  if (m_pDocument) m_pDocument->UpdateAllViews(nullptr, 1);
}

// Storing and reading share one field order, so a change on one side must be made on the other. On
// reading, a null `shape` still consumes the whole block and drops it, while a pointer to a null
// shape gets a new one.
void CShopCntrItem::SerializeShape(CArchive& ar, ShopShape** shape, int32_t dx, int32_t dy) {
  if (ar.IsStoring()) {
    const ShopShape* s = shape ? *shape : nullptr;
    if (!s) {
      ar << (WORD)kShopItemNoShape;
      return;
    }
    // The reader takes exactly `count` nodes, so the count must agree with the length of the
    // linked list written below it.
    ar << (WORD)s->count << (LONG)s->left << (LONG)s->top << (LONG)s->right << (LONG)s->bottom;
    for (const ShopNode* n = s->first; n; n = n->next)
      ar << n->x << n->y << (LONG)n->h << (LONG)n->v << Bit(n->flags, 1) << Bit(n->flags, 2) << Bit(n->flags, 4)
         << Bit(n->flags, 8);
    ar << Bit(s->flags, 1) << Bit(s->flags, 8);
    return;
  }
  WORD count = 0;
  ar >> count;
  // The marker ends the block, and the caller's shape keeps the nodes it already had.
  if (count == kShopItemNoShape) return;
  LONG bounds[4];
  for (LONG& b : bounds) ar >> b;
  const int32_t before = shape && *shape ? (*shape)->count : 0;
  // The limit covers old and new nodes together: 32,000 present plus 800 stored would make 32,800,
  // above 32,767, and throws. The test comes before the vector is sized from the stored count.
  if (before + (int32_t)count > kShopShapeMaxNodes) AfxThrowArchiveException(CArchiveException::badIndex);
  // The whole shape is read before any node is appended: a block that ends
  // early leaves the shapes as they were.
  std::vector<StoredNode> nodes(count);
  for (StoredNode& n : nodes) {
    LONG h = 0, v = 0;
    WORD f[4] = {};
    ar >> n.x >> n.y >> h >> v >> f[0] >> f[1] >> f[2] >> f[3];
    n.h = h;
    n.v = v;
    // A word other than 0 counts as set, so the words 1, 0, 1, 0 give flags 1 + 4 = 5.
    n.flags = (f[0] ? 1u : 0u) | (f[1] ? 2u : 0u) | (f[2] ? 4u : 0u) | (f[3] ? 8u : 0u);
  }
  WORD shapeFlag1 = 0, shapeFlag8 = 0;
  ar >> shapeFlag1 >> shapeFlag8;
  // Leaving only now puts the archive just behind this block, where the next shape starts.
  if (!shape) return;
  bool made = false;
  if (!*shape) {
    *shape = ShopShapeNew();
    if (!*shape) AfxThrowMemoryException();
    made = true;
  }
  ShopShape* s = *shape;
  for (const StoredNode& n : nodes) {
    // A failed append is rolled back: a shape made here is freed and the caller's pointer is null
    // again, and an existing shape is cut back to its first `before` nodes.
    if (!ShopShapeAddPointB(s, n.x, n.y, n.flags)) {
      if (made) {
        ShopShapeFree(s);
        *shape = nullptr;
      } else {
        ShopShapeTruncate(s, before);
      }
      AfxThrowMemoryException();
    }
  }
  // The stored screen places, shifted when asked; the world places follow
  // a shift through the current mapping.
  ShopNode* node = ShopShapeNodeAt(s, before);
  // The walk starts at index `before`, so nodes that were in the shape earlier do not move.
  // Without a shift the stored x and y stay as read, with no rounding through the screen mapping.
  // With dx = 10, a stored h of 100 becomes 110 and x and y are worked out from it.
  for (size_t i = 0; node && i < nodes.size(); ++i, node = node->next) {
    node->h = nodes[i].h + dx;
    node->v = nodes[i].v + dy;
    if (dx || dy) {
      const Vec2 w = ShopScreenToWorld(node->h, node->v);
      node->x = w.x;
      node->y = w.y;
    }
  }
  s->left = bounds[0];
  s->top = bounds[1];
  s->right = bounds[2];
  s->bottom = bounds[3];
  s->flags = (s->flags & ~(uint32_t)(1 | 8 | kShopShapePointMode)) | (shapeFlag1 ? 1u : 0u) | (shapeFlag8 ? 8u : 0u) |
             kShopShapeActive;
}

// Nothing in the stream says whether shapes follow the flags: each side asks ShopActive(). A block
// stored with the workshop open and read with it closed leaves its shape bytes unread.
void CShopCntrItem::Serialize(CArchive& ar) {
  if (ar.IsStoring()) {
    ar << (WORD)kShopItemMagic << (DWORD)m_nItemState;
    if (m_nItemState != emptyState) COleClientItem::Serialize(ar);
    ar << (LONG)m_rect.left << (LONG)m_rect.top << (LONG)m_rect.right << (LONG)m_rect.bottom << (DWORD)m_flags;
    if (ShopActive()) {
      ShopShape* shape = ShopGetCurrentShape();
      ShopShape* partner = ShopGetCurrentPartner();
      SerializeShape(ar, &shape, 0, 0);
      SerializeShape(ar, &partner, 0, 0);
    }
    return;
  }
  WORD magic = 0;
  ar >> magic;
  // The magic is tested before anything in the item or the shapes is changed.
  if (magic != kShopItemMagic) AfxThrowArchiveException(CArchiveException::genericException);
  DWORD state = 0;
  ar >> state;
  // No object can be stored here: the base refuses one.
  if (state != emptyState) {
    COleClientItem::Serialize(ar);
  } else if (!GetDocument()) {
    // An item read without a document joins the archive's.
    if (auto* doc = dynamic_cast<COleDocument*>(ar.m_pDocument)) doc->AddItem(this);
  }
  LONG r[4];
  for (LONG& v : r) ar >> v;
  DWORD flags = 0;
  ar >> flags;
  m_rect = RECT{r[0], r[1], r[2], r[3]};
  m_flags = flags;
  if (!ShopActive()) return;
  ShopShape* shape = ShopGetCurrentShape();
  ShopShape* partner = ShopGetCurrentPartner();
  int32_t dx = 0, dy = 0;
  if (shape && shape->count > 0) {
    const RECT box = ShopPairBounds(shape, partner);
    // When the current shapes already have their top left corner at the stored rectangle's, the
    // read nodes would cover them, so they move by 10 both ways. With both corners at (40, 60), a
    // node stored at (40, 60) lands at (50, 70). Only the corner is compared, not the size, and
    // m_rect must have been read by now.
    if (box.left == m_rect.left && box.top == m_rect.top) dx = dy = 10;
  }
  // Both shapes are read before either takes its nodes.
  const ShopShape saved = shape ? *shape : ShopShape{};
  // With no current shape, null is passed so that the block is read and dropped. The address of
  // the local pointer would make a new shape that nothing else refers to.
  SerializeShape(ar, shape ? &shape : nullptr, dx, dy);
  try {
    SerializeShape(ar, partner ? &partner : nullptr, dx, dy);
  } catch (...) {
    // SerializeShape undoes its own block when it fails, but the first shape has already taken its
    // nodes by then. It is cut back to the saved count and gets its old bounds and flags, so a
    // failed read changes neither shape.
    if (shape) {
      ShopShapeTruncate(shape, saved.count);
      shape->left = saved.left;
      shape->top = saved.top;
      shape->right = saved.right;
      shape->bottom = saved.bottom;
      shape->flags = saved.flags;
    }
    throw;
  }
}

// --- In the workshop -------------------------------------------------------------------

namespace {

// Null for an item without a document or with one of another class, so callers test the result.
CShopDoc* DocOf(const CShopCntrItem* item) { return dynamic_cast<CShopDoc*>(item->GetDocument()); }

void UpdateViews(CShopCntrItem* item, LPARAM hint) {
  if (CDocument* doc = item->GetDocument()) doc->UpdateAllViews(nullptr, hint);
}

// Empties the current shape but keeps the shape itself. The partner is not touched.
void FreeCurrentNodes() {
  if (ShopShape* s = ShopGetCurrentShape()) ShopShapeFreeNodes(s);
}

}  // namespace

// A null document is accepted: the flags are still set as for an attached item. The live flag is
// left as it was, which is why it can be tested below.
void CShopCntrItem::AttachTo(CShopDoc* doc) {
  if (doc) doc->AddItem(this);
  m_flags = (m_flags | kShopItemRefresh | kShopItemAttached) &
            ~(uint32_t)(kShopItemBusy | kShopItemChanged | kShopItemRefuseImport | kShopItemMarkedLoaded |
                        kShopItemServerChanged);
  if (IsLive()) {
    FreeCurrentNodes();
    OkCancelAlert(kShopAlertNotImported, kAlertOk, kAlertOwnerShop);
  }
}

void CShopCntrItem::MarkForUpdate() {
  m_flags |= kShopItemRefresh;
  if (IsLoaded()) m_flags |= kShopItemMarkedLoaded;
  UpdateViews(this, 1);
}

void CShopCntrItem::MakeLive(bool alert) {
  if (IsLive()) return;
  // The flag is set before the alert and the view update, so a call arriving during either returns
  // at the first line.
  m_flags |= kShopItemLive | kShopItemRefresh;
  if (alert) OkCancelAlert(kShopAlertNotImported, kAlertOk, kAlertOwnerShop);
  FreeCurrentNodes();
  UpdateViews(this, 1);
  if (ShopShape* s = ShopGetCurrentShape()) s->flags &= ~(uint32_t)kShopShapePointMode;
  if (CShopDoc* doc = DocOf(this))
    doc->SelectTool(kShopCmdArrow, 0, 0);
  else
    ShopHookSelectTool(kShopCmdArrow, 0);
}

// The artwork import reads from a file named in ShopImportFileName, so bytes in memory have to
// pass through the disk. A size of 0 is allowed and gives an empty file.
int32_t ShopImportArtworkBytes(const void* bytes, size_t size) {
  // A new file of the program's private temporary folder: a fixed name in
  // a shared folder could be made beforehand by someone else.
  char folder[MAX_PATH] = {};
  char name[MAX_PATH] = {};
  const DWORD n = ::GetTempPathA(sizeof folder, folder);
  // GetTempPathA answers the needed length when the buffer is too small, hence the test against
  // the size. The 0 makes GetTempFileNameA choose an unused name and create the file at once,
  // which reserves it.
  if (n == 0 || n >= sizeof folder || ::GetTempFileNameA(folder, "ole", 0, name) == 0) {
    OkCancelAlert(kShopAlertTempFile, kAlertOk, kAlertOwnerShop);
    return -1;
  }
  bool written = false;
  {
    CFile file;
    CFileException error;
    if (file.Open(name, CFile::modeCreate | CFile::modeWrite | CFile::shareDenyNone, &error)) {
      try {
        if (size) file.Write(bytes, (UINT)size);
        // Closing can fail too, so it stays inside the try and the file counts as written only
        // after it.
        file.Close();
        written = true;
      } catch (CException* e) {
        e->Delete();
        file.Abort();
      }
    }
  }
  if (!written) {
    ::DeleteFileA(name);
    OkCancelAlert(kShopAlertTempFile, kAlertOk, kAlertOwnerShop);
    return -1;
  }
  // The global points into this function's own array, so it must be null again before the function
  // returns, even when the import did not take the name.
  ShopImportFileName = name;
  const EngStatus status = OlsImportArtwork();
  ShopImportFileName = nullptr;
  ::DeleteFileA(name);  // a failure to remove it is not reported
  return status;
}

namespace {

// The import's outcome for the item: a failure makes it live (alert 10131).
bool ImportOutcome(CShopCntrItem* item, int32_t status) {
  // For -1 the temporary file failed and its alert has been shown, so the item does not become
  // live and no second alert appears.
  if (status == -1) return false;
  if (status != 0) {
    item->MakeLive(true);
    return false;
  }
  ShopSetModified(true);
  return true;
}

}  // namespace

bool CShopCntrItem::ImportGlobal(HGLOBAL block) {
  const SIZE_T size = GlobalSize(block);
  const void* at = GlobalLock(block);
  // A block that cannot be locked is imported as an empty file, so the import's status decides the
  // outcome in the usual way.
  if (!at) return ImportOutcome(this, ShopImportArtworkBytes("", 0));
  // The bytes are copied so that the block can be unlocked before the import runs. The block stays
  // the caller's: ImportData frees it.
  std::vector<uint8_t> bytes(static_cast<const uint8_t*>(at), static_cast<const uint8_t*>(at) + size);
  GlobalUnlock(block);
  return ImportOutcome(this, ShopImportArtworkBytes(bytes.data(), bytes.size()));
}

bool CShopCntrItem::ImportArchive(CArchive& ar) {
  CFile* file = ar.GetFile();
  std::vector<uint8_t> bytes;
  if (file) {
    // Bytes still in the archive's buffer are not in the file yet. The whole file is then read
    // from its start, wherever the archive stood.
    if (ar.IsStoring()) ar.Flush();
    const DWORD length = file->GetLength();
    bytes.resize(length);
    file->SeekToBegin();
    // A short read shrinks the vector, so no filler zeros reach the import.
    if (length) bytes.resize(file->Read(bytes.data(), length));
  }
  return ImportOutcome(this, ShopImportArtworkBytes(bytes.data(), bytes.size()));
}

bool CShopCntrItem::ImportData() {
  if (!(m_flags & kShopItemChanged) || (m_flags & kShopItemBusy)) return false;
  m_flags |= kShopItemBusy;
  CShopDoc* doc = DocOf(this);
  // The state is saved before the current nodes are freed below, while the old shapes still exist.
  if (doc && doc->Undo()) ShopUndoSaveState(doc->Undo());
  COleDataObject data;
  AttachDataObject(data);
  data.BeginEnumFormats();
  FORMATETC etc;
  while (data.GetNextFormat(&etc)) {
    // The first private format decides: both its success and its failure return from inside the
    // loop. The nodes are freed only once such a format is found, so an object without one leaves
    // the shapes alone.
    if (!ShopIsPrivateFormat(etc.cfFormat)) continue;
    FreeCurrentNodes();
    bool ok = false;
    if (HGLOBAL block = data.GetGlobalData(etc.cfFormat, &etc)) {
      ok = ImportGlobal(block);
      GlobalFree(block);
    } else if (CFile* file = data.GetFileData(etc.cfFormat, &etc)) {
      try {
        // The archive is declared inside the try so that it is gone before its file is deleted
        // below.
        CArchive ar(file, CArchive::load, 512);
        ok = ImportArchive(ar);
        ar.Close();
      } catch (CException* e) {
        e->Delete();
        ok = false;
      }
      delete file;
    }
    if (!ok) {
      // Clearing the changed flag here means that a failed import is not tried again until
      // OnChange sets it.
      m_flags &= ~(uint32_t)(kShopItemBusy | kShopItemChanged);
      return false;
    }
    m_flags = (m_flags & ~(uint32_t)(kShopItemBusy | kShopItemChanged | kShopItemMarkedLoaded | kShopItemLive)) |
              kShopItemRefresh;
    if (doc && doc->Undo()) ShopUndoRebase(doc->Undo());
    return true;
  }
  const int16_t answer = OkCancelAlert(kShopAlertNoCurves, kAlertYesNoCancel, kAlertOwnerShop);
  if (answer == IDYES) {
    CShopView* view = ShopCurrentView();
    const int32_t previous = view ? view->BeginBusy(2, 0) : 0;
    MakeTracePicture();
    if (view) view->EndBusy(previous, kShopTxtIdle);
    m_flags |= kShopItemCloseNext;
  } else if (answer == IDNO) {
    m_flags |= kShopItemCloseNext;
  }
  // Cancel (and the end of Yes or No): asked again only after the next change.
  m_flags &= ~(uint32_t)(kShopItemBusy | kShopItemChanged);
  return false;
}

// True also means that there was nothing to do. The busy flag keeps a nested call out while the
// shapes are being rebuilt, and the refresh flag goes only after the preview is done.
bool CShopCntrItem::UpdateShapes(bool force) {
  if (m_flags & kShopItemBusy) return false;
  if (!(m_flags & kShopItemRefresh) && !force) return true;
  m_flags |= kShopItemBusy;
  switch (ShopGetMode()) {
    case kShopModeExtrusion:
      if (ShopShape* s = ShopGetCurrentShape()) {
        ShopNode* last = s->first;
        while (last && last->next) last = last->next;
        if (last) last->flags |= kShopNodeBreak;
      }
      break;
    case kShopModeLathe: {
      // The first partner becomes the exact mirror of the first profile,
      // node for node with the same flags.
      ShopShape* profile = ShopGetProfileShape();
      ShopShape* partner = ShopGetProfilePartner();
      // If both were the same shape, freeing the partner's nodes would empty the profile that is
      // about to be copied.
      if (profile && partner && partner != profile) {
        ShopShapeFreeNodes(partner);
        for (const ShopNode* n = profile->first; n; n = n->next) {
          const Vec2 m = ShopMirrorValue(n->x, n->y);
          if (!ShopShapeAddPointB(partner, m.x, m.y, n->flags)) break;
        }
        ShopShapeToScreen(partner);
        ShopSetSecondPair(profile, partner);
      }
      break;
    }
    default:
      break;
  }
  ShopRebuildPreview();
  m_flags &= ~(uint32_t)(kShopItemRefresh | kShopItemBusy);
  return true;
}

void CShopCntrItem::DrawInView(HDC dc) {
  CShopView* view = ShopCurrentView();
  CShopDoc* doc = DocOf(this);
  if (!IsLive()) {
    if (m_flags & kShopItemBusy) return;
    if (doc && view) doc->DrawShapes(view, dc, FALSE);
    // This box is what Serialize stores, and what a later read compares with the current shapes to
    // decide on the shift by 10.
    m_rect = ShopPairBounds(ShopGetCurrentShape(), ShopGetCurrentPartner());
    return;
  }
  RECT client{};
  if (view && view->GetSafeHwnd()) ::GetClientRect(view->GetSafeHwnd(), &client);
  // The region is added to the clip area, so the black fill and the object cover the whole client
  // area and not just the part being repainted. The context keeps a copy, so the region can be
  // deleted straight away.
  HRGN region = ::CreateRectRgn(client.left, client.top, client.right, client.bottom);
  ::ExtSelectClipRgn(dc, region, RGN_OR);
  ::DeleteObject(region);
  ::PatBlt(dc, client.left, client.top, client.right - client.left, client.bottom - client.top, BLACKNESS);
  RECT r{};
  GetViewRect(&r, DVASPECT_ICON);
  if (IsLoaded()) {
    CDC cdc;
    cdc.Attach(dc);
    // The aspect is the one GetViewRect has just set, so that call has to come first. The Detach
    // after it keeps the CDC destructor from deleting the caller's context.
    Draw(&cdc, &r, GetDrawAspect());
    cdc.Detach();
  }
  m_rect = client;
}

void CShopCntrItem::GetViewRect(RECT* out, DVASPECT aspect) {
  if (!out) return;
  CShopView* view = ShopCurrentView();
  HWND window = view ? view->GetSafeHwnd() : nullptr;
  RECT client{};
  if (window) ::GetClientRect(window, &client);
  const int32_t cw = client.right - client.left, ch = client.bottom - client.top;
  // An 800 by 600 client area gives (200, 150, 600, 450).
  if (!IsLoaded()) {
    *out = RECT{cw / 4, ch / 4, cw * 3 / 4, ch * 3 / 4};
    return;
  }
  SetDrawAspect(aspect);
  SIZE extent{0, 0};
  GetExtent(&extent, aspect);
  HDC dc = window ? ::GetDC(window) : nullptr;
  // Without a window the size is worked out at 96 dots per inch.
  const int32_t dpiX = dc ? ::GetDeviceCaps(dc, LOGPIXELSX) : 96;
  const int32_t dpiY = dc ? ::GetDeviceCaps(dc, LOGPIXELSY) : 96;
  // Units of 0.01 mm into pixels.
  const int32_t w = (int32_t)((int64_t)extent.cx * dpiX / 2540);
  // One inch is 2540 units, so an extent of 5080 at 96 dots per inch gives 192 pixels. The product
  // is taken in 64 bits because a large extent times the resolution can pass 32 bits.
  const int32_t h = (int32_t)((int64_t)extent.cy * dpiY / 2540);
  // The far corner is the near one plus the size, so an odd remainder cannot change the width. In
  // 800 pixels a width of 192 runs from 304 to 496, and an object wider than the client area
  // starts at a negative place.
  POINT corners[2] = {{(cw - w) / 2, (ch - h) / 2}, {(cw - w) / 2 + w, (ch - h) / 2 + h}};
  if (dc) {
    ::DPtoLP(dc, corners, 2);
    ::ReleaseDC(window, dc);
  }
  *out = RECT{corners[0].x, corners[0].y, corners[1].x, corners[1].y};
}

// Bitmap rows are padded to 4 bytes. Ten pixels at 24 bits need 30 bytes and take 32: (240 + 31) /
// 32 = 8, times 4. At 1 bit they take 4.
int32_t ShopTraceRowBytes(int32_t width, int32_t bits) { return ((width * bits + 31) / 32) * 4; }

namespace {

// The header at the start of a picture block: one plane, no compression,
// the image size of whole rows.
BITMAPINFOHEADER* TraceHeader(uint8_t* at, int32_t w, int32_t h, int32_t bits) {
  // The buffer must already be zeroed and have room for the header: the fields not set here stay
  // 0. A positive height means that the bottom row comes first.
  auto* header = reinterpret_cast<BITMAPINFOHEADER*>(at);
  header->biSize = sizeof(BITMAPINFOHEADER);
  header->biWidth = w;
  header->biHeight = h;
  header->biPlanes = 1;
  header->biBitCount = (WORD)bits;
  header->biCompression = BI_RGB;
  header->biSizeImage = (DWORD)ShopTraceRowBytes(w, bits) * (DWORD)h;
  return header;
}

}  // namespace

int32_t ShopBitmapToTrace(HDC destination, HDC memory, HBITMAP bitmap) {
  BITMAP info{};
  if (!bitmap || !::GetObjectA(bitmap, sizeof info, &info)) return 0;
  const int32_t w = info.bmWidth, h = info.bmHeight;
  if (w <= 0 || h <= 0) return 0;
  const size_t colourBytes = (size_t)ShopTraceRowBytes(w, 24) * (size_t)h;
  const size_t monoBytes = (size_t)ShopTraceRowBytes(w, 1) * (size_t)h;
  std::vector<uint8_t> colour, mono;
  try {
    colour.assign(sizeof(BITMAPINFOHEADER) + colourBytes, 0);
    // The one-bit picture has two colour table entries between header and rows, which the 24-bit
    // one does not need. For 10 by 10 pixels that is 40 + 8 + 40 = 88 bytes, against 40 + 320 =
    // 360 in colour.
    mono.assign(sizeof(BITMAPINFOHEADER) + 2 * sizeof(RGBQUAD) + monoBytes, 0);
  } catch (const std::bad_alloc&) {
    return 0;
  }
  BITMAPINFOHEADER* ch = TraceHeader(colour.data(), w, h, 24);
  ::GetDIBits(memory, bitmap, 0, (UINT)h, colour.data() + sizeof(BITMAPINFOHEADER),
              reinterpret_cast<BITMAPINFO*>(ch), DIB_RGB_COLORS);
  BITMAPINFOHEADER* mh = TraceHeader(mono.data(), w, h, 1);
  if (!BrgRasterFromDib(ch, mh)) return 0;
  return ::StretchDIBits(destination, 0, 0, w, h, 0, 0, w, h,
                         mono.data() + sizeof(BITMAPINFOHEADER) + 2 * sizeof(RGBQUAD),
                         reinterpret_cast<BITMAPINFO*>(mh), DIB_RGB_COLORS, SRCCOPY);
}

int32_t CShopCntrItem::MakeTracePicture() {
  RECT r{};
  GetViewRect(&r, DVASPECT_CONTENT);
  const int32_t w = r.right - r.left, h = r.bottom - r.top;
  CShopDoc* doc = DocOf(this);
  ShopDropTracePicture();
  TbOffscreenRequest request = {};
  request.rect = RECT{0, 0, w + 1, h + 1};
  request.depth = 32;
  GWorldPtr off = nullptr;
  // The size is tested first, so no offscreen is requested for an empty rectangle.
  if (w <= 0 || h <= 0 || TbNewOffscreenRecord(&request, &off) != 0 || !off) {
    ShopSetTracePicture(nullptr);
    if (doc) doc->SetTracePicture(nullptr);
    return 0;
  }
  ShopSetTracePicture(off);
  GrafPort* former = nullptr;
  GetPort(&former);
  TbBeginOffscreenDraw(off);
  CShopView* view = ShopCurrentView();
  HWND window = view ? view->GetSafeHwnd() : nullptr;
  HDC windowDC = ::GetDC(window);
  HDC memory = ::CreateCompatibleDC(windowDC);
  // The bitmap is made to match the window's context. A new memory context holds a monochrome
  // bitmap, and one made to match that would lose the colours before the conversion.
  HBITMAP bitmap = memory ? ::CreateCompatibleBitmap(windowDC, w, h) : nullptr;
  int32_t result = 0;
  if (bitmap) {
    HGDIOBJ old = ::SelectObject(memory, bitmap);
    ::PatBlt(memory, 0, 0, w, h, BLACKNESS);
    CDC cdc;
    cdc.Attach(memory);
    const RECT at{0, 0, w, h};
    Draw(&cdc, &at, DVASPECT_CONTENT);
    cdc.Detach();
    result = ShopBitmapToTrace(off->dc, memory, bitmap);
    ::SelectObject(memory, old);
  }
  TbEndOffscreenDraw(off);
  // The document receives the picture only when something was drawn. Otherwise the one set above
  // is dropped again.
  if (result) {
    if (doc) doc->SetTracePicture(off);
  } else {
    ShopDropTracePicture();
  }
  SetPort(former);
  if (bitmap) ::DeleteObject(bitmap);
  if (memory) ::DeleteDC(memory);
  if (windowDC) ::ReleaseDC(window, windowDC);
  return result;
}

// The links are cleared first because Delete destroys the item, and an outline must not keep a
// pointer to it. Callers must not use the item afterwards.
void CShopCntrItem::Destroy() {
  for (Outline o = EngGetOutlineList(); o; o = (*o)->next)
    if ((*o)->sourceItem == this) (*o)->sourceItem = nullptr;
  if (GetDocument()) {
    Delete();
    return;
  }
  // An item without a document is deleted through a passing one.
  CShopDoc passing(nullptr);
  passing.AddItem(this);
  Delete();
}

// The outline being disposed of may still be in the list, so it is skipped in the search for other
// users. Its own link is cleared separately, since Destroy reaches only outlines in the list.
void CShopCntrItem::ReleaseOutlines(void* item, Outline outline) {
  auto* self = static_cast<CShopCntrItem*>(item);
  if (!self) return;
  for (Outline o = EngGetOutlineList(); o; o = (*o)->next)
    if (o != outline && (*o)->sourceItem == self) return;
  if (outline) (*outline)->sourceItem = nullptr;
  self->Destroy();
}

void CShopCntrItem::RenderNative(COleDataSource* source) {
  CMemFile memory(4096);
  {
    CArchive ar(&memory, CArchive::store, 512);
    Serialize(ar);
    ar.Close();
  }
  // The length is asked after the archive has closed, since its last bytes reach the memory file
  // only then.
  const DWORD size = memory.GetLength();
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_SHARE, size);
  if (!block) AfxThrowMemoryException();
  void* at = GlobalLock(block);
  if (!at) {
    GlobalFree(block);
    AfxThrowMemoryException();
  }
  memory.SeekToBegin();
  if (size) memory.Read(at, size);
  GlobalUnlock(block);
  // The data source takes over the block here. Up to this point a failure has to free it.
  source->CacheGlobalData((CLIPFORMAT)SHOP_CF_NATIVE, block);
}

COleDataSource* CShopCntrItem::OnGetClipboardData() {
  auto* source = new COleDataSource;
  try {
    RenderNative(source);
  } catch (...) {
    delete source;
    throw;
  }
  return source;
}

int32_t ShopStoreSourceItem(void* item, Ptr* bytes, int32_t* size) {
  auto* self = static_cast<CShopCntrItem*>(item);
  if (!self || !bytes || !size) return 0;
  *bytes = nullptr;
  *size = 0;
  try {
    CMemFile memory(4096);
    {
      CArchive ar(&memory, CArchive::store, 512);
      self->Serialize(ar);
      ar.Close();
    }
    const DWORD length = memory.GetLength();
    if (length > 0x7FFFFFFF) return 0;
    Ptr block = nullptr;
    // An empty form still gets a block of one byte, so a success always hands out a real pointer,
    // with the true length beside it.
    if (NewPtr((int32_t)(length ? length : 1), &block) != noErr || !block) return 0;
    memory.SeekToBegin();
    if (length && memory.Read(block, length) != length) {
      DisposePtr(block);
      return 0;
    }
    *bytes = block;
    *size = (int32_t)length;
    return 1;
  } catch (CException* e) {
    e->Delete();
    return 0;
  } catch (...) {
    // Exceptions of other kinds, such as a failed allocation, also become 0, so none passes on to
    // the caller.
    return 0;
  }
}

void* ShopReadSourceItem(const void* bytes, int32_t size) {
  if (!bytes || size <= 0) return nullptr;
  // The item joins a passing document while it reads itself, and leaves it
  // before that document goes: it belongs to the outline from then on.
  CShopDoc passing(nullptr);
  CShopCntrItem* item = nullptr;
  bool failed = false;
  try {
    item = new CShopCntrItem(nullptr);
    // The memory file works directly on the caller's bytes without copying them, so they must last
    // until the archive is closed. The cast is there for the constructor's type, as the file is
    // only read.
    CMemFile memory(static_cast<BYTE*>(const_cast<void*>(bytes)), (UINT)size);
    CArchive ar(&memory, CArchive::load, 512);
    // Serialize adds an item without a document to this one. That happens only for an empty state,
    // so the code below asks for the document before removing the item.
    ar.m_pDocument = &passing;
    item->Serialize(ar);
    ar.Close();
  } catch (CException* e) {
    e->Delete();
    failed = true;
  } catch (...) {
    failed = true;
  }
  if (failed) {
    if (item) {
      if (item->GetDocument()) passing.RemoveItem(item);
      delete item;
    }
    return nullptr;
  }
  if (item->GetDocument()) passing.RemoveItem(item);
  return item;
}

namespace {

// Carries the outline through the tree walk's untyped user pointer.
struct SyncWalk {
  Outline outline;
};

EngStatus ReinitUsers(SceneObject* object, int32_t*, void* user) {
  const Outline outline = static_cast<SyncWalk*>(user)->outline;
  switch (object->type) {
    case 7: case 8: case 14: case 16:
      // Other types are never asked for an outline, and objects with a different outline are left
      // alone.
      if ((Outline)EngGetAttachment(object, kAttachOutline) == outline) {
        EngReinitObject(object);
        EngObjectChanged(object);
        EngInvalidateObjectInViews(object);
        EngUpdateTrackSegments(object);
      }
      break;
    default:
      break;
  }
  return 0;
}

}  // namespace

void ShopSyncSharedOutlines(CShopCntrItem* item, Outline edited) {
  if (!item || !edited) return;
  for (Outline o = EngGetOutlineList(); o; o = (*o)->next) {
    if ((*o)->sourceItem != item) continue;
    int16_t state = 0;
    // The handle may be locked already, so its state is saved and put back instead of simply
    // unlocked. The lock keeps the block in place while the calls below free and allocate memory.
    HGetState((Handle)o, &state);
    HLock((Handle)o);
    // The edited outline must not be copied onto itself, as its lists would be freed first. Its
    // objects are still initialised again below, because their shape has changed too.
    if (o != edited) {
      for (int c = 0; c < kOutlineChains; ++c) {
        EngFreeContourList(EngOutlineChain(o, c));
        EngCopyContourList(EngOutlineChain(edited, c), EngOutlineChain(o, c));
      }
      // The mesh is built again from the new lists and cached.
      EngFreeOutlineMesh(o);
      Mesh* mesh = nullptr;
      EngBuildOutlineMesh(o, &mesh);
    }
    SyncWalk walk{o};
    EngWalkTree(EngGetSceneRoot(), ReinitUsers, &walk);
    HSetState((Handle)o, state);
  }
}
