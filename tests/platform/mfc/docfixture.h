// A small document/view family for the application, template and document
// tests: a document of one number stored through an archive, a view that
// records its updates, and a frame whose LoadFrame makes its window and one
// view of the context itself, so the template's part is tested on its own.
// Every object of the family is counted while it lives.
#pragma once

#include <string>
#include <vector>

#include "platform/mfc/app.h"
#include "platform/mfc/doctempl.h"
#include "platform/mfc/document.h"
#include "platform/mfc/frame.h"
#include "platform/mfc/module.h"
#include "platform/mfc/view.h"
#include "tests/platform/user/fixture.h"
#include "tests/support/builtlib.h"
#include "tests/support/testsupport.h"

// The template strings of the tests (ids of the mfcapp test range).
enum : UINT {
  kDocRes = 0x5600,    // "Doc": extension .tdc
  kOtherRes = 0x5601,  // "Other": extension .oth
  kBareRes = 0x5602,   // no string at all
};

// What happened, in order, across the family ("new", "open <path>",
// "save <path>", "update <view#>", "activate", ...).
std::vector<std::string>& Events();

class TDoc : public CDocument {
  DECLARE_DYNCREATE(TDoc)
 public:
  TDoc();
  ~TDoc() override;
  void Serialize(CArchive& ar) override;
  BOOL OnNewDocument() override;
  BOOL OnOpenDocument(LPCSTR lpszPathName) override;
  BOOL OnSaveDocument(LPCSTR lpszPathName) override;
  void DeleteContents() override;

  LONG number = 0;
  bool failNew = false;
  static int s_alive;
  static TDoc* s_last;  // the last one made
};

class TOtherDoc : public TDoc {
  DECLARE_DYNCREATE(TOtherDoc)
};

class TView : public CView {
  DECLARE_DYNCREATE(TView)
 public:
  TView();
  ~TView() override;
  void OnUpdate(CView* pSender, LPARAM lHint, CObject* pHint) override;
  int index;
  LPARAM lastHint = -1;
  static int s_alive;
  static int s_made;
};

class TFrame : public CFrameWnd {
  DECLARE_DYNCREATE(TFrame)
 public:
  TFrame();
  ~TFrame() override;
  BOOL LoadFrame(UINT nIDResource, DWORD dwDefaultStyle, CWnd* pParentWnd, CCreateContext* pContext) override;
  void ActivateFrame(int nCmdShow) override;
  void PostNcDestroy() override;

  UINT loadedId = 0;
  static int s_alive;
  static bool s_failLoad;  // LoadFrame answers FALSE without a window
};

// A fresh window system with the test template strings as the resource
// handle, and an application object.
class DocTest : public UserTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // A single-document template of the family's classes.
  CSingleDocTemplate* MakeTemplate(UINT id = kDocRes, const CRuntimeClass* doc = RUNTIME_CLASS(TDoc));
  // A stored document file holding the number.
  std::string WriteDoc(const std::string& name, LONG number);

  testsupport::ScratchDir dir_;
  std::unique_ptr<testsupport::BuiltLibrary> texts_;
  std::unique_ptr<CWinApp> app_;
};
