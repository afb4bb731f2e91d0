#include "platform/mfc/file.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/base/winbase.h"
#include "platform/kernel/fileapi.h"

IMPLEMENT_DYNAMIC(CFile, CObject)

const HANDLE CFile::hFileNull = INVALID_HANDLE_VALUE;

namespace {

int64_t UnixTime(const FILETIME& ft) {
  uint64_t t = ((uint64_t)ft.dwHighDateTime << 32) | ft.dwLowDateTime;
  if (t == 0) return 0;
  return (int64_t)(t / 10000000ull) - 11644473600ll;
}

BYTE AttributeBits(DWORD attr) {
  if (attr == INVALID_FILE_ATTRIBUTES) return 0;
  return (BYTE)(attr & (CFile::readOnly | CFile::hidden | CFile::system | CFile::directory | CFile::archive));
}

// The absolute form of a path, '\' turned into '/'; empty when it does not
// fit the status record.
void FullName(LPCSTR name, char* out) {
  out[0] = 0;
  if (name == nullptr || *name == 0) return;
  char norm[MAX_PATH * 4];
  kernel::NormalisePath(name, norm, sizeof norm);
  char full[MAX_PATH * 8];
  if (norm[0] == '/') {
    snprintf(full, sizeof full, "%s", norm);
  } else {
    char cwd[MAX_PATH * 4];
    DWORD n = GetCurrentDirectoryA(sizeof cwd, cwd);
    if (n == 0 || n >= sizeof cwd) return;
    snprintf(full, sizeof full, "%s%s%s", cwd, (n > 0 && cwd[n - 1] == '/') ? "" : "/", norm);
  }
  if (strlen(full) < MAX_PATH) strcpy(out, full);
}

// Size and times of an open handle.
void HandleStatus(HANDLE h, CFileStatus& s) {
  DWORD high = 0;
  DWORD low = GetFileSize(h, &high);
  s.m_size = low == INVALID_FILE_SIZE ? 0 : (((ULONGLONG)high << 32) | low);
  FILETIME c{}, a{}, w{};
  if (GetFileTime(h, &c, &a, &w)) {
    s.m_ctime = UnixTime(c);
    s.m_atime = UnixTime(a);
    s.m_mtime = UnixTime(w);
  }
}

void ThrowLastError(const CString& name) {
  DWORD e = GetLastError();
  CFileException::ThrowOsError(e != 0 ? (LONG)e : (LONG)ERROR_INVALID_FUNCTION, name);
}

}  // namespace

CFile::CFile() : m_hFile(INVALID_HANDLE_VALUE), m_bCloseOnDelete(FALSE) {}

CFile::CFile(HANDLE hFile) : m_hFile(hFile), m_bCloseOnDelete(FALSE) {}

CFile::CFile(LPCSTR lpszFileName, UINT nOpenFlags) : m_hFile(INVALID_HANDLE_VALUE), m_bCloseOnDelete(FALSE) {
  CFileException e;
  if (!Open(lpszFileName, nOpenFlags, &e)) AfxThrowFileException(e.m_cause, e.m_lOsError, e.m_strFileName);
}

CFile::~CFile() {
  if (m_hFile != INVALID_HANDLE_VALUE && m_bCloseOnDelete) Abort();
}

BOOL CFile::Open(LPCSTR lpszFileName, UINT nOpenFlags, CFileException* pError) {
  if (m_hFile != INVALID_HANDLE_VALUE) Abort();
  m_strFileName = lpszFileName;
  DWORD access;
  switch (nOpenFlags & 3) {
    case modeWrite: access = GENERIC_WRITE; break;
    case modeReadWrite: access = GENERIC_READ | GENERIC_WRITE; break;
    default: access = GENERIC_READ; break;
  }
  DWORD disposition = OPEN_EXISTING;
  if (nOpenFlags & modeCreate) disposition = (nOpenFlags & modeNoTruncate) ? OPEN_ALWAYS : CREATE_ALWAYS;
  HANDLE h = CreateFileA(lpszFileName, access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, disposition,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    LONG err = (LONG)GetLastError();
    if (pError) {
      pError->m_lOsError = err;
      pError->m_cause = CFileException::OsErrorToException(err);
      pError->m_strFileName = lpszFileName;
    }
    m_strFileName.Empty();
    return FALSE;
  }
  m_hFile = h;
  m_bCloseOnDelete = TRUE;
  return TRUE;
}

UINT CFile::Read(void* lpBuf, UINT nCount) {
  if (nCount == 0) return 0;
  DWORD n = 0;
  if (!ReadFile(m_hFile, lpBuf, nCount, &n, nullptr)) ThrowLastError(m_strFileName);
  return n;
}

void CFile::Write(const void* lpBuf, UINT nCount) {
  if (nCount == 0) return;
  DWORD n = 0;
  if (!WriteFile(m_hFile, lpBuf, nCount, &n, nullptr)) ThrowLastError(m_strFileName);
  if (n != nCount) AfxThrowFileException(CFileException::diskFull, -1, m_strFileName);
}

