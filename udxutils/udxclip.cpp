// Clip region records: copies, transforms, intersections and path clipping.
#include "udxutils/udxclip.h"

#include <algorithm>
#include <cstring>

#include "suite/runtime/xform.h"
#include "udxutils/udxnodes.h"

namespace {

// New locked blocks for n nodes (at least one, so that an empty path still
// owns its arrays).  False with nothing allocated when either fails.
bool AllocPath(UdxClipRegion* r, int32_t n) {
  if (n < 1) n = 1;
  void* p = nullptr;
  void* t = nullptr;
  HmHandle hp = 0, ht = 0;
  // Both blocks are taken before the record is touched, so a failure leaves r as it was. On
  // success the record holds arrays but no kind or count yet; those are set by the caller.
  if (!HmAllocLock(&hp, &p, static_cast<DWORD>(n) * sizeof(POINT))) return false;
  if (!HmAllocLock(&ht, &t, static_cast<DWORD>(n))) {
    HmFree(hp);
    return false;
  }
  r->pointsBlock = hp;
  r->typesBlock = ht;
  r->points = static_cast<POINT*>(p);
  r->types = static_cast<BYTE*>(t);
  return true;
}

bool IsPath(const UdxClipRegion* r) { return r->kind == UDX_CLIP_PATH; }

// A copy of the path region's nodes into new blocks of room nodes.
bool CopyPath(const UdxClipRegion* source, UdxClipRegion* destination, int32_t room) {
  // A path record without one of its arrays counts as having no nodes, so the copies below never
  // read through null.
  int32_t n = source->count > 0 && source->points && source->types ? source->count : 0;
  UdxClipRegionInit(destination);
  if (!AllocPath(destination, std::max(n, room))) return false;
  if (n) {
    std::memcpy(destination->points, source->points, static_cast<size_t>(n) * sizeof(POINT));
    std::memcpy(destination->types, source->types, static_cast<size_t>(n));
  }
  // The kind is set after the allocation, so a failed copy leaves the destination at kind 0.
  destination->kind = UDX_CLIP_PATH;
  destination->count = n;
  return true;
}

// The callback of the path clip: appends one piece to the out record.
int32_t AppendPiece(const POINT* points, const BYTE* types, int32_t count, uintptr_t user) {
  auto* out = reinterpret_cast<UdxClipRegion*>(user);
  if (count <= 0) return 1;
  UdxClipRegion grown;
  UdxClipRegionInit(&grown);
  // The sum is taken in 64 bits so that two large counts cannot wrap before the limit is tested.
  // At the limit of 0x0FFFFFFF nodes, 8-byte points need 0x7FFFFFF8 bytes, which still fits the
  // DWORD size passed in AllocPath.
  int64_t total = static_cast<int64_t>(out->count) + count;
  if (total > 0x0FFFFFFF || !AllocPath(&grown, static_cast<int32_t>(total))) return 0;
  if (out->count > 0) {
    std::memcpy(grown.points, out->points, static_cast<size_t>(out->count) * sizeof(POINT));
    std::memcpy(grown.types, out->types, static_cast<size_t>(out->count));
  }
  // The piece goes behind the nodes already held: with 5 nodes in out and a piece of 3, it fills
  // indexes 5 to 7 and the count becomes 8.
  std::memcpy(grown.points + out->count, points, static_cast<size_t>(count) * sizeof(POINT));
  std::memcpy(grown.types + out->count, types, static_cast<size_t>(count));
  grown.kind = UDX_CLIP_PATH;
  grown.count = static_cast<int32_t>(total);
  // The old blocks are released once their nodes are copied, then out takes over the handles in
  // grown. Freeing grown here as well would leave out with dead arrays.
  UdxClipRegionFree(out);
  *out = grown;
  return 1;
}

// An empty path region (kind 4, count 0), or kind 0 when no block is left.
bool MakeEmptyPath(UdxClipRegion* out) {
  // The record is overwritten, not freed, so a caller must release any blocks it owns first, as
  // UdxClipRegionClipPath does.
  UdxClipRegionInit(out);
  if (!AllocPath(out, 1)) return false;
  out->kind = UDX_CLIP_PATH;
  out->count = 0;
  return true;
}

// The region becomes its own path clipped by clip (a copy, as both may be
// the same record's data).
int32_t ClipOwnPath(UdxClipRegion* region, const UdxClipRegion* clip) {
  UdxClipRegion result;
  UdxClipRegionInit(&result);
  int32_t ok = UdxClipRegionClipPath(region, clip, &result);
  // The region is released whether or not the clip worked, and not before, since its nodes are the
  // input of the clip. On failure it therefore ends at kind 0.
  UdxClipRegionFree(region);
  if (!ok) {
    UdxClipRegionFree(&result);
    return 0;
  }
  *region = result;
  return 1;
}

// Turns region into the rectangle an x range and a y range cross in.
void RangesToRect(UdxClipRegion* region, int32_t xLow, int32_t xHigh, int32_t yLow, int32_t yHigh) {
  region->kind = UDX_CLIP_RECT;
  // Y grows upwards in these records, so top takes the high end. An x range 10 to 50 and a y range
  // 20 to 80 give left 10, top 80, right 50, bottom 20. A range with low >= high carries over as
  // an empty rectangle.
  region->top = yHigh;
  region->left = xLow;
  region->bottom = yLow;
  region->right = xHigh;
  // The ends were passed by value, so callers may hand in the region's own low and high although
  // they are cleared here.
  region->low = region->high = 0;
}

}  // namespace

