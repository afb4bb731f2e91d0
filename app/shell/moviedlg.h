// CMovieFileDialog: the file dialog with a preview of AVI movies, used to
// open and save scenes (mode 0 opening, 1 saving with the render option box
// of template 233) and to choose the file of a rendered movie (mode 2).  The
// start folder is kept in the application's profile: [SaveAs] "DefDir", in
// mode 2 [MakeMovie] "DefDir", by default the product folder; saving a
// scene that has a file starts in that file's folder.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/comdlg/commdlg.h"
#include "platform/mfc/wnd.h"

struct View3D;

enum : int32_t { kMovieDlgPlain = 0, kMovieDlgSaveOptions = 1, kMovieDlgMovieOutput = 2 };

// Template 233's controls: the render option box and its label.
enum : int { kMovieDlgTemplate = 233, kIdcRenderOption = 1113, kIdcRenderOptionLabel = 1189 };

// The flags the save-options mode adds: hook, template, overwrite prompt and
// no read-only return.
constexpr DWORD kMovieDlgSaveFlags = OFN_ENABLEHOOK | OFN_ENABLETEMPLATE | OFN_OVERWRITEPROMPT | OFN_NOREADONLYRETURN;

class CMovieFileDialog {
 public:
  // The file dialog of the class library's form: open or save, the
  // default extension (without its '.'), the initial file name, the flags
  // and the filter ("Text|*.txt|All|*.*||").  Then the mode and a value
  // kept for the caller; the dialog's messages are registered and the
  // controls of template 233 are placed again on the next run.
  CMovieFileDialog(BOOL bOpenFileDialog, int32_t mode, int32_t value, LPCSTR lpszDefExt = nullptr,
                   LPCSTR lpszFileName = nullptr, DWORD dwFlags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
                   LPCSTR lpszFilter = nullptr, CWnd* pParentWnd = nullptr);
  virtual ~CMovieFileDialog() = default;
  // m_ofn points into the object's own buffers.
  CMovieFileDialog(const CMovieFileDialog&) = delete;
  CMovieFileDialog& operator=(const CMovieFileDialog&) = delete;

  // Replaces the filter with a list already in the dialog's form (texts and
  // patterns, each zero-terminated, ended by an empty one).
  void SetFilterList(const char* list);

  // The folder mode 2 starts in, in place of [MakeMovie] "DefDir" (empty:
  // the profile's).
  void SetMovieFolder(const char* folder) { m_movieFolder = folder ? folder : ""; }

  // Runs the dialog: 1 (IDOK) when a file was chosen, 2 (IDCANCEL) otherwise.
  virtual INT_PTR DoModal();

  // The chosen path, and the 1-based entry of the filter chosen.
  std::string GetPathName() const { return m_file.data(); }
  DWORD GetFilterIndex() const { return m_ofn.nFilterIndex; }

  int32_t GetMode() const { return m_mode; }
  int32_t GetValue() const { return m_value; }
  // The render option chosen in template 233's box when the dialog went
  // (-1 before).
  int32_t GetComboChoice() const { return m_comboChoice; }
  void NoteComboChoice(int32_t choice) { m_comboChoice = choice; }

  // The structure handed to the common dialog (its fields may be set before
  // DoModal, as with the class library's dialog).
  OPENFILENAMEA m_ofn;

  // The registered messages of the dialog.
  static UINT ShareViolationMessage();
  static UINT FileNameOkMessage();
  static UINT HelpMessage();
  // The preview's device type.
  static const char* PreviewDeviceType() { return "avivideo"; }

 private:
  BOOL m_bOpenFileDialog;
  int32_t m_mode;
  int32_t m_value;
  int32_t m_comboChoice = -1;
  CWnd* m_pParentWnd;
  std::string m_defExt;
  std::string m_filter;
  std::string m_startFolder;
  std::string m_movieFolder;
  std::vector<char> m_file;
};

// The hook of template 233 (mode 1): on the first paint it places the render
// option box and its label in the common dialog's window (at the places of
// texts 250 to 252, in the dialog's client coordinates; they stay children
// of the template's page, so that the hook hears the box), fills the box and
// selects the main view's render option; when the dialog goes it writes the
// choice back.  Every message is left to the common dialog (0).
UINT_PTR MovieDialogHook(HWND hdlg, UINT message, WPARAM wParam, LPARAM lParam);

// Mode 2's page (template 234): the movie options button 1059 (caption text
// 61497), which runs the options of the render about to be made.
enum : int { kMovieOutputTemplate = 234, kIdcMovieOptions = 1059, kTxtMovieOptions = 61497 };
struct MovieFileOptionsHooks {
  // Runs the movie options on the pending render's settings.  Unset:
  // nothing.
  void (*runOptions)(HWND owner);
};
extern MovieFileOptionsHooks gMovieFileOptionsHooks;
// The hook of template 234: the button's caption, and its click.
UINT_PTR MovieOutputHook(HWND hdlg, UINT message, WPARAM wParam, LPARAM lParam);

// The main view whose render option the box shows (the main frame's first
// pane's view record; the engine's first view without a frame); null when
// there is none.
View3D* MovieDialogMainView();

// The movie file dialog as the movie output asks for it (mode 2): the filter
// list, the title, the default extension and the folder the caller keeps
// (used as the start folder when not empty); on OK the chosen path and the
// filter entry, and 1.
int32_t AppRunMovieFileDialog(const char* filter, const char* title, const char* defaultExt, const char* folder,
                              char* outPath, size_t outSize, int32_t* outEntry);
