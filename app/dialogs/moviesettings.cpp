// The render and movie settings dialog, the helpers its pages share and the
// new document's synchronisation of the working render settings.
#include "app/dialogs/moviesettings.h"

#include <cmath>
#include <cstring>

#include "app/dialogs/codecpage.h"
#include "app/dialogs/framepage.h"
#include "app/dialogs/renderpage.h"
#include "engine/object.h"
#include "platform/comctl/commctrl.h"
#include "platform/mfc/module.h"
#include "platform/resource/libloader.h"
#include "platform/user/winuser.h"
#include "render/view.h"
#include "scene/document.h"
#include "scene/moviefile.h"
#include "scene/movsettings.h"
#include "scene/prefs.h"
#include "scene/rendercmd.h"
#include "scene/renderhooks.h"
#include "scene/rendersetup.h"
#include "suite/controls/tabctl.h"
#include "suite/runtime/sysutil.h"

namespace {

// Runs the three-page render settings dialog and moves the choices between the working render
// block, the stored preferences, the main view's flags and the AVI writer's options. On OK the
// pages write their choices first; OnOK then gathers the working block and the view flags into the
// preferences. MovSyncRenderSettings goes the other way for a new document, laying the stored
// choices over its defaults. The quality, depth, frame and proportion helpers are shared with the
// movie options dialog, and the static values here outlive each dialog.
int gRememberedTab = 0;
// Height divided by width, so 640 by 480 gives 0.75. MsTakeAspectRatio lets in only positive
// finite values, so the size fields can divide by it.
double gAspect = 1.0;
int32_t gKeepProportions = 1;

// The row number is the entry's position in the quality lists; reordering the rows would attach
// other settings to the same list texts.
const MsQualityRow kQuality[5] = {
    {1, 1, -1},
    {0, 0, -1},
    {3, 2, 0},
    {4, 2, 1},
    {6, 3, -1},
};

// Without stored preferences the current working block stands in, so the caller gets a filled
// block either way. SetPrefsBlock has no such fallback and then writes nothing.
void PrefsBlock(ViewRenderBlock* out) {
  uint8_t* bytes = PrefsGetRenderSettings();
  if (bytes) RsReadRenderBlock(bytes, out);
  else RsGetCurrentBlock(out);
}

void SetPrefsBlock(const ViewRenderBlock* in) {
  if (uint8_t* bytes = PrefsGetRenderSettings()) RsWriteRenderBlock(in, bytes);
}

uint32_t Bit(uint32_t word, int bit) { return (word >> bit) & 1u; }

}  // namespace

// ---- shared helpers ------------------------------------------------------------

View3D* MsMainView() { return MovMainView(); }

void MsPublishCompressOptions(const ViewRenderBlock* block) {
  if (!block) return;
  AVICOMPRESSOPTIONS* options = AviCompressOptions();
  // Built in a local and assigned as a whole at the end, so anything the writer should keep has to
  // be copied into it first.
  AVICOMPRESSOPTIONS chosen{};
  RsBlockToCompressOptions(block, &chosen);
  // The writer's stream is always a video stream; a block stored without
  // its type (0) keeps the writer's own.
  if (!chosen.fccType) chosen.fccType = options->fccType ? options->fccType : streamtypeVIDEO;
  // A block without a compressor gets the uncompressed DIB handler.
  if (!chosen.fccHandler) chosen.fccHandler = kVfwHandlerDIB;
  // The format and parameter pointers and their sizes are the writer's own; without these four
  // lines the assignment would replace them.
  chosen.lpFormat = options->lpFormat;
  chosen.cbFormat = options->cbFormat;
  chosen.lpParms = options->lpParms;
  chosen.cbParms = options->cbParms;
  *options = chosen;
}

void MsSetRangeModeFromFlags(int16_t fromZero, int16_t sceneRange) {
  MovSetRangeMode(3);
  if (sceneRange) MovSetRangeMode(3);
  else if (fromZero) MovSetRangeMode(2);
}

int16_t MsFrameFromTime(double fps, double time) { return (int16_t)std::trunc(fps * time + 1.5); }

double MsTimeFromFrame(double fps, double frame) {
  // Written as a negated test so that NaN is caught along with zero and negative rates.
  if (!(fps > 0)) return 0;
  double t = (frame - 1) / fps;
  return t < 0 ? 0 : t;
}

// An entry outside 0 to 4, such as the -1 of an empty selection, gets row 0.
const MsQualityRow& MsQualityOfEntry(int entry) { return kQuality[entry < 0 || entry > 4 ? 0 : entry]; }

