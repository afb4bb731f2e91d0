// The graphic list box's test host: a dialog of the resource library with a
// single-selection list (100: in-place editing, grid lines, drag
// reordering) and a multiple-selection list (101), notifications recorded
// by the dialog and refused on request, and helpers for clicks in client
// coordinates and owner-supplied column bitmaps.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/user/winuser.h"
#include "suite/controls/glb.h"
#include "tests/platform/user/fixture.h"

struct GlbSeen {
  UINT code;
  int item;
  int key;
  int value;
  int target;
  std::string text;
};

struct GlbHost {
  std::vector<GlbSeen> notes;
  std::vector<std::pair<WPARAM, LPARAM>> commands;
  std::vector<std::pair<WPARAM, LPARAM>> contextMenus;
  std::map<UINT, int> allow;       // code -> allow answered (absent: 1)
  HBITMAP ownerBitmap = nullptr;   // answered to GLBN_GETBITMAP
  std::vector<std::pair<int, int>> bitmapAsks;  // (item, key)
  static GlbHost& Get();
};

class GlbTest : public UserTest {
 protected:
  HMODULE library = nullptr;
  HWND dialog = nullptr;
  HWND single = nullptr;
  HWND multi = nullptr;

  void SetUp() override;
  void TearDown() override;

  // The list gets exactly this client size.
  void SetClient(HWND list, int width, int height);
  POINT Screen(HWND list, int x, int y);
  void Click(HWND list, int x, int y);
  void Press(HWND list, int x, int y);
  void Release(HWND list, int x, int y);
  void MoveTo(HWND list, int x, int y);
  // A 15 x 20 two-picture bitmap: red above (nonzero), blue below (0).
  HBITMAP TwoPictures();
  std::vector<UINT> Codes() const;
  std::string Label(HWND list, int index);
};

// Packs a cell message's (key, index).
inline WPARAM Cell(int key, int index) { return MAKEWPARAM(key, index); }
