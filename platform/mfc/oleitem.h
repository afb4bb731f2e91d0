// The OLE items of a server document and of a container document, as far
// as a program that no container can reach needs them.  There is no OLE
// here: a server item is the document's data as other windows of this
// process see it (its native data and its picture on the clipboard, its
// verbs run by the program itself); a client item is a place in a
// container document that never holds an object.
#pragma once

#include <string>
#include <vector>

#include "platform/mfc/cstring.h"
#include "platform/mfc/exceptions.h"
#include "platform/mfc/geom.h"
#include "platform/mfc/object.h"
#include "platform/mfc/oledata.h"

class CArchive;
class CDC;
class CDocument;
class COleServerDoc;
class CView;

typedef LONG SCODE;

// The aspects an item is drawn or measured for.
enum DVASPECT : DWORD {
  DVASPECT_CONTENT = 1,
  DVASPECT_THUMBNAIL = 2,
  DVASPECT_ICON = 4,
  DVASPECT_DOCPRINT = 8,
};

// The standard verbs.
enum : LONG {
  OLEIVERB_PRIMARY = 0,
  OLEIVERB_SHOW = -1,
  OLEIVERB_OPEN = -2,
  OLEIVERB_HIDE = -3,
  OLEIVERB_UIACTIVATE = -4,
  OLEIVERB_INPLACEACTIVATE = -5,
  OLEIVERB_DISCARDUNDOSTATE = -6,
};

// The codes the items raise.
#define E_NOTIMPL ((SCODE)0x80004001L)
#define OLEOBJ_S_INVALIDVERB ((SCODE)0x00040180L)

// The exception of a failed OLE call: its status code.
class COleException : public CException {
  DECLARE_DYNAMIC(COleException)
 public:
  explicit COleException(SCODE sc = 0) : m_sc(sc) {}
  SCODE m_sc;
};
[[noreturn]] void AfxThrowOleException(SCODE sc);

// The clipboard formats a server item puts its data under: the native data
// ("Native", a registered format) and the extent of its picture ("Object
// Descriptor": the OleItemExtent block below).  The picture itself goes
// as CF_DIB.
UINT AfxOleNativeFormat();
UINT AfxOleExtentFormat();
// The extent block: its own size, the aspect and the extent in units of
// 0.01 mm (the item's OnGetExtent).
struct OleItemExtent {
  DWORD cbSize;
  DWORD dwDrawAspect;
  LONG cx;
  LONG cy;
};

// A server item: the data of a server document (or of part of it) as a
// container would see it.  Items are counted: an auto-delete item deletes
// itself when its last reference is released.  The document keeps a list
// of its items; an item still there when the document goes is deleted
// with it.
class COleServerItem : public CObject {
  DECLARE_DYNAMIC(COleServerItem)
 public:
  COleServerItem(COleServerDoc* pServerDoc, BOOL bAutoDelete);
  ~COleServerItem() override;

  COleServerDoc* GetDocument() const { return m_pDocument; }
  // Whether this item is its document's embedded item (the whole document).
  BOOL IsEmbeddedItem() const;
  // References: an auto-delete item deletes itself when the count drops to
  // 0.  The count after the call.
  DWORD ExternalAddRef();
  DWORD ExternalRelease();
  DWORD GetRefCount() const { return m_dwRef; }
  BOOL IsAutoDelete() const { return m_bAutoDelete; }

  // The item's native data.  The base writes and reads nothing.
  void Serialize(CArchive& ar) override;
  // Draws the item's picture into the context, the extent into rSize;
  // FALSE when it cannot.  The base cannot.
  virtual BOOL OnDraw(CDC* pDC, CSize& rSize);
  // The extent of the aspect in 0.01 mm; FALSE when the item has none.  The
  // base has none.
  virtual BOOL OnGetExtent(DVASPECT dwDrawAspect, CSize& rSize);
  // Runs a verb: the base shows (-1), opens (-2, 0) and hides (-3); other
  // verbs raise COleException E_NOTIMPL.
  virtual void OnDoVerb(LONG iVerb);
  // The document's items are brought up to date: the base counts the
  // update (nothing is cached elsewhere).
  virtual void OnUpdateItems();
  // Shows the item: the base opens it.
  virtual void OnShow();
  // Opens the item: the frames of its document's views are shown and the
  // first is brought to the top.
  virtual void OnOpen();
  // Hides the item: the frames of its document's views are hidden.
  virtual void OnHide();
  LONG UpdateCount() const { return m_nUpdates; }