// Codes 2 and 5, when no row carries them, share entries 2 and 3; any other unmatched code selects
// the last entry.
int MsEntryOfQuality(int code) {
  for (int i = 0; i < 5; ++i)
    if (kQuality[i].code == code) return i;
  if (code == 2) return 2;
  if (code == 5) return 3;
  return 4;
}

// The index counts from 1, so 0 is free to mean a depth the list does not offer.
int MsDepthToListIndex(int depth) {
  switch (depth) {
    case 1: return 1;
    case 4: return 2;
    case 8: return 3;
    case 16: return 4;
    case 32: return 5;
    default: return 0;
  }
}

void MsListIndexToDepth(int index, int16_t* depth) {
  static const int16_t kDepths[5] = {1, 4, 8, 16, 32};
  // An index outside 1 to 5 leaves the depth as it was, so callers may pass an empty selection.
  if (depth && index >= 1 && index <= 5) *depth = kDepths[index - 1];
}

double MsAspectRatio() { return gAspect; }

void MsTakeAspectRatio(double height, double width) {
  // A zero or negative side would make the ratio 0, inf or NaN, which the
  // size fields divide by: the previous ratio stays.
  if (height > 0 && width > 0 && std::isfinite(height / width) && height / width > 0) gAspect = height / width;
}

int32_t MsKeepProportions() { return gKeepProportions; }
void MsSetKeepProportions(int32_t on) { gKeepProportions = on; }

// ---- the dialog ----------------------------------------------------------------

BEGIN_MESSAGE_MAP(CMovieSettingsDlg, CDlgHlp)
  ON_NOTIFY(TCN_SELCHANGE, IDC_MS_TABS, OnSelChangeTab)
  ON_WM_DESTROY()
  ON_WM_CONTEXTMENU()
END_MESSAGE_MAP()

CMovieSettingsDlg::CMovieSettingsDlg(int startTab, CWnd* pParentWnd) : CDlgHlp(IDD_MOVIE_SETTINGS, pParentWnd) {
  CodecFreeDeferredPages();
  m_quality = new CRenderQualityPage(this);
  m_range = new CFrameRangePage(this);
  m_compressor = new CCompressorPage(this);
  m_pageCount = kMsPageCount;
  // Another value, such as -1, keeps the tab that was last in use.
  if (startTab >= 0 && startTab <= 2) gRememberedTab = startTab;
}

// OnDestroy sets the three pointers to null, so these deletes do work only when the window was
// never destroyed through it, for example because it was never created.
CMovieSettingsDlg::~CMovieSettingsDlg() {
  // The pages normally went with the window (OnDestroy).
  delete m_quality;
  delete m_range;
  delete m_compressor;
}

int CMovieSettingsDlg::RememberedTab() { return gRememberedTab; }
void CMovieSettingsDlg::SetRememberedTab(int tab) { gRememberedTab = tab; }

BOOL CMovieSettingsDlg::OnInitDialog() {
  CDlgHlp::OnInitDialog();
  HINSTANCE instance = AfxGetResourceHandle();
  static const UINT kTemplates[kMsPageCount] = {IDD_RENDER_PAGE, IDD_RANGE_PAGE, IDD_CODEC_PAGE};
  // Templates, procedures and captions share one index, so their order must stay the same, and the
  // caption strings need consecutive numbers.
  static const DLGPROC kProcs[kMsPageCount] = {&CRenderQualityPage::PageProc, &CFrameRangePage::PageProc,
                                              &CCompressorPage::PageProc};
  for (int i = 0; i < kMsPageCount; ++i) {
    m_pageTable[i] = TabDlgPage{};
    m_pageTable[i].templateId = kTemplates[i];
    m_pageTable[i].proc = kProcs[i];
    LoadStringA(instance, IDS_MS_CAPTION_FIRST + i, m_pageTable[i].text, sizeof m_pageTable[i].text);
  }
  // The dialog data with the tab control, then the pages; without them the
  // dialog cannot start and nothing is changed.
  if (!TabDlgInit(m_hWnd, m_pageTable, kMsPageCount, 0, instance, IDC_MS_TABS)) {
    EndDialog(IDCANCEL);
    return FALSE;
  }
  // The pages can only be filled now, since TabDlgInit has just made their windows.
  if (m_quality) m_quality->InitPage();
  if (m_range) m_range->InitPage();
  if (m_compressor) m_compressor->InitPage();

  // SetRememberedTab stores its argument unchecked, so the range is enforced here before use.
  if (gRememberedTab < 0 || gRememberedTab > m_pageCount - 1) gRememberedTab = 0;
  HWND tabs = ::GetDlgItem(m_hWnd, IDC_MS_TABS);
  TabCtlSelectPage(tabs, gRememberedTab);
  TabCtrl_SetCurSel(tabs, gRememberedTab);
  // Setting the selection from code sends no TCN_SELCHANGE, so OnSelChangeTab will not run and the
  // page has to be shown explicitly.
  TabDlgShowSelectedPage(m_hWnd);
  ::SetWindowLongA(m_hWnd, GWL_EXSTYLE, ::GetWindowLongA(m_hWnd, GWL_EXSTYLE) | WS_EX_CONTEXTHELP);
  return TRUE;
}

