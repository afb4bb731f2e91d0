// CArchive: buffered loading or storing of values over a CFile.  Values are
// written field by field in little-endian order (int and LONG as 4 bytes,
// float and double as their IEEE bytes); a CString is its length (one byte
// below 255, else 0xFF and a WORD below 0xFFFE, else 0xFF, 0xFFFF and a
// DWORD) followed by its characters.  A value that the file does not hold
// whole throws CArchiveException::endOfFile; storing into a loading archive
// throws readOnly, loading from a storing one writeOnly.
#pragma once

#include "platform/mfc/cstring.h"
#include "platform/mfc/exceptions.h"
#include "platform/mfc/file.h"

class CDocument;

class CArchive {
 public:
  enum Mode { store = 0, load = 1, bNoFlushOnDelete = 2, bNoByteSwap = 4 };

  // nBufSize is at least 128; lpBuf, when given, is the caller's buffer of
  // that size.
  CArchive(CFile* pFile, UINT nMode, int nBufSize = 4096, void* lpBuf = nullptr);
  // A storing archive that was not closed flushes here, unless made with
  // bNoFlushOnDelete; errors are dropped.
  ~CArchive();
  CArchive(const CArchive&) = delete;
  CArchive& operator=(const CArchive&) = delete;

  BOOL IsLoading() const { return (m_nMode & load) != 0; }
  BOOL IsStoring() const { return (m_nMode & load) == 0; }
  BOOL IsByteSwapping() const { return FALSE; }
  CFile* GetFile() const { return m_pFile; }

  // Reads up to nMax bytes; fewer at the end of the file (no exception).
  UINT Read(void* lpBuf, UINT nMax);
  void Write(const void* lpBuf, UINT nMax);
  // Storing: writes the buffer to the file.  Loading: drops the buffered
  // bytes and puts the file back where the archive has read to.
  void Flush();
  // Flushes and detaches from the file, which stays open.
  void Close();
  // Detaches without flushing.
  void Abort();

  // Writes the text without its terminator and adds no line end.
  void WriteString(LPCSTR lpsz);
  // Reads one line (ended by LF, a CR before it is dropped) of at most
  // nMax - 1 characters into lpsz; null at the end of the file.
  LPSTR ReadString(LPSTR lpsz, UINT nMax);
  // Reads one whole line; FALSE at the end of the file.
  BOOL ReadString(CString& rString);

  CArchive& operator<<(BYTE by);
  CArchive& operator<<(char ch);
  CArchive& operator<<(WORD w);
  CArchive& operator<<(short s);
  CArchive& operator<<(LONG l);  // also int
  CArchive& operator<<(DWORD dw);  // also UINT
  CArchive& operator<<(float f);
  CArchive& operator<<(double d);
  CArchive& operator<<(bool) = delete;  // say which size is meant

  CArchive& operator>>(BYTE& by);
  CArchive& operator>>(char& ch);
  CArchive& operator>>(WORD& w);
  CArchive& operator>>(short& s);
  CArchive& operator>>(LONG& l);
  CArchive& operator>>(DWORD& dw);
  CArchive& operator>>(float& f);
  CArchive& operator>>(double& d);

  // The document being serialised, for the classes that need it.
  CDocument* m_pDocument = nullptr;

 private:
  // Loading: makes at least n bytes available in the buffer or throws
  // endOfFile.
  void Need(UINT n);
  // Storing: makes room for n bytes.
  void Room(UINT n);
  void CheckLoading() const;
  void CheckStoring() const;
  void WriteBuffer();
  // Loading: the bytes the buffer and the file still hold.
  ULONGLONG Remaining() const;
  friend CArchive& operator>>(CArchive& ar, CString& s);

  CFile* m_pFile;
  UINT m_nMode;
  int m_nBufSize;
  BYTE* m_lpBufStart;
  BYTE* m_lpBufCur;
  BYTE* m_lpBufMax;
  BOOL m_bUserBuf;
};

CArchive& operator<<(CArchive& ar, const CString& s);
CArchive& operator>>(CArchive& ar, CString& s);
