// The frame's documents and views: LoadFrame from one resource number,
// the views its context makes, the active view, the initial update and the
// first showing, the title, the route of commands (view, document, frame,
// application), menu items brought up to date when their popup opens,
// accelerators, menu prompts in the status bar, and closing through the
// document.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/mfc/app.h"
#include "platform/mfc/doctempl.h"
#include "platform/mfc/document.h"
#include "platform/mfc/frame.h"
#include "platform/mfc/module.h"
#include "platform/mfc/statusbar.h"
#include "platform/mfc/view.h"
#include "platform/user/headless.h"
#include "platform/user/vkeys.h"
#include "tests/platform/user/fixture.h"
#include "tests/support/builtlib.h"

namespace {

constexpr UINT kRes = 0x5608;      // title, menu and accelerators
constexpr UINT kBare = 0x5609;     // a title only
constexpr UINT kMissing = 0x560A;  // nothing at all

// The commands: who handles each (view, document, frame, application).
constexpr UINT kAll = 0x5700;       // all four
constexpr UINT kDocUp = 0x5701;     // document, frame, application
constexpr UINT kFrameUp = 0x5702;   // frame, application
constexpr UINT kAppOnly = 0x5703;   // the application
constexpr UINT kNobody = 0x5704;    // nobody
constexpr UINT kChecked = 0x5705;   // the document's update handler checks and renames it
constexpr UINT kAppOff = 0x5706;    // the frame runs it, the application's update disables it
constexpr UINT kInner = 0x5707;     // in a sub-popup

// Everything the handlers did, in order.
std::vector<std::string>& Calls() {
  static std::vector<std::string> calls;
  return calls;
}

std::vector<BYTE> Word(std::vector<BYTE> b, WORD w) {
  b.push_back(BYTE(w));
  b.push_back(BYTE(w >> 8));
  return b;
}

// A standard menu template.
struct MenuBytes {
  std::vector<BYTE> b;
  MenuBytes& W(WORD w) {
    b = Word(b, w);
    return *this;
  }
  MenuBytes& Text(const char* s) {
    for (; *s; ++s) W(BYTE(*s));
    return W(0);
  }
  MenuBytes& Item(WORD flags, WORD id, const char* text) { return W(flags).W(id).Text(text); }
  MenuBytes& Popup(WORD flags, const char* text) { return W(flags | MF_POPUP).Text(text); }
};

std::vector<uint8_t> Menu() {
  MenuBytes t;
  t.W(0).W(0);
  t.Popup(MF_END, "&File");
  t.Item(0, kAll, "&All");
  t.Item(0, kDocUp, "&Document");
  t.Item(0, kFrameUp, "&Frame");
  t.Item(0, kAppOnly, "A&pplication");
  t.Item(0, kNobody, "&Nobody");
  t.Item(0, 0, "");
  t.Item(0, kChecked, "&Checked");
  t.Item(0, kAppOff, "&Off");
  t.Popup(MF_END, "&More");
  t.Item(MF_END, kInner, "&Inner");
  return std::vector<uint8_t>(t.b.begin(), t.b.end());
}

// F5 runs kAppOnly, F6 kAppOff (which is disabled), both as menu items.
std::vector<uint8_t> Accelerators() {
  std::vector<BYTE> b;
  b = Word(b, FVIRTKEY);
  b = Word(b, VK_F5);
  b = Word(b, kAppOnly);
  b = Word(b, 0);
  b = Word(b, FVIRTKEY | 0x80);
  b = Word(b, VK_F6);
  b = Word(b, kAppOff);
  b = Word(b, 0);
  return std::vector<uint8_t>(b.begin(), b.end());
}

std::vector<uint8_t> Text(const std::string& s) { return testsupport::ResBytes(s); }

std::vector<resfile::Item> Resources() {
  return {{4, kRes, 0, Menu()},
          {6, kRes, 0, Text("Frame Title\nThing\nThing\n\n\n\n")},
          {6, kBare, 0, Text("Bare")},
          {6, kAll, 0, Text("Runs the command of all\nAll")},
          {9, kRes, 0, Accelerators()}};
}

class TDoc : public CDocument {
  DECLARE_DYNCREATE(TDoc)

