// The preferences dialog's hooks: the option controls change the option
// word as their table says and store the whole record, the Shop hears of
// every change, the dialog's port is current during a change and is given
// back when the dialog ends.
#include <cstring>
#include <vector>

#include "app/shell/prefsdlg.h"
#include "mac/ports.h"
#include "scene/prefs.h"
#include "tests/app/shell/dialogs/dlgfixture.h"

namespace dlgtest {
namespace {

uint32_t Options(const uint8_t* record) {
  uint32_t v;
  std::memcpy(&v, record + 4, 4);
  return v;
}

void SetOptions(uint8_t* record, uint32_t v) { std::memcpy(record + 4, &v, 4); }

int gShopCalls = 0;
GrafPort* gPortSeenByShop = nullptr;

class PrefsDialogTest : public ShellDialogTest {
 protected:
  void SetUp() override {
    ShellDialogTest::SetUp();
    if (HasFatalFailure()) return;
    PrefsDispose();
    PrefsSetFileName(dir_.file("prefs.bin").c_str());
    OSErr status = 0;
    PrefsInit(&status);
    ASSERT_NE(PrefsBytes(), nullptr);
    gPrefsDialogHooks = PrefsDialogHooks{};
    gShopCalls = 0;
    gPortSeenByShop = nullptr;
    gPrefsDialogHooks.shopOnPrefsChanged = [] {
      ++gShopCalls;
      gPortSeenByShop = TbCurrentPort();
    };
  }
  void TearDown() override {
    gPrefsDialogHooks = PrefsDialogHooks{};
    PrefsDispose();
    PrefsSetFileName(nullptr);
    ShellDialogTest::TearDown();
  }
};

TEST_F(PrefsDialogTest, EachControlChangesItsBits) {
  struct Case {
    int32_t control;
    uint32_t before;
    uint32_t after;
  };
  const Case cases[] = {
      {8, 0x0, 0x1},           {8, 0x1, 0x0},           {9, 0x0, 0x100000},   {10, 0x2, 0x0},
      {11, 0x4, 0x0},          {11, 0x0, 0x0},          {12, 0x0, 0x4},       {12, 0x4, 0x4},
      {13, 0x0, 0x8},          {14, 0x10, 0x0},         {15, 0x0, 0x10},      {16, 0x20, 0x0},
      {17, 0xC0, 0x0},         {18, 0xFF, 0x7F},        {19, 0x40, 0x80},     {20, 0x0, 0x100},
      {21, 0x0, 0x400},        {22, 0x40000, 0x0},      {23, 0x0, 0x80000},   {30, 0x0, 0x20000},
      {31, 0x1234, 0x1234},    {0, 0xFFFFFFFF, 0xFFFFFFFF}, {-5, 0x0, 0x0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.control);
    std::vector<uint8_t> record(PrefsBytes(), PrefsBytes() + kPrefsSize);
    SetOptions(record.data(), c.before);
    PrefsOnDialogControl(c.control, record.data());
    EXPECT_EQ(Options(record.data()), c.after);
    EXPECT_EQ(PrefsGetOptions(), c.after);
  }
  EXPECT_EQ(gShopCalls, int(sizeof cases / sizeof cases[0]));
}

TEST_F(PrefsDialogTest, TheRadioTripleSetsBitsSixAndSeven) {
  std::vector<uint8_t> record(PrefsBytes(), PrefsBytes() + kPrefsSize);
  SetOptions(record.data(), 0x0);
  PrefsOnDialogControl(18, record.data());
  PrefsOnDialogControl(18, record.data());
  EXPECT_EQ((PrefsGetOptions() >> 6) & 3u, 1u);
  PrefsOnDialogControl(19, record.data());
  EXPECT_EQ((PrefsGetOptions() >> 6) & 3u, 2u);
}

// An unlisted control stores the whole record as the page gives it.
TEST_F(PrefsDialogTest, UnlistedControlStoresTheRecordAsGiven) {
  std::vector<uint8_t> record(kPrefsSize);
  for (size_t i = 0; i < record.size(); ++i) record[i] = uint8_t(i * 7 + 3);
  PrefsOnDialogControl(99, record.data());
  EXPECT_EQ(std::memcmp(PrefsBytes(), record.data(), kPrefsSize), 0);
}

// Without a running dialog no port is made current; while it runs its
// port is current for the change and the former port comes back.
TEST_F(PrefsDialogTest, TheDialogsPortIsCurrentOnlyWhileItRuns) {
  GrafPort* own = NewCWindow(nullptr, nullptr, nullptr, 0, 0, nullptr, 0, 0);
  SetPort(own);
  std::vector<uint8_t> record(PrefsBytes(), PrefsBytes() + kPrefsSize);
  PrefsOnDialogControl(8, record.data());
  EXPECT_EQ(gPortSeenByShop, own);
  EXPECT_EQ(PrefsDialogPort(), nullptr);

  static std::vector<uint8_t>* page;
  static GrafPort* dialogPort;
  static int32_t mode;
  page = &record;
  dialogPort = nullptr;
  mode = 0;
  gPrefsDialogHooks.runPropTabDialog = [](HWND, int32_t m) -> intptr_t {
    mode = m;
    dialogPort = PrefsDialogPort();
    PrefsOnDialogControl(10, page->data());
    return IDOK;
  };
  EXPECT_EQ(PrefsRunDialog(), 1);
  EXPECT_EQ(mode, kPropTabPrefsMode);
  ASSERT_NE(dialogPort, nullptr);
  EXPECT_EQ(gPortSeenByShop, dialogPort);
  EXPECT_EQ(TbCurrentPort(), own);
  // The port went with the dialog; the backup holds the record it left.
  EXPECT_EQ(PrefsDialogPort(), nullptr);
  EXPECT_EQ(std::memcmp(PrefsBackupCopy(), PrefsBytes(), kPrefsSize), 0);
  SetPort(nullptr);
  TbDisposePort(own);
}

// Every run makes its own port and gives it back (the leak check of the
// sanitizer build sees one kept); Cancel and the unset dialog answer 0.
TEST_F(PrefsDialogTest, RunsGiveTheirPortsBackAndCancelAnswersZero) {
  static std::vector<GrafPort*> ports;
  ports.clear();
  gPrefsDialogHooks.runPropTabDialog = [](HWND, int32_t) -> intptr_t {
    ports.push_back(PrefsDialogPort());
    return IDCANCEL;
  };
  for (int i = 0; i < 3; ++i) EXPECT_EQ(PrefsRunDialog(), 0);
  ASSERT_EQ(ports.size(), 3u);
  for (GrafPort* p : ports) EXPECT_NE(p, nullptr);
  EXPECT_EQ(PrefsDialogPort(), nullptr);
  gPrefsDialogHooks.runPropTabDialog = nullptr;
  EXPECT_EQ(PrefsRunDialog(), 0);
}

}  // namespace
}  // namespace dlgtest
