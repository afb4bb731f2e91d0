// The reader of dialog templates.  Every read goes through a cursor that
// knows the end of the bytes, so a template cut short fails with a reason
// instead of reading past the resource.
#include "platform/user/dlgtemplate.h"

#include <cstdint>
#include <cstring>

#include "platform/base/codepage.h"

namespace {

// Turns the bytes of a dialog template, plain or extended, into a DlgTemplate, and builds plain
// templates in memory. DlgTemplateParse tells the form from the first two words, then reads the
// header, the optional font block and the items through one shared Cursor, whose first recorded
// fault becomes the reason given to the caller. DlgTemplateWriter goes the other way and must be
// driven in order: Header starts a new template, each Item appends to it, and bytes() fills in the
// item count.
constexpr DWORD kSetFont = 0x40;  // DS_SETFONT

// Appends a Unicode character in the program's code page (one or two bytes);
// '?' when it has no place.  The program's own templates are plain ASCII.
void PutAnsi(std::string* out, uint32_t c) {
  uint8_t bytes[2];
  const int n = CodePageWrite(c, bytes);
  if (n == 0) out->push_back('?');
  else out->append(reinterpret_cast<const char*>(bytes), size_t(n));
}

// Keeps `at` <= `size`, so `size - at` never wraps below zero; each read checks what is left
// before it moves `at`.
struct Cursor {
  const BYTE* base;
  size_t size;
  size_t at = 0;
  std::string fault;

  bool Fail(const std::string& why) {
    // The first reason wins: when Text reports "has no end" after Word has already failed, Word's
    // message and offset stay.
    if (fault.empty()) fault = why + " at byte " + std::to_string(at);
    return false;
  }
  bool Word(WORD* v, const char* what) {
    if (size - at < 2) return Fail(std::string(what) + " runs past the end");
    *v = WORD(base[at] | (base[at + 1] << 8));
    at += 2;
    return true;
  }
  bool Dword(DWORD* v, const char* what) {
    if (size - at < 4) return Fail(std::string(what) + " runs past the end");
    *v = DWORD(base[at]) | (DWORD(base[at + 1]) << 8) | (DWORD(base[at + 2]) << 16) | (DWORD(base[at + 3]) << 24);
    at += 4;
    return true;
  }
  bool Short(short* v, const char* what) {
    WORD w;
    if (!Word(&w, what)) return false;
    *v = short(w);
    return true;
  }
  // A NUL-ended 16-bit text, surrogate pairs joined.
  bool Text(std::string* out, const char* what) {
    out->clear();
    for (;;) {
      WORD c = 0;
      if (!Word(&c, what)) return Fail(std::string(what) + " has no end");
      if (c == 0) return true;
      uint32_t code = c;
      // A high surrogate without a low one after it is passed on alone, and the unit that follows
      // is left for the next turn.
      if (c >= 0xD800 && c < 0xDC00 && size - at >= 2) {
        WORD low = WORD(base[at] | (base[at + 1] << 8));
        if (low >= 0xDC00 && low < 0xE000) {
          at += 2;
          // For example 0xD83D 0xDE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
          code = 0x10000 + ((uint32_t(c) - 0xD800) << 10) + (low - 0xDC00);
        }
      }
      PutAnsi(out, code);
    }
  }
  // 0x0000 (none), 0xFFFF and an ordinal, or a text.
  bool Name(DlgTemplateName* out, const char* what) {
    *out = DlgTemplateName{};
    if (size - at < 2) return Fail(std::string(what) + " runs past the end");
    // Only peeked at: if it is neither marker it is the first character of a text, and Text must
    // read it again.
    WORD first = WORD(base[at] | (base[at + 1] << 8));
    if (first == 0) {
      at += 2;
      return true;
    }
    if (first == 0xFFFF) {
      at += 2;
      out->isOrdinal = true;
      return Word(&out->ordinal, what);
    }
    return Text(&out->text, what);
  }
  // Rounds the offset from the start of the template up to a multiple of 4 (29 becomes 32, 32
  // stays); the address of the bytes in memory plays no part.
  bool Align4(const char* what) {
    size_t next = (at + 3) & ~size_t(3);
    if (next > size) return Fail(std::string(what) + " runs past the end");
    at = next;
    return true;
  }
};

// Reads one item at the cursor into `item`. The two forms differ in field order (extended puts the
// help id and extended style before the style) and in the width of the id, 32 bits against 16.
bool ReadItem(Cursor& c, bool extended, DlgTemplateItem* item) {
  if (!c.Align4("an item")) return false;
  if (extended) {
    if (!c.Dword(&item->helpId, "an item's help id") || !c.Dword(&item->exStyle, "an item's extended style") ||
        !c.Dword(&item->style, "an item's style"))
      return false;
  } else {
    if (!c.Dword(&item->style, "an item's style") || !c.Dword(&item->exStyle, "an item's extended style"))
      return false;
  }
  if (!c.Short(&item->x, "an item's position") || !c.Short(&item->y, "an item's position") ||
      !c.Short(&item->cx, "an item's size") || !c.Short(&item->cy, "an item's size"))
    return false;
  if (extended) {
    if (!c.Dword(&item->id, "an item's id")) return false;
  } else {
    WORD id;
    if (!c.Word(&id, "an item's id")) return false;
    item->id = id;
  }
  if (!c.Name(&item->cls, "an item's class") || !c.Name(&item->title, "an item's title")) return false;
  WORD extra;
  if (!c.Word(&extra, "an item's creation data size")) return false;
  if (extra > 0 && !extended) {
    // The plain form's size counts the size word itself.
    if (extra < 2) return c.Fail("an item's creation data size " + std::to_string(extra) + " is less than its own word");
    // A plain size of 6 therefore leaves 4 bytes of data, and 2 leaves none.
    extra = WORD(extra - 2);
  }
  if (extra > 0) {
    if (c.size - c.at < extra) return c.Fail("an item's creation data runs past the end");
    // Copied, so the item doesn't depend on the template's bytes staying around.
    item->creationData.assign(c.base + c.at, c.base + c.at + extra);
    c.at += extra;
  }
  return true;
}

}  // namespace