void CMovieSettingsDlg::OnSelChangeTab(NMHDR*, LRESULT* result) {
  TabDlgShowSelectedPage(m_hWnd);
  gRememberedTab = TabCtrl_GetCurSel(::GetDlgItem(m_hWnd, IDC_MS_TABS));
  *result = 0;
}

// The movie file's choices (stream type, compressor and its settings) go
// as a whole between the working block and the stored preferences.
static void CopyMovieChoices(ViewRenderBlock* to, const ViewRenderBlock& from) {
  to->aviStreamType = from.aviStreamType;
  to->aviHandler = from.aviHandler;
  to->aviKeyFrames = from.aviKeyFrames;
  to->aviQuality = from.aviQuality;
  to->aviBytesPerSecond = from.aviBytesPerSecond;
  to->aviFlags = from.aviFlags;
  std::memcpy(to->aviFormatParms, from.aviFormatParms, sizeof to->aviFormatParms);
  to->aviInterleave = from.aviInterleave;
}

void CMovieSettingsDlg::OnOK() {
  // The pages come first because the view flags and the working block read below must already hold
  // their choices.
  if (m_quality) m_quality->OnPageOK();
  if (m_range) m_range->OnPageOK();
  if (m_compressor) m_compressor->OnPageOK();

  if (View3D* view = MsMainView()) {
    uint32_t prefs = PrefsGetOptions();
    // Clears and refills three option bits. Bits 11 and 12 keep their places, while bit 24 of the
    // view, the lowest of its four antialias bits, moves to bit 14. With view bits 11 and 24 set,
    // options 11 and 14 end up set and 12 cleared.
    prefs = (prefs & ~((1u << 11) | (1u << 12) | (1u << 14))) | (Bit(view->flags, 11) << 11) |
            (Bit(view->flags, 12) << 12) | (Bit(view->flags, 24) << 14);
    PrefsSetOptions(prefs);
  }

  ViewRenderBlock work{};
  RsGetCurrentBlock(&work);
  ViewRenderBlock kept{};
  // Starting from the stored block lets the fields not copied below keep their stored values. A
  // new setting that should persist needs a line here and one in MovSyncRenderSettings.
  PrefsBlock(&kept);
  std::memcpy(kept.rect, work.rect, sizeof kept.rect);
  kept.word16 = work.word16;
  kept.word14 = work.word14;
  kept.word112 = work.word112;
  kept.depth = work.depth;
  kept.settings.rayDepth = work.settings.rayDepth;
  kept.settings.spareCount = work.settings.spareCount;
  kept.settings.reflectionRays = work.settings.reflectionRays;
  kept.settings.transparencyRays = work.settings.transparencyRays;
  kept.outputMode = work.outputMode;
  kept.word12 = 1;
  kept.settings.mode = work.settings.mode;
  kept.settings.antialias = work.settings.antialias;
  kept.settings.showAll = work.settings.showAll;
  kept.settings.spare16 = work.settings.spare16;
  kept.settings.brightnessWire = work.settings.brightnessWire;
  kept.settings.shading = work.settings.shading;
  kept.settings.spareFactor = work.settings.spareFactor;
  CopyMovieChoices(&kept, work);
  kept.movieChoice = work.movieChoice;
  SetPrefsBlock(&kept);

  MsSetRangeModeFromFlags(kept.word14, kept.word112);
  CDlgHlp::OnOK();
}

void CMovieSettingsDlg::OnCancel() {
  // The pages' cancel steps are empty: nothing is written back.
  CDlgHlp::OnCancel();
}