void UdxClipRegionInit(UdxClipRegion* region) {
  // Blocks are not released here; on a record that owns a path this would lose them, which is what
  // UdxClipRegionFree is for.
  if (region) std::memset(region, 0, sizeof *region);
}

UdxClipRegion UdxPathRegion(int32_t count, const POINT* points, const BYTE* types) {
  UdxClipRegion r;
  UdxClipRegionInit(&r);
  r.kind = UDX_CLIP_PATH;
  r.count = count;
  // The record borrows the arrays, which must outlive it. Its block handles stay 0, so
  // UdxClipRegionFree on it resets the record and leaves the caller's arrays alone.
  r.points = const_cast<POINT*>(points);
  r.types = const_cast<BYTE*>(types);
  return r;
}

bool UdxClipRegionIsEmpty(const UdxClipRegion* region) {
  // Null and kind 0 are not empty: they mean that nothing is clipped, whereas empty means that
  // nothing shows.
  if (!region) return false;
  switch (region->kind) {
    case UDX_CLIP_XRANGE:
    case UDX_CLIP_YRANGE:
      return region->low >= region->high;
    case UDX_CLIP_RECT:
      return region->left >= region->right || region->bottom >= region->top;
    case UDX_CLIP_PATH:
      return region->count <= 0;
    default:
      return false;
  }
}

// The destination's former contents are overwritten without being freed, so blocks it owns must be
// released beforehand.
int32_t UdxClipRegionCopy(const UdxClipRegion* source, UdxClipRegion* destination, int32_t capacity) {
  if (!destination) return 0;
  if (!source) {
    UdxClipRegionInit(destination);
    return 1;
  }
  if (!IsPath(source)) {
    // Pointers and handles are dropped from the copy, so that two records never claim the same
    // blocks.
    UdxClipRegion copy = *source;
    copy.count = 0;
    copy.points = nullptr;
    copy.types = nullptr;
    copy.pointsBlock = copy.typesBlock = 0;
    *destination = copy;
    return 1;
  }
  UdxClipRegion copy;
  if (!CopyPath(source, &copy, capacity)) {
    UdxClipRegionInit(destination);
    return 0;
  }
  *destination = copy;
  return 1;
}

int32_t UdxClipRegionCopyClosed(const UdxClipRegion* source, UdxClipRegion* destination) {
  if (!destination) return 0;
  if (!source || !IsPath(source)) return UdxClipRegionCopy(source, destination, 0);
  int32_t n = source->count > 0 && source->points && source->types ? source->count : 0;
  // One extra node is reserved for each marked start, for its closing line: 6 nodes with 2 marked
  // starts get room for 8.
  int32_t room = n + UdxCountMarkedStarts(n, source->points, source->types);
  UdxClipRegion copy;
  UdxClipRegionInit(&copy);
  if (!AllocPath(&copy, room)) {
    UdxClipRegionInit(destination);
    return 0;
  }
  copy.kind = UDX_CLIP_PATH;
  copy.count = n ? UdxCloseMarkedSubpaths(n, source->points, source->types, copy.points, copy.types) : 0;
  *destination = copy;
  return 1;
}

