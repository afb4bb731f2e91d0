// A fresh window system with the common controls registered, and a parent
// window that records the notifications its controls send and answers them
// as a test asks.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/comctl/commctrl.h"
#include "tests/platform/user/fixture.h"

struct Note {
  HWND from;
  UINT code;
  // Copies of the records that came with the notification, by kind.
  NMTREEVIEWA tree;
  NMLISTVIEW list;
  std::string text;   // the label text of an end-edit, "<null>" for none
  int item = -1;
};

// A 32-bit top-down bitmap of the given pixels (top row first).
HBITMAP CcBitmap32(int w, int h, const std::vector<COLORREF>& px);

// Copies a text into a notification's buffer of `size` characters.
void CcCopyTest(const std::string& s, char* buffer, int size);

struct Command {
  int id;
  int code;
  HWND from;
};

class CcTest : public UserTest {
 public:
  void SetUp() override;
  void TearDown() override;

  // A visible top-level parent with a white client area.
  HWND Parent(int width = 400, int height = 300);
  HWND Control(const char* cls, DWORD style, int x, int y, int width, int height, int id = 100,
               const char* text = "");
  // The notifications and commands the parent got, oldest first.
  static std::vector<Note>& Notes();
  static std::vector<Command>& Commands();
  // Codes of the notifications, in order.
  static std::vector<UINT> Codes();
  // How many notifications of the code came.
  static long Count(UINT code);
  // The parent answers WM_NOTIFY with this code by the value.
  static std::map<UINT, LRESULT>& Answers();
  // Called for every notification before it is answered.
  static void (*&OnNotify())(NMHDR*);

  // Screen point of a control's client point.
  POINT Screen(HWND hwnd, int x, int y);
  void Click(HWND hwnd, int x, int y);
  void Paint(HWND hwnd);
};
