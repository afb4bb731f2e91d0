// Document templates: the type's texts, matching files, and the
// single-document template making, reusing and giving up its document and
// frame.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/platform/mfc/docfixture.h"

namespace {

bool Saw(const std::string& event) {
  return std::find(Events().begin(), Events().end(), event) != Events().end();
}

using TemplateTest = DocTest;

TEST_F(TemplateTest, DocStringsAreTheFieldsOfTheTemplatesText) {
  struct Case {
    UINT id;
    CDocTemplate::DocStringIndex index;
    BOOL found;
    const char* text;
  } cases[] = {
      {kDocRes, CDocTemplate::windowTitle, TRUE, "Doc Window"},
      {kDocRes, CDocTemplate::docName, TRUE, "Doc"},
      {kDocRes, CDocTemplate::fileNewName, TRUE, "Doc File"},
      {kDocRes, CDocTemplate::filterName, TRUE, "Doc Files (*.tdc)"},
      {kDocRes, CDocTemplate::filterExt, TRUE, ".tdc"},
      {kDocRes, CDocTemplate::regFileTypeId, TRUE, "Kinra.TestDoc"},
      {kDocRes, CDocTemplate::regFileTypeName, TRUE, "Kinra Test Document"},
      {kBareRes, CDocTemplate::windowTitle, FALSE, ""},
      {kBareRes, CDocTemplate::filterExt, FALSE, ""},
  };
  for (const Case& c : cases) {
    std::unique_ptr<CSingleDocTemplate> t(MakeTemplate(c.id));
    CString s("stale");
    EXPECT_EQ(t->GetDocString(s, c.index), c.found) << c.id << " " << c.index;
    EXPECT_STREQ(s, c.text) << c.id << " " << c.index;
  }
  // Short and empty fields: a field that is empty or missing is not found.
  std::unique_ptr<CSingleDocTemplate> t(MakeTemplate(kBareRes));
  t->m_strDocStrings = "Title\n\nNew";
  CString s;
  EXPECT_TRUE(t->GetDocString(s, CDocTemplate::windowTitle));
  EXPECT_FALSE(t->GetDocString(s, CDocTemplate::docName));
  EXPECT_TRUE(t->GetDocString(s, CDocTemplate::fileNewName));
  EXPECT_STREQ(s, "New");
  EXPECT_FALSE(t->GetDocString(s, CDocTemplate::filterName));
}

TEST_F(TemplateTest, AddingTheTemplateReadsItsTextsAgain) {
  // Made while the resources were not the texts' module yet.
  AfxSetResourceHandle(nullptr);
  CSingleDocTemplate* t = MakeTemplate();
  CString s;
  EXPECT_FALSE(t->GetDocString(s, CDocTemplate::docName));
  AfxSetResourceHandle(texts_->module());
  app_->AddDocTemplate(t);  // the application owns it from here
  EXPECT_TRUE(t->GetDocString(s, CDocTemplate::docName));
  EXPECT_STREQ(s, "Doc");
  POSITION pos = app_->GetFirstDocTemplatePosition();
  EXPECT_EQ(app_->GetNextDocTemplate(pos), t);
  EXPECT_EQ(pos, nullptr);
}

TEST_F(TemplateTest, MatchingByExtensionAndByOpenDocument) {
  CSingleDocTemplate* t = MakeTemplate();
  app_->AddDocTemplate(t);
  const std::string path = WriteDoc("a.tdc", 3);
  struct Case {
    std::string path;
    CDocTemplate::Confidence before;  // with no document open
    CDocTemplate::Confidence after;   // with a.tdc open
  } cases[] = {
      {path, CDocTemplate::yesAttemptNative, CDocTemplate::yesAlreadyOpen},
      {dir_.file("A.TDC"), CDocTemplate::yesAttemptNative, CDocTemplate::yesAlreadyOpen},
      {dir_.file("b.TDC"), CDocTemplate::yesAttemptNative, CDocTemplate::yesAttemptNative},
      {dir_.file("c.oth"), CDocTemplate::yesAttemptForeign, CDocTemplate::yesAttemptForeign},
      {dir_.file("tdc"), CDocTemplate::yesAttemptForeign, CDocTemplate::yesAttemptForeign},
  };
  for (const Case& c : cases) {
    CDocument* match = reinterpret_cast<CDocument*>(1);
    EXPECT_EQ(t->MatchDocType(c.path.c_str(), match), c.before) << c.path;
    EXPECT_EQ(match, nullptr);
  }
  CDocument* doc = t->OpenDocumentFile(path.c_str());
  ASSERT_NE(doc, nullptr);
  for (const Case& c : cases) {
    CDocument* match = nullptr;
    EXPECT_EQ(t->MatchDocType(c.path.c_str(), match), c.after) << c.path;
    EXPECT_EQ(match, c.after == CDocTemplate::yesAlreadyOpen ? doc : nullptr) << c.path;
  }
}

TEST_F(TemplateTest, ANewDocumentGetsAFrameAViewAndTheTemplatesName) {
  CSingleDocTemplate* t = MakeTemplate();
  app_->AddDocTemplate(t);
  CDocument* doc = t->OpenDocumentFile(nullptr);
  ASSERT_NE(doc, nullptr);
  EXPECT_TRUE(doc->IsKindOf(RUNTIME_CLASS(TDoc)));
  EXPECT_EQ(doc->GetDocTemplate(), t);
  EXPECT_STREQ(doc->GetTitle(), "Doc");
  EXPECT_STREQ(doc->GetPathName(), "");
  POSITION pos = t->GetFirstDocPosition();
  EXPECT_EQ(t->GetNextDoc(pos), doc);
  EXPECT_EQ(pos, nullptr);
  // The frame: LoadFrame of the template's id, made the main window; its
  // view shows the document.
  ASSERT_NE(app_->m_pMainWnd, nullptr);
  auto* frame = static_cast<TFrame*>(app_->m_pMainWnd);
  EXPECT_EQ(frame->loadedId, kDocRes);
  POSITION v = doc->GetFirstViewPosition();
  CView* view = doc->GetNextView(v);
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->GetDocument(), doc);
  EXPECT_EQ(view->GetParentFrame(), frame);
  ASSERT_GE(Events().size(), 2u);
  EXPECT_EQ(Events()[0], "load frame 22016");
  EXPECT_EQ(Events()[1], "new");
}

