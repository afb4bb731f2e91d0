// The camera, light and prop library pages of the object library dialog.
// A library is a folder of item files: movies rendered from the scene when
// the item was added, each with one extra chunk directly inside its RIFF
// form that holds the item (a camera, a light or a prop) as an item stream.
// A page lists its folder's items, previews the selected one in a movie
// window, merges it into the current scene (apply), lets the user choose
// another folder and adds an item of the scene (libadd.h).
//
// Paths are built with bounds: a path of more than 259 characters is
// refused (never cut), and nothing is read or written for it.
#pragma once

#include <cstdint>
#include <string>

#include "app/dialogs/dlghlp.h"
#include "mac/mactypes.h"
#include "platform/mmio/mmio.h"
#include "platform/user/winuser.h"

// The longest path the pages and their files take, without its zero.
enum : int { kLibMaxPath = 259, kLibMaxExt = 11 };

// What tells the three pages apart.
struct LibPageKind {
  UINT templateId;
  int applyId;     // the apply command and button
  int folderId;    // the choose-folder command
  int addId;       // the add-to-library command
  const char* subFolder;  // under the product folder
  const char* section;    // of the profile: "DefDir", "DefExt" and "Preview"
  const char* defaultExt;
  FOURCC tag;      // the chunk holding the item
  OSType kind;     // the library item kind
};
extern const LibPageKind kLibCameraKind, kLibLightKind, kLibPropKind;

// Controls of the pages.
enum : int {
  IDC_LIB_PLACEHOLDER = 1083,
  IDC_LIB_LIST = 1076,
  IDC_LIB_PREVIEW = 1023,
  IDC_LIB_FOLDER_TEXT = 1188,
};
// Texts: an item that cannot be read (a number of its own: 61491 is the
// name of a kind of change in the undo names' list); the item files' type
// in the folder picker.
enum : int { IDS_LIB_READ_FAILED = 61507, IDS_LIB_ITEM_FILES = 61506 };

// The profile key of a page's preview switch ("1" on, else off).
inline constexpr const char* kLibPreviewKey = "Preview";

// The style of a movie window without a movie, and with one (scaled into
// the window).
enum : DWORD { kLibPreviewEmptyStyle = 0x5000000D, kLibPreviewMovieStyle = 0x50000009 };

// folder + separator + name + ext into out (kLibMaxPath + 1 bytes); the
// separator is left out when the folder ends in one (either kind).  false,
// out empty, when the path would be longer than kLibMaxPath.
bool LibJoinPath(char* out, const char* folder, const char* name, const char* ext);
// Removes one trailing separator (either kind) unless it is the whole path.
void LibTrimSeparator(char* path);
// The product folder followed by the sub-folder ('/' between unless the
// product folder ends in a separator); the sub-folder alone without one.
std::string LibDefaultFolder(const char* subFolder);
// A page's folder: the profile's "DefDir" of the section, else the default
// folder of the sub-folder, which is made when missing (the product folder
// being there), so that the page and its folder picker open in it.  A
// profile value longer than kLibMaxPath is ignored in favour of the
// default; empty when that is too long as well.  Without its trailing
// separator.
std::string LibPageFolder(const char* section, const char* subFolder);
// The program's starter items for a library folder (CAMERAS, LIGHTS,
// PROPS): beside the program, or in the installed shared files; empty when
// there are none.
std::string LibStarterFolder(const char* subFolder);
// The profile's "DefDir" and "DefExt" of the section, each ignored in
// favour of its default when longer than its field (259, 11); the folder
// without its trailing separator.
void LibReadFolderAndExt(const LibPageKind& kind, char* folder, char* ext);
// The application's profile (the application object's, else the system
// profile).
std::string LibProfileRead(const char* section, const char* key, const char* fallback);
void LibProfileWrite(const char* section, const char* key, const char* value);

