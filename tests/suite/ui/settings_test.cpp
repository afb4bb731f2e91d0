#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/mfc/module.h"
#include "platform/resource/libloader.h"
#include "suite/ui/settings.h"

// The copy is process-wide and never made unset again, so the one test
// that sets it checks the unset state first.
TEST(WLibSettings, CopyFoldersAndReplacement) {
  EXPECT_EQ(WLibGetSettings(), nullptr);

  WLibSettings r;
  std::memset(&r, 0x5A, sizeof r);
  EXPECT_EQ(WLibClearSettings(&r), &r);
  EXPECT_EQ(r.profileFile, nullptr);
  EXPECT_EQ(r.appFolder, nullptr);
  EXPECT_EQ(r.secondFolder, nullptr);
  EXPECT_EQ(r.barsSubPath, nullptr);
  EXPECT_EQ(r.identity1, nullptr);
  EXPECT_EQ(r.identity2, nullptr);
  EXPECT_EQ(r.mainResourceId, 0);
  EXPECT_EQ(WLibClearSettings(nullptr), nullptr);

  EXPECT_FALSE(WLibSetSettings(nullptr));
  EXPECT_EQ(WLibGetSettings(), nullptr);

  struct Case {
    LPCSTR folder;
    const char* want;
  } cases[] = {
      {"/opt/kinra", "/opt/kinra/"},
      {"/opt/kinra/", "/opt/kinra/"},
      {"C:\\Halvo\\", "C:\\Halvo\\"},
      {"C:\\Halvo", "C:\\Halvo/"},
      {"/", "/"},
      {"x", "x/"},
      {"", ""},
      {nullptr, ""},
  };
  for (const Case& c : cases) {
    WLibClearSettings(&r);
    r.profileFile = "k3d.ini";
    r.appFolder = c.folder;
    r.secondFolder = c.folder;
    r.barsSubPath = "bars/";
    r.identity1 = "KINRA";
    r.identity2 = "toolbars 1";
    r.mainResourceId = 129;
    EXPECT_EQ(WLibSetSettings(&r), 1);
    const WLibSettingsCopy* s = WLibGetSettings();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->isSet, 1);
    EXPECT_STREQ(s->appFolder, c.want) << (c.folder ? c.folder : "(null)");
    EXPECT_STREQ(s->secondFolder, c.want);
    EXPECT_STREQ(s->profileFile, "k3d.ini");
    EXPECT_STREQ(s->barsSubPath, "bars/");  // not a folder of the copy: kept as given
    EXPECT_STREQ(s->identity1, "KINRA");
    EXPECT_STREQ(s->identity2, "toolbars 1");
    EXPECT_EQ(s->mainResourceId, 129);
  }

  // The copy is the library's own: the caller's texts may go, and a second
  // call replaces every field.
  {
    std::string folder = "/tmp/app";
    WLibClearSettings(&r);
    r.appFolder = folder.c_str();
    r.identity1 = "first";
    WLibSetSettings(&r);
    folder.assign(folder.size(), 'z');
  }
  EXPECT_STREQ(WLibGetSettings()->appFolder, "/tmp/app/");
  WLibClearSettings(&r);
  r.identity2 = "second";
  WLibSetSettings(&r);
  const WLibSettingsCopy* s = WLibGetSettings();
  EXPECT_STREQ(s->appFolder, "");
  EXPECT_STREQ(s->identity1, "");
  EXPECT_STREQ(s->identity2, "second");
  EXPECT_STREQ(s->profileFile, "");
  EXPECT_EQ(s->mainResourceId, 0);
}

TEST(WLibSettings, HandlesAndToolbarSwitch) {
  EXPECT_EQ(WLibGetToolbarSwitch(), 1);
  WLibSetToolbarSwitch(0);
  EXPECT_EQ(WLibGetToolbarSwitch(), 0);
  WLibSetToolbarSwitch(1);

  EXPECT_EQ(WLibGetInstance(), (HINSTANCE)GetModuleHandleA(nullptr));
  EXPECT_EQ(WLibGetResourceHandle(), WLibGetInstance());
  // Any value stands for a module here: the calls only hand it on.
  HINSTANCE other = (HINSTANCE)&other;
  AfxSetResourceHandle(other);
  EXPECT_EQ(WLibGetResourceHandle(), other);
  EXPECT_EQ(WLibGetInstance(), (HINSTANCE)GetModuleHandleA(nullptr));
  AfxSetInstanceHandle(other);
  EXPECT_EQ(WLibGetInstance(), other);
  AfxSetResourceHandle(nullptr);
  AfxSetInstanceHandle(nullptr);
}
