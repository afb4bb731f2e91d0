// The surfaces dialog (template 222): the surfaces of the scene or of a
// surface library file, one at a time, with its name, constant colour and
// seven shading sliders, and a progressive preview on a 10 ms timer.
// Edits go to a working copy that is swapped into the surface when
// committed (Apply, OK, or choosing another surface or source).  The dialog
// also makes, duplicates and removes surfaces, makes and deletes library
// files and copies surfaces to another source.
#pragma once

#include <cstdint>
#include <string>

#include "app/dialogs/dlghlp.h"
#include "engine/surface.h"
#include "mac/ports.h"

struct ProgressivePreview;

enum : int {
  IDD_SURFACES = 222,
  IDC_SRF_SOURCE = 1019,
  IDC_SRF_LIST = 1077,
  IDC_SRF_NAME = 1004,
  IDC_SRF_COLOUR = 1088,
  IDC_SRF_DIFFUSE = 1082,
  IDC_SRF_HIGHLIGHT = 1075,
  IDC_SRF_REFLECTION = 1120,
  IDC_SRF_TRANSPARENCY = 1080,
  IDC_SRF_GLOW = 1079,
  IDC_SRF_EXPONENT = 1078,
  IDC_SRF_METAL = 1076,
  IDC_SRF_PREVIEW = 1083,
  IDC_SRF_SCENE_ENV = 1130,
  IDC_SRF_APPLY = 1100,
  IDC_SRF_REVERT = 1070,
  IDC_SRF_NEW = 1069,
  IDC_SRF_DUPLICATE = 9,
  IDC_SRF_DELETE = 1006,
  IDC_SRF_NEW_LIBRARY = 10,
  IDC_SRF_DELETE_LIBRARY = 11,
  IDC_SRF_COPY = 12,
  IDS_SRF_NEW_NAME = 105,
  IDS_SRF_NAME_TAKEN = 164,
  IDS_SRF_DELETE_DENIED = 232,
  IDS_SRF_DELETE_MISSING = 233,
  IDS_SRF_DELETE_FAILED = 234,
  IDS_SRF_NOT_OPENED = 236,
  IDS_SRF_READ_ONLY = 237,
  IDS_SRF_NAME_EMPTY = 238,
  IDS_SRF_DELETE_LIBRARY = 182,
  kSrfPreviewTimer = 9221,
  kSrfPreviewPeriod = 10,
};

// The seven sliders with the texts that show their positions.
struct SrfSliderItem {
  int slider;
  int text;
};
extern const SrfSliderItem kSrfSliders[7];

// The dialog's flag word.
enum : uint32_t {
  kSrfFlagLibrary = 0x3,      // a library file is shown
  kSrfFlagChanged = 0x8,      // the library shown has changed
  kSrfFlagPreview = 0x10,     // the preview runs (and a surface is selected)
  kSrfFlagSelection = 0x180,  // the selection state
  kSrfFlagEditable = 0x200,   // the surface may be edited
  kSrfFlagSourceChosen = 0x400,
};

class CSurfaceLibraryDlg : public CDlgHlp {
 public:
  // The library and surface names (null or empty: none).
  CSurfaceLibraryDlg(const char* library, const char* surface, CWnd* pParentWnd);
  ~CSurfaceLibraryDlg() override;

  BOOL OnInitDialog() override;
  void OnOK() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  // The dialog that is open (one per program), or null.
  static CSurfaceLibraryDlg* Running();
  // A slider's position.
  static int32_t SliderPosition(HWND slider);

  // Restarts the preview (stopping and setting its timer again).
  void EnablePreview(int32_t on);
  // Lays the preview area out again on the preview item.
  void LayoutPreview();

  // State, for the surface editor and tests.
  Surface Selected() const { return m_selected; }
  Surface WorkingCopy() const { return m_work; }
  Surface ShownChain() const;
  uint32_t Flags() const { return m_flags; }
  int32_t Modified() const { return m_modified; }
  bool ReadOnly() const { return m_readOnly; }
  bool TimerRunning() const { return m_timer != 0; }
  ProgressivePreview* Preview() const { return m_preview; }
  int32_t PreviewStarts() const { return m_previewStarts; }
  const std::string& LibraryShown() const { return m_libraryName; }

  void OnTimerTick();

 private:
  void StartPreview();
  void RestartPreview();
  void StopTimer();
  void OnPaintPreview();
  void OnPreviewEnvironment();
  void SetModified(int32_t on);
  void LoadSurface();
  int32_t CommitEdits();
  void OnSurfaceSelect();
  void OnSourceSelect();
  void OnHScroll(HWND bar, int code, int position);
  void OnNameChange();
  void OnApply();
  void OnRevert();
  void OnNewSurface();
  void OnDuplicateSurface();
  void OnDeleteSurface();
  void OnOpenLibrary();
  void OnDeleteLibrary();
  void OnCopyToLibrary();
  void OnDestroyDialog();
  void UpdateControls();
  void UpdateSliderTexts();
  void ReleaseLibrary(bool* kept);
  void SetName(const std::string& name);
  Surface* LibraryChain() { return (m_flags & kSrfFlagLibrary) ? &m_chain : nullptr; }
  HWND Item(int id) const { return ::GetDlgItem(m_hWnd, id); }
  static void PreviewPoint(const float point[2], float colour[3], void* user);

  std::string m_libraryArg, m_surfaceArg;
  std::string m_libraryName;
  Surface m_chain = nullptr;
  Surface m_selected = nullptr;
  Surface m_work = nullptr;
  ProgressivePreview* m_preview = nullptr;
  UINT_PTR m_timer = 0;
  int32_t m_modified = 0;
  int32_t m_lastList = -1, m_lastCombo = -1;
  uint32_t m_flags = 0;
  bool m_readOnly = false;
  bool m_loading = false;
  bool m_picker = false;
  GrafPort* m_ownPort = nullptr;
  RECT m_previewRect{};
  int32_t m_previewStarts = 0;
};
