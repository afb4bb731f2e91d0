/*
 * Runs the Far-East language support against a simulated window system, so no real fonts, windows
 * or input method take part. The fixture points KINRA3D_CONFIG at a scratch folder; a test writes
 * an [intl] section to win.ini there and calls FeInit to put the module into a language. The hooks
 * installed in SetUp send font enumeration, messages, combo box traffic and caret moves to free
 * functions working on the FakeSystem behind g_sys. A test fills that object beforehand and reads
 * back what the module did to it.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "suite/runtime/fareast.h"
#include "tests/support/testsupport.h"

namespace {

using testsupport::ScratchDir;
using testsupport::WriteFileBytes;

// One entry of the font list, offered in list order; type is the font type flag handed to the
// callback.
struct FakeFont {
  std::string face;
  BYTE charset;
  DWORD type;
};

// form and font are copies made while the message is being sent, because lParam points into memory
// that may be gone when the test looks. The one that wParam does not select stays zero.
struct SentMessage {
  HWND window;
  UINT message;
  WPARAM wParam;
  FeCompositionForm form;
  LOGFONTA font;
};

// What the window system and the font list look like to the module.
struct FakeSystem {
  std::vector<FakeFont> fonts;
  // Adds up over all enumerations until a test resets it.
  int fontsVisited = 0;
  std::vector<SentMessage> sent;
  std::vector<std::string> combo;
  // -1 means that nothing is selected.
  LRESULT selection = -1;
  POINT caret = {-1, -1};
  // Differs from 0 and 1, so a test can tell an answer passed on from Send from a result the
  // module made itself.
  LRESULT answer = 77;
};
// The hooks take no context argument, so they reach the running test's system through this
// pointer. They use it unchecked: it must be set before a hook runs.
FakeSystem* g_sys = nullptr;

// Ends at the first callback that returns 0, which lets fontsVisited show how far a search went.
int EnumFonts(FONTENUMPROCA proc, LPARAM data) {
  for (const FakeFont& f : g_sys->fonts) {
    LOGFONTA lf = {};
    std::strncpy(lf.lfFaceName, f.face.c_str(), LF_FACESIZE - 1);
    lf.lfCharSet = f.charset;
    TEXTMETRICA tm = {};
    ++g_sys->fontsVisited;
    if (!proc(&lf, &tm, f.type, data)) return 0;
  }
  return 1;
}

// The meaning of lp is chosen by wp alone: 0x0C brings a composition form, 0x0A a font. The
// message number is recorded for the test to check.
LRESULT Send(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  SentMessage s = {w, m, wp, {}, {}};
  if (wp == 0x0C) s.form = *reinterpret_cast<const FeCompositionForm*>(lp);
  if (wp == 0x0A) s.font = *reinterpret_cast<const LOGFONTA*>(lp);
  g_sys->sent.push_back(s);
  return g_sys->answer;
}

// A combo box with the messages the module uses.
LRESULT SendItem(HWND, int, UINT m, WPARAM wp, LPARAM lp) {
  std::vector<std::string>& items = g_sys->combo;
  LRESULT n = LRESULT(items.size());
  switch (m) {
    case 0x146: return n;
    case 0x147: return g_sys->selection;
    case 0x148:
      if (LRESULT(wp) >= n) return -1;
      // No length is passed, so the caller's buffer must hold the text and its terminator; message
      // 0x149 gives the length without the terminator.
      std::strcpy(reinterpret_cast<char*>(lp), items[wp].c_str());
      return LRESULT(items[wp].size());
    case 0x149: return LRESULT(wp) < n ? LRESULT(items[wp].size()) : -1;
    case 0x144:
      if (LRESULT(wp) >= n) return -1;
      items.erase(items.begin() + LONG(wp));
      // Keeps the selection on the same text: with item 3 selected, deleting item 0 moves it to 2.
      // Deleting the selected item itself clears it.
      if (g_sys->selection == LRESULT(wp)) g_sys->selection = -1;
      else if (g_sys->selection > LRESULT(wp)) --g_sys->selection;
      return n - 1;
    case 0x14E:
      // An index past the end clears the selection. So does -1, which is below n once cast back to
      // signed.
      g_sys->selection = LRESULT(wp) < n ? LRESULT(wp) : -1;
      return g_sys->selection;
  }
  return 0;
}

BOOL SetCaret(int x, int y) {
  g_sys->caret = {x, y};
  return TRUE;
}

class FarEast : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* old = std::getenv("KINRA3D_CONFIG");
    hadConfig_ = old != nullptr;
    if (old) oldConfig_ = old;
    setenv("KINRA3D_CONFIG", dir_.path().c_str(), 1);
    g_sys = &sys;
    FeHooks hooks = {EnumFonts, Send, SendItem, SetCaret, nullptr};
    FeSetHooks(&hooks);
  }
  void TearDown() override {
    // The order matters: without win.ini FeInit finds no language, and it runs while the hooks,
    // g_sys and the scratch folder setting are still in place.
    std::remove(dir_.file("win.ini").c_str());
    FeInit();  // back to no language
    FeSetHooks(nullptr);
    g_sys = nullptr;
    if (hadConfig_) setenv("KINRA3D_CONFIG", oldConfig_.c_str(), 1);
    else unsetenv("KINRA3D_CONFIG");
  }
  // Changes the file alone. FeDetectLanguage sees that at once, but the module's current language
  // waits for FeInit, which Start adds.
  void System(const std::string& intl) { WriteFileBytes(dir_.file("win.ini"), "[intl]\n" + intl); }
  void Start(const std::string& intl) {
    System(intl);
    FeInit();
  }

  FakeSystem sys;

 private:
  ScratchDir dir_;
  bool hadConfig_ = false;
  std::string oldConfig_;
};

// The preferred Japanese face, written as escaped bytes so that the comparison does not depend on
// the source file's encoding.
const char kJapaneseFace[] = "\x82\x6C\x82\x72\x20\x96\xBE\x92\xA9";

// A language needs both entries to agree: jpn with country 1 gives none, and neither entry is
// enough alone. Letter case in sLanguage does not count.
TEST_F(FarEast, LanguageDetection) {
  struct Case {
    const char* intl;
    int kind;
  };
  const Case cases[] = {
      {"sLanguage=JPN\niCountry=81\n", FE_LANG_JAPANESE},
      {"sLanguage=jpn\niCountry=81\n", FE_LANG_JAPANESE},
      {"sLanguage=jpn\niCountry=1\n", FE_LANG_NONE},
      {"sLanguage=jpn\n", FE_LANG_NONE},
      {"sLanguage=kor\niCountry=82\n", FE_LANG_KOREAN},
      {"sLanguage=kor\niCountry=886\n", FE_LANG_NONE},
      {"sLanguage=Cht\niCountry=886\n", FE_LANG_TCHINESE},
      {"sLanguage=chs\niCountry=86\n", FE_LANG_NONE},
      {"sLanguage=enu\niCountry=1\n", FE_LANG_NONE},
      {"iCountry=81\n", FE_LANG_NONE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.intl);
    System(c.intl);
    EXPECT_EQ(FeDetectLanguage(), c.kind);
  }
  // A missing win.ini means no language rather than an error.
  std::remove((std::string(std::getenv("KINRA3D_CONFIG")) + "/win.ini").c_str());
  EXPECT_EQ(FeDetectLanguage(), FE_LANG_NONE);
}

TEST_F(FarEast, KindAndCharset) {
  struct Case {
    const char* intl;
    int charset;
    BOOL japanese, chinese, korean;
  };
  const Case cases[] = {
      {"sLanguage=jpn\niCountry=81\n", 128, 1, 0, 0},
      {"sLanguage=cht\niCountry=886\n", 136, 0, 1, 0},
      {"sLanguage=kor\niCountry=82\n", 129, 0, 0, 1},
      {"sLanguage=deu\niCountry=49\n", 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.intl);
    Start(c.intl);
    EXPECT_EQ(FeGetCharset(), c.charset);
    EXPECT_EQ(FeIsJapanese(), c.japanese);
    EXPECT_EQ(FeIsChinese(), c.chinese);
    EXPECT_EQ(FeIsKorean(), c.korean);
    // Charset 0 marks a system without a Far-East language, so the table needs no separate column
    // for this.
    EXPECT_EQ(FeIsFarEast(), c.charset != 0);
  }
}

TEST_F(FarEast, JapaneseFontSearchStopsAtThePreferredFace) {
  sys.fonts = {{"Bitmap", 128, RASTER_FONTTYPE},
               {"@Vertical", 128, TRUETYPE_FONTTYPE},
               {"Gothic", 128, TRUETYPE_FONTTYPE},
               {"Western", 0, TRUETYPE_FONTTYPE},
               {kJapaneseFace, 128, TRUETYPE_FONTTYPE},
               {"Later", 128, TRUETYPE_FONTTYPE}};
  Start("sLanguage=jpn\niCountry=81\n");
  char name[LF_FACESIZE] = "";
  EXPECT_TRUE(FeGetDbcsFontName(name, sizeof name));
  EXPECT_STREQ(name, kJapaneseFace);
  // Five visits mean the callback returned 0 at the preferred face: "Later" was not offered,
  // although it has the right charset and type too.
  EXPECT_EQ(sys.fontsVisited, 5);

  // Without the preferred face the last font of the set wins.
  sys.fonts.erase(sys.fonts.begin() + 4);
  Start("sLanguage=jpn\niCountry=81\n");
  FeGetDbcsFontName(name, sizeof name);
  EXPECT_STREQ(name, "Later");
}

TEST_F(FarEast, OtherLanguagesTakeTheLastFontOfTheirSet) {
  sys.fonts = {{"Ming", 136, TRUETYPE_FONTTYPE},
               {"Song", 134, TRUETYPE_FONTTYPE},
               {"Batang", 129, TRUETYPE_FONTTYPE},
               {"@Ming", 136, TRUETYPE_FONTTYPE}};
  char name[LF_FACESIZE];
  Start("sLanguage=cht\niCountry=886\n");
  FeGetDbcsFontName(name, sizeof name);
  // "@Ming" follows with charset 136, so getting "Song" also shows that faces beginning with @ are
  // passed over.
  EXPECT_STREQ(name, "Song");  // Traditional Chinese also takes GB2312 faces
  Start("sLanguage=kor\niCountry=82\n");
  FeGetDbcsFontName(name, sizeof name);
  EXPECT_STREQ(name, "Batang");
  sys.fonts.clear();
  Start("sLanguage=kor\niCountry=82\n");
  FeGetDbcsFontName(name, sizeof name);
  // An empty font set clears the buffer, which still held "Batang" from the previous lookup.
  EXPECT_STREQ(name, "");
  // Without a Far-East language nothing is looked up or copied.
  sys.fonts = {{"Batang", 129, TRUETYPE_FONTTYPE}};
  sys.fontsVisited = 0;
  Start("sLanguage=enu\niCountry=1\n");
  // Success does not imply a name here, so a caller has to initialize the buffer before asking.
  std::strcpy(name, "untouched");
  EXPECT_TRUE(FeGetDbcsFontName(name, sizeof name));
  EXPECT_STREQ(name, "untouched");
  EXPECT_EQ(sys.fontsVisited, 0);
}

TEST_F(FarEast, CharacterSets) {
  // The low byte decides: 0x180 counts as 128, while 0x100 counts as 0.
  for (UINT cs : {128u, 129u, 134u, 136u, 0x180u}) EXPECT_TRUE(FeIsDbcsCharset(cs)) << cs;
  for (UINT cs : {0u, 1u, 130u, 255u, 0x100u}) EXPECT_FALSE(FeIsDbcsCharset(cs)) << cs;
  LOGFONTA lf = {};
  lf.lfCharSet = 136;
  EXPECT_TRUE(FeIsDbcsCharsetFont(&lf));
  lf.lfCharSet = 0;
  EXPECT_FALSE(FeIsDbcsCharsetFont(&lf));

  Start("sLanguage=enu\niCountry=1\n");
  UINT out = 0;
  EXPECT_TRUE(FeMapCharset(0x180, &out));
  EXPECT_EQ(out, 0x80u);
  Start("sLanguage=jpn\niCountry=81\n");
  FeMapCharset(0x80, &out);
  EXPECT_EQ(out, 0xFCFCu);
  // A preset value that survives shows that charset 0 writes no output on a Japanese system,
  // although 0x80 did.
  out = 5;
  FeMapCharset(0, &out);
  EXPECT_EQ(out, 5u);
}

TEST_F(FarEast, ImePlacementOnJapaneseAndKoreanOnly) {
  HWND window = reinterpret_cast<HWND>(0x1000);
  FeImeRecord rec = {};
  rec.window = window;
  Start("sLanguage=jpn\niCountry=81\n");
  // 77 is the answer of Send handed through, so one call both moves the caret and reports the
  // result of the message.
  EXPECT_EQ(FeSetCaretPos(&rec, 12, 34), 77);
  EXPECT_EQ(sys.caret.x, 12);
  EXPECT_EQ(sys.caret.y, 34);
  ASSERT_EQ(sys.sent.size(), 1u);
  EXPECT_EQ(sys.sent[0].window, window);
  EXPECT_EQ(sys.sent[0].message, 0x283u);
  // This is the 0x0C that made Send record the form; that x is 12 as well is a coincidence.
  EXPECT_EQ(sys.sent[0].wParam, 12u);
  EXPECT_EQ(sys.sent[0].form.style, 0x22u);
  EXPECT_EQ(sys.sent[0].form.position.x, 12);
  EXPECT_EQ(sys.sent[0].form.position.y, 34);

  // The caller supplies the height alone. The charset comes from the current language, 128 for
  // Japanese, and the face name stays empty.
  EXPECT_EQ(FeSetImeFontHeight(&rec, -16), 77);
  ASSERT_EQ(sys.sent.size(), 2u);
  const LOGFONTA& f = sys.sent[1].font;
  EXPECT_EQ(sys.sent[1].wParam, 10u);
  EXPECT_EQ(f.lfHeight, -16);
  EXPECT_EQ(f.lfWeight, 400);
  EXPECT_EQ(f.lfCharSet, 128);
  EXPECT_EQ(f.lfOutPrecision, 6);
  EXPECT_EQ(f.lfQuality, PROOF_QUALITY);
  EXPECT_EQ(f.lfPitchAndFamily, VARIABLE_PITCH | FF_MODERN);
  EXPECT_STREQ(f.lfFaceName, "");

  Start("sLanguage=kor\niCountry=82\n");
  EXPECT_EQ(FeSetImePos(&rec, 1, 2), 77);
  EXPECT_EQ(sys.sent.size(), 3u);

  // Traditional Chinese and other systems leave the input method alone.
  for (const char* intl : {"sLanguage=cht\niCountry=886\n", "sLanguage=enu\niCountry=1\n"}) {
    SCOPED_TRACE(intl);
    Start(intl);
    // The module's own 1 instead of 77, with the message count still at 3, shows that nothing was
    // sent.
    EXPECT_EQ(FeSetImePos(&rec, 5, 6), 1);
    EXPECT_EQ(FeSetImeFont(&rec, &f), 1);
    EXPECT_EQ(FeSetImeFontHeight(&rec, 10), 1);
    EXPECT_EQ(sys.sent.size(), 3u);
  }
}

TEST_F(FarEast, StoringTheImeValue) {
  FeImeRecord rec = {};
  Start("sLanguage=enu\niCountry=1\n");
  EXPECT_EQ(FeStoreImeValue(&rec, 9), 1);
  EXPECT_EQ(rec.value, 0u);
  Start("sLanguage=cht\niCountry=886\n");
  // The value is stored although the call reports 0 for the missing window, so a 0 does not mean
  // that the record is unchanged.
  EXPECT_EQ(FeStoreImeValue(&rec, 9), 0);  // no window
  EXPECT_EQ(rec.value, 9u);
  rec.window = reinterpret_cast<HWND>(0x10);
  EXPECT_EQ(FeStoreImeValue(&rec, 10), 1);
  EXPECT_EQ(rec.value, 10u);
}

// Entries beginning with @ are removed while the selection follows its text. In the second row "D"
// is selected at 3; removing "@A" and "@C" brings it to 1, still on "D". In the first row the
// selected entry is itself removed, leaving -1.
TEST_F(FarEast, VerticalFontsLeaveTheComboBox) {
  struct Case {
    std::vector<std::string> items;
    LRESULT selection;
    std::vector<std::string> left;
    LRESULT selectionAfter;
  };
  const Case cases[] = {
      // The selected vertical face has no plain entry that begins with it.
      {{"Face", "@Face"}, 1, {"Face"}, -1},
      {{"@A", "B", "@C", "D"}, 3, {"B", "D"}, 1},
      {{"@A", "b", "@C"}, 1, {"b"}, 0},
      {{"@A", "B"}, -1, {"B"}, -1},
  };
  Start("sLanguage=jpn\niCountry=81\n");
  for (const Case& c : cases) {
    sys.combo = c.items;
    sys.selection = c.selection;
    EXPECT_TRUE(FeFilterVerticalFonts(nullptr, 100));
    EXPECT_EQ(sys.combo, c.left);
    EXPECT_EQ(sys.selection, c.selectionAfter);
  }
  Start("sLanguage=enu\niCountry=1\n");
  sys.combo = {"@A", "B"};
  sys.selection = 0;
  // Without a Far-East language the call succeeds and leaves even a selected @ entry in place.
  EXPECT_TRUE(FeFilterVerticalFonts(nullptr, 100));
  EXPECT_EQ(sys.combo, (std::vector<std::string>{"@A", "B"}));
  EXPECT_EQ(sys.selection, 0);
}

}  // namespace
