// CView: a child window that shows a document.  A view draws itself in
// OnDraw (its paint handler lends the paint context), learns once that its
// document is ready (OnInitialUpdate) and is told when it becomes or stops
// being its frame's active view (OnActivateView).  A view belongs to one
// document (GetDocument) and lives inside one frame window (GetParentFrame),
// possibly several windows deep (a splitter's panes).
//
// Views are made on the heap by whoever creates their windows (a frame or a
// splitter, from a run-time class and a creation context) and delete
// themselves when their window goes (PostNcDestroy).  A view made with a
// context's document joins that document's view list (CDocument::AddView)
// and leaves it when the object goes; a view that goes while it is its
// frame's active view leaves the frame with none.  Commands reach the
// view's own map, then its document (CDocument::OnCmdMsg).
//
// OnDraw takes the paint's HDC.
//
// Printing (viewprint.cpp): a view that maps ID_FILE_PRINT to OnFilePrint
// and ID_FILE_PRINT_PREVIEW to OnFilePrintPreview prints through the print
// dialog: OnPreparePrinting (the view sets its pages, then calls
// DoPreparePrinting), StartDoc, OnBeginPrinting, then for each page
// OnPrepareDC, StartPage, OnPrint (the base: OnDraw on the printer's
// context), EndPage; then OnEndPrinting and EndDoc (AbortDoc when a page
// failed).  The preview draws the first page the same way into a picture
// of the page in a modal window.
#pragma once

#include "platform/mfc/wnd.h"

class CDC;
class CDocTemplate;
class CDocument;
class CFrameWnd;
class CView;
struct CPrintInfo;
struct CRuntimeClass;

// What a frame or a splitter passes to the windows it creates for a
// document: the view class to make, the document the view shows, the
// template and the frame, and the view the new one follows.  It travels as
// the creation parameter (CREATESTRUCT's lpCreateParams) of the view.
struct CCreateContext {
  const CRuntimeClass* m_pNewViewClass = nullptr;
  CDocument* m_pCurrentDoc = nullptr;
  CDocTemplate* m_pNewDocTemplate = nullptr;  // the template making the frame, or null
  CView* m_pLastView = nullptr;
  CFrameWnd* m_pCurrentFrame = nullptr;
};

class CView : public CWnd {
  DECLARE_DYNAMIC(CView)

 public:
  CView();
  ~CView() override;

  // The document the view shows; null until a creation context named one.
  CDocument* GetDocument() const { return m_pDocument; }
  // Binds the view to a document without touching any view list
  // (CDocument::AddView/RemoveView call it; the creation goes through them).
  void SetDocument(CDocument* pDocument) { m_pDocument = pDocument; }

  // The nearest ancestor window whose object is a CFrameWnd; null when none.
  CFrameWnd* GetParentFrame() const;

  // A child window; a null class is the view class (registered on first
  // use, "KinraView": double clicks, arrow cursor, window colour).  lpParam
  // is the creation context (CCreateContext*) or null; its document is
  // bound before the window's first message.  A window that is destroyed
  // while it is being made leaves the object alive (FALSE): the caller
  // deletes it, as after any failed creation.
  BOOL Create(LPCSTR lpszClassName, LPCSTR lpszWindowName, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd,
              UINT nID, LPVOID lpParam = nullptr) override;

