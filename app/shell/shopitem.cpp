// The workshop item's state and stored form.
#include "app/shell/shopitem.h"

#include <vector>

#include "app/shell/shopopen.h"
#include "app/shell/shopshape.h"
#include "app/shell/shopwin.h"
#include "platform/mfc/archive.h"
#include "platform/mfc/document.h"
#include "platform/mfc/exceptions.h"

namespace {

struct StoredNode {
  float x, y;
  int32_t h, v;
  uint32_t flags;
};

WORD Bit(uint32_t flags, uint32_t bit) { return (flags & bit) ? 1 : 0; }

}  // namespace

IMPLEMENT_DYNAMIC(CShopCntrItem, COleClientItem)

CShopCntrItem::CShopCntrItem(CDocument* doc) : COleClientItem(doc) {}

CShopCntrItem::~CShopCntrItem() = default;

void CShopCntrItem::OnChange(OLE_NOTIFICATION nCode, DWORD dwParam) {
  COleClientItem::OnChange(nCode, dwParam);
  if (nCode != OLE_CHANGED) return;
  m_flags = (m_flags | kShopItemChanged | kShopItemServerChanged) & ~(uint32_t)kShopItemRefuseImport;
  if (m_pDocument) m_pDocument->UpdateAllViews(nullptr, 1);
}

void CShopCntrItem::SerializeShape(CArchive& ar, ShopShape** shape, int32_t dx, int32_t dy) {
  if (ar.IsStoring()) {
    const ShopShape* s = shape ? *shape : nullptr;
    if (!s) {
      ar << (WORD)kShopItemNoShape;
      return;
    }
    ar << (WORD)s->count << (LONG)s->left << (LONG)s->top << (LONG)s->right << (LONG)s->bottom;
    for (const ShopNode* n = s->first; n; n = n->next)
      ar << n->x << n->y << (LONG)n->h << (LONG)n->v << Bit(n->flags, 1) << Bit(n->flags, 2) << Bit(n->flags, 4)
         << Bit(n->flags, 8);
    ar << Bit(s->flags, 1) << Bit(s->flags, 8);
    return;
  }
  WORD count = 0;
  ar >> count;
  if (count == kShopItemNoShape) return;
  LONG bounds[4];
  for (LONG& b : bounds) ar >> b;
  const int32_t before = shape && *shape ? (*shape)->count : 0;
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
    n.flags = (f[0] ? 1u : 0u) | (f[1] ? 2u : 0u) | (f[2] ? 4u : 0u) | (f[3] ? 8u : 0u);
  }
  WORD shapeFlag1 = 0, shapeFlag8 = 0;
  ar >> shapeFlag1 >> shapeFlag8;
  if (!shape) return;
  bool made = false;
  if (!*shape) {
    *shape = ShopShapeNew();
    if (!*shape) AfxThrowMemoryException();
    made = true;
  }
  ShopShape* s = *shape;
  for (const StoredNode& n : nodes) {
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
  if (magic != kShopItemMagic) AfxThrowArchiveException(CArchiveException::genericException);
  DWORD state = 0;
  ar >> state;
  // No object can be stored here: the base refuses one.
  if (state != emptyState) COleClientItem::Serialize(ar);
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
    if (box.left == m_rect.left && box.top == m_rect.top) dx = dy = 10;
  }
  // Both shapes are read before either takes its nodes.
  const ShopShape saved = shape ? *shape : ShopShape{};
  SerializeShape(ar, shape ? &shape : nullptr, dx, dy);
  try {
    SerializeShape(ar, partner ? &partner : nullptr, dx, dy);
  } catch (...) {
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
