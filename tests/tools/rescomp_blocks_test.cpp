// The compiler's dialog, menu, accelerator and data sources, checked byte
// by byte against the platform's binary layouts that the run-time parsers
// read.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "platform/gdi/fontface.h"
#include "platform/resource/resformat.h"
#include "tools/rescomp/compiler.h"
#include "tools/rescomp/lexer.h"

namespace {

using Key = std::pair<int, int>;  // type, id
using Image = std::map<Key, std::vector<uint8_t>>;

// Builds the compiler's output and reads it back through the run-time parser, so a test sees what
// a program would find. The checks are EXPECT and not ASSERT because ASSERT cannot be used in a
// function that returns a value.
Image Resources(rescomp::Compiler& c) {
  std::vector<uint8_t> image;
  EXPECT_TRUE(c.Build(&image));
  std::vector<resfile::Entry> entries;
  std::string why;
  EXPECT_TRUE(resfile::Parse(image.data(), image.size(), &entries, &why)) << why;
  Image out;
  for (const resfile::Entry& e : entries)
    out[{e.type, e.id}] = std::vector<uint8_t>(image.begin() + e.offset, image.begin() + e.offset + e.size);
  return out;
}

// For sources that must compile without a fault. On a failure the first error is shown and the map
// is empty, so the caller's lookups then find nothing to compare.
Image Compile(rescomp::BlockKind kind, const std::string& source) {
  rescomp::Compiler c;
  c.AddBlocks(kind, "src.txt", source);
  EXPECT_FALSE(c.Failed()) << c.Errors()[0];
  if (c.Failed()) return Image();
  return Resources(c);
}

// Reads a resource field by field, failing the test on a read past its end.
struct Reader {
  // A reference, so the resource has to outlive the reader; the tests bind it to an entry of a map
  // they keep.
  const std::vector<uint8_t>& b;
  size_t at = 0;
  // Low byte first. Past the end it returns 0 without moving on, which also stops Wide() on a text
  // that lacks its closing zero.
  uint32_t Word() {
    EXPECT_LE(at + 2, b.size());
    if (at + 2 > b.size()) return 0;
    uint32_t v = b[at] | b[at + 1] << 8;
    at += 2;
    return v;
  }
  uint32_t Dword() {
    // The low word is read in a statement of its own because the operands of | may be evaluated in
    // either order, and both calls move the position.
    uint32_t lo = Word();
    return lo | Word() << 16;
  }
  // The cast brings the sign back: 0xFFEC reads as -20.
  int Short() { return (int16_t)Word(); }
  // A 16-bit string up to its zero, as 16-bit values.
  std::u16string Wide() {
    std::u16string s;
    while (uint32_t c = Word()) s.push_back((char16_t)c);
    return s;
  }
  // A name-or-ordinal field: "#n" for 0xFFFF n, else the string.
  std::u16string Name() {
    // The bytes FF FF 80 00 give "#128". An absent name is a single zero word, which falls through
    // to Wide() and comes back as an empty string.
    if (at + 2 <= b.size() && b[at] == 0xFF && b[at + 1] == 0xFF) {
      at += 2;
      std::string n = "#" + std::to_string(Word());
      return std::u16string(n.begin(), n.end());
    }
    return Wide();
  }
  bool AtEnd() const { return at == b.size(); }
};

// Widens byte by byte without a code page, so it is meant for plain ASCII expectations.
std::u16string U(const char* s) { return std::u16string(s, s + std::char_traits<char>::length(s)); }

TEST(ResourceCompilerDialogs, WritesTheTemplateFieldByField) {
  // Captions and texts of odd and even lengths, so that some items need
  // padding before them and some do not.
  const std::string source =
      "# a dialog with every predefined class\n"
      "dialog 12307\n"
      "  at 10 -20 220 140\n"
      "  style WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME   # comment\n"
      "  exstyle WS_EX_CONTEXTHELP\n"
      "  caption \"Imp\"\n"
      "  font 8 \"Sans\"\n"
      "  menu @300\n"
      "  class \"Cls\"\n"
      "  item Button 1 \"OK\" 5 6 50 14 style BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP\n"
      "  item Edit 1152 \"\" 1 2 3 4 style ES_AUTOHSCROLL | WS_BORDER exstyle WS_EX_CLIENTEDGE\n"
      "  item Static -1 @5 7 8 21 20 style SS_ICON | ~WS_VISIBLE\n"
      "  item ListBox 1120 \"ab\" 0 0 10 10 style LBS_SORT | LBS_NOTIFY | WS_VSCROLL\n"
      "  item ScrollBar 9 \"\" 0 0 10 10 style SBS_VERT\n"
      "  item ComboBox 1136 \"\" 0 0 10 60 style CBS_DROPDOWNLIST | CBS_SORT\n"
      "  item \"SysTabControl32\" 1001 \"Tabs\" 2 3 100 80 data 1 2 3\n"
      "  item @0x86 77 \"x\" 0 0 1 1 style 0x1234\n"
      "end\n";
  Image res = Compile(rescomp::BlockKind::Dialogs, source);
  // Stops here if the dialog is missing, since the [] below would quietly add an empty resource.
  // Type 5 is the platform's number for dialogs.
  ASSERT_EQ(res.count({5, 12307}), 1u);
  const std::vector<uint8_t>& b = res[{5, 12307}];
  // One reader goes through the template from start to end, so each check depends on the ones
  // before it having consumed exactly their own fields.
  Reader r{b};
  // WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, DS_SETFONT added for the font.
  EXPECT_EQ(r.Dword(), 0x80000000u | 0x00C00000u | 0x00080000u | 0x80u | 0x40u);
  EXPECT_EQ(r.Dword(), 0x400u);  // WS_EX_CONTEXTHELP
  EXPECT_EQ(r.Word(), 8u);       // items
  // The position and size are signed words; the negative y shows that the sign survives.
  EXPECT_EQ(r.Short(), 10);
  EXPECT_EQ(r.Short(), -20);
  EXPECT_EQ(r.Short(), 220);
  EXPECT_EQ(r.Short(), 140);
  // The template has a fixed order of menu, class, caption and font, whatever the order of the
  // source lines, which here give the caption and font first.
  EXPECT_EQ(r.Name(), U("#300"));
  EXPECT_EQ(r.Name(), U("Cls"));
  EXPECT_EQ(r.Wide(), U("Imp"));
  EXPECT_EQ(r.Word(), 8u);
  EXPECT_EQ(r.Wide(), U("Sans"));

  // One item as the template stores it: the numbers in front, then class and text as Name()
  // renders them, then the creation data without its size word.
  struct Want {
    uint32_t style, exStyle;
    int x, y, cx, cy;
    uint32_t id;
    const char* cls;
    const char* text;
    std::vector<uint8_t> data;
  };
  // WS_CHILD and WS_VISIBLE, which the compiler adds to an item without being asked. The Static
  // item takes the second off again with ~WS_VISIBLE and keeps 0x40000000.
  const uint32_t kChildVisible = 0x50000000u;
  // The predefined classes are stored as ordinals 128 to 133, and @0x86 becomes 134 in the same
  // way, while SysTabControl32 keeps its name. The id -1 is stored as 0xFFFF, and the text @5 as
  // the ordinal 5.
  const Want want[] = {
      {kChildVisible | 0x1 | 0x10000 | 0x20000, 0, 5, 6, 50, 14, 1, "#128", "OK", {}},
      {kChildVisible | 0x80 | 0x00800000, 0x200, 1, 2, 3, 4, 1152, "#129", "", {}},
      {0x40000000u | 0x3, 0, 7, 8, 21, 20, 0xFFFF, "#130", "#5", {}},
      {kChildVisible | 0x2 | 0x1 | 0x00200000, 0, 0, 0, 10, 10, 1120, "#131", "ab", {}},
      {kChildVisible | 0x1, 0, 0, 0, 10, 10, 9, "#132", "", {}},
      {kChildVisible | 0x3 | 0x100, 0, 0, 0, 10, 60, 1136, "#133", "", {}},
      {kChildVisible, 0, 2, 3, 100, 80, 1001, "SysTabControl32", "Tabs", {1, 2, 3}},
      {kChildVisible | 0x1234, 0, 0, 0, 1, 1, 77, "#134", "x", {}},
  };
  // The header with its font ends at byte 50, so the first item starts at 52. That item ends at 82
  // and the second starts at 84, while the third ends at 140 and the fourth follows without
  // padding.
  for (const Want& w : want) {
    SCOPED_TRACE(w.cls);
    // Every item starts on a 4-byte boundary, the padding zero.
    while (r.at % 4) EXPECT_EQ(b[r.at++], 0);
    EXPECT_EQ(r.Dword(), w.style);
    EXPECT_EQ(r.Dword(), w.exStyle);
    EXPECT_EQ(r.Short(), w.x);
    EXPECT_EQ(r.Short(), w.y);
    EXPECT_EQ(r.Short(), w.cx);
    EXPECT_EQ(r.Short(), w.cy);
    EXPECT_EQ(r.Word(), w.id);
    EXPECT_EQ(r.Name(), U(w.cls));
    EXPECT_EQ(r.Name(), U(w.text));
    // The size word of creation data counts itself.
    EXPECT_EQ(r.Word(), w.data.empty() ? 0u : w.data.size() + 2);
    // The data bytes are read directly, as they need not come in whole words: three bytes leave
    // the position odd, and the padding before the next item evens it out.
    for (uint8_t d : w.data) EXPECT_EQ(b[r.at++], d);
  }
  // The template ends with its last item; no padding or closing mark follows.
  EXPECT_TRUE(r.AtEnd());
}

// The doubled backslashes leave the \x escapes to the resource compiler, so its own decoding is
// tested together with the widening.
TEST(ResourceCompilerDialogs, FontDecidesDsSetFontAndTextsAreWidened) {
  // Without a font line the template has no font fields, so DS_SETFONT is
  // cleared even when written (a reader would take the items for a font).
  Image res = Compile(rescomp::BlockKind::Dialogs,
                      "dialog 1\n  at 0 0 1 1\n  style DS_SETFONT | WS_POPUP\n"
                      "  caption \"\\x80\\xE9\\x9F!\"\nend\n");
  const std::vector<uint8_t>& b = res[{5, 1}];
  Reader r{b};
  // WS_POPUP alone: the DS_SETFONT bit, 0x40, is gone although the source asks for it.
  EXPECT_EQ(r.Dword(), 0x80000000u);
  r.Dword();
  EXPECT_EQ(r.Word(), 0u);
  // Steps over the position and size, which the test above has checked.
  for (int k = 0; k < 4; ++k) r.Short();
  EXPECT_EQ(r.Name(), U(""));  // no menu
  EXPECT_EQ(r.Name(), U(""));  // the default class
  // The Western code page's 0x80 and 0x9F are not their own values.
  EXPECT_EQ(r.Wide(), (std::u16string{0x20AC, 0x00E9, 0x0178, '!'}));
  // Font fields written in spite of the cleared style bit would be left over here.
  EXPECT_TRUE(r.AtEnd());
}

// The compiler widens texts with the same code page the GDI draws them in,
// so a text read back from a template and drawn shows what was written.
TEST(ResourceCompilerDialogs, WidensWithTheGdisCodePage) {
  // Starts at 1 because a zero ends a text and so is not a character to widen. The casts keep the
  // codes from 128 up positive.
  for (int c = 1; c < 256; ++c) EXPECT_EQ(rescomp::WideOf((uint8_t)c), gdi::AnsiToUnicode((unsigned char)c)) << c;
}

// The source nests one popup inside another and ends each level with a different kind of item, so
// a misplaced end mark changes the words.
TEST(ResourceCompilerMenus, WritesTheTemplateWithEndMarksOnEachLevel) {
  Image res = Compile(rescomp::BlockKind::Menus,
                      "menu 300\n"
                      "  popup \"&File\"\n"
                      "    item \"&Open\\tCtrl+O\" 100\n"
                      "    separator\n"
                      "    popup \"Recent\" grayed\n"
                      "      item \"none\" 0 disabled\n"
                      "    end\n"
                      "    item \"E&xit\" 101 checked menubreak\n"
                      "  end\n"
                      "  item \"&Help\" 0xFFFF help menubarbreak\n"
                      "end\n");
  std::vector<uint16_t> words;
  const std::vector<uint8_t>& b = res[{4, 300}];
  // The fields of a menu template are all 16-bit, so an odd size would already be wrong and the
  // pairing below would run past the end.
  ASSERT_EQ(b.size() % 2, 0u);
  for (size_t i = 0; i < b.size(); i += 2) words.push_back((uint16_t)(b[i] | b[i + 1] << 8));
  // Appends a text as the template holds it, one word a character and a closing zero.
  auto text = [](const char* s, std::vector<uint16_t>* out) {
    for (; *s; ++s) out->push_back((uint8_t)*s);
    out->push_back(0);
  };
  std::vector<uint16_t> want = {0, 0};  // version, offset
  // A popup has its flags followed directly by its text, with no id. Its items come next and run
  // up to the one that carries 0x80.
  want.push_back(0x10);                 // MF_POPUP
  text("&File", &want);
  // An ordinary item has flags, id and text; no flag is set here because more items follow on this
  // level.
  want.insert(want.end(), {0x0, 100});
  text("&Open\tCtrl+O", &want);
  want.insert(want.end(), {0x800, 0, 0});  // separator: MF_SEPARATOR, id 0, empty text
  want.push_back(0x10 | 0x1);              // popup, MF_GRAYED
  text("Recent", &want);
  // The 0x80 closes "Recent" and nothing more, so the reader carries on with "E&xit" inside
  // "&File".
  want.insert(want.end(), {0x80 | 0x2, 0});  // MF_END | MF_DISABLED
  text("none", &want);
  want.insert(want.end(), {0x80 | 0x8 | 0x40, 101});  // last of its popup: MF_END | MF_CHECKED | MF_MENUBREAK
  text("E&xit", &want);
  want.insert(want.end(), {0x80 | 0x4000 | 0x20, 0xFFFF});  // last of the bar: MF_END | MF_HELP | MF_MENUBARBREAK
  text("&Help", &want);
  // Comparing the whole list also catches extra words at the end.
  EXPECT_EQ(words, want);
}

// A quoted character is a character key unless virtkey is written, while a VK_ name or a bare
// number counts as a virtual key by itself: "a" gets no 0x01, and 0x2E does.
TEST(ResourceCompilerAccelerators, WritesEightByteEntriesWithTheLastMarked) {
  Image res = Compile(rescomp::BlockKind::Accelerators,
                      "accelerators 128\n"
                      "  VK_F1 900\n"
                      "  \"O\" 100 virtkey ctrl\n"
                      "  \"a\" 7 alt\n"
                      "  0x2E 101 shift noinvert   # VK_DELETE as a number\n"
                      "  \"Z\" 102 virtkey ctrl shift\n"
                      "end\n");
  std::vector<uint16_t> words;
  const std::vector<uint8_t>& b = res[{9, 128}];
  for (size_t i = 0; i + 1 < b.size(); i += 2) words.push_back((uint16_t)(b[i] | b[i + 1] << 8));
  // An entry is four words: flags, key, command and a zero that fills it up to eight bytes. The
  // 0x80 is added to the entry's own flags, so the last one here has 0x8D.
  std::vector<uint16_t> want = {
      0x01, 0x70, 900, 0,                 // FVIRTKEY, VK_F1
      0x01 | 0x08, 'O', 100, 0,           // FVIRTKEY | FCONTROL
      0x10, 'a', 7, 0,                    // a character key with FALT
      0x01 | 0x04 | 0x02, 0x2E, 101, 0,   // FVIRTKEY | FSHIFT | FNOINVERT
      0x80 | 0x01 | 0x08 | 0x04, 'Z', 102, 0,  // the last entry carries 0x80
  };
  EXPECT_EQ(words, want);
}

TEST(ResourceCompilerData, WritesRawDataNumberedTypesAndHelpTables) {
  Image res = Compile(rescomp::BlockKind::Data,
                      "rcdata 5\n"
                      "  bytes 1 0xFF -1\n"
                      "  words 0x1234 -2\n"
                      "  dwords 0x89ABCDEF\n"
                      "  text \"hi\\n\"\n"
                      "end\n"
                      "helptable 12307\n"
                      "  1001 50001\n"
                      "  -1 0\n"
                      "end\n"
                      "resource 0x2000 9\n"
                      "  dwords 7\n"
                      "end\n");
  // Items follow each other without padding, low byte first: 0x1234 becomes 34 12 and -2 becomes
  // FE FF. The text gets no closing zero. The dwords start at the odd offset 7 and are not
  // aligned.
  EXPECT_EQ(res[Key(10, 5)], (std::vector<uint8_t>{1, 0xFF, 0xFF, 0x34, 0x12, 0xFE, 0xFF, 0xEF, 0xCD, 0xAB, 0x89,
                                                   'h', 'i', '\n'}));
  // Pairs of 32-bit numbers, closed by a pair of zeros.
  EXPECT_EQ(res[Key(0x1000, 12307)], (std::vector<uint8_t>{0xE9, 0x03, 0, 0, 0x51, 0xC3, 0, 0, 0xFF, 0xFF, 0xFF,
                                                          0xFF, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
  // The first number after resource is the type, the second the id.
  EXPECT_EQ(res[Key(0x2000, 9)], (std::vector<uint8_t>{7, 0, 0, 0}));
}

// Every fault is reported at its own line; the blocks before and after a
// faulty one are still compiled.
TEST(ResourceCompilerBlocks, ReportsEachFaultAtItsLineAndKeepsReading) {
  // The block holds a single fault, and message is a part of the expected text, so a case can
  // leave out wording that it does not test.
  struct Case {
    rescomp::BlockKind kind;
    std::string block;  // starts on line 4 of the source
    int line;           // of the fault, from 4
    std::string message;
  };
  using K = rescomp::BlockKind;
  // A fault shows up where it can first be known: a missing 'at' at the block's opening line, an
  // empty popup at the 'end' that closes it.
  const Case cases[] = {
      {K::Dialogs, "dialog 2\n  at 0 0 1\nend\n", 5, "expected a coordinate, found the end of the line"},
      {K::Dialogs, "dialog 2\n  at 0 0 1 40000\nend\n", 5, "coordinate 40000 is out of range"},
      {K::Dialogs, "dialog 2\nend\n", 4, "dialog 2 has no 'at' line"},
      {K::Dialogs, "dialog 2\n  at 0 0 1 1\n  style WS_POPUP | WS_NOSUCH\nend\n", 6, "unknown style name WS_NOSUCH"},
      {K::Dialogs, "dialog 2\n  at 0 0 1 1\n  style WS_POPUP WS_CHILD\nend\n", 6, "expected '|'"},
      {K::Dialogs, "dialog 2\n  at 0 0 1 1\n  at 0 0 1 1\nend\n", 6, "at given twice"},
      {K::Dialogs, "dialog 2\n  at 0 0 1 1\n  item Buton 1 \"\" 0 0 1 1\nend\n", 6, "unknown class Buton"},
      {K::Dialogs, "dialog 2\n  at 0 0 1 1\n  item Button 70000 \"\" 0 0 1 1\nend\n", 6, "item id 70000"},
      {K::Dialogs, "dialog 2\n  at 0 0 1 1\n  item Button 1 \"\" 0 0 1 1 data\nend\n", 6, "data needs"},
      {K::Dialogs, "dialog 2\n  at 0 0 1 1\n  item Button 1 \"\" 0 0 1 1\n  caption \"x\"\nend\n", 7,
       "must come before the items"},
      {K::Dialogs, "dialog 2\n  at 0 0 1 1\n  font 8 \"\"\nend\n", 6, "face name is empty"},
      {K::Dialogs, "dialog 0\n  at 0 0 1 1\nend\n", 4, "resource number 0 is out of range (1 to 65535)"},
      {K::Dialogs, "dialog 65536\n  at 0 0 1 1\nend\n", 4, "out of range"},
      {K::Dialogs, "dialog 2\n  at 0 0 1 1\n  caption \"open\nend\n", 6, "unterminated text"},
      {K::Dialogs, "dialog 2\n  at 0 0 1 1\nend junk\n", 6, "unexpected 'junk' after end"},
      {K::Dialogs, "menu 2\n", 4, "expected 'dialog <number>'"},
      {K::Menus, "menu 2\nend\n", 4, "menu 2 has no items"},
      {K::Menus, "menu 2\n  popup \"a\"\n  end\n  item \"b\" 1\nend\n", 6, "the popup of line 5 has no items"},
      {K::Menus, "menu 2\n  item \"b\"\nend\n", 5, "expected the command id"},
      {K::Menus, "menu 2\n  item \"b\" 1 greyed\nend\n", 5, "expected grayed, disabled"},
      {K::Menus, "menu 2\n  item \"b\" 1 checked checked\nend\n", 5, "checked given twice"},
      {K::Accelerators, "accelerators 2\nend\n", 4, "has no keys"},
      {K::Accelerators, "accelerators 2\n  \"ab\" 1\nend\n", 5, "one character"},
      {K::Accelerators, "accelerators 2\n  \"o\" 1 virtkey\nend\n", 5, "capital letter or a digit"},
      {K::Accelerators, "accelerators 2\n  \"o\" 1 ctrl\nend\n", 5, "need a virtual key"},
      {K::Accelerators, "accelerators 2\n  VK_F13 1\nend\n", 5, "unknown key name VK_F13"},
      {K::Accelerators, "accelerators 2\n  VK_F1 1\n  0x70 2\nend\n", 6, "already used at line 5"},
      {K::Data, "rcdata 2\n  bytes 256\nend\n", 5, "number 256 is out of range (-128 to 255)"},
      {K::Data, "rcdata 2\n  words\nend\n", 5, "words needs at least one number"},
      {K::Data, "resource 5 2\n  bytes 1\nend\n", 4, "type 5 has a kind of its own"},
      {K::Data, "helptable 2\n  0 5\nend\n", 5, "control id 0 would end the table"},
      {K::Data, "helptable 2\n  1\nend\n", 5, "expected a help context"},
      {K::Data, "end\n", 4, "'end' without a block"},
  };
  const char* kGood[] = {"dialog 1\n  at 0 0 1 1\nend\n", "menu 1\n  item \"a\" 1\nend\n",
                         "accelerators 1\n  VK_F2 1\nend\n", "rcdata 1\n  bytes 1\nend\n"};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.block);
    const char* good = kGood[(int)c.kind];
    std::string good9(good);
    // The first " 1\n" is the one in the opening line, so "dialog 1" becomes "dialog 9" and the
    // rest, such as "at 0 0 1 1", stays. Without a new number the second good block would be
    // refused as a repeat.
    good9.replace(good9.find(" 1\n"), 3, " 9\n");
    rescomp::Compiler comp;
    // The faulty block stands between the two good ones, so a parser that loses its place after
    // the fault would also damage block 9.
    comp.AddBlocks(c.kind, "bad.txt", std::string(good) + c.block + good9);
    ASSERT_EQ(comp.Errors().size(), 1u) << (comp.Errors().empty() ? "" : comp.Errors()[1]);
    const std::string& e = comp.Errors()[0];
    // rfind with position 0 looks at the start alone, which makes this a test for the prefix of
    // file name and line.
    EXPECT_EQ(e.rfind("bad.txt:" + std::to_string(c.line) + ": ", 0), 0u) << e;
    EXPECT_NE(e.find(c.message), std::string::npos) << e;
    // The good blocks around the faulty one are kept, the faulty one left out.
    Image kept = Resources(comp);
    std::vector<int> ids;
    for (const auto& [key, bytes] : kept) ids.push_back(key.second);
    // The map is ordered by type and then id, and the blocks are of one kind, so the ids come out
    // ascending.
    EXPECT_EQ(ids, (std::vector<int>{1, 9}));
  }
}

// One compiler takes all the sources, so its errors pile up in the order of the calls, and numbers
// are compared across files.
TEST(ResourceCompilerBlocks, ReportsEveryFaultOfARunAndRefusesRepeatedNumbers) {
  rescomp::Compiler c;
  c.AddBlocks(rescomp::BlockKind::Menus, "a.txt",
              "menu 1\n  item \"a\" 1 bold\nend\n"  // line 2
              "menu 2\n  item \"b\" 2\nend\n"
              "stray\n"                              // line 7
              "menu 3\n  item \"c\"\nend\n");        // line 9
  c.AddBlocks(rescomp::BlockKind::Menus, "b.txt", "menu 2\n  item \"again\" 5\nend\n");
  c.AddStrings("t.txt", "2 \"a text 2 is another kind\"\n");
  c.AddBlocks(rescomp::BlockKind::Menus, "c.txt", "\nmenu 4\n  item \"d\" 4\n");
  // Three faults in a.txt and one each in b.txt and c.txt. The string numbered 2 adds none,
  // because a number has to be unique just within its own kind.
  ASSERT_EQ(c.Errors().size(), 5u);
  EXPECT_EQ(c.Errors()[4], "c.txt:2: block has no 'end'");
  EXPECT_NE(c.Errors()[0].find("a.txt:2: "), std::string::npos);
  EXPECT_EQ(c.Errors()[1], "a.txt:7: expected 'menu <number>'");
  EXPECT_NE(c.Errors()[2].find("a.txt:9: "), std::string::npos);
  EXPECT_EQ(c.Errors()[3], "b.txt:1: menu 2 already defined at a.txt:4");
}

}  // namespace
