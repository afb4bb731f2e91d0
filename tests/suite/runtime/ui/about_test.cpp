/*
 * Runs the About box on the headless window system and checks what it shows, what it tells its
 * owner and what its hidden double-clicks do. RtShowAboutBox returns only when the box has closed,
 * so a test first queues its actions with Steps; they then run in order, each given the window
 * that is active at that moment. The AboutInfo record names string ids in a small library of the
 * test's own, while the dialog templates come from the build's resources. What the windows looked
 * like must be noted inside a step, because they are gone when the call returns.
 */
#include <gtest/gtest.h>
#include <sys/statvfs.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <thread>

#include <string>
#include <vector>

#include "platform/resource/libloader.h"
#include "platform/user/dialog.h"
#include "platform/user/headless.h"
#include "platform/user/vkeys.h"
#include "platform/user/wincalls.h"
#include "platform/user/winuser.h"
#include "suite/runtime/splash.h"
#include "suite/runtime/splashpriv.h"
#include "tests/suite/runtime/ui/splashfix.h"
#include "tests/suite/runtime/textlib.h"
#include "tests/support/pulsed.h"

namespace {

// Texts of the application the record names.
const std::vector<std::pair<uint16_t, std::string>> kAppTexts = {
    {10, "Kinra"},                 // product name, for the caption
    {11, "Kinra 3D version 1.0"},  // 102
    {12, "Fallback notice"},       // 103 when 13 is missing
    {13, "Notice"},                // 103
    {14, "Centred line"},          // 107
    {20, "First of A"},  {21, "Second of A"},  {22, "Third of A"},
    {30, "A paragraph of list B that is long enough to wrap over more than one line of the box"},
    {31, "and a second string after it."},
};

// A global, since the record's callback takes no argument that could lead back to the test.
int g_callbacks = 0;
void Callback() { ++g_callbacks; }

class AboutTest : public SplashTest {
 protected:
  // The order matters: a TextLibrary makes itself the resource instance when it is built, so the
  // build's resources are put back afterwards. Otherwise the box's template would be looked for
  // among the application's texts.
  void SetUp() override {
    SplashTest::SetUp();
    app_ = std::make_unique<TextLibrary>(kAppTexts);
    RtSetResourceInstance(resources_.module());  // the templates stay the build's
    g_callbacks = 0;
  }
  // Destroying the library sets the resource instance to null, so it goes before the base class
  // cleans up.
  void TearDown() override {
    app_.reset();
    SplashTest::TearDown();
  }
  // The ids refer to kAppTexts: list A is 20 to 22, list B is 30 and 31. The callback stays null
  // unless a test sets it.
  AboutInfo Info(HWND owner) {
    AboutInfo info{};
    info.owner = owner;
    info.iconId = 32512;  // the stock application icon
    info.stringModule = app_->module();
    info.string107 = 14;
    info.productName = 10;
    info.string102 = 11;
    info.string103Fallback = 12;
    info.string103 = 13;
    info.listAFirst = 20;
    info.listACount = 3;
    info.listBFirst = 30;
    info.listBCount = 2;
    info.text108 = "Licensed to the test";
    info.freeSpacePath = "/";
    info.value = 0x1234;
    return info;
  }

