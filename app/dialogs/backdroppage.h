// The backdrop page of the environment dialog, and the base it shares with
// the sky page: a folder of movies and pictures in an owner-drawn list
// (the no-file entry first), an optional preview (a movie window, or the
// picture drawn scaled into the preview area), and apply, which makes the
// chosen file the scene's backdrop (sky) through the library insert, or
// removes it for the no-file entry.
//
// The remembered path of the scene's backdrop (sky) is the scene stream's
// (ScnGetBackdropPath, ScnGetEnvironmentPath).  A path over 259 characters
// is neither previewed nor applied.
#pragma once

#include <cstdint>

#include "app/dialogs/dlghlp.h"
#include "app/dialogs/libpages.h"
#include "app/dialogs/movielist.h"

struct BITMAPINFOHEADER;

// Templates and the folder button of the picture pages.
enum : int {
  IDD_BACKDROP_PAGE = 154,
  IDD_SKY_PAGE = 155,
  IDC_PICTURE_FOLDER = 1011,
};

// What tells the backdrop and sky pages apart.
struct PicturePageKind {
  UINT templateId;
  const char* section;    // of the profile, key "DefDir"
  const char* subFolder;  // under the product folder
  int32_t insertKind;     // of LibInsertItem: 1 backdrop, 5 sky
  bool backdrop;          // the environment's backdrop, else its reflection map
};
extern const PicturePageKind kBackdropPageKind, kSkyPageKind;

// The preview switches at the last apply; new pages start with them.
extern BOOL BackdropPreviewOn;
extern BOOL SkyPreviewOn;

// The picture file last selected on the backdrop page (kind 1) or the sky
// page (kind 5), kept after the page closes: 1 with its path copied into
// `path` (at most `size` bytes with the zero), 0 when none is (nothing
// selected since start, the no-file entry, or a path longer than `size`).
int32_t LibPageSelectedPicture(int32_t kind, char* path, int32_t size);

class CEnvHostDlg;

class CPicturePage : public CDlgHlp {
 public:
  CPicturePage(const PicturePageKind& kind, CWnd* pParentWnd);
  ~CPicturePage() override;
  CPicturePage(const CPicturePage&) = delete;
  CPicturePage& operator=(const CPicturePage&) = delete;

  // Run by the host once the page windows exist.
  void Init();
  // Makes the selected file the scene's backdrop (sky), or removes it for
  // the no-file entry.  Non-zero when it did; 0 with nothing changed (or
  // the sky already set, or a path that is too long).
  int32_t Apply();
  void SetChanged(int32_t changed);
  void OnSelectionChanged();
  void OnPreviewSwitch();
  void OnChooseFolder();
  void OnOK() override {}
  void OnCancel() override {}

  const char* Folder() const { return m_folder; }
  HWND PreviewWindow() const { return m_preview; }
  bool HasPicture() const { return m_pixels != nullptr; }
  const RECT& PreviewRect() const { return m_previewRect; }  // left, top, width, height
  int32_t Changed() const { return m_changed; }
  HWND List() const;

 protected:
  BOOL HandleMessage(UINT message, WPARAM wParam, LPARAM lParam);
  static INT_PTR PageProcFor(CPicturePage*& pending, HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);

 private:
  // The selected entry's path and kind; false when the path is too long.
  bool SelectedPath(char* path, int32_t* kind, int* index);
  void MakePreview(const char* file, DWORD style);
  void ClosePreview();
  void FreePicture();
  void ShowPath(const char* path, int32_t kind, bool waitCursor);
  void Refill();
  void Paint();
  BOOL& PreviewOnAtApply() const;

  const PicturePageKind& m_kind;
  CFileNameListBox m_list;
  HWND m_preview = nullptr;
  RECT m_previewRect = {};
  char m_folder[kLibMaxPath + 1] = "";
  BOOL m_previewOn = FALSE;
  int32_t m_changed = 0;
  BITMAPINFOHEADER* m_header = nullptr;
  uint8_t* m_pixels = nullptr;
  bool m_deviceOpen = false;
};

class CBackdropPage : public CPicturePage {
 public:
  explicit CBackdropPage(CWnd* pParentWnd) : CPicturePage(kBackdropPageKind, pParentWnd) { sLast = this; }
  ~CBackdropPage() override { if (sLast == this) sLast = nullptr; }
  static INT_PTR CALLBACK PageProc(HWND h, UINT m, WPARAM w, LPARAM l) { return PageProcFor(sLast, h, m, w, l); }
  static CPicturePage* sLast;
};
