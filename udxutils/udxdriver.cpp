// The driver base: the end of every chain.  It answers by itself, breaks
// strings, wide text, rectangles, ellipses and embedded drawings into
// simpler operations on itself, keeps the colour-effect stack and the
// saved view mappings, and converts between design units and its device
// unit of 1/100 inch.
#include <cstring>

#include "color/clreffect.h"
#include "gdiutils/gdufill.h"
#include "platform/base/codepage.h"
#include "suite/runtime/hmem.h"
#include "udxutils/udxbase.h"
#include "udxutils/udxgeom.h"
#include "udxutils/udxhandle.h"

namespace {

// Design units run 254,000 to the inch and device units 100, so one device unit is 254,000 / 100 =
// 2,540 design units.
constexpr int32_t kDesignPerDeviceUnit = 2540;

// All hooks start null and are shared by every driver in the process; DrawEmbedded answers
// UDX_E_READ until open and play are set.
UdxBmxReaderHooks g_bmxHooks = {};

}  // namespace

// The block is copied, so the caller's own may go away afterwards; null clears all the hooks.
void UdxSetBmxReaderHooks(const UdxBmxReaderHooks* hooks) {
  if (hooks)
    g_bmxHooks = *hooks;
  else
    g_bmxHooks = UdxBmxReaderHooks{};
}
const UdxBmxReaderHooks& UdxGetBmxReaderHooks() { return g_bmxHooks; }

UdxDriver::UdxDriver(UdxDeviceHandle* owner) : UdxDevice(owner) {}

// Mappings still pushed are freed without being set again. The stack holds plain integers, so each
// one has to be cast back and deleted here.
UdxDriver::~UdxDriver() {
  while (savedMappings_.Count() > 0) delete reinterpret_cast<UdxViewMapping*>(savedMappings_.PopFront());
  ClrFxListFree(effects_);
  effects_ = nullptr;
}

int32_t UdxDriver::IsVisible(const RECT*) { return 1; }

// DrawString and DrawWideText both hand their characters to this. The first failing character
// stops the run; those before it stay drawn.
int32_t UdxDriver::DrawChars(int32_t count, const uint16_t* codes, const POINT* positions) {
  for (int32_t i = 0; i < count; ++i) {
    int32_t result = DrawChar(codes[i], positions + i);
    if (result != 0) return result;
  }
  return 0;
}

// Text object, text group, character style, then the characters.  The
// bytes are system code page text; DrawChars gets their character codes.
int32_t UdxDriver::DrawString(const UdxStyle* style, int32_t face, uint32_t styleWord, int32_t size, int32_t angle,
                              const XfMatrix* transform, const POINT* positions, const char* text, int32_t length,
                              const RECT* bounds) {
  int32_t cell = 0;
  int32_t result = BeginTextObject(&cell);
  if (result != 0) return result;
  // Once the text object is open, EndTextObject runs on every path below; EndTextGroup runs only
  // when the group opened too.
  result = BeginTextGroup(style, transform, bounds);
  if (result == 0) {
    result = SetCharStyle(style, face, styleWord, size, angle);
    if (result == 0) {
      int32_t n = length;
      if (n < 0) n = static_cast<int32_t>(std::strlen(text));
      HmHandle handle = 0;
      void* block = nullptr;
      // Two bytes a character; at least one cell so an empty text still
      // has a buffer.
      DWORD bytes = static_cast<DWORD>(n > 0 ? static_cast<uint64_t>(n) * 2 : 2);
      if (!HmAllocLock(&handle, &block, bytes)) {
        result = UDX_E_NO_MEMORY;
      } else {
        // The characters of the code page (a two-byte one counts once).
        uint16_t* codes = static_cast<uint16_t*>(block);
        int32_t chars = 0;
        const uint8_t* bytes = reinterpret_cast<const uint8_t*>(text);
        // Each turn takes at least one byte and stores one code, so n bytes give at most n codes
        // and 2n bytes of buffer are enough. Five bytes holding one two-byte character give four
        // codes, so positions needs an entry per character, not per byte.
        for (int32_t i = 0; i < n;) {
          uint32_t ch = 0xFFFD;
          size_t used = CodePageRead(bytes + i, size_t(n - i), &ch);
          // An unreadable byte becomes U+FFFD and is stepped over; with used left at 0 the loop
          // would not end.
          if (used == 0) ch = 0xFFFD, used = 1;
          codes[chars++] = static_cast<uint16_t>(ch);
          i += int32_t(used);
        }
        result = DrawChars(chars, codes, positions);
        HmUnlockFree(&handle);
      }
    }
    EndTextGroup();
  }
  EndTextObject();
  return result;
}