  // Copied values of the open box, named by control id; the window handle is kept only to compare
  // it with the owner's notices.
  struct Layout {
    HWND dialog = nullptr;
    int height = 0;
    bool visible105 = false;
    RECT r105{}, r106{}, r110{};
    std::string caption, t102, t103, t109;
    bool visible107 = false, visible108 = false;
  };
  // Opens the box, notes its layout, closes it with OK.
  Layout Run(const AboutInfo& info) {
    // The step writes into this local by reference, which is sound because the box opens and
    // closes inside this function.
    Layout l;
    Steps({[&](HWND dialog) {
      l.dialog = dialog;
      RECT w;
      GetWindowRect(dialog, &w);
      l.height = w.bottom - w.top;
      l.visible105 = IsWindowVisible(GetDlgItem(dialog, 105));
      l.r105 = ItemRect(dialog, 105);
      l.r106 = ItemRect(dialog, 106);
      l.r110 = ItemRect(dialog, 110);
      char caption[256] = {};
      GetWindowTextA(dialog, caption, sizeof caption);
      l.caption = caption;
      l.t102 = ItemText(dialog, 102);
      l.t103 = ItemText(dialog, 103);
      l.t109 = ItemText(dialog, 109);
      l.visible107 = IsWindowVisible(GetDlgItem(dialog, 107));
      l.visible108 = IsWindowVisible(GetDlgItem(dialog, 108));
      PostMessageA(dialog, WM_COMMAND, IDOK, 0);
    }});
    EXPECT_EQ(RtShowAboutBox(&info), 1);
    return l;
  }

  std::unique_ptr<TextLibrary> app_;
};

}  // namespace

TEST_F(AboutTest, FillsItsControlsFromTheRecord) {
  HWND owner = Owner();
  AboutInfo info = Info(owner);
  Layout l = Run(info);
  EXPECT_EQ(l.caption, "About Kinra");
  EXPECT_EQ(l.t102, "Kinra 3D version 1.0");
  EXPECT_EQ(l.t103, "Notice");
  EXPECT_TRUE(l.visible107);
  EXPECT_TRUE(l.visible108);
  // The free space of the root file system as a person reads it, in GB
  // here (other programs may write meanwhile: within 1 GB); no drive.
  char letter = 0;
  double kb = RtFreeKilobytes("/", &letter);
  // A path without a drive letter gives '/' here, and the text must then not mention a drive.
  EXPECT_EQ(letter, '/');
  // The space free to this user, not the blocks kept for the administrator.
  struct statvfs st {};
  ASSERT_EQ(statvfs("/", &st), 0);
  EXPECT_NEAR(kb, double(st.f_bavail) * double(st.f_frsize) / 1024.0, 1024.0 * 1024.0);
  const std::string prefix = "Free disk space: ";
  // rfind with position 0 looks at the start only, so this asks whether the text begins with the
  // prefix.
  ASSERT_EQ(l.t109.rfind(prefix, 0), 0u) << l.t109;
  const std::string size = l.t109.substr(prefix.size());
  if (kb >= 1024.0 * 1024.0) {
    EXPECT_NEAR(std::stod(size), kb / 1024.0 / 1024.0, 1.0) << l.t109;
    EXPECT_NE(size.find(" GB"), std::string::npos) << l.t109;
  }
  EXPECT_EQ(l.t109.find("KB"), std::string::npos) << l.t109;
  EXPECT_EQ(l.t109.find("drive"), std::string::npos) << l.t109;
  // Missing strings: 103 falls back, 107 hides, an empty 108 hides.
  info.string103 = 99;
  info.string107 = 98;
  info.text108 = "";
  Layout m = Run(info);
  EXPECT_EQ(m.t103, "Fallback notice");
  EXPECT_FALSE(m.visible107);
  EXPECT_FALSE(m.visible108);
  EXPECT_LT(m.height, l.height) << "108's place is closed";
}

TEST_F(AboutTest, EmptyListBHidesItsControlAndShortensTheBox) {
  HWND owner = Owner();
  AboutInfo info = Info(owner);
  Layout with = Run(info);
  ASSERT_TRUE(with.visible105);
  // More than 20 pixels means more than one line, so the control's height follows its text.
  EXPECT_GT(with.r105.bottom - with.r105.top, 20) << "list B wraps: its control grew to the text";
  // Measured from the top of 105 to the top of 106, so it includes the gap. With list B empty the
  // box must shrink by exactly this much and the controls below must move up by the same, leaving
  // no hole.
  int space = with.r106.top - with.r105.top;  // 105 and the gap under it
  info.listBCount = 0;
  Layout without = Run(info);
  EXPECT_FALSE(without.visible105);
  EXPECT_EQ(with.height - without.height, space);
  EXPECT_EQ(with.r110.top - without.r110.top, space);
  EXPECT_EQ(without.r106.top, with.r105.top) << "what was below moved into its place";
}

