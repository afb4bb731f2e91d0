/*
 * Moves typed values and whole object graphs between memory and a CFile through one buffer, in a
 * byte order that does not depend on the machine. Storing operators make room with Room, put their
 * bytes at the cursor and let WriteBuffer empty the buffer; loading operators call Need, which
 * refills it or throws. Objects are built on top of this: both sides number classes and objects in
 * the order they first appear, so an index written by one side means the same thing to the other.
 * The two sides must therefore add to their tables at matching points. A storing archive should be
 * closed before its file is, since bytes may still wait in the buffer.
 */
#include "platform/mfc/archive.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "platform/mfc/object.h"

namespace {

// The lowest byte goes first: 0x1234 with n = 2 is written as 34 12.
void PutLE(BYTE* p, uint64_t v, int n) {
  for (int i = 0; i < n; ++i) p[i] = (BYTE)(v >> (8 * i));
}

uint64_t GetLE(const BYTE* p, int n) {
  uint64_t v = 0;
  // Each byte is widened to 64 bits before the shift, since shifts of up to 56 bits would not fit
  // an int.
  for (int i = 0; i < n; ++i) v |= (uint64_t)p[i] << (8 * i);
  return v;
}

}  // namespace

// What the archive has met so far: classes and objects in the order of
// their first appearance; their indices are the stored ones.
struct CArchive::ObjectMaps {
  // Storing.
  std::unordered_map<const CRuntimeClass*, DWORD> storedClasses;
  // Objects are recognised by address, so each one must stay alive until storing ends; a new
  // object at a freed address would be written as a reference to the old one.
  std::unordered_map<const CObject*, DWORD> storedObjects;
  // Loading.  An object whose read failed leaves a null entry, so that a
  // later reference to it is refused instead of reaching freed memory.
  struct LoadedClass {
    const CRuntimeClass* cls;
    // The stored schema is kept beside the class, because later objects of the class carry only an
    // index and still need it.
    UINT schema;
  };
  std::vector<LoadedClass> loadedClasses;
  std::vector<CObject*> loadedObjects;
};

// The minimum of 128 bytes lets every fixed-size value, at most 8 bytes, fit into the buffer
// whole, which Need and Room rely on.
CArchive::CArchive(CFile* pFile, UINT nMode, int nBufSize, void* lpBuf)
    : m_pFile(pFile), m_nMode(nMode), m_nBufSize(nBufSize < 128 ? 128 : nBufSize), m_bUserBuf(lpBuf != nullptr) {
  if (lpBuf) {
    m_lpBufStart = static_cast<BYTE*>(lpBuf);
  } else {
    m_lpBufStart = static_cast<BYTE*>(malloc((size_t)m_nBufSize));
    if (m_lpBufStart == nullptr) AfxThrowMemoryException();
  }
  m_lpBufCur = m_lpBufStart;
  // Loading starts with nothing buffered, storing with the whole buffer free.
  m_lpBufMax = IsLoading() ? m_lpBufStart : m_lpBufStart + m_nBufSize;
}

CArchive::~CArchive() {
  // After Close or Abort the file pointer is null and nothing is written here. A loading archive
  // is not flushed either, so only Flush or Close puts its file position back.
  if (m_pFile != nullptr && IsStoring() && !(m_nMode & bNoFlushOnDelete)) {
    try {
      WriteBuffer();
    } catch (CException* e) {
      // An exception must not leave a destructor, so a caller that has to learn of a failed write
      // must call Close itself.
      e->Delete();
    }
  }
  if (!m_bUserBuf) free(m_lpBufStart);
  delete m_pMaps;
}

void CArchive::CheckLoading() const {
  if (!IsLoading()) AfxThrowArchiveException(CArchiveException::writeOnly, m_pFile ? (LPCSTR)m_pFile->GetFilePath() : nullptr);
}

void CArchive::CheckStoring() const {
  if (!IsStoring()) AfxThrowArchiveException(CArchiveException::readOnly, m_pFile ? (LPCSTR)m_pFile->GetFilePath() : nullptr);
}

void CArchive::WriteBuffer() {
  if (m_pFile == nullptr || !IsStoring()) return;
  UINT n = (UINT)(m_lpBufCur - m_lpBufStart);
  // The cursor is reset before the write, so if Write throws, the destructor finds an empty buffer
  // and does not write the same bytes again.
  m_lpBufCur = m_lpBufStart;
  if (n) m_pFile->Write(m_lpBufStart, n);
}

