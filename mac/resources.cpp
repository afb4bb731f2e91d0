// Texts by number from the resource library and the indexed string lists.
#include "mac/resources.h"

#include <cstring>

#include "mac/strings.h"
#include "platform/resource/libloader.h"

namespace {

HMODULE gResourceModule = nullptr;
TbResourceHooks gHooks = {};

void SetPString(StringPtr out, const char* text, size_t length) {
  if (length > kStr255Capacity) length = kStr255Capacity;
  out[0] = (unsigned char)length;
  std::memcpy(out + 1, text, length);
}

void SetPString(StringPtr out, const char* text) { SetPString(out, text, std::strlen(text)); }

// Loads a text with at most `limit` characters (limit <= 255).
void LoadText(int32_t number, StringPtr out, int limit) {
  out[0] = 0;
  if (!gResourceModule || number < 0 || number > 0xFFFF) return;
  char buf[kStr255Capacity + 1];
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
constexpr TextList kTextLists[] = {
    {920, 61624, 8},    // DXF import errors
    {7020, 63000, 12},  // error contexts
    {7025, 63100, 1},   // status 0xC90000
    {8000, 63200, 6},   // engine status kinds
    {8100, 63300, 15},  // file and memory errors
    {8200, 63400, 6},   // output errors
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
void TbGetString16(int16_t number, StringPtr out) { TbGetString((uint16_t)number, out); }
void TbLoadPString(int32_t number, StringPtr out) { TbGetString(number, out); }
StringPtr TbLoadPStringRet(int32_t number, StringPtr out) { return TbGetStringRet(number, out); }

int32_t TbIndStringTextNumber(int16_t list, int16_t index) {
  for (const TextList& t : kTextLists)
    if (t.list == list) return index >= 1 && index <= t.count ? t.base + index : -1;
  switch (list) {
    case 999:
      return 61451 + index;
    case 1000:
      return index == 1 ? 61500 : index == 3 ? 61501 : -1;
    case kFileNameList:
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
      if (gHooks.cfgGetDir && gHooks.cfgGetDir(folder, (int)sizeof folder - 1, "KINRA3D")) {
        folder[sizeof folder - 1] = 0;
        Str255 folderText;
        SetPString(folderText, folder);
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