TEST_F(AboutTest, OwnerHearsOfOpeningAndClosing) {
  HWND owner = Owner();
  AboutInfo info = Info(owner);
  Layout l = Run(info);
  ASSERT_EQ(Notices().size(), 2u);
  EXPECT_EQ(Notices()[0].dialog, l.dialog);
  // The opening notice carries the record's value and the closing notice 0, both with the same
  // dialog handle.
  EXPECT_EQ(Notices()[0].value, 0x1234);
  EXPECT_EQ(Notices()[1].dialog, l.dialog);
  EXPECT_EQ(Notices()[1].value, 0);
  // The owner must be usable again once the box is gone.
  EXPECT_TRUE(IsWindowEnabled(owner));
}

TEST_F(AboutTest, DoubleClickOnTheIconRunsTheCallback) {
  HWND owner = Owner();
  AboutInfo info = Info(owner);
  info.callback = Callback;
  // No step closes the box, yet the call returns: the double-click itself ends it, and the closing
  // notice still comes.
  Steps({[](HWND dialog) { DoubleClick(GetDlgItem(dialog, 100)); }});
  EXPECT_EQ(RtShowAboutBox(&info), 1);
  EXPECT_EQ(g_callbacks, 1);
  EXPECT_EQ(Notices().size(), 2u);
}