// With 3 bytes left and 4 needed, the 3 move to the front and the file is read in behind them. On
// failure the cursor has not passed them, so no part of the value is consumed.
void CArchive::Need(UINT n) {
  CheckLoading();
  UINT have = (UINT)(m_lpBufMax - m_lpBufCur);
  if (have >= n) return;
  // Move what is left to the front and read behind it.
  if (have) memmove(m_lpBufStart, m_lpBufCur, have);
  m_lpBufCur = m_lpBufStart;
  m_lpBufMax = m_lpBufStart + have;
  // A read may deliver less than asked for, so it is repeated until n bytes are there or the file
  // gives none.
  while (have < n && m_pFile != nullptr) {
    UINT got = m_pFile->Read(m_lpBufMax, (UINT)m_nBufSize - have);
    if (got == 0) break;
    have += got;
    m_lpBufMax += got;
  }
  if (have < n) AfxThrowArchiveException(CArchiveException::endOfFile, m_pFile ? (LPCSTR)m_pFile->GetFilePath() : nullptr);
}

void CArchive::Room(UINT n) {
  CheckStoring();
  if ((UINT)(m_lpBufStart + m_nBufSize - m_lpBufCur) < n) WriteBuffer();
}

ULONGLONG CArchive::Remaining() const {
  ULONGLONG buffered = (ULONGLONG)(m_lpBufMax - m_lpBufCur);
  if (m_pFile == nullptr) return buffered;
  DWORD len = m_pFile->GetLength(), pos = m_pFile->GetPosition();
  // The comparison keeps the unsigned subtraction from wrapping when the file position lies beyond
  // the end.
  return buffered + (len > pos ? len - pos : 0);
}

// Buffered bytes are used up before the file is touched, which keeps the order. With 100 bytes
// buffered, a 4096-byte buffer and a request for 10000, it copies 100 and reads the other 9900
// directly.
UINT CArchive::Read(void* lpBuf, UINT nMax) {
  CheckLoading();
  BYTE* out = static_cast<BYTE*>(lpBuf);
  UINT done = 0;
  while (done < nMax) {
    UINT have = (UINT)(m_lpBufMax - m_lpBufCur);
    if (have == 0) {
      UINT want = nMax - done;
      if (m_pFile == nullptr) break;
      if (want >= (UINT)m_nBufSize) {
        // Large reads go straight into the caller's memory.
        UINT got = m_pFile->Read(out + done, want);
        done += got;
        break;
      }
      m_lpBufCur = m_lpBufMax = m_lpBufStart;
      UINT got = m_pFile->Read(m_lpBufStart, (UINT)m_nBufSize);
      if (got == 0) break;
      m_lpBufMax += got;
      continue;
    }
    UINT n = std::min(have, nMax - done);
    memcpy(out + done, m_lpBufCur, n);
    m_lpBufCur += n;
    done += n;
  }
  return done;
}

void CArchive::Write(const void* lpBuf, UINT nMax) {
  CheckStoring();
  const BYTE* in = static_cast<const BYTE*>(lpBuf);
  if (nMax >= (UINT)m_nBufSize) {
    // Older bytes still in the buffer must reach the file before this block, which bypasses the
    // buffer.
    WriteBuffer();
    if (m_pFile) m_pFile->Write(in, nMax);
    return;
  }
  Room(nMax);
  memcpy(m_lpBufCur, in, nMax);
  m_lpBufCur += nMax;
}

void CArchive::Flush() {
  if (m_pFile == nullptr) return;
  if (IsStoring()) {
    WriteBuffer();
    return;
  }
  LONG unread = (LONG)(m_lpBufMax - m_lpBufCur);
  m_lpBufCur = m_lpBufMax = m_lpBufStart;
  // The file is ahead of the archive by the unread bytes: after 4096 bytes were buffered and 100
  // used, it moves back by 3996.
  if (unread) m_pFile->Seek(-unread, CFile::current);
}

void CArchive::Close() {
  // If Flush throws, the archive stays attached to its file.
  Flush();
  m_pFile = nullptr;
}

void CArchive::Abort() { m_pFile = nullptr; }

void CArchive::WriteString(LPCSTR lpsz) {
  if (lpsz) Write(lpsz, (UINT)strlen(lpsz));
}

