// The program under the user's locale, through its own start-up: the code
// page follows LC_ALL (a locale generated on the machine by scripts/setup),
// so a Russian user opens and saves "Документы/сцена.k3d" and a Japanese
// one "シーン.k3d"; Object > New Text typed through a keyboard of the
// script makes the glyphs of the letters typed (their loops, proportions
// and advances are those FreeType reads from the face's own file); a
// German user's "Ωmega.k3d" on the command line is refused with a box
// that says why.
#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <sys/stat.h>

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/dialogs/dlgids.h"
#include "app/shell/sceneframe.h"
#include "appfixture.h"
#include "engine/contour.h"
#include "engine/object.h"
#include "engine/outline.h"
#include "engine/tree.h"
#include "platform/base/codepage.h"
#include "platform/kernel/config.h"
#include "platform/kernel/lstr.h"
#include "platform/kernel/profile.h"
#include "platform/kernel/savefile.h"
#include "platform/mfc/app.h"
#include "platform/user/vkeys.h"
#include "platform/user/headless.h"
#include "scene/document.h"
#include "suite/runtime/fareast.h"
#include "tests/platform/user/dlgscript.h"
#include "tests/support/testsupport.h"

namespace apptest {
namespace {

constexpr UINT kCmdFileSave = 57603;
constexpr char kSans[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr char kCjk[] = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc";

// What FreeType reads of a character of a face file: its loops, the
// proportion of its box (height over width) and its advance as a part of
// the em.
struct FaceGlyph {
  int loops = -1;
  double proportion = 0, advance = 0;
};
FaceGlyph ReadGlyph(const char* file, uint32_t ch) {
  FaceGlyph g;
  FT_Library lib = nullptr;
  FT_Face face = nullptr;
  if (FT_Init_FreeType(&lib)) return g;
  if (!FT_New_Face(lib, file, 0, &face)) {
    if (!FT_Load_Char(face, FT_ULong(ch), FT_LOAD_NO_SCALE)) {
      g.loops = face->glyph->outline.n_contours;
      FT_BBox box;
      FT_Outline_Get_CBox(&face->glyph->outline, &box);
      g.proportion = double(box.yMax - box.yMin) / double(box.xMax - box.xMin);
      g.advance = double(face->glyph->advance.x) / face->units_per_EM;
    }
    FT_Done_Face(face);
  }
  FT_Done_FreeType(lib);
  return g;
}

// The same of a character object of the scene.
struct MadeGlyph {
  int loops = 0;
  double proportion = 0;
};
MadeGlyph Made(SceneObject* o) {
  MadeGlyph g;
  Outline outline = (Outline)EngGetAttachment(o, kAttachOutline);
  if (!outline) return g;
  double x0 = 1e9, x1 = -1e9, y0 = 1e9, y1 = -1e9;
  for (const Contour* c = EngOutlineChain(outline, kChainCross); c; c = c->next) {
    if (c->pointCount <= 0) continue;
    ++g.loops;
    const ContourPoint* p = c->first;
    for (int i = 0; i < c->pointCount && p; ++i, p = p->next) {
      x0 = std::min(x0, double(p->x)), x1 = std::max(x1, double(p->x));
      y0 = std::min(y0, double(p->y)), y1 = std::max(y1, double(p->y));
    }
  }
  if (x1 > x0) g.proportion = (y1 - y0) / (x1 - x0);
  return g;
}

EngStatus FindText(SceneObject* o, int32_t* control, void* user) {
  auto** found = static_cast<SceneObject**>(user);
  *control = kWalkGoOn;
  if (o->type == kObjText && (o->flagsB & kObjChainHead)) {
    *found = o;
    *control = kWalkStop;
  }
  return 0;
}

// The characters of UTF-8 text.
std::vector<uint32_t> Characters(const std::string& utf8) {
  std::vector<uint32_t> out;
  const uint8_t* p = reinterpret_cast<const uint8_t*>(utf8.data());
  for (size_t i = 0; i < utf8.size();) {
    uint32_t c = 0;
    const size_t n = ReadUtf8(p + i, utf8.size() - i, &c);
    if (!n) break;
    out.push_back(c);
    i += n;
  }
  return out;
}

// The text dialog's field (at any depth under the dialog).
HWND TextField(HWND parent) {
  for (HWND c = GetWindow(parent, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
    if (GetDlgCtrlID(c) == IDC_TEXT_EDIT && IsWindowVisible(c)) return c;
    if (HWND d = TextField(c)) return d;
  }
  return nullptr;
}

std::string FieldText(HWND dialog) {
  char text[64] = "";
  if (HWND field = TextField(dialog)) GetWindowTextA(field, text, sizeof text);
  return text;
}

class LocaleTest : public AppTest {
 protected:
  void SetUp() override {
    for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG", "KINRA3D_CODEPAGE"}) {
      const char* v = std::getenv(name);
      saved_.push_back({name, v ? std::string(v) : std::string(), v != nullptr});
    }
    AppTest::SetUp();
  }
  void TearDown() override {
    HeadlessSetIdleHook(nullptr, nullptr);
    AppTest::TearDown();
    for (const auto& s : saved_)
      if (s.set) setenv(s.name, s.value.c_str(), 1);
      else unsetenv(s.name);
    CodePageSelect(1252);
  }

  // The user's locale as the session gives it: LC_ALL set to a locale the
  // machine has (scripts/setup generates it).
  void UseLocale(const char* name) {
    ASSERT_NE(std::setlocale(LC_ALL, name), nullptr) << name << " is not generated on this machine: run scripts/setup";
    std::setlocale(LC_ALL, "C");
    unsetenv("KINRA3D_CODEPAGE");
    setenv("LC_ALL", name, 1);
  }

  // The program's spelling of a host path under the page the start-up
  // chooses.
  std::string ProgramName(const std::string& host) {
    KernelChooseCodePage();
    std::string name;
    EXPECT_TRUE(kernel::ProgramPath(host.c_str(), &name)) << host;
    return name;
  }

  // Object > New Text with `utf8` typed through a keyboard of its script,
  // then OK.
  void NewText(const std::string& utf8) {
    DialogScript script;
    script.Start({
        [&](HWND) { HeadlessTypeCharacters(utf8.c_str()); },
        [&](HWND dialog) {
          POINT p = DialogScript::Centre(GetDlgItem(dialog, IDOK));
          HeadlessClick(p.x, p.y);
        },
    });
    SendMessageA(AppMainFrame->GetSafeHwnd(), WM_COMMAND, MAKEWPARAM(kCmdObjectNewText, 0), 0);
    Pump();
    HeadlessSetIdleHook(nullptr, nullptr);
  }

  // The text made: a head named after the text in the program's page,
  // one character object per letter with the loops, proportion and
  // advance of its glyph in `face`.
  void CheckText(const std::string& utf8, const char* face) {
    SceneObject* head = nullptr;
    EngWalkTree(EngGetSceneRoot(), FindText, &head);
    ASSERT_NE(head, nullptr) << "no text object was made";
    std::string program;
    ASSERT_TRUE(CodePageFromUtf8(utf8.data(), utf8.size(), &program));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(head->name + 1), head->name[0]), "'" + program + "'");
    std::vector<SceneObject*> chars;
    for (SceneObject* o = head; o; o = EngNextLinkedObject(o)) chars.push_back(o);
    const std::vector<uint32_t> letters = Characters(utf8);
    ASSERT_EQ(chars.size(), letters.size());
    for (size_t i = 0; i < letters.size(); ++i) {
      SCOPED_TRACE(i);
      const FaceGlyph g = ReadGlyph(face, letters[i]);
      ASSERT_GT(g.loops, 0) << face << " U+" << std::hex << letters[i];
      const MadeGlyph m = Made(chars[i]);
      EXPECT_EQ(m.loops, g.loops);
      EXPECT_NEAR(m.proportion, g.proportion, g.proportion * 0.04);
      // The characters after the head stand at their pens, so two of them
      // lie one advance apart.
      if (i >= 1 && i + 1 < letters.size())
        EXPECT_NEAR(chars[i + 1]->transform.position.x - chars[i]->transform.position.x, g.advance, 0.004);
    }
  }

