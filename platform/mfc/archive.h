// CArchive: buffered loading or storing of values over a CFile.  Values are
// written field by field in little-endian order (int and LONG as 4 bytes,
// float and double as their IEEE bytes); a CString is its length (one byte
// below 255, else 0xFF and a WORD below 0xFFFE, else 0xFF, 0xFFFF and a
// DWORD) followed by its characters.  A value that the file does not hold
// whole throws CArchiveException::endOfFile; storing into a loading archive
// throws readOnly, loading from a storing one writeOnly.
//
// The object form (WriteObject / ReadObject, `ar << pObject`, `ar >>
// pObject`) stores objects of classes made with IMPLEMENT_SERIAL: the first
// time a class is met its record (schema and name), later only its index; an
// object already written in this archive is written again as its index, so
// shared objects come back shared.  The bytes are given in docs/formats.md
// ("Archive object form").  Reading refuses what the bytes cannot hold: an
// unknown tag or index throws badIndex, an unknown class or one that is not
// derived from the expected one badClass, a schema the class does not
// accept badSchema, bytes that run out endOfFile, nesting deeper than
// kMaxObjectDepth genericException; the object whose data was being read is
// deleted before the exception leaves.
#pragma once

#include "platform/mfc/cstring.h"
#include "platform/mfc/exceptions.h"
#include "platform/mfc/file.h"

class CDocument;
class CObject;
struct CRuntimeClass;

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

  // Object form.  Storing writes null as a null tag; an object of a class
  // that cannot be made by name or has no schema throws badClass.
  void WriteObject(const CObject* pOb);
  // Reads one object (or null) that must be of pClassRefRequested or derive
  // from it (any class when null).  An object that was already read comes
  // back as the same pointer; a new one belongs to the caller.
  CObject* ReadObject(const CRuntimeClass* pClassRefRequested);
  // The class part alone: the record the first time, the index later.
  void WriteClass(const CRuntimeClass* pClassRef);
  // Reads a class part (never null); the stored schema into *pSchema.
  const CRuntimeClass* ReadClass(const CRuntimeClass* pClassRefRequested = nullptr, UINT* pSchema = nullptr);
  // While an object's Serialize loads: the schema stored for its class.
  // It answers once per object, then (UINT)-1, as it does outside loading.
  UINT GetObjectSchema();
  // A count of the items that follow, as a DWORD.  Reading refuses a count
  // larger than the bytes the archive still holds (every item takes at
  // least one), with endOfFile, before the caller allocates for it.
  void WriteCount(DWORD_PTR dwCount);
  DWORD_PTR ReadCount();

  CArchive& operator<<(const CObject* pOb) {
    WriteObject(pOb);
    return *this;
  }
  CArchive& operator>>(CObject*& pOb) {
    pOb = ReadObject(nullptr);
    return *this;
  }

  // Objects inside objects deeper than this are refused on both sides, so
  // that hostile input cannot exhaust the stack.
  static constexpr int kMaxObjectDepth = 256;

  // The document being serialised, for the classes that need it.
  CDocument* m_pDocument = nullptr;

 private:
  struct ObjectMaps;
  ObjectMaps& Maps();
  [[noreturn]] void Fail(int cause) const;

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
  ObjectMaps* m_pMaps = nullptr;
  UINT m_nObjectSchema = (UINT)-1;
  int m_nObjectDepth = 0;
};

CArchive& operator<<(CArchive& ar, const CString& s);
CArchive& operator>>(CArchive& ar, CString& s);