void CMovieSettingsDlg::OnDestroy() {
  // A compressor dialog still open belongs to a page that goes now: it is
  // closed as cancelled before the pages.
  const bool chooserOpen = CodecChooserOpen();
  if (chooserOpen) CodecChooserCancel();
  TabDlgDestroy(m_hWnd);
  CDlgHlp::OnDestroy();
  CSettingsPage* pages[] = {m_quality, m_range, m_compressor};
  for (CSettingsPage* page : pages) {
    if (page && page->m_hWnd && ::IsWindow(page->m_hWnd)) page->DestroyWindow();
    // The compressor dialog's loop still runs in a page's handler: the
    // objects go once it has returned.
    if (chooserOpen) CodecDeferPageDelete(page);
    else delete page;
  }
  // Cleared so that the destructor does not delete the pages a second time.
  m_quality = nullptr;
  m_range = nullptr;
  m_compressor = nullptr;
}

// ---- the pages' attachment -------------------------------------------------------

INT_PTR CSettingsPage::Route(CSettingsPage*& pending, HWND hWnd, UINT message) {
  (void)message;
  // Attaches the page object on the first message its window gets, without waiting for
  // WM_INITDIALOG, which is not the first one. The pending pointer is cleared before subclassing,
  // so a message arriving meanwhile cannot attach it again.
  if (pending && !CWnd::FromHandlePermanent(hWnd)) {
    CSettingsPage* page = pending;
    pending = nullptr;
    if (!page->m_hWnd) page->SubclassWindow(hWnd);
  }
  // TRUE lets the system set the default focus; FALSE leaves other messages to the dialog's
  // default handling.
  return message == WM_INITDIALOG ? TRUE : FALSE;
}

// ---- the new document's settings ---------------------------------------------------

int32_t MovSyncRenderSettings() {
  RenderSetupRecord* setup = RenderSettingsNew();
  ViewRenderBlock work{};
  if (setup) {
    DocRenderSettingsToPrefs(DocGetCurrent(), setup);
    RenderSettingsFromView(setup, &work);
  } else {
    RsGetCurrentBlock(&work);
  }
  // The user's stored choices over the defaults.
  ViewRenderBlock kept{};
  PrefsBlock(&kept);
  // Fields not named from here on, word16 among them, keep what the document's settings or the
  // current block gave.
  std::memcpy(work.rect, kept.rect, sizeof work.rect);
  work.word14 = kept.word14;
  work.word112 = kept.word112;
  work.depth = kept.depth;
  work.settings.showAll = kept.settings.showAll;
  work.settings.rayDepth = kept.settings.rayDepth;
  work.settings.spareCount = kept.settings.spareCount;
  CopyMovieChoices(&work, kept);
  work.settings.antialias = kept.settings.antialias;
  work.outputMode = kept.outputMode;
  work.movieChoice = kept.movieChoice;
  work.settings.mode = kept.settings.mode;
  work.settings.spare16 = kept.settings.spare16;
  work.settings.shading = kept.settings.shading;
  work.word12 = 1;

  int32_t result = 0;
  // Data goes both ways: the block takes bits 11, 12 and 16 from the view, and the view takes ray
  // counts, antialiasing and output mode from the block. Without a view the answer is 0 and the
  // range mode is not set, but the block is still published.
  if (View3D* view = MsMainView()) {
    work.settings.reflectionRays = (int16_t)Bit(view->flags, 11);
    work.settings.transparencyRays = (int16_t)Bit(view->flags, 12);
    work.settings.brightnessWire = (int16_t)Bit(view->flags, 16);
    view->rayDepth = work.settings.rayDepth;
    view->rayCount2 = work.settings.spareCount;
    // Replaces bits 24 to 27 with antialias and, on the next line, bits 0 to 3 with outputMode. An
    // antialias of 1 sets 0x01000000 and an output mode of 6 sets 0x6; the other flags stay.
    view->flags = (view->flags & ~(0xFu << 24)) | ((uint32_t)(work.settings.antialias & 0xF) << 24);
    view->flags = (view->flags & ~0xFu) | ((uint32_t)work.outputMode & 0xFu);
    view->outputWord = work.movieChoice;
    MsSetRangeModeFromFlags(kept.word14, kept.word112);
    result = 1;
  }
  RsSetCurrentBlock(&work);
  MsPublishCompressOptions(&work);
  if (setup) RenderSettingsFree(setup);
  return result;
}

// Takes the current block as it stands, without laying the preferences over it or changing the
// view, and only passes it on to the AVI writer and the range mode.
void MovSyncLoadedRenderSettings() {
  ViewRenderBlock work{};
  RsGetCurrentBlock(&work);
  MsPublishCompressOptions(&work);
  MsSetRangeModeFromFlags(work.word14, work.word112);
}
