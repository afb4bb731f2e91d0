// The start-up splash screen, the about box (with its hidden full-screen
// animation) and the system-information dialog with its report file.
//
// The application supplies texts, bitmaps and its icon through the records
// below; the windows, layout and painting are the library's.  Every window
// is made from a template of the resource library (RtResourceInstance):
// 0x5020 the splash and the animation, 0x5021 the about box, 0x5060 the
// system-information dialog.
#pragma once

#include <string>

#include "platform/base/windef.h"

// Sent to the owner of a library dialog when it opens (wParam the dialog,
// lParam the caller's value) and when it closes (lParam 0).
#define WM_RT_DIALOGNOTIFY 0x5090

// What the splash shows; copied by SplashShow.  String ids name texts of
// textModule; bitmap ids bitmaps of bitmapModule.
struct SplashInfo {
  HWND parent;                // the window the splash belongs to, or null
  HINSTANCE bitmapModule;     // module holding the bitmaps
  UINT bitmapManyColours;     // for screens of 256 colours or more
  UINT bitmapFewColours;      // for 3 to 255 colours
  UINT bitmapMono;            // for 2 colours or fewer
  UINT unused5;
  HINSTANCE textModule;       // module holding the texts
  UINT bitmapText;            // drawn across the middle of the bitmap area (none when missing)
  UINT caption;               // the window title; drawn in place of a missing bitmap
  UINT productLine;           // drawn in the large font under the bitmap
  UINT listAFirst;            // list A: consecutive strings shown on one line
  UINT listACount;
  UINT listBFirst;            // list B: consecutive strings shown as a word-wrapped paragraph
  UINT listBCount;
  LPCSTR status;              // the first status-line text; null: no status line
};

// What the about box shows; kept for the life of the box.
struct AboutInfo {
  HWND owner;                 // the window the box is modal over
  HINSTANCE iconModule;       // module and id of the icon of control 100
  UINT iconId;
  HINSTANCE stringModule;     // module holding the strings below
  UINT string107;             // one centred line (hidden, the lines below moved up, when the string is missing)
  UINT productName;           // formatted into the dialog's caption
  UINT string102;
  UINT string103Fallback;     // control 103 when string103 is missing
  UINT string103;
  UINT listAFirst;            // list A, one string a line, control 104
  UINT listACount;
  UINT listBFirst;            // list B, joined with blanks, control 105 (hidden when empty)
  UINT listBCount;
  LPCSTR text108;             // a text (not a string id) for control 108, or null
  LPCSTR freeSpacePath;       // control 109 shows the free space of this path's file system
  void (*callback)();         // what a double click on the icon runs, or null
  LPARAM unused16;
  LPARAM value;               // passed with WM_RT_DIALOGNOTIFY and to the system information
};

// Shows the splash: null when one is already shown, when the program starts
// hidden or minimised (show commands 0, 2, 6 and 7) or when the template is
// missing; otherwise the splash, shown without activation and painted.
HWND SplashShow(const SplashInfo* info, int showCommand);
// Sets the status line (up to 99 characters are kept) and repaints it.
void SplashSetStatus(LPCSTR text);
// Waits, without dispatching messages, until the splash has been on the
// screen for 1500 ms since its first paint (no wait when it was never
// painted), then destroys it.  Nothing when no splash is shown.
void SplashClose();
// The splash shown now, or null.
HWND SplashWindow();

// Runs the about box modally over the record's owner.  Closing it with 100
// (a double click on the icon with a callback) runs the callback; with 101
// (a double click on control 101, or on the icon without a callback) runs
// the animation.  Returns 1.
BOOL RtShowAboutBox(const AboutInfo* info);
// The lines on the system the program runs on, for text108: the kernel's
// name, release and machine, then the memory free of the whole.
std::string RtAboutSystemText();
// Runs the system-information dialog modally over the owner; returns 1.
BOOL RtSysInfoDialog(HWND owner, BOOL look3d, LPARAM value);

// The animation's text block (an RT_RCDATA resource of the resource
// library), unscrambled: its lines joined by '\n', or false when the block
// is missing, cut short or fails its checksum.
bool RtAboutLoadText(std::string* text);
