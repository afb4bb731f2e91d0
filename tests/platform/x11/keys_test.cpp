// Keysyms as virtual keys and typed characters (no display needed).
#include <gtest/gtest.h>
#define XK_PUBLISHING
#include <X11/keysym.h>

#include "platform/user/presenter.h"
#include "platform/user/vkeys.h"
#include "platform/x11/keys.h"

namespace {

TEST(X11Keys, VirtualKeys) {
  struct Case {
    unsigned long plain, actual;
    unsigned keycode;
    UINT vk;
  } cases[] = {
      {XK_a, XK_A, 38, 'A'},
      {XK_q, XK_q, 38, 'Q'},  // the layout decides, not the key's place
      {XK_1, XK_exclam, 10, '1'},
      {XK_F12, XK_F12, 96, VK_F12},
      {XK_Shift_R, XK_Shift_R, 62, VK_RSHIFT},
      {XK_Control_L, XK_Control_L, 37, VK_LCONTROL},
      {XK_Alt_L, XK_Meta_L, 64, VK_LMENU},
      {XK_KP_End, XK_KP_1, 87, VK_NUMPAD1},  // Num Lock on
      {XK_KP_End, XK_KP_End, 87, VK_END},    // Num Lock off
      {XK_semicolon, XK_colon, 47, VK_OEM_1},
      {XK_Return, XK_Return, 36, VK_RETURN},
      {XK_Cyrillic_ef, XK_Cyrillic_ef, 38, 'A'},  // a letter the table lacks: from its place
      {0, 0, 300, 0},  // no keysym, no place
  };
  for (const Case& c : cases) EXPECT_EQ(X11VirtualKey(c.plain, c.actual, c.keycode), c.vk) << std::hex << c.plain;
}

TEST(X11Keys, TypedCharacters) {
  const UINT own = USER_TYPED_OWN, none = USER_TYPED_OWN | USER_TYPED_NONE;
  struct Case {
    unsigned long sym;
    bool ctrl, alt;
    UINT typed;
  } cases[] = {
      {XK_a, false, false, own | 'a'},
      {XK_A, false, false, own | 'A'},
      {XK_eacute, false, false, own | 0xE9},
      {XK_EuroSign, false, false, own | 0x80},
      {0x1000152, false, false, own | 0x8C},  // Unicode keysym of the OE ligature
      {XK_Cyrillic_ef, false, false, none},   // the code page lacks it
      {XK_dead_acute, false, false, none},    // no composing
      {XK_a, true, false, 0},                 // control codes from the built-in rules
      {XK_a, true, true, none},
      {XK_a, false, true, own | 'a'},  // Alt: a system character
      {XK_Return, false, false, 0},
      {XK_KP_5, false, false, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(X11TypedValue(c.sym, c.ctrl, c.alt), c.typed) << std::hex << c.sym;
}

}  // namespace
