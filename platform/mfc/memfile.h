// CMemFile: a file in a memory block.  A growable one (nGrowBytes above 0)
// grows in whole steps of nGrowBytes with realloc whenever a write or seek
// passes the block's end; one with nGrowBytes 0 never grows, and passing its
// end throws CMemoryException*.  Bytes between the old end and a write past
// it read as zeros.
#pragma once

#include "platform/mfc/file.h"

class CMemFile : public CFile {
  DECLARE_DYNAMIC(CMemFile)
 public:
  explicit CMemFile(UINT nGrowBytes = 1024);
  // The same as Attach.
  CMemFile(BYTE* lpBuffer, UINT nBufferSize, UINT nGrowBytes = 0);
  ~CMemFile() override;

  // Takes a caller's block.  With nGrowBytes 0 the block's content is the
  // file (its length is nBufferSize); otherwise the file starts empty and
  // the block is grown with realloc, so it must come from malloc.  The
  // caller keeps the block: it is never freed here.
  void Attach(BYTE* lpBuffer, UINT nBufferSize, UINT nGrowBytes = 0);
  // Hands the block back and leaves an empty file.  A block allocated here
  // is the caller's from then on (free it with free()).
  BYTE* Detach();

  BOOL Open(LPCSTR lpszFileName, UINT nOpenFlags, CFileException* pError = nullptr) override;
  UINT Read(void* lpBuf, UINT nCount) override;
  void Write(const void* lpBuf, UINT nCount) override;
  LONG Seek(LONG lOff, UINT nFrom) override;
  DWORD GetPosition() const override;
  DWORD GetLength() const override;
  void SetLength(DWORD dwNewLen) override;
  void Flush() override;
  void Close() override;
  void Abort() override;
  BOOL GetStatus(CFileStatus& rStatus) const override;

 protected:
  // The block's memory calls.
  virtual BYTE* Alloc(SIZE_T nBytes);
  virtual BYTE* Realloc(BYTE* lpMem, SIZE_T nBytes);
  virtual void Free(BYTE* lpMem);
  // Makes the block at least dwNewLen bytes long or throws.
  virtual void GrowFile(DWORD dwNewLen);

  UINT m_nGrowBytes;
  DWORD m_nPosition;
  DWORD m_nBufferSize;
  DWORD m_nFileSize;
  BYTE* m_lpBuffer;
  BOOL m_bAutoDelete;
};