TEST_F(TemplateTest, TheOneDocumentIsReusedAfterItsSaveQuestion) {
  CSingleDocTemplate* t = MakeTemplate();
  app_->AddDocTemplate(t);
  auto* doc = static_cast<TDoc*>(t->OpenDocumentFile(nullptr));
  ASSERT_NE(doc, nullptr);
  CWnd* frame = app_->m_pMainWnd;
  const std::string path = WriteDoc("five.tdc", 5);

  // Modified: Cancel keeps everything as it was.
  doc->number = 9;
  doc->SetModifiedFlag();
  HeadlessQueueMessageBoxAnswer(IDCANCEL);
  EXPECT_EQ(t->OpenDocumentFile(path.c_str()), nullptr);
  ASSERT_EQ(HeadlessMessageBoxes().size(), 1u);
  EXPECT_EQ(HeadlessMessageBoxes()[0].text, "Save changes to Doc?");
  EXPECT_EQ(HeadlessMessageBoxes()[0].type & 0xF, UINT(MB_YESNOCANCEL));
  EXPECT_EQ(doc->number, 9);
  EXPECT_TRUE(doc->IsModified());

  // No: the same document object and frame read the file.
  HeadlessQueueMessageBoxAnswer(IDNO);
  EXPECT_EQ(t->OpenDocumentFile(path.c_str()), doc);
  EXPECT_EQ(doc->number, 5);
  EXPECT_FALSE(doc->IsModified());
  EXPECT_STREQ(doc->GetPathName(), path.c_str());
  EXPECT_STREQ(doc->GetTitle(), "five.tdc");
  EXPECT_EQ(app_->m_pMainWnd, frame);
  EXPECT_EQ(TDoc::s_alive, 1);
  EXPECT_EQ(TFrame::s_alive, 1);
  EXPECT_EQ(TView::s_made, 1);

  // Not modified: no question; a new document empties it again.
  HeadlessClearMessageBoxes();
  EXPECT_EQ(t->OpenDocumentFile(nullptr), doc);
  EXPECT_TRUE(HeadlessMessageBoxes().empty());
  EXPECT_EQ(doc->number, 0);
  EXPECT_STREQ(doc->GetPathName(), "");
  EXPECT_STREQ(doc->GetTitle(), "Doc");
}

