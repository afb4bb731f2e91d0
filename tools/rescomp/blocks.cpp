// Block sources: dialogs, menus, accelerator tables and data resources,
// each a block of lines from a header line (`dialog 100`) to `end`, compiled
// to the platform's binary layouts (docs/resources.md).
#include <map>
#include <memory>
#include <set>
#include <sstream>

#include "tools/rescomp/compiler.h"
#include "tools/rescomp/lexer.h"
#include "tools/rescomp/symbols.h"

namespace rescomp {
namespace {

// Window styles every dialog item gets unless its style clears them.
constexpr uint32_t kItemDefaultStyle = 0x40000000u | 0x10000000u;  // WS_CHILD | WS_VISIBLE
// DS_SETFONT: says that a point size and a face name follow the caption in the template.
// DialogBlock::Finish() sets or clears it from the presence of a font line, whatever the style
// line says.
constexpr uint32_t kDsSetFont = 0x40;

// Menu item flags of the template.
constexpr uint16_t kMfGrayed = 0x1, kMfDisabled = 0x2, kMfChecked = 0x8, kMfPopup = 0x10,
                   kMfMenuBarBreak = 0x20, kMfMenuBreak = 0x40, kMfEnd = 0x80, kMfSeparator = 0x800,
                   kMfHelp = 0x4000;

// Accelerator flags.
constexpr uint16_t kFVirtKey = 0x1, kFNoInvert = 0x2, kFShift = 0x4, kFControl = 0x8, kFAlt = 0x10,
                   kAccelLast = 0x80;

using Tokens = std::vector<Token>;

// A fault found while reading one line.
struct Fault {
  // Holds neither path nor line number; AddBlocks() catches the fault and adds both. Open()
  // catches those of a header line itself and hands the message back as text.
  std::string message;
};

// An index past the end gives false, so callers can look for an optional token without checking
// the length first.
bool IsWord(const Tokens& t, size_t i, const char* w) {
  return i < t.size() && t[i].kind == Token::Word && t[i].word == w;
}
bool IsMark(const Tokens& t, size_t i, char m) {
  return i < t.size() && t[i].kind == Token::Mark && t[i].word[0] == m;
}

std::string Describe(const Tokens& t, size_t i) {
  return i < t.size() ? "'" + t[i].spelling + "'" : "the end of the line";
}

// A number within [lo, hi]; `what` names it in the message.
int64_t NumberAt(const Tokens& t, size_t* i, int64_t lo, int64_t hi, const std::string& what) {
  // The index moves past the number after both checks have passed. The 64-bit range lets callers
  // accept negative values as well as the full unsigned 32-bit range, then narrow the result
  // themselves.
  if (*i >= t.size() || t[*i].kind != Token::Number)
    throw Fault{"expected " + what + ", found " + Describe(t, *i)};
  int64_t v = t[*i].number;
  if (v < lo || v > hi)
    throw Fault{what + " " + t[*i].spelling + " is out of range (" + std::to_string(lo) + " to " +
                std::to_string(hi) + ")"};
  ++*i;
  return v;
}

std::vector<uint8_t> TextAt(const Tokens& t, size_t* i, const std::string& what) {
  if (*i >= t.size() || t[*i].kind != Token::Text)
    throw Fault{"expected " + what + " (a quoted text), found " + Describe(t, *i)};
  return t[(*i)++].bytes;
}

// Called after the last expected token of a line, so that surplus tokens are reported instead of
// being dropped silently.
void ExpectEnd(const Tokens& t, size_t i) {
  if (i < t.size()) throw Fault{"unexpected " + Describe(t, i)};
}

// A name or an ordinal where the layout allows either: a quoted text, or
// '@' and a number (stored as 0xFFFF and the number).
struct NameOrOrdinal {
  bool ordinal = false;
  uint16_t number = 0;
  std::vector<uint8_t> text;
};

// Reads `@101` as the ordinal 101 and `"MAIN"` as a text. Without the mark a bare number is a
// fault, because TextAt() insists on a quoted text. An empty text is accepted here; callers that
// need a real name check for it.
NameOrOrdinal NameAt(const Tokens& t, size_t* i, const std::string& what) {
  NameOrOrdinal n;
  if (IsMark(t, *i, '@')) {
    ++*i;
    n.ordinal = true;
    n.number = (uint16_t)NumberAt(t, i, 0, 0xFFFF, what + " number");
    return n;
  }
  n.text = TextAt(t, i, what);
  return n;
}

// Writes a name or ordinal field; an empty text is the single zero word
// that means "none".
void PutName(std::vector<uint8_t>* out, const NameOrOrdinal& n) {
  if (n.ordinal) {
    // The 0xFFFF word tells a reader of the template that an ordinal follows instead of
    // characters, so the ordinal 0x80 becomes the two words 0xFFFF, 0x0080.
    PutWord(out, 0xFFFF);
    PutWord(out, n.number);
  } else {
    PutWide(out, n.text);
  }
}

// A style expression: names and numbers joined by '|', a '~' before one
// clears its bits from the defaults and the rest.  Stops before any word in
// `stops`.
struct Style {
  uint32_t set = 0, clear = 0;
  // Clearing comes last, so a cleared bit stays off wherever it stood in the expression. With the
  // item defaults 0x50000000, `1 | ~0x10000000` gives set 1 and clear 0x10000000, hence
  // 0x40000001: a child window that starts hidden.
  uint32_t Apply(uint32_t defaults) const { return (defaults | set) & ~clear; }
};

// Needs at least one term and leaves the index on the first token after the expression. The bits
// are kept apart as set and clear because the defaults are known to the caller, which merges them
// through Apply().
Style StyleAt(const Tokens& t, size_t* i, std::initializer_list<const char*> stops) {
  Style s;
  while (true) {
    bool negate = false;
    // The '~' covers the one term after it, so `~1 | 2` clears bit 0 and sets bit 1.
    if (IsMark(t, *i, '~')) {
      negate = true;
      ++*i;
    }
    uint32_t v = 0;
    if (*i < t.size() && t[*i].kind == Token::Word) {
      if (!StyleValue(t[*i].word, &v)) throw Fault{"unknown style name " + t[*i].word};
      ++*i;
    } else {
      v = (uint32_t)NumberAt(t, i, 0, 0xFFFFFFFFll, "a style name or number");
    }
    (negate ? s.clear : s.set) |= v;
    if (!IsMark(t, *i, '|')) break;
    ++*i;
  }
  // Stop words are looked for where a '|' could have stood. With an empty list the expression has
  // to fill the rest of the line, as it does for the style lines of the dialog itself.
  if (*i < t.size()) {
    bool stop = false;
    for (const char* w : stops)
      if (IsWord(t, *i, w)) stop = true;
    if (!stop) throw Fault{"expected '|' or the end of the style, found " + Describe(t, *i)};
  }
  return s;
}

// One block being read.  Line() takes each line after the header and
// returns true when the line closed the block.
class Block {
 public:
  virtual ~Block() = default;
  // Expects at least one token, since implementations read t[0] unchecked; AddBlocks() skips empty
  // lines for this. After a true result the block takes no more lines. A thrown Fault leaves it
  // open, so the lines that follow are still checked.
  virtual bool Line(const Tokens& t, int line) = 0;
  // The block's bytes once it is closed; a Fault for what only the whole
  // block shows.
  virtual std::vector<uint8_t> Finish() = 0;
  // Filled in by Open(). Type 0 marks a block whose header was faulty: its lines are still read,
  // but it is not compiled.
  uint16_t type = 0;
  uint16_t id = 0;
};

// ---------------------------------------------------------------------------
// Dialogs

class DialogBlock : public Block {
 public:
  bool Line(const Tokens& t, int line) override {
    size_t i = 1;
    const std::string& key = t[0].kind == Token::Word ? t[0].word : std::string();
    if (key == "end") return true;
    if (key == "item") {
      items_.push_back(ItemAt(t));
      return false;
    }
    if (key != "at" && key != "style" && key != "exstyle" && key != "caption" && key != "font" && key != "menu" &&
        key != "class")
      throw Fault{"expected at, style, exstyle, caption, font, menu, class, item or end, found " + Describe(t, 0)};
    // The key is recorded before its values are read, so a line with bad values still counts as
    // given and a second one is reported as a repeat. Finish() also uses this set to tell whether
    // `at` and `font` appeared.
    if (!seen_.insert(key).second) throw Fault{key + " given twice"};
    if (!items_.empty()) throw Fault{key + " must come before the items"};
    if (key == "at") {
      for (int16_t& v : rect_) v = (int16_t)NumberAt(t, &i, -32768, 32767, "a coordinate");
    } else if (key == "style") {
      // A dialog has no default styles, so Apply() starts from 0 and a '~' matters just for bits
      // that other terms of the same line set: `3 | ~1` gives 2.
      style_ = StyleAt(t, &i, {}).Apply(0);
    } else if (key == "exstyle") {
      exStyle_ = StyleAt(t, &i, {}).Apply(0);
    } else if (key == "caption") {
      caption_ = TextAt(t, &i, "the caption");
    } else if (key == "font") {
      points_ = (uint16_t)NumberAt(t, &i, 1, 0xFFFF, "a point size");
      face_ = TextAt(t, &i, "the face name");
      if (face_.empty()) throw Fault{"the face name is empty"};
    } else if (key == "menu") {
      menu_ = NameAt(t, &i, "the menu");
    } else if (key == "class") {
      class_ = NameAt(t, &i, "the class");
    }
    ExpectEnd(t, i);
    return false;
  }