 public:
  static int s_alive;
  static BOOL s_canClose;
  TDoc() { ++s_alive; }
  ~TDoc() override { --s_alive; }
  BOOL CanCloseFrame(CFrameWnd* pFrame) override {
    Calls().push_back("doc:canclose");
    return s_canClose && CDocument::CanCloseFrame(pFrame);
  }
  void OnCloseDocument() override {
    Calls().push_back("doc:close");
    CDocument::OnCloseDocument();
  }
  BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, void* pHandlerInfo) override {
    const bool mine = nID == kAll || nID == kDocUp;
    if (UINT(nCode) == CN_UPDATE_COMMAND_UI && nID == kChecked && !pHandlerInfo) {
      auto* ui = static_cast<CCmdUI*>(pExtra);
      ui->SetCheck(1);
      ui->SetText("&Checked now");
      return TRUE;
    }
    if (nCode == CN_COMMAND && mine) {
      if (!pHandlerInfo) Calls().push_back("doc:" + std::to_string(nID));
      return TRUE;
    }
    return CDocument::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
  }
};
int TDoc::s_alive = 0;
BOOL TDoc::s_canClose = TRUE;
IMPLEMENT_DYNCREATE(TDoc, CDocument)

class TView : public CView {
  DECLARE_DYNCREATE(TView)

 public:
  static int s_alive;
  TView() { ++s_alive; }
  ~TView() override { --s_alive; }
  int initialUpdates = 0;
  std::vector<std::string> activations;
  void OnInitialUpdate() override {
    ++initialUpdates;
    CView::OnInitialUpdate();
  }
  void OnActivateView(BOOL bActivate, CView* pActivateView, CView* pDeactiveView) override {
    activations.push_back(std::string(bActivate ? "on" : "off") + (pActivateView == this ? " me" : " other") +
                          (pDeactiveView == this ? " me" : pDeactiveView ? " other" : " none"));
    CView::OnActivateView(bActivate, pActivateView, pDeactiveView);
  }

 protected:
  void OnAll() { Calls().push_back("view:" + std::to_string(kAll)); }
  DECLARE_MESSAGE_MAP()
};
int TView::s_alive = 0;
IMPLEMENT_DYNCREATE(TView, CView)
BEGIN_MESSAGE_MAP(TView, CView)
  ON_COMMAND(kAll, OnAll)
END_MESSAGE_MAP()

// A creation context that makes a TView of `doc`.
CCreateContext TViewContext(CDocument* doc) {
  CCreateContext context;
  context.m_pNewViewClass = RUNTIME_CLASS(TView);
  context.m_pCurrentDoc = doc;
  return context;
}

class TFrame : public CFrameWnd {
  DECLARE_DYNCREATE(TFrame)

 public:
  static int s_alive;
  static BOOL s_refuse;           // PreCreateWindow refuses
  static CREATESTRUCTA s_seen;    // what PreCreateWindow saw
  TFrame() { ++s_alive; }
  ~TFrame() override { --s_alive; }
  BOOL PreCreateWindow(CREATESTRUCTA& cs) override {
    if (!CFrameWnd::PreCreateWindow(cs)) return FALSE;
    s_seen = cs;
    cs.x = 30;
    cs.y = 40;
    cs.cx = 500;
    cs.cy = 360;
    return !s_refuse;
  }

 protected:
  void OnRun(UINT nID) { Calls().push_back("frame:" + std::to_string(nID)); }
  void OnRunOff() { OnRun(kAppOff); }
  // Steps of a scripted menu, run while the menu loop waits; an empty
  // script ends the menu.
  LRESULT OnEnterIdle(WPARAM wParam, LPARAM) {
    if (wParam != 2 /* the menu's loop */) return 0;
    if (s_steps.empty()) {
      EndMenu();
      return 0;
    }
    auto step = std::move(s_steps.front());
    s_steps.pop_front();
    step();
    PostMessageA(m_hWnd, WM_NULL, 0, 0);
    return 0;
  }
  DECLARE_MESSAGE_MAP()

