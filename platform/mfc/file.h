// CFile: an unbuffered binary file over the kernel's file calls.  Errors
// throw CFileException*, except Open, which answers FALSE and fills the
// exception record it is given.
#pragma once

#include "platform/mfc/cstring.h"
#include "platform/mfc/exceptions.h"
#include "platform/mfc/object.h"

// What GetStatus reports.  Times are seconds since 1970-01-01 UTC (0 when
// unknown); the attribute uses the CFile::Attribute bits.
struct CFileStatus {
  int64_t m_ctime;
  int64_t m_mtime;
  int64_t m_atime;
  ULONGLONG m_size;
  BYTE m_attribute;
  BYTE m_padding;
  char m_szFullName[MAX_PATH];
};

class CFile : public CObject {
  DECLARE_DYNAMIC(CFile)
 public:
  enum OpenFlags : UINT {
    modeRead = 0x0000,
    modeWrite = 0x0001,
    modeReadWrite = 0x0002,
    shareCompat = 0x0000,
    shareExclusive = 0x0010,
    shareDenyWrite = 0x0020,
    shareDenyRead = 0x0030,
    shareDenyNone = 0x0040,
    modeNoInherit = 0x0080,
    modeCreate = 0x1000,
    modeNoTruncate = 0x2000,
    typeText = 0x4000,
    typeBinary = 0x8000,
  };
  enum Attribute : BYTE {
    normal = 0x00,
    readOnly = 0x01,
    hidden = 0x02,
    system = 0x04,
    volume = 0x08,
    directory = 0x10,
    archive = 0x20,
  };
  enum SeekPosition : UINT { begin = 0, current = 1, end = 2 };

  // The value of m_hFile when no file is open.
  static const HANDLE hFileNull;

  CFile();
  // Wraps an open kernel file handle, which the object does not close.
  explicit CFile(HANDLE hFile);
  // Opens the file or throws CFileException*.
  CFile(LPCSTR lpszFileName, UINT nOpenFlags);
  ~CFile() override;
  CFile(const CFile&) = delete;
  CFile& operator=(const CFile&) = delete;

  // Opens a file: modeRead / modeWrite / modeReadWrite; modeCreate makes the
  // file empty unless modeNoTruncate is given too; the share and type bits
  // change nothing on this system.  FALSE on failure, with the cause, the
  // last-error word and the name in *pError when given.
  virtual BOOL Open(LPCSTR lpszFileName, UINT nOpenFlags, CFileException* pError = nullptr);
  // Reads up to nCount bytes; the count read, 0 at the end.
  virtual UINT Read(void* lpBuf, UINT nCount);
  // Writes all nCount bytes; a short write throws diskFull.
  virtual void Write(const void* lpBuf, UINT nCount);
  // Moves the position; a position before the start throws badSeek.
  virtual LONG Seek(LONG lOff, UINT nFrom);
  DWORD SeekToEnd();
  void SeekToBegin();
  virtual DWORD GetPosition() const;
  virtual DWORD GetLength() const;
  // Cuts or extends the file; the position is kept.
  virtual void SetLength(DWORD dwNewLen);
  // Forces the file's data to the disk.
  virtual void Flush();
  // Closes the file; errors throw.  Nothing happens when none is open.
  virtual void Close();
  // Closes the file, ignoring errors.
  virtual void Abort();
  virtual BOOL GetStatus(CFileStatus& rStatus) const;

  CString GetFileName() const;   // the last part of the path
  CString GetFileTitle() const;  // the last part without its extension
  CString GetFilePath() const;   // the path as opened
  void SetFilePath(LPCSTR lpszNewName);

  // The status of a named file; FALSE when it does not exist.
  static BOOL GetStatus(LPCSTR lpszFileName, CFileStatus& rStatus);
  // Renaming fails (throws) when the target exists.
  static void Rename(LPCSTR lpszOldName, LPCSTR lpszNewName);
  static void Remove(LPCSTR lpszFileName);

  HANDLE m_hFile;

 protected:
  BOOL m_bCloseOnDelete;
  CString m_strFileName;
};
