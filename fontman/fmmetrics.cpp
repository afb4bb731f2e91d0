/*
 * Measures text in the fonts held by font slots: character ranges, advances, kerned pairs,
 * positions within words and character boxes. Each slot caches what was read, with bits in its
 * flags telling what is present; widths and kerning first ask for the text metrics.
 * FmGetTextAdvance is the base, FmMeasureRun adds pair kerning to it, and FmGetTextWidths sums
 * both along a word. In the case modes a code is turned into a capital, and lower-case letters may
 * be measured in the slot's linked slot.
 */
#include "fontman/fmmetrics.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "fontman/fmcodes.h"
#include "fontman/fmslot.h"
#include "platform/gdi/wingdi.h"
#include "suite/runtime/surfdraw.h"

namespace {

const BYTE kShiftJis = 128;

bool Realised(const FontSlot* s) { return s->kind == FM_KIND_TYPE1 || s->kind == FM_KIND_GDI; }

// A face of a double-byte character set holds the two-byte codes too: up to
// 0xFCFC in Shift-JIS, 0xFEFE in the Chinese and Korean sets.
WORD LastChar(const FontSlot* s) {
  switch (s->tm.tmCharSet) {
    case kShiftJis: return 0xFCFC;
    case 129:
    case 134:
    case 136: return 0xFEFE;
    default: return s->tm.tmLastChar;
  }
}

// Reads the widths of the face's single-byte range once, stored by character code. An empty range
// counts as loaded; after a failure the flag stays clear, so the next call tries again.
bool LoadWidths(FontSlot* s) {
  if (s->flags & FM_SF_WIDTHS) return true;
  if (!FmSlotMetrics(s)) return false;
  UINT first = s->tm.tmFirstChar, last = s->tm.tmLastChar;
  bool ok = first > last || SurfGetCharWidth(s->surface, first, last, reinterpret_cast<INT*>(&s->widths[first]));
  if (ok) s->flags |= FM_SF_WIDTHS;
  return ok;
}

// The cast cuts toward zero: 7 at a factor of 1.5 gives 10.
LONG ApplyFactor(const FontSlot* s, double value) {
  return s->factor != 1.0 ? static_cast<LONG>(value * s->factor) : static_cast<LONG>(value);
}

// The slot that draws a code in the slot's case mode, and the code it draws.
FontSlot* SlotForCode(FontSlot* s, WORD* code) {
  unsigned mode = FM_CASE(s->style);
  if (mode == 0) return s;
  FontSlot* use = s;
  // Must be tested before the code is turned into a capital below, since afterwards a lower-case
  // letter can no longer be told. Without a linked slot the slot itself draws the capital.
  if ((mode == 1 || mode == 3) && FmIsLowerAscii(*code)) {
    if (FontSlot* linked = FmSlotOf(s->linked)) use = linked;
  }
  *code = FmCharUpper(*code);
  return use;
}

// The number of kerning pairs the printer driver reports for a Type 1
// face: etmKernPairs of its extended text metrics.
DWORD DriverPairCount(HDC dc) {
  // The first byte, 0x38, is 56, the size of the output buffer, and must change with it.
  char in[4] = {0x38, 0, 0, 0};
  char out[56] = {};
  if (ExtEscape(dc, GETEXTENDEDTEXTMETRICS, sizeof in, in, sizeof out, out) <= 0) return 0;
  return static_cast<DWORD>(static_cast<uint8_t>(out[48]) | static_cast<uint8_t>(out[49]) << 8);
}

// Reads up to count pairs of the driver's pair table into the table layout.
DWORD DriverPairs(HDC dc, DWORD count, KERNINGPAIR* pairs) {
  std::vector<char> raw(static_cast<size_t>(count) * 4);
  int got = ExtEscape(dc, GETPAIRKERNTABLE, 0, nullptr, static_cast<int>(raw.size()), raw.data());
  if (got <= 0) return 0;
  DWORD n = std::min<DWORD>(static_cast<DWORD>(got), count);
  for (DWORD i = 0; i < n; ++i) {
    // Four bytes per pair: the two characters, then a signed little-endian amount. Bytes 65, 86,
    // 0xF6, 0xFF mean "AV" by -10.
    const uint8_t* e = reinterpret_cast<const uint8_t*>(&raw[4 * i]);
    pairs[i].wFirst = e[0];
    pairs[i].wSecond = e[1];
    pairs[i].iKernAmount = static_cast<int16_t>(e[2] | e[3] << 8);
  }
  return n;
}

// The kerning pairs of the slot, read once: TrueType faces from GDI, Type 1
// faces from the printer driver's escapes.
bool LoadKerning(FontSlot* s) {
  if (s->flags & FM_SF_KERNING) return true;
  if (!FmSlotMetrics(s)) return false;
  HDC dc = s->surface->hdc;
  DWORD count = s->kind == FM_KIND_GDI ? GetKerningPairsA(dc, 0, nullptr)
                : s->kind == FM_KIND_TYPE1 ? DriverPairCount(dc)
                                           : 0;
  s->flags &= ~FM_SF_KERNSORTED;
  // Having no pairs is a valid answer and is remembered, so the device is not asked again.
  if (count == 0) {
    s->flags |= FM_SF_KERNING;
    s->kernCount = 0;
    return true;
  }
  if (count > FM_MAX_KERN_PAIRS) count = FM_MAX_KERN_PAIRS;
  HmHandle table = 0;
  void* address = nullptr;
  if (!HmAllocLockChecked(&table, &address, count * sizeof(KERNINGPAIR), FM_MODULE, __LINE__)) return false;
  auto* pairs = static_cast<KERNINGPAIR*>(address);
  DWORD read = s->kind == FM_KIND_GDI ? GetKerningPairsA(dc, count, pairs) : DriverPairs(dc, count, pairs);
  // A failed read gives the memory back and leaves the flag clear, so a later call starts over.
  if (read == 0) {
    HmFree(table);
    return false;
  }
  s->kernTable = table;
  s->kernPairs = pairs;
  s->kernCount = static_cast<LONG>(read);
  s->flags |= FM_SF_KERNING;
  // Binary search is allowed only if the whole table proves to be in order of first, then second
  // character; one pair out of place leaves FindKern to scan from the start. The order is tested
  // on the same 32-bit key that FindKern builds, such as 0x00410056 for "AV".
  if (read >= 2) {
    s->flags |= FM_SF_KERNSORTED;
    for (DWORD i = 1; i < read; ++i) {
      DWORD a = static_cast<DWORD>(pairs[i - 1].wFirst) << 16 | pairs[i - 1].wSecond;
      DWORD b = static_cast<DWORD>(pairs[i].wFirst) << 16 | pairs[i].wSecond;
      if (b < a) {
        s->flags &= ~FM_SF_KERNSORTED;
        break;
      }
    }
  }
  return true;
}

// The kerning amount of a pair in device units; 0 when none.
LONG FindKern(const FontSlot* s, WORD first, WORD second) {
  if (!s->kernPairs || s->kernCount <= 0) return 0;
  DWORD key = static_cast<DWORD>(first) << 16 | second;
  if (s->flags & FM_SF_KERNSORTED) {
    LONG lo = 0, hi = s->kernCount - 1;
    while (lo <= hi) {
      LONG mid = lo + (hi - lo) / 2;
      DWORD k = static_cast<DWORD>(s->kernPairs[mid].wFirst) << 16 | s->kernPairs[mid].wSecond;
      if (k == key) return s->kernPairs[mid].iKernAmount;
      if (k < key) lo = mid + 1;
      else hi = mid - 1;
    }
    return 0;
  }
  for (LONG i = 0; i < s->kernCount; ++i)
    if (s->kernPairs[i].wFirst == first && s->kernPairs[i].wSecond == second) return s->kernPairs[i].iKernAmount;
  return 0;
}

}  // namespace