const char* DlgTemplateClassName(WORD ordinal) {
  static const char* const kNames[] = {"Button", "Edit", "Static", "ListBox", "ScrollBar", "ComboBox"};
  // The table is indexed from 0x80, so 0x82 gives entry 2, "Static"; the bounds must change along
  // with the table.
  if (ordinal < 0x80 || ordinal > 0x85) return nullptr;
  return kNames[ordinal - 0x80];
}

// An ordinal outside the table yields an empty name, while a class given as text is returned
// unchanged.
std::string DlgTemplateItem::className() const {
  if (cls.isOrdinal) {
    const char* name = DlgTemplateClassName(cls.ordinal);
    return name ? name : "";
  }
  return cls.text;
}

// Fills `out` only on success; on failure it is left as it was and `why`, which may be null, gets
// the reason. Null data counts as zero bytes and fails at the first read.
bool DlgTemplateParse(const void* data, size_t size, DlgTemplate* out, std::string* why) {
  DlgTemplate t;
  Cursor c{static_cast<const BYTE*>(data), data ? size : 0};
  auto fail = [&]() {
    if (why) *why = c.fault.empty() ? std::string("bad template") : c.fault;
    return false;
  };
  WORD first = 0, second = 0;
  if (c.size >= 4) {
    first = WORD(c.base[0] | (c.base[1] << 8));
    second = WORD(c.base[2] | (c.base[3] << 8));
  }
  // Read as a plain template, these two words would be the style 0xFFFF0001. Shorter input leaves
  // both at zero and so takes the plain path, where the reads report the fault.
  t.extended = first == 1 && second == 0xFFFF;
  WORD count = 0;
  if (t.extended) {
    c.at = 4;
    if (!c.Dword(&t.helpId, "the help id") || !c.Dword(&t.exStyle, "the extended style") ||
        !c.Dword(&t.style, "the style"))
      return fail();
  } else {
    if (!c.Dword(&t.style, "the style") || !c.Dword(&t.exStyle, "the extended style")) return fail();
  }
  if (!c.Word(&count, "the item count") || !c.Short(&t.x, "the position") || !c.Short(&t.y, "the position") ||
      !c.Short(&t.cx, "the size") || !c.Short(&t.cy, "the size"))
    return fail();
  if (!c.Name(&t.menu, "the menu") || !c.Name(&t.cls, "the class")) return fail();
  DlgTemplateName title;
  if (!c.Name(&title, "the title")) return fail();
  t.title = title.text;  // an ordinal title means nothing for a dialog
  // The font fields are present only when this bit is set; reading them without it would take item
  // bytes for a font.
  if (t.style & kSetFont) {
    t.hasFont = true;
    if (!c.Word(&t.pointSize, "the font size")) return fail();
    if (t.extended) {
      WORD weight;
      if (!c.Word(&weight, "the font weight")) return fail();
      t.weight = weight;
      if (c.size - c.at < 2) {
        c.Fail("the font's italic flag runs past the end");
        return fail();
      }
      t.italic = c.base[c.at] != 0;
      t.charSet = c.base[c.at + 1];
      c.at += 2;
    }
    if (!c.Text(&t.face, "the font name")) return fail();
  }
  // Every item takes at least 18 bytes (24 extended): a count beyond what
  // the bytes can hold fails before anything is reserved for it.
  size_t least = t.extended ? 24 : 18;
  // A coarse bound that only limits the reserve: with 40 bytes left in the plain form, 40 / 18 + 1
  // = 3, so a count of 4 fails here while 3 goes on to ReadItem's exact checks.
  if (count > (c.size - c.at) / least + 1) {
    c.Fail("the item count " + std::to_string(count) + " runs past the end");
    return fail();
  }
  t.items.reserve(count);
  for (WORD i = 0; i < count; ++i) {
    DlgTemplateItem item;
    if (!ReadItem(c, t.extended, &item)) {
      // Puts the item's number, counted from 1, in front of the reason; this assigns the fault
      // directly because Fail would keep the old text.
      c.fault = "item " + std::to_string(i + 1) + " of " + std::to_string(count) + ": " + c.fault;
      return fail();
    }
    t.items.push_back(std::move(item));
  }
  *out = std::move(t);
  return true;
}

