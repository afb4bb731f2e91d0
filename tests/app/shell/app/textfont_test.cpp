// The font of a new 3D text in the running program: Object > New Text, a
// text typed, Font..., "DejaVu Serif" Bold in the font dialog, OK, OK.
// The text's characters are outlines of that face: each character's loop
// count and the advance between characters are those FreeType reads from
// the face's own file (the default face, DejaVu Sans, has two loops in
// 'u' where the bold serif face has one, and the regular serif face a
// narrower 'B').  A Type 1 symbol face gives the glyphs its own encoding
// puts at the codes typed.
#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <unistd.h>

#include <cmath>
#include <string>
#include <vector>

#include "app/dialogs/dlgids.h"
#include "app/dialogs/objprops.h"
#include "app/shell/scenedoc.h"
#include "app/shell/sceneframe.h"
#include "app/dialogs/textpage.h"
#include "appfixture.h"
#include "engine/contour.h"
#include "engine/object.h"
#include "engine/outline.h"
#include "engine/selection.h"
#include "engine/tree.h"
#include "platform/comdlg/commdlg.h"
#include "platform/user/vkeys.h"
#include "render/view.h"
#include "scene/chunkstore.h"
#include "scene/objmenu.h"
#include "scene/textface.h"
#include "tests/support/testsupport.h"
#include "tests/platform/user/dlgscript.h"