LONG CFile::Seek(LONG lOff, UINT nFrom) {
  DWORD method = nFrom == current ? FILE_CURRENT : nFrom == end ? FILE_END : FILE_BEGIN;
  DWORD pos = SetFilePointer(m_hFile, lOff, nullptr, method);
  if (pos == INVALID_SET_FILE_POINTER) ThrowLastError(m_strFileName);
  return (LONG)pos;
}

DWORD CFile::SeekToEnd() { return (DWORD)Seek(0, end); }

void CFile::SeekToBegin() { Seek(0, begin); }

DWORD CFile::GetPosition() const {
  DWORD pos = SetFilePointer(m_hFile, 0, nullptr, FILE_CURRENT);
  if (pos == INVALID_SET_FILE_POINTER) ThrowLastError(m_strFileName);
  return pos;
}

DWORD CFile::GetLength() const {
  DWORD n = GetFileSize(m_hFile, nullptr);
  if (n == INVALID_FILE_SIZE) ThrowLastError(m_strFileName);
  return n;
}

void CFile::SetLength(DWORD dwNewLen) {
  DWORD pos = GetPosition();
  if (SetFilePointer(m_hFile, (LONG)dwNewLen, nullptr, FILE_BEGIN) == INVALID_SET_FILE_POINTER ||
      !SetEndOfFile(m_hFile))
    ThrowLastError(m_strFileName);
  if (SetFilePointer(m_hFile, (LONG)pos, nullptr, FILE_BEGIN) == INVALID_SET_FILE_POINTER)
    ThrowLastError(m_strFileName);
}

void CFile::Flush() {
  if (m_hFile == INVALID_HANDLE_VALUE) return;
  if (!FlushFileBuffers(m_hFile)) ThrowLastError(m_strFileName);
}

void CFile::Close() {
  if (m_hFile == INVALID_HANDLE_VALUE) return;
  BOOL ok = CloseHandle(m_hFile);
  DWORD err = GetLastError();
  m_hFile = INVALID_HANDLE_VALUE;
  m_bCloseOnDelete = FALSE;
  CString name = m_strFileName;
  m_strFileName.Empty();
  if (!ok) CFileException::ThrowOsError(err != 0 ? (LONG)err : (LONG)ERROR_INVALID_HANDLE, name);
}

void CFile::Abort() {
  if (m_hFile != INVALID_HANDLE_VALUE) CloseHandle(m_hFile);
  m_hFile = INVALID_HANDLE_VALUE;
  m_bCloseOnDelete = FALSE;
  m_strFileName.Empty();
}

BOOL CFile::GetStatus(CFileStatus& rStatus) const {
  memset(&rStatus, 0, sizeof rStatus);
  if (m_hFile == INVALID_HANDLE_VALUE) return FALSE;
  HandleStatus(m_hFile, rStatus);
  FullName(m_strFileName, rStatus.m_szFullName);
  if (!m_strFileName.IsEmpty()) rStatus.m_attribute = AttributeBits(GetFileAttributesA(m_strFileName));
  return TRUE;
}

BOOL CFile::GetStatus(LPCSTR lpszFileName, CFileStatus& rStatus) {
  memset(&rStatus, 0, sizeof rStatus);
  if (lpszFileName == nullptr || *lpszFileName == 0) return FALSE;
  DWORD attr = GetFileAttributesA(lpszFileName);
  if (attr == INVALID_FILE_ATTRIBUTES) return FALSE;
  rStatus.m_attribute = AttributeBits(attr);
  FullName(lpszFileName, rStatus.m_szFullName);
  if (!(attr & FILE_ATTRIBUTE_DIRECTORY)) {
    // Size and times come from the open file; a file we may not read keeps 0.
    HANDLE h = CreateFileA(lpszFileName, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, 0, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
      HandleStatus(h, rStatus);
      CloseHandle(h);
    }
  }
  return TRUE;
}

CString CFile::GetFileName() const {
  int slash = std::max(m_strFileName.ReverseFind('/'), m_strFileName.ReverseFind('\\'));
  return m_strFileName.Mid(slash + 1);
}

CString CFile::GetFileTitle() const {
  CString name = GetFileName();
  int dot = name.ReverseFind('.');
  return dot > 0 ? name.Left(dot) : name;
}

CString CFile::GetFilePath() const { return m_strFileName; }

void CFile::SetFilePath(LPCSTR lpszNewName) { m_strFileName = lpszNewName; }

void CFile::Rename(LPCSTR lpszOldName, LPCSTR lpszNewName) {
  if (!MoveFileA(lpszOldName, lpszNewName)) ThrowLastError(lpszOldName);
}

void CFile::Remove(LPCSTR lpszFileName) {
  if (!DeleteFileA(lpszFileName)) ThrowLastError(lpszFileName);
}
