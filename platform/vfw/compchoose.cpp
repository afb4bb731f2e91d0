// The compressor choice dialog: a dialog of the window system's dialog
// manager, made from a template built here, over the codec table.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/gdi/wingdi.h"
#include "platform/user/controls.h"
#include "platform/user/dialog.h"
#include "platform/user/uidraw.h"
#include "platform/user/winmsg.h"
#include "platform/user/winuser.h"
#include "platform/vfw/codecs.h"
#include "platform/vfw/vfw.h"

namespace {

// The compressor list: the library's own codecs, then the system's
// encoders the machine has.
const std::vector<vfw::CompressorEntry>& Entries() { return vfw::CompressorList(); }
constexpr DWORD kTypeVidc = KINRA_VFW_FOURCC('v', 'i', 'd', 'c');

struct ChooseState {
  PCOMPVARS pc;
  UINT flags;
  const char* title;
  HWND window;
  const BITMAPINFOHEADER* sample;  // the caller's packed DIB, or null
};
ChooseState* gOpen = nullptr;
int gTokens = 0;

// The fields the chosen compressor takes are enabled (key frames and data
// rate only when the caller offers them).
void EnableFields(HWND dlg, const ChooseState* s) {
  long sel = (long)SendDlgItemMessageA(dlg, kVfwChooseList, CB_GETCURSEL, 0, 0);
  const auto& entries = Entries();
  const unsigned takes = sel >= 0 && (size_t)sel < entries.size() ? entries[(size_t)sel].takes : 0;
  EnableWindow(GetDlgItem(dlg, kVfwChooseQuality), (takes & vfw::kTakesQuality) != 0);
  EnableWindow(GetDlgItem(dlg, kVfwChooseKey),
               (s->flags & ICMF_CHOOSE_KEYFRAME) != 0 && (takes & vfw::kTakesKeyFrames) != 0);
  EnableWindow(GetDlgItem(dlg, kVfwChooseDataRate),
               (s->flags & ICMF_CHOOSE_DATARATE) != 0 && (takes & vfw::kTakesDataRate) != 0);
}

// A dialog template in memory: header, no menu, the dialog class, the
// title and the font, then DWORD-aligned items.
class TemplateBuilder {
 public:
  void Header(DWORD style, int count, int cx, int cy, const char* title) {
    Dword(style | DS_SETFONT);
    Dword(0);
    Word(WORD(count));
    Word(0), Word(0), Word(WORD(cx)), Word(WORD(cy));
    Word(0);  // menu
    Word(0);  // class
    Text(title);
    Word(8);
    Text("MS Sans Serif");
  }
  void Item(DWORD style, int x, int y, int cx, int cy, int id, WORD classOrdinal, const char* text) {
    Align();
    Dword(style | WS_CHILD | WS_VISIBLE);
    Dword(0);
    Word(WORD(x)), Word(WORD(y)), Word(WORD(cx)), Word(WORD(cy));
    Word(WORD(id));
    Word(0xFFFF);
    Word(classOrdinal);
    Text(text);
    Word(0);  // no creation data
  }
  const void* Data() const { return bytes_.data(); }