TEST_F(TemplateTest, AFailedOpenOfTheReusedDocumentLeavesItUntitled) {
  CSingleDocTemplate* t = MakeTemplate();
  app_->AddDocTemplate(t);
  const std::string good = WriteDoc("good.tdc", 5);
  const std::string bad = dir_.file("bad.tdc");
  testsupport::WriteFileBytes(bad, "x");  // too short for the number
  auto* doc = static_cast<TDoc*>(t->OpenDocumentFile(good.c_str()));
  ASSERT_NE(doc, nullptr);
  EXPECT_EQ(t->OpenDocumentFile(bad.c_str()), nullptr);
  // Its contents went with the failed read: it must not claim good.tdc any
  // more, or a Save would write the empty document over it.
  EXPECT_EQ(TDoc::s_alive, 1);
  EXPECT_STREQ(doc->GetPathName(), "");
  EXPECT_STREQ(doc->GetTitle(), "Doc");
  EXPECT_FALSE(doc->IsModified());
  EXPECT_EQ(testsupport::ReadFileBytes(good).size(), 4u);
}

// An open that fails before it reads (no such file) leaves the reused
// document as it was: its contents, its name and its modified mark.
TEST_F(TemplateTest, AnOpenThatReadsNothingKeepsTheReusedDocument) {
  CSingleDocTemplate* t = MakeTemplate();
  app_->AddDocTemplate(t);
  const std::string good = WriteDoc("good.tdc", 5);
  auto* doc = static_cast<TDoc*>(t->OpenDocumentFile(good.c_str()));
  ASSERT_NE(doc, nullptr);
  EXPECT_EQ(t->OpenDocumentFile(dir_.file("none.tdc").c_str()), nullptr);
  EXPECT_EQ(doc->number, 5);
  EXPECT_STREQ(doc->GetPathName(), good.c_str());
  EXPECT_STREQ(doc->GetTitle(), "good.tdc");
  EXPECT_FALSE(doc->IsModified());
}

TEST_F(TemplateTest, ANewDocumentThatFailsTakesItsFrameAlong) {
  struct Case {
    const char* what;
    bool failLoad;
    bool badFile;
    bool failNew;
  } cases[] = {
      {"LoadFrame fails", true, false, false},
      {"the file does not read", false, true, false},
      {"OnNewDocument fails", false, false, true},
  };
  const std::string bad = dir_.file("bad.tdc");
  testsupport::WriteFileBytes(bad, "x");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CSingleDocTemplate* t = MakeTemplate();
    TFrame::s_failLoad = c.failLoad;
    CDocument* got;
    if (c.failNew) {
      // The document of the next creation fails its OnNewDocument.
      struct Failing : TDoc {
        BOOL OnNewDocument() override { return FALSE; }
      };
      static CRuntimeClass failing = *RUNTIME_CLASS(TDoc);
      failing.m_pfnCreateObject = []() -> CObject* { return new Failing; };
      t->m_pDocClass = &failing;
      got = t->OpenDocumentFile(nullptr);
    } else {
      got = t->OpenDocumentFile(c.badFile ? bad.c_str() : nullptr);
    }
    EXPECT_EQ(got, nullptr);
    EXPECT_EQ(TDoc::s_alive, 0);
    EXPECT_EQ(TFrame::s_alive, 0);
    EXPECT_EQ(TView::s_alive, 0);
    EXPECT_EQ(t->GetFirstDocPosition(), nullptr);
    EXPECT_EQ(app_->m_pMainWnd, nullptr);
    delete t;
    TFrame::s_failLoad = false;
  }
}