  std::vector<uint8_t> Finish() override {
    // Position and size have no sensible default, so `at` is the one line a dialog must have. A
    // dialog without items is accepted and gets an item count of 0.
    if (!seen_.count("at")) throw Fault{"dialog " + std::to_string(id) + " has no 'at' line"};
    // The count is stored in one 16-bit word of the header, so a larger list would be cut to its
    // low bits.
    if (items_.size() > 0xFFFF) throw Fault{"more than 65535 items"};
    std::vector<uint8_t> out;
    uint32_t style = style_;
    if (seen_.count("font")) style |= kDsSetFont;
    else style &= ~kDsSetFont;
    // The order of the writes is the layout of the template: style, extended style, item count,
    // four coordinates, then menu, class and caption, whose lengths vary. A field cannot be moved
    // or left out, because readers find the later ones by walking over the earlier ones.
    PutDword(&out, style);
    PutDword(&out, exStyle_);
    PutWord(&out, (uint32_t)items_.size());
    for (int16_t v : rect_) PutWord(&out, (uint16_t)v);
    PutName(&out, menu_);
    PutName(&out, class_);
    PutWide(&out, caption_);
    // Must agree with the DS_SETFONT bit written above. If the two differed, a reader would take
    // the font fields for the first item, or the first item for a font.
    if (seen_.count("font")) {
      PutWord(&out, points_);
      PutWide(&out, face_);
    }
    for (const Item& item : items_) {
      // Items start on a 4-byte boundary, and the names and data before them can end anywhere. The
      // padding goes in front of an item, so none follows the last one.
      AlignTo4(&out);
      PutDword(&out, item.style);
      PutDword(&out, item.exStyle);
      for (int16_t v : item.rect) PutWord(&out, (uint16_t)v);
      PutWord(&out, item.id);
      PutName(&out, item.cls);
      PutName(&out, item.text);
      // The creation data's size word counts itself, as the template's
      // documentation has it; 0 means none.
      PutWord(&out, item.data.empty() ? 0 : (uint32_t)item.data.size() + 2);
      out.insert(out.end(), item.data.begin(), item.data.end());
    }
    return out;
  }

