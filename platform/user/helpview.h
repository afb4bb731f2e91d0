// The help viewer behind WinHelpA: a help request is turned into a page of
// the program's manual (HTML files in a help folder, found through the
// folder's map.txt), and the page is shown in the user's web browser when
// a desktop session is there, in the program's own help window otherwise.
//
// map.txt holds one mapping a line, "#" starting a comment:
//     <help file> <context id> <page>
//     <help file> <first id>-<last id> <page>
// The help file is compared by its base name without regard to case; a
// name the map does not know is the program's own help file
// ("kinra3d.hlp").  Ids are decimal or 0x hexadecimal.  A page may carry
// "#anchor".  A context id the map does not hold shows contents.html.
#pragma once

#include <string>
#include <vector>

#include "platform/user/winuser.h"

// The help file name that stands for the program's own help.
constexpr const char kUserProgramHelpFile[] = "kinra3d.hlp";

struct HelpMapEntry {
  std::string file;  // lower case
  DWORD first = 0;
  DWORD last = 0;
  std::string page;  // as written: "name.html" or "name.html#anchor"
};

// The entries of a map text; malformed lines are left out.
std::vector<HelpMapEntry> HelpMapParse(const std::string& text);
// The page of (help file, id); empty when the map holds none.  The help
// file may be a path.
std::string HelpMapLookup(const std::vector<HelpMapEntry>& map, const std::string& file, DWORD id);
// Whether the map names the help file (by base name, any case).
bool HelpMapKnowsFile(const std::vector<HelpMapEntry>& map, const std::string& file);

// What a request shows: the page file (a path inside the help folder) and
// the anchor inside it (empty for the top).  `quit` for HELP_QUIT, `none`
// for requests that show nothing (HELP_SETINDEX and the like).
struct HelpTopic {
  std::string page;
  std::string anchor;
  bool quit = false;
  bool none = false;
};
// The topic of a WinHelpA request against the help folder's map.
HelpTopic HelpResolve(const std::string& folder, const char* file, UINT command, ULONG_PTR data, HWND hwnd);
// The anchor a keyword has in index.html: lower case, every run of
// characters that are not letters or digits one "-".
std::string HelpKeywordAnchor(const std::string& keyword);

// What WinHelpA made of each request it recorded, in the order of
// UserHelpRequests() (platform/user/wincalls.h): the page it names (empty
// without the manual's folder), the anchor, and where it was shown
// ("browser", "window", "closed" for HELP_QUIT, empty when not shown).
struct UserHelpShow {
  std::string topic;
  std::string anchor;
  std::string shownIn;
};
const std::vector<UserHelpShow>& UserHelpShows();

// The folder of the pages: the one set (UserSetHelpFolder), else
// $KINRA_HELP_DIR, else "help" beside the program, else "help" in the
// installed data folder (share/kinra3d, KernelSharedDataFolder), else
// "help" in $KINRA3D_RESDIR; empty when none holds a map.txt.
std::string UserHelpFolder();
// Sets the folder (null or empty: search again).
void UserSetHelpFolder(const char* folder);

// Showing pages: off in a fresh window system (WinHelpA only records);
// the program's start-up turns it on.
void UserEnableHelpViewer(BOOL enable);
BOOL UserHelpViewerEnabled();

// How a page is shown.  $KINRA_HELP_BROWSER "none" keeps every page in
// the help window; another value names the program to hand the page's
// address to in place of xdg-open (and needs no desktop session).
// Otherwise xdg-open, found on PATH, when XDG_CURRENT_DESKTOP or
// DBUS_SESSION_BUS_ADDRESS is set.  Empty: the help window.
std::string HelpBrowserProgram();

// Shows a topic: in the browser (started with posix_spawn, the address as
// its one argument) or, when none is there, it cannot be started or it
// ends with a failure within a moment (xdg-open finding no browser, or
// the browser it picked failing), in the help window.  A browser still
// running after that moment has shown the page and is reaped by a thread
// of its own.  xdg-open passes a file address on as a path and drops its
// anchor, so a topic with an anchor goes to it as a small page of its own
// (in a private folder of $XDG_RUNTIME_DIR) that leads on to the anchor.
// "browser" or "window".
std::string HelpShowTopic(const HelpTopic& topic, HWND owner);

// The program's own help window (null when not open), the page it shows
// and the anchor it was scrolled to.
HWND UserHelpWindow();
std::string UserHelpWindowPage();
std::string UserHelpWindowAnchor();
// Opens the help window on a page (path) and anchor.
HWND UserHelpWindowOpen(const std::string& page, const std::string& anchor, HWND owner);
void UserHelpWindowClose();

// A page read as the help window lays it out.
struct HelpRun {
  std::string text;
  std::string href;  // a link's target, empty for plain text
};
struct HelpBlock {
  int kind = 0;  // 0 paragraph, 1-3 heading level, 4 list item
  std::string anchor;  // the first id or name inside the block
  std::vector<HelpRun> runs;
};
struct HelpPage {
  std::string title;
  std::vector<HelpBlock> blocks;
};
// Reads the HTML the manual is written in: headings, paragraphs, list
// items, links and anchors; other markup is dropped, entities decoded,
// UTF-8 turned into the window system's 8-bit characters ('?' beyond).
HelpPage HelpParsePage(const std::string& html);
// The help window's page as read (tests).
const HelpPage* UserHelpWindowContent();
// The help window's link at a point of its page pane (client
// coordinates); empty where none is.
std::string UserHelpWindowLinkAt(POINT client);
// The page pane of the help window (its one child without a button class).
HWND UserHelpWindowPane();

// The window system's reset: the help window closed, its classes to be
// registered again, the viewer off and the folder searched again.
void HelpViewerReset();