 private:
  void Word(WORD w) {
    bytes_.push_back(BYTE(w & 0xFF));
    bytes_.push_back(BYTE(w >> 8));
  }
  void Dword(DWORD d) {
    Word(WORD(d & 0xFFFF));
    Word(WORD(d >> 16));
  }
  void Text(const char* s) {
    for (; s && *s; ++s) Word(WORD((unsigned char)*s));
    Word(0);
  }
  void Align() {
    while (bytes_.size() % 4) bytes_.push_back(0);
  }
  std::vector<BYTE> bytes_;
};

enum : WORD { kButton = 0x80, kEdit = 0x81, kStatic = 0x82, kCombo = 0x85 };

void SetNumber(HWND dlg, int id, long value) {
  char text[32];
  std::snprintf(text, sizeof text, "%ld", value);
  SetDlgItemTextA(dlg, id, text);
}

bool GetNumber(HWND dlg, int id, long* value) {
  char text[32] = "";
  GetDlgItemTextA(dlg, id, text, sizeof text);
  char* end = nullptr;
  long v = std::strtol(text, &end, 10);
  if (end == text) return false;
  *value = v;
  return true;
}

// The colour table's bytes of a packed DIB (the bit-field masks of a
// 16- or 32-bit one count with it).
size_t TableBytes(const BITMAPINFOHEADER* h) {
  size_t colours = h->biClrUsed;
  if (!colours && h->biBitCount <= 8) colours = size_t(1) << h->biBitCount;
  size_t bytes = colours * 4;
  if (h->biCompression == BI_BITFIELDS) bytes += 12;
  return bytes;
}

// The sample frame scaled into the item, its proportions kept, centred on
// the window's face colour inside a sunken edge.
void DrawSample(const DRAWITEMSTRUCT* item, const BITMAPINFOHEADER* sample) {
  RECT r = item->rcItem;
  ::FillRect(item->hDC, &r, ::GetSysColorBrush(COLOR_BTNFACE));
  ::DrawEdge(item->hDC, &r, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
  if (!sample || sample->biSize < sizeof(BITMAPINFOHEADER) || sample->biWidth <= 0 || sample->biHeight == 0) return;
  const long w = sample->biWidth, h = std::labs(long(sample->biHeight));
  const long areaW = r.right - r.left, areaH = r.bottom - r.top;
  if (areaW <= 0 || areaH <= 0) return;
  long drawW = areaW, drawH = areaW * h / w;
  if (drawH > areaH) {
    drawH = areaH;
    drawW = areaH * w / h;
  }
  if (drawW < 1) drawW = 1;
  if (drawH < 1) drawH = 1;
  const int x = int(r.left + (areaW - drawW) / 2), y = int(r.top + (areaH - drawH) / 2);
  const auto* bits = reinterpret_cast<const BYTE*>(sample) + sample->biSize + TableBytes(sample);
  ::SetStretchBltMode(item->hDC, COLORONCOLOR);
  ::StretchDIBits(item->hDC, x, y, int(drawW), int(drawH), 0, 0, int(w), int(h), bits,
                  reinterpret_cast<const BITMAPINFO*>(sample), DIB_RGB_COLORS, SRCCOPY);
}

INT_PTR CALLBACK ChooseProc(HWND dlg, UINT message, WPARAM wParam, LPARAM lParam) {
  ChooseState* s = gOpen;
  switch (message) {
    case WM_INITDIALOG: {
      if (!s) return TRUE;
      s->window = dlg;
      HWND list = GetDlgItem(dlg, kVfwChooseList);
      int sel = 0;
      const bool valid = (s->pc->dwFlags & ICMF_COMPVARS_VALID) != 0;
      const auto& entries = Entries();
      const DWORD chosen = s->pc->fccHandler ? s->pc->fccHandler : kVfwHandlerDIB;
      for (size_t i = 0; i < entries.size(); ++i) {
        SendMessageA(list, CB_ADDSTRING, 0, LPARAM(entries[i].name));
        if (valid && entries[i].handler == chosen) sel = (int)i;
      }
      SendMessageA(list, CB_SETCURSEL, WPARAM(sel), 0);
      SetNumber(dlg, kVfwChooseQuality, valid && s->pc->lQ >= 0 ? s->pc->lQ / 100 : 75);
      SetNumber(dlg, kVfwChooseKey, valid && s->pc->lKey > 0 ? s->pc->lKey : 15);
      SetNumber(dlg, kVfwChooseDataRate, valid && s->pc->lDataRate > 0 ? s->pc->lDataRate : 300);
      EnableFields(dlg, s);
      return TRUE;
    }
    case WM_COMMAND:
      if (!s) return FALSE;
      if (LOWORD(wParam) == kVfwChooseList && HIWORD(wParam) == CBN_SELCHANGE) {
        EnableFields(dlg, s);
        return TRUE;
      }
      if (LOWORD(wParam) == IDOK) {
        long sel = (long)SendDlgItemMessageA(dlg, kVfwChooseList, CB_GETCURSEL, 0, 0);
        if (sel < 0 || (size_t)sel >= Entries().size()) sel = 0;
        long q = 75, key = 0, rate = 0;
        GetNumber(dlg, kVfwChooseQuality, &q);
        if (q < 0) q = 0;
        if (q > 100) q = 100;
        s->pc->fccType = kTypeVidc;
        s->pc->fccHandler = Entries()[(size_t)sel].handler;
        s->pc->lQ = LONG(q * 100);
        if ((s->flags & ICMF_CHOOSE_KEYFRAME) && GetNumber(dlg, kVfwChooseKey, &key)) s->pc->lKey = LONG(key < 0 ? 0 : key);
        if ((s->flags & ICMF_CHOOSE_DATARATE) && GetNumber(dlg, kVfwChooseDataRate, &rate))
          s->pc->lDataRate = LONG(rate < 0 ? 0 : rate);
        if (!s->pc->hic) {
          ++gTokens;
          s->pc->hic = HIC(INT_PTR(gTokens));
        }
        s->pc->dwFlags |= ICMF_COMPVARS_VALID;
        EndDialog(dlg, IDOK);
        return TRUE;
      }
      if (LOWORD(wParam) == IDCANCEL) {
        EndDialog(dlg, IDCANCEL);
        return TRUE;
      }
      return FALSE;
    case WM_DRAWITEM: {
      auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
      if (!item || item->CtlID != UINT(kVfwChooseSample)) return FALSE;
      DrawSample(item, s ? s->sample : nullptr);
      return TRUE;
    }
    case WM_DESTROY:
      if (s) s->window = nullptr;
      return FALSE;
    default:
      return FALSE;
  }
}

}  // namespace

BOOL ICCompressorChoose(HWND owner, UINT uiFlags, LPVOID lpInput, LPVOID, PCOMPVARS pc, LPSTR lpszTitle) {
  // One dialog at a time, and only with a record of the right size.
  if (!pc || pc->cbSize != (LONG)sizeof(COMPVARS) || gOpen) return FALSE;
  // The record is changed only by OK: the dialog works on a copy.
  COMPVARS work = *pc;
  ChooseState state{&work, uiFlags, lpszTitle ? lpszTitle : "Video Compression", nullptr,
                    static_cast<const BITMAPINFOHEADER*>(lpInput)};
  TemplateBuilder t;
  // The labels in one column wide enough for the longest, the fields after
  // it; the sample frame below the compressor list, beside the fields.
  t.Header(DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU, 12, 224, 126, state.title);
  t.Item(0, 6, 8, 62, 9, -1, kStatic, "&Compressor:");
  // The list drops down far enough for the six compressors this machine can offer.
  t.Item(CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, 70, 6, 148, 96, kVfwChooseList, kCombo, "");
  t.Item(0, 6, 26, 62, 9, -1, kStatic, "&Quality:");
  t.Item(WS_BORDER | ES_AUTOHSCROLL | WS_TABSTOP, 70, 24, 36, 12, kVfwChooseQuality, kEdit, "");
  t.Item(0, 6, 44, 62, 9, -1, kStatic, "&Key frame every:");
  t.Item(WS_BORDER | ES_AUTOHSCROLL | WS_TABSTOP, 70, 42, 36, 12, kVfwChooseKey, kEdit, "");
  t.Item(0, 6, 62, 62, 9, -1, kStatic, "&Data rate:");
  t.Item(WS_BORDER | ES_AUTOHSCROLL | WS_TABSTOP, 70, 60, 36, 12, kVfwChooseDataRate, kEdit, "");
  t.Item(0, 116, 26, 102, 9, -1, kStatic, "Sample frame:");
  t.Item(SS_OWNERDRAW, 116, 36, 102, 64, kVfwChooseSample, kStatic, "");
  t.Item(BS_DEFPUSHBUTTON | WS_TABSTOP, 110, 106, 50, 14, IDOK, kButton, "OK");
  t.Item(WS_TABSTOP, 168, 106, 50, 14, IDCANCEL, kButton, "Cancel");
  gOpen = &state;
  INT_PTR r = DialogBoxIndirectParamA(nullptr, t.Data(), owner, ChooseProc, 0);
  gOpen = nullptr;
  if (r != IDOK) return FALSE;
  *pc = work;
  return TRUE;
}

void ICCompressorFree(PCOMPVARS pc) {
  if (pc) pc->hic = nullptr;
}

HWND ICCompressorChooseWindow() { return gOpen ? gOpen->window : nullptr; }
