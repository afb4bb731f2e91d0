// Transform sets and the row conversions that run through them: each slot
// off (copied or converted plainly), through the kit's profile, or through
// lookup tables computed from that profile.
#include <algorithm>
#include <cstring>
#include <vector>

#include "color/clrcms.h"
#include "color/clrxstate.h"
#include "color/palmain.h"
#include "suite/runtime/errbox.h"

namespace {

constexpr char kModule[] = "clrcms";
// An RGB table has 32 nodes for each of three channels (32 x 32 x 32) and a CMYK table 16 nodes
// for each of four inks (16 x 16 x 16 x 16).
constexpr int kRgbTable = 32768, kCmykTable = 65536;
constexpr int kGamutSlot = 16, kRcsToRgbSlot = 23, kRgbToRcsSlot = 24;
// A gamut byte has to be above this value to count as out of gamut; 104 itself is still inside.
constexpr int kOutOfGamut = 104;

// The array is made when the kit starts for the first transform set and freed when the last one is
// released. It owns the lookup planes, while the profiles in it have to be closed through the kit
// before it goes.
ClrSlotRecord* g_slots = nullptr;
// This counts the live transform sets. The step from 0 to 1 starts the kit, and the release of the
// last set ends it.
int g_sets = 0;
// The row conversions look at this flag and not at the one in their set, so ClrCmsUseGamutFlag has
// to copy a set's flag here first.
int g_gamutFlag = 0;

// Slots 11 and 12 are the second-group twins of 4 and 5. Slot 1 serves both groups.
bool IsRgbTableSlot(int slot) { return slot == 1 || slot == 4 || slot == 5 || slot == 11 || slot == 12; }
bool IsCmykTableSlot(int slot) { return slot == 7 || slot == 8 || slot == 14 || slot == 15; }

// The slot of the second group for a slot of the first.
int Twin(int slot, int variant) {
  // Slots 2-8 map to 9-15, 17 and 18 to 19 and 20, and 21 to 22. With variant 1, slot 4 becomes
  // 11, while slots such as 0, 1, 16, 23 and 24 are shared by both groups.
  if (variant != 1) return slot;
  if (slot >= 2 && slot <= 8) return slot + 7;
  if (slot == 17 || slot == 18) return slot + 2;
  if (slot == 21) return 22;
  return slot;
}

// The product is formed in size_t, so a large picture does not overflow an int.
size_t RgbBytes(int width, int rows) { return (size_t)ClrRgbStride(width) * rows; }

void CopyRgb(BYTE* d, const BYTE* s, int width, int rows) {
  if (d != s) std::memmove(d, s, RgbBytes(width, rows));
}

// The slot's profile, loaded on first need; null when it has none.
CmsKitProfile Profile(int slot) {
  ClrSlotRecord* t = ClrSlotTable(false);
  if (!t || slot < 0 || slot >= kClrSlots) return nullptr;
  ClrSlotRecord& r = t[slot];
  // A failure is remembered too, so a missing profile is not looked for again with every
  // conversion. ClrCmsReload clears both marks.
  if (!r.loaded && !r.failed) {
    if (ClrCmsLoadSlotProfile(slot))
      r.loaded = 1;
    else
      r.failed = 1;
  }
  return r.profile;
}

// RGB rows through the slot's kit profile into RGB (3 output channels) or
// into `outChannels` bytes a pixel of another layout.  0 when the slot has
// no profile or the kit fails.
int KitRgbToRgb(int slot, BYTE* d, const BYTE* s, int width, int rows) {
  CmsKitProfile p = Profile(slot);
  if (!p) return 0;
  const int stride = ClrRgbStride(width);
  for (int y = 0; y < rows; ++y) {
    BYTE* in = (BYTE*)s + (size_t)y * stride;
    BYTE* out = d + (size_t)y * stride;
    // Pixels are stored blue, green, red, but the kit is given the red channel first. The channel
    // pointers therefore start at byte 2 and run backwards, each moving 3 bytes a pixel.
    BYTE* ic[3] = {in + 2, in + 1, in};
    BYTE* oc[3] = {out + 2, out + 1, out};
    if (CmsKitApplyProfile(p, width, 3, ic, 3, 3, oc, 3) != 0) return 0;
  }
  return 1;
}

// The gamut byte of every source pixel (slot 16); empty without a profile.
std::vector<BYTE> GamutBytes(const BYTE* rgb, int width, int rows) {
  std::vector<BYTE> g;
  CmsKitProfile p = Profile(kGamutSlot);
  if (!p || width <= 0 || rows <= 0) return g;
  g.resize((size_t)width * rows);
  const int stride = ClrRgbStride(width);
  for (int y = 0; y < rows; ++y) {
    BYTE* in = (BYTE*)rgb + (size_t)y * stride;
    BYTE* ic[3] = {in + 2, in + 1, in};
    // The gamut rows are packed without padding, one byte a pixel, unlike the RGB rows with their
    // stride.
    BYTE* oc[1] = {g.data() + (size_t)y * width};
    // A failure gives an empty result, which ApplyAlarm takes as nothing to mark.
    if (CmsKitApplyProfile(p, width, 3, ic, 3, 1, oc, 1) != 0) return {};
  }
  return g;
}

void ApplyAlarm(const std::vector<BYTE>& gamut, BYTE* d, int width, int rows) {
  if (gamut.empty()) return;
  ColourRecord alarm;
  // The alarm colour is kept in the RGB model and stores blue first like the rows, so its three
  // bytes can be copied as they are.
  ClrCmsGetAlarmColour(&alarm);
  const int stride = ClrRgbStride(width);
  for (int y = 0; y < rows; ++y)
    for (int x = 0; x < width; ++x)
      if (gamut[(size_t)y * width + x] > kOutOfGamut) std::memcpy(d + (size_t)y * stride + 3 * x, alarm.c, 3);
}

// One channel looked up between two table nodes `step` apart, the last
// interval (values 248-255) extended from the last two nodes.
inline int Lerp8(const BYTE* t, int p, int step, int v) {
  int f = v & 7;
  // With nodes 16 and 24 and v = 20, f is 4 and the result is (16 x 4 + 24 x 4) / 8 = 20.
  if (v < 248) return (t[p] * (8 - f) + t[p + step] * f) >> 3;
  // Node 31 has no neighbour above, so the slope of the interval below is continued. With nodes
  // 240 and 248 and v = 255 this gives 248 + 8 x 7 / 8 = 255. A steep slope can leave the byte
  // range, hence the limits.
  int x = t[p] + ((t[p] - t[p - step]) * f) / 8;
  return x < 0 ? 0 : (x > 255 ? 255 : x);
}

void TableRgbRows(BYTE* const* planes, BYTE* d, const BYTE* s, int width, int rows) {
  const int stride = ClrRgbStride(width);
  for (int y = 0; y < rows; ++y) {
    const BYTE* in = s + (size_t)y * stride;
    BYTE* out = d + (size_t)y * stride;
    for (int x = 0; x < width; ++x, in += 3, out += 3) {
      // The whole pixel is read before any of it is written, so the destination may be the source
      // itself.
      int b = in[0], g = in[1], r = in[2];
      // The index counts blue in steps of 1, green in 32 and red in 1024: blue 16, green 8 and red
      // 255 give 2 + 32 + 31744 = 31778. BuildTables fills the nodes in the same order.
      int p = (b >> 3) + 32 * (g >> 3) + 1024 * (r >> 3);
      // Each output channel is interpolated along its own input channel only. The other two
      // channels just choose the node.
      int nb = Lerp8(planes[0], p, 1, b), ng = Lerp8(planes[1], p, 32, g), nr = Lerp8(planes[2], p, 1024, r);
      out[0] = (BYTE)nb, out[1] = (BYTE)ng, out[2] = (BYTE)nr;
    }
  }
}

// The order of the four inks by falling fraction, for each outcome of the
// six comparisons "ink k's fraction exceeds ink j's" (j < k, bit 0 for the
// pair 0-1, then 0-2, 0-3, 1-2, 1-3, 2-3); ties keep the lower ink first.
// Impossible outcomes are left at zero and never looked up.
struct InkOrder {
  uint8_t ink[4];
  uint16_t step[4];  // the table offset of each ink's node step
};
struct InkOrders {
  InkOrder at[64];
  InkOrders() : at() {
    for (int bits = 0; bits < 64; ++bits) {
      // ahead[k][j]: ink k comes before ink j.
      bool ahead[4][4] = {};
      int b = 0;
      for (int j = 0; j < 4; ++j)
        for (int k = j + 1; k < 4; ++k, ++b) {
          // The bits are used up in the order of this double loop, and TableCmykRows has to pack
          // its comparisons in the same order.
          ahead[k][j] = (bits >> b) & 1;
          ahead[j][k] = !ahead[k][j];
        }
      int rank[4], used = 0;
      for (int k = 0; k < 4; ++k) {
        rank[k] = 0;
        // An ink's rank is the number of inks that come before it.
        for (int j = 0; j < 4; ++j) rank[k] += j != k && ahead[j][k];
        used |= 1 << rank[k];
      }
      // All four rank bits are set only when the ranks 0-3 each occur once. That holds for 24 of
      // the 64 combinations, one for each order of four inks.
      if (used != 15) continue;  // a cycle: not a real outcome
      for (int k = 0; k < 4; ++k) {
        at[bits].ink[rank[k]] = (uint8_t)k;
        // The offsets are 1, 16, 256 and 4096, the same as the scales that TableCmykRows uses for
        // its node index.
        at[bits].step[rank[k]] = (uint16_t)(1 << (4 * k));
      }
    }
  }
};
const InkOrders& Orders() {
  // The table is built at the first call and then shared by all conversions.
  static const InkOrders orders;
  return orders;
}

// CMYK through the 16-node tables, interpolated across all four inks in
// the simplex of the cell that holds the pixel (5 of the cell's 16 corners,
// exact for colours that change linearly with each ink); the last interval
// (values 240-255) is extended from the last two nodes.  The simplex comes
// from a table of the six pairwise comparisons, so that no branch depends
// on the pixel (noise and photographs cost the same).
void TableCmykRows(BYTE* const* planes, BYTE* d, const BYTE* s, int width, int rows) {
  const int stride = ClrRgbStride(width);
  const int scale[4] = {1, 16, 256, 4096};
  const BYTE* t0 = planes[0];
  const BYTE* t1 = planes[1];
  const BYTE* t2 = planes[2];
  const InkOrder* orders = Orders().at;
  auto clamp = [](int v) {
    // The weights of a pixel add up to 16, so adding 8 and shifting by 4 divides with rounding.
    // The limits matter in the last interval, where the extension can pass 0 or 255.
    v = (v + 8) >> 4;
    return (BYTE)(v < 0 ? 0 : (v > 255 ? 255 : v));
  };
  for (int y = 0; y < rows; ++y) {
    // CMYK rows are packed at 4 bytes a pixel, while the RGB rows have a padded stride.
    const BYTE* in = s + (size_t)y * width * 4;
    BYTE* out = d + (size_t)y * stride;
    for (int x = 0; x < width; ++x, in += 4, out += 3) {
      int p = 0, t[4];
      for (int k = 0; k < 4; ++k) {
        const int top = in[k] >> 4 == 15;  // node 15 has no neighbour above
        p += ((in[k] >> 4) - top) * scale[k];
        // In the last interval the fraction runs from 16 to 31, counted from node 14. A value of
        // 250 gives node 14 and fraction 26, hence the weights -10 and 26; nodes of 224 and 240
        // then give (26 x 240 - 10 x 224) / 16 = 250.
        t[k] = (in[k] & 15) + 16 * top;
      }
      const int bits = (t[1] > t[0]) | (t[2] > t[0]) << 1 | (t[3] > t[0]) << 2 | (t[2] > t[1]) << 3 |
                       (t[3] > t[1]) << 4 | (t[3] > t[2]) << 5;
      const InkOrder& o = orders[bits];
      // The fractions are sorted from large to small, and the closing 0 lets the last weight be
      // formed like the others.
      int frac[5] = {t[o.ink[0]], t[o.ink[1]], t[o.ink[2]], t[o.ink[3]], 0};
      // Fractions 12, 8, 0 and 0 give the weights 4, 4, 8, 0 and 0, which add up to 16.
      int w = 16 - frac[0];
      int acc0 = w * t0[p], acc1 = w * t1[p], acc2 = w * t2[p];
      for (int i = 0; i < 4; ++i) {
        // The walk leaves the cell's lowest corner and steps up one ink at a time, the largest
        // fraction first, until it reaches the highest corner.
        p += o.step[i];
        w = frac[i] - frac[i + 1];
        acc0 += w * t0[p], acc1 += w * t1[p], acc2 += w * t2[p];
      }
      out[0] = clamp(acc0), out[1] = clamp(acc1), out[2] = clamp(acc2);
    }
  }
}

// Builds the slot's lookup planes when its devices are ready and it has a
// profile; 1 when it has them afterwards.
bool BuildTables(int slot) {
  ClrSlotRecord* t = ClrSlotTable(false);
  if (!t) return false;
  ClrSlotRecord& r = t[slot];
  // The three planes are stored together at the end, so the first one tells for all of them.
  if (r.tables[0]) return true;
  bool rgb = IsRgbTableSlot(slot), cmyk = IsCmykTableSlot(slot);
  if (!rgb && !cmyk) return false;
  // Slot 1 needs only the monitor. The other table slots need the printer and the monitor.
  if (slot == 1 && !ClrCmsMonitorReady()) return false;
  if (slot != 1 && (!ClrCmsPrinterReady() || !ClrCmsMonitorReady())) return false;
  CmsKitProfile p = Profile(slot);
  if (!p) return false;
  const int n = rgb ? kRgbTable : kCmykTable;
  BYTE* planes[3] = {};
  std::vector<BYTE> input;
  bool ok = true;
  for (int i = 0; i < 3 && ok; ++i) ok = (planes[i] = new (std::nothrow) BYTE[n]) != nullptr;
  if (ok && cmyk) {
    try {
      input.resize((size_t)n * 4);
    } catch (const std::bad_alloc&) {
      ok = false;
    }
  }
  if (!ok) {
    // The planes start as null, so those that were not allocated can be deleted as well.
    for (BYTE* plane : planes) delete[] plane;
    RtErrorBox(RT_ERR_ALLOC, kModule, __LINE__, nullptr, FALSE);
    return false;
  }
  if (rgb) {
    for (int i = 0; i < n; ++i) {
      // These lines are the reverse of the index in TableRgbRows. Node 31778 gets blue 16, green 8
      // and red 248.
      planes[0][i] = (BYTE)(i * 8);
      planes[1][i] = (BYTE)((i >> 2) & 0xF8);
      planes[2][i] = (BYTE)((i >> 7) & 0xF8);
    }
    // The same planes serve as input and output, so the node colours are replaced in place by
    // their converted values.
    BYTE* ch[3] = {planes[2], planes[1], planes[0]};
    ok = CmsKitApplyProfile(p, n, 3, ch, 1, 3, ch, 1) == 0;
  } else {
    // The input buffer is split into four runs of n bytes, one for each ink.
    BYTE* in[4] = {&input[0], &input[(size_t)n], &input[(size_t)2 * n], &input[(size_t)3 * n]};
    for (int i = 0; i < n; ++i) {
      // Each ink takes four bits of the index, the first ink the lowest: node 0x1234 gets 0x40,
      // 0x30, 0x20 and 0x10.
      in[0][i] = (BYTE)(i * 16);
      in[1][i] = (BYTE)(i & 0xF0);
      in[2][i] = (BYTE)((i >> 4) & 0xF0);
      in[3][i] = (BYTE)((i >> 8) & 0xF0);
    }
    BYTE* out[3] = {planes[2], planes[1], planes[0]};
    ok = CmsKitApplyProfile(p, n, 4, in, 1, 3, out, 1) == 0;
  }
  if (!ok) {
    for (BYTE* plane : planes) delete[] plane;
    return false;
  }
  // The planes reach the slot only after the kit has succeeded, so a slot holds either three
  // complete planes or none. FreeTables releases them.
  for (int i = 0; i < 3; ++i) r.tables[i] = planes[i];
  return true;
}

void FreeTables(ClrSlotRecord& r) {
  for (BYTE*& plane : r.tables) {
    delete[] plane;
    // The null marks the slot as having no tables, which lets BuildTables fill it again.
    plane = nullptr;
  }
}

enum Way { kCopy, kKit, kTables, kFail };

// Runs an RGB to RGB conversion the chosen way: 1 when it ran (or a copy was
// asked for), else the rows are copied and the result is 0.
int RunRgb(int slot, Way way, bool alarm, BYTE* d, const BYTE* s, int width, int rows) {
  if (width <= 0 || rows <= 0) return way == kCopy ? 1 : 0;
  if (way == kCopy) {
    CopyRgb(d, s, width, rows);
    return 1;
  }
  std::vector<BYTE> gamut;
  // The gamut is taken before the conversion, because the destination may be the source and its
  // old colours would then be gone.
  if (alarm && g_gamutFlag) gamut = GamutBytes(s, width, rows);
  int result = 0;
  // A table slot whose tables cannot be built does not fall back to the kit; its rows are copied
  // and the result is 0. A slot without tables that is asked for them goes to the kit below.
  if (way == kTables && (IsRgbTableSlot(slot) ? BuildTables(slot) : false)) {
    TableRgbRows(ClrSlotTable(false)[slot].tables, d, s, width, rows);
    result = 1;
  } else if (way == kTables && IsRgbTableSlot(slot)) {
    result = 0;  // the tables could not be had
  } else if (way != kFail) {
    result = KitRgbToRgb(slot, d, s, width, rows);
  }
  if (!result) {
    CopyRgb(d, s, width, rows);
    return 0;
  }
  ApplyAlarm(gamut, d, width, rows);
  return 1;
}

Way ModeWay(const ClrTransformSet* set, int slot) {
  int m = set->mode[slot];
  // A mode that is none of the three known ones is treated as a copy.
  return m == CLR_SLOT_OFF ? kCopy : m == CLR_SLOT_KIT ? kKit : m == CLR_SLOT_TABLES ? kTables : kCopy;
}

int Group(const ClrTransformSet* set) { return ClrTransformSetGetVariant(set); }

// A conversion whose modes 1 and 2 both use the kit.
int KitOnly(ClrTransformSet* set, int first, bool ready, BYTE* d, const BYTE* s, int width, int rows) {
  // A null set is accepted here: the variant lookup has a value for it, and the way below becomes
  // the kit.
  int slot = Twin(first, Group(set));
  if (!ready) return RunRgb(slot, kFail, false, d, s, width, rows);
  // Any mode except off ends in the kit, so asking for tables makes no difference to these slots.
  Way way = set ? (set->mode[slot] == CLR_SLOT_OFF ? kCopy : kKit) : kKit;
  return RunRgb(slot, way, false, d, s, width, rows);
}

int KitCmykToRgb(int slot, BYTE* rgb, const BYTE* cmyk, int width, int rows) {
  CmsKitProfile p = Profile(slot);
  if (!p) return 0;
  const int stride = ClrRgbStride(width);
  for (int y = 0; y < rows; ++y) {
    BYTE* in = (BYTE*)cmyk + (size_t)y * width * 4;
    BYTE* out = rgb + (size_t)y * stride;
    BYTE* ic[4] = {in, in + 1, in + 2, in + 3};
    BYTE* oc[3] = {out + 2, out + 1, out};
    if (CmsKitApplyProfile(p, width, 4, ic, 4, 3, oc, 3) != 0) return 0;
  }
  return 1;
}

// CMYK through the slot the chosen way into separate RGB rows; 0 on failure.
int RunCmyk(int slot, Way way, BYTE* rgb, const BYTE* cmyk, int width, int rows) {
  // Unlike RunRgb, a CMYK slot whose tables cannot be built goes on to the kit profile.
  if (way == kTables && BuildTables(slot)) {
    TableCmykRows(ClrSlotTable(false)[slot].tables, rgb, cmyk, width, rows);
    return 1;
  }
  return KitCmykToRgb(slot, rgb, cmyk, width, rows);
}

bool Overlap(const BYTE* a, size_t an, const BYTE* b, size_t bn) { return a < b + bn && b < a + an; }

// The source, or a copy of it when the destination overlaps it.
const BYTE* Source(const BYTE* source, size_t bytes, const BYTE* destination, size_t destinationBytes,
                   std::vector<BYTE>* copy) {
  // CMYK takes 4 bytes a pixel and RGB 3 plus padding, so converting inside one buffer would
  // overwrite pixels not yet read. Only an overlap costs a copy, and the caller's vector has to
  // outlive the returned pointer.
  if (!Overlap(source, bytes, destination, destinationBytes)) return source;
  copy->assign(source, source + bytes);
  return copy->data();
}

int RcsRows(int slot, BYTE* d, const BYTE* s, int width, int rows, bool toRcs) {
  if (width <= 0 || rows <= 0) return 0;
  CmsKitProfile p = Profile(slot);
  if (!p) return 0;
  // Rows in the reference space are packed at 3 bytes a pixel, while the RGB side keeps its padded
  // stride. The two strides therefore swap with the direction.
  const int stride = toRcs ? ClrRgbStride(width) : width * 3;
  const int outStride = toRcs ? width * 3 : ClrRgbStride(width);
  for (int y = 0; y < rows; ++y) {
    BYTE* in = (BYTE*)s + (size_t)y * stride;
    BYTE* out = d + (size_t)y * outStride;
    BYTE* rgbIn[3] = {in + 2, in + 1, in};
    BYTE* labIn[3] = {in, in + 1, in + 2};
    BYTE* rgbOut[3] = {out + 2, out + 1, out};
    BYTE* labOut[3] = {out, out + 1, out + 2};
    // Reference-space channels are stored in the kit's order, so only the RGB side needs the
    // reversed pointers.
    if (CmsKitApplyProfile(p, width, 3, toRcs ? rgbIn : labIn, 3, 3, toRcs ? labOut : rgbOut, 3) != 0) return 0;
  }
  return 1;
}

}  // namespace

