// A view's print road: the print dialog object, the print run from the
// dialog to the last page, and a print preview of the first page.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/gdi/prndoc.h"
#include "platform/gdi/wingdi.h"
#include "platform/gdi/winspool.h"
#include "platform/kernel/globalmem.h"
#include "platform/mfc/app.h"
#include "platform/mfc/cdc.h"
#include "platform/mfc/dialog.h"
#include "platform/mfc/document.h"
#include "platform/mfc/print.h"
#include "platform/mfc/view.h"
#include "platform/user/dlgtemplate.h"
#include "platform/user/winuser.h"

// --- The print dialog ------------------------------------------------------------------

CPrintDialog::CPrintDialog(DWORD dwFlags) : m_pd{} {
  m_pd.lStructSize = sizeof m_pd;
  m_pd.Flags = PD_ALLPAGES | PD_NOSELECTION | dwFlags;
  m_pd.nMinPage = 1;
  m_pd.nMaxPage = 0xFFFF;
  m_pd.nFromPage = 1;
  m_pd.nToPage = 0xFFFF;
  m_pd.nCopies = 1;
}

CPrintDialog::~CPrintDialog() {
  if (m_pd.hDevMode) GlobalFree(m_pd.hDevMode);
  if (m_pd.hDevNames) GlobalFree(m_pd.hDevNames);
  if (m_pd.hDC) DeleteDC(m_pd.hDC);
}

INT_PTR CPrintDialog::DoModal() { return PrintDlgA(&m_pd) ? IDOK : IDCANCEL; }

BOOL CPrintDialog::GetDefaults() {
  if (m_pd.hDevMode) GlobalFree(m_pd.hDevMode);
  if (m_pd.hDevNames) GlobalFree(m_pd.hDevNames);
  m_pd.hDevMode = m_pd.hDevNames = nullptr;
  const DWORD kept = m_pd.Flags;
  m_pd.Flags |= PD_RETURNDEFAULT;
  const BOOL ok = PrintDlgA(&m_pd);
  m_pd.Flags = kept;
  return ok;
}

CString CPrintDialog::DevNamesText(int which) const {
  if (!m_pd.hDevNames) return CString();
  const SIZE_T size = GlobalSize(m_pd.hDevNames);
  const auto* names = static_cast<const DEVNAMES*>(GlobalLock(m_pd.hDevNames));
  CString text;
  if (names && size >= sizeof(DEVNAMES)) {
    const WORD offset = which == 0 ? names->wDriverOffset : which == 1 ? names->wDeviceOffset : names->wOutputOffset;
    if (offset < size) {
      const char* at = reinterpret_cast<const char*>(names) + offset;
      text = std::string(at, strnlen(at, size - offset)).c_str();
    }
  }
  if (names) GlobalUnlock(m_pd.hDevNames);
  return text;
}

CString CPrintDialog::GetDriverName() const { return DevNamesText(0); }
CString CPrintDialog::GetDeviceName() const { return DevNamesText(1); }
CString CPrintDialog::GetPortName() const { return DevNamesText(2); }

int CPrintDialog::GetFromPage() const { return PrintRange() ? m_pd.nFromPage : m_pd.nMinPage; }
int CPrintDialog::GetToPage() const { return PrintRange() ? m_pd.nToPage : m_pd.nMaxPage; }

CPrintInfo::CPrintInfo() : m_pPD(new CPrintDialog) {}

// --- The application's printer -----------------------------------------------------------

namespace {

// A copy of a movable block; null for none or when memory is short.
HGLOBAL CopyBlock(HGLOBAL block) {
  if (!block) return nullptr;
  const SIZE_T size = GlobalSize(block);
  const void* from = GlobalLock(block);
  HGLOBAL copy = from && size ? GlobalAlloc(GMEM_MOVEABLE, size) : nullptr;
  void* to = copy ? GlobalLock(copy) : nullptr;
  if (to) {
    std::memcpy(to, from, size);
    GlobalUnlock(copy);
  } else if (copy) {
    GlobalFree(copy);
    copy = nullptr;
  }
  if (from) GlobalUnlock(block);
  return copy;
}

void Replace(HGLOBAL* kept, HGLOBAL block) {
  if (*kept) GlobalFree(*kept);
  *kept = block;
}

}  // namespace

