// Pieces of the font-matching dialogs that need no dialog: the threshold
// scroll bar's arithmetic, shortened column names and refusal messages.
#include <cstring>
#include <string>

#include "fontman/fmmlib.h"
#include "platform/gdi/wingdi.h"
#include "platform/user/controls.h"
#include "platform/user/winuser.h"
#include "suite/runtime/rtstring.h"

namespace {
constexpr UINT kTxtEllipsis = 27927;
constexpr UINT kTxtDetailCaption = 28064, kTxtDetailText = 28065;
}  // namespace

// Turns a scroll code into the new threshold, held within 0 to 60: a page right from 58 gives 63
// and returns 60. Codes not listed keep the current value.
int FmmThresholdScroll(int code, int thumb, int current) {
  int v = current;
  switch (code) {
    case SB_LINELEFT: v -= 1; break;
    case SB_LINERIGHT: v += 1; break;
    case SB_PAGELEFT: v -= 5; break;
    case SB_PAGERIGHT: v += 5; break;
    case SB_THUMBTRACK: v = thumb; break;
    case SB_LEFT: v = 60; break;
    case SB_RIGHT: v = 0; break;
    default: break;
  }
  return v < 0 ? 0 : v > 60 ? 60 : v;
}

// Converts horizontal dialog units to pixels and keeps nine tenths: 80 units at a base of 8 are
// 160 pixels, giving 144.
int FmmColumnLimit(int dialogUnits, int baseUnitX) { return dialogUnits * baseUnitX / 4 * 9 / 10; }

void FmmShortenName(HDC dc, const char* name, int limit, char* out, int size) {
  if (size <= 0) return;
  std::string text;
  for (const char* p = name ? name : ""; *p; ++p)
    if (!(*p == ' ' && !text.empty() && text.back() == ' ')) text += *p;
  auto width = [&](const std::string& s) {
    SIZE extent{};
    GetTextExtentPoint32A(dc, s.c_str(), int(s.size()), &extent);
    return int(extent.cx);
  };
  char ellipsis[16] = {};
  if (RtLoadResourceText(kTxtEllipsis, ellipsis, sizeof ellipsis) <= 0) std::strcpy(ellipsis, "...");
  std::string shown = text;
  size_t keep = text.size();
  // Drops one character at a time until the text with its ellipsis is narrower than the limit; at
  // zero characters the bare ellipsis is taken, however wide.
  while (width(shown) >= limit && keep > 0) {
    --keep;
    shown = text.substr(0, keep) + ellipsis;
  }
  std::snprintf(out, size_t(size), "%s", shown.c_str());
}

// Shows the pending detail message once: the cell is cleared before the box opens, and also when a
// text cannot be loaded. The cell's value offsets both text numbers, so 2 selects 28066 and 28067.
void FmmShowDetail(FmmContext* c) {
  uint16_t* cell = FmmContextDetail(c);
  if (!cell || *cell == 0) return;
  char caption[256], text[256];
  bool ok = RtLoadResourceText(kTxtDetailCaption + *cell, caption, sizeof caption) > 0 &&
            RtLoadResourceText(kTxtDetailText + *cell, text, sizeof text) > 0;
  *cell = 0;
  if (ok) MessageBoxA(GetActiveWindow(), text, caption, MB_OK | MB_ICONWARNING);
}
