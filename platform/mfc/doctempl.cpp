// Document templates: the type's texts, matching files, making documents
// and their frames, and the single-document template's reuse of its one
// document.
#include "platform/mfc/doctempl.h"

#include <cstdint>
#include <strings.h>

#include <string>

#include "platform/mfc/app.h"
#include "platform/mfc/document.h"
#include "platform/mfc/frame.h"
#include "platform/mfc/module.h"
#include "platform/mfc/view.h"

IMPLEMENT_DYNAMIC(CDocTemplate, CObject)
IMPLEMENT_DYNAMIC(CSingleDocTemplate, CDocTemplate)

namespace {

// The extensions a filter-extension field names: ".k3d", "k3d", "*.k3d" and
// lists of them separated by ';' all give ".k3d".
std::vector<std::string> Extensions(const std::string& field) {
  std::vector<std::string> out;
  size_t i = 0;
  while (i <= field.size()) {
    size_t j = field.find(';', i);
    if (j == std::string::npos) j = field.size();
    std::string e = field.substr(i, j - i);
    while (!e.empty() && (e.front() == ' ' || e.front() == '*')) e.erase(e.begin());
    while (!e.empty() && e.back() == ' ') e.pop_back();
    if (!e.empty() && e != ".") {
      if (e[0] != '.') e = "." + e;
      out.push_back(e);
    }
    i = j + 1;
  }
  return out;
}

bool EndsWithNoCase(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && strcasecmp(s.c_str() + s.size() - tail.size(), tail.c_str()) == 0;
}

}  // namespace

CDocTemplate::CDocTemplate(UINT nIDResource, const CRuntimeClass* pDocClass, const CRuntimeClass* pFrameClass,
                           const CRuntimeClass* pViewClass)
    : m_nIDResource(nIDResource), m_pDocClass(pDocClass), m_pFrameClass(pFrameClass), m_pViewClass(pViewClass) {
  LoadTemplate();
}

CDocTemplate::~CDocTemplate() = default;

void CDocTemplate::LoadTemplate() {
  CString text;
  if (m_nIDResource && AfxLoadStringResource(m_nIDResource, text)) m_strDocStrings = text;
}

BOOL CDocTemplate::GetDocString(CString& rString, DocStringIndex index) const {
  rString.Empty();
  const std::string all = (LPCSTR)m_strDocStrings;
  size_t start = 0;
  for (int i = 0; i < int(index); ++i) {
    const size_t nl = all.find('\n', start);
    if (nl == std::string::npos) return FALSE;
    start = nl + 1;
  }
  size_t end = all.find('\n', start);
  if (end == std::string::npos) end = all.size();
  if (end == start) return FALSE;
  rString = all.substr(start, end - start).c_str();
  return TRUE;
}

void CDocTemplate::AddDocument(CDocument* pDoc) {
  if (pDoc) pDoc->m_pDocTemplate = this;
}

void CDocTemplate::RemoveDocument(CDocument* pDoc) {
  if (pDoc && pDoc->m_pDocTemplate == this) pDoc->m_pDocTemplate = nullptr;
}

CDocTemplate::Confidence CDocTemplate::MatchDocType(LPCSTR lpszPathName, CDocument*& rpDocMatch) {
  rpDocMatch = nullptr;
  const std::string path = lpszPathName ? lpszPathName : "";
  for (POSITION pos = GetFirstDocPosition(); pos;) {
    CDocument* doc = GetNextDoc(pos);
    if (doc && !path.empty() && strcasecmp(doc->GetPathName(), path.c_str()) == 0) {
      rpDocMatch = doc;
      return yesAlreadyOpen;
    }
  }
  CString ext;
  if (GetDocString(ext, filterExt))
    for (const std::string& e : Extensions((LPCSTR)ext))
      if (EndsWithNoCase(path, e)) return yesAttemptNative;
  return yesAttemptForeign;
}