LPSTR CArchive::ReadString(LPSTR lpsz, UINT nMax) {
  CheckLoading();
  if (lpsz == nullptr || nMax == 0) return nullptr;
  UINT n = 0;
  // Tells an empty line from the end of the file: a lone LF gives an empty string, while no byte
  // at all gives null.
  bool any = false;
  for (;;) {
    BYTE c;
    if (Read(&c, 1) != 1) break;
    any = true;
    if (c == '\n') break;
    // One place is kept for the terminator. With nMax = 5, the line "abcdefg" comes back as "abcd"
    // and then "efg".
    if (n + 1 < nMax) {
      lpsz[n++] = (char)c;
    } else {
      // The buffer is full: leave the rest of the line for the next call.
      Flush();
      // The character that did not fit has already been taken, so after Flush has aligned the file
      // with the archive, one step back returns it.
      m_pFile->Seek(-1, CFile::current);
      break;
    }
  }
  if (n > 0 && lpsz[n - 1] == '\r') --n;
  lpsz[n] = 0;
  return any ? lpsz : nullptr;
}

BOOL CArchive::ReadString(CString& rString) {
  CheckLoading();
  rString.Empty();
  bool any = false;
  for (;;) {
    BYTE c;
    if (Read(&c, 1) != 1) break;
    any = true;
    if (c == '\n') break;
    rString += (char)c;
  }
  int len = rString.GetLength();
  if (len > 0 && rString[len - 1] == '\r') rString.Delete(len - 1);
  // A last line without an LF still counts as a line; only a call that finds no byte returns
  // FALSE.
  return any ? TRUE : FALSE;
}

// Room must come before PutLE, because it may empty the buffer and move the cursor. A short of -2
// is stored as FE FF.
#define KINRA_ARCHIVE_STORE(type, bytes, expr)          \
  CArchive& CArchive::operator<<(type v) {             \
    Room(bytes);                                      \
    PutLE(m_lpBufCur, (uint64_t)(expr), bytes);        \
    m_lpBufCur += bytes;                               \
    return *this;                                      \
  }

KINRA_ARCHIVE_STORE(BYTE, 1, v)
KINRA_ARCHIVE_STORE(char, 1, (BYTE)v)
KINRA_ARCHIVE_STORE(WORD, 2, v)
KINRA_ARCHIVE_STORE(short, 2, (WORD)v)
KINRA_ARCHIVE_STORE(LONG, 4, (DWORD)v)
KINRA_ARCHIVE_STORE(DWORD, 4, v)

CArchive& CArchive::operator<<(float f) {
  uint32_t bits;
  // Copying the bits avoids a numeric conversion: 1.0f is 0x3F800000 and is stored as 00 00 80 3F.
  memcpy(&bits, &f, 4);
  return *this << (DWORD)bits;
}

CArchive& CArchive::operator<<(double d) {
  uint64_t bits;
  memcpy(&bits, &d, 8);
  Room(8);
  PutLE(m_lpBufCur, bits, 8);
  m_lpBufCur += 8;
  return *this;
}

// Need throws before v is assigned, so a failed load leaves the variable as it was. The cast
// brings the sign back: FE FF read as a short is -2.
#define KINRA_ARCHIVE_LOAD(type, bytes)                 \
  CArchive& CArchive::operator>>(type& v) {            \
    Need(bytes);                                      \
    v = (type)GetLE(m_lpBufCur, bytes);                \
    m_lpBufCur += bytes;                               \
    return *this;                                      \
  }

KINRA_ARCHIVE_LOAD(BYTE, 1)
KINRA_ARCHIVE_LOAD(char, 1)
KINRA_ARCHIVE_LOAD(WORD, 2)
KINRA_ARCHIVE_LOAD(short, 2)
KINRA_ARCHIVE_LOAD(LONG, 4)
KINRA_ARCHIVE_LOAD(DWORD, 4)

CArchive& CArchive::operator>>(float& f) {
  DWORD bits;
  *this >> bits;
  memcpy(&f, &bits, 4);
  return *this;
}

CArchive& CArchive::operator>>(double& d) {
  Need(8);
  uint64_t bits = GetLE(m_lpBufCur, 8);
  m_lpBufCur += 8;
  memcpy(&d, &bits, 8);
  return *this;
}

// A length of 5 is written as 05, 300 as FF 2C 01, and 70000 as FF FF FF 70 11 01 00.
CArchive& operator<<(CArchive& ar, const CString& s) {
  DWORD len = (DWORD)s.GetLength();
  if (len < 0xFF) {
    ar << (BYTE)len;
  } else if (len < 0xFFFE) {
    ar << (BYTE)0xFF << (WORD)len;
  } else {
    ar << (BYTE)0xFF << (WORD)0xFFFF << len;
  }
  ar.Write((LPCSTR)s, len);
  return ar;
}