// Low byte first, the order in which Cursor puts words together.
void DlgTemplateWriter::Word(WORD w) {
  bytes_.push_back(BYTE(w & 0xFF));
  bytes_.push_back(BYTE(w >> 8));
}

void DlgTemplateWriter::Dword(DWORD d) {
  Word(WORD(d & 0xFFFF));
  Word(WORD(d >> 16));
}

// Widens each byte to a 16-bit unit without any code page conversion; a null `s` writes just the
// terminator.
void DlgTemplateWriter::Text(const char* s) {
  for (; s && *s; ++s) Word(WORD(BYTE(*s)));
  Word(0);
}

void DlgTemplateWriter::Align() {
  while (bytes_.size() % 4) bytes_.push_back(0);
}

void DlgTemplateWriter::Header(DWORD style, DWORD exStyle, short x, short y, short cx, short cy, const char* title,
                               WORD pointSize, const char* face) {
  bytes_.clear();
  count_ = 0;
  // The style bit is made to agree with `pointSize`, whatever the caller passed, since a reader
  // decides by that bit whether font fields follow.
  if (pointSize) style |= kSetFont;
  else style &= ~kSetFont;
  Dword(style);
  Dword(exStyle);
  // Remembers where the count goes; the zero written here is a placeholder until bytes() is
  // called.
  countAt_ = bytes_.size();
  Word(0);
  for (short v : {x, y, cx, cy}) Word(WORD(v));
  Word(0);  // no menu
  Word(0);  // the dialog class
  Text(title);
  if (pointSize) {
    Word(pointSize);
    Text(face ? face : "");
  }
}

void DlgTemplateWriter::Item(DWORD style, short x, short y, short cx, short cy, WORD id, WORD classOrdinal,
                             const char* text, DWORD exStyle) {
  // Padding goes before an item, not after it, matching the Align4 at the start of ReadItem.
  Align();
  Dword(style);
  Dword(exStyle);
  for (short v : {x, y, cx, cy}) Word(WORD(v));
  Word(id);
  // Marks the class as an ordinal rather than a text.
  Word(0xFFFF);
  Word(classOrdinal);
  Text(text);
  Word(0);  // no creation data
  ++count_;
}

// Writes the current count into the header before handing out the data, so call it again after
// adding items: an earlier result doesn't count them.
const BYTE* DlgTemplateWriter::bytes() {
  if (bytes_.size() >= countAt_ + 2) {
    bytes_[countAt_] = BYTE(count_ & 0xFF);
    bytes_[countAt_ + 1] = BYTE(count_ >> 8);
  }
  return bytes_.data();
}