CDocument* CDocTemplate::CreateNewDocument() {
  CObject* object = m_pDocClass ? m_pDocClass->CreateObject() : nullptr;
  if (!object) return nullptr;
  if (!object->IsKindOf(RUNTIME_CLASS(CDocument))) {
    delete object;
    return nullptr;
  }
  auto* doc = static_cast<CDocument*>(object);
  AddDocument(doc);
  return doc;
}

CFrameWnd* CDocTemplate::CreateNewFrame(CDocument* pDoc, CFrameWnd* pOther) {
  CCreateContext context;
  context.m_pCurrentFrame = pOther;
  context.m_pCurrentDoc = pDoc;
  context.m_pNewViewClass = m_pViewClass;
  context.m_pNewDocTemplate = this;
  context.m_pLastView = pOther ? pOther->GetActiveView() : nullptr;

  CObject* object = m_pFrameClass ? m_pFrameClass->CreateObject() : nullptr;
  if (!object) return nullptr;
  if (!object->IsKindOf(RUNTIME_CLASS(CFrameWnd))) {
    delete object;
    return nullptr;
  }
  auto* frame = static_cast<CFrameWnd*>(object);
  if (!frame->LoadFrame(m_nIDResource, WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE, nullptr, &context)) {
    // A LoadFrame that answers FALSE leaves the object to its caller (as
    // CView::Create does): no window, so no PostNcDestroy deleted it.
    delete frame;
    return nullptr;
  }
  return frame;
}

void CDocTemplate::InitialUpdateFrame(CFrameWnd* pFrame, CDocument* pDoc, BOOL bMakeVisible) {
  if (pFrame) pFrame->InitialUpdateFrame(pDoc, bMakeVisible);
}

BOOL CDocTemplate::SaveAllModified() {
  for (POSITION pos = GetFirstDocPosition(); pos;) {
    CDocument* doc = GetNextDoc(pos);
    if (doc && !doc->SaveModified()) return FALSE;
  }
  return TRUE;
}

void CDocTemplate::CloseAllDocuments(BOOL) {
  // The documents of the start, each closed once: a close takes the
  // document out of the list, and one that stays (no auto-delete, or a
  // derived close that was refused) stays the template's.
  std::vector<CDocument*> docs;
  for (POSITION pos = GetFirstDocPosition(); pos;)
    if (CDocument* doc = GetNextDoc(pos)) docs.push_back(doc);
  for (CDocument* doc : docs) {
    bool still = false;
    for (POSITION pos = GetFirstDocPosition(); pos && !still;) still = GetNextDoc(pos) == doc;
    if (still) doc->OnCloseDocument();
  }
}

BOOL CDocTemplate::OnCmdMsg(UINT, int, void*, void*) { return FALSE; }

void CDocTemplate::SetServerInfo(UINT nIDOleEmbedding, UINT nIDOleInPlaceServer, const CRuntimeClass* pOleFrameClass,
                                 const CRuntimeClass* pOleViewClass) {
  m_nIDServerResource = nIDOleEmbedding;
  m_nIDInPlaceResource = nIDOleInPlaceServer;
  m_pOleFrameClass = pOleFrameClass;
  m_pOleViewClass = pOleViewClass;
}

// --- The single-document template ----------------------------------------------------

CSingleDocTemplate::CSingleDocTemplate(UINT nIDResource, const CRuntimeClass* pDocClass,
                                       const CRuntimeClass* pFrameClass, const CRuntimeClass* pViewClass)
    : CDocTemplate(nIDResource, pDocClass, pFrameClass, pViewClass) {}

CSingleDocTemplate::~CSingleDocTemplate() {
  if (m_pOnlyDoc) RemoveDocument(m_pOnlyDoc);
}

POSITION CSingleDocTemplate::GetFirstDocPosition() const {
  return m_pOnlyDoc ? reinterpret_cast<POSITION>(uintptr_t(1)) : nullptr;
}

