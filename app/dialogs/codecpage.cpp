// The video compressor page and the compressor choice.
#include "app/dialogs/codecpage.h"

#include <mutex>
#include <vector>

#include "app/dialogs/moviesettings.h"
#include "platform/gdi/wingdi.h"
#include "platform/kernel/globalmem.h"
#include "platform/mfc/module.h"
#include "platform/resource/libloader.h"
#include "platform/user/controls.h"
#include "platform/user/dialog.h"
#include "platform/user/resload.h"
#include "platform/user/winuser.h"
#include "render/view.h"
#include "scene/moviefile.h"
#include "scene/rendersetup.h"

namespace {

// Keeps the video compressor options being edited and runs the compressor dialog that changes
// them. InitPage fills the working options from the current render block, OnChooseCompressor seeds
// the dialog with them and takes its result back, and OnPageOK writes them to the block and
// publishes it. The dialog can outlive its page, so the options and the two chooser flags are
// file-wide and used under gLock, and a page can be queued for deletion until the dialog has
// closed.
std::mutex gLock;
AVICOMPRESSOPTIONS gWork = {streamtypeVIDEO, kVfwHandlerDIB, (DWORD)-1, (DWORD)-1, 0, AVICOMPRESSF_VALID,
                            nullptr, 0, nullptr, 0, 1};
bool gChooserOpen = false;
bool gChooserCancelled = false;
std::vector<CSettingsPage*> gDeferred;

constexpr UINT kChoices = ICMF_CHOOSE_KEYFRAME | ICMF_CHOOSE_DATARATE;

}  // namespace

AVICOMPRESSOPTIONS CodecWorkingOptions() {
  std::lock_guard<std::mutex> hold(gLock);
  return gWork;
}

void CodecSetWorkingOptions(const AVICOMPRESSOPTIONS& options) {
  std::lock_guard<std::mutex> hold(gLock);
  gWork = options;
}

bool CodecChooserOpen() {
  std::lock_guard<std::mutex> hold(gLock);
  return gChooserOpen;
}

void CodecChooserCancel() {
  {
    std::lock_guard<std::mutex> hold(gLock);
    if (!gChooserOpen) return;
    gChooserCancelled = true;
  }
  // The lock is released first: gLock is not recursive, and ending the dialog may lead to code
  // that takes it. The flag is already set, so OnChooseCompressor drops the result even when there
  // is no window to end.
  if (HWND window = ICCompressorChooseWindow()) ::EndDialog(window, IDCANCEL);
}

// Takes ownership of the page, which a later CodecFreeDeferredPages deletes. This keeps the object
// alive while its OnChooseCompressor may still be on the stack.
void CodecDeferPageDelete(CSettingsPage* page) {
  if (page) gDeferred.push_back(page);
}

void CodecFreeDeferredPages() {
  // While the dialog is open the queue is left as it is, so another call is needed after it
  // closes.
  if (CodecChooserOpen()) return;
  for (CSettingsPage* page : gDeferred) delete page;
  gDeferred.clear();
}

CSettingsPage* CCompressorPage::sPending = nullptr;

BEGIN_MESSAGE_MAP(CCompressorPage, CDlgHlp)
  ON_COMMAND(IDC_CP_CHOOSE, OnChooseCompressor)
  ON_WM_CONTEXTMENU()
END_MESSAGE_MAP()

CCompressorPage::CCompressorPage(CWnd* pParentWnd) : CSettingsPage(IDD_CODEC_PAGE, pParentWnd) { sPending = this; }

INT_PTR CALLBACK CCompressorPage::PageProc(HWND hWnd, UINT message, WPARAM, LPARAM) {
  return Route(sPending, hWnd, message);
}

void CCompressorPage::InitPage() {
  if (!m_hWnd) return;
  HINSTANCE instance = AfxGetResourceHandle();
  HWND list = ::GetDlgItem(m_hWnd, IDC_CP_OUTPUT);
  ::SendMessageA(list, CB_RESETCONTENT, 0, 0);
  for (UINT id : {IDS_CP_OUTPUT0, IDS_CP_OUTPUT1, IDS_CP_OUTPUT2}) {
    char text[128] = "";
    LoadStringA(instance, id, text, sizeof text);
    ::SendMessageA(list, CB_ADDSTRING, 0, (LPARAM)text);
  }
  if (View3D* view = MsMainView()) ::SendMessageA(list, CB_SETCURSEL, (WPARAM)view->outputWord, 0);
  ViewRenderBlock work{};
  RsGetCurrentBlock(&work);
  AVICOMPRESSOPTIONS options{};
  RsBlockToCompressOptions(&work, &options);
  // Replaces the working options, so a choice from an earlier page that never got to OnPageOK is
  // dropped.
  CodecSetWorkingOptions(options);
}