CArchive& operator>>(CArchive& ar, CString& s) {
  BYTE b;
  ar >> b;
  DWORD len = b;
  if (b == 0xFF) {
    WORD w;
    ar >> w;
    len = w;
    // The length is read a second time, now as a DWORD, because 0xFFFF in the WORD only announces
    // the long form.
    if (w == 0xFFFF) ar >> len;
  }
  // A length the file cannot hold is refused before anything is allocated.
  if (len > (DWORD)(INT_MAX / 2) || len > ar.Remaining())
    AfxThrowArchiveException(CArchiveException::endOfFile,
                             ar.GetFile() ? (LPCSTR)ar.GetFile()->GetFilePath() : nullptr);
  LPSTR p = s.GetBufferSetLength((int)len);
  UINT got = ar.Read(p, len);
  // The string is given its real length before the check below can throw, so it stays valid even
  // after a short read.
  s.ReleaseBuffer((int)got);
  if (got != len)
    AfxThrowArchiveException(CArchiveException::endOfFile,
                             ar.GetFile() ? (LPCSTR)ar.GetFile()->GetFilePath() : nullptr);
  return ar;
}

// ---- Object form ----------------------------------------------------------

namespace {

// The tag byte in front of every object or class part.
enum : BYTE {
  kTagNull = 0,       // a null object
  kTagNewClass = 1,   // a class record follows (schema, name)
  kTagClassIndex = 2, // a DWORD index into the classes met so far
  kTagObjectIndex = 3 // a DWORD index into the objects met so far
};

// Counts nesting for the life of one object's Serialize.
class DepthGuard {
 public:
  // The count goes down in the destructor, so it is also right after Serialize throws.
  explicit DepthGuard(int& depth) : m_depth(depth) { ++m_depth; }
  ~DepthGuard() { --m_depth; }
  DepthGuard(const DepthGuard&) = delete;
  DepthGuard& operator=(const DepthGuard&) = delete;

 private:
  int& m_depth;
};

// Loading must be able to create the object, so a class without a create function is refused, as
// is one with schema 0xFFFF. Storing applies the same test, so a class that cannot be read back is
// not written.
bool Storable(const CRuntimeClass* c) { return c != nullptr && c->m_pfnCreateObject != nullptr && c->m_wSchema != 0xFFFF; }

}  // namespace


CArchive::ObjectMaps& CArchive::Maps() {
  // The tables are made on first use, so an archive of plain values never allocates them.
  if (m_pMaps == nullptr) m_pMaps = new ObjectMaps;
  return *m_pMaps;
}

void CArchive::Fail(int cause) const {
  AfxThrowArchiveException(cause, m_pFile ? (LPCSTR)m_pFile->GetFilePath() : nullptr);
}

void CArchive::WriteCount(DWORD_PTR dwCount) {
  if (dwCount > 0xFFFFFFFFu) Fail(CArchiveException::genericException);
  *this << (DWORD)dwCount;
}

DWORD_PTR CArchive::ReadCount() {
  DWORD n;
  *this >> n;
  // The count itself has already been consumed, so the comparison is with the bytes behind it; a
  // count of 0 passes even at the end of the file.
  if (n > Remaining()) Fail(CArchiveException::endOfFile);
  return n;
}

void CArchive::WriteClass(const CRuntimeClass* pClassRef) {
  CheckStoring();
  if (!Storable(pClassRef)) Fail(CArchiveException::badClass);
  ObjectMaps& maps = Maps();
  auto it = maps.storedClasses.find(pClassRef);
  if (it != maps.storedClasses.end()) {
    *this << (BYTE)kTagClassIndex << it->second;
    return;
  }
  *this << (BYTE)kTagNewClass;
  pClassRef->Store(*this);
  // The index is the number of class records written before this one, which is also the place
  // where ReadClass puts the class when loading.
  DWORD index = (DWORD)maps.storedClasses.size();
  maps.storedClasses.emplace(pClassRef, index);
}

// Writing A, then B of the same class, then A again gives: tag 1 with the class record and A's
// data, tag 2 with class index 0 and B's data, tag 3 with object index 0.
void CArchive::WriteObject(const CObject* pOb) {
  CheckStoring();
  if (pOb == nullptr) {
    *this << (BYTE)kTagNull;
    return;
  }
  ObjectMaps& maps = Maps();
  auto it = maps.storedObjects.find(pOb);
  if (it != maps.storedObjects.end()) {
    *this << (BYTE)kTagObjectIndex << it->second;
    return;
  }
  // Checked only for new objects, since nulls and references do not nest.
  if (m_nObjectDepth >= kMaxObjectDepth) Fail(CArchiveException::genericException);
  // The class part's tag also announces a new object, so no separate object tag is written.
  WriteClass(pOb->GetRuntimeClass());
  // Entered before its data, so that an object reached again from inside
  // itself is written as a reference.
  DWORD index = (DWORD)maps.storedObjects.size();
  maps.storedObjects.emplace(pOb, index);
  DepthGuard depth(m_nObjectDepth);
  // Serialize serves both directions and is not const, hence the cast.
  const_cast<CObject*>(pOb)->Serialize(*this);
}

