// Window values, extra bytes, subclassing, text and properties.
#include "platform/base/winbase.h"
#include "tests/platform/user/fixture.h"

namespace {

// Checks the values that a window or its class carries: extra bytes, indexed slots, text,
// properties and class settings, and also registered message names. The tests mostly write through
// one call and read back through its counterpart. Where a returned 0 could also be a valid value,
// the last error is cleared first and decides the outcome. Tests that compare messages clear the
// shared log after creating the window, so that creation messages stay out of the comparison.
class UserValuesTest : public UserTest {};

TEST_F(UserValuesTest, ExtraBytesHoldValuesWithinTheirSize) {
  Register("Extra", 0, 12);
  HWND w = TopLevel(WS_POPUP, 0, 0, 10, 10, "Extra");
  struct Case {
    int index;
    bool fits32;
    bool fitsPtr;
  };
  // A value fits if its index plus its size stays within the 12 bytes. At index 8 a four-byte
  // value ends at 12 and fits, while an eight-byte one would end at 16. At 9 even four bytes reach
  // 13.
  const Case cases[] = {{0, true, true}, {4, true, true}, {8, true, false}, {9, false, false}, {12, false, false}};
  for (const Case& c : cases) {
    // The setter returns the previous value, which may be 0 on success, and success does not reset
    // the last error.
    SetLastError(0);
    SetWindowLongA(w, c.index, 0x12345678);
    EXPECT_EQ(GetLastError() == 0, c.fits32) << c.index;
    if (c.fits32) {
      EXPECT_EQ(GetWindowLongA(w, c.index), 0x12345678);
    }
    SetLastError(0);
    // The fitsPtr column counts on eight-byte pointers, as does the constant, which needs 64 bits.
    SetWindowLongPtrA(w, c.index, LONG_PTR(0x1122334455667788));
    EXPECT_EQ(GetLastError() == 0, c.fitsPtr) << c.index;
    if (c.fitsPtr) {
      EXPECT_EQ(GetWindowLongPtrA(w, c.index), LONG_PTR(0x1122334455667788));
    }
  }
  SetWindowLongA(w, 0, -5);
  EXPECT_EQ(GetWindowLongA(w, 0), -5);
}

TEST_F(UserValuesTest, PointerValuesNeedThePointerForms) {
  HWND w = TopLevel();
  // These slots hold a pointer or a handle, which 32 bits could cut short, so the LONG form
  // refuses them.
  for (int index : {GWL_WNDPROC, GWL_HINSTANCE, GWL_HWNDPARENT}) {
    SetLastError(0);
    EXPECT_EQ(GetWindowLongA(w, index), 0);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_INDEX)) << index;
  }
  EXPECT_EQ(reinterpret_cast<WNDPROC>(GetWindowLongPtrA(w, GWLP_WNDPROC)), &RecordingProc);
}

TEST_F(UserValuesTest, SubclassingReplacesTheProcedure) {
  // The procedure cannot capture, so it reads these statics. The old procedure must be stored
  // before the first message is sent, since the new one forwards to it.
  static WNDPROC previous;
  static int calls;
  HWND w = TopLevel();
  WNDPROC sub = [](HWND h, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
    if (m == WM_USER) ++calls;
    return CallWindowProcA(previous, h, m, wp, lp);
  };
  previous = reinterpret_cast<WNDPROC>(SetWindowLongPtrA(w, GWLP_WNDPROC, LONG_PTR(sub)));
  EXPECT_EQ(previous, &RecordingProc);
  Log().clear();
  SendMessageA(w, WM_USER, 0, 0);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(Messages(w), std::vector<UINT>{WM_USER});  // still reached the old one
}

TEST_F(UserValuesTest, StyleChangesAreAnnounced) {
  HWND w = TopLevel(WS_POPUP);
  Log().clear();
  LONG old = SetWindowLongA(w, GWL_STYLE, LONG(WS_POPUP | WS_BORDER));
  EXPECT_EQ(DWORD(old) & WS_BORDER, 0u);
  EXPECT_EQ(Messages(w), (std::vector<UINT>{WM_STYLECHANGING, WM_STYLECHANGED}));
  // The index in wParam tells a listener that the style changed, not the extended style.
  EXPECT_EQ(Log()[0].wParam, WPARAM(GWL_STYLE));
  EXPECT_TRUE(GetWindowLongA(w, GWL_STYLE) & WS_BORDER);
  // The frame follows once the window is told about it.
  SetWindowPos(w, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_FRAMECHANGED);
  RECT client;
  GetClientRect(w, &client);
  // The border takes one pixel on the left and one on the right of the 200-pixel window.
  EXPECT_EQ(client.right, 200 - 2);
}

