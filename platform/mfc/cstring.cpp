/*
 * Keeps a byte string as one pointer to characters that sit right behind a header with their
 * length and capacity. Objects own their heap block and copy text instead of sharing it; the
 * exception is the static empty text, which is recognised by its address and must be neither
 * written nor freed. Assignments and appends go through AssignCopy and Append, while Replace,
 * Insert and FormatV build a temporary and move it in, so a source may lie inside the text being
 * changed. After writing through GetBuffer, the caller sets the length again with ReleaseBuffer.
 */
#include "platform/mfc/cstring.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <utility>

#include "platform/mfc/exceptions.h"
#include "platform/mfc/module.h"

// Texts come from the current resource handle from the start, so that no
// start-up step has to remember to connect them; a test may put its own
// loader in.
CStringHooks g_cstringHooks = {AfxLoadStringResource};

// The header in front of the characters.  The empty text of every object
// without characters is one shared, never written, header.
struct CString::Data {
  int nDataLength;
  // Capacity in characters without the terminator: a block for 5 characters is sizeof(Data) + 5 +
  // 1 bytes.
  int nAllocLength;
  char* chars() { return reinterpret_cast<char*>(this + 1); }
};

namespace {

// Must keep the layout of CString::Data, two ints with the characters directly behind, because
// GetData steps back from text to reach these fields.
struct EmptyRep {
  int nDataLength = 0;
  int nAllocLength = 0;
  char text[8] = {};
};
// Its capacity of 0 makes any non-empty assignment or append allocate a block instead of writing
// here.
EmptyRep g_emptyRep;

char* EmptyChars() { return g_emptyRep.text; }

int SafeLength(LPCSTR psz) {
  if (psz == nullptr) return 0;
  size_t n = strlen(psz);
  // Two lengths within this limit add up to at most INT_MAX - 1, so their sum still fits an int.
  if (n > (size_t)INT_MAX / 2) AfxThrowMemoryException();
  return (int)n;
}

// strchr also finds the terminator of set, so without the test for 0 a zero byte inside the text
// would count as a member.
bool InSet(char c, LPCSTR set) { return set != nullptr && c != 0 && strchr(set, c) != nullptr; }

}  // namespace

CString::Data* CString::GetData() const { return reinterpret_cast<Data*>(m_pchData) - 1; }

// Sets the length and the terminator but leaves the characters unfilled: the caller must write all
// nLen of them. The old block is not freed here.
void CString::AllocBuffer(int nLen) {
  // Only ever called with m_pchData empty or released.
  if (nLen <= 0) {
    m_pchData = EmptyChars();
    return;
  }
  auto* d = static_cast<Data*>(malloc(sizeof(Data) + (size_t)nLen + 1));
  if (d == nullptr) AfxThrowMemoryException();
  d->nDataLength = nLen;
  d->nAllocLength = nLen;
  d->chars()[nLen] = 0;
  m_pchData = d->chars();
}

void CString::Release() {
  if (m_pchData != EmptyChars()) free(GetData());
  // Back on the shared text the object is valid and empty, and a second Release frees nothing.
  m_pchData = EmptyChars();
}

// Makes room for nLen characters, keeping the text.
void CString::Reserve(int nLen) {
  if (nLen <= GetAllocLength()) return;
  int len = GetLength();
  // Grow by half again to keep repeated appends linear.
  int64_t want = std::max<int64_t>(nLen, (int64_t)GetAllocLength() + GetAllocLength() / 2);
  // Growth is normally the larger of the request and one and a half times the capacity: from 100,
  // a request for 101 gives 150 and one for 400 gives 400. Near the limit just the request is
  // taken.
  if (want > INT_MAX / 2) want = nLen;
  // The shared text is not a heap block; a null pointer makes realloc act as malloc. The new
  // header is then uninitialised, which is why len was read beforehand and both fields are written
  // below.
  Data* old = m_pchData == EmptyChars() ? nullptr : GetData();
  auto* d = static_cast<Data*>(realloc(old, sizeof(Data) + (size_t)want + 1));
  if (d == nullptr) AfxThrowMemoryException();
  d->nAllocLength = (int)want;
  d->nDataLength = len;
  d->chars()[len] = 0;
  m_pchData = d->chars();
}