  // Puts the item on the clipboard for the main window: the native data
  // (Serialize into memory), the picture as a DIB (OnDraw into a memory
  // context of the picture's size in pixels, when OnDraw can draw) and its
  // extent.  What was on the clipboard goes.  TRUE when the clipboard took
  // it; FALSE when it could not be opened or the native data failed, with
  // the clipboard as it was.  A link is never offered (bIncludeLink is
  // ignored: no container can follow it).
  BOOL CopyToClipboard(BOOL bIncludeLink = FALSE);
  // The picture CopyToClipboard draws: a packed DIB of OnDraw's result
  // (pixels wide and high as the device size), or empty when it cannot
  // draw.
  BOOL RenderPicture(std::string* packedDib, CSize* extent);
  // The size in pixels OnDraw draws at; the base asks the extent and
  // converts at the screen's pixels per inch.
  virtual CSize GetPictureSize();

 protected:
  COleServerDoc* m_pDocument;
  BOOL m_bAutoDelete;
  DWORD m_dwRef = 0;
  LONG m_nUpdates = 0;

  friend class COleServerDoc;
};

// The object a client item holds.  No object server can be reached on
// this system, so only objects made inside the process exist (tests make
// them; the program makes none): the formats they offer with their bytes,
// their extent and their drawing, and the verbs they take.
class COleItemObject {
 public:
  virtual ~COleItemObject() = default;
  // The formats the object offers for its data, in order.
  virtual std::vector<WORD> Formats() = 0;
  // The bytes of a format; false when it is not offered.
  virtual bool Data(WORD format, std::string* bytes) = 0;
  // The extent of the aspect in units of 0.01 mm; false when none.
  virtual bool Extent(DWORD aspect, SIZE* extent) = 0;
  // Draws into the context in the rectangle; false when it cannot.
  virtual bool Draw(HDC dc, const RECT& rect, DWORD aspect) = 0;
  // A verb; false when the object refuses it.  The base takes none.
  virtual bool DoVerb(LONG) { return false; }
  // The item let go of the object (closed, released or deleted).
  virtual void Released() {}
};

// A client item: one object embedded in a container document.  Every
// creation call fails here (no object type is registered), so an item of
// the program never holds an object: it stays empty, is never active,
// draws nothing and stores no object data.  An item given an in-process
// object (SetObject) is loaded and passes on the object's formats, extent,
// drawing and verbs.
class COleClientItem : public CObject {
  DECLARE_DYNAMIC(COleClientItem)
 public:
  enum ItemState { emptyState, loadedState, openState, activeState, activeUIState };
  enum OLE_NOTIFICATION { OLE_CHANGED, OLE_SAVED, OLE_CLOSED, OLE_RENAMED, OLE_CHANGED_STATE, OLE_CHANGED_ASPECT };
  enum { OLECLOSE_SAVEIFDIRTY = 0, OLECLOSE_NOSAVE = 1, OLECLOSE_PROMPTSAVE = 2 };
  enum { OLERENDER_NONE = 0, OLERENDER_DRAW = 1, OLERENDER_FORMAT = 2, OLERENDER_ASIS = 3 };

  // An item of a container document (COleDocument) enters its item list.
  explicit COleClientItem(CDocument* pContainerDoc = nullptr);
  // Leaves its document's item list; the object is let go.
  ~COleClientItem() override;

  CDocument* GetDocument() const { return m_pDocument; }
  // Set by the container document's AddItem and RemoveItem.
  void SetDocument(CDocument* pDocument) { m_pDocument = pDocument; }
  ItemState GetItemState() const { return m_nItemState; }
  BOOL IsInPlaceActive() const { return m_nItemState == activeState || m_nItemState == activeUIState; }
  // Whether an object is held.
  BOOL HasObject() const { return m_pObject != nullptr; }

