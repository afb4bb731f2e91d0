/*
 * Converts multi-byte strings to zero-terminated arrays of 16-bit codes and back, and offers the
 * usual string operations on such arrays. CodeAt packs a two-byte character with its lead byte on
 * top, and TwoBytes decides on the way back whether a code needs one byte or two. Output goes to
 * buffers the caller provides, which must have room for the closing zero.
 */
#include "fontman/fmcodes.h"

#include <cstdlib>
#include <cstring>

#include "platform/gdi/wingdifont.h"
#include "suite/runtime/sysutil.h"

namespace {

// The code of the character at p, which spans the bytes up to next.
WORD CodeAt(LPCSTR p, LPCSTR next) {
  BYTE lead = static_cast<BYTE>(p[0]);
  // The bytes 0x82 and 0xA0 become 0x82A0 where 0x82 is a lead byte.
  if (next - p == 2 && SysIsLeadByte(lead)) return static_cast<WORD>(lead << 8 | static_cast<BYTE>(p[1]));
  return lead;
}

bool TwoBytes(WORD code) { return code >= 256 && SysIsLeadByte(static_cast<BYTE>(code >> 8)); }

}  // namespace

// The budget counts source bytes, not codes, and a character that does not fit whole is left out.
// With a budget of 2, a single-byte character followed by a two-byte one yields one code.
WORD* FmStringToCodesN(LPCSTR text, WORD* codes, int budget) {
  if (!text || !codes) return nullptr;
  WORD* out = codes;
  LPCSTR p = text;
  while (*p) {
    LPCSTR next = SysCharNext(p);
    int bytes = static_cast<int>(next - p);
    if (bytes > budget) break;
    budget -= bytes;
    *out++ = CodeAt(p, next);
    p = next;
  }
  *out = 0;
  return codes;
}

WORD* FmStringToCodes(LPCSTR text, WORD* codes) {
  if (!text || !codes) return nullptr;
  return FmStringToCodesN(text, codes, static_cast<int>(std::strlen(text)));
}

// A count of zero or less means up to the closing zero. Each code may need two bytes, plus one for
// the end.
LPSTR FmCodesToString(const WORD* codes, LPSTR bytes, int count) {
  if (!codes || !bytes) return nullptr;
  LPSTR out = bytes;
  for (int i = 0; (count <= 0 || i < count) && codes[i]; ++i) {
    WORD c = codes[i];
    if (TwoBytes(c)) *out++ = static_cast<char>(c >> 8);
    *out++ = static_cast<char>(c & 0xFF);
  }
  *out = 0;
  return bytes;
}

int FmCodesLength(const WORD* codes) {
  if (!codes) return 0;
  int n = 0;
  while (codes[n]) ++n;
  return n;
}

int FmCharCount(LPCSTR text) {
  if (!text) return 0;
  int n = 0;
  for (LPCSTR p = text; *p; p = SysCharNext(p)) ++n;
  return n;
}

// Null gives -1, which sets it apart from an empty array's 0.
int FmCodesByteLength(const WORD* codes) {
  if (!codes) return -1;
  int n = 0;
  for (; *codes; ++codes) n += TwoBytes(*codes) ? 2 : 1;
  return n;
}

// A null side compares like an empty array. Otherwise the result is the difference of the first
// codes that differ, so only its sign orders the two.
int FmCodesCompare(const WORD* left, const WORD* right) {
  if (!left && !right) return 0;
  if (!left) return -static_cast<int>(right[0]);
  if (!right) return left[0];
  while (*left && *left == *right) {
    ++left;
    ++right;
  }
  return static_cast<int>(*left) - static_cast<int>(*right);
}

WORD* FmCodesFindLast(const WORD* codes, WORD code) {
  if (!codes) return nullptr;
  const WORD* found = nullptr;
  for (const WORD* p = codes;; ++p) {
    // Tested before the end check, so searching for code 0 finds the terminator.
    if (*p == code) found = p;
    if (!*p) break;
  }
  return const_cast<WORD*>(found);
}

WORD* FmCodesFind(const WORD* codes, WORD code) {
  if (!codes) return nullptr;
  for (const WORD* p = codes;; ++p) {
    if (*p == code) return const_cast<WORD*>(p);
    if (!*p) return nullptr;
  }
}

WORD* FmCodesCopy(WORD* dest, const WORD* src) {
  if (!dest || !src) return nullptr;
  WORD* d = dest;
  while ((*d++ = *src++) != 0) {
  }
  return dest;
}

// The destination needs n + 1 elements, because dest[n] is zeroed even when the source is shorter.
WORD* FmCodesCopyN(WORD* dest, const WORD* src, int n) {
  if (!dest || !src || n < 0) return nullptr;
  int i = 0;
  for (; i < n && src[i]; ++i) dest[i] = src[i];
  if (i < n) dest[i] = 0;
  dest[n] = 0;
  return dest;
}

// The source must not be the destination itself: the copy would overwrite the zero that has to end
// it.
WORD* FmCodesAppend(WORD* dest, const WORD* src) {
  if (!dest || !src) return nullptr;
  FmCodesCopy(dest + FmCodesLength(dest), src);
  return dest;
}

// Needs room for one more code; an empty array also gets a backslash.
WORD* FmCodesEnsureBackslash(WORD* codes) {
  if (!codes) return nullptr;
  int n = FmCodesLength(codes);
  if (n == 0 || codes[n - 1] != '\\') {
    codes[n] = '\\';
    codes[n + 1] = 0;
  }
  return codes;
}

// Reports only whether measuring worked; the size is dropped. The length passed on is in bytes,
// since a code may take two.
BOOL FmCodesTextExtentOk(HDC dc, const WORD* codes, int count) {
  if (!codes) return FALSE;
  int n = FmCodesLength(codes);
  if (count > 0 && count < n) n = count;
  char* bytes = static_cast<char*>(std::malloc(static_cast<size_t>(n) * 2 + 1));
  if (!bytes) return FALSE;
  FmCodesToString(codes, bytes, n);
  SIZE size;
  BOOL ok = GetTextExtentPointA(dc, bytes, static_cast<int>(std::strlen(bytes)), &size);
  std::free(bytes);
  return ok ? TRUE : FALSE;
}

WORD FmCharUpper(WORD c) {
  if (c >= 'a' && c <= 'z') return static_cast<WORD>(c - 32);
  // In Windows-1252 these accented letters lie 32 apart from their capitals. 0xF7 is the division
  // sign and has no case; the pairs at other distances follow in the switch.
  if ((c >= 0xE0 && c <= 0xFE && c != 0xF7)) return static_cast<WORD>(c - 32);
  switch (c) {
    case 0x9A: return 0x8A;
    case 0x9C: return 0x8C;
    case 0x9E: return 0x8E;
    case 0xFF: return 0x9F;
    default: return c;
  }
}

WORD FmCharLower(WORD c) {
  if (c >= 'A' && c <= 'Z') return static_cast<WORD>(c + 32);
  // The reverse of FmCharUpper; here 0xD7, the multiplication sign, is left out.
  if ((c >= 0xC0 && c <= 0xDE && c != 0xD7)) return static_cast<WORD>(c + 32);
  switch (c) {
    case 0x8A: return 0x9A;
    case 0x8C: return 0x9C;
    case 0x8E: return 0x9E;
    case 0x9F: return 0xFF;
    default: return c;
  }
}

BOOL FmIsLowerAscii(WORD c) { return c >= 'a' && c <= 'z'; }