TEST_F(TemplateTest, ClosingAllDocumentsTakesTheFramesAlong) {
  CSingleDocTemplate* t = MakeTemplate();
  app_->AddDocTemplate(t);
  ASSERT_NE(t->OpenDocumentFile(nullptr), nullptr);
  EXPECT_EQ(TFrame::s_alive, 1);
  app_->CloseAllDocuments(FALSE);
  EXPECT_EQ(TDoc::s_alive, 0);
  EXPECT_EQ(TFrame::s_alive, 0);
  EXPECT_EQ(TView::s_alive, 0);
  EXPECT_EQ(app_->m_pMainWnd, nullptr);
  EXPECT_EQ(t->GetFirstDocPosition(), nullptr);
  // The template makes a new one afterwards.
  EXPECT_NE(t->OpenDocumentFile(nullptr), nullptr);
  EXPECT_TRUE(Saw("doc deleted"));
}

TEST_F(TemplateTest, ADocumentThatStaysAfterClosingStaysTheTemplates) {
  CSingleDocTemplate* t = MakeTemplate();
  app_->AddDocTemplate(t);
  CDocument* doc = t->OpenDocumentFile(nullptr);
  ASSERT_NE(doc, nullptr);
  doc->m_bAutoDelete = FALSE;
  app_->CloseAllDocuments(FALSE);
  EXPECT_EQ(TFrame::s_alive, 0);  // its frame went
  EXPECT_EQ(TDoc::s_alive, 1);
  POSITION pos = t->GetFirstDocPosition();
  EXPECT_EQ(t->GetNextDoc(pos), doc);
  EXPECT_EQ(doc->GetDocTemplate(), t);
  delete doc;  // leaves the template
  EXPECT_EQ(t->GetFirstDocPosition(), nullptr);
}

TEST_F(TemplateTest, SaveAllModifiedStopsAtTheFirstCancel) {
  CSingleDocTemplate* a = MakeTemplate(kDocRes);
  CSingleDocTemplate* b = MakeTemplate(kOtherRes, RUNTIME_CLASS(TOtherDoc));
  app_->AddDocTemplate(a);
  app_->AddDocTemplate(b);
  CDocument* da = a->OpenDocumentFile(nullptr);
  CDocument* db = b->OpenDocumentFile(nullptr);
  ASSERT_TRUE(da && db);
  EXPECT_TRUE(app_->SaveAllModified());  // nothing modified: nothing asked
  EXPECT_TRUE(HeadlessMessageBoxes().empty());
  da->SetModifiedFlag();
  db->SetModifiedFlag();
  HeadlessQueueMessageBoxAnswer(IDCANCEL);
  EXPECT_FALSE(app_->SaveAllModified());
  EXPECT_EQ(HeadlessMessageBoxes().size(), 1u);  // the second was not asked
  HeadlessQueueMessageBoxAnswer(IDNO);
  HeadlessQueueMessageBoxAnswer(IDNO);
  EXPECT_TRUE(app_->SaveAllModified());
  ASSERT_EQ(HeadlessMessageBoxes().size(), 3u);
  EXPECT_EQ(HeadlessMessageBoxes()[2].text, "Save changes to Other?");
  EXPECT_EQ(app_->GetOpenDocumentCount(), 2);
}

}  // namespace

// --- With the framework's own frame -------------------------------------------------

// A frame that is the framework's own in everything.
class PlainFrame : public CFrameWnd {
  DECLARE_DYNCREATE(PlainFrame)
};
IMPLEMENT_DYNCREATE(PlainFrame, CFrameWnd)