 private:
  struct Item {
    uint32_t style = 0, exStyle = 0;
    int16_t rect[4] = {0, 0, 0, 0};
    uint16_t id = 0;
    NameOrOrdinal cls, text;
    std::vector<uint8_t> data;
  };

  // item <class> <id> <text> <x> <y> <cx> <cy> [style ...] [exstyle ...] [data <byte>...]
  static Item ItemAt(const Tokens& t) {
    // These predefined window classes have fixed ordinals in dialog templates, which saves storing
    // their names. They are written as bare words; a class outside the list needs a quoted name,
    // or '@' and its number.
    static const struct {
      const char* name;
      uint16_t ordinal;
    } kClasses[] = {{"Button", 0x80}, {"Edit", 0x81},      {"Static", 0x82},
                    {"ListBox", 0x83}, {"ScrollBar", 0x84}, {"ComboBox", 0x85}};
    Item item;
    size_t i = 1;
    if (i < t.size() && t[i].kind == Token::Word) {
      bool found = false;
      for (const auto& c : kClasses)
        if (t[i].word == c.name) {
          item.cls.ordinal = true;
          item.cls.number = c.ordinal;
          found = true;
        }
      if (!found)
        throw Fault{"unknown class " + t[i].word +
                    " (Button, Edit, Static, ListBox, ScrollBar, ComboBox, or a quoted class name)"};
      ++i;
    } else {
      item.cls = NameAt(t, &i, "the item's class");
      if (!item.cls.ordinal && item.cls.text.empty()) throw Fault{"the class name is empty"};
    }
    // -1 is the usual id of controls nobody asks for.
    int64_t id = NumberAt(t, &i, -1, 0xFFFF, "the item id");
    // -1 is stored as 0xFFFF, the same value that an explicit 65535 gives, so the two spellings
    // are equal in the output.
    item.id = (uint16_t)(id < 0 ? 0xFFFF : id);
    item.text = NameAt(t, &i, "the item's text");
    for (int16_t& v : item.rect) v = (int16_t)NumberAt(t, &i, -32768, 32767, "a coordinate");
    Style style;
    bool seenStyle = false, seenEx = false, seenData = false;
    // The three optional parts may come in any order, once each. A repeated one fails the tests on
    // the seen flags and ends in the fault at the bottom of the chain.
    while (i < t.size()) {
      if (IsWord(t, i, "style") && !seenStyle) {
        ++i;
        // The stop words are the other two parts, so that `style 1 data 5` ends the expression at
        // `data` instead of reporting a missing '|'.
        style = StyleAt(t, &i, {"exstyle", "data"});
        seenStyle = true;
      } else if (IsWord(t, i, "exstyle") && !seenEx) {
        ++i;
        item.exStyle = StyleAt(t, &i, {"style", "data"}).Apply(0);
        seenEx = true;
      } else if (IsWord(t, i, "data") && !seenData) {
        ++i;
        seenData = true;
        while (i < t.size() && t[i].kind == Token::Number)
          item.data.push_back((uint8_t)NumberAt(t, &i, 0, 255, "a data byte"));
        if (item.data.empty()) throw Fault{"data needs at least one byte"};
        // The size word written by Finish() is the byte count plus 2, so 65533 bytes give 65535,
        // the largest value the word can hold.
        if (item.data.size() > 0xFFFD) throw Fault{"more than 65533 data bytes"};
      } else {
        throw Fault{"expected style, exstyle or data (each once), found " + Describe(t, i)};
      }
    }
    // Applied after the loop so that an item without a style part still gets the defaults. The
    // extended style has none and was applied to 0 where it was read.
    item.style = style.Apply(kItemDefaultStyle);
    return item;
  }