int32_t UdxClipRegionTransform(const UdxClipRegion* source, UdxClipRegion* destination, const XfMatrix* matrix) {
  // The transform then works in place on the copy, so the source keeps its coordinates.
  if (!UdxClipRegionCopy(source, destination, 0)) return 0;
  if (!matrix) return 1;
  switch (destination->kind) {
    case UDX_CLIP_XRANGE: {
      // The ends travel as points on the x axis and their x is read back. Under a scale of 2 and a
      // shift of 5, the range 10 to 50 becomes 25 to 105.
      POINT p[2] = {{destination->low, 0}, {destination->high, 0}};
      XfTransformPoints(p, matrix, 2);
      destination->low = p[0].x;
      destination->high = p[1].x;
      break;
    }
    case UDX_CLIP_YRANGE: {
      POINT p[2] = {{0, destination->low}, {0, destination->high}};
      XfTransformPoints(p, matrix, 2);
      destination->low = p[0].y;
      destination->high = p[1].y;
      break;
    }
    case UDX_CLIP_RECT: {
      POINT p[2] = {{destination->left, destination->top}, {destination->right, destination->bottom}};
      XfTransformPoints(p, matrix, 2);
      destination->left = p[0].x;
      destination->top = p[0].y;
      destination->right = p[1].x;
      destination->bottom = p[1].y;
      break;
    }
    case UDX_CLIP_PATH:
      if (destination->count > 0) XfTransformPoints(destination->points, matrix, destination->count);
      break;
    default:
      break;
  }
  return 1;
}

void UdxClipRegionFree(UdxClipRegion* region) {
  if (!region) return;
  if (region->kind == UDX_CLIP_PATH) {
    // Blocks are freed whatever the count: an empty path owns them too.
    if (region->pointsBlock) HmFree(region->pointsBlock);
    if (region->typesBlock) HmFree(region->typesBlock);
  }
  // After the reset a second call finds kind 0 and releases nothing.
  UdxClipRegionInit(region);
}

// The outer switch goes by the kind of other, the inner one by the kind of region. Ranges on the
// same axis stay a range, ranges on different axes become a rectangle, a rectangle with a range or
// rectangle stays a rectangle, and a path on either side gives a path. A region of kind 0 takes a
// copy of other.
int32_t UdxClipRegionIntersect(UdxClipRegion* region, const UdxClipRegion* other) {
  if (!region || !other) return 1;
  UdxClipRegion& r = *region;
  const UdxClipRegion& o = *other;
  if (r.kind == UDX_CLIP_NONE) {
    // No clip so far: the intersection is the other region.
    return o.kind >= UDX_CLIP_XRANGE && o.kind <= UDX_CLIP_PATH ? UdxClipRegionCopy(&o, &r, 0) : 1;
  }
  switch (o.kind) {
    case UDX_CLIP_XRANGE:
      switch (r.kind) {
        case UDX_CLIP_XRANGE:
          // An empty result stays an x range with low >= high.
          r.low = std::max(r.low, o.low);
          // The ranges 10 to 50 and 30 to 90 give 30 to 50; 10 to 50 and 60 to 90 give 60 to 50,
          // which UdxClipRegionIsEmpty reports as empty.
          r.high = std::min(r.high, o.high);
          return 1;
        case UDX_CLIP_YRANGE:
          RangesToRect(&r, o.low, o.high, r.low, r.high);
          return 1;
        case UDX_CLIP_RECT:
          r.left = std::max(r.left, o.low);
          r.right = std::min(r.right, o.high);
          return 1;
        case UDX_CLIP_PATH:
          return ClipOwnPath(region, other);
      }
      return 1;
    case UDX_CLIP_YRANGE:
      switch (r.kind) {
        case UDX_CLIP_XRANGE:
          RangesToRect(&r, r.low, r.high, o.low, o.high);
          return 1;
        case UDX_CLIP_YRANGE:
          r.low = std::max(r.low, o.low);
          r.high = std::min(r.high, o.high);
          return 1;
        case UDX_CLIP_RECT:
          // Raising bottom and lowering top narrows the rectangle, as top is the larger y.
          r.bottom = std::max(r.bottom, o.low);
          r.top = std::min(r.top, o.high);
          return 1;
        case UDX_CLIP_PATH:
          return ClipOwnPath(region, other);
      }
      return 1;
    case UDX_CLIP_RECT:
      switch (r.kind) {
        case UDX_CLIP_XRANGE: {
          // The range ends are saved first because the assignment from o overwrites them. A range
          // 10 to 50 with a rectangle from 0 to 30 gives left 10 and right 30, with top and bottom
          // from the rectangle.
          int32_t lo = r.low, hi = r.high;
          r = o;
          r.left = std::max(o.left, lo);
          r.right = std::min(o.right, hi);
          return 1;
        }
        case UDX_CLIP_YRANGE: {
          int32_t lo = r.low, hi = r.high;
          r = o;
          r.bottom = std::max(o.bottom, lo);
          r.top = std::min(o.top, hi);
          return 1;
        }
        case UDX_CLIP_RECT:
          r.bottom = std::max(r.bottom, o.bottom);
          r.left = std::max(r.left, o.left);
          r.top = std::min(r.top, o.top);
          r.right = std::min(r.right, o.right);
          return 1;
        case UDX_CLIP_PATH:
          return ClipOwnPath(region, other);
      }
      return 1;
    case UDX_CLIP_PATH: {
      // The other's path clipped by (a copy of) this region.
      UdxClipRegion self;
      if (!UdxClipRegionCopy(region, &self, 0)) {
        // The region is released on failure too, so the caller is left with kind 0 and not with
        // the former clip.
        UdxClipRegionFree(region);
        return 0;
      }
      UdxClipRegion result;
      UdxClipRegionInit(&result);
      int32_t ok = UdxClipRegionClipPath(other, &self, &result);
      UdxClipRegionFree(&self);
      UdxClipRegionFree(region);
      if (!ok) {
        // A failed clip can leave pieces that were appended before the failure; their blocks are
        // released here.
        UdxClipRegionFree(&result);
        return 0;
      }
      *region = result;
      return 1;
    }
    default:
      return 1;
  }
}

