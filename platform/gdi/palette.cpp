// Logical palettes and the system palette of a paletted display.
#include <algorithm>
#include <cstring>

#include "platform/base/winbase.h"
#include "platform/gdi/dc.h"

using namespace gdi;

namespace {

// Keeps logical palettes as lists of entries behind handles, and copies them into the one system
// palette that an 8-bit display shows. SelectPalette only attaches a palette to a context; nothing
// on the display changes until RealizePalette copies the entries into SystemPalette. The flag
// returned here by reference is shared by the whole process and decides which slots realization
// may overwrite. Changing it leaves the colours alone until the next realization. The remaining
// calls read or edit entries, or find the nearest colour.
bool& StaticUse() {
  static bool on = true;
  return on;
}

// Swaps the channel order, since a PALETTEENTRY starts with red and an RGBQUAD with blue. The
// flags are dropped, and indices stay equal to those of the palette.
std::vector<RGBQUAD> TableOf(const Palette* p) {
  std::vector<RGBQUAD> t;
  for (const PALETTEENTRY& e : p->entries) t.push_back(RGBQUAD{e.peBlue, e.peGreen, e.peRed, 0});
  return t;
}

// The table is compared by address, so an 8-bit bitmap with a table of its own does not count even
// if its colours are the same.
bool PalettedDisplay(DC* dc) {
  return dc->target && dc->target->bpp == 8 && dc->target->table == &SystemPalette();
}

}  // namespace

