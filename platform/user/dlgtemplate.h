// Dialog templates: the one reader of the stored layout that dialog
// boxes, tabbed dialogs and tab pages read.  Both stored forms are read:
// the plain form (style, extended style, item count, x, y, cx, cy, then the
// menu, class and title, the font when the style has DS_SETFONT, and the
// items, each on a 4-byte boundary) and the extended form (version 1,
// signature 0xFFFF, help id first; weight, italic and character set with
// the font; 32-bit item ids).  Texts are kept in the program's 8-bit code
// page.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "platform/base/windef.h"

// A name stored as an ordinal (0xFFFF then a number) or as a text; both
// empty when the template stores 0x0000 (none).
struct DlgTemplateName {
  bool isOrdinal = false;
  WORD ordinal = 0;
  std::string text;
  bool empty() const { return !isOrdinal && text.empty(); }
};

struct DlgTemplateItem {
  DWORD helpId = 0;  // extended form only
  DWORD style = 0;
  DWORD exStyle = 0;
  short x = 0, y = 0, cx = 0, cy = 0;  // dialog units
  DWORD id = 0;                        // 16 bits in the plain form
  // The class: an ordinal 0x0080-0x0085 names "Button", "Edit", "Static",
  // "ListBox", "ScrollBar", "ComboBox" (see className()); else a text.
  DlgTemplateName cls;
  DlgTemplateName title;  // an ordinal names a resource (an icon, a bitmap)
  // The creation data without its size word (whose value counts itself in
  // the plain form and only the bytes after it in the extended form).
  std::vector<BYTE> creationData;
  // The class name to create: the predefined class of an ordinal (empty
  // for an unknown ordinal), else the stored text.
  std::string className() const;
};

struct DlgTemplate {
  bool extended = false;
  DWORD helpId = 0;
  DWORD style = 0;
  DWORD exStyle = 0;
  short x = 0, y = 0, cx = 0, cy = 0;  // dialog units
  DlgTemplateName menu;
  DlgTemplateName cls;
  std::string title;
  // The font, when the style has DS_SETFONT (the extended form also has
  // DS_SHELLFONT = DS_SETFONT | DS_FIXEDSYS).
  bool hasFont = false;
  WORD pointSize = 0;
  WORD weight = 0;  // extended form; 0 otherwise
  bool italic = false;
  BYTE charSet = 1;  // DEFAULT_CHARSET unless the extended form says
  std::string face;
  std::vector<DlgTemplateItem> items;
};

// Reads the template from `size` bytes at `data`, never looking beyond
// them.  False, with the reason in *why when given, for a template that is
// cut short: a count of items, a text, a font or creation data running past
// the end.  Bytes left after the last item are allowed.
bool DlgTemplateParse(const void* data, size_t size, DlgTemplate* out, std::string* why = nullptr);

// The predefined class of an item class ordinal (0x0080-0x0085); null for
// another number.
const char* DlgTemplateClassName(WORD ordinal);

// Writes a template in the plain stored form for DialogBoxIndirectParamA
// and CreateDialogIndirectParamA: the header (no menu, the dialog class,
// the font only when a point size is given), then each item on a 4-byte
// boundary with a predefined class ordinal and no creation data.  Texts
// are written as 16-bit characters of their bytes (Latin-1), which the
// reader maps back to the same byte for everything below 0x80.
class DlgTemplateWriter {
 public:
  // Starts the template; the item count is that of the Item calls made
  // before bytes() is read.
  void Header(DWORD style, DWORD exStyle, short x, short y, short cx, short cy, const char* title,
              WORD pointSize = 0, const char* face = nullptr);
  void Item(DWORD style, short x, short y, short cx, short cy, WORD id, WORD classOrdinal, const char* text,
            DWORD exStyle = 0);
  // The template; stays valid until the writer is changed again.
  const BYTE* bytes();
  size_t size() const { return bytes_.size(); }

 private:
  void Word(WORD w);
  void Dword(DWORD d);
  void Text(const char* s);
  void Align();
  std::vector<BYTE> bytes_;
  size_t countAt_ = 0;
  WORD count_ = 0;
};
