/*
 * Implements a document, view and frame that leave traces of what the document/view framework does
 * to them, and the fixture that tests them. Overridden methods append short texts to one shared
 * list in call order, while static counters follow constructions and destructions. A frame's
 * LoadFrame builds its own window, then creates the view class named in the context and adds that
 * view to the context's document. SetUp must run before each test because the list and counters
 * are static and outlive a test.
 */
#include "tests/platform/mfc/docfixture.h"

#include "platform/mfc/archive.h"
#include "platform/mfc/file.h"
#include "platform/mfc/module.h"

std::vector<std::string>& Events() {
  static std::vector<std::string> events;
  return events;
}

// --- TDoc ---------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(TDoc, CDocument)
IMPLEMENT_DYNCREATE(TOtherDoc, TDoc)

int TDoc::s_alive = 0;
TDoc* TDoc::s_last = nullptr;

TDoc::TDoc() {
  ++s_alive;
  s_last = this;
}

TDoc::~TDoc() {
  --s_alive;
  // Destroying an older document leaves the pointer to a newer one alone.
  if (s_last == this) s_last = nullptr;
  Events().push_back("doc deleted");
}

void TDoc::Serialize(CArchive& ar) {
  if (ar.IsStoring())
    ar << number;
  else
    ar >> number;
}

BOOL TDoc::OnNewDocument() {
  // Logged before the failure switch, so a refused call still shows up in the list.
  Events().push_back("new");
  if (failNew) return FALSE;
  return CDocument::OnNewDocument();
}

BOOL TDoc::OnOpenDocument(LPCSTR lpszPathName) {
  Events().push_back(std::string("open ") + lpszPathName);
  return CDocument::OnOpenDocument(lpszPathName);
}

BOOL TDoc::OnSaveDocument(LPCSTR lpszPathName) {
  Events().push_back(std::string("save ") + lpszPathName);
  return CDocument::OnSaveDocument(lpszPathName);
}

void TDoc::DeleteContents() { number = 0; }

// --- TView --------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(TView, CView)

int TView::s_alive = 0;
int TView::s_made = 0;

// The index takes the count before it is raised, so the first view after a reset is 0 and logs
// "update 0".
TView::TView() : index(s_made++) { ++s_alive; }

TView::~TView() {
  --s_alive;
  // Views leave their document as they go.
  if (CDocument* doc = GetDocument()) doc->RemoveView(this);
}

void TView::OnUpdate(CView* pSender, LPARAM lHint, CObject*) {
  lastHint = lHint;
  Events().push_back("update " + std::to_string(index));
}

// --- TFrame -------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(TFrame, CFrameWnd)

int TFrame::s_alive = 0;
bool TFrame::s_failLoad = false;

TFrame::TFrame() { ++s_alive; }
TFrame::~TFrame() { --s_alive; }

BOOL TFrame::LoadFrame(UINT nIDResource, DWORD, CWnd* pParentWnd, CCreateContext* pContext) {
  loadedId = nIDResource;
  Events().push_back("load frame " + std::to_string(nIDResource));
  if (s_failLoad) return FALSE;
  RECT r{10, 10, 310, 210};
  if (!Create(nullptr, "Frame", WS_OVERLAPPEDWINDOW, r, pParentWnd)) return FALSE;
  if (pContext && pContext->m_pNewViewClass) {
    auto* view = static_cast<CView*>(pContext->m_pNewViewClass->CreateObject());
    RECT v{0, 0, 100, 100};
    if (!view->Create(nullptr, "", WS_CHILD | WS_VISIBLE, v, this, AFX_IDW_PANE_FIRST, pContext)) {
      delete view;
      return TRUE;
    }
    if (pContext->m_pCurrentDoc) pContext->m_pCurrentDoc->AddView(view);
  }
  return TRUE;
}

void TFrame::ActivateFrame(int) { Events().push_back("activate " + std::to_string(loadedId)); }

void TFrame::PostNcDestroy() {
  if (CWinApp* app = AfxGetApp())
    if (app->m_pMainWnd == this) app->m_pMainWnd = nullptr;
  // The frame frees itself once its window is gone, so it must come from new, and nothing may
  // touch it after this line.
  delete this;
}

// --- The fixture --------------------------------------------------------------------

namespace {
std::vector<uint8_t> Bytes(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }
}  // namespace

void DocTest::SetUp() {
  UserTest::SetUp();
  setenv("KINRA3D_CONFIG", dir_.file("config").c_str(), 1);
  texts_ = std::make_unique<testsupport::BuiltLibrary>(std::vector<resfile::Item>{
      {6, kDocRes, 0, Bytes("Doc Window\nDoc\nDoc File\nDoc Files (*.tdc)\n.tdc\nKinra.TestDoc\nKinra Test Document")},
      {6, kOtherRes, 0, Bytes("Other Window\nOther\nOther File\nOther Files (*.oth)\n.oth\nKinra.Other\nKinra Other")},
  });
  AfxSetResourceHandle(texts_->module());
  HeadlessClearMessageBoxes();
  Events().clear();
  TDoc::s_alive = 0;
  TView::s_alive = 0;
  // Restarts view numbering at 0, which tests comparing "update 0" depend on.
  TView::s_made = 0;
  TFrame::s_alive = 0;
  TFrame::s_failLoad = false;
  app_ = std::make_unique<CWinApp>("DocTest");
}

void DocTest::TearDown() {
  // Needs a live app_, so a test that resets it must put another back before ending. Frames closed
  // here look up the application in PostNcDestroy, hence the reset comes afterwards.
  app_->CloseAllDocuments(TRUE);
  app_.reset();
  AfxDeleteTempWindowMap();
  AfxSetResourceHandle(nullptr);
  texts_.reset();
  unsetenv("KINRA3D_CONFIG");
  HeadlessClearMessageBoxes();
  UserTest::TearDown();
}

// The caller owns the result until AddDocTemplate hands it to the application; otherwise it must
// delete it.
CSingleDocTemplate* DocTest::MakeTemplate(UINT id, const CRuntimeClass* doc) {
  return new CSingleDocTemplate(id, doc, RUNTIME_CLASS(TFrame), RUNTIME_CLASS(TView));
}

std::string DocTest::WriteDoc(const std::string& name, LONG number) {
  // The archive's form of one LONG: four bytes, least significant first.
  std::string bytes;
  // The unsigned cast makes shifting a negative number well defined: 5 gives 05 00 00 00, and -2
  // gives FE FF FF FF.
  for (int i = 0; i < 4; ++i) bytes += char((uint32_t(number) >> (8 * i)) & 0xFF);
  const std::string path = dir_.file(name);
  testsupport::WriteFileBytes(path, bytes);
  return path;
}
