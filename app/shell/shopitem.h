// CShopCntrItem: the workshop's container item and its stored form.  On
// this system no object server can be reached, so an item never holds an
// object (its state stays empty); it still carries its place, its state
// flags and, while the workshop is open, the current shape and its partner:
// that is the workshop's native clipboard block and what the scene stream
// keeps after an outline made from an item.
//
// Stored form (little-endian): magic 0x5150 (2 bytes), the item state
// (4 bytes), the object's data (only for a state other than 0; never here),
// the rectangle (left, top, right, bottom, 4 bytes each), the flags
// (4 bytes); then, only while the workshop is open, the current shape and
// its partner, each: a node count (2 bytes; 0xFFFF: no shape, nothing
// follows), the bounds (4 x 4 bytes), per node x, y (floats), h, v (signed
// 32-bit) and four 2-byte words for node flags 1, 2, 4 and 8, then two
// 2-byte words for shape flags 1 and 8.
#pragma once

#include <cstdint>

#include "engine/outline.h"
#include "platform/gdi/wingdi.h"
#include "platform/mfc/oleitem.h"

class CArchive;
class COleDataSource;
class CShopDoc;
struct ShopShape;

// Alerts and texts of the item and of the paste.
enum : int32_t {
  kShopAlertNoCurves = 10089,
  kShopAlertTempFile = 10090,
  kShopAlertNothingPasted = 10094,
  kShopAlertNotImported = 10131,
  kShopAlertNotInserted = 102,
  kShopTxtImporting = 10096,
  kShopTxtPasting = 10124,
  kShopTxtInserting = 10122,
  kShopTxtVerb = 10132,
  kShopTxtIdle = 57345,
  kShopUndoPaste = 10099,
};

// SHOP_ITEM_FLAGS.
enum : uint32_t {
  kShopItemRefresh = 0x1,
  kShopItemBusy = 0x2,
  kShopItemChanged = 0x4,
  kShopItemRefuseImport = 0x8,
  kShopItemMarkedLoaded = 0x10,
  kShopItemLive = 0x20,
  kShopItemServerChanged = 0x40,
  kShopItemAttached = 0x80,
  kShopItemCloseNext = 0x100,
};

enum : uint16_t { kShopItemMagic = 0x5150, kShopItemNoShape = 0xFFFF };

class CShopCntrItem : public COleClientItem {
  DECLARE_DYNAMIC(CShopCntrItem)

 public:
  explicit CShopCntrItem(CDocument* doc = nullptr);
  ~CShopCntrItem() override;

  // Items are never activated in place: servers open in their own windows.
  BOOL CanActivate() override { return FALSE; }
  // OLE_CHANGED: the data must be imported again (4 and 0x40 set, 8
  // cleared).
  void OnChange(OLE_NOTIFICATION nCode, DWORD dwParam) override;

  // The stored form above.  A bad magic throws the archive exception
  // (generic); a shape whose count would pass 32,767 nodes, or that ends
  // early, throws before anything is appended, so the shapes stay as they
  // were.
  void Serialize(CArchive& ar) override;

  // One shape of the stored form.  Reading appends the read nodes to
  // *shape (made when null), takes the read bounds, shifts the nodes by
  // (dx, dy) when that is not (0, 0) and recomputes their world position;
  // shape flags 1 and 8 from the words, 2 set, 4 cleared.
  static void SerializeShape(CArchive& ar, ShopShape** shape, int32_t dx, int32_t dy);

  // --- In the workshop ---
  bool IsLoaded() const { return m_nItemState != emptyState; }
  bool IsLive() const { return (m_flags & kShopItemLive) != 0; }
  // Enters the document's item list (flags 1 and 0x80 set, 2, 4, 8, 0x10
  // and 0x40 cleared); a live item frees the current shape's nodes and says
  // so (alert 10131).
  void AttachTo(CShopDoc* doc);
  // The shapes are refreshed at the next drawing (0x10 too when loaded).
  void MarkForUpdate();
  // Shows the object instead of the shapes (0x20 and 1): the current
  // shape's nodes freed, point mode left, the arrow tool selected; with
  // alert, 10131 first.  Nothing when already live.
  void MakeLive(bool alert);
  // The object's data in the first private format it offers imported as
  // the shapes (flags 4 needed, 2 not); true on success, which empties the
  // undo history.  No private format: alert 10089 (Yes: a trace picture;
  // Yes and No close the item at the next drawing).
  bool ImportData();
  // The bytes of a block or of the file behind an archive imported as
  // artwork through a new temporary file; true on success.  A failed
  // import makes the item live (alert 10131); a file that cannot be written
  // gives alert 10090.
  bool ImportGlobal(HGLOBAL block);
  bool ImportArchive(CArchive& ar);
  // Rebuilds what the shapes imply (the lathe mirror, the extrusion's last
  // break) and the preview when flags hold 1 or with force; false while
  // busy.
  bool UpdateShapes(bool force);
  // Draws the shapes (rect becomes their box) or, live, the object over
  // black (rect becomes the client area) into the document's first view.
  void DrawInView(HDC dc);
  // Where the object sits in the first view: its extent centred in the
  // client area, or the centred half-size rectangle without an object.
  void GetViewRect(RECT* out, DVASPECT aspect);
  // The object drawn as the trace picture; 0 when it could not be made.
  int32_t MakeTracePicture();
  // The outlines made from the item forget it; then it is deleted (through
  // a passing document when it has none).
  void Destroy();
  // An outline made from the item is disposed of: the item is destroyed
  // with its last outline.  (gEngOutlineHooks.releaseSourceItem.)
  static void ReleaseOutlines(void* item, Outline outline);
  // A data source offering the native block (the item stored with the
  // shapes); the caller owns it.  The exception of a failed store is passed
  // on (the source deleted).
  COleDataSource* OnGetClipboardData();
  void RenderNative(COleDataSource* source);

  uint32_t m_flags = kShopItemRefresh;
  RECT m_rect{};
};

// The bytes imported as artwork into the workshop's shapes through a new
// file of the private temporary folder, removed afterwards: 0 on success,
// the import's status, or -1 when the file could not be made or written
// (alert 10090 shown).
int32_t ShopImportArtworkBytes(const void* bytes, size_t size);

// The bitmap (selected in the memory context) copied onto the destination
// as a one-bit picture; StretchDIBits' result, 0 when a picture cannot be
// made.
int32_t ShopBitmapToTrace(HDC destination, HDC memory, HBITMAP bitmap);
// The row sizes ShopBitmapToTrace uses for a width at 24 and at 1 bit.
int32_t ShopTraceRowBytes(int32_t width, int32_t bits);

// The scene stream's forms of an outline's source item
// (gEngOutlineHooks.storeSourceItem and readSourceItem): the item's stored
// form in a new pointer block (1), or an item read from one (null when the
// bytes hold none, for a bad magic or a short block).
int32_t ShopStoreSourceItem(void* item, Ptr* bytes, int32_t* size);
void* ShopReadSourceItem(const void* bytes, int32_t size);

// Every other outline made from the item takes the edited outline's lists
// and a new mesh; every object of types 7, 8, 14 and 16 using one of them
// is initialised again and redrawn.
void ShopSyncSharedOutlines(CShopCntrItem* item, Outline edited);
