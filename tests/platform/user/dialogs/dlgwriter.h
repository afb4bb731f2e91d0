// Writes dialog templates as bytes in the stored layout, for tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/base/windef.h"

// A name field of a template: an ordinal, a text, or neither. The default value is neither, and
// TplWriter::Name writes that as a single zero word.
struct TplName {
  bool ordinal = false;
  uint16_t number = 0;
  std::string text;
  static TplName None() { return {}; }
  static TplName Ord(uint16_t n) { return {true, n, {}}; }
  static TplName Text(const std::string& s) { return {false, 0, s}; }
};

struct TplItem {
  DWORD style = 0;
  DWORD exStyle = 0;
  short x = 0, y = 0, cx = 10, cy = 10;
  WORD id = 0;
  TplName cls;
  TplName title;
  std::vector<BYTE> data;
};

class TplWriter {
 public:
  std::vector<BYTE> bytes;

  // The low byte goes first, so 0x1234 is stored as 34 12 whatever the host's byte order.
  void Word(WORD w) {
    bytes.push_back(BYTE(w & 0xFF));
    bytes.push_back(BYTE(w >> 8));
  }
  void Dword(DWORD d) {
    Word(WORD(d & 0xFFFF));
    Word(WORD(d >> 16));
  }
  // Each byte becomes one word. Reading it as unsigned char keeps a byte such as 0xE9 at 0x00E9
  // instead of sign-extending it to 0xFFE9.
  void Text(const std::string& s) {
    for (unsigned char c : s) Word(c);
    Word(0);
  }
  void Name(const TplName& n) {
    if (n.ordinal) {
      Word(0xFFFF);
      Word(n.number);
    } else if (n.text.empty()) {
      Word(0);
    } else {
      Text(n.text);
    }
  }
  // Padding counts from the start of bytes, so the template has to begin at offset 0 there.
  void Align() {
    while (bytes.size() % 4) bytes.push_back(0);
  }
};

// A plain template: the header, then the font when the style has
// DS_SETFONT (0x40), then the items.
inline std::vector<BYTE> MakeTemplate(DWORD style, short x, short y, short cx, short cy, const std::string& title,
                                      const std::vector<TplItem>& items, WORD pointSize = 8,
                                      const std::string& face = "MS Shell Dlg", TplName menu = {},
                                      TplName cls = {}, int itemCount = -1) {
  TplWriter w;
  w.Dword(style);
  w.Dword(0);
  // A negative itemCount means the real number of items; any other value is written as given, even
  // when it disagrees with the items that follow.
  w.Word(WORD(itemCount >= 0 ? itemCount : int(items.size())));
  w.Word(WORD(x));
  w.Word(WORD(y));
  w.Word(WORD(cx));
  w.Word(WORD(cy));
  w.Name(menu);
  w.Name(cls);
  w.Text(title);
  if (style & 0x40) {
    w.Word(pointSize);
    w.Text(face);
  }
  for (const TplItem& it : items) {
    w.Align();
    w.Dword(it.style);
    w.Dword(it.exStyle);
    w.Word(WORD(it.x));
    w.Word(WORD(it.y));
    w.Word(WORD(it.cx));
    w.Word(WORD(it.cy));
    w.Word(it.id);
    w.Name(it.cls);
    w.Name(it.title);
    // Four bytes of data give a size of 6, while no data gives 0 and not 2.
    w.Word(WORD(it.data.empty() ? 0 : it.data.size() + 2));  // the size counts its own word
    for (BYTE b : it.data) w.bytes.push_back(b);
  }
  return w.bytes;
}