void CCompressorPage::OnChooseCompressor() {
  {
    // One compressor dialog at a time: a second click does nothing.
    std::lock_guard<std::mutex> hold(gLock);
    if (gChooserOpen) return;
    // Test and set share one lock, so two calls cannot both get past.
    gChooserOpen = true;
    gChooserCancelled = false;
  }
  HWND owner = m_hWnd;
  // The sample frame the dialog previews: bitmap 237 as a packed 24-bit DIB.
  HGLOBAL sample = nullptr;
  if (HBITMAP bitmap = ::LoadBitmapA(AfxGetResourceHandle(), MAKEINTRESOURCEA(IDB_CP_SAMPLE))) {
    sample = AviPackedDibFromBitmap(bitmap, 0, 24, nullptr);
    ::DeleteObject(bitmap);
  }
  // Without the bitmap in the resources the sample is the picture the
  // movie writer puts in a movie without rendered frames.
  if (!sample) sample = AviPlaceholderPackedDib();
  // frame points into this block, so it stays locked until the dialog has returned.
  void* frame = sample ? ::GlobalLock(sample) : nullptr;

  const AVICOMPRESSOPTIONS start = CodecWorkingOptions();
  COMPVARS vars{};
  vars.cbSize = sizeof vars;
  vars.dwFlags = ICMF_COMPVARS_VALID;
  vars.fccHandler = start.fccHandler;
  vars.lKey = (LONG)start.dwKeyFrameEvery;
  vars.lQ = (LONG)start.dwQuality;
  vars.lDataRate = (LONG)start.dwBytesPerSecond;
  char title[128] = "";
  LoadStringA(AfxGetResourceHandle(), IDS_CP_TITLE, title, sizeof title);
  // The page may go while the dialog runs: nothing below uses the page.
  ICCompressorChoose(owner, kChoices, frame, nullptr, &vars, title[0] ? title : nullptr);

  {
    std::lock_guard<std::mutex> hold(gLock);
    // A dialog closed because the settings dialog went hands nothing over.
    if (!gChooserCancelled) {
      // These values are copied out before ICCompressorFree releases what vars holds.
      gWork.fccHandler = vars.fccHandler;
      gWork.fccType = streamtypeVIDEO;
      gWork.dwQuality = (DWORD)vars.lQ;
      gWork.dwKeyFrameEvery = (DWORD)vars.lKey;
      gWork.dwBytesPerSecond = (DWORD)vars.lDataRate;
      gWork.dwFlags = AVICOMPRESSF_VALID | AVICOMPRESSF_KEYFRAMES | AVICOMPRESSF_DATARATE;
      gWork.dwInterleaveEvery = 1;
    }
    // Cleared under the same lock that stores the result: whoever sees the chooser closed also
    // sees its options.
    gChooserOpen = false;
    gChooserCancelled = false;
  }
  ICCompressorFree(&vars);
  if (sample) {
    ::GlobalUnlock(sample);
    ::GlobalFree(sample);
  }
}

void CCompressorPage::OnPageOK() {
  if (!m_hWnd) return;
  int choice = (int)::SendDlgItemMessageA(m_hWnd, IDC_CP_OUTPUT, CB_GETCURSEL, 0, 0);
  if (View3D* view = MsMainView()) view->outputWord = (int16_t)choice;
  ViewRenderBlock work{};
  // The whole block is read, altered and written back, so that fields not set here keep their
  // values.
  RsGetCurrentBlock(&work);
  const AVICOMPRESSOPTIONS options = CodecWorkingOptions();
  RsCompressOptionsToBlock(&options, &work);
  work.movieChoice = (int16_t)choice;
  RsSetCurrentBlock(&work);
  // The next render writes with this codec.
  MsPublishCompressOptions(&work);
}
