#include "platform/mfc/document.h"

#include <cstdint>
#include <unistd.h>

#include <algorithm>
#include <string>

#include "platform/comdlg/commdlg.h"
#include "platform/kernel/savefile.h"
#include "platform/mfc/app.h"
#include "platform/mfc/archive.h"
#include "platform/mfc/cmdui.h"
#include "platform/mfc/doctempl.h"
#include "platform/mfc/frame.h"
#include "platform/mfc/memfile.h"
#include "platform/mfc/view.h"
#include "platform/user/winuser.h"

IMPLEMENT_DYNAMIC(CDocument, CObject)

CDocument::~CDocument() {
  // Views that outlive the document show nothing rather than a dead object.
  for (CView* v : m_viewList)
    if (v->GetDocument() == this) v->SetDocument(nullptr);
  m_viewList.clear();
  if (m_pDocTemplate) m_pDocTemplate->RemoveDocument(this);
}

void CDocument::SetPathName(LPCSTR lpszPathName, BOOL bAddToMRU) {
  m_strPathName = lpszPathName;
  int cut = -1;
  for (int i = 0; i < m_strPathName.GetLength(); ++i)
    if (m_strPathName[i] == '/' || m_strPathName[i] == '\\') cut = i;
  SetTitle(m_strPathName.Mid(cut + 1));
  if (bAddToMRU && !m_strPathName.IsEmpty())
    if (CWinApp* app = AfxGetApp()) app->AddToRecentFileList(m_strPathName);
}

void CDocument::SetTitle(LPCSTR lpszTitle) {
  m_strTitle = lpszTitle;
  UpdateFrameTitles();
}

void CDocument::UpdateFrameTitles() {
  std::vector<CFrameWnd*> frames;
  for (CView* v : m_viewList)
    if (CFrameWnd* f = v->GetParentFrame())
      if (std::find(frames.begin(), frames.end(), f) == frames.end()) frames.push_back(f);
  for (CFrameWnd* f : frames) f->OnUpdateFrameTitle(TRUE);
}

// --- Views ------------------------------------------------------------------------

void CDocument::AddView(CView* pView) {
  if (!pView) return;
  if (std::find(m_viewList.begin(), m_viewList.end(), pView) != m_viewList.end()) return;
  m_viewList.push_back(pView);
  pView->SetDocument(this);
  OnChangedViewList();
}

void CDocument::RemoveView(CView* pView) {
  auto it = std::find(m_viewList.begin(), m_viewList.end(), pView);
  if (it == m_viewList.end()) return;
  m_viewList.erase(it);
  if (pView->GetDocument() == this) pView->SetDocument(nullptr);
  OnChangedViewList();
}

POSITION CDocument::GetFirstViewPosition() const {
  return m_viewList.empty() ? nullptr : reinterpret_cast<POSITION>(uintptr_t(1));
}

CView* CDocument::GetNextView(POSITION& rPosition) const {
  const size_t i = size_t(reinterpret_cast<uintptr_t>(rPosition));
  if (i == 0 || i > m_viewList.size()) {
    rPosition = nullptr;
    return nullptr;
  }
  rPosition = i < m_viewList.size() ? reinterpret_cast<POSITION>(uintptr_t(i + 1)) : nullptr;
  return m_viewList[i - 1];
}

void CDocument::UpdateAllViews(CView* pSender, LPARAM lHint, CObject* pHint) {
  // By index: a view's update may add or remove views.
  for (size_t i = 0; i < m_viewList.size(); ++i)
    if (m_viewList[i] != pSender) m_viewList[i]->OnUpdate(pSender, lHint, pHint);
}

void CDocument::OnChangedViewList() {
  if (m_viewList.empty() && m_bAutoDelete && !m_bClosing) {
    OnCloseDocument();
    return;
  }
  if (!m_bClosing) UpdateFrameTitles();
}

// --- Closing and saving -------------------------------------------------------------

void CDocument::OnCloseDocument() {
  if (m_bClosing) return;
  m_bClosing = TRUE;
  // The frames go first; their views leave the list as their windows go.
  // A view without a frame is destroyed itself, and one whose window is
  // gone already (or never takes itself out) is taken out here, so the
  // loop always ends.
  while (!m_viewList.empty()) {
    CView* view = m_viewList.front();
    const size_t before = m_viewList.size();
    CFrameWnd* frame = view->GetParentFrame();
    if (frame && frame->GetSafeHwnd()) {
      frame->DestroyWindow();
    } else if (view->GetSafeHwnd()) {
      view->DestroyWindow();
    }
    if (m_viewList.size() == before && !m_viewList.empty() && m_viewList.front() == view) {
      m_viewList.erase(m_viewList.begin());
      if (view->GetDocument() == this) view->SetDocument(nullptr);
    }
  }
  DeleteContents();
  m_bClosing = FALSE;
  if (m_bAutoDelete) delete this;
}

BOOL CDocument::CanCloseFrame(CFrameWnd* pFrame) {
  // Another frame still shows the document: it stays open, nothing to ask.
  for (CView* v : m_viewList)
    if (v->GetParentFrame() != pFrame) return TRUE;
  return SaveModified();
}

BOOL CDocument::SaveModified() {
  if (!IsModified()) return TRUE;
  CString name = m_strTitle;
  if (name.IsEmpty()) name = AfxFrameworkString(AFX_IDS_UNTITLED);
  CString prompt = AfxFrameworkString(AFX_IDP_ASK_TO_SAVE);
  std::string text = (LPCSTR)prompt;
  const size_t at = text.find("%1");
  if (at != std::string::npos) text.replace(at, 2, (LPCSTR)name);
  CWinApp* app = AfxGetApp();
  HWND owner = AfxGetSafeHwnd(AfxGetMainWnd());
  switch (::MessageBoxA(owner, text.c_str(), app ? app->m_pszAppName : nullptr, MB_YESNOCANCEL | MB_ICONEXCLAMATION)) {
    case IDCANCEL:
      return FALSE;
    case IDYES:
      return DoFileSave();
    default:
      return TRUE;
  }
}