// ---------------------------------------------------------------------------
// The slot table

ClrSlotRecord* ClrSlotTable(bool create) {
  // The records start out empty, and a failed allocation gives null instead of an exception.
  // Callers have to test for that.
  if (!g_slots && create) g_slots = new (std::nothrow) ClrSlotRecord[kClrSlots]();
  return g_slots;
}

void ClrFreeSlotTable() {
  if (!g_slots) return;
  // Only the lookup planes are released here. Profiles still open have to be closed before this
  // call, as ClrCmsCloseAllProfiles does.
  for (int i = 0; i < kClrSlots; ++i) FreeTables(g_slots[i]);
  delete[] g_slots;
  g_slots = nullptr;
}

// The table alone is not enough: while the first set is being created it already exists, but no
// set is counted yet.
BOOL ClrCmsKitRunning() { return g_sets > 0 && g_slots != nullptr; }
int ClrTransformSetCount() { return g_sets; }

BYTE* const* ClrCmsSlotTables(int slot) {
  // The tables are built on demand. The planes still belong to the slot, so the pointers must not
  // be kept across ClrCmsReload or the release of the last set.
  if (!g_slots || slot < 0 || slot >= kClrSlots || !BuildTables(slot)) return nullptr;
  return g_slots[slot].tables;
}