// Rebuilds the list with the names (cut at their last dot) of the folder's
// files of the extension whose form holds the tag's chunk; entry 0
// selected.  1 when any was listed.
int32_t LibListItemFiles(HWND list, const char* folder, const char* ext, FOURCC tag);
// Merges the item of the entry into the current scene: the tag's chunk
// read into a memory file, then the item reader.  0 when merged; otherwise
// IDS_LIB_READ_FAILED was shown (also for a path that is too long).  Nothing while
// the application is busy (mode bit 4): -1.
int32_t LibApplyItem(HWND owner, const char* folder, const char* entry, const char* ext, FOURCC tag, OSType kind);
// Shows a text of the resource library in a message box over the owner,
// captioned with the application's title as its other alerts are; the
// button pressed.
int LibMessage(HWND owner, int textId, UINT type);

class CLibPage : public CDlgHlp {
 public:
  CLibPage(const LibPageKind& kind, CWnd* pParentWnd);
  ~CLibPage() override;
  CLibPage(const CLibPage&) = delete;
  CLibPage& operator=(const CLibPage&) = delete;

  // Run by the host once the page windows exist: the movie window over the
  // placeholder, the folder and extension from the profile, the list.
  void Initialise();
  void OnApplyItem();
  void OnChooseFolder();
  // The add-to-library operation (libadd.cpp).
  void OnAddToLibrary();
  void OnSelectionChanged();
  void OnPreviewSwitch();
  void OnShown(BOOL shown);
  void OnPageDestroy();
  // Enter and Esc inside a page never end it.
  void OnOK() override {}
  void OnCancel() override {}

  const LibPageKind& Kind() const { return m_kind; }
  HWND PreviewWindow() const { return m_preview; }
  const char* Folder() const { return m_folder; }
  const char* Extension() const { return m_ext; }
  BOOL PreviewOn() const { return m_previewOn; }
  int32_t m_idle = 1;

 protected:
  // Handles a page message after the window was attached; TRUE when done.
  BOOL HandleMessage(UINT message, WPARAM wParam, LPARAM lParam);
  static INT_PTR PageProcFor(CLibPage*& pending, HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);

 private:
  void Refill();
  void MakePreview(const char* file, DWORD style);
  void ClosePreview();

  const LibPageKind& m_kind;
  HWND m_preview = nullptr;
  RECT m_previewRect = {};  // left, top, width, height
  char m_folder[kLibMaxPath + 1] = "";
  char m_ext[kLibMaxExt + 1] = "";
  BOOL m_previewOn = FALSE;
  bool m_deviceOpen = false;
};

class CCameraLibPage : public CLibPage {
 public:
  explicit CCameraLibPage(CWnd* pParentWnd) : CLibPage(kLibCameraKind, pParentWnd) { sLast = this; }
  ~CCameraLibPage() override { if (sLast == this) sLast = nullptr; }
  static INT_PTR CALLBACK PageProc(HWND h, UINT m, WPARAM w, LPARAM l) { return PageProcFor(sLast, h, m, w, l); }
  static CLibPage* sLast;
};
class CLightLibPage : public CLibPage {
 public:
  explicit CLightLibPage(CWnd* pParentWnd) : CLibPage(kLibLightKind, pParentWnd) { sLast = this; }
  ~CLightLibPage() override { if (sLast == this) sLast = nullptr; }
  static INT_PTR CALLBACK PageProc(HWND h, UINT m, WPARAM w, LPARAM l) { return PageProcFor(sLast, h, m, w, l); }
  static CLibPage* sLast;
};
class CPropLibPage : public CLibPage {
 public:
  explicit CPropLibPage(CWnd* pParentWnd) : CLibPage(kLibPropKind, pParentWnd) { sLast = this; }
  ~CPropLibPage() override { if (sLast == this) sLast = nullptr; }
  static INT_PTR CALLBACK PageProc(HWND h, UINT m, WPARAM w, LPARAM l) { return PageProcFor(sLast, h, m, w, l); }
  static CLibPage* sLast;
};