  // The in-process object (not owned; null lets it go): loaded with one,
  // empty without.
  void SetObject(COleItemObject* object);
  COleItemObject* Object() const { return m_pObject; }

  // The creation calls: each fails (FALSE), since no object type is
  // registered and no server can be reached.
  BOOL CreateFromData(COleDataObject* pDataObject, DWORD render = OLERENDER_DRAW, WORD cfFormat = 0,
                      const FORMATETC* pFormatEtc = nullptr);
  BOOL CreateStaticFromData(COleDataObject* pDataObject, DWORD render = OLERENDER_DRAW, WORD cfFormat = 0,
                            const FORMATETC* pFormatEtc = nullptr);
  BOOL CreateLinkFromData(COleDataObject* pDataObject, DWORD render = OLERENDER_DRAW, WORD cfFormat = 0,
                          const FORMATETC* pFormatEtc = nullptr);
  BOOL CreateFromFile(LPCSTR lpszFileName, const BYTE* clsid = nullptr, DWORD render = OLERENDER_DRAW,
                      WORD cfFormat = 0, const FORMATETC* pFormatEtc = nullptr);
  BOOL CreateLinkFromFile(LPCSTR lpszFileName, DWORD render = OLERENDER_DRAW, WORD cfFormat = 0,
                          const FORMATETC* pFormatEtc = nullptr);
  BOOL CreateNewItem(const BYTE* clsid, DWORD render = OLERENDER_DRAW, WORD cfFormat = 0,
                     const FORMATETC* pFormatEtc = nullptr);

  // The object's data as a data object (nothing offered without one).
  void AttachDataObject(COleDataObject& rDataObject);
  // Draws the object into the rectangle for the aspect; FALSE without one.
  BOOL Draw(CDC* pDC, LPCRECT lpBounds, DVASPECT nDrawAspect = (DVASPECT)0);
  // The object's extent (0.01 mm) for the aspect (0: the draw aspect);
  // FALSE without one.
  BOOL GetExtent(LPSIZE lpSize, DVASPECT nDrawAspect = (DVASPECT)0);
  DVASPECT GetDrawAspect() const { return m_nDrawAspect; }
  void SetDrawAspect(DVASPECT nDrawAspect) { m_nDrawAspect = nDrawAspect; }
  // Runs a verb of the object in the view: FALSE without an object or when
  // it refuses; showing and opening make the item open.
  BOOL DoVerb(LONG nVerb, CView* pView, void* lpMsg = nullptr);
  // Brings a link up to date: nothing to do here, TRUE.
  BOOL UpdateLink();
  // Closes the object's server: an open item is loaded again.
  void Close(DWORD dwCloseOption = OLECLOSE_SAVEIFDIRTY);
  // Lets go of the object: the item is empty.
  void Release(DWORD dwCloseOption = OLECLOSE_NOSAVE);
  // Lets go of the object, leaves the document and deletes the item.
  virtual void Delete(BOOL bAutoDelete = TRUE);

  // The item's data: a count of 0 bytes (no object's data is kept).
  // Loading refuses a stored object with the archive exception.
  void Serialize(CArchive& ar) override;
  // A notice from the object: the base records the state change.
  virtual void OnChange(OLE_NOTIFICATION nCode, DWORD dwParam);
  // Where the item sits in the container's view: the base says empty.
  virtual void OnGetItemPosition(CRect& rPosition);
  // Leaving UI activation: the base goes back to in-place active.
  virtual void OnDeactivateUI(BOOL bUndoable);
  // Whether the item may be activated in place: the base says no (there is
  // no object to activate).
  virtual BOOL CanActivate();
  // The object moved: the base takes the rectangle.
  virtual BOOL OnChangeItemPosition(const CRect& rectPos);
  // Ends in-place activation: back to loaded (or empty).
  void Deactivate();
  // Leaves UI activation: OnDeactivateUI(FALSE) when UI active.
  void DeactivateUI();

  const CRect& GetLastPosition() const { return m_rectPosition; }

 protected:
  CDocument* m_pDocument;
  ItemState m_nItemState = emptyState;
  CRect m_rectPosition;
  COleItemObject* m_pObject = nullptr;
  DVASPECT m_nDrawAspect = DVASPECT_CONTENT;
};
