// The render and movie settings dialog (template 262): a modal tab dialog
// with the render quality and size page, the frame range and playback page
// and the video compressor page.  The pages edit the main view's display
// flags, counts and movie output choice, the application's working render
// output block (RsGetCurrentBlock) and the scene's frame rate and playback
// speed; OK also keeps the working block in the preferences.
#pragma once

#include <cstdint>

#include "app/dialogs/dlghlp.h"
#include "suite/ui/tabdlg.h"

struct View3D;
struct ViewRenderBlock;
class CRenderQualityPage;
class CFrameRangePage;
class CCompressorPage;

enum : UINT {
  IDD_MOVIE_SETTINGS = 262,
  IDC_MS_TABS = 1015,
  IDS_MS_CAPTION_FIRST = 268,  // 268, 269, 270
};

enum : int { kMsPageCount = 3 };

class CMovieSettingsDlg : public CDlgHlp {
 public:
  // A start tab of 0..2 replaces the remembered tab; any other keeps it.
  CMovieSettingsDlg(int startTab, CWnd* pParentWnd);
  ~CMovieSettingsDlg() override;
  CMovieSettingsDlg(const CMovieSettingsDlg&) = delete;
  CMovieSettingsDlg& operator=(const CMovieSettingsDlg&) = delete;

  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;

  CRenderQualityPage* QualityPage() const { return m_quality; }
  CFrameRangePage* RangePage() const { return m_range; }
  CCompressorPage* CompressorPage() const { return m_compressor; }

  // The tab the dialog opens on (process-wide, 0 at start).
  static int RememberedTab();
  static void SetRememberedTab(int tab);

 protected:
  afx_msg void OnSelChangeTab(NMHDR* header, LRESULT* result);
  afx_msg void OnDestroy();
  DECLARE_MESSAGE_MAP()

 private:
  CRenderQualityPage* m_quality = nullptr;
  CFrameRangePage* m_range = nullptr;
  CCompressorPage* m_compressor = nullptr;
  int m_pageCount = kMsPageCount;
  TabDlgPage m_pageTable[kMsPageCount]{};
};

// The view the settings are about: the main frame's first pane's view
// (the render hooks' main view; without them the engine's first view).
View3D* MsMainView();

// The working block's compression options become the movie writer's
// (AviCompressOptions), so that the next render writes with that codec.
void MsPublishCompressOptions(const ViewRenderBlock* block);

// The frame-range mode from the stored flags: 3, or 2 when the from-zero
// flag is set and the scene-range flag is not.
void MsSetRangeModeFromFlags(int16_t fromZero, int16_t sceneRange);

// Fills the working settings for a new document: the defaults from the
// document and the current view, overlaid by the preferences' stored
// choices; then the view takes the counts, antialiasing, quality and movie
// output choice.  1 when there was a view, else 0.
int32_t MovSyncRenderSettings();
// After a scene is read: its file's settings are the working ones (the
// scene stream made them current); the movie writer takes their codec and
// the frame-range mode follows their flags.  The view keeps what its own
// record stored.
void MovSyncLoadedRenderSettings();

// Frame numbers of the range fields: frame = trunc(fps x t + 1.5);
// time = (frame - 1) / fps, never below 0.
int16_t MsFrameFromTime(double fps, double time);
double MsTimeFromFrame(double fps, double frame);

// The quality list (five entries) and the view's quality codes.
struct MsQualityRow {
  int16_t code;     // view bits 0-3 and the block's quality code
  int16_t shading;  // the renderer's shading quality
  int16_t mode;     // the mode selector, -1 unchanged
};
const MsQualityRow& MsQualityOfEntry(int entry);
// The entry of a code: codes without an entry take the nearest shading
// (2 flat, 5 smooth, others ray traced).
int MsEntryOfQuality(int code);
// Depths 1, 4, 8, 16, 32 as 1..5 (others 0) and back (others unchanged).
int MsDepthToListIndex(int depth);
void MsListIndexToDepth(int index, int16_t* depth);

// The aspect ratio (height / width) and the keep-proportions switch that
// the quality page and the movie options share.  A ratio is only taken from
// a positive width and height; otherwise the previous one stays (1 when
// none was ever taken).
double MsAspectRatio();
void MsTakeAspectRatio(double height, double width);
int32_t MsKeepProportions();
void MsSetKeepProportions(int32_t on);
