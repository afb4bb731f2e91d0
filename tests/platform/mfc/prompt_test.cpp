// The application's file dialog and File Open, driven through the real
// file dialog by scripted input: the title, the filters of the templates,
// the default extension, Cancel.
#include <gtest/gtest.h>

#include "platform/mfc/app.h"
#include "platform/mfc/doctempl.h"
#include "platform/mfc/module.h"
#include "tests/platform/comdlg/cdfixture.h"
#include "tests/platform/mfc/docfixture.h"
#include "tests/support/builtlib.h"

namespace {

// The string's own length sets the size, so the resource text carries no terminating zero.
std::vector<uint8_t> Bytes(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

// Each test runs a real application object with two templates over a small text library. The
// dialog is gone by the time a test checks it, so Look copies its title and types into members
// while a step still has it open.
class PromptTest : public ComDlgTest {
 protected:
  void SetUp() override {
    ComDlgTest::SetUp();
    // Each template text is one string split by newlines: for kDocRes the fourth part, "Doc Files
    // (*.tdc)", is what the type list shows, and the fifth, ".tdc", is the extension.
    texts_ = std::make_unique<testsupport::BuiltLibrary>(std::vector<resfile::Item>{
        {6, kDocRes, 0, Bytes("Doc Window\nDoc\nDoc File\nDoc Files (*.tdc)\n.tdc\nKinra.TestDoc\nKinra Test Doc")},
        {6, kOtherRes, 0, Bytes("Other\nOther\nOther\nOther Files (*.oth)\noth\nKinra.Other\nKinra Other")},
        {6, 0x5603, 0, Bytes("Pick one")},
    });
    AfxSetResourceHandle(texts_->module());
    app_ = std::make_unique<CWinApp>("PromptTest");
    // The fixture holds plain pointers and never deletes the templates; AddDocTemplate leaves them
    // to the application.
    docs_ = new CSingleDocTemplate(kDocRes, RUNTIME_CLASS(TDoc), RUNTIME_CLASS(TFrame), RUNTIME_CLASS(TView));
    others_ = new CSingleDocTemplate(kOtherRes, RUNTIME_CLASS(TDoc), RUNTIME_CLASS(TFrame), RUNTIME_CLASS(TView));
    app_->AddDocTemplate(docs_);
    app_->AddDocTemplate(others_);
  }
  void TearDown() override {
    // Undoes SetUp backwards: documents close while their application still exists, and the
    // resource handle is cleared before the library behind it goes.
    app_->CloseAllDocuments(TRUE);
    app_.reset();
    AfxSetResourceHandle(nullptr);
    texts_.reset();
    ComDlgTest::TearDown();
  }
  // The dialog's title and its list of file types, read in a step.
  void Look(HWND dialog) {
    char text[256];
    GetWindowTextA(dialog, text, sizeof text);
    title_ = text;
    types_.clear();
    HWND types = GetDlgItem(dialog, cmb1);
    const int n = int(SendMessageA(types, CB_GETCOUNT, 0, 0));
    for (int i = 0; i < n; ++i) {
      // CB_GETLBTEXT takes no buffer size, so a type's name must fit in 256 bytes with its zero.
      SendMessageA(types, CB_GETLBTEXT, WPARAM(i), LPARAM(text));
      types_.emplace_back(text);
    }
  }

  std::unique_ptr<testsupport::BuiltLibrary> texts_;
  std::unique_ptr<CWinApp> app_;
  CSingleDocTemplate* docs_ = nullptr;
  CSingleDocTemplate* others_ = nullptr;
  std::string title_;
  std::vector<std::string> types_;
};

TEST_F(PromptTest, ASaveForOneTemplateHasItsFilterAndExtension) {
  CString name("offered");
  // The first step only reads and leaves the dialog open for the second, where the newline serves
  // as Enter.
  Steps({[&](HWND d) { Look(d); }, [&](HWND) { Type(dir_.file("note") + "\n"); }});
  EXPECT_TRUE(app_->DoPromptFileName(name, AFX_IDS_SAVEFILE, OFN_PATHMUSTEXIST, FALSE, docs_));
  EXPECT_STREQ(name, dir_.file("note.tdc").c_str());  // the template's extension added
  EXPECT_EQ(title_, "Save As");
  EXPECT_EQ(types_, (std::vector<std::string>{"Doc Files (*.tdc)", "All Files (*.*)"}));
}

TEST_F(PromptTest, AnOpenForAllTemplatesListsEachAndCancelKeepsTheName) {
  CString name("kept");
  Steps({[&](HWND d) {
    Look(d);
    // Posted, not sent, so the step returns before the dialog handles Cancel.
    PostMessageA(d, WM_COMMAND, IDCANCEL, 0);
  }});
  EXPECT_FALSE(app_->DoPromptFileName(name, 0x5603, OFN_FILEMUSTEXIST, TRUE, nullptr));
  EXPECT_STREQ(name, "kept");
  EXPECT_EQ(title_, "Pick one");
  EXPECT_EQ(types_, (std::vector<std::string>{"Doc Files (*.tdc)", "Other Files (*.oth)", "All Files (*.*)"}));
}

TEST_F(PromptTest, FileOpenOpensTheChosenFile) {
  // The explicit length keeps the three zero bytes; the four bytes read low byte first give 0x0b,
  // the 11 expected below.
  testsupport::WriteFileBytes(dir_.file("pick.tdc"), std::string("\x0b\0\0\0", 4));
  Steps({[&](HWND d) {
    Look(d);
    Type(dir_.file("pick.tdc") + "\n");
  }});
  app_->OnFileOpen();
  EXPECT_EQ(title_, "Open");
  ASSERT_NE(TDoc::s_last, nullptr);
  EXPECT_EQ(TDoc::s_last->number, 11);
  EXPECT_STREQ(TDoc::s_last->GetPathName(), dir_.file("pick.tdc").c_str());
  // Cancelled: nothing more is opened.
  Steps({[&](HWND d) { PostMessageA(d, WM_COMMAND, IDCANCEL, 0); }});
  TDoc* before = TDoc::s_last;
  app_->OnFileOpen();
  EXPECT_EQ(TDoc::s_last, before);
  EXPECT_EQ(app_->GetOpenDocumentCount(), 1);
}

}  // namespace