void CString::AssignCopy(LPCSTR pch, int nLen) {
  // A null source arrives with length 0 from SafeLength and ends here, before pch is read. Empty
  // keeps the block for later use.
  if (nLen <= 0) {
    Empty();
    return;
  }
  if (nLen > GetAllocLength() || (pch >= m_pchData && pch <= m_pchData + GetLength())) {
    // A fresh buffer also covers copying a part of this text.
    char* old = m_pchData;
    // The old block is freed only after the copy, since pch may point into it; if the allocation
    // throws, the object still holds its old text.
    AllocBuffer(nLen);
    memcpy(m_pchData, pch, (size_t)nLen);
    if (old != EmptyChars()) free(reinterpret_cast<Data*>(old) - 1);
    return;
  }
  memcpy(m_pchData, pch, (size_t)nLen);
  GetData()->nDataLength = nLen;
  m_pchData[nLen] = 0;
}

void CString::Append(LPCSTR pch, int nLen) {
  if (nLen <= 0) return;
  int len = GetLength();
  // Added in 64 bits so that the check itself cannot overflow.
  if ((int64_t)len + nLen > INT_MAX / 2) AfxThrowMemoryException();
  if (len + nLen > GetAllocLength()) {
    // The source may be part of this text: copy it before the buffer moves.
    if (pch >= m_pchData && pch <= m_pchData + len) {
      CString tmp(pch, nLen);
      Reserve(len + nLen);
      memcpy(m_pchData + len, tmp.m_pchData, (size_t)nLen);
    } else {
      Reserve(len + nLen);
      memcpy(m_pchData + len, pch, (size_t)nLen);
    }
  } else {
    // The text may be appended to itself: with "abc" and room for 8, characters 0 to 2 are copied
    // to 3 to 5. The length and the terminator are written after the copy, so the source is still
    // whole while it is read.
    memmove(m_pchData + len, pch, (size_t)nLen);
  }
  GetData()->nDataLength = len + nLen;
  m_pchData[len + nLen] = 0;
}

CString::CString() : m_pchData(EmptyChars()) {}

CString::CString(const CString& other) : m_pchData(EmptyChars()) {
  AssignCopy(other.m_pchData, other.GetLength());
}

// The source is left on the shared empty text, so its destructor does not free the block taken
// over.
CString::CString(CString&& other) noexcept : m_pchData(other.m_pchData) { other.m_pchData = EmptyChars(); }

CString::CString(LPCSTR psz) : m_pchData(EmptyChars()) {
  // A pointer value that fits in 16 bits is a resource id, as MAKEINTRESOURCE makes it, and is not
  // read as text. Null would pass that test too, so it is ruled out first. If the load fails the
  // object stays empty.
  if (psz != nullptr && IS_INTRESOURCE(psz)) {
    LoadString(LOWORD((ULONG_PTR)psz));
    return;
  }
  AssignCopy(psz, SafeLength(psz));
}

CString::CString(const unsigned char* psz) : CString(reinterpret_cast<LPCSTR>(psz)) {}

// Copies nLength bytes without looking for a terminator, so the source must have that many; zero
// bytes among them are kept and counted.
CString::CString(LPCSTR pch, int nLength) : m_pchData(EmptyChars()) {
  if (pch == nullptr || nLength <= 0) return;
  AllocBuffer(nLength);
  memcpy(m_pchData, pch, (size_t)nLength);
}

CString::CString(char ch, int nRepeat) : m_pchData(EmptyChars()) {
  if (nRepeat <= 0) return;
  AllocBuffer(nRepeat);
  memset(m_pchData, ch, (size_t)nRepeat);
}

CString::~CString() { Release(); }

CString& CString::operator=(const CString& other) {
  if (this != &other) AssignCopy(other.m_pchData, other.GetLength());
  return *this;
}

CString& CString::operator=(CString&& other) noexcept {
  // Without this test a self-move would release the text and leave the object empty.
  if (this != &other) {
    Release();
    m_pchData = other.m_pchData;
    other.m_pchData = EmptyChars();
  }
  return *this;
}

CString& CString::operator=(LPCSTR psz) {
  AssignCopy(psz, SafeLength(psz));
  return *this;
}

CString& CString::operator=(const unsigned char* psz) { return *this = reinterpret_cast<LPCSTR>(psz); }

CString& CString::operator=(char ch) {
  AssignCopy(&ch, 1);
  return *this;
}

int CString::GetLength() const { return GetData()->nDataLength; }
int CString::GetAllocLength() const { return GetData()->nAllocLength; }

void CString::Empty() {
  // The shared text is already empty and must not be written. A block of the object's own is kept
  // with its capacity.
  if (m_pchData == EmptyChars()) return;
  GetData()->nDataLength = 0;
  m_pchData[0] = 0;
}

char CString::GetAt(int nIndex) const {
  return nIndex >= 0 && nIndex < GetLength() ? m_pchData[nIndex] : 0;
}

