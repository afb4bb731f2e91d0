// The program's help: where its manual is, and the help commands of the
// frames and the application (Contents, Index, What's This?, F1).
#pragma once

#include "platform/user/wincalls.h"

// The topic numbers of the two main windows: the frame's resource number
// << 16, plus the control id of the part asked about (the tool bar, the
// status bar, a view; 0 for the window as a whole).
enum : DWORD { kHelpSceneFrame = 129u << 16, kHelpShopFrame = 130u << 16 };

// At start-up: the application's help file (the program's path with
// ".HLP", as the class library names it), the manual's folder ("help"
// beside the resource library that was loaded, when it holds the pages)
// and the help viewer on.
void AppStartHelp();

// Help > Contents (57669): the contents page.
void AppHelpContents(HWND window);
// Help > Index (57666): the index page.
void AppHelpIndex(HWND window);
// Help > What's This? (32808, Shift+F1): the help cursor over the frame;
// the next click asks for the topic of what it lands on.
void AppContextHelpMode(HWND frame);
// WM_HELP reaching a main frame (F1 there, or a click in help mode): the
// frame's topic at the part the request names; for a request from one of
// its dialogs, that dialog's topic.
void AppFrameHelp(HWND frame, DWORD frameTopic, const HELPINFO* info);
