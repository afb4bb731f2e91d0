// Opening by name and the program's file dialog, on templates that record
// what they are asked: the quote rule of the command line, the best
// template, an open document activated instead of read, message 61697, and
// the filters and [SaveAs] "DefDir" of the file dialog.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "appfixture.h"
#include "platform/comdlg/commdlg.h"
#include "platform/mfc/doctempl.h"
#include "platform/mfc/document.h"
#include "platform/mfc/frame.h"
#include "platform/mfc/view.h"
#include "suite/runtime/reslib.h"
#include "tests/support/testsupport.h"

namespace apptest {
namespace {

// Each test builds its own app object without starting it, adds templates or a fake dialog, and
// calls OpenDocumentFile or DoPromptFileName directly. Outcomes are then read from what the
// template recorded, the headless message box list, window state or the profile file.
// RecordingTemplate returns the address of its own document, so a pointer comparison tells which
// template took the open. The fixture loads the resource library before each test, since the
// expected message text is loaded from it by id.
constexpr UINT kTestTemplate = 0x5610;

// A plain view that a frame can make by name.
class TestView : public CView {
  // Gives the class the runtime information that lets CreateView build it from the context's
  // m_pNewViewClass in the activation test.
  DECLARE_DYNCREATE(TestView)
};
IMPLEMENT_DYNCREATE(TestView, CView)
constexpr UINT kOtherTemplate = 0x5611;

// A template whose open only records the path, and whose match can be set.
class RecordingTemplate : public CSingleDocTemplate {
 public:
  // The three runtime classes only satisfy the base constructor, as the overridden open creates
  // nothing from them. The id matters more: the filter test gets a different filter name and
  // extension for each of the two ids.
  explicit RecordingTemplate(UINT id = kTestTemplate)
      : CSingleDocTemplate(id, RUNTIME_CLASS(CDocument), RUNTIME_CLASS(CFrameWnd), RUNTIME_CLASS(CView)) {}
  // While forced is negative the base class matches, which is what finds an already open document
  // by its path. A forced confidence clears match, so that route cannot report an open document.
  Confidence MatchDocType(LPCSTR path, CDocument*& match) override {
    if (forced < 0) return CSingleDocTemplate::MatchDocType(path, match);
    match = nullptr;
    return Confidence(forced);
  }
  // A null path is recorded as "<new>", because a std::string cannot be built from a null pointer.
  // The returned document is a member of the template, so it must not be deleted or used after the
  // template is gone.
  CDocument* OpenDocumentFile(LPCSTR path, BOOL) override {
    opened.push_back(path ? path : "<new>");
    return &answer;
  }
  // Confidence values start at zero with noAttempt, so -1 cannot be mistaken for a forced answer.
  int forced = -1;
  std::vector<std::string> opened;
  CDocument answer;
};

// The file dialog answers Cancel and keeps what it was given.
class DialogApp : public CVexaApp {
 public:
  // Leaves the file name buffer alone, so the name a caller gets back after OK is the one it put
  // in.
  BOOL RunFileDialog(OPENFILENAMEA* ofn, BOOL open) override {
    shown = true;
    wasOpen = open;
    const char* f = ofn->lpstrFilter;
    filter.clear();
    // The filter is a run of zero-terminated strings closed by an empty one. For "Other Files
    // (*.oth)", "*.oth" and the empty end, the loop stores two entries, each time stepping over
    // the text and its terminator.
    while (f && *f) {
      filter.emplace_back(f);
      f += filter.back().size() + 1;
    }
    defExt = ofn->lpstrDefExt ? ofn->lpstrDefExt : "";
    title = ofn->lpstrTitle ? ofn->lpstrTitle : "";
    flags = ofn->Flags;
    filterIndex = ofn->nFilterIndex;
    return answer;
  }
  bool shown = false;
  BOOL wasOpen = FALSE;
  std::vector<std::string> filter;
  std::string defExt, title;
  DWORD flags = 0;
  DWORD filterIndex = 0;
  // FALSE stands for Cancel; a test sets TRUE to play OK.
  BOOL answer = FALSE;
};

class OpenDocTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    ASSERT_NE(AppLoadResourceLibrary(), nullptr);
  }
  // The handle is cleared after the library is freed, so nothing later in the process finds a
  // stale one, and the next SetUp loads it afresh.
  void TearDown() override {
    RtFreeResourceLibrary(AppResourceInstance);
    AppResourceInstance = nullptr;
    AppTest::TearDown();
  }
  testsupport::ScratchDir dir_;
};

struct QuoteCase {
  const char* before;  // text before the path
  const char* after;   // text after it
  bool stripped;       // the path is what opens
};