TEST_F(UserValuesTest, IdsAndUserData) {
  HWND top = TopLevel();
  HWND c = Child(top, 10, 0, 0, 5, 5);
  EXPECT_EQ(GetWindowLongA(c, GWL_ID), 10);
  SetWindowLongA(c, GWL_ID, 11);
  // Lookup uses the changed id, so the slot is the live control id and not a copy from creation.
  EXPECT_EQ(GetDlgItem(top, 11), c);
  SetWindowLongPtrA(c, GWLP_USERDATA, LONG_PTR(&top));
  EXPECT_EQ(GetWindowLongPtrA(c, GWLP_USERDATA), LONG_PTR(&top));
  EXPECT_EQ(GetWindowLongPtrA(c, GWLP_HWNDPARENT), LONG_PTR(top));
}

TEST_F(UserValuesTest, TextGoesThroughTheMessages) {
  HWND w = TopLevel();
  Log().clear();
  EXPECT_TRUE(SetWindowTextA(w, "Hello world"));
  EXPECT_EQ(GetWindowTextLengthA(w), 11);
  char small[6];
  // Six bytes hold five characters and the terminator, and the returned count leaves the
  // terminator out.
  EXPECT_EQ(GetWindowTextA(w, small, sizeof(small)), 5);
  EXPECT_STREQ(small, "Hello");
  std::vector<UINT> expected = {WM_SETTEXT, WM_GETTEXTLENGTH, WM_GETTEXT};
  EXPECT_EQ(Messages(w), expected);
  SetWindowTextA(w, nullptr);
  EXPECT_EQ(GetWindowTextLengthA(w), 0);
  // Prefilled so that the check can tell a written terminator from an untouched buffer.
  char one[1] = {'x'};
  EXPECT_EQ(GetWindowTextA(w, one, 1), 0);
  EXPECT_EQ(one[0], 0);
}

TEST_F(UserValuesTest, PropertiesByNameAndAtom) {
  HWND w = TopLevel();
  int a, b;
  EXPECT_TRUE(SetPropA(w, "Owner", &a));
  EXPECT_TRUE(SetPropA(w, MAKEINTATOM(0xC123), &b));
  EXPECT_EQ(GetPropA(w, "OWNER"), &a);
  EXPECT_EQ(GetPropA(w, MAKEINTATOM(0xC123)), &b);
  // A name in another case replaces the existing entry instead of adding one, which is why a
  // single removal below leaves nothing.
  EXPECT_TRUE(SetPropA(w, "owner", &b));
  EXPECT_EQ(GetPropA(w, "Owner"), &b);
  EXPECT_EQ(RemovePropA(w, "Owner"), &b);
  EXPECT_EQ(GetPropA(w, "Owner"), nullptr);
  EXPECT_EQ(RemovePropA(w, "Owner"), nullptr);
  EXPECT_FALSE(SetPropA(w, "", &a));
}

TEST_F(UserValuesTest, ClassValues) {
  Register("Cls", CS_DBLCLKS);
  HWND w = TopLevel(WS_POPUP, 0, 0, 10, 10, "Cls");
  EXPECT_EQ(GetClassLongA(w, GCL_STYLE), DWORD(CS_DBLCLKS));
  HCURSOR cross = LoadCursorA(nullptr, IDC_CROSS);
  SetClassLongPtrA(w, GCLP_HCURSOR, LONG_PTR(cross));
  WNDCLASSA info;
  // The cursor was set through a window, but it belongs to the class and so shows up in the class
  // information.
  GetClassInfoA(nullptr, "Cls", &info);
  EXPECT_EQ(info.hCursor, cross);
  SetLastError(0);
  EXPECT_EQ(GetClassLongA(w, GCLP_HCURSOR), 0u);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_INDEX));
}

TEST_F(UserValuesTest, RegisteredMessagesAreStablePerName) {
  UINT a = RegisterWindowMessageA("commdlg_help");
  EXPECT_GE(a, 0xC000u);
  EXPECT_EQ(RegisterWindowMessageA("COMMDLG_HELP"), a);
  EXPECT_NE(RegisterWindowMessageA("other"), a);
  EXPECT_EQ(RegisterWindowMessageA(""), 0u);
}

}  // namespace
