// The movie-and-picture list: its drawing, filling and classification.
#include "app/dialogs/movielist.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/dialogs/libpages.h"
#include "platform/gdi/wingdi.h"
#include "platform/kernel/fileapi.h"
#include "platform/kernel/findfile.h"
#include "platform/mfc/module.h"
#include "platform/resource/libloader.h"
#include "platform/user/controls.h"
#include "platform/user/uidraw.h"
#include "platform/user/winuser.h"
#include "scene/bridge.h"

// Fills a list box with a folder's movies and pictures, draws its entries and tells what kind of
// file an entry names. ListMovieAndPictureFiles stores whole file names and marks movies through
// the item data; DrawItem reads both back, taking the font from the data and the words from
// FileListLabel. Filling, classifying and the picker's types each ask BrgBridge for the picture
// patterns when they run, so they work from the same source. The two fonts differ only in weight,
// stay null when the stock font cannot be read, and are deleted with the object.
CFileNameListBox::CFileNameListBox() {
  LOGFONTA font{};
  if (::GetObjectA(::GetStockObject(ANSI_VAR_FONT), sizeof font, &font)) {
    m_normal = ::CreateFontIndirectA(&font);
    font.lfWeight = FW_BOLD;
    m_bold = ::CreateFontIndirectA(&font);
  }
}

CFileNameListBox::~CFileNameListBox() {
  if (m_normal) ::DeleteObject(m_normal);
  if (m_bold) ::DeleteObject(m_bold);
}

namespace {

// The entry's whole text ("" when it is too long for the page's paths).
std::string EntryText(HWND list, int index) {
  // Room for 299 characters and the terminator. For a bad index LB_GETTEXTLEN answers -1, which
  // passes the signed test, but LB_GETTEXT then fails as well and the text stays empty.
  char text[300] = "";
  if (::SendMessageA(list, LB_GETTEXTLEN, WPARAM(index), 0) < LRESULT(sizeof text))
    ::SendMessageA(list, LB_GETTEXT, WPARAM(index), (LPARAM)text);
  return text;
}

// The name before its last dot (the whole name without one).
std::string Stem(const std::string& name) { return name.substr(0, name.rfind('.')); }

}  // namespace

std::string FileListLabel(HWND list, int index) {
  const std::string text = EntryText(list, index);
  const size_t dot = text.rfind('.');
  if (dot == std::string::npos) return text;
  const std::string stem = text.substr(0, dot);
  const int count = int(::SendMessageA(list, LB_GETCOUNT, 0, 0));
  // An equal stem may stand anywhere, so each label scans the whole list. The comparison is
  // case-sensitive, and a name without a dot counts as its own stem: beside an entry "pic", the
  // file "pic.bmp" is labelled "pic (bmp)".
  for (int i = 0; i < count; ++i) {
    if (i != index && Stem(EntryText(list, i)) == stem) return stem + " (" + text.substr(dot + 1) + ")";
  }
  return stem;
}

void CFileNameListBox::DrawItem(LPDRAWITEMSTRUCT item) {
  // An owner-drawn list box passes item number -1 when it is empty and only the focus would be
  // drawn.
  if (!item || int(item->itemID) < 0) return;
  HWND list = item->hwndItem ? item->hwndItem : m_hWnd;
  const std::string text = FileListLabel(list, int(item->itemID));
  HDC dc = item->hDC;
  COLORREF oldText, oldBack;
  if (item->itemState & ODS_SELECTED) {
    HBRUSH brush = ::CreateSolidBrush(::GetSysColor(COLOR_HIGHLIGHT));
    ::FillRect(dc, &item->rcItem, brush);
    ::DeleteObject(brush);
    oldText = ::SetTextColor(dc, ::GetSysColor(COLOR_HIGHLIGHTTEXT));
    oldBack = ::SetBkColor(dc, ::GetSysColor(COLOR_HIGHLIGHT));
  } else {
    HBRUSH brush = ::CreateSolidBrush(RGB(255, 255, 255));
    ::FillRect(dc, &item->rcItem, brush);
    ::DeleteObject(brush);
    oldText = ::SetTextColor(dc, RGB(0, 0, 0));
    oldBack = ::SetBkColor(dc, RGB(255, 255, 255));
  }
  RECT r = item->rcItem;
  HGDIOBJ oldFont;
  // The item data was set by AddMatches: 1 for a movie, 0 for a picture. The no-file entry also
  // has 0 and so is drawn like a picture.
  if (item->itemData) {
    oldFont = ::SelectObject(dc, m_bold);
  } else {
    oldFont = ::SelectObject(dc, m_normal);
    r.left += 2;
  }
  ::DrawTextA(dc, text.c_str(), -1, &r, 0);
  ::SelectObject(dc, oldFont);
  ::SetTextColor(dc, oldText);
  ::SetBkColor(dc, oldBack);
}