  struct Saved {
    const char* name;
    std::string value;
    bool set;
  };
  std::vector<Saved> saved_;
};

TEST_F(LocaleTest, RussianOpensAndSavesACyrillicPathAndTypesACyrillicTitle) {
  ASSERT_NO_FATAL_FAILURE(UseLocale("ru_RU.UTF-8"));
  testsupport::ScratchDir dir;
  const std::string folder = dir.file("Документы"), host = folder + "/сцена.k3d";
  ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
  const std::string name = ProgramName(host);
  ASSERT_EQ(CodePageCurrent(), 1251);
  ASSERT_NO_FATAL_FAILURE(WriteStartScene(name));
  struct stat before {};
  ASSERT_EQ(::stat(host.c_str(), &before), 0) << "the scene was not written under the host's name";
  {
    CVexaApp app;
    ASSERT_TRUE(Start(app, name.c_str()));
    Pump();
    EXPECT_EQ(GetACP(), 1251u);
    char title[256] = "";
    GetWindowTextA(AppMainFrame->GetSafeHwnd(), title, sizeof title);
    EXPECT_NE(std::string(title).find("\xF1\xF6\xE5\xED\xE0.k3d"), std::string::npos) << title;
    NewText("Привет");
    ASSERT_NO_FATAL_FAILURE(CheckText("Привет", kSans));
    SendMessageA(AppMainFrame->GetSafeHwnd(), WM_COMMAND, MAKEWPARAM(kCmdFileSave, 0), 0);
    Pump();
    DocClearModified();
    Stop(app);
  }
  struct stat after {};
  ASSERT_EQ(::stat(host.c_str(), &after), 0);
  EXPECT_GT(after.st_size, before.st_size) << "the save did not write the text into " << host;
  // Opened again, the text is there with its Cyrillic name.
  CVexaApp again;
  ASSERT_TRUE(Start(again, name.c_str()));
  Pump();
  SceneObject* head = nullptr;
  EngWalkTree(EngGetSceneRoot(), FindText, &head);
  ASSERT_NE(head, nullptr);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(head->name + 1), head->name[0]), "'\xCF\xF0\xE8\xE2\xE5\xF2'");
  DocClearModified();
  Stop(again);
}

