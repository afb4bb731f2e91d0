// Texts by number from the resource library and the indexed string lists.
#include "mac/resources.h"

#include <cstring>

#include "mac/memory.h"
#include "mac/strings.h"
#include "platform/base/byteorder.h"
#include "platform/resource/libloader.h"

namespace {

HMODULE gResourceModule = nullptr;
TbResourceHooks gHooks = {};
TbDisplaySettingsProc gDisplaySource = nullptr;

// Writes a length byte followed by the characters, with no terminating zero. The clip to 255 must
// come before the cast to a byte, or a length of 256 would be stored as 0.
void SetPString(StringPtr out, const char* text, size_t length) {
  if (length > kStr255Capacity) length = kStr255Capacity;
  out[0] = (unsigned char)length;
  std::memcpy(out + 1, text, length);
}

void SetPString(StringPtr out, const char* text) { SetPString(out, text, std::strlen(text)); }

// Loads a text with at most `limit` characters (limit <= 255).
void LoadText(int32_t number, StringPtr out, int limit) {
  // Set first, so that a refused number or an unset module leaves a valid empty string.
  out[0] = 0;
  if (!gResourceModule || number < 0 || number > 0xFFFF) return;
  char buf[kStr255Capacity + 1];
  // LoadStringA counts the terminator in the buffer size, so limit + 1 yields at most limit
  // characters. buf holds 256 bytes, which is why limit may not exceed 255.
  int n = LoadStringA(gResourceModule, (UINT)number, buf, limit + 1);
  SetPString(out, buf, n > 0 ? (size_t)n : 0);
}

// String lists kept as texts of the resource library: item i of the list
// is text base + i for i from 1 to count.  The bases and counts are noted
// in resources/strings/errors.txt.
struct TextList {
  int16_t list;
  int32_t base;
  int16_t count;
};
// Item 3 of list 7020 is text 63000 + 3 = 63003. Item 0 and items past the count have no text and
// give -1.
constexpr TextList kTextLists[] = {
    {920, 61624, 8},    // DXF import errors
    {7020, 63000, 12},  // error contexts
    {7025, 63100, 1},   // status 0xC90000
    {8000, 63200, 6},   // engine status kinds
    {8100, 63300, 15},  // file and memory errors
    {8200, 63400, 6},   // output errors
    {7060, 63500, 9},   // the render menu's failed commands
};

constexpr int16_t kFileNameList = 6000;
constexpr int kUndoNameLimit = 62;

}  // namespace

void TbSetResourceModule(HMODULE module) { gResourceModule = module; }
HMODULE TbGetResourceModule() { return gResourceModule; }

void TbGetString(int32_t number, StringPtr out) {
  if (out) LoadText(number, out, kStr255Capacity);
}
StringPtr TbGetStringRet(int32_t number, StringPtr out) {
  TbGetString(number, out);
  return out;
}
// The cast through uint16_t prevents sign extension; a negative number would otherwise fail the
// range check in LoadText and load as empty.
void TbGetString16(int16_t number, StringPtr out) { TbGetString((uint16_t)number, out); }
void TbLoadPString(int32_t number, StringPtr out) { TbGetString(number, out); }
StringPtr TbLoadPStringRet(int32_t number, StringPtr out) { return TbGetStringRet(number, out); }

int32_t TbIndStringTextNumber(int16_t list, int16_t index) {
  for (const TextList& t : kTextLists)
    if (t.list == list) return index >= 1 && index <= t.count ? t.base + index : -1;
  switch (list) {
    case 999:
      // The index is not checked here: item 5 gives 61456, and a number without a text loads as an
      // empty string, not as "Bogus".
      return 61451 + index;
    case 1000:
      return index == 1 ? 61500 : index == 3 ? 61501 : -1;
    case kFileNameList:
      // These three numbers are repeated in TbGetDefaultFileName, which does the actual loading
      // for this list; change both together.
      return index == 3 ? 288 : index == 16 ? 10061 : index == 17 ? 131 : -1;
  }
  return -1;
}

void TbGetDefaultFileName(int16_t item, StringPtr out) {
  if (!out) return;
  switch (item) {
    case 3: {
      // The preferences file lives in the product folder when one is set.
      Str255 name;
      TbGetString(288, name);
      char folder[MAX_PATH + 1] = {0};
      // The hook is told one byte less than the buffer holds, and the last byte is zeroed
      // afterwards, so strlen in SetPString finds an end even if the hook fills its whole share.
      if (gHooks.cfgGetDir && gHooks.cfgGetDir(folder, (int)sizeof folder - 1, "KINRA3D")) {
        folder[sizeof folder - 1] = 0;
        Str255 folderText;
        SetPString(folderText, folder);
        // No separator is added between the two parts; the folder has to bring its own.
        TbPStrConcat(folderText, name, out);
      } else {
        TbPStrCopy(name, out);
      }
      return;
    }
    case 4: SetPString(out, "Temp.tmp"); return;
    case 5: SetPString(out, "DefaultSurfaces.srf"); return;
    case 7: SetPString(out, "VM.tmp"); return;
    case 8: SetPString(out, "vexa.hlp"); return;
    case 16: TbGetString(10061, out); return;
    case 17: TbGetString(131, out); return;
  }
  if (item >= 1 && item <= 18)
    SetPString(out, ".\\");
  else
    SetPString(out, "default.nam");
}

