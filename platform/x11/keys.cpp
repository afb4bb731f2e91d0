// Keysyms to virtual keys and characters.
#include "platform/x11/keys.h"

#define XK_PUBLISHING
#define XK_TECHNICAL
#include <X11/keysym.h>

#include "platform/user/keymap.h"
#include "platform/user/presenter.h"
#include "platform/user/vkeys.h"
#include "platform/x11/seldata.h"

namespace {

// Translates a key press in two independent ways: into the virtual key that names the key, and
// into the character it types. The virtual key comes from keysym ranges and a table first, then
// from the key's position, and last from a catch-all for keys that still type a character. The
// typed value goes from keysym to Unicode to the program's code page, with flags for nothing typed
// or a refused character. The tables are constant and no state is kept between calls.
const UINT kVkOem8 = 0xDF;    // a key the US layout lacks
const UINT kVkOem102 = 0xE2;  // the key between left Shift and Z

// Serves both tables below; in kSymChars the `vk` member holds a Unicode character instead of a
// virtual key.
struct SymKey {
  unsigned long sym;
  UINT vk;
};

// Both symbols of a US key lead to the same virtual key, as semicolon and colon do to VK_OEM_1.
// Letters, digits, function keys and keypad digits are absent because FromSym works them out by
// range.
const SymKey kSymKeys[] = {
    {XK_BackSpace, VK_BACK},       {XK_Tab, VK_TAB},
    {XK_ISO_Left_Tab, VK_TAB},     {XK_Clear, VK_CLEAR},
    {XK_Return, VK_RETURN},        {XK_Pause, VK_PAUSE},
    {XK_Scroll_Lock, VK_SCROLL},   {XK_Sys_Req, VK_SNAPSHOT},
    {XK_Escape, VK_ESCAPE},        {XK_Delete, VK_DELETE},
    {XK_Home, VK_HOME},            {XK_Left, VK_LEFT},
    {XK_Up, VK_UP},                {XK_Right, VK_RIGHT},
    {XK_Down, VK_DOWN},            {XK_Prior, VK_PRIOR},
    {XK_Next, VK_NEXT},            {XK_End, VK_END},
    {XK_Begin, VK_CLEAR},          {XK_Select, VK_SELECT},
    {XK_Print, VK_SNAPSHOT},       {XK_Execute, VK_EXECUTE},
    {XK_Insert, VK_INSERT},        {XK_Menu, VK_APPS},
    {XK_Help, VK_HELP},            {XK_Break, VK_CANCEL},
    {XK_Num_Lock, VK_NUMLOCK},     {XK_KP_Space, VK_SPACE},
    {XK_KP_Tab, VK_TAB},           {XK_KP_Enter, VK_RETURN},
    {XK_KP_Home, VK_HOME},         {XK_KP_Left, VK_LEFT},
    {XK_KP_Up, VK_UP},             {XK_KP_Right, VK_RIGHT},
    {XK_KP_Down, VK_DOWN},         {XK_KP_Prior, VK_PRIOR},
    {XK_KP_Next, VK_NEXT},         {XK_KP_End, VK_END},
    {XK_KP_Begin, VK_CLEAR},       {XK_KP_Insert, VK_INSERT},
    {XK_KP_Delete, VK_DELETE},     {XK_KP_Multiply, VK_MULTIPLY},
    {XK_KP_Add, VK_ADD},           {XK_KP_Separator, VK_SEPARATOR},
    {XK_KP_Subtract, VK_SUBTRACT}, {XK_KP_Decimal, VK_DECIMAL},
    {XK_KP_Divide, VK_DIVIDE},     {XK_Shift_L, VK_LSHIFT},
    {XK_Shift_R, VK_RSHIFT},       {XK_Control_L, VK_LCONTROL},
    {XK_Control_R, VK_RCONTROL},   {XK_Caps_Lock, VK_CAPITAL},
    {XK_Meta_L, VK_LMENU},         {XK_Meta_R, VK_RMENU},
    {XK_Alt_L, VK_LMENU},          {XK_Alt_R, VK_RMENU},
    {XK_Super_L, VK_LWIN},         {XK_Super_R, VK_RWIN},
    {XK_space, VK_SPACE},          {XK_semicolon, VK_OEM_1},
    {XK_colon, VK_OEM_1},          {XK_equal, VK_OEM_PLUS},
    {XK_plus, VK_OEM_PLUS},        {XK_comma, VK_OEM_COMMA},
    {XK_less, VK_OEM_COMMA},       {XK_minus, VK_OEM_MINUS},
    {XK_underscore, VK_OEM_MINUS}, {XK_period, VK_OEM_PERIOD},
    {XK_greater, VK_OEM_PERIOD},   {XK_slash, VK_OEM_2},
    {XK_question, VK_OEM_2},       {XK_grave, VK_OEM_3},
    {XK_asciitilde, VK_OEM_3},     {XK_bracketleft, VK_OEM_4},
    {XK_braceleft, VK_OEM_4},      {XK_backslash, VK_OEM_5},
    {XK_bar, VK_OEM_5},            {XK_bracketright, VK_OEM_6},
    {XK_braceright, VK_OEM_6},     {XK_apostrophe, VK_OEM_7},
    {XK_quotedbl, VK_OEM_7},
};

// Keysyms outside Latin-1 that the code page's 0x80-0x9F characters have.
const SymKey kSymChars[] = {
    {XK_EuroSign, 0x20AC},           {XK_singlelowquotemark, 0x201A}, {XK_function, 0x0192},
    {XK_doublelowquotemark, 0x201E}, {XK_ellipsis, 0x2026},           {XK_dagger, 0x2020},
    {XK_doubledagger, 0x2021},       {XK_permille, 0x2030},           {XK_Scaron, 0x0160},
    {XK_OE, 0x0152},                 {XK_Zcaron, 0x017D},             {XK_leftsinglequotemark, 0x2018},
    {XK_rightsinglequotemark, 0x2019}, {XK_leftdoublequotemark, 0x201C}, {XK_rightdoublequotemark, 0x201D},
    {XK_enfilledcircbullet, 0x2022}, {XK_endash, 0x2013},             {XK_emdash, 0x2014},
    {XK_trademark, 0x2122},          {XK_scaron, 0x0161},             {XK_oe, 0x0153},
    {XK_zcaron, 0x017E},             {XK_Ydiaeresis, 0x0178},
};

// Each range relies on its keysyms and virtual keys running in the same order, so an offset is
// enough: XK_F5 is XK_F1 + 4 and gives VK_F1 + 4. Small and capital letters give the same key,
// named by the capital's code.
UINT FromSym(unsigned long sym) {
  if (sym >= XK_a && sym <= XK_z) return UINT('A' + (sym - XK_a));
  if (sym >= XK_A && sym <= XK_Z) return UINT(sym);
  if (sym >= XK_0 && sym <= XK_9) return UINT(sym);
  if (sym >= XK_F1 && sym <= XK_F24) return UINT(VK_F1 + (sym - XK_F1));
  if (sym >= XK_KP_0 && sym <= XK_KP_9) return UINT(VK_NUMPAD0 + (sym - XK_KP_0));
  for (const SymKey& k : kSymKeys)
    if (k.sym == sym) return k.vk;
  return 0;
}

bool IsKeypad(unsigned long sym) { return sym >= XK_KP_Space && sym <= XK_KP_Equal; }

}  // namespace