void CString::SetAt(int nIndex, char ch) {
  // The range check also protects the shared empty text, whose length 0 admits no index.
  if (nIndex >= 0 && nIndex < GetLength()) m_pchData[nIndex] = ch;
}

CString& CString::operator+=(const CString& s) {
  Append(s.m_pchData, s.GetLength());
  return *this;
}

CString& CString::operator+=(LPCSTR psz) {
  Append(psz, SafeLength(psz));
  return *this;
}

CString& CString::operator+=(char ch) {
  Append(&ch, 1);
  return *this;
}

CString operator+(const CString& a, const CString& b) {
  CString r(a);
  r += b;
  return r;
}
CString operator+(const CString& a, LPCSTR b) {
  CString r(a);
  r += b;
  return r;
}
CString operator+(LPCSTR a, const CString& b) {
  CString r(a);
  r += b;
  return r;
}
CString operator+(const CString& a, char b) {
  CString r(a);
  r += b;
  return r;
}
CString operator+(char a, const CString& b) {
  CString r(a);
  r += b;
  return r;
}

// Compares bytes up to the first zero byte; null counts as an empty text.
int CString::Compare(LPCSTR psz) const { return strcmp(m_pchData, psz ? psz : ""); }
int CString::CompareNoCase(LPCSTR psz) const { return strcasecmp(m_pchData, psz ? psz : ""); }
int CString::Collate(LPCSTR psz) const { return strcoll(m_pchData, psz ? psz : ""); }
int CString::CollateNoCase(LPCSTR psz) const {
  // Both sides are lowered in copies, so neither this text nor the argument changes.
  CString a(*this), b(psz);
  a.MakeLower();
  b.MakeLower();
  return strcoll(a, b);
}

CString CString::Mid(int nFirst) const { return Mid(nFirst, GetLength()); }

CString CString::Mid(int nFirst, int nCount) const {
  int len = GetLength();
  if (nFirst < 0) nFirst = 0;
  if (nCount < 0 || nFirst >= len) return CString();
  // Written as a subtraction so that a huge nCount cannot overflow: with length 5, Mid(3, 10) is
  // cut to 2 characters.
  if (nCount > len - nFirst) nCount = len - nFirst;
  return CString(m_pchData + nFirst, nCount);
}

CString CString::Left(int nCount) const { return Mid(0, nCount); }

CString CString::Right(int nCount) const {
  int len = GetLength();
  if (nCount <= 0) return CString();
  if (nCount >= len) return *this;
  return CString(m_pchData + len - nCount, nCount);
}

CString CString::SpanIncluding(LPCSTR set) const {
  return Left((int)strspn(m_pchData, set ? set : ""));
}

CString CString::SpanExcluding(LPCSTR set) const {
  return Left((int)strcspn(m_pchData, set ? set : ""));
}

void CString::MakeUpper() {
  // The cast matters: a char above 127 may be negative, which toupper does not accept.
  for (int i = 0; i < GetLength(); ++i) m_pchData[i] = (char)toupper((unsigned char)m_pchData[i]);
}

void CString::MakeLower() {
  for (int i = 0; i < GetLength(); ++i) m_pchData[i] = (char)tolower((unsigned char)m_pchData[i]);
}

void CString::MakeReverse() {
  for (int i = 0, j = GetLength() - 1; i < j; ++i, --j) std::swap(m_pchData[i], m_pchData[j]);
}

int CString::Find(char ch, int nStart) const {
  int len = GetLength();
  if (nStart < 0) nStart = 0;
  for (int i = nStart; i < len; ++i)
    if (m_pchData[i] == ch) return i;
  return -1;
}

int CString::Find(LPCSTR sub, int nStart) const {
  if (sub == nullptr) return -1;
  if (nStart < 0) nStart = 0;
  // A start equal to the length is allowed and looks at the terminator, where only an empty sub is
  // found. The result counts from the beginning of the text, not from nStart.
  if (nStart > GetLength()) return -1;
  const char* p = strstr(m_pchData + nStart, sub);
  return p ? (int)(p - m_pchData) : -1;
}

int CString::ReverseFind(char ch) const {
  for (int i = GetLength() - 1; i >= 0; --i)
    if (m_pchData[i] == ch) return i;
  return -1;
}

int CString::FindOneOf(LPCSTR set) const {
  for (int i = 0; i < GetLength(); ++i)
    if (InSet(m_pchData[i], set)) return i;
  return -1;
}