// Up to three passes, each on a copy of the style: the outline behind the
// fill, the fill, the outline in front.
int32_t UdxDriver::DrawWideText(const UdxStyle* style, int32_t face, uint32_t styleWord, int32_t size,
                                int32_t angle, const XfMatrix* transform, const POINT* positions,
                                const uint16_t* codes, int32_t count, const RECT* bounds) {
  int32_t n = count;
  if (n < 0) {
    n = 0;
    while (codes[n] != 0) ++n;
  }
  // A null style, or one with neither paint, leaves passCount at 0: nothing is drawn and the
  // result is 0.
  bool hasFill = style && style->fill && FillType(style->fill) != FILL_NONE;
  bool hasOutline = style && style->outline && (style->outline->flags & 7) != OUTLINE_NONE;
  bool behind = hasOutline && (style->outline->flags & OUTLINE_BEHIND);
  // The outline goes either behind or in front, so at most two of the three slots are filled.
  UdxStyle passes[3];
  int32_t passCount = 0;
  if (behind) {
    passes[passCount] = *style;
    passes[passCount++].fill = nullptr;
  }
  if (hasFill) {
    passes[passCount] = *style;
    passes[passCount++].outline = nullptr;
  }
  if (hasOutline && !behind) {
    passes[passCount] = *style;
    passes[passCount++].fill = nullptr;
  }
  int32_t result = 0;
  for (int32_t p = 0; p < passCount; ++p) {
    int32_t cell = 0;
    result = BeginTextObject(&cell);
    if (result != 0) continue;
    result = BeginTextGroup(&passes[p], transform, bounds);
    if (result == 0) {
      result = SetCharStyle(style, face, styleWord, size, angle);
      if (result == 0) result = DrawChars(n, codes, positions);
      EndTextGroup();
    }
    EndTextObject();
  }
  return result;
}

int32_t UdxDriver::DrawRectangle(const UdxStyle* style, int32_t cx, int32_t cy, int32_t width, int32_t height,
                                 int32_t radius, int32_t rotation, const RECT* bounds, RECT* extent) {
  return UdxDrawRectangleAsPath(this, style, cx, cy, width, height, radius, rotation, bounds, extent);
}

int32_t UdxDriver::DrawEllipse(const UdxStyle* style, int32_t cx, int32_t cy, int32_t width, int32_t height,
                               int32_t startAngle, int32_t endAngle, int32_t pie, int32_t rotation,
                               const RECT* bounds, RECT* extent) {
  return UdxDrawEllipseAsPath(this, style, cx, cy, width, height, startAngle, endAngle, pie, rotation, bounds,
                              extent);
}

// A null effect suspends the effects: the device gets no list until the
// pops have taken away everything pushed since.
int32_t UdxDriver::PushColourEffect(const ColourEffect* effect) {
  if (!effects_) {
    effects_ = ClrFxListNew();
    if (!effects_) return UDX_E_NO_MEMORY;
  }
  if (effect) {
    // The list gets a copy of its own, so the caller keeps ownership of the effect passed in.
    ColourEffect* copy = ClrFxCopy(effect);
    if (!copy) return UDX_E_NO_MEMORY;
    if (!ClrFxListPush(effects_, copy)) ClrFxFree(copy);
    SetColourEffects(effects_);
  } else {
    // The list is kept while suspended, so that PopColourEffects can hand it back to the device.
    SetColourEffects(nullptr);
    ++suspended_;
  }
  return 0;
}

int32_t UdxDriver::PushColourEffects(const ColourEffectList* effects) {
  // While suspended, the list's effects are only counted, not stored: a null push followed by a
  // list of two makes suspended_ 1 + 2 = 3.
  if (suspended_ > 0) {
    suspended_ += ClrFxListCount(effects);
    return 0;
  }
  if (!effects_) {
    effects_ = ClrFxListNew();
    if (!effects_) return UDX_E_NO_MEMORY;
  }
  ClrFxListAppend(effects_, effects);
  SetColourEffects(effects_);
  return 0;
}

int32_t UdxDriver::PopColourEffects(int32_t count) {
  if (suspended_ > 0) {
    // From 3, a pop of 2 leaves 1 and the effects stay off; a further pop of 1 reaches 0 and the
    // kept list is set again below. A pop that starts while suspended takes nothing from the list.
    suspended_ -= count;
    if (suspended_ > 0) return 0;
    suspended_ = 0;
  } else {
    for (int32_t i = 0; i < count; ++i) {
      ColourEffect* effect = ClrFxListPop(effects_);
      if (!effect) break;
      ClrFxFree(effect);
    }
  }
  if (effects_ && ClrFxListCount(effects_) == 0) {
    ClrFxListFree(effects_);
    effects_ = nullptr;
  }
  // An emptied list has been freed by now and the device gets null, so a derived driver must not
  // read a list pointer it kept from an earlier call.
  SetColourEffects(effects_);
  return 0;
}

