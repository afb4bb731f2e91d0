#include "platform/mfc/document.h"

#include <string>

#include "platform/kernel/savefile.h"
#include "platform/mfc/archive.h"
#include "platform/mfc/memfile.h"

IMPLEMENT_DYNAMIC(CDocument, CObject)

void CDocument::SetPathName(LPCSTR lpszPathName, BOOL) {
  m_strPathName = lpszPathName;
  int cut = -1;
  for (int i = 0; i < m_strPathName.GetLength(); ++i)
    if (m_strPathName[i] == '/' || m_strPathName[i] == '\\') cut = i;
  m_strTitle = m_strPathName.Mid(cut + 1);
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
    DeleteContents();
    SetModifiedFlag(FALSE);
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