// For the second row the line is x "<path>" y, and only <path> may reach the template. With a
// single quote there is no pair to cut between, so the quote stays part of the name.
TEST_F(OpenDocTest, TheNameBetweenTheFirstAndTheLastQuoteOpens) {
  const std::string path = dir_.file("a b/x.k3d");
  const QuoteCase cases[] = {
      {"\"", "\"", true},          // the command line of a quoted path with a space
      {"x \"", "\" y", true},      // text outside the quotes goes
      {"\"", "", false},           // one quote: used as it is
      {"", "\"", false},
      {"", "", true},              // no quotes
  };
  for (const QuoteCase& c : cases) {
    CVexaApp app;
    auto* t = new RecordingTemplate;
    app.AddDocTemplate(t);
    const std::string line = std::string(c.before) + path + c.after;
    EXPECT_EQ(app.OpenDocumentFile(line.c_str()), &t->answer) << line;
    ASSERT_EQ(t->opened.size(), 1u) << line;
    if (c.stripped) {
      EXPECT_EQ(t->opened[0], path) << line;
    } else {
      // Unchanged, only made a full path (the quote starts a relative name).
      EXPECT_NE(t->opened[0].find(line), std::string::npos) << line << " -> " << t->opened[0];
    }
  }
}

// The current folder belongs to the whole process, so it is restored straight after the open and
// before an ASSERT could leave the test early. The recorded name can be checked afterwards because
// it is already absolute.
TEST_F(OpenDocTest, ARelativeNameIsMadeFull) {
  char former[4096];
  ASSERT_NE(getcwd(former, sizeof former), nullptr);
  ASSERT_EQ(chdir(dir_.path().c_str()), 0);
  CVexaApp app;
  auto* t = new RecordingTemplate;
  app.AddDocTemplate(t);
  app.OpenDocumentFile("\"a b/x.k3d\"");
  EXPECT_EQ(chdir(former), 0);
  ASSERT_EQ(t->opened.size(), 1u);
  EXPECT_EQ(t->opened[0], dir_.file("a b/x.k3d"));
}

struct BestCase {
  int first, second;
  int winner;  // 0 first, 1 second
};

// Native beats foreign at the same level, so the first row goes to the second template although it
// was added later. Two equal answers in the second row leave the first template as winner.
TEST_F(OpenDocTest, TheBestTemplateOpensAndTheEarlierWinsATie) {
  using C = CDocTemplate;
  const BestCase cases[] = {
      {C::yesAttemptForeign, C::yesAttemptNative, 1},
      {C::yesAttemptNative, C::yesAttemptNative, 0},
      {C::maybeAttemptNative, C::noAttempt, 0},
      {C::noAttempt, C::maybeAttemptForeign, 1},
  };
  for (const BestCase& c : cases) {
    CVexaApp app;
    RecordingTemplate* t[2] = {new RecordingTemplate(kTestTemplate), new RecordingTemplate(kOtherTemplate)};
    t[0]->forced = c.first;
    t[1]->forced = c.second;
    app.AddDocTemplate(t[0]);
    app.AddDocTemplate(t[1]);
    EXPECT_EQ(app.OpenDocumentFile("/x/y.k3d"), &t[c.winner]->answer) << c.first << " " << c.second;
    EXPECT_EQ(t[c.winner]->opened.size(), 1u);
    // As winner is 0 or 1, 1 - winner is the index of the other template, which must not have been
    // asked to open anything.
    EXPECT_TRUE(t[1 - c.winner]->opened.empty());
  }
}

TEST_F(OpenDocTest, NoMatchingTemplateShowsMessage61697) {
  CString expected;
  ASSERT_TRUE(expected.LoadString(kMsgNoTemplateMatches));
  // Round 0 has no template at all and round 1 has one that answers noAttempt; both must end in
  // the same message. The box list is cleared each round so that the count of one belongs to that
  // round alone.
  for (int templates = 0; templates <= 1; ++templates) {
    HeadlessClearMessageBoxes();
    CVexaApp app;
    RecordingTemplate* t = nullptr;
    if (templates) {
      t = new RecordingTemplate;
      t->forced = CDocTemplate::noAttempt;
      app.AddDocTemplate(t);
    }
    EXPECT_EQ(app.OpenDocumentFile("/x/y.k3d"), nullptr);
    ASSERT_EQ(HeadlessMessageBoxes().size(), 1u);
    EXPECT_EQ(HeadlessMessageBoxes()[0].text, std::string(expected));
    if (t) EXPECT_TRUE(t->opened.empty());
  }
}

