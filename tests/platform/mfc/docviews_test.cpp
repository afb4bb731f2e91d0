// A document's views, its closing and its saving: the view list and the
// updates, the last view closing the document, the frames going with it,
// the save question and the name asked for when saving.
#include <gtest/gtest.h>

#include "platform/comdlg/commdlg.h"
#include "platform/mfc/cmdui.h"
#include "platform/mfc/olesrv.h"
#include "tests/platform/mfc/docfixture.h"

namespace {

// An application whose file dialog is scripted: it records what it was
// asked and answers with `answer` (empty: Cancel).
class PromptApp : public CWinApp {
 public:
  PromptApp() : CWinApp("DocTest") {}
  // fileName carries the offered name in and the chosen one out, so it is recorded before it is
  // overwritten. On Cancel it is left untouched.
  BOOL DoPromptFileName(CString& fileName, UINT nIDSTitle, DWORD lFlags, BOOL bOpenFileDialog,
                        CDocTemplate* pTemplate) override {
    ++asked;
    offered = (LPCSTR)fileName;
    titleId = nIDSTitle;
    flags = lFlags;
    open = bOpenFileDialog;
    templ = pTemplate;
    if (answer.empty()) return FALSE;
    fileName = answer.c_str();
    return TRUE;
  }
  int asked = 0;
  std::string offered, answer;
  UINT titleId = 0;
  DWORD flags = 0;
  BOOL open = -1;
  CDocTemplate* templ = nullptr;
};

class DocViewsTest : public DocTest {
 protected:
  void SetUp() override {
    DocTest::SetUp();
    // Whatever application app_ holds is destroyed before the next one is constructed. Passing the
    // new one straight to reset would have both alive for a moment. prompt_ is a second,
    // non-owning pointer to the same object, for access to the scripted fields.
    app_.reset();
    auto* app = new PromptApp;
    app_.reset(app);
    prompt_ = app;
  }
  // The tests end a frame through DestroyWindow or by closing its document, not with delete.
  // EXPECT is used because the ASSERT macros need a function that returns void.
  TFrame* Frame() {
    auto* f = new TFrame;
    RECT r{0, 0, 300, 200};
    EXPECT_TRUE(f->Create(nullptr, "F", WS_OVERLAPPEDWINDOW, r));
    return f;
  }
  TView* ViewIn(CFrameWnd* frame, CDocument* doc, UINT id = AFX_IDW_PANE_FIRST) {
    auto* v = new TView;
    RECT r{0, 0, 50, 50};
    CCreateContext context;
    context.m_pCurrentDoc = doc;
    EXPECT_TRUE(v->Create(nullptr, "", WS_CHILD | WS_VISIBLE, r, frame, id, &context));
    // This does no harm if Create has already registered the view from the context, since a view
    // that is in the list is not added again.
    doc->AddView(v);
    return v;
  }
  std::vector<CView*> Views(CDocument* doc) {
    std::vector<CView*> out;
    // GetNextView returns the view at p and moves p on; p becomes null after the last view, which
    // ends the loop.
    for (POSITION p = doc->GetFirstViewPosition(); p;) out.push_back(doc->GetNextView(p));
    return out;
  }
  PromptApp* prompt_ = nullptr;
};

TEST_F(DocViewsTest, ViewsKeepTheirOrderAndUpdatesSkipTheSender) {
  auto* doc = new TDoc;
  TFrame* frame = Frame();
  TView* v0 = ViewIn(frame, doc, AFX_IDW_PANE_FIRST);
  TView* v1 = ViewIn(frame, doc, AFX_IDW_PANE_FIRST + 1);
  TView* v2 = ViewIn(frame, doc, AFX_IDW_PANE_FIRST + 2);
  doc->AddView(v1);  // already there: not twice
  EXPECT_EQ(Views(doc), (std::vector<CView*>{v0, v1, v2}));

  Events().clear();
  // The sender is left out because it is taken to show the change already. The hint 7 reaches v0,
  // while v1 keeps its initial -1.
  doc->UpdateAllViews(v1, 7);
  EXPECT_EQ(Events(), (std::vector<std::string>{"update 0", "update 2"}));
  EXPECT_EQ(v0->lastHint, 7);
  EXPECT_EQ(v1->lastHint, -1);
  Events().clear();
  doc->UpdateAllViews(nullptr);
  EXPECT_EQ(Events(), (std::vector<std::string>{"update 0", "update 1", "update 2"}));

  // v1 leaves the document's list but remains a child window of the frame. That is why destroying
  // the frame later brings the view count to zero, v1 included.
  doc->RemoveView(v1);
  EXPECT_EQ(v1->GetDocument(), nullptr);
  EXPECT_EQ(Views(doc), (std::vector<CView*>{v0, v2}));
  EXPECT_EQ(TDoc::s_alive, 1);  // views remain: the document stays
  frame->DestroyWindow();
  EXPECT_EQ(TDoc::s_alive, 0);  // the last view went and took it along
  EXPECT_EQ(TView::s_alive, 0);
}

TEST_F(DocViewsTest, TheLastViewGoingClosesOnlyAnAutoDeleteDocument) {
  for (BOOL autoDelete : {TRUE, FALSE}) {
    SCOPED_TRACE(autoDelete);
    auto* doc = new TDoc;
    doc->m_bAutoDelete = autoDelete;
    TFrame* frame = Frame();
    ViewIn(frame, doc);
    frame->DestroyWindow();
    EXPECT_EQ(TDoc::s_alive, autoDelete ? 0 : 1);
    if (!autoDelete) {
      // The document has outlived its views with an empty list, and nothing else will free it, so
      // the test deletes it.
      EXPECT_EQ(doc->GetFirstViewPosition(), nullptr);
      delete doc;
    }
  }
}

TEST_F(DocViewsTest, ClosingDestroysEveryFrameOfItsViews) {
  auto* doc = new TDoc;
  TFrame* a = Frame();
  TFrame* b = Frame();
  ViewIn(a, doc, AFX_IDW_PANE_FIRST);
  ViewIn(a, doc, AFX_IDW_PANE_FIRST + 1);
  ViewIn(b, doc);
  // A frame of nothing of the document's stays.
  TFrame* other = Frame();
  EXPECT_EQ(TFrame::s_alive, 3);
  // Frame a holds two of the views and must still be destroyed once. The document deletes itself
  // in this call, so doc, a and b are dangling afterwards; of the three frames just the unrelated
  // one is left.
  doc->OnCloseDocument();
  EXPECT_EQ(TDoc::s_alive, 0);
  EXPECT_EQ(TView::s_alive, 0);
  EXPECT_EQ(TFrame::s_alive, 1);
  other->DestroyWindow();
}

TEST_F(DocViewsTest, CanCloseFrameAsksOnlyForTheLastFrame) {
  auto* doc = new TDoc;
  const std::string path = dir_.file("kept.tdc");
  doc->SetPathName(path.c_str());
  doc->number = 42;
  doc->SetModifiedFlag();
  TFrame* a = Frame();
  TFrame* b = Frame();
  ViewIn(a, doc);
  ViewIn(b, doc);
  EXPECT_TRUE(doc->CanCloseFrame(a));  // b still shows it
  EXPECT_TRUE(HeadlessMessageBoxes().empty());
  b->DestroyWindow();

  // The order of the rows matters. Cancel and No leave the document modified, so the next row is
  // asked again; Yes saves and clears the mark, so it has to come last.
  struct Case {
    int answer;
    BOOL closes;
    bool saved;
  } cases[] = {{IDCANCEL, FALSE, false}, {IDNO, TRUE, false}, {IDYES, TRUE, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    HeadlessClearMessageBoxes();
    // The answer is queued before the call because the box is answered without a user. Clearing
    // the list first makes the count of one belong to this row alone.
    HeadlessQueueMessageBoxAnswer(c.answer);
    EXPECT_EQ(doc->CanCloseFrame(a), c.closes);
    ASSERT_EQ(HeadlessMessageBoxes().size(), 1u);
    EXPECT_EQ(HeadlessMessageBoxes()[0].text, "Save changes to kept.tdc?");
    EXPECT_EQ(HeadlessMessageBoxes()[0].caption, "DocTest");
    // The saved file is the number as four bytes. Before Yes there is no file, which reads back as
    // zero bytes.
    EXPECT_EQ(testsupport::ReadFileBytes(path).size(), c.saved ? 4u : 0u);
  }
  EXPECT_FALSE(doc->IsModified());
  EXPECT_EQ(prompt_->asked, 0);  // it had a name
  HeadlessClearMessageBoxes();
  EXPECT_TRUE(doc->CanCloseFrame(a));  // saved: nothing to ask
  EXPECT_TRUE(HeadlessMessageBoxes().empty());
  a->DestroyWindow();
}

TEST_F(DocViewsTest, SavingAnUntitledDocumentOffersItsTitleWithTheExtension) {
  CSingleDocTemplate* t = MakeTemplate();
  app_->AddDocTemplate(t);
  CSingleDocTemplate* bare = MakeTemplate(kBareRes);
  app_->AddDocTemplate(bare);
  // The offered name is the title cut at the first character that ends it, here a space, '#' or
  // ';', plus the template's extension if it has one. "x;y%z" is cut at the ';', leaving "x", and
  // becomes "x.tdc".
  struct Case {
    const char* title;
    CDocTemplate* templ;
    const char* offered;
  } cases[] = {
      {"Doc", t, "Doc.tdc"},
      {"My doc", t, "My.tdc"},
      {"a#b", t, "a.tdc"},
      {"x;y%z", t, "x.tdc"},
      {"Plain", bare, "Plain"},  // no extension to add
      {"Plain", nullptr, "Plain"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    TDoc doc;
    // The document lives on the stack, so it must not delete itself when it closes.
    doc.m_bAutoDelete = FALSE;
    doc.m_pDocTemplate = c.templ;
    doc.SetTitle(c.title);
    prompt_->answer.clear();
    // The empty answer cancels the dialog, so DoSave fails and the row examines nothing but what
    // was offered.
    EXPECT_FALSE(doc.DoSave(nullptr));
    EXPECT_EQ(prompt_->offered, c.offered);
    EXPECT_EQ(prompt_->titleId, UINT(AFX_IDS_SAVEFILE));
    EXPECT_EQ(prompt_->open, FALSE);
    EXPECT_EQ(prompt_->templ, c.templ);
    // Masked, so that further flags may be set without failing the test.
    EXPECT_EQ(prompt_->flags & (OFN_HIDEREADONLY | OFN_PATHMUSTEXIST), DWORD(OFN_HIDEREADONLY | OFN_PATHMUSTEXIST));
    // The template was assigned by hand and never given this document, so the link is cut before
    // the document's destructor runs.
    doc.m_pDocTemplate = nullptr;
  }
}

TEST_F(DocViewsTest, SaveAsTakesTheNewNameAndSaveACopyDoesNot) {
  TDoc doc;
  doc.m_bAutoDelete = FALSE;
  const std::string first = dir_.file("first.tdc");
  const std::string copy = dir_.file("copy.tdc");
  doc.SetPathName(first.c_str());
  doc.number = 7;
  doc.SetModifiedFlag();

  prompt_->answer = copy;
  // The null path makes DoSave ask for a name although the document has one. The FALSE keeps the
  // old name after writing, and also selects the title for saving a copy.
  EXPECT_TRUE(doc.DoSave(nullptr, FALSE));
  EXPECT_EQ(prompt_->offered, first);  // a titled document offers its path
  EXPECT_EQ(prompt_->titleId, UINT(AFX_IDS_SAVEFILECOPY));
  EXPECT_EQ(testsupport::ReadFileBytes(copy).size(), 4u);
  EXPECT_STREQ(doc.GetPathName(), first.c_str());

  const std::string moved = dir_.file("moved.tdc");
  prompt_->answer = moved;
  doc.SetModifiedFlag();
  EXPECT_TRUE(doc.DoSave(nullptr));
  EXPECT_STREQ(doc.GetPathName(), moved.c_str());
  EXPECT_STREQ(doc.GetTitle(), "moved.tdc");
  EXPECT_FALSE(doc.IsModified());

  // A save that fails keeps the name and the mark.
  prompt_->answer = dir_.file("no/such/folder.tdc");
  // The mark is set again because the save before it cleared it; otherwise the check that a
  // failure keeps it would prove nothing.
  doc.SetModifiedFlag();
  EXPECT_FALSE(doc.DoSave(nullptr));
  EXPECT_STREQ(doc.GetPathName(), moved.c_str());
  EXPECT_TRUE(doc.IsModified());
}

TEST_F(DocViewsTest, TheDocumentsSaveCommands) {
  TDoc doc;
  doc.m_bAutoDelete = FALSE;
  const std::string path = dir_.file("cmd.tdc");

  // Both commands are handled (so enabled); neither has an update handler.
  for (UINT id : {UINT(ID_FILE_SAVE), UINT(ID_FILE_SAVE_AS)}) {
    // Given a handler record, OnCmdMsg tells whether a handler exists without running it. The
    // later calls pass nullptr there and do run the command.
    AFX_CMDHANDLERINFO info{nullptr};
    CCmdUI ui;
    ui.m_nID = id;
    EXPECT_TRUE(doc.OnCmdMsg(id, CN_COMMAND, &ui, &info)) << id;
    EXPECT_FALSE(doc.OnCmdMsg(id, int(CN_UPDATE_COMMAND_UI), &ui, nullptr)) << id;
  }
  EXPECT_EQ(prompt_->asked, 0);  // asking ran nothing
  // FALSE tells the caller that the document has no handler for these commands, so that they can
  // be offered elsewhere.
  EXPECT_FALSE(doc.OnCmdMsg(ID_FILE_NEW, CN_COMMAND, nullptr, nullptr));
  EXPECT_FALSE(doc.OnCmdMsg(ID_FILE_CLOSE, CN_COMMAND, nullptr, nullptr));

  // Save of an untitled document asks for a name; then saves under it.
  prompt_->answer = path;
  EXPECT_TRUE(doc.OnCmdMsg(ID_FILE_SAVE, CN_COMMAND, nullptr, nullptr));
  EXPECT_EQ(prompt_->asked, 1);
  EXPECT_STREQ(doc.GetPathName(), path.c_str());
  // The number changes without SetModifiedFlag, and Save writes it all the same.
  doc.number = 3;
  EXPECT_TRUE(doc.OnCmdMsg(ID_FILE_SAVE, CN_COMMAND, nullptr, nullptr));
  EXPECT_EQ(prompt_->asked, 1);
  EXPECT_EQ(testsupport::ReadFileBytes(path), std::string("\x03\0\0\0", 4));
  // Save As always asks.
  EXPECT_TRUE(doc.OnCmdMsg(ID_FILE_SAVE_AS, CN_COMMAND, nullptr, nullptr));
  EXPECT_EQ(prompt_->asked, 2);
}

TEST_F(DocViewsTest, AnOpenedOrSavedPathEntersTheRecentFiles) {
  // The list of recent files is set up before any path is given, with room for four. The newest
  // path comes first, so three.tdc stands before one.tdc.
  app_->LoadStdProfileSettings(4);
  TDoc doc;
  doc.m_bAutoDelete = FALSE;
  doc.SetPathName(dir_.file("one.tdc").c_str());
  doc.SetPathName(dir_.file("two.tdc").c_str(), FALSE);  // not this one
  prompt_->answer = dir_.file("three.tdc");
  EXPECT_TRUE(doc.DoSave(nullptr));
  ASSERT_EQ(app_->GetRecentFileCount(), 2);
  EXPECT_STREQ(app_->GetRecentFile(0), dir_.file("three.tdc").c_str());
  EXPECT_STREQ(app_->GetRecentFile(1), dir_.file("one.tdc").c_str());
}

// A server document that counts its closings.
class CountedServerDoc : public COleServerDoc {
 public:
  ~CountedServerDoc() override { ++deleted; }
  // The call is counted before it is passed on, because the base version deletes this object
  // before it returns.
  void OnCloseDocument() override {
    ++closings;
    COleServerDoc::OnCloseDocument();
  }
  // Static, since the counts are read after the document is gone.
  static int closings, deleted;
};
int CountedServerDoc::closings = 0;
int CountedServerDoc::deleted = 0;

TEST_F(DocViewsTest, AServerDocumentClosesOnceWithItsFrames) {
  CountedServerDoc::closings = CountedServerDoc::deleted = 0;
  auto* doc = new CountedServerDoc;
  TFrame* frame = Frame();
  ViewIn(frame, doc, AFX_IDW_PANE_FIRST);
  ViewIn(frame, doc, AFX_IDW_PANE_FIRST + 1);
  // Closing destroys the frame, which destroys both views. The last view going normally closes an
  // auto-delete document, and here that would re-enter the closing already under way and delete
  // the document twice.
  doc->OnCloseDocument();
  // The views going with the frame did not start a second closing.
  EXPECT_EQ(CountedServerDoc::closings, 1);
  EXPECT_EQ(CountedServerDoc::deleted, 1);
  EXPECT_EQ(TFrame::s_alive, 0);
  EXPECT_EQ(TView::s_alive, 0);
}

}  // namespace