// ---------------------------------------------------------------------------
// Transform sets

ClrTransformSet* ClrTransformSetCreate() {
  if (g_sets == 0) {
    // The cached statuses and the override are refreshed before the kit starts, so the first set
    // works with current settings.
    ClrProfResetForStart();
    if (!ClrCmsStartKit()) return nullptr;
    for (int i = 0; i < kClrSlots; ++i) g_slots[i] = ClrSlotRecord{};
  }
  ClrTransformSet* set = new (std::nothrow) ClrTransformSet;
  if (!set) {
    // The kit is taken down only when this call started it. Other live sets still need it.
    if (g_sets == 0) {
      ClrFreeSlotTable();
      CmsKitTerminate();
    }
    return nullptr;
  }
  ++g_sets;
  ClrCmsSetVariantOverride(ClrCmsReadVariantSetting());
  // The new set's modes have to differ from every real mode, because ClrTransformSetSlot returns
  // early when the mode is unchanged. Otherwise slot 23 might miss its switch to the kit below.
  for (int i = 0; i < kClrSlots; ++i) set->mode[i] = -1;
  for (int i = 0; i < kClrSlots; ++i) ClrTransformSetSlot(set, i, CLR_SLOT_OFF);
  set->proof = set->variant = set->gamut = 0;
  g_gamutFlag = 0;
  ColourRecord alarm;
  // Every new set reads the alarm colour from the ini file again and puts it in force for all
  // sets.
  ClrCmsReadAlarmColour(&alarm);
  ClrCmsSetAlarmColour(&alarm);
  return set;
}

