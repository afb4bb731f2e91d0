// The template reader: every field of both stored forms, and templates cut
// short, which must fail without reading past the bytes given.
#include "platform/user/dlgtemplate.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "platform/user/controls.h"
#include "platform/user/dialog.h"
#include "tests/platform/user/dialogs/dlgwriter.h"

namespace {

// Parses from a heap block of exactly the size, so that a read past it is
// caught by the address sanitizer.
bool ParseExact(const std::vector<BYTE>& bytes, size_t size, DlgTemplate* out, std::string* why) {
  // The size must not exceed the bytes given. Size 0 still gets a block of one byte, so the parser
  // sees a valid pointer and has to judge by the size alone.
  std::unique_ptr<BYTE[]> copy(new BYTE[size ? size : 1]);
  if (size) std::memcpy(copy.get(), bytes.data(), size);
  return DlgTemplateParse(copy.get(), size, out, why);
}

// One item for each class ordinal from 0x80 to 0x85, then one with a named class. Most fields are
// worked out from the index, so a field read from the wrong place shows: item 3 has extended style
// 48 and item 5 has id 105.
std::vector<TplItem> EveryClass() {
  std::vector<TplItem> items;
  const char* titles[] = {"&OK", "text", "&Label", "", "", ""};
  for (WORD i = 0; i < 6; ++i) {
    TplItem it;
    it.style = WS_VISIBLE | WS_TABSTOP | i;
    it.exStyle = i * 16u;
    it.x = short(i * 3);
    // Negative from the second item on, to check that coordinates are read as signed.
    it.y = short(-i);
    it.cx = 40;
    it.cy = short(10 + i);
    it.id = WORD(100 + i);
    it.cls = TplName::Ord(WORD(0x80 + i));
    it.title = TplName::Text(titles[i]);
    items.push_back(it);
  }
  TplItem custom;
  custom.cls = TplName::Text("MyClass");
  custom.title = TplName::Ord(7);
  // The largest 16-bit id, which must read back as 65535 and not as -1.
  custom.id = 0xFFFF;
  custom.data = {1, 2, 3};
  items.push_back(custom);
  return items;
}

// Puts an ordinal menu, a named class and a font in the header, so each optional part has to be
// stepped over correctly before the items can be found.
TEST(DlgTemplate, ReadsEveryFieldOfThePlainForm) {
  std::vector<BYTE> bytes = MakeTemplate(DS_SETFONT | DS_MODALFRAME | WS_CAPTION, 5, 6, 200, 100, "Caf\xE9", EveryClass(),
                                         9, "MS Shell Dlg", TplName::Ord(33), TplName::Text("MyDialog"));
  DlgTemplate t;
  std::string why;
  ASSERT_TRUE(ParseExact(bytes, bytes.size(), &t, &why)) << why;
  EXPECT_FALSE(t.extended);
  EXPECT_EQ(t.style, DWORD(DS_SETFONT | DS_MODALFRAME | WS_CAPTION));
  EXPECT_EQ(t.x, 5);
  EXPECT_EQ(t.cy, 100);
  EXPECT_TRUE(t.menu.isOrdinal);
  EXPECT_EQ(t.menu.ordinal, 33);
  EXPECT_EQ(t.cls.text, "MyDialog");
  EXPECT_EQ(t.title, "Caf\xE9");
  EXPECT_TRUE(t.hasFont);
  EXPECT_EQ(t.pointSize, 9);
  EXPECT_EQ(t.face, "MS Shell Dlg");
  ASSERT_EQ(t.items.size(), 7u);
  const char* names[] = {"Button", "Edit", "Static", "ListBox", "ScrollBar", "ComboBox", "MyClass"};
  // Ordinals come back as class names, while the last item keeps the name written in the template.
  for (size_t i = 0; i < 7; ++i) EXPECT_EQ(t.items[i].className(), names[i]) << i;
  EXPECT_EQ(t.items[2].title.text, "&Label");
  EXPECT_EQ(t.items[3].style, DWORD(WS_VISIBLE | WS_TABSTOP | 3));
  EXPECT_EQ(t.items[3].exStyle, 48u);
  EXPECT_EQ(t.items[4].y, -4);
  EXPECT_EQ(t.items[5].id, 105u);
  EXPECT_TRUE(t.items[6].title.isOrdinal);
  EXPECT_EQ(t.items[6].title.ordinal, 7);
  EXPECT_EQ(t.items[6].id, 0xFFFFu);
  EXPECT_EQ(t.items[6].creationData, (std::vector<BYTE>{1, 2, 3}));
}

TEST(DlgTemplate, SixteenBitTextsComeInTheWesternCodePage) {
  // The writer stores each byte as a 16-bit value; write the euro sign and
  // a character outside the code page by hand.
  TplWriter w;
  // By hand in stored order: style, extended style, item count, four words of place and size, then
  // empty menu and class, and last the title.
  w.Dword(0);
  w.Dword(0);
  w.Word(0);
  for (int i = 0; i < 4; ++i) w.Word(0);
  w.Word(0);
  w.Word(0);
  w.Word(0x20AC);
  w.Word('A');
  w.Word(0x4E2D);
  w.Word(0);
  DlgTemplate t;
  ASSERT_TRUE(DlgTemplateParse(w.bytes.data(), w.bytes.size(), &t));
  // The euro sign becomes 0x80, the letter stays, and the character the code page lacks becomes a
  // question mark. The literal is split because "\x80A" would be read as one longer hex escape.
  EXPECT_EQ(t.title, "\x80" "A?");
}

TEST(DlgTemplate, ReadsTheExtendedForm) {
  TplWriter w;
  // A first word of 1 followed by 0xFFFF marks the extended form; a plain template has its style
  // in these four bytes.
  w.Word(1);
  w.Word(0xFFFF);
  w.Dword(77);  // help id
  w.Dword(WS_EX_TOOLWINDOW);
  w.Dword(DS_SETFONT | WS_POPUP);
  // The item count, followed by the place and size, then two zero words for no menu and the
  // default class.
  w.Word(1);
  w.Word(1);
  w.Word(2);
  w.Word(30);
  w.Word(40);
  w.Word(0);
  w.Word(0);
  w.Text("Ext");
  w.Word(10);   // points
  w.Word(700);  // weight
  w.bytes.push_back(1);  // italic
  w.bytes.push_back(0);  // character set
  w.Text("Tahoma");
  // Items start on a four-byte boundary, whatever the length of the face name before them.
  w.Align();
  w.Dword(5);  // help id
  w.Dword(0);
  w.Dword(BS_AUTOCHECKBOX | WS_CHILD);
  w.Word(1);
  w.Word(2);
  w.Word(3);
  w.Word(4);
  // Too large for 16 bits, so it reads back only if the extended form's id is taken as a full
  // double word.
  w.Dword(70000);
  w.Name(TplName::Ord(0x80));
  w.Text("Box");
  // Creation data size 0: the item ends here.
  w.Word(0);
  DlgTemplate t;
  std::string why;
  ASSERT_TRUE(DlgTemplateParse(w.bytes.data(), w.bytes.size(), &t, &why)) << why;
  EXPECT_TRUE(t.extended);
  EXPECT_EQ(t.helpId, 77u);
  EXPECT_EQ(t.exStyle, DWORD(WS_EX_TOOLWINDOW));
  EXPECT_EQ(t.weight, 700);
  EXPECT_TRUE(t.italic);
  EXPECT_EQ(t.charSet, 0);
  EXPECT_EQ(t.face, "Tahoma");
  ASSERT_EQ(t.items.size(), 1u);
  EXPECT_EQ(t.items[0].helpId, 5u);
  EXPECT_EQ(t.items[0].id, 70000u);
  EXPECT_EQ(t.items[0].className(), "Button");
  EXPECT_EQ(t.items[0].title.text, "Box");
}

// Every cut of a template before the end of its last item fails, and no
// cut reads beyond its bytes.
TEST(DlgTemplate, EveryCutShortTemplateFails) {
  // The last item carries creation data, so even the final bytes belong to it and a cut of one
  // byte must fail. Each failure must also give a reason.
  std::vector<BYTE> bytes = MakeTemplate(DS_SETFONT, 0, 0, 10, 10, "T", EveryClass());
  for (size_t n = 0; n < bytes.size(); ++n) {
    DlgTemplate t;
    std::string why;
    EXPECT_FALSE(ParseExact(bytes, n, &t, &why)) << "cut at " << n;
    EXPECT_FALSE(why.empty());
  }
}

TEST(DlgTemplate, FaultsNameWhatRanPastTheEnd) {
  struct Case {
    const char* what;
    std::vector<BYTE> bytes;
    const char* fault;
  };
  TplItem one;
  one.cls = TplName::Ord(0x82);
  one.title = TplName::Text("x");
  // The last argument replaces the item count in the header: 60000 is claimed while one item is
  // stored. The next template claims 2, so there the second item is the missing one.
  std::vector<BYTE> manyItems = MakeTemplate(0, 0, 0, 1, 1, "", {one}, 8, "", {}, {}, 60000);
  std::vector<BYTE> twoForOne = MakeTemplate(0, 0, 0, 1, 1, "", {one}, 8, "", {}, {}, 2);
  std::vector<BYTE> noEnd = MakeTemplate(0, 0, 0, 1, 1, "Title", {});
  noEnd.resize(noEnd.size() - 2);  // the title's terminator
  TplItem big = one;
  big.data.assign(10, 9);
  std::vector<BYTE> data = MakeTemplate(0, 0, 0, 1, 1, "", {big});
  // Takes four of the ten data bytes away, while the size word still promises them all.
  data.resize(data.size() - 4);
  std::vector<BYTE> tiny = MakeTemplate(0, 0, 0, 1, 1, "", {one});
  // The item has no data, so its size word is the last two bytes. A low byte of 1 gives a size of
  // 1, although the word alone takes 2.
  tiny[tiny.size() - 2] = 1;  // a size below its own word
  const Case cases[] = {
      {"a creation data size of 1", tiny, "less than its own word"},
      {"an item count beyond the bytes", manyItems, "item count"},
      {"one item missing", twoForOne, "item 2 of 2"},
      {"a title without its end", noEnd, "title"},
      {"creation data cut short", data, "creation data"},
  };
  for (const Case& c : cases) {
    DlgTemplate t;
    std::string why;
    EXPECT_FALSE(ParseExact(c.bytes, c.bytes.size(), &t, &why)) << c.what;
    // Looks for a part of the message only, so the rest of its wording may change.
    EXPECT_NE(why.find(c.fault), std::string::npos) << c.what << ": " << why;
  }
}

TEST(DlgTemplate, NullOrEmptyInputFails) {
  DlgTemplate t;
  // The size is not zero here, so the null pointer itself has to be refused; the next call has a
  // valid pointer and no bytes.
  EXPECT_FALSE(DlgTemplateParse(nullptr, 100, &t));
  EXPECT_FALSE(DlgTemplateParse("", 0, &t));
}

// The writer's templates read back whole: the header with and without a
// font, items on their boundaries whatever the lengths of the texts before.
TEST(DlgTemplate, TheWritersTemplatesReadBack) {
  // A point size of 0 writes a header without a font, 8 one with it, so the items start at
  // different offsets in the two rounds.
  for (WORD points : {WORD(0), WORD(8)}) {
    SCOPED_TRACE(points);
    DlgTemplateWriter w;
    w.Header(WS_POPUP | WS_CAPTION, WS_EX_TOPMOST, 3, 4, 180, 106, "Odd", points, "Sans");
    w.Item(WS_CHILD | WS_VISIBLE, 7, 9, 50, 8, 0xFFFF, 0x0082, "&Paper:");
    w.Item(WS_CHILD | CBS_DROPDOWNLIST, 60, 7, 113, 100, 100, 0x0085, "", WS_EX_CLIENTEDGE);
    w.Item(WS_CHILD | BS_PUSHBUTTON, 66, 85, 50, 14, IDOK, 0x0080, "OK\xe9");
    DlgTemplate t;
    std::string why;
    ASSERT_TRUE(DlgTemplateParse(w.bytes(), w.size(), &t, &why)) << why;
    // The writer adds DS_SETFONT on its own when there is a font, so it is masked out here and
    // checked against the point size in the next line.
    EXPECT_EQ(t.style & ~DWORD(DS_SETFONT), DWORD(WS_POPUP | WS_CAPTION));
    EXPECT_EQ((t.style & DS_SETFONT) != 0, points != 0);
    EXPECT_EQ(t.exStyle, DWORD(WS_EX_TOPMOST));
    EXPECT_EQ(t.x, 3);
    EXPECT_EQ(t.cy, 106);
    EXPECT_EQ(t.title, "Odd");
    EXPECT_TRUE(t.menu.empty());
    EXPECT_EQ(t.hasFont, points != 0);
    if (points) {
      EXPECT_EQ(t.pointSize, 8);
      EXPECT_EQ(t.face, "Sans");
    }
    ASSERT_EQ(t.items.size(), 3u);
    EXPECT_EQ(t.items[0].id, 0xFFFFu);
    EXPECT_EQ(t.items[0].className(), "Static");
    EXPECT_EQ(t.items[0].title.text, "&Paper:");
    EXPECT_EQ(t.items[1].className(), "ComboBox");
    EXPECT_EQ(t.items[1].exStyle, DWORD(WS_EX_CLIENTEDGE));
    EXPECT_EQ(t.items[1].cx, 113);
    EXPECT_EQ(t.items[2].id, DWORD(IDOK));
    EXPECT_EQ(t.items[2].title.text, "OK\xe9");
    EXPECT_TRUE(t.items[2].creationData.empty());
  }
}

}  // namespace
