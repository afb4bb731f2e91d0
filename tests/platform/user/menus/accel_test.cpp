// Accelerator tables: made from entries and from resource bytes, copied,
// and key messages translated into commands through the window's menu.
#include "platform/base/winbase.h"
#include "tests/platform/user/menus/menufixture.h"

namespace {

// Runs key presses through accelerator tables and checks which commands reach the frame window. A
// test builds a table, scripts a chord of keys and calls PumpWith, whose loop offers each message
// to the table before normal dispatch; the commands sent are then read back from the log. The last
// test works on the tables themselves: reading them from resource bytes, copying, destroying and
// refusing bad input.
class Accelerators : public MenuTest {
 protected:
  // A message loop that translates through the table first.
  void PumpWith(HWND w, HACCEL table) {
    MSG msg;
    // Reset on each run, so the count belongs to the latest loop alone.
    translated = 0;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      // A quit message is passed over; the loop ends when the queue is empty.
      if (msg.message == WM_QUIT) continue;
      // A translated message must go no further, or the window would get the key as well as the
      // command.
      if (TranslateAcceleratorA(w, table, &msg)) {
        ++translated;
        continue;
      }
      // Posts the WM_CHAR that an entry without FVIRTKEY needs. Pressing Q passes the table once
      // as a key, then comes back as the character 'q' and matches command 902.
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
  }
  // Messages the table took in the last PumpWith run, whether or not a command was sent for them.
  int translated = 0;
};

// Lays out one eight-byte resource entry: three little-endian words and two bytes of padding.
// Flags 0x81, VK_F2 (0x71) and command 2 give 81 00 71 00 02 00 00 00.
std::vector<BYTE> Entry(WORD flags, WORD key, WORD cmd) {
  return {BYTE(flags), BYTE(flags >> 8), BYTE(key), BYTE(key >> 8), BYTE(cmd), BYTE(cmd >> 8), 0, 0};
}

// Presses a key with modifiers held.
void Chord(std::vector<UINT> modifiers, UINT vk) {
  for (UINT m : modifiers) HeadlessKeyDown(m);
  HeadlessKeyPress(vk);
  // Releases in reverse order, so the first modifier pressed is held the longest.
  for (auto it = modifiers.rbegin(); it != modifiers.rend(); ++it) HeadlessKeyUp(*it);
}

struct AccelCase {
  const char* name;
  std::vector<UINT> modifiers;
  UINT key;
  UINT command;  // the WM_COMMAND id sent with high word 1, 0 for none
  // Kept apart from command because a greyed item takes the key but sends nothing.
  bool translated;
};

class AcceleratorKeys : public Accelerators, public ::testing::WithParamInterface<AccelCase> {};

TEST_P(AcceleratorKeys, SendTheCommandOfTheMatchingEntry) {
  const AccelCase& c = GetParam();
  HMENU bar = StandardBar();
  HWND w = Frame(bar);
  Pump();
  // An entry whose id is in the window's menu obeys the state of that item; 900 to 902 are in no
  // menu, so nothing there can hold them back.
  ACCEL table[] = {
      {FVIRTKEY | FCONTROL, 'O', 101},          // Open
      {FVIRTKEY | FCONTROL, 'S', 102},          // Save, greyed
      {FVIRTKEY | FCONTROL | FSHIFT, 'D', 301},  // Deep, two levels down
      {FVIRTKEY | FALT, 'K', 900},              // in no menu
      {FVIRTKEY, VK_F5, 901},
      {0, 'q', 902},  // the character q
  };
  HACCEL h = CreateAcceleratorTableA(table, 6);
  ASSERT_NE(h, nullptr);
  Log().clear();
  Chord(c.modifiers, c.key);
  PumpWith(w, h);
  std::vector<Seen> commands = Of(WM_COMMAND);
  if (c.command) {
    ASSERT_EQ(commands.size(), 1u) << c.name;
    // A high word of 1 marks a command as coming from an accelerator, and lParam is 0 because no
    // control sent it.
    EXPECT_EQ(commands[0].wParam, MAKEWPARAM(c.command, 1)) << c.name;
    EXPECT_EQ(commands[0].lParam, 0) << c.name;
  } else {
    EXPECT_TRUE(commands.empty()) << c.name;
  }
  EXPECT_EQ(translated > 0, c.translated) << c.name;
  DestroyAcceleratorTable(h);
}

// The names become part of the test names, so they must be unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Cases, AcceleratorKeys,
    ::testing::Values(AccelCase{"CtrlO", {VK_CONTROL}, 'O', 101, true},
                      AccelCase{"OAloneIsNoAccelerator", {}, 'O', 0, false},
                      AccelCase{"CtrlShiftONeedsExactModifiers", {VK_CONTROL, VK_SHIFT}, 'O', 0, false},
                      AccelCase{"GreyedItemSendsNothing", {VK_CONTROL}, 'S', 0, true},
                      AccelCase{"DeepInASubmenu", {VK_CONTROL, VK_SHIFT}, 'D', 301, true},
                      AccelCase{"AltKeyFromASystemKeyMessage", {VK_MENU}, 'K', 900, true},
                      AccelCase{"FunctionKey", {}, VK_F5, 901, true},
                      AccelCase{"Character", {}, 'Q', 902, true},
                      AccelCase{"ShiftedCharacterIsAnother", {VK_SHIFT}, 'Q', 0, false}),
    [](const ::testing::TestParamInfo<AccelCase>& info) { return std::string(info.param.name); });

