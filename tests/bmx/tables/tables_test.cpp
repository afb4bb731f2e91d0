/*
 * Checks the tables that number a BMX file's colours, outlines, dashes, pages, bitmaps, images,
 * fonts and procedures. Tests fill a fresh BmxTableSet and compare the entry numbers, counts and
 * offsets that come back; no file is written and no test depends on another. Entry numbers start
 * at 1, and adding a record equal to one already held gives the old number again, where the table
 * shares entries. AddOutline also fills the attribute, colour, pen, dash and arrow tables and
 * keeps their numbers in its own entry.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "bmx/bmxtables.h"
#include "gdiutils/gdufill.h"
#include "raster/rbimgobj.h"

namespace {
// The components are stored blue first, so Rgb(10, 20, 30) gives the bytes 30, 20, 10. The fourth
// byte can be set to a stray value to show that a lookup disregards it.
ColourRecord Rgb(uint8_t r, uint8_t g, uint8_t b, uint8_t unused = 0) {
  ColourRecord c{};
  c.model = 5;
  c.paletteType = 5;
  c.c[0] = b;
  c.c[1] = g;
  c.c[2] = r;
  c.c[3] = unused;
  return c;
}

// Cap and join get different values so that the packed style byte shows which of them went where.
OutlineRecord Solid(int32_t width, ColourRecord colour) {
  OutlineRecord o{};
  o.flags = OUTLINE_SOLID;
  o.width = width;
  o.capStyle = 1;
  o.joinStyle = 2;
  XfSetIdentity(&o.penMatrix);
  o.colour = colour;
  return o;
}
}  // namespace

TEST(BmxTables, ColoursAreNormalisedBeforeTheLookup) {
  BmxTableSet set;
  ColourRecord a = Rgb(10, 20, 30), b = Rgb(10, 20, 30, 99);
  // The reserved field differs as well, so the match below needs both it and the fourth byte left
  // out of the comparison.
  b.reserved = 1234;
  int32_t n = set.AddColour(&a);
  EXPECT_EQ(n, 1);
  EXPECT_EQ(set.AddColour(&a), 1);
  EXPECT_EQ(set.AddColour(&b), 1);  // RGB does not use the fourth byte
  ColourRecord grey{};
  grey.model = 9;
  grey.c[0] = 7;
  // Model 9 does not use this byte: the record with 55 here and the one with 0 must share entry 2.
  grey.c[2] = 55;
  EXPECT_EQ(set.AddColour(&grey), 2);
  grey.c[2] = 0;
  EXPECT_EQ(set.AddColour(&grey), 2);
  EXPECT_EQ(set.GetCount(BMX_TBL_COLOURS), 2);
}

TEST(BmxTables, The33rdColourStartsASecondPageAndFullPagesAreFoundThroughTheirIndex) {
  BmxTableSet set;
  for (int i = 0; i < 32; ++i) {
    // The red bytes fall from 200 to 169 while the entry numbers rise from 1 to 32, so sorting by
    // value cannot give the right numbers by chance.
    ColourRecord c = Rgb((uint8_t)(200 - i), 1, 2);
    ASSERT_EQ(set.AddColour(&c), i + 1);
  }
  EXPECT_EQ(set.colours.PageCount(), 1);
  // Filling a page does not index it. The index is there only after the 33rd colour and the
  // repeated lookups below.
  EXPECT_FALSE(set.colours.PageIndexed(0));
  ColourRecord more = Rgb(200 - 32, 1, 2);
  ASSERT_EQ(set.AddColour(&more), 33);
  EXPECT_EQ(set.colours.PageCount(), 2);
  for (int i = 0; i < 32; ++i) {
    ColourRecord c = Rgb((uint8_t)(200 - i), 1, 2);
    EXPECT_EQ(set.AddColour(&c), i + 1);
  }
  EXPECT_TRUE(set.colours.PageIndexed(0));
  // This one sits in the second page, which is still growing; finding it must not raise the count.
  ColourRecord last = Rgb(200 - 32, 1, 2);
  EXPECT_EQ(set.AddColour(&last), 33);
  EXPECT_EQ(set.GetCount(BMX_TBL_COLOURS), 33);
}

// Equal entries made by Set (as a read file may hold them): a lookup finds
// the one of the latest page and, within it, the first; a changed entry is
// found under its new value only.
TEST(BmxTables, EqualEntriesAreFoundInTheLatestPageFirst) {
  struct Case {
    const char* name;
    std::vector<int32_t> copies;  // entry numbers set to the probe colour
    int32_t found;
  };
  // A page holds 32 entries, so 130 entries make four full pages and a fifth with 129 and 130.
  // Entries 66, 70 and 90 all lie in the third page (65 to 96), where the lowest wins; of 2, 33,
  // 64 and 65 the last is alone in the latest page.
  const Case cases[] = {
      {"one copy in a full page", {5}, 5},
      {"two pages: the later wins", {3, 40}, 40},
      {"same page: the first", {70, 66, 90}, 66},
      {"growing page beats full ones", {10, 100, 129}, 129},
      {"full page later than the first", {2, 33, 64, 65}, 65},
  };
  const ColourRecord probe = Rgb(250, 250, 250);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BmxTableSet set;
    for (int i = 0; i < 130; ++i) {
      // The blue byte of 9 keeps the filler colours apart from the probe and from the value
      // written later, so a match can come only from the copies.
      ColourRecord other = Rgb((uint8_t)i, (uint8_t)(i >> 8), 9);
      ASSERT_EQ(set.AddColour(&other), i + 1);
    }
    EXPECT_EQ(set.colours.Find(&probe), 0);  // builds the index first
    // Set changes entries of pages that are already indexed, so a stale index would show up in the
    // lookups that follow.
    for (int32_t n : c.copies) ASSERT_EQ(set.colours.Set(n, &probe), 0);
    EXPECT_EQ(set.colours.Find(&probe), c.found);
    EXPECT_EQ(set.AddColour(&probe), c.found);
    // The entry found is given another value: the next copy is found.
    ColourRecord moved = Rgb(251, 1, 1);
    ASSERT_EQ(set.colours.Set(c.found, &moved), 0);
    EXPECT_EQ(set.colours.Find(&moved), c.found);
    EXPECT_NE(set.colours.Find(&probe), c.found);
    // With one copy nothing is left to find and the result is 0. With {3, 40}, entry 40 has moved
    // away and entry 3 must turn up.
    EXPECT_EQ(set.colours.Find(&probe) == 0, c.copies.size() == 1);
  }
}

// Dash patterns compare by their count and the lengths it uses: lengths
// past the count do not make another entry, in a full page or the growing one.
TEST(BmxTables, DashPatternsDifferingOnlyPastTheirCountAreOneEntry) {
  BmxTableSet set;
  // Entries 1 to 32 fill the first page and 33 to 40 lie in the growing one. Entry n starts with
  // the length n, so the stray pattern below equals entry 4.
  for (int i = 0; i < 40; ++i) {
    BmxDashRecord d{};
    d.count = 2;
    d.dashes[0] = (int16_t)(i + 1);
    d.dashes[1] = 3;
    ASSERT_EQ(set.AddDash(&d), i + 1);
  }
  BmxDashRecord stray{};
  stray.count = 2;
  stray.dashes[0] = 4;
  stray.dashes[1] = 3;
  stray.dashes[5] = 99;  // past the count: AddDash clears it
  EXPECT_EQ(set.AddDash(&stray), 4);
  // Set keeps the stray length; the comparison still ignores it.
  ASSERT_EQ(set.dashes.Set(7, &stray), 0);
  // Entries 4 and 7 now hold equal patterns in the same page, so the lower number is expected for
  // both probes.
  BmxDashRecord clean{};
  clean.count = 2;
  clean.dashes[0] = 4;
  clean.dashes[1] = 3;
  EXPECT_EQ(set.dashes.Find(&clean), 4);
  EXPECT_EQ(set.dashes.Find(&stray), 4);
}

TEST(BmxTables, OutlineWithoutStrokeIsSixZerosAndFoundAgain) {
  BmxTableSet set;
  OutlineRecord none{};
  int32_t n = set.AddOutline(&none, 0);
  ASSERT_EQ(n, 1);
  const auto* e = static_cast<const BmxOutlineEntry*>(set.outlines.Get(n));
  for (int16_t r : e->ref) EXPECT_EQ(r, 0);
  OutlineRecord flagged{};
  // OUTLINE_NONE outweighs OUTLINE_SOLID: the outline still counts as having no stroke and shares
  // the entry of six zeros.
  flagged.flags = OUTLINE_NONE | OUTLINE_SOLID;
  EXPECT_EQ(set.AddOutline(&flagged, 0), 1);
  EXPECT_EQ(set.GetCount(BMX_TBL_PENS), 0);
}

TEST(BmxTables, SolidOutlineFillsItsSubTables) {
  BmxTableSet set;
  OutlineRecord o = Solid(2540, Rgb(1, 2, 3));
  int32_t n = set.AddOutline(&o, 0);
  ASSERT_EQ(n, 1);
  const auto* e = static_cast<const BmxOutlineEntry*>(set.outlines.Get(n));
  EXPECT_EQ(e->ref[BMX_OTL_ATTR], 1);
  EXPECT_EQ(e->ref[BMX_OTL_COLOUR], 1);
  EXPECT_EQ(e->ref[BMX_OTL_PEN], 1);
  EXPECT_EQ(e->ref[BMX_OTL_DASH], 1);
  EXPECT_EQ(e->ref[BMX_OTL_ARROWS], 1);
  const auto* attr = static_cast<const BmxOutlineAttrRecord*>(set.outlineAttrs.Get(1));
  EXPECT_EQ(attr->flags, OUTLINE_SOLID);
  // The join style goes into the upper four bits and the cap style into the lower: 2 * 16 + 1 =
  // 33.
  EXPECT_EQ(attr->style, 2 * 16 + 1);
  const auto* pen = static_cast<const BmxPenRecord*>(set.pens.Get(1));
  EXPECT_EQ(pen->kind, BMX_XF_IDENTITY);
  // Only the width differs. It belongs to the pen, so a second pen and a second outline appear
  // while the colour entry is reused.
  OutlineRecord wider = Solid(5080, Rgb(1, 2, 3));
  EXPECT_EQ(set.AddOutline(&wider, 0), 2);
  EXPECT_EQ(set.GetCount(BMX_TBL_COLOURS), 1);
  EXPECT_EQ(set.GetCount(BMX_TBL_PENS), 2);
}

TEST(BmxTables, EmptyDashAndNoPatternShareAnEntry) {
  BmxTableSet set;
  BmxDashRecord empty{};
  // A null pattern takes an entry of its own, and a count of zero finds it again. That is how the
  // solid outline above, which has no dashes, still gets dash reference 1 and not 0.
  EXPECT_EQ(set.AddDash(nullptr), 1);
  EXPECT_EQ(set.AddDash(&empty), 1);
  BmxDashRecord two{};
  two.count = 2;
  two.dashes[0] = 3;
  two.dashes[1] = 4;
  two.dashes[5] = 77;  // past the count: not compared
  EXPECT_EQ(set.AddDash(&two), 2);
  two.dashes[5] = 0;
  EXPECT_EQ(set.AddDash(&two), 2);
}

TEST(BmxTables, CountsByTableNumber) {
  BmxTableSet set;
  // Contents, pattern and lens procedures go into one list, so four adds make four entries. The
  // three procedure table numbers report that shared count; asking for the lenses by number gives
  // 0 although two are in the list.
  set.procs.Add(BMX_TBL_CONTENTS_PROCS, 0, 1, 0);
  set.procs.Add(BMX_TBL_PATTERN_PROCS, 0, 2, 0);
  set.procs.Add(BMX_TBL_LENSES, 0, 0, 0);
  set.procs.Add(BMX_TBL_LENSES, 0, 0, 0);  // lenses are never shared
  EXPECT_EQ(set.GetCount(BMX_TBL_CONTENTS_PROCS), 4);
  EXPECT_EQ(set.GetCount(BMX_TBL_PROCS), 4);
  EXPECT_EQ(set.GetCount(BMX_TBL_PATTERN_PROCS), 4);
  EXPECT_EQ(set.GetCount(BMX_TBL_LENSES), 0);
  EXPECT_EQ(set.GetCount(99), 0);
  // The same procedure key again is found.
  EXPECT_EQ(set.procs.Add(BMX_TBL_CONTENTS_PROCS, 0, 1, 0), 1);
  // Finding the key again raises the entry's use count instead of adding an entry.
  EXPECT_EQ(set.procs.Entry(1)->useCount, 2);
}

TEST(BmxTables, PageSetAtPastTheCountZeroFillsTheGap) {
  BmxTableSet set;
  // Setting page 3 in an empty table makes three entries. The gap reads as offset 0, which differs
  // from the -1 given for a number past the count or for an end offset that was not set.
  EXPECT_EQ(set.SetOffset(BMX_TBL_PAGES, 3, 500), 0);
  EXPECT_EQ(set.GetCount(BMX_TBL_PAGES), 3);
  EXPECT_EQ(set.GetOffset(BMX_TBL_PAGES, 1), 0);
  EXPECT_EQ(set.GetOffset(BMX_TBL_PAGES, 3), 500);
  EXPECT_EQ(set.GetOffset(BMX_TBL_PAGES, 4), -1);
  EXPECT_EQ(set.GetOffset(BMX_TBL_PAGE_END, 3), -1);
  EXPECT_EQ(set.DefineProc(3, 600, 700), 3);
  int32_t second = 0;
  EXPECT_TRUE(set.GetProcOffset(3, &second));
  EXPECT_EQ(second, 700);
  // Page 3 already has the offset 500, so a set-once call is refused.
  EXPECT_FALSE(set.pages.SetOffsetOnce(3, 800));
}

TEST(BmxTables, LayerNamesAreUniqueWithinAPage) {
  BmxTableSet set;
  // The number -1 appends: the page takes the next number, here 1.
  ASSERT_EQ(set.pages.SetAt(-1, 12), 1);
  EXPECT_EQ(set.pages.AddItem(1, "Layer 1", 0, 40), 1);
  EXPECT_EQ(set.pages.AddItem(1, "Guides", 0, 80), 2);
  EXPECT_EQ(set.pages.AddItem(1, "Layer 1", 0, 90), -1);
  EXPECT_EQ(set.pages.AddItem(2, "x", 0, 90), -1);  // no such page
  const char* name = nullptr;
  // Items are numbered from 1 within their page, in the order added. The refused repeat took no
  // number, so the count below is still 2.
  EXPECT_EQ(set.pages.GetItem(1, 2, &name), 80);
  EXPECT_STREQ(name, "Guides");
  EXPECT_EQ(set.pages.GetSubCount(1), 2);
}

TEST(BmxTables, ReferenceListsIgnoreRepeatsAndRefuseOtherTables) {
  BmxTableSet set;
  set.pages.SetAt(-1, 12);
  set.pages.AddItem(1, "a", 0, 40);
  BmxReference r{BMX_REF_PROCEDURE, BMX_TBL_ITEMS, 1};
  EXPECT_EQ(set.AddReferenceDefault(BMX_TBL_PAGES, 1, r), 0);
  // A repeat reports success but is not stored, so callers need not check for it first.
  EXPECT_EQ(set.AddReferenceDefault(BMX_TBL_PAGES, 1, r), 0);
  EXPECT_EQ(set.GetReferenceListDefault(BMX_TBL_PAGES, 1)->size(), 1u);
  EXPECT_EQ(set.AddReference(BMX_TBL_ITEMS, 1, 1, BmxReference{BMX_REF_RUN, 0, 4000}), 0);
  EXPECT_EQ(set.GetReferenceList(BMX_TBL_ITEMS, 1, 1)->size(), 1u);
  // A page that does not exist and a table that takes no references give the same code, 353. For
  // links the two cases differ: 257 for the missing page, 353 for the table.
  EXPECT_EQ(set.AddReferenceDefault(BMX_TBL_PAGES, 2, r), 353);
  EXPECT_EQ(set.AddReferenceDefault(BMX_TBL_COLOURS, 1, r), 353);
  EXPECT_EQ(set.SetLink(BMX_TBL_ITEMS, 1, 1, 777), 0);
  EXPECT_EQ(set.GetLink(BMX_TBL_ITEMS, 1, 1), 777);
  EXPECT_EQ(set.SetLinkDefault(BMX_TBL_COLOURS, 1, 1), 353);
  EXPECT_EQ(set.SetLinkDefault(BMX_TBL_PAGES, 9, 1), 257);
  EXPECT_EQ(set.ClearReferences(BMX_TBL_PAGES, 0, 1), 0);
  // A cleared list comes back as null, not as an empty list, so callers must test the pointer
  // before using it.
  EXPECT_EQ(set.GetReferenceListDefault(BMX_TBL_PAGES, 1), nullptr);
}

TEST(BmxTables, BitmapBlocksAreCopiedSoTheSameCallerBlockMakesTwoEntries) {
  BmxTableSet set;
  HmHandle block = HmAlloc(1, 0, 16);
  int32_t a = set.bitmaps.Add(block, 0);
  int32_t b = set.bitmaps.Add(block, 0);
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 2);
  // Passing back a stored handle finds its entry.
  EXPECT_EQ(set.bitmaps.Add(set.bitmaps.GetBlock(1), 0), 1);
  EXPECT_NE(set.bitmaps.GetBlock(1), block);
  // The caller still owns its block and frees it here; the table goes on with its copies.
  HmFree(block);
  int32_t n = 0;
  ASSERT_TRUE(set.bitmaps.NextUnwritten(&n, nullptr));
  EXPECT_EQ(n, 1);
  // Giving an entry an offset marks it as written, so the next search passes over it.
  set.SetOffset(BMX_TBL_BITMAPS, 1, 100);
  ASSERT_TRUE(set.bitmaps.NextUnwritten(&n, nullptr));
  EXPECT_EQ(n, 2);
}

TEST(BmxTables, AnImageAddedTwiceIsOneEntryUsedTwice) {
  BmxTableSet set;
  ImageObject* image = reinterpret_cast<ImageObject*>(0);  // no real image needed for the key
  EXPECT_EQ(set.images.AddImage(image, 5), 1);
  EXPECT_EQ(set.images.AddImage(image, 5), 1);
  EXPECT_EQ(set.images.Entry(1)->useCount, 2);
  EXPECT_EQ(set.images.GetEntryKind(1), BMX_KIND_RI);
  // The second argument is part of the key: the same image with another value is a new entry.
  EXPECT_EQ(set.images.AddImage(image, 6), 2);
  // A temporary entry without a user value is refused and leaves nothing.
  EXPECT_EQ(set.images.AddTemporary(0, 0, 0), -1);
  EXPECT_EQ(set.GetCount(BMX_TBL_EMBEDDED), 2);
}

TEST(BmxTables, FontsAreFoundByKeyAndValue) {
  BmxTableSet set;
  EXPECT_EQ(set.fonts.Add(0x10, 3), 1);
  EXPECT_EQ(set.fonts.Add(0x10, 4), 2);
  EXPECT_EQ(set.fonts.Add(0x10, 3), 1);
  int32_t n = 0, key = 0, value = 0;
  // Neither font has an offset yet, so the search from 0 stops at the lowest number.
  ASSERT_TRUE(set.fonts.NextUnwritten(&n, &key, &value));
  EXPECT_EQ(n, 1);
  EXPECT_EQ(value, 3);
}

TEST(BmxTables, EntryNumbersStopAtWhatTheir16BitFieldsHold) {
  BmxTableSet set;
  // Setting the last number allowed fills the table up to it. Appending and naming a higher number
  // are then both refused with -1, and the count stays.
  EXPECT_EQ(set.pages.SetAt(kBmxMaxEntries, 10), kBmxMaxEntries);
  EXPECT_EQ(set.pages.SetAt(-1, 10), -1);
  EXPECT_EQ(set.pages.SetAt(kBmxMaxEntries + 1, 10), -1);
  EXPECT_EQ(set.GetCount(BMX_TBL_PAGES), kBmxMaxEntries);
  // Counts past 16,384 entries, where 16-bit doubling used to overflow.
  BmxTableSet colours;
  for (int i = 0; i < 17000; ++i) {
    ColourRecord c{};
    c.model = 5;
    // The low and high byte of i together make 17,000 different colours.
    c.c[0] = (uint8_t)i;
    c.c[1] = (uint8_t)(i >> 8);
    ASSERT_EQ(colours.colours.Append(&c), i + 1);
  }
  EXPECT_EQ(colours.GetCount(BMX_TBL_COLOURS), 17000);
}

TEST(BmxTables, OsTags) {
  bool native = false;
  EXPECT_EQ(BmxOsTagTable::CodeOf("Windows 3.1", &native), 2);
  EXPECT_TRUE(native);
  EXPECT_EQ(BmxOsTagTable::CodeOf("Macintosh", &native), 4);
  EXPECT_FALSE(native);
  EXPECT_EQ(BmxOsTagTable::CodeOf("Unknown", nullptr), 1);
  EXPECT_EQ(BmxOsTagTable::CodeOf("BeOS", nullptr), 1);
  // Tag 0 stands for the default and has the name of tag 2; tags 1 and 3 have no name and give
  // null.
  EXPECT_STREQ(BmxOsTagTable::NameOf(0), "Windows 3.1");
  EXPECT_STREQ(BmxOsTagTable::NameOf(4), "Macintosh");
  EXPECT_EQ(BmxOsTagTable::NameOf(1), nullptr);
  EXPECT_EQ(BmxOsTagTable::NameOf(3), nullptr);
  EXPECT_EQ(BmxDefaultOsTag(0), 2);
}

TEST(BmxTables, PathBufferLayout) {
  HmHandle h = BmxPathBufferCreate(3);
  ASSERT_NE(h, 0u);
  // With three points the types start at byte 10 and the points at byte 15, two bytes after the
  // last type. Three points of 8 bytes then end at 15 + 24 = 39.
  EXPECT_EQ(HmGetSize(h), 39u);
  int32_t extra = -1, count = -1;
  const uint8_t* types = nullptr;
  const int32_t* points = nullptr;
  ASSERT_EQ(BmxPathBufferGet(h, &extra, &count, &types, &points), 0);
  EXPECT_EQ(count, 3);
  EXPECT_EQ(extra, 0);
  // The difference holds because locking the block again gives the same address.
  EXPECT_EQ(types - static_cast<const uint8_t*>(HmLock(h, 0)), 10);
  EXPECT_EQ(reinterpret_cast<const uint8_t*>(points) - static_cast<const uint8_t*>(HmLock(h, 0)), 15);
  // A null handle is refused with 100 before the null result pointers matter.
  EXPECT_EQ(BmxPathBufferGet(0, nullptr, nullptr, nullptr, nullptr), 100);
  HmFree(h);
}