  std::set<std::string> seen_;
  int16_t rect_[4] = {0, 0, 0, 0};
  uint32_t style_ = 0, exStyle_ = 0;
  std::vector<uint8_t> caption_, face_;
  uint16_t points_ = 0;
  NameOrOrdinal menu_, class_;
  std::vector<Item> items_;
};

// ---------------------------------------------------------------------------
// Menus

class MenuBlock : public Block {
 public:
  // The stack starts with the address of a member of this object, so a MenuBlock must not be
  // copied or moved once built. Open() creates it on the heap and passes on just the pointer.
  MenuBlock() { stack_.push_back(&root_); }

  bool Line(const Tokens& t, int line) override {
    size_t i = 1;
    const std::string& key = t[0].kind == Token::Word ? t[0].word : std::string();
    if (key == "end") {
      Node* closing = stack_.back();
      // Popped before the check for an empty popup, so that when the fault is thrown the popup is
      // already closed and later lines go to the right list.
      stack_.pop_back();
      if (stack_.empty()) return true;  // an empty menu is refused by Finish()
      if (closing->children.empty())
        throw Fault{"the popup of line " + std::to_string(closing->line) + " has no items"};
      return false;
    }
    Node node;
    node.line = line;
    if (key == "popup") {
      node.kind = Node::Popup;
      node.text = TextAt(t, &i, "the popup's text");
      node.flags = FlagsAt(t, &i);
    } else if (key == "item") {
      node.kind = Node::Item;
      node.text = TextAt(t, &i, "the item's text");
      node.id = (uint16_t)NumberAt(t, &i, 0, 0xFFFF, "the command id");
      node.flags = FlagsAt(t, &i);
    } else if (key == "separator") {
      node.kind = Node::Separator;
      ExpectEnd(t, i);
    } else {
      throw Fault{"expected popup, item, separator or end, found " + Describe(t, 0)};
    }
    // The node is moved into the list first, and the address pushed below is that of the stored
    // element; the local `node` is gone when the call returns. From then on new nodes go into that
    // popup until its own `end`.
    stack_.back()->children.push_back(std::move(node));
    if (key == "popup") stack_.push_back(&stack_.back()->children.back());
    return false;
  }

