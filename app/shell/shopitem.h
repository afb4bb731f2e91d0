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

#include "platform/mfc/oleitem.h"

class CArchive;
struct ShopShape;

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

  uint32_t m_flags = kShopItemRefresh;
  RECT m_rect{};
};
