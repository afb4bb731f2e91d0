// The workshop's data exchange: Paste, Paste Special, Insert New Object
// and drops on its 2D view.  What comes in becomes a CShopCntrItem: a
// native block is read as an item with its shapes, an artwork block is
// imported through a temporary file, and an object made from the data (no
// server can make one here) would be imported when its server reports a
// change.
#include <string>

#include "app/shell/shopdoc.h"
#include "app/shell/shopitem.h"
#include "app/shell/shoppaste.h"
#include "app/shell/shopshape.h"
#include "app/shell/shopundo.h"
#include "app/shell/shopview.h"
#include "mac/alerts.h"
#include "platform/mfc/archive.h"
#include "platform/mfc/cstring.h"
#include "platform/mfc/exceptions.h"
#include "platform/mfc/file.h"
#include "platform/mfc/oleitem.h"
#include "platform/user/winuser.h"

namespace {

// The four media bits add up to 1 + 2 + 4 + 8 = 15, so a source may hand its data over in global
// memory, a file, a stream or a storage.
enum : DWORD { kAllMedia = TYMED_HGLOBAL | TYMED_FILE | TYMED_ISTREAM | TYMED_ISTORAGE };

std::string FormatName(UINT format) {
  // The buffer starts out empty, so a format without a registered name gives an empty string
  // instead of stray bytes.
  char name[256] = "";
  ::GetClipboardFormatNameA(format, name, sizeof name);
  return name;
}

// Whether the data offers one of the workshop's formats.
bool OffersPrivateFormat(COleDataObject* data) {
  // Restarts the enumeration, which GetNextFormat needs; the search below may stop part way, and
  // the next one must begin at the first format again.
  data->BeginEnumFormats();
  FORMATETC etc;
  while (data->GetNextFormat(&etc))
    if (ShopIsPrivateFormat(etc.cfFormat)) return true;
  return false;
}

// Puts both indices at -1, before the first step; the recorded steps are not freed here. It is
// called once an object has been made from outside data, whereas PasteNative records a step for
// Undo. A null document or history is left alone.
void EmptyUndoHistory(CShopDoc* doc) {
  if (ShopUndoStack* undo = doc ? doc->Undo() : nullptr) {
    undo->last = -1;
    undo->current = undo->last;
  }
}

}  // namespace

void ShopArtworkFormatEtc(FORMATETC* out) {
  if (!out) return;
  *out = FORMATETC{};
  out->cfFormat = (CLIPFORMAT)SHOP_CF_ARTWORK;
  out->dwAspect = DVASPECT_CONTENT;
  // -1 stands for the whole content; the zeroed structure also leaves the target device pointer
  // null, so no particular device is asked for.
  out->lindex = -1;
  out->tymed = TYMED_HGLOBAL;
}

void ShopSetupInsertDialog(COleInsertDialog* dialog) {
  if (!dialog) return;
  dialog->m_dwFlags |= IOF_DISABLEDISPLAYASICON;
  // Replaces the list of excluded classes with a single entry, the 16 bytes of the program's own
  // class id.
  dialog->m_excludedClasses.assign(1, std::vector<uint8_t>(ShopOwnClassId, ShopOwnClassId + 16));
}

void ShopAddPasteFormats(COlePasteSpecialDialog* dialog) {
  if (!dialog) return;
  // The order of the entries matters: OnEditPasteSpecial takes the index the dialog returns and
  // looks the format up in Entries().
  for (UINT format : {SHOP_CF_NATIVE, SHOP_CF_ARTWORK}) {
    FORMATETC etc;
    etc.cfFormat = (CLIPFORMAT)format;
    etc.dwAspect = DVASPECT_CONTENT;
    etc.lindex = -1;
    etc.tymed = kAllMedia;
    const std::string name = FormatName(format);
    dialog->AddFormat(etc, name.c_str(), name.c_str(), OLEUIPASTE_PASTE | OLEUIPASTE_LINKANYTYPE);
  }
  // The last argument governs Paste Link: off for an embedded object, on for a link source in the
  // next call.
  dialog->AddFormat(COlePasteSpecialDialog::EmbeddedObjectFormat(), kAllMedia, kShopTxtEmbeddedObject, TRUE, FALSE);
  dialog->AddFormat(COlePasteSpecialDialog::LinkSourceFormat(), kAllMedia, kShopTxtLinkSource, TRUE, TRUE);
  dialog->m_dwFlags |= PSF_DISABLEDISPLAYASICON;
}