BOOL ClrTransformSetRelease(ClrTransformSet* set) {
  if (!set) return FALSE;
  if (g_sets == 1) {
    // When the kit refuses to stop, the set stays alive and counted, so the caller still owns it
    // and can try the release again.
    if (CmsKitTerminate() != 0) return FALSE;
    ClrCmsCloseAllProfiles();
    ClrDeleteDisplayPalettes();
    ColourRecord alarm;
    ClrCmsGetAlarmColour(&alarm);
    // The alarm colour is saved to the ini file only here, with the last set.
    ClrCmsWriteAlarmColour(&alarm);
  }
  if (g_sets > 0) --g_sets;
  delete set;
  return TRUE;
}

BOOL ClrTransformSetSlot(ClrTransformSet* set, int slot, int mode) {
  if (!set || slot < 0 || slot >= kClrSlots) return TRUE;
  if (mode == set->mode[slot]) return TRUE;
  switch (mode) {
    case CLR_SLOT_KIT: set->mode[slot] = CLR_SLOT_KIT; break;
    case CLR_SLOT_TABLES: {
      const bool kitOnly = slot == 0 || slot == 2 || slot == 3 || slot == 9 || slot == 10 ||
                           (slot >= 17 && slot <= 20) || slot == 23 || slot == 24;
      if (kitOnly) {
        // These slots have no table form, so a request for tables is stored as the kit mode and a
        // later query of the mode shows that.
        set->mode[slot] = CLR_SLOT_KIT;
      } else {
        // The result is not needed: the mode is stored even if the tables cannot be built now, and
        // the row conversions try again when they run.
        BuildTables(slot);
        set->mode[slot] = CLR_SLOT_TABLES;
      }
      break;
    }
    // Slot 23 cannot be switched off; the request leaves it with the kit.
    case CLR_SLOT_OFF: set->mode[slot] = slot == kRcsToRgbSlot ? CLR_SLOT_KIT : CLR_SLOT_OFF; break;
    default: break;
  }
  return TRUE;
}