int CString::Replace(char chOld, char chNew) {
  int n = 0;
  for (int i = 0; i < GetLength(); ++i) {
    if (m_pchData[i] == chOld) {
      m_pchData[i] = chNew;
      ++n;
    }
  }
  return n;
}

int CString::Replace(LPCSTR oldText, LPCSTR newText) {
  int oldLen = SafeLength(oldText);
  // An empty pattern would match at from each time without moving it on, and the loop would not
  // end.
  if (oldLen == 0) return 0;
  int newLen = SafeLength(newText);
  CString out;
  int n = 0, from = 0;
  for (;;) {
    int at = Find(oldText, from);
    if (at < 0) break;
    out.Append(m_pchData + from, at - from);
    out.Append(newText, newLen);
    // The search goes on behind the match in the old text, so inserted text is not searched.
    // Replacing "X" by "--" in "aXbX" finds 1 and 3, moves from to 2 and 4, and gives "a--b--"
    // with 2 returned.
    from = at + oldLen;
    ++n;
  }
  if (n == 0) return 0;
  out.Append(m_pchData + from, GetLength() - from);
  *this = std::move(out);
  return n;
}

int CString::Remove(char ch) {
  int len = GetLength(), w = 0;
  for (int i = 0; i < len; ++i)
    if (m_pchData[i] != ch) m_pchData[w++] = m_pchData[i];
  // The write position w never passes the read position, so the text is compacted in place:
  // removing '-' from "a-b-" leaves w at 2 and returns 2. When nothing was removed nothing is
  // written, which spares the shared empty text.
  if (w != len) {
    GetData()->nDataLength = w;
    m_pchData[w] = 0;
  }
  return len - w;
}

int CString::Insert(int nIndex, char ch) { return Insert(nIndex, CString(ch)); }

int CString::Insert(int nIndex, LPCSTR psz) {
  int len = GetLength();
  if (nIndex < 0) nIndex = 0;
  if (nIndex > len) nIndex = len;
  // Built apart from this text, so psz may point into it; an index outside the text is moved to
  // the nearer end.
  CString out(m_pchData, nIndex);
  out += psz;
  out.Append(m_pchData + nIndex, len - nIndex);
  *this = std::move(out);
  return GetLength();
}

int CString::Delete(int nIndex, int nCount) {
  int len = GetLength();
  if (nIndex < 0) nIndex = 0;
  if (nCount > 0 && nIndex < len) {
    if (nCount > len - nIndex) nCount = len - nIndex;
    // The + 1 moves the terminator along. Delete(1, 2) on "abcdef" moves 6 - 1 - 2 + 1 = 4 bytes,
    // "def" and its zero, to index 1 and leaves "adef".
    memmove(m_pchData + nIndex, m_pchData + nIndex + nCount, (size_t)(len - nIndex - nCount + 1));
    GetData()->nDataLength = len - nCount;
  }
  return GetLength();
}

void CString::TrimLeft() {
  int i = 0;
  while (i < GetLength() && isspace((unsigned char)m_pchData[i])) ++i;
  // With nothing to trim the count is 0 and Delete writes nothing, so an empty text can be trimmed
  // too.
  Delete(0, i);
}

void CString::TrimLeft(char ch) {
  int i = 0;
  while (i < GetLength() && m_pchData[i] == ch) ++i;
  Delete(0, i);
}

void CString::TrimLeft(LPCSTR set) {
  int i = 0;
  while (i < GetLength() && InSet(m_pchData[i], set)) ++i;
  Delete(0, i);
}

void CString::TrimRight() {
  // n ends as the length to keep; Delete then cuts everything from there to the end.
  int n = GetLength();
  while (n > 0 && isspace((unsigned char)m_pchData[n - 1])) --n;
  Delete(n, GetLength() - n);
}

void CString::TrimRight(char ch) {
  int n = GetLength();
  while (n > 0 && m_pchData[n - 1] == ch) --n;
  Delete(n, GetLength() - n);
}

void CString::TrimRight(LPCSTR set) {
  int n = GetLength();
  while (n > 0 && InSet(m_pchData[n - 1], set)) --n;
  Delete(n, GetLength() - n);
}

void CString::Format(LPCSTR fmt, ...) {
  va_list args;
  va_start(args, fmt);
  FormatV(fmt, args);
  va_end(args);
}