CDocument* CSingleDocTemplate::GetNextDoc(POSITION& rPos) const {
  CDocument* doc = rPos ? m_pOnlyDoc : nullptr;
  rPos = nullptr;
  return doc;
}

void CSingleDocTemplate::AddDocument(CDocument* pDoc) {
  if (!pDoc || m_pOnlyDoc) return;
  m_pOnlyDoc = pDoc;
  CDocTemplate::AddDocument(pDoc);
}

void CSingleDocTemplate::RemoveDocument(CDocument* pDoc) {
  if (!pDoc || pDoc != m_pOnlyDoc) return;
  m_pOnlyDoc = nullptr;
  CDocTemplate::RemoveDocument(pDoc);
}

void CSingleDocTemplate::SetDefaultTitle(CDocument* pDocument) {
  CString title;
  if (!GetDocString(title, docName)) title = AfxFrameworkString(AFX_IDS_UNTITLED);
  pDocument->SetTitle(title);
}

CDocument* CSingleDocTemplate::OpenDocumentFile(LPCSTR lpszPathName, BOOL bMakeVisible) {
  CDocument* doc = nullptr;
  CFrameWnd* frame = nullptr;
  bool created = false;
  if (m_pOnlyDoc) {
    doc = m_pOnlyDoc;
    if (!doc->SaveModified()) return nullptr;
    // The frame that shows it stays: the frame of its first view, else the
    // main window.
    POSITION pos = doc->GetFirstViewPosition();
    if (CView* view = doc->GetNextView(pos)) frame = view->GetParentFrame();
    if (!frame) {
      CWnd* main = AfxGetMainWnd();
      if (main && main->IsKindOf(RUNTIME_CLASS(CFrameWnd))) frame = static_cast<CFrameWnd*>(main);
    }
  } else {
    doc = CreateNewDocument();
    created = true;
  }
  if (!doc) return nullptr;

  if (!frame) {
    // While the frame is made a view that fails and goes must not take the
    // document with it.
    const BOOL autoDelete = doc->m_bAutoDelete;
    doc->m_bAutoDelete = FALSE;
    frame = CreateNewFrame(doc, nullptr);
    doc->m_bAutoDelete = autoDelete;
    if (!frame) {
      if (created) {
        RemoveDocument(doc);
        delete doc;
      }
      return nullptr;
    }
  }

  // A new document that fails is taken away with its frame; the frame's
  // views close it, and one that no view held is deleted here.
  auto dropCreated = [&]() {
    if (!created) return;
    if (frame->GetSafeHwnd()) frame->DestroyWindow();
    if (m_pOnlyDoc == doc) {
      RemoveDocument(doc);
      if (doc->m_bAutoDelete) delete doc;
    }
  };

  if (!lpszPathName) {
    SetDefaultTitle(doc);
    if (!bMakeVisible) doc->m_bEmbedded = TRUE;
    if (!doc->OnNewDocument()) {
      dropCreated();
      return nullptr;
    }
  } else {
    const BOOL wasModified = doc->IsModified();
    doc->SetModifiedFlag(FALSE);
    if (!doc->OnOpenDocument(lpszPathName)) {
      if (created) {
        dropCreated();
      } else if (doc->IsModified()) {
        // The old contents are gone (a read that failed half-way leaves the
        // document modified): it must not keep claiming the old file (a
        // Save would overwrite it with nothing).
        SetDefaultTitle(doc);
        doc->OnNewDocument();
      } else {
        // The open failed before it touched the document: it stays as it
        // was, with its name.
        doc->SetModifiedFlag(wasModified);
      }
      return nullptr;
    }
    doc->SetPathName(lpszPathName);
  }

  CWinApp* app = AfxGetApp();
  if (created && app && !app->m_pMainWnd) app->m_pMainWnd = frame;
  InitialUpdateFrame(frame, doc, bMakeVisible);
  return doc;
}