UINT X11VirtualKey(unsigned long plain, unsigned long actual, unsigned keycode) {
  // With Num Lock on, keypad 7 has `actual` XK_KP_7 and gives VK_NUMPAD7; with it off, XK_KP_Home
  // gives VK_HOME. Keys outside the keypad ignore `actual`, so Shift does not change their virtual
  // key.
  UINT vk = IsKeypad(actual) ? FromSym(actual) : 0;
  if (!vk) vk = FromSym(plain);
  // Position counts only when the keysym named no key, as with a letter of a non-Latin layout. The
  // lower bound keeps the unsigned subtraction from wrapping.
  if (!vk && keycode >= 8) {
    UINT scan = keycode - 8;
    if (scan == 0x56) return kVkOem102;
    if (scan < 0x59) vk = KeyFromScanCode(scan);
  }
  // A key with a character but no virtual key still needs a nonzero one, since the presenter's
  // OnKey drops a press whose key is 0.
  if (!vk && X11KeysymUnicode(plain)) vk = kVkOem8;
  return vk;
}

uint32_t X11KeysymUnicode(unsigned long sym) {
  // Keysyms in these two ranges equal their Latin-1 codes, which are also their Unicode values.
  if ((sym >= 0x20 && sym <= 0x7E) || (sym >= 0xA0 && sym <= 0xFF)) return uint32_t(sym);
  // Keysyms for other Unicode characters are the code point plus 0x01000000: 0x01000416 gives
  // 0x0416.
  if (sym >= 0x01000100 && sym <= 0x0110FFFF) return uint32_t(sym - 0x01000000);
  for (const SymKey& k : kSymChars)
    if (k.sym == sym) return k.vk;
  return 0;
}

UINT X11TypedValue(unsigned long sym, bool ctrl, bool alt) {
  // Return, the arrows, function keys and the keypad have keysyms in this range. This test
  // precedes the Ctrl and Alt tests, so they give 0 with any modifiers.
  if (sym >= 0xFF00 && sym <= 0xFFFF) return 0;
  if (ctrl && !alt) return 0;
  // Unlike the 0 for Ctrl alone, this value says that the press types nothing, so the built-in
  // layout is not asked for a character.
  if (ctrl && alt) return USER_TYPED_OWN | USER_TYPED_NONE;
  uint32_t u = X11KeysymUnicode(sym);
  // A keysym without a character, such as a dead accent, gets -1 here and ends as USER_TYPED_NONE,
  // not as a refusal.
  int ch = u ? UnicodeToCodePage(u) : -1;
  // A character the code page lacks is refused with a message.
  if (ch < 0 && u >= 0x20) return USER_TYPED_OWN | USER_TYPED_REFUSED | (u > 0xFFFF ? 0xFFFDu : u);
  return USER_TYPED_OWN | (ch < 0 ? USER_TYPED_NONE : UINT(ch));
}