 public:
  static std::deque<std::function<void()>> s_steps;
};
int TFrame::s_alive = 0;
BOOL TFrame::s_refuse = FALSE;
CREATESTRUCTA TFrame::s_seen{};
std::deque<std::function<void()>> TFrame::s_steps;
IMPLEMENT_DYNCREATE(TFrame, CFrameWnd)
BEGIN_MESSAGE_MAP(TFrame, CFrameWnd)
  ON_COMMAND_RANGE(kAll, kFrameUp, OnRun)
  ON_COMMAND(kAppOff, OnRunOff)
  ON_MESSAGE(WM_ENTERIDLE, OnEnterIdle)
END_MESSAGE_MAP()

class TApp : public CWinApp {
 public:
  TApp() : CWinApp("FrameDocTest") {}
  BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, void* pHandlerInfo) override {
    if (UINT(nCode) == CN_UPDATE_COMMAND_UI && nID == kAppOff && !pHandlerInfo) {
      static_cast<CCmdUI*>(pExtra)->Enable(FALSE);
      return TRUE;
    }
    if (nCode == CN_COMMAND && nID >= kAll && nID <= kAppOnly) {
      if (!pHandlerInfo) Calls().push_back("app:" + std::to_string(nID));
      return TRUE;
    }
    return CWinApp::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
  }
};

class FrameDocTest : public UserTest {
 protected:
  void SetUp() override {
    UserTest::SetUp();
    Calls().clear();
    TDoc::s_alive = TView::s_alive = TFrame::s_alive = 0;
    TDoc::s_canClose = TRUE;
    TFrame::s_refuse = FALSE;
    TFrame::s_steps.clear();
    lib_ = std::make_unique<testsupport::BuiltLibrary>(Resources(), "framedoc.dll");
    AfxSetResourceHandle(lib_->module());
    app_ = std::make_unique<TApp>();
  }
  void TearDown() override {
    // Frames still open take their documents with them.
    for (HWND h : frames_)
      if (IsWindow(h)) DestroyWindow(h);
    AfxDeleteTempWindowMap();
    app_.reset();
    AfxSetResourceHandle(nullptr);
    lib_.reset();
    UserTest::TearDown();
    EXPECT_EQ(TFrame::s_alive, 0);
    EXPECT_EQ(TView::s_alive, 0);
  }
  // A status bar of the frame with one pane, for the menus' prompts.
  static void MakeStatusBar(CStatusBar* bar, CFrameWnd* frame) {
    ASSERT_TRUE(bar->Create(frame));
    const UINT ids[] = {ID_SEPARATOR};
    ASSERT_TRUE(bar->SetIndicators(ids, 1));
  }
  // A new document shown by the template: the document, its frame and view.
  void OpenThroughTemplate(TDoc** doc, TFrame** frame, TView** view) {
    auto* tpl = new CSingleDocTemplate(kRes, RUNTIME_CLASS(TDoc), RUNTIME_CLASS(TFrame), RUNTIME_CLASS(TView));
    app_->AddDocTemplate(tpl);
    CDocument* d = tpl->OpenDocumentFile(nullptr);
    ASSERT_NE(d, nullptr);
    POSITION pos = d->GetFirstViewPosition();
    ASSERT_NE(pos, nullptr);
    CView* v = d->GetNextView(pos);
    ASSERT_NE(v, nullptr);
    *doc = static_cast<TDoc*>(d);
    *view = static_cast<TView*>(v);
    *frame = static_cast<TFrame*>(v->GetParentFrame());
    ASSERT_NE(*frame, nullptr);
    frames_.push_back((*frame)->m_hWnd);
  }
  HMENU FilePopup(CFrameWnd* frame) { return GetSubMenu(GetMenu(frame->m_hWnd), 0); }
  static std::string MenuText(HMENU m, UINT id) {
    char buf[64] = {};
    GetMenuStringA(m, id, buf, sizeof buf, MF_BYCOMMAND);
    return buf;
  }
  static std::string WindowText(HWND h) {
    char buf[128] = {};
    GetWindowTextA(h, buf, sizeof buf);
    return buf;
  }

  std::unique_ptr<testsupport::BuiltLibrary> lib_;
  std::unique_ptr<TApp> app_;
  std::vector<HWND> frames_;
};