// Gate for everything that reads s->tm: callers must see true before they use it. A slot without a
// surface fails.
bool FmSlotMetrics(FontSlot* s) {
  if (s->flags & FM_SF_METRICS) return true;
  if (!s->surface) return false;
  if (!GetTextMetricsA(s->surface->hdc, &s->tm)) return false;
  s->flags |= FM_SF_METRICS;
  return true;
}

BOOL FmGetCharRange(FontHandle handle, WORD* first, WORD* last, WORD* defaultChar) {
  FontSlot* s = FmSlotOf(handle);
  if (!s) return FALSE;
  // Other kinds of slot succeed without writing the outputs, so the caller must preset them.
  if (!Realised(s)) return TRUE;
  if (!FmSlotMetrics(s)) return FALSE;
  if (first) *first = s->tm.tmFirstChar;
  if (last) *last = LastChar(s);
  if (defaultChar) *defaultChar = s->tm.tmDefaultChar;
  return TRUE;
}

BOOL FmIsCharInFont(FontHandle handle, UINT code) {
  FontSlot* s = FmSlotOf(handle);
  if (!s || !FmSlotMetrics(s)) return FALSE;
  WORD c = static_cast<WORD>(code);
  // The capital is what gets drawn, so it is the one looked for.
  if (FM_CASE(s->style) != 0) c = FmCharUpper(c);
  return c >= s->tm.tmFirstChar && c <= LastChar(s);
}