BOOL CShopInsertDialog::CreateItem(COleClientItem* pItem) {
  if (!pItem) return FALSE;
  FORMATETC etc;
  ShopArtworkFormatEtc(&etc);
  const char* path = GetPathName().c_str();
  switch (GetSelectionType()) {
    case insertFromFile:
      // The artwork format is tried first so that the item caches data in it; a server that
      // refuses is asked again for a plain drawing, which needs no format description.
      if (pItem->CreateFromFile(path, nullptr, COleClientItem::OLERENDER_FORMAT, (WORD)SHOP_CF_ARTWORK, &etc))
        return TRUE;
      return pItem->CreateFromFile(path, nullptr, COleClientItem::OLERENDER_DRAW, 0, nullptr);
    case linkToFile:
      if (pItem->CreateLinkFromFile(path, COleClientItem::OLERENDER_FORMAT, (WORD)SHOP_CF_ARTWORK, &etc)) return TRUE;
      return pItem->CreateLinkFromFile(path, COleClientItem::OLERENDER_DRAW, 0, nullptr);
    default:
      return pItem->CreateNewItem(GetClassID(), COleClientItem::OLERENDER_DRAW, 0, nullptr);
  }
}

BOOL CShopPasteSpecialDialog::CreateItem(COleClientItem* pItem) {
  if (!pItem) return FALSE;
  FORMATETC etc;
  ShopArtworkFormatEtc(&etc);
  COleDataObject& data = DataObject();
  const WORD art = (WORD)SHOP_CF_ARTWORK;
  switch (GetSelectionType()) {
    case pasteLink:
      // The second call runs only when the first one fails, so at most one of the two creates the
      // item. The other two cases work the same way.
      return pItem->CreateLinkFromData(&data, COleClientItem::OLERENDER_FORMAT, art, &etc) ||
             pItem->CreateLinkFromData(&data, COleClientItem::OLERENDER_DRAW, 0, nullptr);
    case pasteStatic:
      return pItem->CreateStaticFromData(&data, COleClientItem::OLERENDER_FORMAT, art, &etc) ||
             pItem->CreateStaticFromData(&data, COleClientItem::OLERENDER_DRAW, 0, nullptr);
    default:
      return pItem->CreateFromData(&data, COleClientItem::OLERENDER_FORMAT, art, &etc) ||
             pItem->CreateFromData(&data, COleClientItem::OLERENDER_DRAW, 0, nullptr);
  }
}

// --- Pasting ---------------------------------------------------------------------------

CShopCntrItem* CShopView::DoPaste(bool link, COleDataObject* data, const POINT*, UINT format) {
  // The former busy state is kept for EndBusy. CExceptions are caught below, so a paste that fails
  // with one still gets there.
  const int32_t previous = BeginBusy(2, kShopTxtPasting);
  CShopDoc* doc = ShopDocument();
  CShopCntrItem* item = doc ? doc->NewItem() : nullptr;
  COleDataObject clipboard;
  // Null data means the clipboard. The local object lives to the end of the function, so the
  // pointer to it stays valid throughout the paste.
  if (!data) {
    clipboard.AttachClipboard();
    data = &clipboard;
  }
  // Must come before the item is filled: PasteNative commits this step once its read has
  // succeeded, while PasteObject empties the history after making an object.
  ShopUndoBegin();
  try {
    if (!item) AfxThrowMemoryException();
    // A format of 0, as OnDrop passes, leaves the choice to the data: native is preferred to
    // artwork, and anything else counts as a failure.
    if (format) {
      if (ShopIsNativeFormat(format))
        PasteNative(data, item, format);
      else if (format == SHOP_CF_ARTWORK)
        PasteObject(link, data, item, format);
      else
        AfxThrowNotSupportedException();
    } else if (SHOP_CF_NATIVE && data->IsDataAvailable((CLIPFORMAT)SHOP_CF_NATIVE)) {
      PasteNative(data, item, SHOP_CF_NATIVE);
    } else if (SHOP_CF_ARTWORK && data->IsDataAvailable((CLIPFORMAT)SHOP_CF_ARTWORK)) {
      PasteObject(link, data, item, SHOP_CF_ARTWORK);
    } else {
      AfxThrowNotSupportedException();
    }
  } catch (CException* e) {
    e->Delete();
    // The item may already be selected when a later call throws, so the selection is dropped
    // before the item goes. The null result then tells the caller to report the failure.
    if (m_pSelection == item) m_pSelection = nullptr;
    if (item) item->Delete();
    item = nullptr;
  }
  EndBusy(previous, kShopTxtIdle);
  return item;
}