  // Draws the view into the context (the paint's).  The base draws nothing.
  virtual void OnDraw(HDC hDC);
  // The document is ready: the view is told its contents changed (OnUpdate).
  virtual void OnInitialUpdate();
  // The document changed: the base invalidates the whole view (erasing).
  virtual void OnUpdate(CView* pSender, LPARAM lHint, CObject* pHint);
  // The frame's active view changes.  The view being activated takes the
  // keyboard focus when its top-level window is the active window.
  virtual void OnActivateView(BOOL bActivate, CView* pActivateView, CView* pDeactiveView);
  // The view's frame is activated or deactivated (nState WA_ codes) while
  // this is its active view.  The base does nothing.
  virtual void OnActivateFrame(UINT nState, CFrameWnd* pFrameWnd);
  // The view's own map, then its document's OnCmdMsg.
  BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, void* pHandlerInfo) override;

  static constexpr const char* kViewClassName = "KinraView";

  // Printing.  OnPreparePrinting sets the pages and calls DoPreparePrinting
  // (the base does only that); FALSE stops the run.
  virtual BOOL OnPreparePrinting(CPrintInfo* pInfo);
  // Runs the print dialog (PD_RETURNDC) owned by the view's top-level
  // window on the application's printer (CWinApp::DoPrintDialog: the one
  // Print Setup or the last print chose); in a preview that printer, else
  // the default one, is taken without a dialog.
  // TRUE with the printer's context in pInfo->m_pPD->m_pd.hDC; FALSE on
  // Cancel.  With no printer set up a message says so and how to set one
  // up, and offers the file printer: printing to a file (asked Yes or No)
  // or a preview of its page (OK or Cancel).
  BOOL DoPreparePrinting(CPrintInfo* pInfo);
  // Once per run, after StartDoc (before the first page), and once at the
  // end (before EndDoc or AbortDoc).  The base does nothing.
  virtual void OnBeginPrinting(CDC* pDC, CPrintInfo* pInfo);
  virtual void OnEndPrinting(CDC* pDC, CPrintInfo* pInfo);
  // Before each page (and before the page starts): the view may set up the
  // context or clear m_bContinuePrinting to end the run.  With pages not
  // known (highest 0xFFFF) the base ends the run after page 1.
  virtual void OnPrepareDC(CDC* pDC, CPrintInfo* pInfo = nullptr);
  // Draws page pInfo->m_nCurPage within pInfo->m_rectDraw.  The base calls
  // OnDraw with the context's handle.
  virtual void OnPrint(CDC* pDC, CPrintInfo* pInfo);
  // The context being printed or previewed from OnPrepareDC to OnPrint
  // (null otherwise): what OnDraw asks about the printer
  // (GetPrintingDC()->m_hAttribDC) while it draws a page.
  CDC* GetPrintingDC() const { return m_pPrintingDC; }

  // File > Print...: the whole road above.  Print to file asks for the
  // output file (Cancel stops); the document's title names the job.  A
  // document that cannot be started or a page that fails is reported in a
  // message box.
  void OnFilePrint();
  // File > Print Preview: the first page as it will print, in a modal
  // window with Print (which sends ID_FILE_PRINT to the view once the
  // window is closed) and Close.  Without a printer, on the file printer's
  // page once the user agrees.
  void OnFilePrintPreview();

 protected:
  // The view of the paint: a paint context lent to OnDraw.
  afx_msg void OnPaint();
  // The document of the creation context (lpCreateParams), when there is one.
  afx_msg int OnCreate(LPCREATESTRUCTA lpCreateStruct);
  // WM_INITIALUPDATE: OnInitialUpdate.
  afx_msg LRESULT OnInitialUpdateMsg(WPARAM wParam, LPARAM lParam);
  // Before the maps see them (so derived handlers need not call the
  // base): a button press makes the view its frame's active view, and
  // WM_DESTROY makes the frame forget the view when it was the active one.
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  // Views live on the heap: the object goes with its window.
  void PostNcDestroy() override;

  CDocument* m_pDocument = nullptr;

  DECLARE_MESSAGE_MAP()

 private:
  bool m_bCreating = false;  // inside Create: PostNcDestroy keeps the object
  CDC* m_pPrintingDC = nullptr;
  // DoPreparePrinting's answer when the system has no printer.
  BOOL NoPrinter(HWND owner, CPrintInfo* pInfo);
  // A preview's context on the printer of the record's blocks.
  BOOL PreviewContext(CPrintInfo* pInfo);

  friend class CPrintPreviewDlg;
};

// Registers the framework's view class with the instance handle when the
// window system does not know it (after a reset too); FALSE when it fails.
BOOL AfxRegisterViewClass();
