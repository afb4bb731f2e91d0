// Window scroll bars: the calls the default non-client handling makes.
#include "platform/user/wndfamily.h"

void ScrollBarsPaint(Wnd* w, HDC dc) {}
void ScrollBarsTrack(HWND hwnd, int hitTest, POINT screen) {}