void CShopView::PasteNative(COleDataObject* data, CShopCntrItem* item, UINT format) {
  // GetFileData returns a file the caller owns, so it is deleted on the normal path and in the
  // outer catch.
  CFile* file = data->GetFileData((CLIPFORMAT)format);
  if (!file) AfxThrowFileException(CFileException::fileNotFound);
  try {
    // The archive lives inside the try block and is therefore destroyed before the file it reads
    // from is deleted.
    CArchive ar(file, CArchive::load, 512);
    ar.m_pDocument = ShopDocument();
    try {
      if (ShopIsNativeFormat(format)) {
        item->Serialize(ar);
      } else if (format == SHOP_CF_ARTWORK) {
        // A failed import makes the item live (alert 10131); the step
        // below still records the curves as they were, for Undo.
        item->ImportArchive(ar);
      } else {
        AfxThrowNotSupportedException();
      }
      ar.Close();
    } catch (...) {
      // Abort closes the archive without throwing, so the first exception is the one passed on.
      ar.Abort();
      throw;
    }
  } catch (...) {
    delete file;
    throw;
  }
  delete file;
  // Reached only after a complete read; an exception leaves before this, and no paste step is
  // recorded.
  ShopUndoCommit(kShopUndoPaste);
  Select(item);
  item->MarkForUpdate();
}

void CShopView::PasteObject(bool link, COleDataObject* data, CShopCntrItem* item, UINT format) {
  try {
    FORMATETC etc;
    ShopArtworkFormatEtc(&etc);
    BOOL made = FALSE;
    if (link) {
      // A link asks for a drawing straight away. The other branch asks for the artwork format,
      // first as an embedded object and then as a static one.
      made = item->CreateLinkFromData(data, COleClientItem::OLERENDER_DRAW, 0, nullptr);
    } else {
      made = item->CreateFromData(data, COleClientItem::OLERENDER_FORMAT, (WORD)format, &etc) ||
             item->CreateStaticFromData(data, COleClientItem::OLERENDER_FORMAT, (WORD)format, &etc);
    }
    // Thrown to reach the handler below, which turns a refused object into a direct import.
    if (!made) AfxThrowOleException(E_NOTIMPL);
    item->MakeLive(false);
    item->UpdateLink();
    EmptyUndoHistory(ShopDocument());
    ClearSelection();
    Select(item);
  } catch (CException* e) {
    // Data that cannot become an object is imported directly.
    e->Delete();
    // On this road the history is kept and the import becomes a step of its own. If it throws too,
    // DoPaste catches that and deletes the item.
    PasteNative(data, item, format);
  }
}

void CShopView::OnEditPasteSpecial() {
  CShopPasteSpecialDialog dialog;
  ShopAddPasteFormats(&dialog);
  if (dialog.DoModal() != IDOK) return;
  const int chosen = dialog.GetPasteIndex();
  const UINT format = dialog.Entries()[(size_t)chosen].etc.cfFormat;
  // The private formats go through DoPaste, which also knows the direct import; other choices have
  // the dialog create the item.
  if (ShopIsPrivateFormat(format)) {
    const bool link = dialog.GetSelectionType() == COlePasteSpecialDialog::pasteLink;
    COleDataObject data;
    // FALSE leaves the reference with the dialog, which outlives this local data object; releasing
    // it here too would be one release too many.
    data.Attach(dialog.DataObject().Provider(), FALSE);
    CShopCntrItem* item = DoPaste(link, &data, nullptr, format);
    if (item && link) item->UpdateLink();
    if (!item) OkCancelAlert(kShopAlertNothingPasted, kAlertOk, kAlertOwnerShop);
    return;
  }
  CShopDoc* doc = ShopDocument();
  CShopCntrItem* item = nullptr;
  try {
    const int32_t previous = BeginBusy(2, kShopTxtPasting);
    item = doc ? doc->NewItem() : nullptr;
    const BOOL made = item && dialog.CreateItem(item);
    EndBusy(previous, kShopTxtIdle);
    if (!made) AfxThrowOleException(E_NOTIMPL);
    item->MakeLive(false);
    item->UpdateLink();
    EmptyUndoHistory(doc);
    ClearSelection();
    Select(item);
  } catch (CException* e) {
    e->Delete();
    if (item && doc) {
      // Clears the selection before the item is closed, so the view does not keep pointing at it.
      if (m_pSelection == item) m_pSelection = nullptr;
      doc->CloseItem(item);
    }
    OkCancelAlert(kShopAlertNotInserted, kAlertOk, kAlertOwnerShop);
  }
}

