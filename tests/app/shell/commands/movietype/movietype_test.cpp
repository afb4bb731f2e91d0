// Render > Render Movie on a started program, into pictures: the type
// chosen in the Save Movie As dialog puts its extension on the name, and a
// sequence of frames is written as numbered picture files, the first one
// numbered too.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "tests/app/shell/commands/cmdfixture.h"
#include "render/view.h"
#include "platform/comdlg/commdlg.h"
#include "platform/user/vkeys.h"
#include "scene/movsettings.h"
#include "scene/renderout.h"
#include "tests/platform/user/dlgscript.h"
#include "tests/support/testsupport.h"

namespace cmdtest {
namespace {

class MovieTypeTest : public CommandTest {
 protected:
  void SetUp() override {
    CommandTest::SetUp();
    // Three frames: 0, 0.1 and 0.2 s at ten frames a second.
    EngSetFrameRate(10);
    MovSetRangeMode(4);
    MovSetCustomStart(0.0f);
    MovSetCustomEnd(0.2f);
    MovSetOutputKind(kOutputMovie);
  }
  void TearDown() override {
    HeadlessSetIdleHook(nullptr, nullptr);
    CommandTest::TearDown();
  }
  static std::string Field(HWND dialog) {
    char text[1024] = "";
    GetDlgItemTextA(dialog, edt1, text, sizeof text);
    return text;
  }
  bool Exists(const char* name) const { return ::access(dir_.file(name).c_str(), F_OK) == 0; }
  DialogScript script_;
  testsupport::ScratchDir dir_;
};

TEST_F(MovieTypeTest, PortableNetworkGraphicsGivesNumberedPngFiles) {
  std::string named, afterType, caption;
  bool found = false;
  script_.Start({
      // Save Movie As: a name typed, then the picture type chosen.
      [&](HWND dialog) {
        char text[64] = "";
        GetWindowTextA(dialog, text, sizeof text);
        caption = text;
        SetDlgItemTextA(dialog, edt1, "clip.avi");
        HWND types = GetDlgItem(dialog, cmb1);
        const LRESULT at = SendMessageA(types, CB_FINDSTRING, WPARAM(-1), LPARAM("Portable Network Graphics"));
        found = at >= 0;
        if (!found) {
          for (LRESULT i = 0; i < SendMessageA(types, CB_GETCOUNT, 0, 0); ++i) {
            char item[128] = "";
            SendMessageA(types, CB_GETLBTEXT, WPARAM(i), LPARAM(item));
            ADD_FAILURE() << "type: " << item;
          }
          return;
        }
        SendMessageA(types, CB_SETCURSEL, WPARAM(at), 0);
        SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(cmb1, CBN_SELCHANGE), LPARAM(types));
      },
      // The name took the type's extension; a bare name typed gets it too.
      [&](HWND dialog) {
        afterType = Field(dialog);
        SetFocus(GetDlgItem(dialog, edt1));
        SetDlgItemTextA(dialog, edt1, dir_.file("frames").c_str());
        HeadlessKeyPress(VK_RETURN);
      },
  });
  Command(32792);
  HeadlessSetIdleHook(nullptr, nullptr);
  EXPECT_EQ(caption, "Save Movie As");
  ASSERT_TRUE(found) << "no Portable Network Graphics type in the dialog";
  // The name took the picture type's extension (it kept "clip.avi", and the
  // render then wrote a movie whatever type was chosen).
  EXPECT_EQ(afterType, "clip.png");
  for (const char* name : {"frames0001.png", "frames0002.png", "frames0003.png"}) {
    SCOPED_TRACE(name);
    const std::string bytes = testsupport::ReadFileBytes(dir_.file(name));
    ASSERT_GT(bytes.size(), 8u);
    EXPECT_EQ(bytes.substr(1, 3), "PNG");
  }
  // The first file had no number and the extension was the pattern's
  // capitals ("frames.PNG", "frames0002.PNG").
  for (const char* name : {"frames.png", "frames.PNG", "frames0002.PNG", "frames.avi", "frames0004.png"})
    EXPECT_FALSE(Exists(name)) << name;
}

}  // namespace
}  // namespace cmdtest
