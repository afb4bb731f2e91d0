// Alerts and the error box.  An alert's number is the number of its text in
// the resource library; its caption is the application title (text 57344).
// The boxes are the platform's message boxes, owned by the scene frame or
// the Shop frame (mac/shellhooks.h).
#pragma once

#include <cstdint>

#include "mac/mactypes.h"

// The application title (a text of the resource library): the caption of
// every message box the program shows.
constexpr int32_t kTxtAppTitle = 57344;

// Button and icon codes of an alert: the platform's message box styles.
enum : int16_t {
  kAlertOk = 0,           // OK
  kAlertOkCancel = 1,     // OK and Cancel
  kAlertYesNoCancel = 3,  // Yes, No and Cancel
  kAlertError = 16,       // OK with the error icon
  kAlertWarning = 48,     // OK with the warning icon
};

// The owner value that puts an alert over the Shop frame; any other value
// puts it over the scene frame.
enum : int32_t { kAlertOwnerShop = -1 };

// Shows alert `number` with the buttons over its owner (no owner when that
// frame does not exist).  A number without a text shows
// "Undefined error #<number>.\nThe strings to be mapped are in OkCancel".
// 0 when the answer is Cancel (or no box could be shown), else the button
// chosen: 1 OK, 6 Yes, 7 No.
int16_t OkCancelAlert(int32_t number, int16_t buttons, int32_t owner);

// Shows text `number` with the error icon over the scene frame, each time it
// is called, when the text and the application title exist and the scene
// frame exists; otherwise nothing.
void TbErrorBox(int32_t number);
// Shows the text with the error icon over the frame the user works in: the
// Shop frame while it is shown, else the scene frame.  Nothing while
// neither exists (a program without windows) or for an empty text.
void TbErrorTextBox(const char* text);