StringPtr TbGetDefaultFileNameRet(int16_t item, StringPtr out) {
  TbGetDefaultFileName(item, out);
  return out;
}

void GetIndString(StringPtr out, int16_t list, int16_t index) {
  if (!out) return;
  // This list is diverted before the number lookup, because its built-in names have no text
  // number: item 4 would get -1 there and come out as "Bogus".
  if (list == kFileNameList) {
    TbGetDefaultFileName(index, out);
    return;
  }
  int32_t number = TbIndStringTextNumber(list, index);
  if (number < 0) {
    SetPString(out, "Bogus");
    return;
  }
  LoadText(number, out, list == 999 ? kUndoNameLimit : kStr255Capacity);
}

void TbSetResourceHooks(const TbResourceHooks& hooks) { gHooks = hooks; }
const TbResourceHooks& TbGetResourceHooks() { return gHooks; }

// --- Built-in resources ------------------------------------------------------

namespace {

constexpr ResType kBookmarkType = FourCC("BkMk");
// The names of the standard views:
// @text 10101 @text 10102 @text 10103 @text 10104 @text 10105 @text 10106
// @text 10107
constexpr int32_t kViewNameBase = 10100;

struct StandardView {
  int16_t projection;
  float eye[3];
  float angles[3];
  float zoom;
};
constexpr float kQuarter = 1.5707960f;
constexpr float kHalf = 3.1415930f;
// Row n - 1 belongs to bookmark n and to name text 10100 + n, so the rows must stay in the order
// of those texts. The last row alone has projection 0, the value the reset settings also leave.
constexpr StandardView kStandardViews[kBookmarkStandardCount] = {
    {1, {0, 0, 10}, {0, 0, 0}, 32.0f},
    {1, {0, -10, 0}, {kQuarter, 0, 0}, 50.0f},
    {1, {10, 0, 0}, {kQuarter, 0, kQuarter}, 50.0f},
    {1, {0, 0, -10}, {0, kHalf, 0}, 10.0f},
    {1, {0, 10, 0}, {kQuarter, 0, kHalf}, 10.0f},
    {1, {-10, 0, 0}, {kQuarter, 0, -kQuarter}, 10.0f},
    {0, {0, -10, 0}, {kQuarter, 0, 0}, 10.0f},
};

// Clearing first gives projection, angles and the other origin coordinates their zeros; only the
// non-zero defaults are stored afterwards.
void ResetDisplaySettings(uint8_t* d) {
  std::memset(d, 0, kBookmarkSettingsSize);
  StoreLEFloat(d + 12, 3.0f);  // origin z
  StoreLEFloat(d + 28, 50.0f);  // lens
  StoreLEFloat(d + 32, 1.0f);   // eye distance
  StoreLEFloat(d + 36, 6.0f);   // window size
}

}  // namespace

void TbSetDisplaySettingsSource(TbDisplaySettingsProc proc) { gDisplaySource = proc; }

int16_t Count1Resources(ResType type) {
  return type == kBookmarkType ? (int16_t)kBookmarkStandardCount : 0;
}

Handle Get1IndResource(ResType type, int16_t n) {
  if (type != kBookmarkType) return nullptr;
  Handle h = nullptr;
  if (NewHandleClear(kBookmarkStoredSize, &h) != noErr || !h) return nullptr;
  uint8_t* r = (uint8_t*)*h;
  Str255 name;
  // The 31-character limit fits the layout: the length byte and 31 characters fill bytes 4 to 35,
  // and the kind starts at byte 36. A longer name would run into it.
  LoadText(kViewNameBase + n, name, kStr31Capacity);
  std::memcpy(r + 4, name, (size_t)name[0] + 1);
  StoreLE16(r + 36, (uint16_t)n);
  StoreLE32(r + 40, 0xC0);  // standard and protected
  // The settings take bytes 44 to 99, the rest of the block, so a display source must not write
  // more than 56 bytes.
  uint8_t* d = r + kBookmarkSettingsOffset;
  if (gDisplaySource)
    gDisplaySource(d);
  else
    ResetDisplaySettings(d);
  // Laid over the settings just written, so this must follow them. The lens at offset 28 is not
  // touched and keeps its current value. Bookmark 2, for example, gets eye (0, -10, 0) and 50 at
  // offset 36.
  if (n >= 1 && n <= kBookmarkStandardCount) {
    const StandardView& v = kStandardViews[n - 1];
    StoreLE16(d, (uint16_t)v.projection);
    for (int i = 0; i < 3; ++i) {
      StoreLEFloat(d + 4 + 4 * i, v.eye[i]);
      StoreLEFloat(d + 16 + 4 * i, v.angles[i]);
    }
    StoreLEFloat(d + 32, 1.0f);
    StoreLEFloat(d + 36, v.zoom);
  }
  return h;
}
