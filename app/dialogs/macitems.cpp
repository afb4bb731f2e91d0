// The Macintosh-style dialog item routines: sequences of compatibility
// layer calls with defined answers where the layer reports nothing.
#include "app/dialogs/macitems.h"

#include <cstdio>
#include <cstring>

#include "engine/numeric.h"
#include "mac/inert.h"
#include "mac/pens.h"
#include "mac/ports.h"
#include "mac/rects.h"
#include "mac/shapes.h"
#include "mac/strings.h"
#include "mac/winlayer.h"
#include "scene/prefs.h"

namespace {

MacDlgItemProc gProcs[kMacDlgProcSlots] = {};
bool gInstalled = false;

struct ItemInfo {
  int16_t kind = 0;
  Handle handle = nullptr;
  RECT rect = {};
  bool described = false;
};

ItemInfo LookUp(void* dialog, int16_t item) {
  ItemInfo info;
  // The rectangle goes through a marked local: the layer may leave it
  // unwritten, and then the caller's own rectangle must stay.
  RECT probe = {-32768, -32768, -32768, -32768};
  GetDItem(dialog, item, &info.kind, &info.handle, &probe);
  if (!(probe.left == -32768 && probe.top == -32768 && probe.right == -32768 && probe.bottom == -32768)) {
    info.rect = probe;
    info.described = true;
  }
  return info;
}

// The front window's test of showing and disposing: a floater, or a window
// that is not a dialog (kind 2), holds the highlight of the active window.
bool FrontWindowTakesHighlight() {
  auto* front = (WindowPtr)FrontWindow();
  if (!front) return false;
  int16_t kind = TbGetWindowKind(front);
  return TbIsFloatingKind(kind) || kind != 2;
}

}  // namespace

MacDlgItemProc MacDlgProc(int slot) { return slot >= 0 && slot < kMacDlgProcSlots ? gProcs[slot] : nullptr; }

void MacDlgInstallCallbacks() {
  if (gInstalled) return;
  gInstalled = true;
  gProcs[kMacDlgProcDefaultOutline] = &MacDlgDrawDefaultOutline;
}

void MacDlgSetItemProc(void* dialog, int16_t item, MacDlgItemProc proc) {
  ItemInfo info = LookUp(dialog, item);
  (void)info;
  TbSetUserItemProc(dialog, item, (void*)proc);
}

void MacDlgGetItemRect(void* dialog, int16_t item, RECT* rect) {
  if (!rect) return;
  ItemInfo info = LookUp(dialog, item);
  if (info.described) *rect = info.rect;
}

void MacDlgGetItemText(void* dialog, int16_t item, StringPtr text) {
  if (!text) return;
  ItemInfo info = LookUp(dialog, item);
  text[0] = 0;
  if (info.kind != kMacItemStaticText && info.kind != kMacItemEditText) return;
  Str255 got = {};
  GetIText(info.handle, got);
  std::memcpy(text, got, (size_t)got[0] + 1);
}

float MacDlgGetItemFloat(void* dialog, int16_t item) {
  ItemInfo info = LookUp(dialog, item);
  Str255 got = {};
  GetIText(info.handle, got);
  if (got[0] == 0) return 0.0f;
  char text[257] = {};
  std::memcpy(text, got, sizeof got);
  PtoCstr((unsigned char*)text);
  return EngParseFloat(text);
}

void MacDlgFloatText(float value, StringPtr out) {
  // snprintf of the C locale: three decimals, no grouping, an ASCII minus.
  char text[260];
  std::snprintf(text, sizeof text, "%.3f", (double)value);
  std::memcpy(out, text, std::strlen(text) + 1);
  CtoPstr((char*)out);
}

void MacDlgIntText(int32_t value, StringPtr out) { NumToString((int16_t)(uint16_t)(value & 0xFFFF), out); }

void MacDlgSetItemFloat(void* dialog, int16_t item, float value) {
  Str255 text = {};
  MacDlgFloatText(value, text);
  SetIText(LookUp(dialog, item).handle, text);
}

void MacDlgSetItemInt(void* dialog, int16_t item, int32_t value) {
  Str255 text = {};
  MacDlgIntText(value, text);
  SetIText(LookUp(dialog, item).handle, text);
}

void MacDlgSetItemValue(void* dialog, int16_t item, int32_t value) {
  TbSetDialogItemValue(dialog, item, (int16_t)(uint16_t)(value & 0xFFFF));
}

void MacDlgShow(void* dialog, int32_t mode) {
  if ((mode & 0xFFFF) != 0) {
    if (mode == 1 || !PrefsGetFlag100000())
      TbPlaceWindowDefault(dialog);
    else
      ShowHide(dialog, 1);
  }
  if (FrontWindowTakesHighlight()) TbHiliteWindow(TbGetActiveWindow(), 0);
  TbDialogShowItems(dialog);
  TbDialogShowDone(dialog);
}

void MacDlgDispose(void* dialog) {
  DisposeDialog(dialog);
  if (FrontWindowTakesHighlight()) TbHiliteWindow(TbGetActiveWindow(), 1);
}

void MacDlgDrawDefaultOutline(void* dialog, int16_t item) {
  RECT frame = {};
  MacDlgGetItemRect(dialog, item, &frame);
  InsetRect(&frame, -4, -4);
  PenSize(3, 3);
  FrameRoundRect(&frame, 16, 16);
  PenNormal();
}

int32_t MovRunOptionsStub() { return 1; }