void ClrTransformSetCopy(ClrTransformSet* target, const ClrTransformSet* source) {
  if (!target || !source) return;
  // Going through ClrTransformSetSlot builds the target's tables where needed. The variant is not
  // copied and stays the target's own.
  for (int i = 0; i < kClrSlots; ++i) ClrTransformSetSlot(target, i, source->mode[i]);
  target->proof = source->proof;
  target->gamut = source->gamut;
}

void ClrTransformSetProofMode(ClrTransformSet* set, int value) {
  if (set) set->proof = value;
}

int ClrTransformSetVariant(ClrTransformSet* set, int value) {
  if (!set) return 0;
  int previous = set->variant;
  int o = ClrCmsGetVariantOverride();
  // An override of 2 stores 1 and an override of 1 stores 0, whatever value is passed. The value
  // counts only with any other override.
  set->variant = o == 2 ? 1 : o == 1 ? 0 : value;
  return previous;
}

int ClrTransformSetGetVariant(const ClrTransformSet* set) {
  int o = ClrCmsGetVariantOverride();
  if (o == 2) return 1;
  if (o == 1) return 0;
  // Without a set and without an override the second group is used, so slot 4 turns into slot 11.
  return set ? set->variant : 1;
}

int ClrTransformSetGamutFlag(ClrTransformSet* set, int value) {
  if (!set) return 0;
  int previous = set->gamut;
  set->gamut = value;
  return previous;
}