BOOL CDocument::DoSave(LPCSTR lpszPathName, BOOL bReplace) {
  CString newName = lpszPathName ? lpszPathName : "";
  if (!lpszPathName) {
    newName = m_strPathName;
    if (bReplace && newName.IsEmpty()) {
      // An untitled document offers its title, cut before the first
      // character a file name should not hold, and the type's extension.
      std::string title = (LPCSTR)m_strTitle;
      const size_t cut = title.find_first_of(" #%;/\\");
      if (cut != std::string::npos) title.resize(cut);
      CString ext;
      if (m_pDocTemplate && m_pDocTemplate->GetDocString(ext, CDocTemplate::filterExt) && !ext.IsEmpty()) {
        if (ext[0] != '.') title += '.';
        title += (LPCSTR)ext;
      }
      newName = title.c_str();
    }
    CWinApp* app = AfxGetApp();
    if (!app || !app->DoPromptFileName(newName, bReplace ? AFX_IDS_SAVEFILE : AFX_IDS_SAVEFILECOPY,
                                       OFN_HIDEREADONLY | OFN_PATHMUSTEXIST, FALSE, m_pDocTemplate))
      return FALSE;
  }
  // OnSaveDocument replaces the file in one rename: a failed save leaves
  // the chosen file as it was, so nothing is removed here.
  if (!OnSaveDocument(newName)) return FALSE;
  if (bReplace) SetPathName(newName);
  return TRUE;
}

BOOL CDocument::DoFileSave() {
  // A file that exists but cannot be written is saved under a new name.
  const bool readOnly = !m_strPathName.IsEmpty() && ::access(kernel::HostPath(m_strPathName).c_str(), F_OK) == 0 &&
                        ::access(kernel::HostPath(m_strPathName).c_str(), W_OK) != 0;
  if (m_strPathName.IsEmpty() || readOnly) return DoSave(nullptr);
  return DoSave(m_strPathName);
}

BOOL CDocument::OnCmdMsg(UINT nID, int nCode, void* pExtra, void* pHandlerInfo) {
  if (nID != ID_FILE_SAVE && nID != ID_FILE_SAVE_AS) return FALSE;
  // Both are always enabled: no update handler, so the command's presence
  // decides.
  if (nCode != CN_COMMAND) return FALSE;
  if (pHandlerInfo) {
    static_cast<AFX_CMDHANDLERINFO*>(pHandlerInfo)->pTarget = nullptr;
    return TRUE;
  }
  if (nID == ID_FILE_SAVE)
    DoFileSave();
  else
    DoSave(nullptr);
  return TRUE;
}

BOOL CDocument::OnNewDocument() {
  DeleteContents();
  m_strPathName.Empty();
  SetModifiedFlag(FALSE);
  return TRUE;
}

BOOL CDocument::OnOpenDocument(LPCSTR lpszPathName) {
  CFileException fileError;
  CFile file;
  if (!file.Open(lpszPathName, CFile::modeRead | CFile::shareDenyWrite, &fileError)) {
    ReportSaveLoadException(lpszPathName, &fileError, FALSE);
    return FALSE;
  }
  DeleteContents();
  // Marked modified while the data is read: a reader that stops half-way
  // leaves no document that claims to match its file.
  SetModifiedFlag(TRUE);
  try {
    CArchive ar(&file, CArchive::load | CArchive::bNoFlushOnDelete);
    ar.m_pDocument = this;
    Serialize(ar);
    ar.Close();
    file.Close();
  } catch (CException* e) {
    file.Abort();
    // What was read goes; the document stays modified, as it matches no
    // file (its template then makes it untitled).
    DeleteContents();
    ReportSaveLoadException(lpszPathName, e, FALSE);
    e->Delete();
    return FALSE;
  }
  SetModifiedFlag(FALSE);
  return TRUE;
}

BOOL CDocument::OnSaveDocument(LPCSTR lpszPathName) {
  if (lpszPathName == nullptr || *lpszPathName == 0) {
    CFileException bad(CFileException::badPath, -1, lpszPathName);
    ReportSaveLoadException(lpszPathName, &bad, TRUE);
    return FALSE;
  }
  std::string bytes;
  try {
    CMemFile mem;
    mem.SetFilePath(lpszPathName);
    {
      CArchive ar(&mem, CArchive::store | CArchive::bNoFlushOnDelete);
      ar.m_pDocument = this;
      Serialize(ar);
      ar.Close();
    }
    DWORD n = mem.GetLength();
    bytes.resize(n);
    mem.SeekToBegin();
    if (n != 0 && mem.Read(bytes.data(), n) != n) AfxThrowFileException(CFileException::genericException, -1, lpszPathName);
  } catch (CException* e) {
    ReportSaveLoadException(lpszPathName, e, TRUE);
    e->Delete();
    return FALSE;
  }
  DWORD err = kernel::SaveWholeFile(lpszPathName, bytes);
  // Making a file fails with "not found" only when its folder is missing.
  if (err == ERROR_FILE_NOT_FOUND) err = ERROR_PATH_NOT_FOUND;
  if (err != ERROR_SUCCESS) {
    CFileException failed(CFileException::OsErrorToException((LONG)err), (LONG)err, lpszPathName);
    ReportSaveLoadException(lpszPathName, &failed, TRUE);
    return FALSE;
  }
  SetModifiedFlag(FALSE);
  return TRUE;
}