TEST_F(Accelerators, TheMenuIsPreparedAsIfShownBeforeTheCommand) {
  HMENU bar = StandardBar();
  HWND w = Frame(bar);
  Pump();
  ACCEL a[] = {{FVIRTKEY | FCONTROL, 'S', 102}, {FVIRTKEY | FCONTROL, 'O', 101}};
  HACCEL h = CreateAcceleratorTableA(a, 2);
  // The owner enables Save when its popup is about to show.
  onMessage = [&](UINT message, WPARAM wParam, LPARAM) {
    // Runs inside TranslateAcceleratorA, before the item's state is examined, so Save is no longer
    // greyed when the command is decided.
    if (message == WM_INITMENUPOPUP) EnableMenuItem(reinterpret_cast<HMENU>(wParam), 102, MF_BYCOMMAND | MF_ENABLED);
  };
  Log().clear();
  Chord({VK_CONTROL}, 'S');
  PumpWith(w, h);
  // Removes the handler, so that messages after this point no longer reach it.
  onMessage = nullptr;
  std::vector<UINT> order;
  for (const Seen& s : Log())
    if (s.message == WM_INITMENU || s.message == WM_INITMENUPOPUP || s.message == WM_COMMAND) order.push_back(s.message);
  EXPECT_EQ(order, (std::vector<UINT>{WM_INITMENU, WM_INITMENUPOPUP, WM_COMMAND}));
  EXPECT_EQ(Of(WM_INITMENU)[0].wParam, WPARAM(bar));
  // Only the popup that holds the command is prepared. The lParam below gives its position in the
  // bar, 0, and a high word of 0 because it is not the system menu.
  EXPECT_EQ(Of(WM_INITMENUPOPUP)[0].wParam, WPARAM(GetSubMenu(bar, 0)));
  EXPECT_EQ(Of(WM_INITMENUPOPUP)[0].lParam, MAKELPARAM(0, 0));
  EXPECT_EQ(Of(WM_COMMAND)[0].wParam, MAKEWPARAM(102, 1));
  DestroyAcceleratorTable(h);
}

TEST_F(Accelerators, ASystemMenuIdSendsSysCommand) {
  HWND w = Frame();
  Pump();
  GetSystemMenu(w, FALSE);
  ACCEL a[] = {{FVIRTKEY | FCONTROL, VK_F9, SC_MINIMIZE}};
  HACCEL h = CreateAcceleratorTableA(a, 1);
  Log().clear();
  Chord({VK_CONTROL}, VK_F9);
  PumpWith(w, h);
  EXPECT_TRUE(Of(WM_COMMAND).empty());
  std::vector<Seen> sys = Of(WM_SYSCOMMAND);
  ASSERT_EQ(sys.size(), 1u);
  // Unlike WM_COMMAND, wParam is the bare id, with no accelerator mark in a high word.
  EXPECT_EQ(sys[0].wParam, WPARAM(SC_MINIMIZE));
  EXPECT_TRUE(IsIconic(w));
  DestroyAcceleratorTable(h);
}

TEST_F(Accelerators, TablesFromResourceBytesStopAtTheLastFlag) {
  std::vector<BYTE> bytes;
  // The second entry carries the end mark 0x80, so the third must be ignored although its bytes
  // are there.
  for (auto e : {Entry(FVIRTKEY | FCONTROL, 'A', 1), Entry(FVIRTKEY | 0x80, VK_F2, 2), Entry(FVIRTKEY, 'Z', 3)})
    bytes.insert(bytes.end(), e.begin(), e.end());
  HACCEL h = AcceleratorsFromResource(bytes.data(), bytes.size());
  ASSERT_NE(h, nullptr);
  // With no buffer the call only returns the number of entries.
  EXPECT_EQ(CopyAcceleratorTableA(h, nullptr, 0), 2);
  ACCEL out[4] = {};
  EXPECT_EQ(CopyAcceleratorTableA(h, out, 4), 2);
  EXPECT_EQ(out[0].fVirt, FVIRTKEY | FCONTROL);
  EXPECT_EQ(out[0].key, 'A');
  EXPECT_EQ(out[0].cmd, 1);
  EXPECT_EQ(out[1].fVirt, FVIRTKEY);  // without the end mark
  EXPECT_EQ(out[1].key, VK_F2);
  // The copy stops at the room given and returns the number copied, not the size of the table.
  EXPECT_EQ(CopyAcceleratorTableA(h, out, 1), 1);
  // Without an end mark the entries run to the end of the bytes; a piece of
  // an entry is not read.
  HACCEL cut = AcceleratorsFromResource(bytes.data(), 8 + 6);
  ASSERT_NE(cut, nullptr);
  EXPECT_EQ(CopyAcceleratorTableA(cut, nullptr, 0), 1);
  // Seven bytes are less than one entry, so no table is made.
  EXPECT_EQ(AcceleratorsFromResource(bytes.data(), 7), nullptr);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_DATA));
  EXPECT_TRUE(DestroyAcceleratorTable(h));
  // The handle is dead after the first call: destroying it again fails, and copying from it gives
  // 0 entries.
  EXPECT_FALSE(DestroyAcceleratorTable(h));
  EXPECT_EQ(CopyAcceleratorTableA(h, nullptr, 0), 0);
  ACCEL one{FVIRTKEY, 'A', 1};
  EXPECT_EQ(CreateAcceleratorTableA(&one, 0), nullptr);
  MSG msg{};
  msg.message = WM_KEYDOWN;
  // Without a window to receive the command nothing is translated, even with a valid table.
  EXPECT_EQ(TranslateAcceleratorA(nullptr, cut, &msg), 0);
}

}  // namespace