void CString::FormatV(LPCSTR fmt, va_list args) {
  if (fmt == nullptr) {
    Empty();
    return;
  }
  va_list copy;
  // The measuring pass uses up its argument list, so it works on a copy and args stays fresh for
  // the second pass.
  va_copy(copy, args);
  int n = vsnprintf(nullptr, 0, fmt, copy);
  va_end(copy);
  if (n <= 0) {
    Empty();
    return;
  }
  // Format into a new buffer: the arguments may point into this text.
  CString out;
  // n does not count the terminator; AllocBuffer adds room for it, which is why the call below may
  // write n + 1 bytes.
  out.AllocBuffer(n);
  vsnprintf(out.m_pchData, (size_t)n + 1, fmt, args);
  *this = std::move(out);
}

BOOL CString::LoadString(UINT nID) {
  if (g_cstringHooks.loadString == nullptr) return FALSE;
  // Loaded into a temporary, so a failed load leaves the present text as it was.
  CString text;
  if (!g_cstringHooks.loadString(nID, text)) return FALSE;
  *this = std::move(text);
  return TRUE;
}

// The pointer holds until the text is next reallocated or freed. The stored length does not follow
// what the caller writes; ReleaseBuffer has to set it.
LPSTR CString::GetBuffer(int nMinBufLength) {
  if (nMinBufLength < 0) nMinBufLength = 0;
  if (m_pchData == EmptyChars()) {
    // Never hand out the shared empty text: give every caller its own.
    auto* d = static_cast<Data*>(malloc(sizeof(Data) + (size_t)nMinBufLength + 1));
    if (d == nullptr) AfxThrowMemoryException();
    d->nDataLength = 0;
    d->nAllocLength = nMinBufLength;
    d->chars()[0] = 0;
    m_pchData = d->chars();
    return m_pchData;
  }
  if (nMinBufLength > GetAllocLength()) {
    int len = GetLength();
    auto* d = static_cast<Data*>(realloc(GetData(), sizeof(Data) + (size_t)nMinBufLength + 1));
    if (d == nullptr) AfxThrowMemoryException();
    d->nAllocLength = nMinBufLength;
    d->nDataLength = len;
    m_pchData = d->chars();
  }
  return m_pchData;
}

void CString::ReleaseBuffer(int nNewLength) {
  if (m_pchData == EmptyChars()) return;
  int cap = GetAllocLength();
  // A negative length means counting up to the terminator, but no further than the capacity, in
  // case the caller filled the buffer without one.
  if (nNewLength < 0) nNewLength = (int)strnlen(m_pchData, (size_t)cap);
  if (nNewLength > cap) nNewLength = cap;
  GetData()->nDataLength = nNewLength;
  m_pchData[nNewLength] = 0;
}

LPSTR CString::GetBufferSetLength(int nNewLength) {
  if (nNewLength < 0) nNewLength = 0;
  // After GetBuffer the object has a block of its own even for length 0, so the header and the
  // terminator may be written. Characters beyond the old length are undefined until the caller
  // fills them.
  GetBuffer(nNewLength);
  GetData()->nDataLength = nNewLength;
  m_pchData[nNewLength] = 0;
  return m_pchData;
}

void CString::FreeExtra() {
  if (m_pchData == EmptyChars()) return;
  // An empty text gives its block back entirely; otherwise a copy of the exact length replaces the
  // larger block.
  if (GetLength() == 0) {
    Release();
    return;
  }
  if (GetLength() < GetAllocLength()) {
    CString tmp(m_pchData, GetLength());
    *this = std::move(tmp);
  }
}

bool operator==(const CString& a, const CString& b) {
  // The lengths are compared first, which also tells apart texts that differ in length but agree
  // up to a zero byte.
  return a.GetLength() == b.GetLength() && a.Compare(b) == 0;
}
bool operator==(const CString& a, LPCSTR b) { return a.Compare(b) == 0; }
bool operator==(LPCSTR a, const CString& b) { return b.Compare(a) == 0; }
bool operator!=(const CString& a, const CString& b) { return !(a == b); }
bool operator!=(const CString& a, LPCSTR b) { return !(a == b); }
bool operator!=(LPCSTR a, const CString& b) { return !(a == b); }
// The order is that of strcmp, by byte value, so "Z" comes before "a"; Collate is the one that
// follows the locale.
bool operator<(const CString& a, const CString& b) { return a.Compare(b) < 0; }
bool operator<(const CString& a, LPCSTR b) { return a.Compare(b) < 0; }
bool operator>(const CString& a, const CString& b) { return a.Compare(b) > 0; }
bool operator>(const CString& a, LPCSTR b) { return a.Compare(b) > 0; }
bool operator<=(const CString& a, const CString& b) { return a.Compare(b) <= 0; }
bool operator>=(const CString& a, const CString& b) { return a.Compare(b) >= 0; }
