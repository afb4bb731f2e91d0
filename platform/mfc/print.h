// The print dialog object and the record of one print run of a view
// (CView::OnFilePrint, CView::OnFilePrintPreview; view.h).
#pragma once

#include "platform/comdlg/commdlg.h"
#include "platform/mfc/cstring.h"

// The two print commands a view may map to OnFilePrint and
// OnFilePrintPreview (File > Print..., File > Print Preview).
#define ID_FILE_PRINT 0xE107
#define ID_FILE_PRINT_PREVIEW 0xE108

// The print dialog's record (m_pd) and the run of PrintDlgA over it.  The
// object frees the device blocks the dialog gave back when it goes; the
// printer context (m_pd.hDC) is left to whoever took it, except one still
// in the record, which the object deletes.
class CPrintDialog {
 public:
  // A record for the whole document (pages 1 to 0xFFFF), one copy, no
  // selection; dwFlags are added to PD_ALLPAGES | PD_NOSELECTION.
  explicit CPrintDialog(DWORD dwFlags = 0);
  ~CPrintDialog();
  CPrintDialog(const CPrintDialog&) = delete;
  CPrintDialog& operator=(const CPrintDialog&) = delete;

  // Runs PrintDlgA: IDOK or IDCANCEL (failures too: CommDlgExtendedError
  // tells them apart).
  INT_PTR DoModal();
  // The default printer without a dialog (PD_RETURNDEFAULT, with the
  // record's PD_RETURNDC or PD_RETURNIC); FALSE when there is none.  Blocks
  // the record held are freed first.
  BOOL GetDefaults();

  // The printer chosen, from the DEVNAMES block ("" without one).
  CString GetDeviceName() const;
  CString GetDriverName() const;
  CString GetPortName() const;
  BOOL PrintToFile() const { return (m_pd.Flags & PD_PRINTTOFILE) != 0; }
  BOOL PrintRange() const { return (m_pd.Flags & PD_PAGENUMS) != 0; }
  // The pages asked for: the range when PD_PAGENUMS, else every page
  // (nMinPage to nMaxPage).
  int GetFromPage() const;
  int GetToPage() const;
  int GetCopies() const { return m_pd.nCopies; }

  PRINTDLGA m_pd;

 private:
  CString DevNamesText(int which) const;
};

// One run of a view's print or print preview: the dialog's record, the
// page being printed and what the view's print calls tell the loop.
struct CPrintInfo {
  CPrintInfo();
  ~CPrintInfo();
  CPrintInfo(const CPrintInfo&) = delete;
  CPrintInfo& operator=(const CPrintInfo&) = delete;

  // The document's pages: the dialog's lowest and highest.  A highest page
  // of 0xFFFF means "not known": the base OnPrepareDC then ends the run
  // after page 1.
  void SetMinPage(UINT nMinPage) { m_pPD->m_pd.nMinPage = static_cast<WORD>(nMinPage); }
  void SetMaxPage(UINT nMaxPage) { m_pPD->m_pd.nMaxPage = static_cast<WORD>(nMaxPage); }
  UINT GetMinPage() const { return m_pPD->m_pd.nMinPage; }
  UINT GetMaxPage() const { return m_pPD->m_pd.nMaxPage; }
  UINT GetFromPage() const { return static_cast<UINT>(m_pPD->GetFromPage()); }
  UINT GetToPage() const { return static_cast<UINT>(m_pPD->GetToPage()); }

  CPrintDialog* m_pPD;          // owned
  BOOL m_bPreview = FALSE;      // a print preview, not a print
  BOOL m_bContinuePrinting = TRUE;  // cleared by OnPrepareDC (or OnPrint) to end the run
  UINT m_nCurPage = 1;          // the page OnPrepareDC and OnPrint are called for
  RECT m_rectDraw{};            // the printable area of the page in device units
  LPVOID m_lpUserData = nullptr;  // the view's own
  CString m_strOutputFile;      // print to file: the file chosen
};

// The framework's texts for printing (AfxFrameworkString; app.h).
#define AFX_IDS_PRINTTOFILE 61520          // "Print to File": the file dialog's title
#define AFX_IDS_PRINTFILTER 61521          // "Printer Files (*.prn)"
#define AFX_IDS_PREVIEW_TITLE 61522        // "Print Preview"
#define AFX_IDS_PREVIEW_PRINT 61523        // "&Print..."
#define AFX_IDS_PREVIEW_CLOSE 61524        // "&Close"
#define AFX_IDP_FAILED_TO_START_PRINT 61704  // "Printing could not be started."
#define AFX_IDP_PRINT_FAILED 61705         // "The document could not be printed."
#define AFX_IDS_FILE_PRINTER 61525         // "File": the printer of print to file without a printer
#define AFX_IDP_NO_PRINTER 61706           // no printer is set up: how to set one up, print to a file?
#define AFX_IDP_NO_PRINTER_PREVIEW 61707   // no printer is set up: how to set one up, the preview's page
#define AFX_IDP_NO_PRINTER_SETUP 61708     // no printer is set up: how to set one up (Print Setup)