int32_t ClassifyMovieOrPicture(char* name) {
  char none[128] = "";
  LoadStringA(AfxGetResourceHandle(), IDS_NO_FILE_ENTRY, none, sizeof none);
  if (std::strcmp(name, none) == 0) return kFileKindNone;
  char* dot = std::strrchr(name, '.');
  if (!dot) return kFileKindNoName;
  // This changes the caller's buffer: "clip.avi" comes back as "clip.AVI". The cast keeps bytes
  // above 127 from reaching toupper as negative numbers, which it does not accept.
  for (char* p = dot; *p; ++p) *p = char(std::toupper((unsigned char)*p));
  // The comparison is exact, so a filter's pattern matches only when its extension is in upper
  // case: "sky.bmp" is looked up as "*.BMP".
  const std::string pattern = std::string("*") + dot;
  ImportBridge& bridge = BrgBridge();
  for (int32_t i = 0; i < bridge.PatternCount(); ++i)
    if (const char* p = bridge.Pattern(i); p && pattern == p) return kFileKindPicture;
  return std::strcmp(dot, ".AVI") == 0 ? kFileKindMovie : kFileKindOther;
}

namespace {

constexpr char kMoviePattern[] = "*.avi";

// Adds the folder's files of the pattern with the item data; 1 when any.
int32_t AddMatches(HWND list, const char* folder, const char* pattern, LPARAM data) {
  char search[kLibMaxPath + 1];
  if (!LibJoinPath(search, folder, pattern, nullptr)) return 0;
  WIN32_FIND_DATAA found{};
  HANDLE h = FindFirstFileA(search, &found);
  if (h == INVALID_HANDLE_VALUE) return 0;
  int32_t any = 0;
  do {
    // In a do loop, continue goes to the condition, so the search still moves on to the next file.
    if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
    // A sorted list may place the string anywhere, so the data goes to the index the list answers.
    const LRESULT at = ::SendMessageA(list, LB_ADDSTRING, 0, (LPARAM)found.cFileName);
    if (at >= 0) ::SendMessageA(list, LB_SETITEMDATA, WPARAM(at), data);
    any = 1;
  } while (FindNextFileA(h, &found));
  FindClose(h);
  return any;
}

}  // namespace

std::vector<FolderPickType> MovieAndPictureTypes() {
  auto text = [](int id) {
    char buffer[128] = "";
    LoadStringA(AfxGetResourceHandle(), id, buffer, sizeof buffer);
    return std::string(buffer);
  };
  std::string every = kMoviePattern;
  ImportBridge& bridge = BrgBridge();
  // Joins the patterns with semicolons into one filter, for example "*.avi;*.BMP".
  for (int32_t i = 0; i < bridge.PatternCount(); ++i)
    if (const char* p = bridge.Pattern(i)) every.append(";").append(p);
  std::vector<FolderPickType> types = {{text(IDS_MOVIES_AND_PICTURES), every}, {text(IDS_MOVIES), kMoviePattern}};
  for (int32_t i = 0; i < bridge.TypeCount(); ++i)
    if (bridge.TypeText(i) && bridge.TypePatterns(i)) types.push_back({bridge.TypeText(i), bridge.TypePatterns(i)});
  return types;
}

int32_t ListMovieAndPictureFiles(HWND list, const char* folder) {
  HCURSOR old = ::SetCursor(::LoadCursorA(nullptr, IDC_WAIT));
  ::SendMessageA(list, LB_RESETCONTENT, 0, 0);
  int32_t any = AddMatches(list, folder, kMoviePattern, 1);
  ImportBridge& bridge = BrgBridge();
  // The |= calls AddMatches for each pattern even after files were found; a short-circuiting ||
  // would leave the later pictures out.
  for (int32_t i = 0; i < bridge.PatternCount(); ++i)
    if (const char* p = bridge.Pattern(i)) any |= AddMatches(list, folder, p, 0);
  char none[128] = "";
  LoadStringA(AfxGetResourceHandle(), IDS_NO_FILE_ENTRY, none, sizeof none);
  // LB_INSERTSTRING ignores any sorting, so the entry lands at index 0, and as it comes last no
  // file can push it down. It does not count towards the result.
  const LRESULT at = ::SendMessageA(list, LB_INSERTSTRING, 0, (LPARAM)none);
  if (at >= 0) ::SendMessageA(list, LB_SETITEMDATA, WPARAM(at), 0);
  ::SendMessageA(list, LB_SETCURSEL, 0, 0);
  ::SetCursor(old);
  return any;
}
