// CString: the framework's growable text of single-byte characters.  The
// object is one pointer to the characters, which are always zero-terminated;
// the length and capacity sit in a header just before them.  Copies are deep.
#pragma once

#include <cstdarg>

#include "platform/base/windef.h"

class CString;

// Loads string resource nID into out.  It holds AfxLoadStringResource
// (platform/mfc/module.h, the current resource handle) from the start;
// null, CString::LoadString answers FALSE and leaves the text.
struct CStringHooks {
  BOOL (*loadString)(UINT nID, CString& out);
};
extern CStringHooks g_cstringHooks;

class CString {
 public:
  CString();
  CString(const CString& other);
  CString(CString&& other) noexcept;
  // A null text is empty; MAKEINTRESOURCE(id) loads string resource id.
  CString(LPCSTR psz);
  CString(const unsigned char* psz);
  CString(LPCSTR pch, int nLength);
  CString(char ch, int nRepeat = 1);
  ~CString();

  CString& operator=(const CString& other);
  CString& operator=(CString&& other) noexcept;
  CString& operator=(LPCSTR psz);
  CString& operator=(const unsigned char* psz);
  CString& operator=(char ch);

  int GetLength() const;
  BOOL IsEmpty() const { return GetLength() == 0; }
  void Empty();
  // The character at an index; an index outside the text gives 0.
  char GetAt(int nIndex) const;
  char operator[](int nIndex) const { return GetAt(nIndex); }
  // Replaces the character at an index inside the text; others are ignored.
  void SetAt(int nIndex, char ch);
  operator LPCSTR() const { return m_pchData; }

  CString& operator+=(const CString& s);
  CString& operator+=(LPCSTR psz);
  CString& operator+=(char ch);
  friend CString operator+(const CString& a, const CString& b);
  friend CString operator+(const CString& a, LPCSTR b);
  friend CString operator+(LPCSTR a, const CString& b);
  friend CString operator+(const CString& a, char b);
  friend CString operator+(char a, const CString& b);

  // strcmp, strcasecmp and strcoll orders: <0, 0, >0.
  int Compare(LPCSTR psz) const;
  int CompareNoCase(LPCSTR psz) const;
  int Collate(LPCSTR psz) const;
  int CollateNoCase(LPCSTR psz) const;

  // Parts of the text; counts and starts are clipped to the text.
  CString Mid(int nFirst) const;
  CString Mid(int nFirst, int nCount) const;
  CString Left(int nCount) const;
  CString Right(int nCount) const;
  // The leading characters that are (are not) in the set.
  CString SpanIncluding(LPCSTR set) const;
  CString SpanExcluding(LPCSTR set) const;

  void MakeUpper();
  void MakeLower();
  void MakeReverse();

  // Index of the first match at or after nStart, -1 when none.
  int Find(char ch, int nStart = 0) const;
  int Find(LPCSTR sub, int nStart = 0) const;
  int ReverseFind(char ch) const;
  int FindOneOf(LPCSTR set) const;

  // Each returns the number of replacements or removals.
  int Replace(char chOld, char chNew);
  int Replace(LPCSTR oldText, LPCSTR newText);
  int Remove(char ch);
  // Each returns the new length; an index past the end appends.
  int Insert(int nIndex, char ch);
  int Insert(int nIndex, LPCSTR psz);
  int Delete(int nIndex, int nCount = 1);

  // Without arguments white space is trimmed.
  void TrimLeft();
  void TrimLeft(char ch);
  void TrimLeft(LPCSTR set);
  void TrimRight();
  void TrimRight(char ch);
  void TrimRight(LPCSTR set);
  void Trim() {
    TrimRight();
    TrimLeft();
  }

  // printf-style formatting, through vsnprintf.
  void Format(LPCSTR fmt, ...) __attribute__((format(printf, 2, 3)));
  void FormatV(LPCSTR fmt, va_list args);

  // String resource nID through g_cstringHooks; FALSE when it is not found
  // or no loader is installed.
  BOOL LoadString(UINT nID);

  // Direct access: a buffer of at least nMinBufLength characters plus the
  // terminator holding the text; ReleaseBuffer(-1) takes the length up to
  // the first zero, ReleaseBuffer(n) exactly n characters.
  LPSTR GetBuffer(int nMinBufLength);
  void ReleaseBuffer(int nNewLength = -1);
  LPSTR GetBufferSetLength(int nNewLength);
  void FreeExtra();
  int GetAllocLength() const;

 private:
  struct Data;
  Data* GetData() const;
  void AllocBuffer(int nLen);
  void Release();
  void AssignCopy(LPCSTR pch, int nLen);
  void Append(LPCSTR pch, int nLen);
  void Reserve(int nLen);

  char* m_pchData;
};

bool operator==(const CString& a, const CString& b);
bool operator==(const CString& a, LPCSTR b);
bool operator==(LPCSTR a, const CString& b);
bool operator!=(const CString& a, const CString& b);
bool operator!=(const CString& a, LPCSTR b);
bool operator!=(LPCSTR a, const CString& b);
bool operator<(const CString& a, const CString& b);
bool operator<(const CString& a, LPCSTR b);
bool operator>(const CString& a, const CString& b);
bool operator>(const CString& a, LPCSTR b);
bool operator<=(const CString& a, const CString& b);
bool operator>=(const CString& a, const CString& b);
