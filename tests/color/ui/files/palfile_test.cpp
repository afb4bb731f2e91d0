// The palette and picture file commands: names without the native
// extension, the questions and error messages, opening over a modified
// palette, and loading a picture through the file dialog.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "color/palfile.h"
#include "platform/comdlg/commdlg.h"
#include "color/ui/paintarea.h"
#include "platform/kernel/fileapi.h"
#include "raster/rbbitmap.h"
#include "suite/runtime/rtstring.h"
#include "tests/color/ui/dialog/dlgfix.h"

namespace clruitest {
namespace {

// These tests call the file commands directly instead of going through Edit. A command does not
// return until its file dialog is closed, so the answer has to be queued with Choose beforehand.
class PalFileTest : public DialogTest {
 protected:
  // Builds the expected message from the same string table as the program, so the tests name text
  // numbers and hold no wording.
  std::string Formatted(int text, const std::string& name) {
    char out[600];
    RtFormatChecked(out, sizeof out, RtLoadString(UINT(text)), "%s", "s", name.c_str());
    return out;
  }
  // Sets the palette's file name without touching the disk; lstrcpynA cuts a long path so that the
  // terminator still fits.
  void Name(const std::string& path) { lstrcpynA(Ui()->custom.fileName, path.c_str(), kPalFileNameBytes); }
  // The next file dialog takes the path (empty: it is cancelled).
  void Choose(const std::string& path) {
    // The step runs after Choose has returned, so the path is kept in the fixture and not taken by
    // reference from the argument.
    choice_ = path;
    steps_.steps = {[this] {
      // Whatever window is active gets the answer, so the file dialog must be the one in front
      // when the step runs.
      HWND d = GetActiveWindow();
      if (choice_.empty()) {
        SendMessageA(d, WM_COMMAND, IDCANCEL, 0);
        return;
      }
      SetDlgItemTextA(d, edt1, choice_.c_str());
      SendMessageA(d, WM_COMMAND, IDOK, 0);
    }};
    // The new list replaces the old one, and the index must go back with it, or the step would
    // count as already run.
    steps_.next = 0;
    HeadlessSetIdleHook(Steps::Idle, &steps_);
  }
  std::string choice_;
};

TEST_F(PalFileTest, ErrorCodesShowTheirTextsWithTheFileName) {
  struct Case {
    int code, text;
  } cases[] = {{2, 14450}, {3, 14451}, {4, 14449}, {5, 14452}, {6, 14434}};
  for (const Case& k : cases) {
    // The boxes pile up across calls; without clearing them the count of one would fail in the
    // second round.
    HeadlessClearMessageBoxes();
    PalFileReportError(owner_, "pic.bmp", k.code);
    ASSERT_EQ(HeadlessMessageBoxes().size(), 1u) << k.code;
    EXPECT_EQ(HeadlessMessageBoxes()[0].text, Formatted(k.text, "pic.bmp"));
    EXPECT_EQ(HeadlessMessageBoxes()[0].caption, RtLoadString(14336));
    EXPECT_EQ(HeadlessMessageBoxes()[0].type & MB_ICONMASK, UINT(MB_ICONEXCLAMATION));
  }
  HeadlessClearMessageBoxes();
  // Code 0 stands for success and shows no box.
  PalFileReportError(owner_, "pic.bmp", 0);
  EXPECT_TRUE(HeadlessMessageBoxes().empty());
}

TEST_F(PalFileTest, AnotherExtensionAlwaysAsksForANameAndABadChoiceKeepsTheOld) {
  std::string text = dir().file("list.cmk");
  Name(text);
  Choose("");
  // The palette already has a name, but its extension is not the native one, so the save goes
  // through the file dialog; cancelling gives 0 and keeps the name.
  EXPECT_EQ(PalFileSave(Ui(), owner_, FALSE), 0);  // the dialog came and was cancelled
  EXPECT_STREQ(Ui()->custom.fileName, text.c_str());

  std::string bad = dir().file("other.txt");
  HeadlessClearMessageBoxes();
  Choose(bad);
  EXPECT_EQ(PalFileSave(Ui(), owner_, FALSE), 0);
  // The refused choice is named in the message but does not become the palette's file name.
  EXPECT_STREQ(Ui()->custom.fileName, text.c_str());
  ASSERT_FALSE(HeadlessMessageBoxes().empty());
  EXPECT_EQ(HeadlessMessageBoxes().back().text, Formatted(14434, bad));

  std::string good = dir().file("mine.cpl");
  Choose(good);
  // A .cpl choice is accepted: the name is taken over, the file exists and the modified mark is
  // cleared.
  EXPECT_EQ(PalFileSave(Ui(), owner_, FALSE), 1);
  EXPECT_STREQ(Ui()->custom.fileName, good.c_str());
  EXPECT_NE(GetFileAttributesA(good.c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(Ui()->custom.modified, 0);

  // A name without any extension is refused at once.
  Name(dir().file("bare"));
  HeadlessClearMessageBoxes();
  // No Choose comes before this call, since the command has to return with its one message and
  // without a file dialog.
  EXPECT_EQ(PalFileSave(Ui(), owner_, FALSE), 0);
  ASSERT_EQ(HeadlessMessageBoxes().size(), 1u);
  EXPECT_EQ(HeadlessMessageBoxes()[0].text, Formatted(14434, dir().file("bare")));
}

TEST_F(PalFileTest, OpeningOverAModifiedPaletteAsksFirst) {
  Ui()->custom.modified = 1;
  HeadlessClearMessageBoxes();
  int type = -1;
  // The message box is answered with its default button. MB_DEFBUTTON2 makes that No, so the
  // command gives up with 0 before a file is asked for.
  EXPECT_EQ(PalFileOpenOrNew(Ui(), owner_, &type, FALSE, FALSE), 0);  // No is the default
  ASSERT_EQ(HeadlessMessageBoxes().size(), 1u);
  EXPECT_EQ(HeadlessMessageBoxes()[0].text, Formatted(14430, Ui()->custom.fileName));
  EXPECT_EQ(HeadlessMessageBoxes()[0].type & MB_DEFMASK, UINT(MB_DEFBUTTON2));
}

TEST_F(PalFileTest, OpeningAPaletteFileLoadsItAndAnInvalidOneIsReported) {
  PaletteContext* c = Ui();
  ColourRecord one = RgbRec(1, 2, 3);
  ASSERT_GE(PalAppendEntry(c, &one, "One"), 0);
  std::string saved = dir().file("saved.cpl");
  Name(saved);
  ASSERT_TRUE(PalWriteCustomFile(c));
  // Counted after the append, so the number includes the entry "One" that went into the file.
  int before = c->custom.count;
  // Another name is set after writing, so that finding saved.cpl again shows that the open command
  // put it there.
  Name(dir().file("start.cpl"));
  // With the modified mark still set, the command would first ask its question, and the default No
  // would end it.
  c->custom.modified = 0;
  Choose(saved);
  int type = -1;
  EXPECT_EQ(PalFileOpenOrNew(c, owner_, &type, FALSE, FALSE), 1);
  EXPECT_EQ(type, 0);
  EXPECT_STREQ(c->custom.fileName, saved.c_str());
  EXPECT_EQ(c->custom.count, before);

  std::string junk = dir().file("junk.cpl");
  testsupport::WriteFileBytes(junk, "not a palette");
  HeadlessClearMessageBoxes();
  Choose(junk);
  EXPECT_EQ(PalFileOpenOrNew(c, owner_, &type, FALSE, FALSE), 0);
  // The failed open leaves the name of the last palette that loaded, not that of the junk file.
  EXPECT_STREQ(c->custom.fileName, saved.c_str());
  ASSERT_FALSE(HeadlessMessageBoxes().empty());
  EXPECT_EQ(HeadlessMessageBoxes().back().text, Formatted(14434, junk));
}

TEST_F(PalFileTest, APictureIsLoadedThroughTheDialogAndABadOneReported) {
  PaletteContext* c = Ui();
  RasterBitmap* image = RasterCreateBitmap(RASTER_RGB, 8, 8, 0, 0);
  std::memset(image->bits, 0, image->imageSize);
  std::string path = dir().file("black.bmp");
  ASSERT_EQ(BmpWrite24(image, path.c_str()), 0);
  // The bitmap is freed before loading, so the picture found in the context has to come from the
  // file.
  RasterFreeBitmap(image);
  Choose(path);
  EXPECT_EQ(PaintAreaLoadPicture(c, owner_, 1), 1);
  // Asserted, because the next line reads through the pointer.
  ASSERT_NE(c->uiDialogPicture, nullptr);
  EXPECT_EQ(c->uiDialogPicture->bits[0], 0);  // black scaled over the whole picture

  std::string bad = dir().file("bad.bmp");
  // The signature is right but what follows is no header, so the file gets past a check of its
  // first two bytes and has to fail later. Text 14450 is the one shown for code 2 in the table of
  // error codes above.
  testsupport::WriteFileBytes(bad, "BMxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx");
  HeadlessClearMessageBoxes();
  Choose(bad);
  EXPECT_EQ(PaintAreaLoadPicture(c, owner_, 1), 0);
  ASSERT_FALSE(HeadlessMessageBoxes().empty());
  EXPECT_EQ(HeadlessMessageBoxes().back().text, Formatted(14450, bad));
}

TEST_F(PalFileTest, SavingThePictureRecordsItsPath) {
  PaletteContext* c = Ui();
  std::string path = dir().file("saved.bmp");
  Choose(path);
  EXPECT_EQ(PaintAreaSavePicture(c, owner_, 1), 1);
  EXPECT_NE(GetFileAttributesA(path.c_str()), INVALID_FILE_ATTRIBUTES);
  char configured[MAX_PATH] = "";
  // Reads the path back from the settings, which shows that saving stored it there besides writing
  // the file.
  PalGetPaintAreaPath(c, configured, sizeof configured);
  EXPECT_EQ(std::string(configured), path);
}

TEST_F(PalFileTest, ThePicturesFolderComesFromTheUserDirectories) {
  std::string pictures = dir().file("Pictures");
  ASSERT_TRUE(CreateDirectoryA(pictures.c_str(), nullptr));
  // The last argument replaces a value that the environment may already hold.
  setenv("XDG_PICTURES_DIR", pictures.c_str(), 1);
  char out[MAX_PATH];
  PalFilePicturesFolder(out, sizeof out);
  EXPECT_EQ(std::string(out), pictures);
  // This folder was never created, so the answer falls back to HOME, or to an empty string when
  // HOME is unset.
  setenv("XDG_PICTURES_DIR", dir().file("gone").c_str(), 1);
  PalFilePicturesFolder(out, sizeof out);
  EXPECT_EQ(std::string(out), std::getenv("HOME") ? std::getenv("HOME") : "");
  // Removed so that later tests in the same process do not see a folder from this one.
  unsetenv("XDG_PICTURES_DIR");
}

}  // namespace
}  // namespace clruitest