  std::vector<uint8_t> Finish() override {
    if (root_.children.empty()) throw Fault{"menu " + std::to_string(id) + " has no items"};
    std::vector<uint8_t> out;
    // Both words are 0 for the standard menu template, whose items follow the header directly.
    PutWord(&out, 0);  // version
    PutWord(&out, 0);  // offset of the items after the header
    Put(&out, root_);
    return out;
  }

 private:
  struct Node {
    enum Kind { Root, Popup, Item, Separator } kind = Root;
    uint16_t flags = 0;
    uint16_t id = 0;
    int line = 0;
    std::vector<uint8_t> text;
    std::vector<Node> children;
  };

  static uint16_t FlagsAt(const Tokens& t, size_t* i) {
    static const struct {
      const char* name;
      uint16_t flag;
    } kFlags[] = {{"grayed", kMfGrayed},         {"disabled", kMfDisabled},   {"checked", kMfChecked},
                  {"menubreak", kMfMenuBreak}, {"menubarbreak", kMfMenuBarBreak}, {"help", kMfHelp}};
    uint16_t flags = 0;
    // Runs to the end of the line, so the callers need no ExpectEnd() after it. The flags in the
    // table are single bits, which lets `flags & f` detect a repeat.
    for (; *i < t.size(); ++*i) {
      uint16_t f = 0;
      if (t[*i].kind == Token::Word)
        for (const auto& k : kFlags)
          if (t[*i].word == k.name) f = k.flag;
      if (!f)
        throw Fault{"expected grayed, disabled, checked, menubreak, menubarbreak or help, found " +
                    Describe(t, *i)};
      if (flags & f) throw Fault{t[*i].word + " given twice"};
      flags |= f;
    }
    return flags;
  }

  // Writes the tree depth first: a popup's children directly follow its text, before its next
  // sibling. There are no counts or offsets, so a reader relies on kMfEnd on the last entry of a
  // list. A bar with one plain popup of two plain items gets the flags 0x90, then 0 and 0x80.
  static void Put(std::vector<uint8_t>* out, const Node& parent) {
    for (size_t k = 0; k < parent.children.size(); ++k) {
      const Node& n = parent.children[k];
      uint16_t end = k + 1 == parent.children.size() ? kMfEnd : 0;
      if (n.kind == Node::Popup) {
        // A popup has no command id in this layout, unlike an item. Readers tell the two apart by
        // kMfPopup, so writing an id here would shift everything after it.
        PutWord(out, n.flags | kMfPopup | end);
        PutWide(out, n.text);
        Put(out, n);
      } else if (n.kind == Node::Item) {
        PutWord(out, n.flags | end);
        PutWord(out, n.id);
        PutWide(out, n.text);
      } else {
        // A separator is laid out as an item with id 0 and an empty text, the last zero being the
        // text's terminator.
        PutWord(out, kMfSeparator | end);
        PutWord(out, 0);
        PutWord(out, 0);
      }
    }
  }