TEST_F(LocaleTest, GreekTypesAGreekTitle) {
  ASSERT_NO_FATAL_FAILURE(UseLocale("el_GR.UTF-8"));
  CVexaApp app;
  ASSERT_TRUE(Start(app));
  Pump();
  EXPECT_EQ(GetACP(), 1253u);
  NewText("Ωμέγα");
  ASSERT_NO_FATAL_FAILURE(CheckText("Ωμέγα", kSans));
  DocClearModified();
  Stop(app);
}

TEST_F(LocaleTest, PolishTypesAPolishTitle) {
  ASSERT_NO_FATAL_FAILURE(UseLocale("pl_PL.UTF-8"));
  CVexaApp app;
  ASSERT_TRUE(Start(app));
  Pump();
  EXPECT_EQ(GetACP(), 1250u);
  NewText("Łódź");
  ASSERT_NO_FATAL_FAILURE(CheckText("Łódź", kSans));
  DocClearModified();
  Stop(app);
}

// Under the Japanese locale the double-byte page: the Far-East detection
// says Japanese and names the installed CJK face, a file named in kana
// opens and saves, and kanji typed make their glyphs from that face.
TEST_F(LocaleTest, JapaneseOpensAndSavesAKanaNameAndTypesKanji) {
  ASSERT_NO_FATAL_FAILURE(UseLocale("ja_JP.UTF-8"));
  struct stat font {};
  ASSERT_EQ(::stat(kCjk, &font), 0) << kCjk << " is missing: run scripts/setup";
  testsupport::ScratchDir dir;
  const std::string host = dir.file("シーン.k3d");
  const std::string name = ProgramName(host);
  ASSERT_EQ(name, dir.file("\x83\x56\x81\x5B\x83\x93.k3d"));
  ASSERT_NO_FATAL_FAILURE(WriteStartScene(name));
  struct stat before {};
  ASSERT_EQ(::stat(host.c_str(), &before), 0);
  {
    CVexaApp app;
    ASSERT_TRUE(Start(app, name.c_str()));
    Pump();
    EXPECT_EQ(GetACP(), 932u);
    EXPECT_TRUE(FeIsJapanese());
    EXPECT_EQ(FeGetCharset(), 128);
    char face[LF_FACESIZE] = "";
    FeGetDbcsFontName(face, sizeof face);
    EXPECT_EQ(std::string(face).rfind("WenQuanYi Micro Hei", 0), 0u) << face;
    char title[256] = "";
    GetWindowTextA(AppMainFrame->GetSafeHwnd(), title, sizeof title);
    EXPECT_NE(std::string(title).find("\x83\x56\x81\x5B\x83\x93.k3d"), std::string::npos) << title;
    NewText("日本語");
    ASSERT_NO_FATAL_FAILURE(CheckText("日本語", kCjk));
    SendMessageA(AppMainFrame->GetSafeHwnd(), WM_COMMAND, MAKEWPARAM(kCmdFileSave, 0), 0);
    Pump();
    DocClearModified();
    Stop(app);
  }
  struct stat after {};
  ASSERT_EQ(::stat(host.c_str(), &after), 0);
  EXPECT_GT(after.st_size, before.st_size);
}