BOOL CWinApp::GetPrinterDeviceDefaults(CPrintDialog* pPD) {
  if (!pPD || !m_hDevNames) return FALSE;
  Replace(&pPD->m_pd.hDevMode, CopyBlock(m_hDevMode));
  Replace(&pPD->m_pd.hDevNames, CopyBlock(m_hDevNames));
  return pPD->m_pd.hDevNames != nullptr;
}

INT_PTR CWinApp::DoPrintDialog(CPrintDialog* pPD) {
  if (!pPD) return IDCANCEL;
  GetPrinterDeviceDefaults(pPD);
  const INT_PTR answer = pPD->DoModal();
  if (answer == IDOK && pPD->m_pd.hDevNames) {
    Replace(&m_hDevMode, CopyBlock(pPD->m_pd.hDevMode));
    Replace(&m_hDevNames, CopyBlock(pPD->m_pd.hDevNames));
  }
  return answer;
}

void CWinApp::OnFilePrintSetup() {
  CPrintDialog setup(PD_PRINTSETUP);
  setup.m_pd.hwndOwner = m_pMainWnd ? m_pMainWnd->GetSafeHwnd() : nullptr;
  if (DoPrintDialog(&setup) == IDOK) return;
  // Without any printer the user hears so.
  if (CommDlgExtendedError() == PDERR_NODEVICES)
    ::MessageBoxA(setup.m_pd.hwndOwner, AfxFrameworkString(AFX_IDP_NO_PRINTER_SETUP), m_pszAppName,
                  MB_OK | MB_ICONINFORMATION);
}

CPrintInfo::~CPrintInfo() { delete m_pPD; }

// --- The view's part -------------------------------------------------------------------

BOOL CView::OnPreparePrinting(CPrintInfo* pInfo) { return DoPreparePrinting(pInfo); }

BOOL CView::DoPreparePrinting(CPrintInfo* pInfo) {
  if (!pInfo) return FALSE;
  PRINTDLGA& pd = pInfo->m_pPD->m_pd;
  pd.hwndOwner = m_hWnd ? ::GetAncestor(m_hWnd, GA_ROOT) : nullptr;
  pd.Flags |= PD_RETURNDC;
  // A document of one page has no range to choose.
  if (pd.nMinPage >= pd.nMaxPage) pd.Flags |= PD_NOPAGENUMS;
  if (pd.nFromPage < pd.nMinPage || pd.nFromPage > pd.nMaxPage) pd.nFromPage = pd.nMinPage;
  if (pd.nToPage < pd.nFromPage || pd.nToPage > pd.nMaxPage) pd.nToPage = pd.nMaxPage;
  // The application's printer (chosen in Print Setup or the last print)
  // is the one the dialog starts on and the one a preview shows.
  CWinApp* app = AfxGetApp();
  BOOL ok;
  if (pInfo->m_bPreview) {
    ok = app && app->GetPrinterDeviceDefaults(pInfo->m_pPD) ? PreviewContext(pInfo) : pInfo->m_pPD->GetDefaults();
  } else {
    ok = (app ? app->DoPrintDialog(pInfo->m_pPD) : pInfo->m_pPD->DoModal()) == IDOK;
  }
  if (!ok && CommDlgExtendedError() == PDERR_NODEVICES) return NoPrinter(pd.hwndOwner, pInfo);
  return ok && pd.hDC != nullptr;
}