int32_t UdxDriver::PushMappingMode(const RECT* window, const POINT* corners) {
  UdxViewMapping* saved = new (std::nothrow) UdxViewMapping{};
  if (!saved) return UDX_E_NO_MEMORY;
  // The old mapping has to be read before SetViewMapping replaces it. When it can't be read,
  // nothing is pushed and the mapping stays as it was.
  if (!GetViewMapping(saved)) {
    delete saved;
    return UDX_E_FAILED;
  }
  savedMappings_.PushFront(reinterpret_cast<uintptr_t>(saved));
  UdxViewMapping mapping{};
  mapping.windowOrgX = window->left;
  mapping.windowOrgY = window->bottom;
  mapping.windowExtX = window->right - window->left;
  mapping.windowExtY = window->top - window->bottom;
  POINT d[2];
  // corners[0] is where the window's left top goes and corners[1] its right bottom. If they
  // convert to (100, 200) and (200, 100), the viewport origin is (100, 100) and both extents are
  // 100, so window->bottom lands on 100 and window->top on 200.
  ToDevice(2, corners, d);
  mapping.viewportOrgX = d[0].x;
  mapping.viewportOrgY = d[1].y;
  mapping.viewportExtX = d[1].x - d[0].x;
  mapping.viewportExtY = d[0].y - d[1].y;
  SetViewMapping(&mapping);
  return 0;
}

int32_t UdxDriver::PopMappingMode() {
  UdxViewMapping* saved = reinterpret_cast<UdxViewMapping*>(savedMappings_.PopFront());
  if (!saved) return UDX_E_FAILED;
  SetViewMapping(saved);
  delete saved;
  return 0;
}

// Plays the embedded drawing through the whole chain again, from the
// handle.
int32_t UdxDriver::DrawEmbedded(ByteStream* stream) {
  if (!stream || !g_bmxHooks.open || !g_bmxHooks.play) return UDX_E_READ;
  void* reader = g_bmxHooks.open(stream);
  if (!reader) return UDX_E_READ;
  // Without an owner there is no chain head to start from, so the driver plays the drawing onto
  // itself.
  UdxDevice* target = owner_ ? static_cast<UdxDevice*>(owner_) : this;
  int32_t played = g_bmxHooks.play(reader, target);
  if (g_bmxHooks.close) g_bmxHooks.close(reader);
  // Whatever non-zero number the player gives, the caller sees UDX_E_READ; the reader has been
  // closed in either case if a close hook is set.
  return played != 0 ? UDX_E_READ : 0;
}

void UdxDriver::ToDevice(int32_t count, const POINT* logical, POINT* device) {
  for (int32_t i = 0; i < count; ++i) {
    // Integer division cuts toward zero: 5,079 gives 1, and both 2,539 and -2,539 give 0.
    device[i].x = logical[i].x / kDesignPerDeviceUnit;
    device[i].y = logical[i].y / kDesignPerDeviceUnit;
  }
}

// Held in the 32-bit range: a device coordinate beyond it saturates.
void UdxDriver::FromDevice(int32_t count, const POINT* device, POINT* logical) {
  auto scale = [](int32_t v) {
    // The product is formed in 64 bits so that it can be compared before narrowing. 845,466 still
    // fits, as 2,147,483,640; 845,467 is held at INT32_MAX.
    int64_t r = static_cast<int64_t>(v) * kDesignPerDeviceUnit;
    if (r > INT32_MAX) return INT32_MAX;
    if (r < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(r);
  };
  for (int32_t i = 0; i < count; ++i) {
    logical[i].x = scale(device[i].x);
    logical[i].y = scale(device[i].y);
  }
}

int32_t UdxDriver::GetThinLineLimit() { return 1; }
int32_t UdxDriver::GetFountainSteps() { return 30; }
int32_t UdxDriver::ReservedCall(int32_t) { return UDX_E_NO_DEVICE; }
int32_t UdxDriver::AddGlobalTransform(const XfMatrix*) { return UDX_E_NO_DEVICE; }
int32_t UdxDriver::RestoreLastGlobalTransform() { return UDX_E_NO_DEVICE; }

int32_t UdxDriver::SetViewMapping(const UdxViewMapping*) { return 0; }
// 0 means the mapping could not be read, which PushMappingMode turns into UDX_E_FAILED. A driver
// has to override this as well as SetViewMapping for mapping modes to work.
int32_t UdxDriver::GetViewMapping(UdxViewMapping*) { return 0; }
// The push and pop methods ignore this result, so they still return 0 on a driver that takes no
// colour effects.
int32_t UdxDriver::SetColourEffects(const ColourEffectList*) { return UDX_E_NO_DEVICE; }
int32_t UdxDriver::DriverReservedQuery(int32_t) { return 0; }
void UdxDriver::DriverReservedNotify(int32_t) {}
int32_t UdxDriver::DriverReservedCall(int32_t) { return UDX_E_NO_DEVICE; }