void CShopView::OnInsertObject() {
  CShopInsertDialog dialog;
  ShopSetupInsertDialog(&dialog);
  if (dialog.DoModal() != IDOK) return;
  const int32_t previous = BeginBusy(2, kShopTxtInserting);
  CShopDoc* doc = ShopDocument();
  CShopCntrItem* item = nullptr;
  try {
    item = doc ? doc->NewItem() : nullptr;
    if (!item || !dialog.CreateItem(item)) AfxThrowOleException(E_NOTIMPL);
    item->MakeLive(false);
    item->UpdateLink();
    // A new object has no content yet, so its server is opened for editing; items from a file or a
    // link skip this.
    if (dialog.GetSelectionType() == COleInsertDialog::createNewItem) item->DoVerb(OLEIVERB_OPEN, this);
    EmptyUndoHistory(doc);
    ClearSelection();
    Select(item);
  } catch (CException* e) {
    e->Delete();
    if (item) {
      if (m_pSelection == item) m_pSelection = nullptr;
      item->Delete();
    }
    OkCancelAlert(kShopAlertNotInserted, kAlertOk, kAlertOwnerShop);
  }
  EndBusy(previous, kShopTxtIdle);
}

// --- Drops -----------------------------------------------------------------------------

DWORD CShopView::OnDragEnter(COleDataObject* pDataObject, DWORD dwKeyState, CPoint point) {
  // Cleared first, so a refused drag also makes OnDragOver and OnDrop refuse.
  m_bDragAccepted = FALSE;
  if (!pDataObject || !OffersPrivateFormat(pDataObject)) return DROPEFFECT_NONE;
  m_bDragAccepted = TRUE;
  return OnDragOver(pDataObject, dwKeyState, point);
}

DWORD CShopView::OnDragOver(COleDataObject*, DWORD dwKeyState, CPoint) {
  if (!m_bDragAccepted) return DROPEFFECT_NONE;
  const bool ctrl = (dwKeyState & MK_CONTROL) != 0, shift = (dwKeyState & MK_SHIFT) != 0;
  // Both keys must be tested before Ctrl alone, or Ctrl+Shift would give a copy. Ctrl also wins
  // over Alt, and no key at all means copy.
  if (ctrl && shift) return DROPEFFECT_LINK;
  if (ctrl) return DROPEFFECT_COPY;
  if (dwKeyState & MK_ALT) return DROPEFFECT_MOVE;
  return DROPEFFECT_COPY;
}

// Leaves m_bDragAccepted as it is: OnDrop calls this before testing the flag, so clearing it here
// would refuse the drop.
void CShopView::OnDragLeave() {}

BOOL CShopView::OnDrop(COleDataObject* pDataObject, DWORD dropEffect, CPoint point) {
  OnDragLeave();
  if (!m_bDragAccepted) return FALSE;
  m_bDragAccepted = FALSE;
  const POINT at{point.x, point.y};
  CShopCntrItem* item = nullptr;
  // A link that fails falls through to an ordinary paste of the same data, with a fresh item from
  // DoPaste.
  if (dropEffect & DROPEFFECT_LINK) item = DoPaste(true, pDataObject, &at, 0);
  if (!item) item = DoPaste(false, pDataObject, &at, 0);
  if (item) return TRUE;
  OkCancelAlert(kShopAlertNothingPasted, kAlertOk, kAlertOwnerShop);
  return FALSE;
}