// Without any printer the user hears so, and how to set one up; a print
// can still go to a file and a preview still shows the page, both on the
// file printer (an A4 sheet).
BOOL CView::NoPrinter(HWND owner, CPrintInfo* pInfo) {
  CWinApp* app = AfxGetApp();
  const CString caption = app ? app->m_pszAppName : "";
  PRINTDLGA& pd = pInfo->m_pPD->m_pd;
  if (pInfo->m_bPreview) {
    const CString text = AfxFrameworkString(AFX_IDP_NO_PRINTER_PREVIEW);
    if (::MessageBoxA(owner, text, caption, MB_OKCANCEL | MB_ICONINFORMATION) != IDOK) return FALSE;
  } else {
    const CString text = AfxFrameworkString(AFX_IDP_NO_PRINTER);
    if (::MessageBoxA(owner, text, caption, MB_YESNO | MB_ICONQUESTION) != IDYES) return FALSE;
    pd.Flags |= PD_PRINTTOFILE;
  }
  const CString printer = AfxFrameworkString(AFX_IDS_FILE_PRINTER);
  pd.hDC = ::CreateDCA(nullptr, printer, nullptr, nullptr);
  return pd.hDC != nullptr;
}

// The context of the printer the record's blocks name; FALSE (and the
// default printer's then) when it cannot be made.
BOOL CView::PreviewContext(CPrintInfo* pInfo) {
  PRINTDLGA& pd = pInfo->m_pPD->m_pd;
  const CString driver = pInfo->m_pPD->GetDriverName(), device = pInfo->m_pPD->GetDeviceName();
  const DEVMODEA* mode = pd.hDevMode ? static_cast<const DEVMODEA*>(GlobalLock(pd.hDevMode)) : nullptr;
  if (mode && GlobalSize(pd.hDevMode) < sizeof(DEVMODEA)) {
    GlobalUnlock(pd.hDevMode);
    mode = nullptr;
  }
  GdiPrinter entry;
  pd.hDC = GdiFindPrinter((LPCSTR)device, &entry)
               ? ::CreateDCA(driver.IsEmpty() ? nullptr : (LPCSTR)driver, device, nullptr, mode)
               : nullptr;
  if (mode) GlobalUnlock(pd.hDevMode);
  if (pd.hDC) return TRUE;
  return pInfo->m_pPD->GetDefaults();
}

void CView::OnBeginPrinting(CDC*, CPrintInfo*) {}

void CView::OnEndPrinting(CDC*, CPrintInfo*) {}

void CView::OnPrepareDC(CDC*, CPrintInfo* pInfo) {
  if (pInfo && pInfo->GetMaxPage() == 0xFFFF && pInfo->m_nCurPage != 1) pInfo->m_bContinuePrinting = FALSE;
}

void CView::OnPrint(CDC* pDC, CPrintInfo*) {
  if (pDC) OnDraw(pDC->m_hDC);
}

