/*
 * Implements file reading, writing and seeking over one memory block. m_nBufferSize is the block's
 * capacity, m_nFileSize the part that counts as file content, and m_nPosition may lie beyond that
 * content after a seek. Write, Seek and SetLength call GrowFile before they touch the block or
 * move the position. m_bAutoDelete tells whether the object frees the block.
 */
#include "platform/mfc/memfile.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>

IMPLEMENT_DYNAMIC(CMemFile, CFile)

CMemFile::CMemFile(UINT nGrowBytes)
    : m_nGrowBytes(nGrowBytes),
      m_nPosition(0),
      m_nBufferSize(0),
      m_nFileSize(0),
      m_lpBuffer(nullptr),
      m_bAutoDelete(TRUE) {}

// The delegated constructor leaves a null buffer, so Attach finds no earlier block to free.
CMemFile::CMemFile(BYTE* lpBuffer, UINT nBufferSize, UINT nGrowBytes) : CMemFile(nGrowBytes) {
  Attach(lpBuffer, nBufferSize, nGrowBytes);
}

CMemFile::~CMemFile() {
  if (m_lpBuffer && m_bAutoDelete) Free(m_lpBuffer);
}

void CMemFile::Attach(BYTE* lpBuffer, UINT nBufferSize, UINT nGrowBytes) {
  if (m_lpBuffer && m_bAutoDelete) Free(m_lpBuffer);
  m_lpBuffer = lpBuffer;
  m_nBufferSize = lpBuffer ? nBufferSize : 0;
  m_nGrowBytes = nGrowBytes;
  // A 100-byte block gives length 100 with nGrowBytes 0, but length 0 and capacity 100 with
  // nGrowBytes 64.
  m_nFileSize = nGrowBytes == 0 ? m_nBufferSize : 0;
  m_nPosition = 0;
  m_bAutoDelete = FALSE;
}

BYTE* CMemFile::Detach() {
  BYTE* p = m_lpBuffer;
  m_lpBuffer = nullptr;
  m_nBufferSize = m_nFileSize = m_nPosition = 0;
  // The next block will be allocated by this object, so it must be freed here again.
  m_bAutoDelete = TRUE;
  return p;
}

BOOL CMemFile::Open(LPCSTR, UINT, CFileException* pError) {
  // A memory file has no name to open.
  if (pError) pError->m_cause = CFileException::genericException;
  return FALSE;
}

// These three work as a set: a class overriding one must keep the others matching, since a block
// passes between them.
BYTE* CMemFile::Alloc(SIZE_T nBytes) { return static_cast<BYTE*>(malloc(nBytes)); }
BYTE* CMemFile::Realloc(BYTE* lpMem, SIZE_T nBytes) { return static_cast<BYTE*>(realloc(lpMem, nBytes)); }
void CMemFile::Free(BYTE* lpMem) { free(lpMem); }

void CMemFile::GrowFile(DWORD dwNewLen) {
  if (dwNewLen <= m_nBufferSize) return;
  if (m_nGrowBytes == 0) AfxThrowMemoryException();
  // Rounds up to whole steps in 64 bits so the sum cannot wrap: with steps of 1024, 1025 bytes
  // give 2048.
  uint64_t size = ((uint64_t)dwNewLen + m_nGrowBytes - 1) / m_nGrowBytes * m_nGrowBytes;
  if (size > UINT32_MAX) AfxThrowMemoryException();
  BYTE* p = m_lpBuffer ? Realloc(m_lpBuffer, (SIZE_T)size) : Alloc((SIZE_T)size);
  // The members still describe the old block here, so a failed realloc loses nothing.
  if (p == nullptr) AfxThrowMemoryException();
  memset(p + m_nBufferSize, 0, (size_t)(size - m_nBufferSize));
  m_lpBuffer = p;
  m_nBufferSize = (DWORD)size;
}

UINT CMemFile::Read(void* lpBuf, UINT nCount) {
  // A position past the end must stop here, or the unsigned subtraction below would wrap.
  if (m_nPosition >= m_nFileSize || nCount == 0) return 0;
  UINT n = std::min<DWORD>(nCount, m_nFileSize - m_nPosition);
  memcpy(lpBuf, m_lpBuffer + m_nPosition, n);
  m_nPosition += n;
  return n;
}

void CMemFile::Write(const void* lpBuf, UINT nCount) {
  if (nCount == 0) return;
  uint64_t end = (uint64_t)m_nPosition + nCount;
  if (end > UINT32_MAX) AfxThrowFileException(CFileException::diskFull);
  // Growing clears only new memory; bytes already in the block may hold old content, hence the
  // fill that follows.
  GrowFile((DWORD)end);
  // Bytes skipped by a seek past the end read as zeros.
  if (m_nPosition > m_nFileSize) memset(m_lpBuffer + m_nFileSize, 0, m_nPosition - m_nFileSize);
  memcpy(m_lpBuffer + m_nPosition, lpBuf, nCount);
  m_nPosition = (DWORD)end;
  if (m_nPosition > m_nFileSize) m_nFileSize = m_nPosition;
}

LONG CMemFile::Seek(LONG lOff, UINT nFrom) {
  // Any other nFrom counts from the start.
  int64_t base = nFrom == current ? (int64_t)m_nPosition : nFrom == end ? (int64_t)m_nFileSize : 0;
  int64_t target = base + lOff;
  if (target < 0 || target > LONG_MAX) AfxThrowFileException(CFileException::badSeek);
  // Enlarges the block but not the file: GetLength changes only once something is written.
  GrowFile((DWORD)target);
  m_nPosition = (DWORD)target;
  return (LONG)target;
}

DWORD CMemFile::GetPosition() const { return m_nPosition; }
DWORD CMemFile::GetLength() const { return m_nFileSize; }

void CMemFile::SetLength(DWORD dwNewLen) {
  GrowFile(dwNewLen);
  if (dwNewLen > m_nFileSize) memset(m_lpBuffer + m_nFileSize, 0, dwNewLen - m_nFileSize);
  // Cutting to 50 with the position at 80 moves it to 50; the block keeps its capacity.
  if (dwNewLen < m_nPosition) m_nPosition = dwNewLen;
  m_nFileSize = dwNewLen;
}

void CMemFile::Flush() {}

void CMemFile::Close() {
  if (m_lpBuffer && m_bAutoDelete) Free(m_lpBuffer);
  m_lpBuffer = nullptr;
  m_nBufferSize = m_nFileSize = m_nPosition = 0;
}

void CMemFile::Abort() { Close(); }

BOOL CMemFile::GetStatus(CFileStatus& rStatus) const {
  memset(&rStatus, 0, sizeof rStatus);
  rStatus.m_size = m_nFileSize;
  return TRUE;
}
