// The job's font set-up over a font list: Type 3 fonts from glyph bitmaps
// on the printer route, fonts built from outlines and downloaded once per
// face and style, re-encoded printer fonts and their names, with a font
// manager that answers from tables.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "psengine/psfont.h"
#include "psengine/psfontsetup.h"
#include "tests/psengine/objects/objfix.h"

namespace {

// Faces: 3 "Sans Face" (a text face), 9 "Dings" (symbol), 12 "Sans".
BOOL Info(int index, FaceInfo* info) {
  *info = FaceInfo{};
  const char* name = index == 3 ? "Sans Face" : index == 9 ? "Dings" : index == 12 ? "Sans" : nullptr;
  if (!name) return FALSE;
  std::snprintf(info->faceName, sizeof info->faceName, "%s", name);
  info->faceIndex = index;
  info->kind = FM_KIND_GDI;
  info->flags = index == 9 ? FM_FI_SYMBOL : FM_FI_TEXT;
  return TRUE;
}
bool g_resident = false;
BOOL Display(FmFaceDisplayRequest* r) {
  FaceInfo info;
  if (!Info(r->faceIndex, &info)) return FALSE;
  std::snprintf(r->name, r->nameSize, "%s", info.faceName);
  if (r->residentName) std::snprintf(r->residentName, r->residentSize, "%s", g_resident ? "Helvetica" : "");
  if (r->resident) *r->resident = g_resident;
  return TRUE;
}
int g_selected = 0;
FontHandle Select(int, uint32_t, int height) {
  ++g_selected;
  return height;
}
BOOL Release(FontHandle) {
  --g_selected;
  return TRUE;
}
// "A" 9 pixels wide, "B" 17, both 3 rows; a blank has no bitmap.
BOOL Bitmap(FontHandle, UINT code, RECT* box, HmHandle* block, void** bits, DWORD* count) {
  if (code == ' ') {
    *box = RECT{0, 0, 0, 0};
    *block = 0;
    *bits = nullptr;
    *count = 0;
    return TRUE;
  }
  if (code == 'C') {  // a black square of 16 pixels on the baseline
    *count = 32;
    if (!HmAllocLock(block, bits, *count)) return FALSE;
    std::memset(*bits, 0xFF, *count);
    *box = RECT{0, 16, 16, 0};
    return TRUE;
  }
  int w = code == 'A' ? 9 : code == 'B' ? 17 : 0;
  if (!w) return FALSE;
  DWORD stride = static_cast<DWORD>((w + 15) / 16 * 2);
  *count = stride * 3;
  if (!HmAllocLock(block, bits, *count)) return FALSE;
  auto* b = static_cast<uint8_t*>(*bits);
  for (DWORD i = 0; i < *count; ++i) b[i] = static_cast<uint8_t>(0x10 + i);
  *box = RECT{1, 2, 1 + w, -1};
  return TRUE;
}
BOOL NoType1(const char*, int, std::string*, std::string*) { return FALSE; }

BOOL Advance(FontHandle, const WORD* codes, int, LONG* out) {
  *out = codes[0] == 32 ? 250 : codes[0] < 32 ? 0 : 600;
  return TRUE;
}
BOOL Outline(int, UINT code, HmHandle* block, void** address) {
  if (code != 'A' && code != 'B') return FALSE;
  std::vector<POINT> p = {{100, 0}, {500, 0}, {300, code == 'A' ? 700 : 600}, {100, 0}};
  std::vector<BYTE> t = {PATH_MOVE, PATH_LINE, PATH_LINE, PATH_LINE | PATH_CLOSED};
  uint16_t n = static_cast<uint16_t>(p.size());
  *block = HmAlloc(0x42, 0, 4 + 9 * n);
  auto* b = static_cast<uint8_t*>(HmLock(*block, 0));
  std::memcpy(b, &n, 2);
  std::memcpy(b + 4, p.data(), 8 * n);
  std::memcpy(b + 4 + 8 * n, t.data(), n);
  *address = b;
  return TRUE;
}
BOOL NoVector(FontHandle, LONG*) { return FALSE; }
BOOL NotSubstitute(FontHandle) { return FALSE; }
BOOL Height(FontHandle, int* h) {
  *h = 1000;
  return TRUE;
}

class SetupTest : public ObjectTest {
 protected:
  void SetUp() override {
    ObjectTest::SetUp();
    g_resident = false;
    g_selected = 0;
    PsSetupServices s{Select, Release, Info, Display, Bitmap, NoType1};
    PsSetSetupServices(&s);
    PsTextFonts f{Advance, NoVector, NotSubstitute, Height, Outline, Info};
    PsSetTextFonts(&f);
  }
  void TearDown() override {
    PsSetSetupServices(nullptr);
    PsSetTextFonts(nullptr);
    ObjectTest::TearDown();
  }
  // Adds the codes of a font to the job's list (locked again after).
  void Add(PrintJob* job, int face, int height, uint32_t style, const char* codes, int type3 = 1) {
    PsUnlockDocumentLists(job);
    FontKey key{face, height, style};
    for (const char* c = codes; *c; ++c)
      ASSERT_TRUE(ResListAddFontChar(job->engine->fontList, &key, static_cast<unsigned char>(*c), type3, 0, nullptr));
    PsLockDocumentLists(job);
  }
  FontList* List(PrintJob* job) { return static_cast<FontList*>(job->engine->fonts); }
  const FontEntry* Entry(PrintJob* job, int face, int height, uint32_t style) {
    FontKey key{face, height, style};
    int at = 0;
    return ResListFindFont(List(job), &key, &at) ? &List(job)->entries[at] : nullptr;
  }
  PrintJob* Type3Job() {
    PrintJob* job = PrinterJob();
    job->resolutionX = job->resolutionY = 300;
    job->layoutKind = 1;
    job->rows = job->columns = 1;
    job->engine->type3FontLimit = 1;
    job->engine->type3SizeLimit = 1000;
    return job;
  }
};

TEST_F(SetupTest, Type3FontsOfGlyphBitmapsOnThePrinterRoute) {
  PrintJob* job = Type3Job();
  Add(job, 3, 254000, 0x40, " ");         // blanks only: nothing defined
  Add(job, 12, 254000, 0x1000, "A B");    // the first eligible font
  Add(job, 12, 508000, 0x1000, "B");      // past the limit of one
  PsSetupFonts(job, 1);
  EXPECT_EQ(g_selected, 0) << "every selected font is released";
  std::string out = Output();
  std::vector<std::string> lines = Lines(out);
  const std::string name = "B12-254000Sans-Bold";
  EXPECT_EQ(Count(out, "%%BeginResource: font B"), 1) << out;
  int at = Find(lines, "%%BeginResource: font " + name);
  ASSERT_GE(at, 0) << out;
  EXPECT_EQ(lines[at + 1], "/" + name + " [300 0 0 0 0 0] [-300 -300 300 300] [1 300 div 0 0 1 300 div 0 0] ZB");
  // "A": advance 600/254000 x 300 pixels; box left 1, bottom -1, right 10,
  // top 2; rows of 2 bytes stay 2 bytes.
  EXPECT_EQ(lines[at + 2], "[0.70866 0 1 -1 10 2] {");
  EXPECT_EQ(lines[at + 3], "9 3 true [1 0 0 -1 -1 2] {<");
  EXPECT_EQ(lines[at + 4], "101112131415>} imagemask");
  EXPECT_EQ(lines[at + 5], "} 65 /B41 /" + name + " ZBAddChar");
  // The blank: an empty procedure.
  EXPECT_EQ(lines[at + 6], "[0.29528 0 0 0 0 0] {");
  EXPECT_EQ(lines[at + 7], "} 32 /B20 /" + name + " ZBAddChar");
  // "B" 17 pixels: rows of 4 bytes written with 3.
  EXPECT_EQ(lines[at + 8], "[0.70866 0 1 -1 18 2] {");
  EXPECT_EQ(lines[at + 9], "17 3 true [1 0 0 -1 -1 2] {<");
  EXPECT_EQ(lines[at + 10], "10111214151618191a>} imagemask");
  EXPECT_EQ(lines[at + 11], "} 66 /B42 /" + name + " ZBAddChar");
  EXPECT_EQ(lines[at + 12], "%%EndResource");
  const FontEntry* blank = Entry(job, 3, 254000, 0x40);
  const FontEntry* type3 = Entry(job, 12, 254000, 0x1000);
  const FontEntry* late = Entry(job, 12, 508000, 0x1000);
  ASSERT_TRUE(blank && type3 && late);
  EXPECT_EQ(blank->state & 0xFF, 1u);
  EXPECT_EQ(type3->state & 0xFF, 2u);
  EXPECT_STREQ(type3->names[0], name.c_str());
  EXPECT_STREQ(type3->names[1], name.c_str());
  EXPECT_EQ(type3->resourceClass, 2);
  // Past the Type 3 limit of one the font is downloaded as Type 1 (this
  // printer's job allows fonts built from outlines).
  EXPECT_EQ(late->state & 0xFF, 3u);
  EXPECT_STREQ(late->names[1], "R12-Sans-Bold");
}

TEST_F(SetupTest, Type3IsRefusedByTheLayoutAndTheSizeLimit) {
  struct Case {
    uint32_t layoutOptions;
    int rows;
    int sizeLimit;
  } cases[] = {{0x2, 1, 1000}, {0x8, 1, 1000}, {0, 2, 1000}, {0, 1, 299}};
  for (const Case& c : cases) {
    PrintJob* job = Type3Job();
    job->layoutOptions = c.layoutOptions;
    job->rows = c.rows;
    job->engine->type3SizeLimit = c.sizeLimit;
    Add(job, 12, 254000, 0x1000, "A");
    FontEntry* e = &List(job)->entries[0];
    char base[90] = "Sans", name[90] = "";
    EXPECT_EQ(PsDefineType3Font(job, e, base, sizeof base, name, sizeof name), 0) << c.layoutOptions << " " << c.rows;
    EXPECT_EQ(Output(), "");
    PsUnlockDocumentLists(job_);
    PrintJobDestroy(job_);
    job_ = nullptr;
    if (ic_) DeleteDC(ic_);
    ic_ = nullptr;
  }
}

TEST_F(SetupTest, GhostscriptDrawsTheType3Font) {
  if (std::system("command -v gs > /dev/null 2>&1") != 0) GTEST_SKIP() << "gs is not installed";
  PrintJob* job = FileJob();
  job->resolutionX = job->resolutionY = 72;
  job->layoutKind = 1;
  job->rows = job->columns = 1;
  job->engine->type3SizeLimit = 1000;
  ASSERT_TRUE(PsBeginJob(job));
  Add(job, 12, 254000, 0x40, "C ");
  char base[90] = "Sans", name[90] = "";
  ASSERT_EQ(PsDefineType3Font(job, &List(job)->entries[0], base, sizeof base, name, sizeof name), 1);
  EXPECT_STREQ(name, "B12-254000Sans");
  // 72 pixels to the unit: the square is 16/72 of the size, 50 points at
  // 225; the blank advances by 250/254000 x 72 pixels.
  PsEmit(job, "/B12-254000Sans 225 z 100 300 moveto (C C) show showpage\r\n");
  Output();
  std::string errors, page = GsRender(file_->path(), "pgmraw", ConfigFile("type3.pgm"), &errors);
  EXPECT_EQ(errors, "");
  ASSERT_FALSE(page.empty());
  const unsigned char* px = reinterpret_cast<const unsigned char*>(page.data());
  auto dark = [&](int x, int y) { return px[(791 - y) * 612 + x] < 128; };
  EXPECT_TRUE(dark(110, 310));
  EXPECT_TRUE(dark(145, 345));
  EXPECT_FALSE(dark(155, 310));
  EXPECT_FALSE(dark(110, 355));
}

TEST_F(SetupTest, OutlineFontsAreDownloadedOncePerFaceAndStyle) {
  PrintJob* job = FileJob();
  job->layoutOptions |= 0x10000000 | 0x20000000 | 0x4000000;
  Add(job, 3, 100000, 0x40, "A");
  Add(job, 3, 200000, 0x40, "B ");
  Add(job, 3, 300000, 0x40, " ");  // blanks: never built
  PsSetupFonts(job, 1);
  std::string out = Output();
  EXPECT_EQ(Count(out, "%%BeginResource: font SansFace\r\n"), 1) << out;
  EXPECT_EQ(Count(out, "SketraReencodeVect /_R3-SansFace /SansFace Z\r\n"), 1) << out;
  const FontEntry* first = Entry(job, 3, 100000, 0x40);
  const FontEntry* second = Entry(job, 3, 200000, 0x40);
  const FontEntry* blank = Entry(job, 3, 300000, 0x40);
  ASSERT_TRUE(first && second && blank);
  for (const FontEntry* e : {first, second}) {
    EXPECT_EQ(e->state & 0xFF, 3u);
    EXPECT_STREQ(e->names[0], "SansFace");
    EXPECT_STREQ(e->names[1], "R3-SansFace");
    EXPECT_EQ(e->resourceClass, 2);
  }
  EXPECT_EQ(blank->state & 0xFF, 1u);
}

TEST_F(SetupTest, TheBuiltFontHoldsTheCodesOfEveryEntryOfItsFace) {
  if (std::system("command -v gs > /dev/null 2>&1") != 0) GTEST_SKIP() << "gs is not installed";
  PrintJob* job = FileJob();
  job->layoutOptions |= 0x10000000 | 0x20000000 | 0x4000000;
  Add(job, 3, 100000, 0x40, "A");
  Add(job, 3, 200000, 0x40, "B");
  ASSERT_TRUE(PsBeginJob(job));
  // The re-encoded copy draws both glyphs, "B" coming from the second entry.
  PsEmit(job, "/_R3-SansFace findfont 100 scalefont setfont 100 300 moveto (AB) show showpage\r\n");
  std::string text = Output();
  std::string errors, page = GsRender(file_->path(), "pgmraw", ConfigFile("setup.pgm"), &errors);
  EXPECT_EQ(errors, "");
  ASSERT_FALSE(page.empty());
  const unsigned char* px = reinterpret_cast<const unsigned char*>(page.data());
  auto dark = [&](int x, int y) { return px[(791 - y) * 612 + x] < 128; };
  // Triangles from x 10 to 50 (units of 1/1000 of 100 points) above the
  // baseline; "B" 60 points on.
  EXPECT_TRUE(dark(130, 310));
  EXPECT_TRUE(dark(190, 310));
  EXPECT_FALSE(dark(130, 390));
}

TEST_F(SetupTest, ResidentFontsAreReencodedUnderANameOfTheirOwn) {
  g_resident = true;
  PrintJob* job = FileJob();
  job->layoutOptions |= 0x10000000;
  Add(job, 3, 100000, 0x40, "AB");
  PsSetupFonts(job, 1);
  PsWriteTrailer(job);
  std::string out = Output();
  std::vector<std::string> lines = Lines(out);
  ASSERT_GE(lines.size(), 17u) << out;
  // The trailer asks the printer for the font itself, not the job's copy.
  EXPECT_NE(Find(lines, "%%DocumentNeededResources: font Helvetica"), -1) << out;
  EXPECT_EQ(lines[16], "SketraReencodeVect /_R3-Helvetica /Helvetica Z");
  EXPECT_EQ(lines[0].substr(0, 22), "[ 0 0 0 0 0 0 0 0 0 0 ");
  const FontEntry* e = Entry(job, 3, 100000, 0x40);
  EXPECT_STREQ(e->names[0], "Helvetica");
  EXPECT_STREQ(e->names[1], "R3-Helvetica");
  EXPECT_EQ(e->resourceClass, 1);
  EXPECT_EQ(e->state & 0xFF, 3u);
  // On the print-file route without the printer-font switch nothing is
  // written: the fonts stay outlines.
  PsUnlockDocumentLists(job_);
  PrintJobDestroy(job_);
  job_ = nullptr;
  job = FileJob();
  Add(job, 3, 100000, 0x40, "AB");
  PsSetupFonts(job, 1);
  EXPECT_EQ(Output(), "");
  EXPECT_EQ(Entry(job, 3, 100000, 0x40)->state & 0xFF, 1u);
}

TEST_F(SetupTest, ReencodeKeepsDriverAndSymbolNames) {
  PrintJob* job = FileJob();
  Add(job, 9, 100000, 0x40, "AB");
  Add(job, 3, 100000, 0x40, "AB");
  FontList* list = List(job);
  FaceInfo symbol, text;
  Info(9, &symbol);
  Info(3, &text);
  char out[90];
  // A font the driver downloads under its own name is not re-encoded.
  PsWriteReencode(job, 1000, &list->entries[0], list, 0, 1, &text, "MSTT31c1a0", out, sizeof out);
  EXPECT_STREQ(out, "MSTT31c1a0");
  EXPECT_EQ(Output(), "");
  // A symbol font keeps its name and writes nothing in the download pass.
  PsWriteReencode(job, 1000, &list->entries[1], list, 1, 1, &symbol, "Dings", out, sizeof out);
  EXPECT_STREQ(out, "Dings");
  EXPECT_EQ(Output(), "");
}

TEST_F(SetupTest, MarksFontAndDriverQueriesOnThePrinterRoute) {
  PrintJob* job = Type3Job();
  job->layoutOptions |= 0x10000;
  // The printer holds the font but the driver cannot name it (the table's
  // printers know no download escapes): the entry is left as it was.
  PsUnlockDocumentLists(job);
  FontKey key{3, 100000, 0x40};
  ASSERT_TRUE(ResListAddFontChar(job->engine->fontList, &key, 'A', 1, 1, "Courier"));
  PsLockDocumentLists(job);
  char name[90] = {};
  int kind = 0;
  EXPECT_EQ(PsQueryDriverFace(static_cast<HDC>(job->output), "Courier", FALSE, FALSE, name, sizeof name, &kind), 0);
  PsSetupFonts(job, 1);
  EXPECT_EQ(Output(), "[] SketraReencodeVect /Courier /Courier Z\r\n");
  EXPECT_EQ(List(job)->entries[0].state & 0xFF, 0u);
}

TEST_F(SetupTest, Type1FontNamesFromTheClearText) {
  struct Case {
    std::string text;
    const char* name;
  } cases[] = {
      {"%!PS-AdobeFont-1.0: X\n/FontName /NimbusSans-Regular def\n", "NimbusSans-Regular"},
      {std::string("\x80\x01\x10\x00\x00\x00", 6) + "/FontName/Ab(c) def", "Ab"},
      {"/FontName (NotAName) def /FontName /Later def", "Later"},
      {"/FontName /", nullptr},
      {"/FontNam", nullptr},
  };
  for (const Case& c : cases) {
    char out[8];
    BOOL ok = PsReadType1FontName(reinterpret_cast<const uint8_t*>(c.text.data()), c.text.size(), out, sizeof out);
    EXPECT_EQ(ok, c.name != nullptr) << c.text;
    if (c.name) EXPECT_EQ(std::string(out), std::string(c.name).substr(0, 7)) << c.text;
  }
}

}  // namespace