namespace {

void Report(HWND owner, UINT id) {
  const CString text = AfxFrameworkString(id);
  CWinApp* app = AfxGetApp();
  ::MessageBoxA(owner, text, app ? app->m_pszAppName : nullptr, MB_OK | MB_ICONEXCLAMATION);
}

// The kinds of file a printer that writes files writes (none for others).
std::vector<GdiPrinterFormat> FileFormatsOf(const CString& printer) {
  GdiPrinter entry;
  if (printer.IsEmpty() || !GdiFindPrinter((LPCSTR)printer, &entry)) return {};
  return entry.fileFormats;
}

// The print-to-file dialog's hook: the kind chosen in the list puts its
// extension on the name in the field (an empty field stays empty) and is
// the one a typed name without an extension gets.
UINT_PTR CALLBACK OutputFileHook(HWND page, UINT message, WPARAM, LPARAM lParam) {
  if (message != WM_NOTIFY) return 0;
  const auto* n = reinterpret_cast<const OFNOTIFYA*>(lParam);
  if (n->hdr.code != CDN_TYPECHANGE || !n->lpOFN) return 0;
  const auto* formats = reinterpret_cast<const std::vector<GdiPrinterFormat>*>(n->lpOFN->lCustData);
  const DWORD index = n->lpOFN->nFilterIndex;
  if (!formats || index < 1 || index > formats->size()) return 0;
  CommDlgTakeTypeExtension(::GetParent(page), (*formats)[index - 1].extension.c_str());
  return 0;
}

// Print to file: the output file, from a save dialog; false on Cancel.  A
// printer that writes files offers its kinds (the usual one first) and
// starts from the document's title; others write printer files (.prn).
// The dialog starts in `folder` when one is given (a saved document's).
bool AskOutputFile(HWND owner, const std::vector<GdiPrinterFormat>& formats, const CString& title,
                   const std::string& folder, CString* out) {
  std::string filter;
  std::string extension = "prn";
  std::string name;
  if (formats.empty()) {
    filter = std::string((LPCSTR)AfxFrameworkString(AFX_IDS_PRINTFILTER)) + '\0' + "*.prn" + '\0';
  } else {
    for (const GdiPrinterFormat& f : formats)
      filter += f.text + " (*." + f.extension + ")" + '\0' + "*." + f.extension + '\0';
    extension = formats.front().extension;
    // The title without its extension, made a file name.
    name = (LPCSTR)title;
    const size_t dot = name.rfind('.');
    if (dot != std::string::npos && dot > 0) name.erase(dot);
    for (char& c : name)
      if (c == '/' || static_cast<unsigned char>(c) < 0x20) c = '_';
    if (!name.empty()) name += "." + extension;
  }
  filter += std::string((LPCSTR)AfxFrameworkString(AFX_IDS_ALLFILTER)) + '\0' + "*.*" + '\0' + '\0';
  const CString dialogTitle = AfxFrameworkString(AFX_IDS_PRINTTOFILE);
  std::string buffer(4096, '\0');
  name.copy(buffer.data(), std::min(name.size(), buffer.size() - 1));
  OPENFILENAMEA ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = owner;
  ofn.lpstrFilter = filter.c_str();
  ofn.nFilterIndex = 1;
  ofn.lpstrFile = buffer.data();
  ofn.nMaxFile = DWORD(buffer.size());
  ofn.lpstrTitle = dialogTitle;
  ofn.lpstrDefExt = extension.c_str();
  ofn.lpstrInitialDir = folder.empty() ? nullptr : folder.c_str();
  ofn.Flags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST | OFN_EXPLORER | OFN_ENABLEHOOK;
  ofn.lpfnHook = OutputFileHook;
  ofn.lCustData = LPARAM(&formats);
  // A bare name gets the extension of the kind chosen in the list.
  if (!::GetSaveFileNameA(&ofn)) return false;
  *out = buffer.c_str();
  return true;
}

// The printable area of a printer context in its device units.
RECT PrintableArea(HDC printer) {
  return RECT{0, 0, ::GetDeviceCaps(printer, HORZRES), ::GetDeviceCaps(printer, VERTRES)};
}

}  // namespace

void CView::OnFilePrint() {
  CPrintInfo info;
  if (!OnPreparePrinting(&info)) return;
  HWND owner = info.m_pPD->m_pd.hwndOwner;
  // The run owns the printer's context from here.
  HDC printer = info.m_pPD->m_pd.hDC;
  info.m_pPD->m_pd.hDC = nullptr;
  if (!printer) return;
  CString title;
  std::string folder;
  if (m_pDocument) {
    title = m_pDocument->GetTitle();
    // A saved document's file goes beside it.
    const std::string path = (LPCSTR)m_pDocument->GetPathName();
    const size_t slash = path.rfind('/');
    if (slash != std::string::npos && slash > 0) folder = path.substr(0, slash);
  }
  if (title.IsEmpty() && m_hWnd) {
    char text[256] = "";
    ::GetWindowTextA(::GetAncestor(m_hWnd, GA_ROOT), text, sizeof text);
    title = text;
  }
  // A printer that writes files always asks for its file.
  const std::vector<GdiPrinterFormat> formats = FileFormatsOf(info.m_pPD->GetDeviceName());
  if ((info.m_pPD->PrintToFile() || !formats.empty()) &&
      !AskOutputFile(owner, formats, title, folder, &info.m_strOutputFile)) {
    ::DeleteDC(printer);
    return;
  }
  DOCINFOA doc{};
  doc.cbSize = sizeof doc;
  doc.lpszDocName = title;
  doc.lpszOutput = info.m_strOutputFile.IsEmpty() ? nullptr : (LPCSTR)info.m_strOutputFile;

  CDC dc;
  dc.Attach(printer);
  dc.m_bPrinting = TRUE;
  if (::StartDocA(printer, &doc) <= 0) {
    dc.Detach();
    ::DeleteDC(printer);
    Report(owner, AFX_IDP_FAILED_TO_START_PRINT);
    return;
  }
  m_pPrintingDC = &dc;
  OnBeginPrinting(&dc, &info);
  bool failed = false;
  for (UINT page = info.GetFromPage(); page <= info.GetToPage() && info.m_bContinuePrinting; ++page) {
    info.m_nCurPage = page;
    OnPrepareDC(&dc, &info);
    if (!info.m_bContinuePrinting) break;
    if (::StartPage(printer) <= 0) {
      failed = true;
      break;
    }
    info.m_rectDraw = PrintableArea(printer);
    OnPrint(&dc, &info);
    if (::EndPage(printer) <= 0) {
      failed = true;
      break;
    }
  }
  OnEndPrinting(&dc, &info);
  m_pPrintingDC = nullptr;
  const bool ended = !failed && ::EndDoc(printer) > 0;
  if (failed) ::AbortDoc(printer);
  dc.Detach();
  ::DeleteDC(printer);
  if (!ended) Report(owner, AFX_IDP_PRINT_FAILED);
}