// The text dialog's caret and Backspace step over a two-byte character
// whole, and the field's 31 bytes hold 15 of them, never half of one.
TEST_F(LocaleTest, TheTextFieldStepsOverWholeKanji) {
  ASSERT_NO_FATAL_FAILURE(UseLocale("ja_JP.UTF-8"));
  CVexaApp app;
  ASSERT_TRUE(Start(app));
  Pump();
  std::string afterBackspace, afterLeftAndDelete, full;
  DialogScript script;
  script.Start({
      [&](HWND) {
        HeadlessTypeCharacters("日本語");
        HeadlessKeyPress(VK_BACK);
      },
      [&](HWND dialog) {
        afterBackspace = FieldText(dialog);
        HeadlessKeyPress(VK_LEFT);
        HeadlessKeyPress(VK_DELETE);
      },
      [&](HWND dialog) {
        afterLeftAndDelete = FieldText(dialog);
        HeadlessTypeCharacters("一二三四五六七八九十一二三四五六七八");
      },
      [&](HWND dialog) {
        full = FieldText(dialog);
        HeadlessKeyPress(VK_ESCAPE);
      },
  });
  SendMessageA(AppMainFrame->GetSafeHwnd(), WM_COMMAND, MAKEWPARAM(kCmdObjectNewText, 0), 0);
  Pump();
  HeadlessSetIdleHook(nullptr, nullptr);
  EXPECT_EQ(afterBackspace, "\x93\xFA\x96\x7B");  // 日本
  EXPECT_EQ(afterLeftAndDelete, "\x93\xFA");      // 日
  EXPECT_EQ(full.size(), 30u) << "15 two-byte characters fill the 31 bytes; the 16th does not fit whole";
  EXPECT_EQ(full.substr(0, 4), "\x93\xFA\x88\xEA");  // 日一
  DocClearModified();
  Stop(app);
}

// A setting forces the page whatever the locale: the line of kinra3d.ini,
// and the variable over it.  Korean through the line, Traditional Chinese
// through the variable: the Far-East detection follows, and Hangul and
// hanzi typed make their glyphs from the installed CJK face.
TEST_F(LocaleTest, ASettingForcesThePageAndTheVariableWins) {
  ASSERT_NO_FATAL_FAILURE(UseLocale("de_DE.UTF-8"));
  const std::string ini = ConfigFile("kinra3d.ini");
  ASSERT_TRUE(WritePrivateProfileStringA("Text", "CodePage", "949", ini.c_str()));
  {
    CVexaApp app;
    ASSERT_TRUE(Start(app));
    Pump();
    EXPECT_EQ(GetACP(), 949u);
    EXPECT_TRUE(FeIsKorean());
    EXPECT_EQ(FeGetCharset(), 129);
    NewText("한국어");
    ASSERT_NO_FATAL_FAILURE(CheckText("한국어", kCjk));
    DocClearModified();
    Stop(app);
  }
  setenv("KINRA3D_CODEPAGE", "950", 1);
  {
    CVexaApp app;
    ASSERT_TRUE(Start(app));
    Pump();
    EXPECT_EQ(GetACP(), 950u);
    EXPECT_TRUE(FeIsChinese());
    EXPECT_EQ(FeGetCharset(), 136);
    DocClearModified();
    Stop(app);
  }
  unsetenv("KINRA3D_CODEPAGE");
  WritePrivateProfileStringA("Text", nullptr, nullptr, ini.c_str());
}