TEST_F(FrameDocTest, LoadFrameTakesTitleMenuAndAcceleratorsOfTheNumber) {
  struct Case {
    UINT id;
    const char* title;
    bool menu;
    int accelerators;
  } cases[] = {{kRes, "Frame Title", true, 2}, {kBare, "Bare", false, 0}, {kMissing, "", false, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    CFrameWnd frame;  // on the stack: no context, no template, no self-deletion
    ASSERT_TRUE(frame.LoadFrame(c.id, WS_OVERLAPPEDWINDOW, nullptr, nullptr));
    EXPECT_EQ(WindowText(frame.m_hWnd), c.title);
    EXPECT_STREQ(frame.GetTitle(), c.title);
    EXPECT_EQ(GetMenu(frame.m_hWnd) != nullptr, c.menu);
    EXPECT_EQ(frame.m_hMenuDefault, GetMenu(frame.m_hWnd));
    HACCEL accel = frame.GetDefaultAccelerator();
    EXPECT_EQ(accel ? CopyAcceleratorTableA(accel, nullptr, 0) : 0, c.accelerators);
    EXPECT_FALSE(frame.m_bAutoDelete);
    EXPECT_FALSE(frame.IsWindowVisible());  // shown only by ActivateFrame
    frame.DestroyWindow();
  }
}

TEST_F(FrameDocTest, PreCreateWindowShapesTheFrameAndMayRefuseIt) {
  TDoc doc;
  doc.m_bAutoDelete = FALSE;
  CCreateContext context = TViewContext(&doc);
  {
    TFrame frame;
    ASSERT_TRUE(frame.LoadFrame(kRes, WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE, nullptr, &context));
    // The framework's class, the menu and the context are there before the window.
    EXPECT_STREQ(TFrame::s_seen.lpszClass, CFrameWnd::kFrameClassName);
    EXPECT_NE(TFrame::s_seen.hMenu, nullptr);
    EXPECT_EQ(TFrame::s_seen.lpCreateParams, &context);
    EXPECT_TRUE(TFrame::s_seen.style & FWS_PREFIXTITLE);
    RECT r;
    frame.GetWindowRect(&r);
    EXPECT_EQ(r.left, 30);
    EXPECT_EQ(r.top, 40);
    EXPECT_EQ(r.right - r.left, 500);
    EXPECT_EQ(r.bottom - r.top, 360);
    // The context's view fills the client area as the first pane, in the
    // document's view list.
    CWnd* pane = frame.GetViewPane();
    ASSERT_NE(pane, nullptr);
    ASSERT_TRUE(pane->IsKindOf(RUNTIME_CLASS(TView)));
    RECT client, pr;
    frame.GetClientRect(&client);
    pane->GetClientRect(&pr);
    EXPECT_EQ(pr.right, client.right);
    EXPECT_EQ(pr.bottom, client.bottom);
    POSITION pos = doc.GetFirstViewPosition();
    EXPECT_EQ(doc.GetNextView(pos), pane);
    EXPECT_EQ(pos, nullptr);
    frame.DestroyWindow();
    // The view left the list with its window.
    EXPECT_EQ(doc.GetFirstViewPosition(), nullptr);
    EXPECT_EQ(TView::s_alive, 0);
  }
  TFrame::s_refuse = TRUE;
  TFrame refused;
  EXPECT_FALSE(refused.LoadFrame(kRes, WS_OVERLAPPEDWINDOW, nullptr, &context));
  EXPECT_EQ(refused.m_hWnd, nullptr);
  EXPECT_EQ(TView::s_alive, 0);
}

TEST_F(FrameDocTest, TheTemplatesFrameShowsTheDocumentAndGoesWithItsWindow) {
  app_->m_nCmdShow = SW_SHOWMAXIMIZED;
  TDoc* doc;
  TFrame* frame;
  TView* view;
  OpenThroughTemplate(&doc, &frame, &view);
  EXPECT_TRUE(frame->m_bAutoDelete);
  EXPECT_EQ(frame->GetActiveView(), view);
  EXPECT_EQ(frame->GetActiveDocument(), doc);
  EXPECT_EQ(view->GetDocument(), doc);
  EXPECT_EQ(view->initialUpdates, 1);
  // The main window's first showing takes the program's show command.
  EXPECT_EQ(app_->m_pMainWnd, frame);
  EXPECT_TRUE(frame->IsWindowVisible());
  EXPECT_TRUE(IsZoomed(frame->m_hWnd));
  EXPECT_EQ(WindowText(frame->m_hWnd), std::string(static_cast<LPCSTR>(doc->GetTitle())) + " - Frame Title");
  // Later showings do not: a restored frame shown again stays restored.
  frame->ShowWindow(SW_RESTORE);
  frame->ActivateFrame();
  EXPECT_FALSE(IsZoomed(frame->m_hWnd));
  // Destroying the window deletes the frame and the view, and the
  // document closes with its last view.
  frame->DestroyWindow();
  EXPECT_EQ(TFrame::s_alive, 0);
  EXPECT_EQ(TView::s_alive, 0);
  EXPECT_EQ(TDoc::s_alive, 0);
  EXPECT_EQ(app_->m_pMainWnd, nullptr);
}

TEST_F(FrameDocTest, CommandsGoToTheViewThenTheDocumentThenTheFrameThenTheApplication) {
  TDoc* doc;
  TFrame* frame;
  TView* view;
  OpenThroughTemplate(&doc, &frame, &view);
  struct Case {
    UINT id;
    const char* ranBy;
  } cases[] = {{kAll, "view"}, {kDocUp, "doc"}, {kFrameUp, "frame"}, {kAppOnly, "app"}, {kNobody, nullptr}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    Calls().clear();
    const LRESULT handled = SendMessageA(frame->m_hWnd, WM_COMMAND, MAKEWPARAM(c.id, 0), 0);
    if (c.ranBy) {
      EXPECT_EQ(Calls(), std::vector<std::string>{std::string(c.ranBy) + ":" + std::to_string(c.id)});
      EXPECT_NE(handled, 0);
    } else {
      EXPECT_TRUE(Calls().empty());
    }
  }
  // A command whose update handler disables it does not run from a menu or
  // an accelerator, though the frame has a handler.
  Calls().clear();
  SendMessageA(frame->m_hWnd, WM_COMMAND, MAKEWPARAM(kAppOff, 0), 0);
  EXPECT_TRUE(Calls().empty());
  // Without an active view the view pane stands in (and asks its document).
  frame->SetActiveView(nullptr);
  Calls().clear();
  SendMessageA(frame->m_hWnd, WM_COMMAND, MAKEWPARAM(kDocUp, 0), 0);
  EXPECT_EQ(Calls(), std::vector<std::string>{"doc:" + std::to_string(kDocUp)});
  // A view that is not the active one is not asked: the active one is.
  CCreateContext context = TViewContext(nullptr);
  auto* other = static_cast<TView*>(frame->CreateView(&context, AFX_IDW_PANE_FIRST + 1));
  ASSERT_NE(other, nullptr);
  frame->SetActiveView(other);
  Calls().clear();
  SendMessageA(frame->m_hWnd, WM_COMMAND, MAKEWPARAM(kDocUp, 0), 0);
  EXPECT_EQ(Calls(), std::vector<std::string>{"frame:" + std::to_string(kDocUp)});
}

TEST_F(FrameDocTest, MenuItemsAreUpdatedWhenTheirPopupOpens) {
  TDoc* doc;
  TFrame* frame;
  TView* view;
  OpenThroughTemplate(&doc, &frame, &view);
  HMENU file = FilePopup(frame);
  ASSERT_NE(file, nullptr);
  SendMessageA(frame->m_hWnd, WM_INITMENUPOPUP, WPARAM(file), MAKELPARAM(0, FALSE));
  struct Case {
    UINT id;
    UINT state;  // MF_GRAYED and MF_CHECKED bits
  } cases[] = {{kAll, 0}, {kDocUp, 0}, {kFrameUp, 0}, {kAppOnly, 0},
               {kNobody, MF_GRAYED}, {kChecked, MF_CHECKED}, {kAppOff, MF_GRAYED}};
  for (const Case& c : cases)
    EXPECT_EQ(GetMenuState(file, c.id, MF_BYCOMMAND) & (MF_GRAYED | MF_CHECKED), c.state) << c.id;
  EXPECT_EQ(MenuText(file, kChecked), "&Checked now");
  // The sub-popup and the separator are left alone; the update ran nothing.
  EXPECT_EQ(GetMenuState(file, kInner, MF_BYCOMMAND) & MF_GRAYED, 0u);
  EXPECT_TRUE(Calls().empty());
  // Without automatic disabling, an item without a handler is enabled again
  // only by its own update; here it keeps what it had, and the renamed item
  // keeps its check mark through a second rename.
  EnableMenuItem(file, kNobody, MF_BYCOMMAND | MF_ENABLED);
  frame->m_bAutoMenuEnable = FALSE;
  SendMessageA(frame->m_hWnd, WM_INITMENUPOPUP, WPARAM(file), MAKELPARAM(0, FALSE));
  EXPECT_EQ(GetMenuState(file, kNobody, MF_BYCOMMAND) & MF_GRAYED, 0u);
  EXPECT_EQ(GetMenuState(file, kChecked, MF_BYCOMMAND) & MF_CHECKED, UINT(MF_CHECKED));
  // The system menu's popup is not touched.
  frame->m_bAutoMenuEnable = TRUE;
  EnableMenuItem(file, kNobody, MF_BYCOMMAND | MF_ENABLED);
  SendMessageA(frame->m_hWnd, WM_INITMENUPOPUP, WPARAM(file), MAKELPARAM(0, TRUE));
  EXPECT_EQ(GetMenuState(file, kNobody, MF_BYCOMMAND) & MF_GRAYED, 0u);
}

// The centre of item `index` of the popup being shown.
POINT ItemCentre(int index) {
  HWND popup = MenuPopupWindow(0);
  HMENU menu = reinterpret_cast<HMENU>(GetWindowLongPtrA(popup, 0));
  RECT r{};
  GetMenuItemRect(nullptr, menu, UINT(index), &r);
  return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

TEST_F(FrameDocTest, TheMenuBarShowsUpdatedItemsAndRunsTheChosenOne) {
  TDoc* doc;
  TFrame* frame;
  TView* view;
  OpenThroughTemplate(&doc, &frame, &view);
  CStatusBar bar;
  ASSERT_NO_FATAL_FAILURE(MakeStatusBar(&bar, frame));
  frame->RecalcLayout();
  Pump();
  HMENU file = FilePopup(frame);
  RECT title{};
  ASSERT_TRUE(GetMenuItemRect(frame->m_hWnd, GetMenu(frame->m_hWnd), 0, &title));
  UINT nobodyState = 0;
  std::string prompt;
  TFrame::s_steps.push_back([&] {
    nobodyState = GetMenuState(file, kNobody, MF_BYCOMMAND);
    // Over the first item: its prompt in the status bar.
    POINT p = ItemCentre(0);
    HeadlessMouseMove(p.x, p.y);
  });
  TFrame::s_steps.push_back([&] {
    prompt = static_cast<LPCSTR>(bar.GetPaneText(0));
    // The disabled item does nothing: the menu stays.
    POINT p = ItemCentre(4);
    HeadlessClick(p.x, p.y);
  });
  TFrame::s_steps.push_back([&] {
    POINT p = ItemCentre(2);  // the frame's command
    HeadlessClick(p.x, p.y);
  });
  HeadlessClick((title.left + title.right) / 2, (title.top + title.bottom) / 2);
  Pump();
  EXPECT_TRUE(nobodyState & MF_GRAYED);
  EXPECT_EQ(prompt, "Runs the command of all");
  EXPECT_EQ(Calls(), std::vector<std::string>{"frame:" + std::to_string(kFrameUp)});
  // The menu closed: the idle text is back.
  EXPECT_STREQ(bar.GetPaneText(0), "Ready");
  bar.DestroyWindow();
}

TEST_F(FrameDocTest, AcceleratorsRunOnlyEnabledCommands) {
  TDoc* doc;
  TFrame* frame;
  TView* view;
  OpenThroughTemplate(&doc, &frame, &view);
  MSG key{frame->m_hWnd, WM_KEYDOWN, VK_F5, 0, 0, {0, 0}};
  EXPECT_TRUE(frame->PreTranslateMessage(&key));
  EXPECT_EQ(Calls(), std::vector<std::string>{"app:" + std::to_string(kAppOnly)});
  // F6's item is disabled by the application's update handler: the key is
  // taken but its command does not run.
  Calls().clear();
  key.wParam = VK_F6;
  frame->PreTranslateMessage(&key);
  EXPECT_TRUE(Calls().empty());
  // Other keys and other messages pass.
  key.wParam = VK_F7;
  EXPECT_FALSE(frame->PreTranslateMessage(&key));
  MSG mouse{frame->m_hWnd, WM_MOUSEMOVE, 0, 0, 0, {0, 0}};
  EXPECT_FALSE(frame->PreTranslateMessage(&mouse));
}

TEST_F(FrameDocTest, MenuSelectionShowsPromptsInTheStatusBar) {
  TDoc* doc;
  TFrame* frame;
  TView* view;
  OpenThroughTemplate(&doc, &frame, &view);
  CStatusBar bar;
  ASSERT_NO_FATAL_FAILURE(MakeStatusBar(&bar, frame));
  HMENU file = FilePopup(frame);
  struct Case {
    WPARAM wParam;
    LPARAM lParam;
    const char* text;
    UINT tracking;
  } cases[] = {
      {MAKEWPARAM(kAll, MF_HILITE), LPARAM(file), "Runs the command of all", kAll},
      {MAKEWPARAM(kDocUp, MF_HILITE), LPARAM(file), "", kDocUp},  // no prompt text
      {MAKEWPARAM(8, MF_HILITE | MF_POPUP), LPARAM(file), "", 0},  // a popup title
      {MAKEWPARAM(0, 0xFFFF), 0, "Ready", 0},                     // the menu closed
  };
  for (const Case& c : cases) {
    SetWindowTextA(bar.m_hWnd, "before");
    SendMessageA(frame->m_hWnd, WM_MENUSELECT, c.wParam, c.lParam);
    EXPECT_STREQ(bar.GetPaneText(0), c.text) << c.text;
    EXPECT_EQ(frame->m_nIDTracking, c.tracking) << c.text;
  }
  bar.DestroyWindow();
}

TEST_F(FrameDocTest, TheDocumentMayRefuseTheClose) {
  TDoc* doc;
  TFrame* frame;
  TView* view;
  OpenThroughTemplate(&doc, &frame, &view);
  HWND h = frame->m_hWnd;
  TDoc::s_canClose = FALSE;
  SendMessageA(h, WM_CLOSE, 0, 0);
  EXPECT_TRUE(IsWindow(h));
  EXPECT_EQ(TDoc::s_alive, 1);
  EXPECT_EQ(Calls(), std::vector<std::string>{"doc:canclose"});
  MSG msg;
  EXPECT_FALSE(PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_NOREMOVE));
  // Allowed, the main window's close closes the document, whose frame goes,
  // and the message loop is told to end.
  TDoc::s_canClose = TRUE;
  Calls().clear();
  SendMessageA(h, WM_CLOSE, 0, 0);
  EXPECT_FALSE(IsWindow(h));
  EXPECT_EQ(TDoc::s_alive, 0);
  EXPECT_EQ(TFrame::s_alive, 0);
  ASSERT_FALSE(Calls().empty());
  EXPECT_EQ(Calls().front(), "doc:canclose");
  EXPECT_NE(std::find(Calls().begin(), Calls().end(), "doc:close"), Calls().end());
  EXPECT_EQ(app_->m_pMainWnd, nullptr);
  ASSERT_TRUE(PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
  EXPECT_EQ(msg.wParam, 0u);
}

TEST_F(FrameDocTest, AFrameThatIsNotTheMainWindowClosesOnlyItself) {
  // A document shown in two frames: closing one keeps the document; closing
  // its last frame closes it (which takes the frame along).
  auto* doc = new TDoc;
  CCreateContext context = TViewContext(doc);
  auto* one = new TFrame;
  auto* two = new TFrame;
  ASSERT_TRUE(one->LoadFrame(kRes, WS_OVERLAPPEDWINDOW, nullptr, &context));
  ASSERT_TRUE(two->LoadFrame(kRes, WS_OVERLAPPEDWINDOW, nullptr, &context));
  frames_.push_back(one->m_hWnd);
  frames_.push_back(two->m_hWnd);
  // Made outside a template: the objects are ours to hand over.
  EXPECT_FALSE(one->m_bAutoDelete);
  one->m_bAutoDelete = two->m_bAutoDelete = TRUE;
  one->InitialUpdateFrame(doc, TRUE);
  two->InitialUpdateFrame(doc, TRUE);
  HWND h1 = one->m_hWnd, h2 = two->m_hWnd;
  SendMessageA(h1, WM_CLOSE, 0, 0);
  EXPECT_FALSE(IsWindow(h1));
  EXPECT_EQ(TFrame::s_alive, 1);
  EXPECT_EQ(TDoc::s_alive, 1);
  EXPECT_EQ(std::count(Calls().begin(), Calls().end(), "doc:close"), 0);
  POSITION pos = doc->GetFirstViewPosition();
  EXPECT_EQ(doc->GetNextView(pos)->GetParentFrame(), two);
  SendMessageA(h2, WM_CLOSE, 0, 0);
  EXPECT_FALSE(IsWindow(h2));
  EXPECT_EQ(TFrame::s_alive, 0);
  EXPECT_EQ(TDoc::s_alive, 0);
  EXPECT_EQ(std::count(Calls().begin(), Calls().end(), "doc:close"), 1);
  // Neither was the main window: the loop goes on.
  MSG msg;
  EXPECT_FALSE(PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_NOREMOVE));
}

TEST_F(FrameDocTest, TheActiveViewHearsOfEveryChange) {
  TDoc doc;
  doc.m_bAutoDelete = FALSE;
  CCreateContext context = TViewContext(&doc);
  CFrameWnd frame;
  ASSERT_TRUE(frame.LoadFrame(kBare, WS_OVERLAPPEDWINDOW | WS_VISIBLE, nullptr, &context));
  auto* a = static_cast<TView*>(frame.GetViewPane());
  auto* b = static_cast<TView*>(frame.CreateView(&context, AFX_IDW_PANE_FIRST + 1));
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(frame.GetActiveView(), nullptr);
  frame.SetActiveView(a);
  EXPECT_EQ(a->activations, std::vector<std::string>{"on me none"});
  frame.SetActiveView(b);
  EXPECT_EQ(a->activations.back(), "off other me");
  EXPECT_EQ(b->activations, std::vector<std::string>{"on me other"});
  // Without notification nobody hears; the same view again is no change.
  frame.SetActiveView(a, FALSE);
  frame.SetActiveView(a);
  EXPECT_EQ(a->activations.size(), 2u);
  EXPECT_EQ(b->activations.size(), 1u);
  // A click makes a view active.
  SendMessageA(b->m_hWnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(3, 3));
  EXPECT_EQ(frame.GetActiveView(), b);
  // The frame's focus goes on to its active view.
  SetFocus(frame.m_hWnd);
  EXPECT_EQ(GetFocus(), b->m_hWnd);
  // An active view that goes leaves none.
  b->DestroyWindow();
  EXPECT_EQ(frame.GetActiveView(), nullptr);
  EXPECT_EQ(frame.GetActiveDocument(), nullptr);
  // The initial update makes the first pane active and updates it.
  frame.InitialUpdateFrame(&doc, FALSE);
  EXPECT_EQ(frame.GetActiveView(), a);
  EXPECT_EQ(a->initialUpdates, 1);
  frame.DestroyWindow();
}

TEST_F(FrameDocTest, TheTitleNamesTheDocumentWhenTheStyleAsks) {
  TDoc doc;
  doc.m_bAutoDelete = FALSE;
  doc.SetTitle("scene.k3d");
  CCreateContext context = TViewContext(&doc);
  struct Case {
    DWORD style;
    bool withDoc;
    BOOL add;
    const char* title;
  } cases[] = {
      {WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE, true, TRUE, "scene.k3d - Frame Title"},
      {WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE, true, FALSE, "Frame Title"},
      {WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE, false, TRUE, "Frame Title"},
      {WS_OVERLAPPEDWINDOW, true, TRUE, "Frame Title"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    CFrameWnd frame;
    ASSERT_TRUE(frame.LoadFrame(kRes, c.style, nullptr, &context));
    if (c.withDoc) frame.SetActiveView(static_cast<CView*>(frame.GetViewPane()), FALSE);
    frame.OnUpdateFrameTitle(c.add);
    EXPECT_EQ(WindowText(frame.m_hWnd), c.title);
    frame.DestroyWindow();
  }
}

}  // namespace