namespace {

std::string TitleOf(CWnd* w) {
  char text[256] = "";
  GetWindowTextA(w->GetSafeHwnd(), text, sizeof text);
  return text;
}

TEST_F(TemplateTest, TheFrameworksFrameShowsTheDocumentAndClosesWithIt) {
  auto* t = new CSingleDocTemplate(kDocRes, RUNTIME_CLASS(TDoc), RUNTIME_CLASS(PlainFrame), RUNTIME_CLASS(TView));
  app_->AddDocTemplate(t);
  auto* doc = static_cast<TDoc*>(t->OpenDocumentFile(nullptr));
  ASSERT_NE(doc, nullptr);
  CWnd* frame = app_->m_pMainWnd;
  ASSERT_NE(frame, nullptr);
  EXPECT_TRUE(frame->IsKindOf(RUNTIME_CLASS(PlainFrame)));
  EXPECT_TRUE(IsWindowVisible(frame->GetSafeHwnd()));
  EXPECT_EQ(TitleOf(frame), "Doc - Doc Window");
  EXPECT_TRUE(Saw("update 0"));  // the view's initial update
  POSITION pos = doc->GetFirstViewPosition();
  CView* view = doc->GetNextView(pos);
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->GetParentFrame(), frame);
  EXPECT_EQ(static_cast<CFrameWnd*>(frame)->GetActiveDocument(), doc);

  // Opening a file into it renames the frame.
  const std::string path = WriteDoc("shown.tdc", 2);
  EXPECT_EQ(t->OpenDocumentFile(path.c_str()), doc);
  EXPECT_EQ(TitleOf(frame), "shown.tdc - Doc Window");

  // Closing the frame asks about the changes; Cancel keeps both.
  doc->SetModifiedFlag();
  HWND hwnd = frame->GetSafeHwnd();
  HeadlessQueueMessageBoxAnswer(IDCANCEL);
  SendMessageA(hwnd, WM_CLOSE, 0, 0);
  EXPECT_TRUE(IsWindow(hwnd));
  EXPECT_EQ(TDoc::s_alive, 1);
  HeadlessQueueMessageBoxAnswer(IDNO);
  SendMessageA(hwnd, WM_CLOSE, 0, 0);
  EXPECT_FALSE(IsWindow(hwnd));
  EXPECT_EQ(TDoc::s_alive, 0);
  EXPECT_EQ(TView::s_alive, 0);
  EXPECT_EQ(app_->m_pMainWnd, nullptr);
  EXPECT_EQ(t->GetFirstDocPosition(), nullptr);
  EXPECT_EQ(HeadlessMessageBoxes().size(), 2u);
  // The main window going ends the message loop.
  MSG msg;
  EXPECT_TRUE(PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
}

// A program in one piece: AfxWinMain, a template, File New on start, and the
// main frame closed from the idle step ends the loop with 0.
class WholeApp : public CWinApp {
 public:
  WholeApp() : CWinApp("Whole") {}
  BOOL InitInstance() override {
    AddDocTemplate(new CSingleDocTemplate(kDocRes, RUNTIME_CLASS(TDoc), RUNTIME_CLASS(PlainFrame),
                                          RUNTIME_CLASS(TView)));
    CCommandLineInfo info;
    ParseCommandLine(info);
    return ProcessShellCommand(info);
  }
  BOOL OnIdle(LONG lCount) override {
    const BOOL more = CWinApp::OnIdle(lCount);
    if (lCount == 1 && m_pMainWnd) {
      title = TitleOf(m_pMainWnd);
      PostMessageA(m_pMainWnd->GetSafeHwnd(), WM_CLOSE, 0, 0);
    }
    ++idles;
    if (idles > 100) PostQuitMessage(99);  // never hangs
    return more;
  }
  std::string title;
  int idles = 0;
};

TEST_F(TemplateTest, AProgramRunsFromStartToItsLastFrame) {
  app_.reset();
  const std::string path = WriteDoc("start.tdc", 4);
  WholeApp app;
  std::string arg = path;
  char* argv[] = {const_cast<char*>("whole"), arg.data()};
  EXPECT_EQ(AfxWinMain(&app, 2, argv), 0);
  EXPECT_EQ(app.title, "start.tdc - Doc Window");
  EXPECT_EQ(TDoc::s_alive, 0);
  EXPECT_EQ(TView::s_alive, 0);
  EXPECT_EQ(app.m_pMainWnd, nullptr);
  EXPECT_TRUE(Saw("open " + path));
  app_ = std::make_unique<CWinApp>("DocTest");  // for the fixture's tear-down
}

}  // namespace