namespace apptest {
namespace {

constexpr char kText[] = "xBu";
constexpr char kSerifBold[] = "/usr/share/fonts/truetype/dejavu/DejaVuSerif-Bold.ttf";
constexpr char kSans[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr char kSerif[] = "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf";
// The children of a simple combo box: its list and its name field.
constexpr int kComboList = 1000, kComboEdit = 1001;

// A window under `parent` (at any depth) with the control id.
HWND Descendant(HWND parent, int id) {
  for (HWND c = GetWindow(parent, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
    if (GetDlgCtrlID(c) == id && IsWindowVisible(c)) return c;
    if (HWND d = Descendant(c, id)) return d;
  }
  return nullptr;
}

void Click(HWND control) {
  POINT p = DialogScript::Centre(control);
  HeadlessClick(p.x, p.y);
}

// What FreeType reads of one character of a face file: its loops and its
// advance as a part of the em.
struct FaceGlyph {
  int loops = -1;
  double advance = 0;
};
FaceGlyph ReadGlyph(const char* file, char ch) {
  FaceGlyph g;
  FT_Library lib = nullptr;
  FT_Face face = nullptr;
  if (FT_Init_FreeType(&lib)) return g;
  if (!FT_New_Face(lib, file, 0, &face)) {
    if (!FT_Load_Char(face, FT_ULong(ch), FT_LOAD_NO_SCALE)) {
      g.loops = face->glyph->outline.n_contours;
      g.advance = double(face->glyph->advance.x) / face->units_per_EM;
    }
    FT_Done_Face(face);
  }
  FT_Done_FreeType(lib);
  return g;
}

// The loops of the glyph a Type 1 file's built-in encoding puts at a code.
int Type1LoopsByCode(const char* file, char code) {
  int loops = -1;
  FT_Library lib = nullptr;
  FT_Face face = nullptr;
  if (FT_Init_FreeType(&lib)) return loops;
  if (!FT_New_Face(lib, file, 0, &face)) {
    for (int i = 0; i < face->num_charmaps; ++i)
      if (face->charmaps[i]->encoding == FT_ENCODING_ADOBE_CUSTOM) FT_Set_Charmap(face, face->charmaps[i]);
    const FT_UInt glyph = face->charmap && face->charmap->encoding == FT_ENCODING_ADOBE_CUSTOM
                              ? FT_Get_Char_Index(face, FT_ULong((unsigned char)code))
                              : 0;
    if (glyph && !FT_Load_Glyph(face, glyph, FT_LOAD_NO_SCALE)) loops = face->glyph->outline.n_contours;
    FT_Done_Face(face);
  }
  FT_Done_FreeType(lib);
  return loops;
}

int Loops(SceneObject* o) {
  Outline outline = (Outline)EngGetAttachment(o, kAttachOutline);
  if (!outline) return -1;
  int n = 0;
  for (const Contour* c = EngOutlineChain(outline, kChainCross); c; c = c->next) n += c->pointCount > 0;
  return n;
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

class TextFontTest : public AppTest {
 protected:
  void TearDown() override {
    HeadlessSetIdleHook(nullptr, nullptr);
    AppTest::TearDown();
  }
  DialogScript script_;

  struct Chosen {
    std::string caption, family, style;
    std::vector<std::string> sizes;  // the size list as the dialog opened
    // The face and style the text page shows beside its Font button,
    // before the font dialog and after it.
    std::string shownBefore, shownAfter;
  };
  // Object > New Text: the text typed, Font..., the family typed and the
  // style clicked in the font dialog, OK, OK.
  Chosen MakeText(const char* text, const char* family, const char* style) {
    Chosen chosen;
    script_.Start({
        // The text dialog: its field has the focus with its text selected.
        [&](HWND) { DialogScript::Type(text); },
        [&](HWND dialog) {
          HWND font = Descendant(dialog, IDC_TEXT_FONT);
          ASSERT_NE(font, nullptr);
          chosen.shownBefore = Shown(dialog);
          Click(font);
        },
        // The font dialog: the family typed, the style clicked in its list.
        [&](HWND dialog) {
          char caption[64] = "";
          GetWindowTextA(dialog, caption, sizeof caption);
          chosen.caption = caption;
          const LRESULT n = SendDlgItemMessageA(dialog, cmb3, CB_GETCOUNT, 0, 0);
          for (LRESULT i = 0; i < n; ++i) {
            char item[16] = "";
            SendDlgItemMessageA(dialog, cmb3, CB_GETLBTEXT, WPARAM(i), LPARAM(item));
            chosen.sizes.push_back(item);
          }
          Click(GetDlgItem(GetDlgItem(dialog, cmb1), kComboEdit));
          HeadlessKeyPress(VK_END);
          HeadlessKeyDown(VK_SHIFT);
          HeadlessKeyPress(VK_HOME);
          HeadlessKeyUp(VK_SHIFT);
          HeadlessTypeText(family);
        },
        [&](HWND dialog) {
          HWND list = GetDlgItem(GetDlgItem(dialog, cmb2), kComboList);
          const LRESULT i = SendMessageA(list, LB_FINDSTRINGEXACT, WPARAM(-1), LPARAM(style));
          ASSERT_GE(i, 0) << style;
          RECT r{};
          SendMessageA(list, LB_GETITEMRECT, WPARAM(i), LPARAM(&r));
          POINT p = {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
          ClientToScreen(list, &p);
          HeadlessClick(p.x, p.y);
        },
        [&](HWND dialog) {
          char picked[64] = "";
          GetDlgItemTextA(dialog, cmb1, picked, sizeof picked);
          chosen.family = picked;
          GetDlgItemTextA(dialog, cmb2, picked, sizeof picked);
          chosen.style = picked;
          Click(GetDlgItem(dialog, IDOK));
        },
        // The text dialog again: OK.
        [&](HWND dialog) {
          HWND ok = Descendant(dialog, IDOK);
          ASSERT_NE(ok, nullptr);
          chosen.shownAfter = Shown(dialog);
          Click(ok);
        },
    });
    SendMessageA(AppMainFrame->GetSafeHwnd(), WM_COMMAND, MAKEWPARAM(kCmdObjectNewText, 0), 0);
    Pump();
    HeadlessSetIdleHook(nullptr, nullptr);
    return chosen;
  }

  static std::string Shown(HWND dialog) {
    HWND shown = Descendant(dialog, IDC_TEXT_FONT_SHOWN);
    char text[128] = "";
    if (shown) GetWindowTextA(shown, text, sizeof text);
    return text;
  }

  // The text made: three characters, each with the loops of its glyph in
  // the chosen face, at the advances of that face.
  void CheckTheText() {
    SceneObject* head = nullptr;
    EngWalkTree(EngGetSceneRoot(), FindText, &head);
    ASSERT_NE(head, nullptr) << "no text object was made";
    std::vector<SceneObject*> chars;
    for (SceneObject* o = head; o; o = EngNextLinkedObject(o)) chars.push_back(o);
    ASSERT_EQ(chars.size(), 3u);
    for (int i = 0; i < 3; ++i) {
      const FaceGlyph g = ReadGlyph(kSerifBold, kText[i]);
      ASSERT_GT(g.loops, 0) << kSerifBold;
      EXPECT_EQ(Loops(chars[size_t(i)]), g.loops) << kText[i];
    }
    // The advance of 'B': the distance from its character to the next, in
    // engine units (one em is one unit).
    const double advance = chars[2]->transform.position.x - chars[1]->transform.position.x;
    const FaceGlyph serifBold = ReadGlyph(kSerifBold, 'B');
    EXPECT_NEAR(advance, serifBold.advance, 0.002);
    // The checks tell the faces apart: the default face and the regular
    // weight of the chosen family give other answers.
    EXPECT_NE(ReadGlyph(kSans, 'u').loops, ReadGlyph(kSerifBold, 'u').loops);
    EXPECT_GT(std::fabs(serifBold.advance - ReadGlyph(kSans, 'B').advance), 0.05);
    EXPECT_GT(std::fabs(serifBold.advance - ReadGlyph(kSerif, 'B').advance), 0.05);
  }
};

TEST_F(TextFontTest, TheFaceChosenInTheFontDialogMakesTheTextsOutlines) {
  CVexaApp app;
  ASSERT_TRUE(Start(app));
  app.OnFileNew();
  Pump();
  const Chosen chosen = MakeText(kText, "DejaVu Serif", "Bold");
  EXPECT_EQ(chosen.caption, "Font");
  // One size, 14: Apply gives the font its own height, so no other size would reach the text.
  EXPECT_EQ(chosen.sizes, std::vector<std::string>{"14"});
  EXPECT_EQ(chosen.family, "DejaVu Serif");
  EXPECT_EQ(chosen.style, "Bold");
  // The page tells which font the text uses (it showed no font at all).
  EXPECT_EQ(chosen.shownAfter, "DejaVu Serif, Bold");
  EXPECT_NE(chosen.shownBefore, chosen.shownAfter);
  EXPECT_FALSE(chosen.shownBefore.empty());

  CheckTheText();
  // The new text is not kept.
  HeadlessQueueMessageBoxAnswer(IDNO);
  Stop(app);
}

// A title keeps its face: made in DejaVu Serif Bold, saved, the program
// ended and started again (with nothing applied in that run), the scene
// opened; the text's page shows the text's own face, and a letter changed
// there rebuilds the text in it, not in the default face.
TEST_F(TextFontTest, AReopenedTextKeepsItsFaceWhenItIsEdited) {
  testsupport::ScratchDir dir;
  const std::string path = dir.file("title.k3d");
  {
    CVexaApp app;
    ASSERT_TRUE(Start(app));
    app.OnFileNew();
    Pump();
    MakeText("xBa", "DejaVu Serif", "Bold");
    CSceneDoc* doc = AppMainFrame->SceneDocument();
    ASSERT_NE(doc, nullptr);
    EngSetFrameRate(4);
    ASSERT_TRUE(doc->DoSave(path.c_str(), TRUE));
    Stop(app);
  }
  // The faces went into their own chunk beside the scene's.
  EXPECT_EQ(AviHasChunk(path.c_str(), kTextFaceChunkTag), 1);
  EXPECT_EQ(AviHasChunk(path.c_str(), kSceneChunkTag), 1);
  // A new run has applied no face yet.
  LastTextFont = LastTextFontRecord{};
  CVexaApp app;
  ASSERT_TRUE(Start(app));
  ASSERT_NE(app.OpenDocumentFile(path.c_str()), nullptr);
  Pump();
  SceneObject* head = nullptr;
  EngWalkTree(EngGetSceneRoot(), FindText, &head);
  ASSERT_NE(head, nullptr);
  EngClearSelection();
  EngSelectObject(head);
  LOGFONTA own{};
  ASSERT_TRUE(TextFaceApply(head, &own));
  EXPECT_STREQ(own.lfFaceName, "DejaVu Serif");
  EXPECT_EQ(own.lfWeight, 700);
  // Object > Info on the text: the object dialog with its Text page, the
  // last letter typed over, OK.
  std::string shown;
  script_.Start({
      [&](HWND dialog) {
        auto* props = dynamic_cast<CObjectPropsDlg*>(CWnd::FromHandlePermanent(dialog));
        ASSERT_NE(props, nullptr);
        ASSERT_NE(props->TextPage(), nullptr);
        HWND page = props->TextPage()->m_hWnd;
        char text[128] = "";
        GetDlgItemTextA(page, IDC_TEXT_FONT_SHOWN, text, sizeof text);
        shown = text;
        HWND edit = GetDlgItem(page, IDC_TEXT_EDIT);
        ASSERT_NE(edit, nullptr);
        SetWindowTextA(edit, "xBu");
        SendMessageA(page, WM_COMMAND, MAKEWPARAM(IDC_TEXT_EDIT, EN_CHANGE), LPARAM(edit));
      },
      [&](HWND dialog) { PostMessageA(dialog, WM_COMMAND, IDOK, 0); },
  });
  EditDoCommand(0, kObjItemInfo);
  Pump();
  HeadlessSetIdleHook(nullptr, nullptr);
  EXPECT_EQ(shown, "DejaVu Serif, Bold");
  CheckTheText();
  HeadlessQueueMessageBoxAnswer(IDNO);
  Stop(app);
}

// A Type 1 symbol face chosen in the font dialog: the letters typed are
// read by code in the face's own encoding, so "abc" in the Greek symbol
// face gives alpha, beta and chi with the loops FreeType reads from the
// face's file through that encoding (by glyph name the face has no 'a').
// Skipped when the face is not installed as a Type 1 file.
TEST_F(TextFontTest, ATypeOneSymbolFaceGivesTheLettersOfItsOwnEncoding) {
  const char* file = nullptr;
  for (const char* f : {"/usr/share/fonts/X11/Type1/StandardSymbolsPS.pfb",
                        "/usr/share/fonts/type1/urw-base35/StandardSymbolsPS.t1"})
    if (!file && access(f, R_OK) == 0) file = f;
  if (!file) GTEST_SKIP() << "the Type 1 symbol face is not installed";
  CVexaApp app;
  ASSERT_TRUE(Start(app));
  app.OnFileNew();
  Pump();
  const Chosen chosen = MakeText("abc", "Standard Symbols PS", "Regular");
  EXPECT_EQ(chosen.family, "Standard Symbols PS");

  SceneObject* head = nullptr;
  EngWalkTree(EngGetSceneRoot(), FindText, &head);
  ASSERT_NE(head, nullptr) << "no text object was made";
  std::vector<SceneObject*> chars;
  for (SceneObject* o = head; o; o = EngNextLinkedObject(o)) chars.push_back(o);
  ASSERT_EQ(chars.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    const int loops = Type1LoopsByCode(file, "abc"[i]);
    ASSERT_GT(loops, 0) << file;
    EXPECT_EQ(Loops(chars[size_t(i)]), loops) << "abc"[i];
  }
  HeadlessQueueMessageBoxAnswer(IDNO);
  Stop(app);
}

}  // namespace
}  // namespace apptest