TEST_F(OpenDocTest, TheOpenDocumentsNameActivatesItsFrameWithoutReading) {
  CVexaApp app;
  auto* t = new RecordingTemplate;
  app.AddDocTemplate(t);
  auto* doc = new CDocument;
  // Without this the document would delete itself when its last view goes with the frame, and the
  // test still uses it after that.
  doc->m_bAutoDelete = FALSE;
  t->AddDocument(doc);
  const std::string path = dir_.file("open.k3d");
  doc->SetPathName(path.c_str(), FALSE);

  // The document's frame and view, and another window active before.
  auto* frame = new CFrameWnd;
  RECT r{0, 0, 300, 200};
  // The style has no WS_VISIBLE, so the frame starts hidden and its later visibility can only come
  // from the activation.
  ASSERT_TRUE(frame->Create(nullptr, "Doc", WS_OVERLAPPEDWINDOW, r));
  CCreateContext context;
  context.m_pNewViewClass = RUNTIME_CLASS(TestView);
  context.m_pCurrentDoc = doc;
  ASSERT_NE(frame->CreateView(&context), nullptr);
  // Taking the activation away from the frame first gives the final GetActiveWindow check
  // something to prove.
  HWND other = CreateWindowExA(0, "STATIC", "", WS_POPUP | WS_VISIBLE, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  ::SetActiveWindow(other);
  ASSERT_FALSE(::IsWindowVisible(frame->GetSafeHwnd()));

  EXPECT_EQ(app.OpenDocumentFile(("\"" + path + "\"").c_str()), doc);
  EXPECT_TRUE(t->opened.empty());  // not read again
  EXPECT_TRUE(::IsWindowVisible(frame->GetSafeHwnd()));
  EXPECT_EQ(::GetActiveWindow(), frame->GetSafeHwnd());

  frame->DestroyWindow();
  delete frame;
  ::DestroyWindow(other);
  // The template's list must drop the document before it is deleted, or it would keep a dangling
  // pointer.
  t->RemoveDocument(doc);
  delete doc;
}

struct DefDirCase {
  const char* name;
  const char* defDir;  // "" when nothing is written
};

// The folder is written with its trailing slash, so "/y.k3d" yields "/", whose length of one is
// too short to be stored. Cancel must also leave the caller's name unchanged.
TEST_F(OpenDocTest, CancelledDialogStillWritesTheFolderLongerThanOneCharacter) {
  const std::string folder = dir_.path() + "/scenes/";
  const std::string named = folder + "y.k3d";
  const DefDirCase cases[] = {
      {named.c_str(), folder.c_str()},
      {"y.k3d", ""},     // no folder
      {"/y.k3d", ""},    // the folder "/" is one character
      {"", ""},
  };
  for (const DefDirCase& c : cases) {
    // Each row starts without a profile file; otherwise the folder written by the first row would
    // still be read in the rows that expect nothing.
    std::remove(ConfigFile("dialog.ini").c_str());
    DialogApp app;
    app.SetProfileName(ConfigFile("dialog.ini").c_str());
    CString name = c.name;
    EXPECT_FALSE(app.DoPromptFileName(name, AFX_IDS_SAVEFILE, OFN_PATHMUSTEXIST, FALSE, nullptr));
    EXPECT_TRUE(app.shown);
    EXPECT_EQ(ProfileValue(ConfigFile("dialog.ini"), "SaveAs", "DefDir"), c.defDir) << c.name;
    EXPECT_EQ(std::string(name), c.name);
  }
}

TEST_F(OpenDocTest, FiltersComeFromTheGivenTemplateOrFromAll) {
  DialogApp app;
  app.SetProfileName(ConfigFile("dialog.ini").c_str());
  auto* scenes = new RecordingTemplate(kTestTemplate);
  auto* others = new RecordingTemplate(kOtherTemplate);
  app.AddDocTemplate(scenes);
  app.AddDocTemplate(others);

  CString name = "x.k3d";
  // With no template given, filters appear in the order the templates were added, followed by the
  // entry for all files, and there is no default extension.
  app.DoPromptFileName(name, kTxtFileOpenTitle, OFN_FILEMUSTEXIST, TRUE, nullptr);
  EXPECT_TRUE(app.wasOpen);
  EXPECT_EQ(app.filter, (std::vector<std::string>{"Test Scenes (*.k3d)", "*.k3d", "Other Files (*.oth)", "*.oth",
                                                   "All Files (*.*)", "*.*"}));
  EXPECT_EQ(app.defExt, "");
  EXPECT_EQ(app.filterIndex, 0u);
  EXPECT_EQ(app.title, "Open");
  // Hiding the read-only box and prompting before overwriting are added to the caller's flags even
  // for an open dialog.
  EXPECT_EQ(app.flags, DWORD(OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT | OFN_FILEMUSTEXIST));

  // Naming a template narrows the list to its own filter, selects it as index 1 (filter indexes
  // count from one) and supplies the extension without its dot.
  app.DoPromptFileName(name, AFX_IDS_SAVEFILE, 0, FALSE, others);
  EXPECT_FALSE(app.wasOpen);
  EXPECT_EQ(app.filter, (std::vector<std::string>{"Other Files (*.oth)", "*.oth", "All Files (*.*)", "*.*"}));
  EXPECT_EQ(app.defExt, "oth");
  EXPECT_EQ(app.filterIndex, 1u);
  EXPECT_EQ(app.title, "Save As");
}

TEST_F(OpenDocTest, OkAnswersTheChosenName) {
  DialogApp app;
  app.SetProfileName(ConfigFile("dialog.ini").c_str());
  app.answer = TRUE;
  CString name = (dir_.path() + "/chosen.k3d").c_str();
  EXPECT_TRUE(app.DoPromptFileName(name, AFX_IDS_SAVEFILE, 0, FALSE, nullptr));
  EXPECT_EQ(std::string(name), dir_.path() + "/chosen.k3d");
  EXPECT_EQ(ProfileValue(ConfigFile("dialog.ini"), "SaveAs", "DefDir"), dir_.path() + "/");
}

}  // namespace
}  // namespace apptest