// A null set turns the gamut marking off.
void ClrCmsUseGamutFlag(const ClrTransformSet* set) { g_gamutFlag = set ? set->gamut : 0; }
void ClrCmsClearGamutFlag() { g_gamutFlag = 0; }
int ClrCmsGetGamutFlag() { return g_gamutFlag; }

int ClrSetTransformVariant(PaletteContext* context, int flag) {
  if (!context || !context->transformSet) return 0;
  int previous = ClrTransformSetVariant(context->transformSet, flag ? 1 : 0);
  return previous == 1 ? 1 : 0;
}

BOOL ClrCmsReload() {
  // The statuses come first, because rebuilding the tables below asks whether the devices are
  // ready.
  ClrCmsResetStatuses();
  ClrCmsRestoreVariant();
  if (g_slots) {
    for (int slot = 0; slot < kClrSlots; ++slot) {
      ClrSlotRecord& r = g_slots[slot];
      // This has to be noted before the planes are freed, so that exactly the slots that had
      // tables get them again.
      bool hadTables = r.tables[0] != nullptr;
      ClrCmsCloseProfileSlot(slot);
      FreeTables(r);
      // Without this, an earlier failure would keep a profile that is now present from being used.
      r.loaded = r.failed = 0;
      if (ClrCmsLoadSlotProfile(slot))
        r.loaded = 1;
      else
        r.failed = 1;
      if (hadTables) BuildTables(slot);
    }
  }
  // The palettes follow last, when the new profiles and tables are in place.
  ClrRecreateDisplayPalettes();
  return TRUE;
}

// ---------------------------------------------------------------------------
// Row conversions

int ClrCmsInputRows(ClrTransformSet* set, BYTE* d, const BYTE* s, int width, int rows) {
  if (!ClrCmsInputReady()) return RunRgb(0, kFail, false, d, s, width, rows);
  // Only the kit mode converts here, and without a set the kit is used as well.
  if (set && set->mode[0] != CLR_SLOT_KIT) return RunRgb(0, kCopy, false, d, s, width, rows);
  return RunRgb(0, kKit, false, d, s, width, rows);
}

int ClrCmsRgbToMonitorRows(ClrTransformSet* set, BYTE* d, const BYTE* s, int width, int rows) {
  if (!ClrCmsMonitorReady()) return RunRgb(1, kFail, false, d, s, width, rows);
  return RunRgb(1, set ? ModeWay(set, 1) : kKit, false, d, s, width, rows);
}

int ClrCmsRgbToPrinterRows(ClrTransformSet* set, BYTE* d, const BYTE* s, int width, int rows) {
  return KitOnly(set, 2, ClrCmsPrinterReady(), d, s, width, rows);
}

int ClrCmsRgbGamutMapRows(ClrTransformSet* set, BYTE* d, const BYTE* s, int width, int rows) {
  return KitOnly(set, 17, ClrCmsPrinterReady(), d, s, width, rows);
}

int ClrCmsRgbGamutMapActiveRows(ClrTransformSet* set, BYTE* d, const BYTE* s, int width, int rows) {
  int slot = Twin(18, Group(set));
  if (!ClrCmsPrinterReady()) return RunRgb(slot, kFail, false, d, s, width, rows);
  if (!set) return RunRgb(slot, kKit, false, d, s, width, rows);
  // These slots have no tables, so with a set the rows are copied.
  return RunRgb(slot, set->mode[slot] == CLR_SLOT_OFF ? kCopy : kFail, false, d, s, width, rows);
}

int ClrCmsRgbCorrectRows(ClrTransformSet* set, BYTE* d, const BYTE* s, int width, int rows) {
  return KitOnly(set, 6, ClrCmsPrinterReady(), d, s, width, rows);
}