  Node root_;
  // Nodes are only added to the innermost open list, so the pointers to the
  // open ones stay valid.
  std::vector<Node*> stack_;
};

// ---------------------------------------------------------------------------
// Accelerator tables

class AcceleratorBlock : public Block {
 public:
  // <key> <command> [virtkey] [shift] [ctrl] [alt] [noinvert]
  bool Line(const Tokens& t, int line) override {
    if (IsWord(t, 0, "end")) return true;
    Entry e;
    size_t i = 0;
    bool charKey = false;
    if (t[0].kind == Token::Text) {
      if (t[0].bytes.size() != 1) throw Fault{"a key text must hold one character"};
      // Without `virtkey` the entry matches the character itself, so "a" and "A" are different
      // keys. Key names and numbers get kFVirtKey by themselves.
      e.key = t[0].bytes[0];
      charKey = true;
      ++i;
    } else if (t[0].kind == Token::Word) {
      uint32_t v = 0;
      if (!VirtualKeyValue(t[0].word, &v)) throw Fault{"unknown key name " + t[0].word};
      e.key = (uint16_t)v;
      e.flags |= kFVirtKey;
      ++i;
    } else if (t[0].kind == Token::Number) {
      e.key = (uint16_t)NumberAt(t, &i, 1, 255, "a virtual-key code");
      e.flags |= kFVirtKey;
    } else {
      throw Fault{"expected a key (a quoted character, a VK_ name or a number), found " + Describe(t, 0)};
    }
    e.cmd = (uint16_t)NumberAt(t, &i, 0, 0xFFFF, "the command id");
    static const struct {
      const char* name;
      uint16_t flag;
    } kFlags[] = {{"virtkey", kFVirtKey}, {"shift", kFShift}, {"ctrl", kFControl}, {"alt", kFAlt},
                  {"noinvert", kFNoInvert}};
    // Collected apart from e.flags, so that a redundant `virtkey` after a VK_ name is accepted
    // while the same word given twice is not.
    uint16_t given = 0;
    for (; i < t.size(); ++i) {
      uint16_t f = 0;
      if (t[i].kind == Token::Word)
        for (const auto& k : kFlags)
          if (t[i].word == k.name) f = k.flag;
      if (!f) throw Fault{"expected virtkey, shift, ctrl, alt or noinvert, found " + Describe(t, i)};
      if (given & f) throw Fault{t[i].word + " given twice"};
      given |= f;
    }
    e.flags |= given;
    // Virtual-key codes equal character codes for capitals and digits alone. A small "a" is 0x61,
    // which as a virtual key means 1 on the numeric keypad, so it is refused instead of binding
    // the wrong key.
    if (charKey && (e.flags & kFVirtKey)) {
      // A letter's or digit's virtual key is its capital's code.
      bool ok = (e.key >= 'A' && e.key <= 'Z') || (e.key >= '0' && e.key <= '9');
      if (!ok) throw Fault{"a virtual key written as a character must be a capital letter or a digit"};
    }
    if (!(e.flags & kFVirtKey) && (e.flags & (kFShift | kFControl)))
      throw Fault{"shift and ctrl need a virtual key (add virtkey)"};
    // The key code fills the low 16 bits and the modifiers the bits above: "A" with virtkey and
    // ctrl gives 0x00090041. kFNoInvert is left out because it does not change which keystroke
    // matches, so two entries that differ in it alone still collide.
    uint32_t key = (uint32_t)e.key | (uint32_t)(e.flags & (kFVirtKey | kFShift | kFControl | kFAlt)) << 16;
    auto used = keys_.emplace(key, line);
    if (!used.second) throw Fault{"this key is already used at line " + std::to_string(used.first->second)};
    entries_.push_back(e);
    return false;
  }

  std::vector<uint8_t> Finish() override {
    if (entries_.empty()) throw Fault{"accelerator table " + std::to_string(id) + " has no keys"};
    std::vector<uint8_t> out;
    for (size_t k = 0; k < entries_.size(); ++k) {
      const Entry& e = entries_[k];
      // The table stores no count; the flag on the last entry is what ends it. An entry takes four
      // words, the fourth being padding.
      PutWord(&out, e.flags | (k + 1 == entries_.size() ? kAccelLast : 0));
      PutWord(&out, e.key);
      PutWord(&out, e.cmd);
      PutWord(&out, 0);
    }
    return out;
  }

