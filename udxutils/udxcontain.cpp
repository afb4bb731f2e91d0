// The container filter: emulates objects whose interior the client draws
// itself (a contents reference in the style) on devices without containers.
#include "udxutils/udxcontain.h"

#include <vector>

#include "gdiutils/gdufill.h"
#include "suite/runtime/xform.h"
#include "udxutils/udxclip.h"
#include "udxutils/udxgeom.h"

namespace {

// Draws a path that has a contents reference in layers: an outline marked as behind, the fill, the
// contents, then any other outline. A style without contents goes to UdxFilter unchanged. The
// layers are sent to next_, while the contents are drawn span by span by the last device of the
// chain. Each clip added is removed before the next span, and the record's span word is cleared
// just before that removal.
void ClearSpan(const UdxStyle* style) {
  auto* record = reinterpret_cast<UdxContentsRecord*>(style->contents);
  if (record) record->span = 0;
}

}  // namespace

int32_t UdxContainerFilter::DrawPath(const UdxStyle* style, int32_t count, const POINT* points, const BYTE* types,
                                     const RECT* bounds, RECT* extent) {
  if (!style || !style->contents) return UdxFilter::DrawPath(style, count, points, types, bounds, extent);
  UdxStyle outlineOnly = {nullptr, style->outline, nullptr, 0, 0};
  bool hasOutline = style->outline && !(style->outline->flags & OUTLINE_NONE);
  bool behind = hasOutline && (style->outline->flags & OUTLINE_BEHIND);
  if (behind) next_->DrawPath(&outlineOnly, count, points, types, bounds, extent);

  int32_t result = 0;
  if (style->fill) {
    UdxStyle fillOnly = {style->fill, nullptr, style->lens, 0, 0};
    if (!style->lens) {
      result = next_->DrawPath(&fillOnly, count, points, types, bounds, extent);
    } else {
      // A lens fill is drawn as the whole bounds box under a clip made from the path, so only the
      // path's shape shows. If the clip is refused, the method leaves without a matching removal.
      UdxClipRegion clip = UdxPathRegion(count, points, types);
      int32_t r = next_->AddClipRegion(&clip, 1, 1);
      if (r) return r;
      POINT box[5];
      BYTE boxTypes[5];
      RECT b = bounds ? *bounds : RECT{0, 0, 0, 0};
      UdxRectToPath(b.left, b.top, b.right, b.bottom, box, boxTypes);
      result = next_->DrawPath(&fillOnly, 5, box, boxTypes, bounds, extent);
      ClearSpan(style);
      next_->RemoveLastClipRegion();
    }
  }

  if (count > 0 && points && types) {
    bool closed = false;
    for (int32_t i = 0; i < count; ++i)
      if (types[i] & 0x08) closed = true;
    if (closed) {
      auto* record = reinterpret_cast<const UdxContentsRecord*>(style->contents);
      UdxDevice* last = FindLast();
      if (!last) last = next_;
      int32_t contents = 0;
      for (int32_t at = 0; at < count;) {
        // A type with bit 0x02 starts a new span: with that bit at 0 and 4 in nine points, the
        // spans are 0 to 3 and 4 to 8. Starting at at + 1 keeps a span from being empty.
        int32_t end = at + 1;
        while (end < count && !(types[end] & 0x02)) ++end;
        RECT spanBounds;
        XfBoundPoints(points + at, end - at, &spanBounds);
        if (next_->IsVisible(&spanBounds)) {
          UdxClipRegion clip = UdxPathRegion(end - at, points + at, types + at);
          int32_t r = next_->AddClipRegion(&clip, 1, 1);
          if (r) {
            contents = r;
            break;
          }
          int32_t drawn = last->DrawContents(record->identifier);
          ClearSpan(style);
          next_->RemoveLastClipRegion();
          if (drawn == 0) {
            contents = UDX_E_ABORTED;
            break;
          }
        }
        at = end;
      }
      result = contents;
    }
  }

  if (hasOutline && !behind) next_->DrawPath(&outlineOnly, count, points, types, bounds, extent);
  return result;
}
