// Menu bar: the calls the default non-client handling makes.
#include "platform/user/wndfamily.h"

void MenuBarPaint(Wnd* w, HDC dc, const RECT& bar) {}
void MenuBarTrackMouse(HWND hwnd, POINT screen) {}
void MenuBarTrackKey(HWND hwnd, UINT key) {}
void MenuTrackSystemMenu(HWND hwnd, POINT screen) {}