TEST_F(AboutTest, DoubleClickOnTheMarkRunsTheAnimation) {
  HWND owner = Owner();
  AboutInfo info = Info(owner);
  info.callback = Callback;
  // Ctrl held as the animation opens keeps its bursts silent.
  for (bool ctrl : {false, true}) {
    // Requests pile up in one list, so the second round must start from an empty one.
    UserClearSoundRequests();
    HWND animation = nullptr;
    bool topmost = false;
    RECT area{};
    size_t sounds = 0;
    std::vector<std::function<void(HWND)>> steps = {[ctrl](HWND dialog) {
                                                       // Ctrl goes down before the double-click and comes
                                                       // up only when the animation is already active, so
                                                       // what counts is the key's state at the opening.
                                                       if (ctrl) HeadlessKeyDown(VK_CONTROL);
                                                       DoubleClick(GetDlgItem(dialog, 101));
                                                     },
                                                     [&](HWND active) {
                                                       animation = active;
                                                       GetWindowRect(active, &area);
                                                       topmost = (GetWindowLongA(active, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0;
                                                       if (ctrl) HeadlessKeyUp(VK_CONTROL);
                                                     }};
    // 35 ticks of the 100 ms timer: past the first burst of its own.
    for (int i = 0; i < 35; ++i) steps.push_back(nullptr);
    steps.push_back([&](HWND) {
      // Counted before Escape, because the close adds a request of its own that stops the sound.
      sounds = UserSoundRequests().size();
      HeadlessKeyPress(VK_ESCAPE);
    });
    DWORD start = GetTickCount();
    Steps(steps);
    EXPECT_EQ(RtShowAboutBox(&info), 1);
    // 35 ticks of 100 ms make 3500 ms, so a shorter run would mean that the timer did not drive
    // the steps.
    EXPECT_GE(GetTickCount() - start, 3500u);
    // The callback belongs to the icon, control 100; the mark, control 101, must not run it.
    EXPECT_EQ(g_callbacks, 0);
    ASSERT_NE(animation, nullptr);
    EXPECT_EQ(area.right - area.left, 1024);
    EXPECT_EQ(area.bottom - area.top, 768);
    EXPECT_TRUE(topmost);
    EXPECT_FALSE(IsWindow(animation));
    EXPECT_TRUE(IsWindowEnabled(owner));
    // Without Alt the third variant runs: fireworks with the burst sound
    // played from memory; the close stops any sound still playing.
    ASSERT_FALSE(UserSoundRequests().empty());
    // The last request is the one from the close. It is there in the silent round as well, which
    // is why the list is never empty while sounds can be 0.
    EXPECT_EQ(UserSoundRequests().back().flags, 0u);
    if (ctrl) {
      EXPECT_EQ(sounds, 0u);
    } else {
      EXPECT_GE(sounds, 1u);
      EXPECT_TRUE(UserSoundRequests()[0].flags & SND_MEMORY);
    }
  }
}

TEST_F(AboutTest, TextBlockChecksum) {
  std::string text;
  ASSERT_TRUE(RtAboutLoadText(&text));
  EXPECT_EQ(text.substr(0, 14), "Halvo KINRA 3D");
  HRSRC found = FindResourceA(resources_.module(), MAKEINTRESOURCEA(kAnimationTextBlock), RT_RCDATA);
  ASSERT_NE(found, nullptr);
  const BYTE* bytes = static_cast<const BYTE*>(LockResource(LoadResource(resources_.module(), found)));
  // Built with an explicit size, since a binary block may contain zero bytes.
  std::string block(reinterpret_cast<const char*>(bytes), SizeofResource(resources_.module(), found));
  struct Case {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"a changed byte", block.substr(0, 20) + (char)(block[20] ^ 1) + block.substr(21)},
      {"cut short", block.substr(0, block.size() - 1)},
      {"a length past the end", std::string("\xFF\xFF\xFF\x7F", 4) + block.substr(4)},
      {"no head", block.substr(0, 6)},
  };
  for (const Case& c : cases) {
    // A refused block must leave the caller's string as it was, so it is filled beforehand.
    std::string out = "kept";
    EXPECT_FALSE(RtUnscrambleText(reinterpret_cast<const BYTE*>(c.bytes.data()), c.bytes.size(), &out)) << c.what;
    EXPECT_EQ(out, "kept") << c.what;
  }
}

TEST_F(AboutTest, ABadChecksumKeepsTheBoxOpen) {
  // A library with the box's template and a text block that fails its check.
  HRSRC found = FindResourceA(resources_.module(), MAKEINTRESOURCEA(kAboutTemplate), RT_DIALOG);
  ASSERT_NE(found, nullptr);
  const char* bytes = static_cast<const char*>(LockResource(LoadResource(resources_.module(), found)));
  std::string dialog(bytes, SizeofResource(resources_.module(), found));
  // The size 12 is given because the literal contains zero bytes and would otherwise end after its
  // first. The length field says 4, which matches the four bytes behind the head, so the block is
  // not refused for its length.
  std::string block("\x04\0\0\0\0\0\0\0abcd", 12);
  // Becomes the resource instance when built, so the box takes its template (type 5, a dialog) and
  // the text block (type 10, raw data) from here. The strings still come from the module named in
  // the record.
  TextLibrary broken({{1, "x"}}, {{5, kAboutTemplate, dialog}, {10, kAnimationTextBlock, block}});
  HWND owner = Owner();
  AboutInfo info = Info(owner);
  bool stillOpen = false;
  Steps({[](HWND dialog) { DoubleClick(GetDlgItem(dialog, 101)); },
         [&](HWND active) {
           // Control 101 exists in the box and is looked up in the window that is active after the
           // double-click, so finding it shows that the box was neither closed nor covered by the
           // animation.
           stillOpen = GetDlgItem(active, 101) != nullptr;
           PostMessageA(active, WM_COMMAND, IDCANCEL, 0);
         }});
  EXPECT_EQ(RtShowAboutBox(&info), 1);
  EXPECT_TRUE(stillOpen);
  EXPECT_TRUE(UserSoundRequests().empty());
}

TEST_F(AboutTest, SystemInformationButtonOpensTheDialogOverTheBox) {
  HWND owner = Owner();
  AboutInfo info = Info(owner);
  HWND about = nullptr, sysinfo = nullptr, sysinfoOwner = nullptr;
  // Three steps for two windows: the first presses the button in the box, the second closes the
  // dialog that opened over it, and the third finds the box active again and closes it.
  Steps({[&](HWND dialog) {
           about = dialog;
           PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(110, BN_CLICKED), (LPARAM)GetDlgItem(dialog, 110));
         },
         [&](HWND active) {
           sysinfo = active;
           sysinfoOwner = GetWindow(active, GW_OWNER);
           PostMessageA(active, WM_COMMAND, IDOK, 0);
         },
         [&](HWND active) { PostMessageA(active, WM_COMMAND, IDOK, 0); }});
  EXPECT_EQ(RtShowAboutBox(&info), 1);
  ASSERT_NE(sysinfo, nullptr);
  EXPECT_NE(sysinfo, about);
  EXPECT_EQ(sysinfoOwner, about);
  // The owner hears of the box only.
  ASSERT_EQ(Notices().size(), 2u);
  EXPECT_EQ(Notices()[0].dialog, about);
}