// Gives the advance of each code without kerning. Mode 3 demands a linked slot, whereas mode 1
// falls back on the slot itself.
BOOL FmGetTextAdvance(FontHandle handle, const WORD* codes, int count, LONG* advances) {
  FontSlot* s = FmSlotOf(handle);
  if (!s || (count > 0 && (!codes || !advances))) return FALSE;
  if (!LoadWidths(s)) return FALSE;
  if (FM_CASE(s->style) == 3) {
    FontSlot* linked = FmSlotOf(s->linked);
    if (!linked) return FALSE;
    if (Realised(linked) && !LoadWidths(linked)) return FALSE;
  }
  bool readFailed = false;
  for (int i = 0; i < count; ++i) {
    WORD code = codes[i];
    FontSlot* use = SlotForCode(s, &code);
    LONG advance = 0;
    if (Realised(use) && FmSlotMetrics(use)) {
      // Single-byte codes come from the cached widths, and those outside the face's range advance
      // by 0. Wider codes are read one by one; after the first failure the rest get 0 and the call
      // returns FALSE, with the array still filled.
      if (code <= 255) {
        if (code >= use->tm.tmFirstChar && code <= use->tm.tmLastChar) {
          if (!LoadWidths(use)) return FALSE;
          advance = use->widths[code];
        }
      } else if (!readFailed) {
        INT w = 0;
        if (SurfGetCharWidth(use->surface, code, code, &w)) advance = w;
        else readFailed = true;
      }
    }
    // The factor is that of the slot that draws the code, which may be the linked one.
    advances[i] = ApplyFactor(use, advance);
  }
  return readFailed ? FALSE : TRUE;
}

BOOL FmMeasureRun(FontHandle handle, UINT code, UINT next, LONG* result) {
  FontSlot* s = FmSlotOf(handle);
  if (!s || !result) return FALSE;
  *result = 0;
  WORD c = static_cast<WORD>(code), n = static_cast<WORD>(next);
  LONG advance = 0;
  if (!FmGetTextAdvance(handle, &c, 1, &advance)) return FALSE;
  unsigned mode = FM_CASE(s->style);
  FontSlot* table = s;
  bool kern = true;
  if (mode != 0) {
    if (mode == 1 || mode == 3) {
      bool lowC = FmIsLowerAscii(c), lowN = FmIsLowerAscii(n);
      // A lower-case letter next to any other character may come from a different slot, and no
      // pair table covers two fonts. Two lower-case letters kern by the linked slot's table.
      if (lowC != lowN) kern = false;
      else if (lowC) {
        FontSlot* linked = FmSlotOf(s->linked);
        if (linked) table = linked;
      }
    }
    // Pairs are looked up as drawn, in capitals; this has to follow the lower-case tests above.
    c = FmCharUpper(c);
    n = FmCharUpper(n);
  }
  // Kerning that cannot be loaded is not an error: the plain advance is returned.
  if (kern && LoadKerning(table) && table->kernCount > 0) {
    LONG amount = FindKern(table, c, n);
    // The table holds device units, so the amount is converted to logical units before the factor
    // applies.
    if (amount) advance += ApplyFactor(table, SurfUnscaleX(table->surface, amount));
  }
  *result = advance;
  return TRUE;
}

// Without kerning, "AB C" with advances 10, 9, 5 and 12 gives 10, 19, 0, 12: the sum restarts at
// each word, and characters outside words get 0.
BOOL FmGetTextWidths(FontHandle handle, const WORD* codes, int count, LONG* results) {
  if (!FmSlotOf(handle) || (count > 0 && (!codes || !results))) return FALSE;
  auto word = [&](int i) { return i < count && (codes[i] & 0xFF) > 0x20; };
  LONG sum = 0;
  for (int i = 0; i < count; ++i) {
    if (!word(i)) {
      sum = 0;
      results[i] = 0;
      continue;
    }
    if (i == 0 || !word(i - 1)) sum = 0;
    LONG step = 0;
    // The last character of a word has no partner, so it is measured without kerning.
    bool ok = word(i + 1) ? FmMeasureRun(handle, codes[i], codes[i + 1], &step) != 0
                          : FmGetTextAdvance(handle, &codes[i], 1, &step) != 0;
    sum += step;
    results[i] = sum;
    if (!ok) return FALSE;
  }
  return TRUE;
}

BOOL FmGetCharBoxes(FontHandle handle, const WORD* codes, int count, FmCharBox* boxes) {
  FontSlot* s = FmSlotOf(handle);
  if (!s || (count > 0 && (!codes || !boxes)) || !FmSlotMetrics(s)) return FALSE;
  // The conversion may give negative heights, depending on the direction of the surface's axis;
  // boxes need positive ones.
  LONG ascent = std::labs(SurfUnscaleY(s->surface, s->tm.tmAscent));
  LONG descent = std::labs(SurfUnscaleY(s->surface, s->tm.tmDescent));
  // A shifted slot grows on the side it moves to: an ascent of 12 with a shift of 3 becomes 15,
  // and the descent stays.
  if (s->shiftY > 0) ascent += s->shiftY;
  if (s->shiftY < 0) descent += -s->shiftY;
  for (int i = 0; i < count; ++i) {
    LONG advance = 0;
    if (!FmGetTextAdvance(handle, &codes[i], 1, &advance)) return FALSE;
    boxes[i] = FmCharBox{0, ascent, advance, descent};
  }
  return TRUE;
}

LONG FmGetLeading(FontHandle handle, BOOL internal) {
  FontSlot* s = FmSlotOf(handle);
  if (!s || !Realised(s) || !FmSlotMetrics(s)) return 0;
  return SurfUnscaleY(s->surface, internal ? s->tm.tmInternalLeading : s->tm.tmExternalLeading);
}