 private:
  struct Entry {
    uint16_t flags = 0, key = 0, cmd = 0;
  };
  std::vector<Entry> entries_;
  std::map<uint32_t, int> keys_;
};

// ---------------------------------------------------------------------------
// Data: raw data and numbered types, written as listed

class DataBlock : public Block {
 public:
  bool Line(const Tokens& t, int line) override {
    size_t i = 1;
    if (IsWord(t, 0, "end")) return true;
    std::vector<uint8_t> bytes;
    if (IsWord(t, 0, "bytes") || IsWord(t, 0, "words") || IsWord(t, 0, "dwords")) {
      int size = t[0].word == "bytes" ? 1 : t[0].word == "words" ? 2 : 4;
      // The ranges join the signed and unsigned ones of the size, so -1 and 255 are both valid for
      // a byte and both store 0xFF. The cast to uint32_t keeps the two's complement bits, and the
      // narrower writes take the low part.
      int64_t lo = size == 1 ? -128 : size == 2 ? -32768 : -2147483648ll;
      int64_t hi = size == 1 ? 255 : size == 2 ? 65535 : 4294967295ll;
      if (i >= t.size()) throw Fault{t[0].word + " needs at least one number"};
      while (i < t.size()) {
        uint32_t v = (uint32_t)NumberAt(t, &i, lo, hi, "a number");
        if (size == 1) bytes.push_back((uint8_t)v);
        else if (size == 2) PutWord(&bytes, v & 0xFFFF);
        else PutDword(&bytes, v);
      }
    } else if (IsWord(t, 0, "text")) {
      bytes = TextAt(t, &i, "the text");
      ExpectEnd(t, i);
    } else {
      throw Fault{"expected bytes, words, dwords, text or end, found " + Describe(t, 0)};
    }
    // A line's bytes are appended after the whole line has been read, in source order and without
    // padding between lines, so `bytes 1` followed by `dwords 2` leaves the dword at offset 1.
    data_.insert(data_.end(), bytes.begin(), bytes.end());
    return false;
  }
  std::vector<uint8_t> Finish() override { return data_; }

 private:
  std::vector<uint8_t> data_;
};

// A help-id table: one `<control id> <help context>` pair a line; the
// closing pair of zeros is added.
class HelpTableBlock : public Block {
 public:
  bool Line(const Tokens& t, int line) override {
    size_t i = 0;
    if (IsWord(t, 0, "end")) return true;
    int64_t control = NumberAt(t, &i, -1, 4294967295ll, "a control id");
    int64_t context = NumberAt(t, &i, -2147483648ll, 4294967295ll, "a help context");
    ExpectEnd(t, i);
    // Readers stop at the first control id of 0, so such a pair would hide the ones after it. A
    // context of 0 is accepted. The id -1 is stored as 0xFFFFFFFF.
    if (control == 0) throw Fault{"control id 0 would end the table"};
    PutDword(&data_, (uint32_t)control);
    PutDword(&data_, (uint32_t)context);
    return false;
  }
  std::vector<uint8_t> Finish() override {
    std::vector<uint8_t> out = data_;
    PutDword(&out, 0);
    PutDword(&out, 0);
    return out;
  }