// Reads a class part, its tag byte first.
const CRuntimeClass* CArchive::ReadClass(const CRuntimeClass* pClassRefRequested, UINT* pSchema) {
  CheckLoading();
  BYTE tag;
  *this >> tag;
  ObjectMaps& maps = Maps();
  const CRuntimeClass* cls = nullptr;
  UINT schema = 0;
  if (tag == kTagNewClass) {
    cls = CRuntimeClass::Load(*this, &schema);
    // This also catches a null class from Load, before its schema is looked at.
    if (!Storable(cls)) Fail(CArchiveException::badClass);
    UINT own = cls->m_wSchema;
    // A class marked VERSIONABLE_SCHEMA accepts any stored schema and must tell them apart through
    // GetObjectSchema; any other class needs an exact match.
    if (!(own & VERSIONABLE_SCHEMA) && schema != (own & 0xFFFF)) Fail(CArchiveException::badSchema);
    maps.loadedClasses.push_back({cls, schema});
  } else if (tag == kTagClassIndex) {
    DWORD index;
    *this >> index;
    if (index >= maps.loadedClasses.size()) Fail(CArchiveException::badIndex);
    cls = maps.loadedClasses[index].cls;
    schema = maps.loadedClasses[index].schema;
  } else {
    // Fail does not return, so cls is not null beyond this point.
    Fail(CArchiveException::badIndex);
  }
  if (pClassRefRequested && !cls->IsDerivedFrom(pClassRefRequested)) Fail(CArchiveException::badClass);
  if (pSchema) *pSchema = schema;
  return cls;
}

CObject* CArchive::ReadObject(const CRuntimeClass* pClassRefRequested) {
  CheckLoading();
  // Look at the tag without taking it: class parts are read by ReadClass.
  Need(1);
  BYTE tag = *m_lpBufCur;
  ObjectMaps& maps = Maps();
  if (tag == kTagNull) {
    ++m_lpBufCur;
    return nullptr;
  }
  if (tag == kTagObjectIndex) {
    ++m_lpBufCur;
    DWORD index;
    *this >> index;
    // A null entry belongs to an object whose read failed, and is refused like an index out of
    // range.
    if (index >= maps.loadedObjects.size() || maps.loadedObjects[index] == nullptr) Fail(CArchiveException::badIndex);
    CObject* pOb = maps.loadedObjects[index];
    if (pClassRefRequested && !pOb->IsKindOf(pClassRefRequested)) Fail(CArchiveException::badClass);
    return pOb;
  }
  if (m_nObjectDepth >= kMaxObjectDepth) Fail(CArchiveException::genericException);
  UINT schema;
  const CRuntimeClass* cls = ReadClass(pClassRefRequested, &schema);
  CObject* pOb = cls->CreateObject();
  if (pOb == nullptr) Fail(CArchiveException::badClass);
  size_t slot = maps.loadedObjects.size();
  try {
    // Entered before Serialize, as WriteObject does, so that references back to this object from
    // its own contents resolve and the numbering on both sides agrees.
    maps.loadedObjects.push_back(pOb);
  } catch (...) {
    delete pOb;
    AfxThrowMemoryException();
  }
  // Objects nested in this one set their own schema, so the outer value is put back on both ways
  // out.
  UINT outerSchema = m_nObjectSchema;
  m_nObjectSchema = schema;
  try {
    DepthGuard depth(m_nObjectDepth);
    pOb->Serialize(*this);
  } catch (...) {
    // The half-read object goes, and so do the entries of everything read
    // inside it (it owned them or dropped them).
    for (size_t i = slot; i < maps.loadedObjects.size(); ++i) maps.loadedObjects[i] = nullptr;
    m_nObjectSchema = outerSchema;
    delete pOb;
    throw;
  }
  m_nObjectSchema = outerSchema;
  return pOb;
}

UINT CArchive::GetObjectSchema() {
  UINT schema = m_nObjectSchema;
  // Clearing the value makes a second call return (UINT)-1, so a base class and a derived class
  // cannot both get the schema by asking.
  m_nObjectSchema = (UINT)-1;
  return schema;
}