void UdxClipRegionToGdu(const UdxClipRegion* region, GduClipShape* out) {
  if (!out) return;
  std::memset(out, 0, sizeof *out);
  if (!region) return;
  switch (region->kind) {
    case UDX_CLIP_XRANGE:
    case UDX_CLIP_YRANGE:
      out->kind = GDU_CLIP_BAND;
      out->band.low = region->low;
      out->band.high = region->high;
      // The axis value tells the two bands apart: 2 for an x range, 1 for a y range. ShapeOver in
      // the clip filter tests for the same 2.
      out->band.axis = region->kind == UDX_CLIP_XRANGE ? 2 : 1;
      break;
    case UDX_CLIP_RECT:
      out->kind = GDU_CLIP_RECT;
      out->x0 = region->left;
      // The shape keeps the record's order, y0 for the top and y1 for the bottom, so y0 is the
      // larger one.
      out->y0 = region->top;
      out->x1 = region->right;
      out->y1 = region->bottom;
      break;
    case UDX_CLIP_PATH:
      out->kind = GDU_CLIP_PATH;
      out->path.points = region->points;
      out->path.types = region->types;
      out->path.count = region->count;
      break;
    default:
      break;
  }
}

int32_t UdxClipRegionClipPath(const UdxClipRegion* path, const UdxClipRegion* clip, UdxClipRegion* out) {
  if (!out) return 0;
  // The out record must be initialised and must be neither path nor clip, whose data would be gone
  // before it is read.
  UdxClipRegionFree(out);
  // Starting from an empty path makes a clip that yields no pieces read as "nothing shows"; kind 0
  // would read as "no clip".
  if (!MakeEmptyPath(out)) return 0;
  // A null clip yields the empty path, unlike a clip of kind 0, which lets the whole path through
  // below.
  if (!path || !clip || path->kind != UDX_CLIP_PATH || path->count <= 0) return 1;
  // Nothing is visible through an empty clip.
  if (UdxClipRegionIsEmpty(clip)) return 1;
  if (clip->kind == UDX_CLIP_NONE) return AppendPiece(path->points, path->types, path->count,
                                                      reinterpret_cast<uintptr_t>(out));
  GduClipShape shape;
  UdxClipRegionToGdu(clip, &shape);
  // If this returns 0, out may still own the pieces received so far, so callers free it on failure
  // too.
  return GduClipPathCallback(path->points, path->types, path->count, &shape, AppendPiece,
                             reinterpret_cast<uintptr_t>(out));
}