// --- Print preview ---------------------------------------------------------------------

namespace {

constexpr short kBandHeight = 22;  // dialog units above the page: the buttons
constexpr short kMargin = 6;

}  // namespace

// The preview window: a modal dialog with Print (IDOK) and Close
// (IDCANCEL) over a picture of the first page, white paper of the
// printer's page proportions on grey, the view's drawing scaled to it.
class CPrintPreviewDlg : public CDialog {
 public:
  CPrintPreviewDlg(CView* view, CPrintInfo* info, HDC printer) : m_view(view), m_info(info), m_printer(printer) {
    const CString title = AfxFrameworkString(AFX_IDS_PREVIEW_TITLE);
    const CString print = AfxFrameworkString(AFX_IDS_PREVIEW_PRINT);
    const CString close = AfxFrameworkString(AFX_IDS_PREVIEW_CLOSE);
    m_tpl.Header(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, 0, 0, 0, 220, 280, title);
    m_tpl.Item(WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 4, 4, 50, 14, IDOK, 0x0080, print);
    m_tpl.Item(WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 58, 4, 50, 14, IDCANCEL, 0x0080, close);
    InitModalIndirect(m_tpl.bytes(), view);
  }
  ~CPrintPreviewDlg() override {
    if (m_page) ::DeleteObject(m_page);
  }

  // The picture of the page (null until the window is made) and where it
  // is shown in the client area.
  HBITMAP page() const { return m_page; }
  const RECT& pageRect() const { return m_pageRect; }

  BOOL OnInitDialog() override {
    CDialog::OnInitDialog();
    RECT client;
    ::GetClientRect(m_hWnd, &client);
    RECT band{0, 0, kMargin, kBandHeight};
    MapDialogRect(&band);
    const int top = band.bottom, margin = band.right;
    const int areaW = std::max(1, int(client.right - 2 * margin));
    const int areaH = std::max(1, int(client.bottom - top - margin));
    // The whole sheet keeps the printer's proportions.
    int sheetW = ::GetDeviceCaps(m_printer, PHYSICALWIDTH), sheetH = ::GetDeviceCaps(m_printer, PHYSICALHEIGHT);
    if (sheetW <= 0 || sheetH <= 0) {
      sheetW = ::GetDeviceCaps(m_printer, HORZRES);
      sheetH = ::GetDeviceCaps(m_printer, VERTRES);
    }
    sheetW = std::max(1, sheetW);
    sheetH = std::max(1, sheetH);
    int w = areaW, h = int(int64_t(areaW) * sheetH / sheetW);
    if (h > areaH) {
      h = areaH;
      w = std::max(1, int(int64_t(areaH) * sheetW / sheetH));
    }
    h = std::max(1, h);
    m_pageRect = RECT{margin + (areaW - w) / 2, top + (areaH - h) / 2, 0, 0};
    m_pageRect.right = m_pageRect.left + w;
    m_pageRect.bottom = m_pageRect.top + h;
    DrawPage(w, h, sheetW, sheetH);
    return TRUE;
  }