// Units change at 1024: 1536 * 1024 KB is 1.5 GB. GB and TB show one decimal when small, as in
// "3.0 TB", but 237194440 KB, about 226.2 GB, shows none.
TEST(ReadableKilobytes, PicksTheUnitAPersonReads) {
  const struct {
    uint64_t kb;
    const char* text;
  } cases[] = {{512, "512 KB"},          {2048, "2 MB"},         {1536 * 1024, "1.5 GB"},
               {237194440, "226 GB"},    {3ull << 30, "3.0 TB"}};
  for (const auto& c : cases) EXPECT_EQ(RtReadableKilobytes(c.kb), c.text) << c.kb;
}

namespace {

// The animation's bursts are heard: with a sound server answering (a
// private daemon's null sink), the burst sound played from memory reaches
// the sink while the fireworks run.
TEST_F(AboutTest, TheAnimationsBurstsAreHeardThroughTheSoundServer) {
  testsupport::PulseServer server;
  std::string why;
  // A machine without a usable sound server skips the test with the reason, as that says nothing
  // about the animation.
  if (!server.Start(&why)) GTEST_SKIP() << why;
  HWND owner = Owner();
  AboutInfo info = Info(owner);
  info.callback = Callback;
  UserClearSoundRequests();
  // The monitor listens all the while the animation runs (a burst is a
  // 25 ms click).
  int loudest = 0;
  // The recording lasts 5.5 s, which covers the 0.2 s head start and the 40 ticks, about 4 s, that
  // follow. The samples are widened to int first, so the lowest short has a positive absolute
  // value too.
  std::thread listener([&] {
    for (short s : testsupport::RecordMonitor(5.5)) loudest = std::max(loudest, std::abs(int(s)));
  });
  // Gives the recorder time to start, so that an early burst is not missed.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  std::vector<std::function<void(HWND)>> steps = {[](HWND dialog) { DoubleClick(GetDlgItem(dialog, 101)); }};
  for (int i = 0; i < 40; ++i) steps.push_back(nullptr);
  steps.push_back([](HWND) { HeadlessKeyPress(VK_ESCAPE); });
  Steps(steps);
  EXPECT_EQ(RtShowAboutBox(&info), 1);
  // Joined before loudest is read, so the plain int needs no lock, and before the first ASSERT,
  // since leaving the test with the thread still joinable would end the whole program.
  listener.join();
  ASSERT_FALSE(UserSoundRequests().empty());
  EXPECT_TRUE(UserSoundRequests()[0].flags & SND_MEMORY) << "no burst played";
  // Sample values reach 32767, so 2000 is clearly above the silence of the null sink without
  // asking for a certain volume.
  EXPECT_GT(loudest, 2000) << "the burst did not reach the sound server";
}

}  // namespace
