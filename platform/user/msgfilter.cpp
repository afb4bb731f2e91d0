// Message filter hooks.
#include "platform/user/winhook.h"

BOOL CallMsgFilterA(LPMSG msg, int code) { return FALSE; }