int ClrCmsRgbToPrinterPreviewRows(ClrTransformSet* set, BYTE* d, const BYTE* s, int width, int rows) {
  // When one device is not ready, the preview is reduced to the conversion for the other one.
  if (!ClrCmsMonitorReady()) return ClrCmsRgbToPrinterRows(set, d, s, width, rows);
  if (!ClrCmsPrinterReady()) return ClrCmsRgbToMonitorRows(set, d, s, width, rows);
  int slot = Twin(4, Group(set));
  return RunRgb(slot, set ? ModeWay(set, slot) : kKit, true, d, s, width, rows);
}

int ClrCmsRgbProofRows(ClrTransformSet* set, BYTE* d, const BYTE* s, int width, int rows) {
  if (ClrCmsPrinterReady() && ClrCmsMonitorReady()) {
    int slot = Twin(5, Group(set));
    return RunRgb(slot, set ? ModeWay(set, slot) : kKit, true, d, s, width, rows);
  }
  if (width <= 0 || rows <= 0) return 1;
  // Without both devices the proof goes through CMYK in a buffer of its own, and the two
  // conversions called here choose their own substitutes.
  std::vector<BYTE> cmyk((size_t)width * 4 * rows);
  ClrCmsRgbToCmykRows(set, cmyk.data(), s, width, rows);
  ClrCmsCmykToMonitorRows(set, d, cmyk.data(), width, rows);
  return 1;
}

int ClrCmsRgbMonitorProofRows(ClrTransformSet* set, BYTE* d, const BYTE* s, int width, int rows) {
  if (!ClrCmsMonitorReady() || !ClrCmsPrinterReady()) return RunRgb(21, kFail, false, d, s, width, rows);
  // Without a set the first-group slot is used directly, whatever the variant override says.
  if (!set) return RunRgb(21, kKit, true, d, s, width, rows);
  int slot = Twin(21, Group(set));
  return RunRgb(slot, ModeWay(set, slot), true, d, s, width, rows);
}

int ClrCmsManagedRgbToCmykRows(ClrTransformSet* set, BYTE* cmyk, const BYTE* rgb, int width, int rows) {
  if (width <= 0 || rows <= 0) return 1;
  std::vector<BYTE> keep;
  const BYTE* src = Source(rgb, RgbBytes(width, rows), cmyk, (size_t)width * 4 * rows, &keep);
  // Without the kit no slot has a profile: every way ends in the plain
  // conversion.
  if (!ClrCmsKitRunning()) {
    ClrPlainRgbToCmykRows(cmyk, src, width, rows);
    return ClrCmsPrinterReady() ? 1 : 0;
  }
  if (!ClrCmsPrinterReady()) {
    ClrPlainRgbToCmykRows(cmyk, src, width, rows);
    return 0;
  }
  if (!ClrCmsIsActive()) {
    // With colour management inactive, the printer correction is applied in RGB and the plain
    // formula then makes the CMYK values.
    std::vector<BYTE> printed(RgbBytes(width, rows));
    ClrCmsRgbToPrinterRows(set, printed.data(), src, width, rows);
    ClrPlainRgbToCmykRows(cmyk, printed.data(), width, rows);
    return 1;
  }
  int slot = Twin(3, Group(set));
  if (set && set->mode[slot] == CLR_SLOT_OFF) {
    ClrPlainRgbToCmykRows(cmyk, src, width, rows);
    return 1;
  }
  CmsKitProfile p = Profile(slot);
  bool ran = p != nullptr;
  const int stride = ClrRgbStride(width);
  for (int y = 0; y < rows && ran; ++y) {
    BYTE* in = (BYTE*)src + (size_t)y * stride;
    BYTE* out = cmyk + (size_t)y * width * 4;
    BYTE* ic[3] = {in + 2, in + 1, in};
    BYTE* oc[4] = {out, out + 1, out + 2, out + 3};
    // The loop stops at the first row that the kit refuses.
    ran = CmsKitApplyProfile(p, width, 3, ic, 3, 4, oc, 4) == 0;
  }
  if (ran) return 1;
  // All rows are done again plainly, including those the kit had finished, so the picture does not
  // mix two conversions. The source is still intact because an overlapping one was copied above.
  ClrPlainRgbToCmykRows(cmyk, src, width, rows);
  return 0;
}

int ClrCmsManagedCmykToRgbRows(ClrTransformSet* set, BYTE* rgb, const BYTE* cmyk, int width, int rows) {
  if (width <= 0 || rows <= 0) return 1;
  std::vector<BYTE> keep;
  const BYTE* src = Source(cmyk, (size_t)width * 4 * rows, rgb, RgbBytes(width, rows), &keep);
  if (!ClrCmsKitRunning() || !ClrCmsPrinterReady()) {
    ClrPlainCmykToRgbRows(rgb, src, width, rows);
    return 1;
  }
  if (!ClrCmsIsActive()) {
    ClrPlainCmykToRgbRows(rgb, src, width, rows);
    // The correction runs in place on the rows just written.
    ClrCmsRgbCorrectRows(set, rgb, rgb, width, rows);
    return 1;
  }
  int slot = Twin(7, Group(set));
  Way way = set ? ModeWay(set, slot) : kKit;
  // A slot that is off and a failed conversion both end in the plain formula, and the result is 1
  // either way.
  if (way == kCopy || !RunCmyk(slot, way, rgb, src, width, rows))
    ClrPlainCmykToRgbRows(rgb, src, width, rows);
  return 1;
}