HPALETTE CreatePalette(const LOGPALETTE* lp) {
  if (!lp || lp->palVersion != 0x300 || lp->palNumEntries == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  Palette* p = new Palette;
  // The entries are copied, so the caller may free its LOGPALETTE afterwards.
  p->entries.assign(lp->palPalEntry, lp->palPalEntry + lp->palNumEntries);
  return static_cast<HPALETTE>(Register(p));
}

// The palette gets the 256 colours of the default 8-bit table, in the same order and without
// flags.
HPALETTE CreateHalftonePalette(HDC) {
  Palette* p = new Palette;
  const std::vector<RGBQUAD>& t = DefaultTable(8);
  for (const RGBQUAD& q : t) p->entries.push_back(PALETTEENTRY{q.rgbRed, q.rgbGreen, q.rgbBlue, 0});
  return static_cast<HPALETTE>(Register(p));
}

HPALETTE SelectPalette(HDC h, HPALETTE palette, BOOL) {
  DC* dc = DCOf(h);
  if (!dc || !As<Palette>(palette, OBJ_PAL)) return nullptr;
  if (dc->meta) {
    // The recorded call selects the handle that MetaKeep returned, not the caller's own.
    HPALETTE keep = static_cast<HPALETTE>(MetaKeep(dc, palette));
    Record(dc, [keep](HDC t) { return SelectPalette(t, keep, FALSE) != nullptr; });
  }
  HPALETTE old = dc->st.palette;
  // Selecting the current palette again ends here, so Hold and Release run only as a pair: one for
  // the palette that comes in, one for the one that goes out.
  if (old == palette) return old;
  Hold(palette);
  Release(old);
  dc->st.palette = palette;
  return old;
}

UINT RealizePalette(HDC h) {
  DC* dc = DCOf(h);
  if (!dc) return GDI_ERROR;
  Palette* p = As<Palette>(dc->st.palette, OBJ_PAL);
  // A stock palette leaves the system colours as they are.
  if (!p || !PalettedDisplay(dc) || p->stock) return 0;
  // The entries take the slots between the static colours, in order; the
  // first 10 and last 10 slots keep the static colours.
  std::vector<RGBQUAD>& sys = SystemPalette();
  // With the static colours kept, 236 slots are free, 10 to 245; otherwise all 256 are.
  int first = StaticUse() ? 10 : 0, last = StaticUse() ? 246 : 256;
  UINT changed = 0;
  int slot = first;
  for (const PALETTEENTRY& e : p->entries) {
    // Entries that find no slot left are ignored.
    if (slot >= last) break;
    RGBQUAD q{e.peBlue, e.peGreen, e.peRed, 0};
    // An entry with either flag gets a slot of its own even if its colour is already there.
    // Sharing a slot would tie a PC_RESERVED entry, which AnimatePalette may change, to other
    // entries.
    if (!(e.peFlags & PC_NOCOLLAPSE) && !(e.peFlags & PC_RESERVED)) {
      // A colour already present is shared rather than given a slot.
      bool found = false;
      // Only the static slots and those already filled by this call are searched. Slots from
      // `slot` up to `last` hold old colours that later entries may overwrite, so a match there
      // could not be relied on.
      for (int i = 0; i < 256 && !found; ++i)
        found = (i < first || i >= last || i < slot) && sys[i].rgbRed == q.rgbRed && sys[i].rgbGreen == q.rgbGreen &&
                sys[i].rgbBlue == q.rgbBlue;
      if (found) continue;
    }
    // Only real changes are counted, so realizing the same palette twice in a row returns 0 the
    // second time.
    if (sys[slot].rgbRed != q.rgbRed || sys[slot].rgbGreen != q.rgbGreen || sys[slot].rgbBlue != q.rgbBlue) ++changed;
    sys[slot++] = q;
  }
  return changed;
}

UINT GetPaletteEntries(HPALETTE h, UINT start, UINT count, LPPALETTEENTRY entries) {
  Palette* p = As<Palette>(h, OBJ_PAL);
  if (!p) return 0;
  UINT size = static_cast<UINT>(p->entries.size());
  if (!entries) return size;
  if (start >= size) return 0;
  // The test above keeps size - start above zero. With 16 entries, start 12 and count 10, four are
  // copied.
  count = std::min(count, size - start);
  std::memcpy(entries, p->entries.data() + start, count * sizeof(PALETTEENTRY));
  return count;
}

UINT SetPaletteEntries(HPALETTE h, UINT start, UINT count, const PALETTEENTRY* entries) {
  Palette* p = As<Palette>(h, OBJ_PAL);
  if (!p || !entries || p->stock) return 0;
  UINT size = static_cast<UINT>(p->entries.size());
  if (start >= size) return 0;
  count = std::min(count, size - start);
  std::memcpy(p->entries.data() + start, entries, count * sizeof(PALETTEENTRY));
  return count;
}

BOOL AnimatePalette(HPALETTE h, UINT start, UINT count, const PALETTEENTRY* entries) {
  Palette* p = As<Palette>(h, OBJ_PAL);
  if (!p || !entries) return FALSE;
  UINT size = static_cast<UINT>(p->entries.size());
  // Entries without PC_RESERVED are skipped, yet they still use up their place in `entries`. The
  // flags are replaced too, so a new entry without PC_RESERVED stops later animation of that
  // index.
  for (UINT i = 0; i < count && start + i < size; ++i)
    if (p->entries[start + i].peFlags & PC_RESERVED) p->entries[start + i] = entries[i];
  return TRUE;
}

BOOL ResizePalette(HPALETTE h, UINT count) {
  Palette* p = As<Palette>(h, OBJ_PAL);
  if (!p || p->stock || count == 0 || count > 1024) return FALSE;
  // Growing adds black entries without flags; shrinking drops entries from the end.
  p->entries.resize(count, PALETTEENTRY{0, 0, 0, 0});
  return TRUE;
}

UINT GetNearestPaletteIndex(HPALETTE h, COLORREF color) {
  Palette* p = As<Palette>(h, OBJ_PAL);
  if (!p || p->entries.empty()) return CLR_INVALID;
  return static_cast<UINT>(NearestIndex(TableOf(p), color & 0xFFFFFF));
}

COLORREF GetNearestColor(HDC h, COLORREF color) {
  DC* dc = DCOf(h);
  if (!dc) return CLR_INVALID;
  COLORREF c = ResolveColor(dc, color);
  // The colour goes to a pixel value and back, which gives what the format can really show: 255 in
  // a 5-bit channel returns as 248.
  if (dc->target) return dc->target->ToColor(dc->target->FromColor(c));
  PixelBuffer px;
  DeviceFormat(dc->bitsPixel, &px);
  return px.ToColor(px.FromColor(c));
}

UINT GetSystemPaletteEntries(HDC h, UINT start, UINT count, LPPALETTEENTRY entries) {
  DC* dc = DCOf(h);
  if (!dc || dc->bitsPixel != 8) return 0;
  const std::vector<RGBQUAD>& sys = SystemPalette();
  // Without a buffer the call reports the size, whatever `start` is.
  if (!entries) return 256;
  if (start >= 256) return 0;
  count = std::min<UINT>(count, 256 - start);
  for (UINT i = 0; i < count; ++i) {
    const RGBQUAD& q = sys[start + i];
    entries[i] = PALETTEENTRY{q.rgbRed, q.rgbGreen, q.rgbBlue, 0};
  }
  return count;
}

UINT GetSystemPaletteUse(HDC) { return StaticUse() ? SYSPAL_STATIC : SYSPAL_NOSTATIC; }

UINT SetSystemPaletteUse(HDC, UINT use) {
  UINT old = GetSystemPaletteUse(nullptr);
  // An unknown value leaves the setting unchanged.
  if (use != SYSPAL_STATIC && use != SYSPAL_NOSTATIC) return SYSPAL_ERROR;
  StaticUse() = use == SYSPAL_STATIC;
  return old;
}

// RealizePalette remembers nothing about a palette and copies its entries at every call, so there
// is no state to reset here.
BOOL UnrealizeObject(HGDIOBJ h) { return Lookup(h) != nullptr; }
