// The folder picker: the folder the dialog stood in, whatever was typed;
// Cancel leaves the caller's buffer.
#include "app/dialogs/folderpick.h"

#include <sys/stat.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/comdlg/commdlg.h"
#include "platform/user/dialog.h"
#include "platform/user/headless.h"
#include "platform/user/vkeys.h"
#include "tests/app/dialogs/dlgprobe.h"
#include "tests/app/dialogs/libraries/libfixture.h"
#include "tests/support/testsupport.h"

namespace {

using FolderPickTest = LibDialogTest;

TEST_F(FolderPickTest, OkGivesTheFolderWithoutSeparatorWhateverNameWasTyped) {
  const std::string pics = dir_.file("pics");
  ASSERT_EQ(mkdir(pics.c_str(), 0700), 0);
  for (const char* typed : {"", "other.txt", "sub/../x.doc"}) {
    SCOPED_TRACE(typed);
    char folder[260] = "";
    // Both separators in the start folder are accepted.
    std::strcpy(folder, pics.c_str());
    Steps({[&](HWND dialog) {
             SetDlgItemTextA(dialog, edt1, "");
             if (*typed) Type(typed);
           },
           [&](HWND) { HeadlessKeyPress(VK_RETURN); }});
    ASSERT_EQ(FolderPick(folder, nullptr, {}), 1);
    HeadlessClearInput();
    EXPECT_EQ(std::string(folder), pics);
  }
}

// The name field shows no name of its own, and what the user types stays
// there through a repaint.
TEST_F(FolderPickTest, TheNameFieldStartsEmptyAndKeepsWhatIsTyped) {
  char folder[260] = "";
  std::strcpy(folder, dir_.path().c_str());
  std::string before, after;
  Steps({[&](HWND dialog) {
           char name[64] = "";
           GetDlgItemTextA(dialog, edt1, name, sizeof name);
           before = name;
           SetDlgItemTextA(dialog, edt1, "typed");
           InvalidateRect(dialog, nullptr, TRUE);
         },
         [&](HWND dialog) {
           char name[64] = "";
           GetDlgItemTextA(dialog, edt1, name, sizeof name);
           after = name;
           HeadlessKeyPress(VK_ESCAPE);
         }});
  EXPECT_EQ(FolderPick(folder, nullptr, {}), 0);
  EXPECT_EQ(before, "");
  EXPECT_EQ(after, "typed");
}

// The types given fill "List files of type", and the files listed beside
// the folders are those of the first type.
TEST_F(FolderPickTest, TheTypesFillTheTypeListAndTheFirstChoosesTheFilesShown) {
  for (const char* name : {"a.bmp", "b.avi", "c.txt"}) testsupport::WriteFileBytes(dir_.file(name), {'x'});
  char folder[260] = "";
  std::strcpy(folder, dir_.path().c_str());
  std::vector<std::string> types, files;
  Steps({[&](HWND dialog) {
    types = dlgtest::Entries(GetDlgItem(dialog, cmb1));
    files = dlgtest::Entries(GetDlgItem(dialog, lst1));
    HeadlessKeyPress(VK_ESCAPE);
  }});
  EXPECT_EQ(FolderPick(folder, nullptr, {{"Pictures and movies", "*.BMP;*.avi"}, {"Movies (*.avi)", "*.avi"}}), 0);
  EXPECT_EQ(types, (std::vector<std::string>{"Pictures and movies", "Movies (*.avi)"}));
  EXPECT_EQ(files, (std::vector<std::string>{"a.bmp", "b.avi"}));
}

TEST_F(FolderPickTest, CancelAnswersZeroAndLeavesTheBuffer) {
  char folder[260] = "";
  std::strcpy(folder, dir_.path().c_str());
  Steps({[&](HWND) { HeadlessKeyPress(VK_ESCAPE); }});
  EXPECT_EQ(FolderPick(folder, nullptr, {}), 0);
  EXPECT_EQ(std::string(folder), dir_.path());
}

}  // namespace