// The recent files written under another page are read as the bytes they
// are: a Western name reads in other letters and stays; a name that is no
// text of the Japanese page (a lead byte without its trail byte) is left
// out of the list with one box.
TEST_F(LocaleTest, RecentFilesOfAnotherPageAreReadAsTheirBytes) {
  ASSERT_NO_FATAL_FAILURE(UseLocale("ja_JP.UTF-8"));
  const std::string ini = ConfigFile("kinra3d.ini");
  ASSERT_TRUE(WritePrivateProfileStringA("Recent File List", "File1", "/tmp/\xC9t\xC9.k3d", ini.c_str()));
  ASSERT_TRUE(WritePrivateProfileStringA("Recent File List", "File2", "/tmp/\x83\x7F.k3d", ini.c_str()));
  ASSERT_TRUE(WritePrivateProfileStringA("Recent File List", "File3", "/tmp/x\x83", ini.c_str()));
  HeadlessClearMessageBoxes();
  CVexaApp app;
  ASSERT_TRUE(Start(app));
  Pump();
  ASSERT_EQ(HeadlessMessageBoxes().size(), 1u);
  EXPECT_EQ(HeadlessMessageBoxes()[0].text,
            "2 recent file names were written under another code page and cannot be read in the code page 932 "
            "(Japanese): left out of the list.");
  // The Western name is a half-width katakana name here, and stays.
  ASSERT_EQ(app.GetRecentFileCount(), 1);
  EXPECT_EQ(std::string((LPCSTR)app.GetRecentFile(0)), "/tmp/\xC9t\xC9.k3d");
  DocClearModified();
  Stop(app);
  WritePrivateProfileStringA("Recent File List", nullptr, nullptr, ini.c_str());
}

// A letter the page lacks, typed: a box says which and that it is not
// taken; the letters after it are typed as usual.
TEST_F(LocaleTest, GermanTypingAGreekLetterIsRefusedWithABox) {
  ASSERT_NO_FATAL_FAILURE(UseLocale("de_DE.UTF-8"));
  CVexaApp app;
  ASSERT_TRUE(Start(app));
  Pump();
  HeadlessClearMessageBoxes();
  std::string typed;
  DialogScript script;
  script.Start({
      [&](HWND) { HeadlessTypeCharacters("Ωmega"); },
      [&](HWND dialog) {
        typed = FieldText(dialog);
        HeadlessKeyPress(VK_ESCAPE);
      },
  });
  SendMessageA(AppMainFrame->GetSafeHwnd(), WM_COMMAND, MAKEWPARAM(kCmdObjectNewText, 0), 0);
  Pump();
  HeadlessSetIdleHook(nullptr, nullptr);
  EXPECT_EQ(typed, "mega");
  ASSERT_EQ(HeadlessMessageBoxes().size(), 1u);
  EXPECT_EQ(HeadlessMessageBoxes()[0].text,
            "U+03A9 cannot be typed: the program's code page 1252 (Western) has no place for it, so it is not taken.");
  DocClearModified();
  Stop(app);
}

// A name the Western page cannot hold, given on the command line as a file
// manager gives it: the program starts on a new scene and a box says which
// character the page lacks; nothing is opened under a changed name.
TEST_F(LocaleTest, GermanRefusesAGreekNameWithAMessage) {
  ASSERT_NO_FATAL_FAILURE(UseLocale("de_DE.UTF-8"));
  testsupport::ScratchDir dir;
  const std::string host = dir.file("Ωmega.k3d");
  testsupport::WriteFileBytes(host, "not read");
  HeadlessClearMessageBoxes();
  struct Closer {
    static BOOL Idle(void*) {
      if (AppMainFrame && IsWindow(AppMainFrame->GetSafeHwnd()) && !HeadlessMessageBoxes().empty()) {
        DocClearModified();
        PostMessageA(AppMainFrame->GetSafeHwnd(), WM_CLOSE, 0, 0);
      }
      return FALSE;
    }
  };
  HeadlessSetIdleHook(&Closer::Idle, nullptr);
  CVexaApp app;
  std::string exe = "kinra3d", arg = host;
  char* argv[] = {exe.data(), arg.data()};
  AfxWinMain(&app, 2, argv);
  HeadlessSetIdleHook(nullptr, nullptr);
  EXPECT_EQ(CodePageCurrent(), 1252);
  ASSERT_FALSE(HeadlessMessageBoxes().empty());
  EXPECT_EQ(HeadlessMessageBoxes()[0].text,
            "\"" + dir.file("<U+03A9>mega.k3d") +
                "\" holds U+03A9, which the program's code page 1252 (Western) has no place for: it is not used.");
}

}  // namespace
}  // namespace apptest