int ClrCmsCmykToMonitorRows(ClrTransformSet* set, BYTE* rgb, const BYTE* cmyk, int width, int rows) {
  if (width <= 0 || rows <= 0) return 1;
  std::vector<BYTE> keep;
  const BYTE* src = Source(cmyk, (size_t)width * 4 * rows, rgb, RgbBytes(width, rows), &keep);
  if (!ClrCmsMonitorReady() || !ClrCmsPrinterReady()) {
    // The copy in src is passed on, since the caller's CMYK rows may share memory with the RGB
    // rows being written.
    ClrCmsCmykToRgbRows(set, rgb, src, width, rows);
    ClrCmsRgbToMonitorRows(set, rgb, rgb, width, rows);
    return 1;
  }
  if (!ClrCmsIsActive()) {
    ClrPlainCmykToRgbRows(rgb, src, width, rows);
    ClrCmsRgbMonitorProofRows(set, rgb, rgb, width, rows);
    return 1;
  }
  int slot = Twin(8, Group(set));
  Way way = set ? ModeWay(set, slot) : kKit;
  std::vector<BYTE> gamut;
  // The alarm is prepared only for the table way, so rows that go through the kit directly are not
  // marked.
  if (way == kTables && g_gamutFlag) {
    // The gamut of a CMYK source is judged on its RGB (slot 7 or 14).
    std::vector<BYTE> viaRgb(RgbBytes(width, rows));
    if (KitCmykToRgb(Twin(7, Group(set)), viaRgb.data(), src, width, rows))
      gamut = GamutBytes(viaRgb.data(), width, rows);
  }
  // On this path the rows are plain RGB and the alarm is not applied.
  if (way == kCopy || !RunCmyk(slot, way, rgb, src, width, rows)) {
    ClrPlainCmykToRgbRows(rgb, src, width, rows);
    return 1;
  }
  ApplyAlarm(gamut, rgb, width, rows);
  return 1;
}

int ClrCmsRcsToRgbRows(ClrTransformSet*, BYTE* rgb, const BYTE* rcs, int width, int rows) {
  return RcsRows(kRcsToRgbSlot, rgb, rcs, width, rows, false);
}

int ClrCmsRgbToRcsRows(ClrTransformSet*, BYTE* rcs, const BYTE* rgb, int width, int rows) {
  return RcsRows(kRgbToRcsSlot, rcs, rgb, width, rows, true);
}

int ClrCmsNullRows(ClrTransformSet*, BYTE*, const BYTE*, int, int) { return 0; }

int ClrCmsManagedRcsColor(int direction, const float in[3], float out[3]) {
  if (direction == 0) {
    // The floats come red first and are turned into a blue-first pixel. The cast cuts the fraction
    // off, so 0.5 becomes 127.
    BYTE px[4] = {(BYTE)(int)(255 * in[2]), (BYTE)(int)(255 * in[1]), (BYTE)(int)(255 * in[0]), 0}, lab[3];
    if (!ClrCmsRgbToRcsRows(nullptr, lab, px, 1, 1)) {
      out[0] = out[1] = out[2] = 0;
      return -1;
    }
    // The first component is scaled from 0-255 to 0-100, so 51 gives 20. The other two are signed
    // bytes, so 246 gives -10.
    out[0] = lab[0] * 100.0f / 255.0f;
    out[1] = (float)(int8_t)lab[1];
    out[2] = (float)(int8_t)lab[2];
    return 0;
  }
  if (direction == 100) {
    // This is the reverse scaling, again without rounding: a first component of 50 becomes 127.
    // Negative values of the other two wrap into a byte, so -10 is stored as 246.
    BYTE lab[3] = {(BYTE)(int)(in[0] * 0.01f * 255), (BYTE)(int)in[1], (BYTE)(int)in[2]}, px[4] = {0, 0, 0, 0};
    if (!ClrCmsRcsToRgbRows(nullptr, px, lab, 1, 1)) {
      out[0] = out[1] = out[2] = 0;
      return -1;
    }
    out[0] = px[2] / 255.0f;
    out[1] = px[1] / 255.0f;
    out[2] = px[0] / 255.0f;
    return 0;
  }
  // No other direction exists.
  out[0] = out[1] = out[2] = 0;
  return 0;
}

BOOL ClrCmsGamutCheck(const BYTE source[3], BYTE destination[3]) {
  // With the printer not ready the colour counts as inside the gamut, and the destination is left
  // as it is.
  if (!ClrCmsPrinterReady()) return TRUE;
  BYTE px[4] = {destination[0], destination[1], destination[2], 0};
  std::vector<BYTE> g = GamutBytes(px, 1, 1);
  // The colour tested is the one that the caller put into the destination, while the one mapped or
  // copied into it is the source. Without a gamut profile the list is empty and the colour counts
  // as inside.
  if (!g.empty() && g[0] > kOutOfGamut) {
    BYTE in[4] = {source[0], source[1], source[2], 0}, out[4] = {0, 0, 0, 0};
    // The four-byte buffers hold the one pixel together with the padding of its row.
    if (ClrCmsIsActive())
      ClrCmsRgbGamutMapActiveRows(nullptr, out, in, 1, 1);
    else
      ClrCmsRgbGamutMapRows(nullptr, out, in, 1, 1);
    std::memcpy(destination, out, 3);
    return FALSE;
  }
  std::memcpy(destination, source, 3);
  return TRUE;
}