 protected:
  // The first page drawn by the view into a memory picture w x h that
  // stands for the whole sheet: the view draws in the printer's units
  // (its printable area at the printer's offset), scaled down.
  void DrawPage(int w, int h, int sheetW, int sheetH) {
    HDC screen = ::GetDC(nullptr);
    m_page = ::CreateCompatibleBitmap(screen, w, h);
    ::ReleaseDC(nullptr, screen);
    HDC memory = ::CreateCompatibleDC(nullptr);
    if (!m_page || !memory) {
      if (memory) ::DeleteDC(memory);
      return;
    }
    HGDIOBJ former = ::SelectObject(memory, m_page);
    RECT all{0, 0, w, h};
    ::FillRect(memory, &all, static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
    ::SetMapMode(memory, MM_ANISOTROPIC);
    ::SetWindowExtEx(memory, sheetW, sheetH, nullptr);
    ::SetViewportExtEx(memory, w, h, nullptr);
    ::SetWindowOrgEx(memory, -::GetDeviceCaps(m_printer, PHYSICALOFFSETX),
                     -::GetDeviceCaps(m_printer, PHYSICALOFFSETY), nullptr);
    CDC dc;
    dc.Attach(memory);
    dc.m_hAttribDC = m_printer;
    dc.m_bPrinting = TRUE;
    m_view->m_pPrintingDC = &dc;
    m_view->OnBeginPrinting(&dc, m_info);
    m_info->m_nCurPage = m_info->GetFromPage();
    m_view->OnPrepareDC(&dc, m_info);
    if (m_info->m_bContinuePrinting) {
      m_info->m_rectDraw = PrintableArea(m_printer);
      m_view->OnPrint(&dc, m_info);
    }
    m_view->OnEndPrinting(&dc, m_info);
    m_view->m_pPrintingDC = nullptr;
    dc.Detach();
    ::SelectObject(memory, former);
    ::DeleteDC(memory);
  }

  afx_msg void OnPaint() {
    PAINTSTRUCT ps;
    HDC dc = ::BeginPaint(m_hWnd, &ps);
    if (dc) {
      RECT client;
      ::GetClientRect(m_hWnd, &client);
      ::FillRect(dc, &client, static_cast<HBRUSH>(::GetStockObject(GRAY_BRUSH)));
      if (m_page) {
        HDC memory = ::CreateCompatibleDC(dc);
        HGDIOBJ former = ::SelectObject(memory, m_page);
        ::BitBlt(dc, m_pageRect.left, m_pageRect.top, m_pageRect.right - m_pageRect.left,
                 m_pageRect.bottom - m_pageRect.top, memory, 0, 0, SRCCOPY);
        ::SelectObject(memory, former);
        ::DeleteDC(memory);
      }
      RECT edge = m_pageRect;
      ::InflateRect(&edge, 1, 1);
      ::FrameRect(dc, &edge, static_cast<HBRUSH>(::GetStockObject(BLACK_BRUSH)));
    }
    ::EndPaint(m_hWnd, &ps);
  }

  DECLARE_MESSAGE_MAP()

 private:
  CView* m_view;
  CPrintInfo* m_info;
  HDC m_printer;
  HBITMAP m_page = nullptr;
  RECT m_pageRect{};
  DlgTemplateWriter m_tpl;
};

BEGIN_MESSAGE_MAP(CPrintPreviewDlg, CDialog)
  ON_WM_PAINT()
END_MESSAGE_MAP()

void CView::OnFilePrintPreview() {
  CPrintInfo info;
  info.m_bPreview = TRUE;
  if (!OnPreparePrinting(&info)) return;
  HDC printer = info.m_pPD->m_pd.hDC;
  if (!printer) return;
  INT_PTR answer;
  {
    CPrintPreviewDlg preview(this, &info, printer);
    answer = preview.DoModal();
  }
  // Print goes through the view's own command, as the menu's would.
  if (answer == IDOK && m_hWnd) ::SendMessageA(m_hWnd, WM_COMMAND, MAKEWPARAM(ID_FILE_PRINT, 0), 0);
}
