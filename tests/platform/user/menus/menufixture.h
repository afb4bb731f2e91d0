// Menus under test: an owner window class whose procedure records every
// message, runs scripted steps each time a menu loop goes idle
// (WM_ENTERIDLE), and answers the owner-drawn and WM_MENUCHAR messages as
// a test asks.
#pragma once

#include <deque>
#include <functional>

#include "platform/user/menu.h"
#include "tests/platform/user/fixture.h"

class MenuTest : public UserTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // A visible overlapped window of the owner class at (0, 0), 400 x 300,
  // with the menu bar (null: none).
  HWND Frame(HMENU bar = nullptr);
  // The bar used by most tests: "&File" (Open 101, Save 102 greyed, a
  // separator, E&xit 103) and "&Edit" (Undo 201, "&More" with "&Deep" 301).
  HMENU StandardBar();
  // Steps run one per WM_ENTERIDLE, in order.  With none left, a menu that
  // goes idle is ended (EndMenu), so that a test never hangs.
  void Then(std::function<void()> step) { steps.push_back(std::move(step)); }
  // Clicks the centre of item `index` of the popup shown at `depth`.
  static void ClickItem(int depth, int index);
  static POINT ItemCentre(int depth, int index);
  // Posted messages are dispatched; the WM_COMMAND (or WM_SYSCOMMAND) ids
  // and their high words, in order.
  std::vector<std::pair<UINT, UINT>> Commands(UINT message = WM_COMMAND);
  // The number of pixels of a colour in a rectangle of a window's surface.
  int CountColour(HWND hwnd, const RECT& r, COLORREF colour);

  std::deque<std::function<void()>> steps;
  // Answers of the owner.
  SIZE measure{60, 18};
  COLORREF drawColour = RGB(255, 0, 0);
  LRESULT menuChar = 0;
  std::function<void(UINT, WPARAM, LPARAM)> onMessage;

  static MenuTest* current;
  static LRESULT OwnerProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
};

// The log entries of one message number.
std::vector<Seen> Of(UINT message);