 private:
  std::vector<uint8_t> data_;
};

// Types with a source kind of their own, which a `resource` header may not use. Raw data and help
// tables are not in the list, so a `resource` block with one of those types is accepted and shares
// its numbers with the `rcdata` or `helptable` blocks.
bool IsBuiltType(int64_t type) {
  return type == kTypeCursor || type == kTypeBitmap || type == kTypeIcon || type == kTypeMenu ||
         type == kTypeDialog || type == kTypeString || type == kTypeAccelerator || type == kTypeGroupCursor ||
         type == kTypeGroupIcon;
}

// The block a header line opens, for the kind of source; null when the
// line is no header of that kind (the fault in *why).
std::unique_ptr<Block> Open(BlockKind kind, const Tokens& t, std::string* why) {
  const std::string& key = t[0].kind == Token::Word ? t[0].word : std::string();
  std::unique_ptr<Block> b;
  uint16_t type = 0;
  size_t i = 1;
  switch (kind) {
    case BlockKind::Dialogs:
      if (key == "dialog") b = std::make_unique<DialogBlock>(), type = kTypeDialog;
      else *why = "expected 'dialog <number>'";
      break;
    case BlockKind::Menus:
      if (key == "menu") b = std::make_unique<MenuBlock>(), type = kTypeMenu;
      else *why = "expected 'menu <number>'";
      break;
    case BlockKind::Accelerators:
      if (key == "accelerators") b = std::make_unique<AcceleratorBlock>(), type = kTypeAccelerator;
      else *why = "expected 'accelerators <number>'";
      break;
    case BlockKind::Data:
      if (key == "rcdata") b = std::make_unique<DataBlock>(), type = kTypeRawData;
      else if (key == "helptable") b = std::make_unique<HelpTableBlock>(), type = kTypeHelpTable;
      else if (key == "resource") b = std::make_unique<DataBlock>();
      else *why = "expected 'rcdata <number>', 'helptable <number>' or 'resource <type> <number>'";
      break;
  }
  // A first word that does not fit the kind gives no block, so AddBlocks() tries the next line as
  // a header again.
  if (!b) {
    if (key == "end") *why = "'end' without a block";
    return nullptr;
  }
  // From here on the block is opened even when its header is faulty, so
  // that its lines are read as its own.
  try {
    if (key == "resource") {
      int64_t v = NumberAt(t, &i, 1, 0xFFFF, "the resource type");
      if (IsBuiltType(v))
        throw Fault{"type " + std::to_string(v) + " has a kind of its own (texts, dialogs, menus, ...)"};
      type = (uint16_t)v;
    }
    // Number 0 cannot be asked for: MAKEINTRESOURCE(0) is a null name.
    b->id = (uint16_t)NumberAt(t, &i, 1, 0xFFFF, "the resource number");
    ExpectEnd(t, i);
  } catch (const Fault& f) {
    *why = f.message;
    // The block is returned along with a message in *why. AddBlocks() reads the type 0 as failed,
    // and no valid `resource` header can produce it, since its type starts at 1.
    b->type = 0;
    return b;
  }
  b->type = type;
  return b;
}

}  // namespace

// Reads a source line by line with at most one block open. Faults are recorded and reading goes
// on, so one run can report several. A block reaches Add() when it has been closed and none of its
// lines failed.
void Compiler::AddBlocks(BlockKind kind, const std::string& path, const std::string& content) {
  std::istringstream in(content);
  std::string text;
  int number = 0;
  std::unique_ptr<Block> block;
  int blockLine = 0;
  bool blockFailed = false;
  while (std::getline(in, text)) {
    ++number;
    // The content may have Windows line ends, and getline() removes just the '\n'.
    if (!text.empty() && text.back() == '\r') text.pop_back();
    Tokens t;
    std::string fault = Tokenize(text, &t);
    if (!fault.empty()) {
      Error(path, number, fault);
      blockFailed = true;
      continue;
    }
    if (t.empty()) continue;
    if (t[0].kind == Token::Word && t[0].word == "end" && t.size() > 1) {
      // Still an end, so that the nesting stays right.
      Error(path, number, "unexpected " + Describe(t, 1) + " after end");
      blockFailed = true;
      t.resize(1);
    }
    if (!block) {
      std::string why;
      block = Open(kind, t, &why);
      if (!why.empty()) Error(path, number, why);
      blockLine = number;
      // Set anew for each header, so a fault on a line between two blocks does not keep the next
      // block from being compiled.
      blockFailed = block && block->type == 0;
      continue;
    }
    try {
      if (!block->Line(t, number)) continue;
    } catch (const Fault& f) {
      Error(path, number, f.message);
      blockFailed = true;
      continue;
    }
    // The block is closed.
    if (!blockFailed) {
      try {
        std::vector<uint8_t> bytes = block->Finish();
        // The header's line is passed on, so a later duplicate is reported against the place where
        // the block starts.
        Add(block->type, block->id, std::move(bytes), path, blockLine);
      } catch (const Fault& f) {
        Error(path, blockLine, f.message);
      }
    }
    block.reset();
  }
  if (block) Error(path, blockLine, "block has no 'end'");
}

}  // namespace rescomp
