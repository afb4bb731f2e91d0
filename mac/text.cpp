/*
 * Draws and measures length-prefixed text in the current port's device context, passing the length
 * byte as the count because there is no terminator. The font setters ignore their values and only
 * mark the port dirty.
 */
#include "mac/text.h"

#include "platform/gdi/wingdi.h"

namespace {

void MarkFontDirty() {
  if (GrafPort* p = TbCurrentPort()) p->fontDirty = 1;
}

}  // namespace

void TextFont(int16_t) { MarkFontDirty(); }
void TextFace(int16_t) { MarkFontDirty(); }
void TextMode(int16_t) { MarkFontDirty(); }
void TextSize(int16_t) { MarkFontDirty(); }

void DrawString(ConstStr255Param text) {
  GrafPort* p = TbCurrentPort();
  if (!p || !text) return;
  if (!TextOutA(TbCurrentDC(), p->pnLoc.x, p->pnLoc.y, reinterpret_cast<LPCSTR>(text + 1), text[0])) TbQDFail();
}

int16_t StringWidth(ConstStr255Param text, int16_t* height) {
  // Cleared before any early return, so a failure leaves no stale height.
  if (height) *height = 0;
  if (!TbCurrentPort() || !text) return 0;
  SIZE extent = {0, 0};
  if (!GetTextExtentPoint32A(TbCurrentDC(), reinterpret_cast<LPCSTR>(text + 1), text[0], &extent)) return 0;
  if (height) *height = (int16_t)extent.cy;
  return (int16_t)extent.cx;
}

void GetFontInfo(FontInfo*) {}
