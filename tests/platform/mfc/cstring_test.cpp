/*
 * Exercises CString through its public interface: construction, slicing, searching, editing,
 * concatenation, comparison, formatting, direct buffer access and resource strings. Much of the
 * checking goes through the conversion to LPCSTR, so the text and its terminator are tested
 * together. Within a test the steps often build on one another, so a changed edit shifts the
 * expected values after it. The last test swaps the loader in the global g_cstringHooks and must
 * put the old one back, because that state outlives the test.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/mfc/cstring.h"
#include "platform/mfc/exceptions.h"

TEST(CString, ConstructionForms) {
  EXPECT_STREQ(CString(), "");
  EXPECT_STREQ(CString((LPCSTR) nullptr), "");
  EXPECT_STREQ(CString('x', 3), "xxx");
  EXPECT_STREQ(CString('x', 0), "");
  EXPECT_STREQ(CString("abcdef", 3), "abc");
  EXPECT_EQ(CString("abc").GetLength(), 3);
  EXPECT_TRUE(CString("").IsEmpty());
  CString a("one");
  CString b(a);
  b.SetAt(0, 'O');
  EXPECT_STREQ(a, "one");  // copies are deep
  EXPECT_STREQ(b, "One");
  b.SetAt(10, 'z');  // outside the text: ignored
  EXPECT_STREQ(b, "One");
  EXPECT_EQ(b[1], 'n');
  // An index outside the text reads as 0 instead of failing.
  EXPECT_EQ(b.GetAt(-1), 0);
}

TEST(CString, PartsAndSearches) {
  CString s("Hello, World");
  // Each result is held as its own CString beside the expected text. Out-of-range arguments are
  // clamped: Mid(-2, 2) starts at 0 and still takes two characters, "He".
  struct Part {
    CString got;
    const char* want;
  } parts[] = {
      {s.Mid(7), "World"},     {s.Mid(7, 3), "Wor"},  {s.Mid(7, 100), "World"}, {s.Mid(-2, 2), "He"},
      {s.Mid(50), ""},         {s.Left(5), "Hello"},  {s.Left(-1), ""},         {s.Left(99), "Hello, World"},
      {s.Right(5), "World"},   {s.Right(0), ""},      {s.Right(99), "Hello, World"},
      {s.SpanIncluding("leH"), "Hell"}, {s.SpanExcluding(",W"), "Hello"},
  };
  for (const Part& p : parts) EXPECT_STREQ(p.got, p.want);

  EXPECT_EQ(s.Find('o'), 4);
  EXPECT_EQ(s.Find('o', 5), 8);
  EXPECT_EQ(s.Find('q'), -1);
  EXPECT_EQ(s.Find("World"), 7);
  EXPECT_EQ(s.Find("o", 9), -1);
  // A start beyond the end is a plain miss, not an error.
  EXPECT_EQ(s.Find("o", 99), -1);
  EXPECT_EQ(s.ReverseFind('o'), 8);
  EXPECT_EQ(s.FindOneOf(",W"), 5);
  EXPECT_EQ(s.FindOneOf("xyz"), -1);
}

TEST(CString, Edits) {
  CString s("hello");
  // Inserted text is not searched again: the two l's become "LL" each, giving four L's, which the
  // next call removes as two pairs.
  EXPECT_EQ(s.Replace("l", "LL"), 2);
  EXPECT_STREQ(s, "heLLLLo");
  EXPECT_EQ(s.Replace("LL", ""), 2);
  EXPECT_STREQ(s, "heo");
  EXPECT_EQ(s.Replace('e', 'a'), 1);
  // An empty search text matches nothing, so the call returns 0 and changes nothing.
  EXPECT_EQ(s.Replace("", "x"), 0);
  EXPECT_EQ(s.Insert(1, "bc"), 5);
  EXPECT_STREQ(s, "hbcao");
  // Insert positions are clamped to the text: 99 appends, -4 prepends. The return value is the new
  // length.
  EXPECT_EQ(s.Insert(99, '!'), 6);
  EXPECT_EQ(s.Insert(-4, '<'), 7);
  EXPECT_STREQ(s, "<hbcao!");
  EXPECT_EQ(s.Delete(1, 3), 4);
  EXPECT_STREQ(s, "<ao!");
  EXPECT_EQ(s.Delete(2, 99), 2);
  // A start past the end deletes nothing and still returns the current length, 2.
  EXPECT_EQ(s.Delete(9), 2);
  EXPECT_EQ(s.Remove('<'), 1);
  EXPECT_STREQ(s, "a");

  CString t("  \t xx--yy \n ");
  t.TrimLeft();
  EXPECT_STREQ(t, "xx--yy \n ");
  t.TrimRight();
  EXPECT_STREQ(t, "xx--yy");
  t.TrimLeft('x');
  // The argument is a set of characters, not a suffix: the "--yy" left by the previous call is
  // eaten entirely.
  t.TrimRight("y-");
  EXPECT_STREQ(t, "");

  CString c("MiXeD");
  c.MakeUpper();
  EXPECT_STREQ(c, "MIXED");
  c.MakeLower();
  EXPECT_STREQ(c, "mixed");
  c.MakeReverse();
  EXPECT_STREQ(c, "dexim");
}

TEST(CString, ConcatenationAndAliasing) {
  CString s("ab");
  s += s;  // the source is the text itself
  EXPECT_STREQ(s, "abab");
  s += (LPCSTR)s + 1;  // a part of the text
  EXPECT_STREQ(s, "ababbab");
  s = s.Mid(2);
  EXPECT_STREQ(s, "abbab");
  // The source pointer lies inside the string being assigned, so the characters must be taken
  // before the old text is overwritten or released.
  s = (LPCSTR)s + 3;
  EXPECT_STREQ(s, "ab");
  std::string big;
  for (int i = 0; i < 1000; ++i) {
    s += 'x';
    big += 'x';
  }
  EXPECT_EQ(s.GetLength(), 1002);
  EXPECT_EQ(std::string((LPCSTR)s + 2), big);
  EXPECT_STREQ(CString("a") + "b" + 'c' + CString("d"), "abcd");
  EXPECT_STREQ("x" + CString("y"), "xy");
  EXPECT_STREQ('x' + CString("y"), "xy");
}

TEST(CString, Comparisons) {
  CString a("apple");
  EXPECT_TRUE(a == "apple");
  EXPECT_TRUE("apple" == a);
  EXPECT_TRUE(a != CString("Apple"));
  EXPECT_LT(a.Compare("banana"), 0);
  EXPECT_GT(a.Compare("Apple"), 0);
  EXPECT_EQ(a.CompareNoCase("APPLE"), 0);
  EXPECT_EQ(a.Collate("apple"), 0);
  EXPECT_EQ(a.CollateNoCase("ApPlE"), 0);
  EXPECT_TRUE(a < CString("b"));
  EXPECT_TRUE(CString("b") > a);
  // Texts of different lengths are not equal.
  EXPECT_FALSE(CString("a", 1) == CString("a\0", 2));
}

TEST(CString, Format) {
  CString s;
  s.Format("%d-%s-%.2f-%c", 42, "x", 1.5, 'q');
  EXPECT_STREQ(s, "42-x-1.50-q");
  s.Format("%s|%s", (LPCSTR)s, (LPCSTR)s);  // the arguments are the text itself
  EXPECT_STREQ(s, "42-x-1.50-q|42-x-1.50-q");
  // The width yields 499 zeros and a 7 at index 499, so the result must not be cut to a small
  // fixed buffer.
  s.Format("%0500d", 7);
  EXPECT_EQ(s.GetLength(), 500);
  EXPECT_EQ(s[499], '7');
  s.Format("%s", "");
  EXPECT_TRUE(s.IsEmpty());
}

TEST(CString, BufferAccess) {
  CString s;
  char* p = s.GetBuffer(10);
  strcpy(p, "abc");
  // Without an argument the length is found from the terminator that strcpy wrote.
  s.ReleaseBuffer();
  EXPECT_STREQ(s, "abc");
  EXPECT_EQ(s.GetLength(), 3);
  // Another empty text is not touched by writes through the first buffer.
  CString empty;
  EXPECT_STREQ(empty, "");

  p = s.GetBuffer(100);
  EXPECT_STREQ(p, "abc");
  memset(p, 'z', 100);
  // The memset left no terminator among the 100 characters, so the length is given explicitly.
  s.ReleaseBuffer(50);
  EXPECT_EQ(s.GetLength(), 50);
  EXPECT_EQ(s.GetAllocLength() >= 100, true);
  s.FreeExtra();
  EXPECT_EQ(s.GetLength(), 50);
  EXPECT_EQ(s.GetAllocLength(), 50);

  // Unlike GetBuffer, this sets the length at once, before anything is written.
  p = s.GetBufferSetLength(4);
  EXPECT_EQ(s.GetLength(), 4);
  memcpy(p, "wxyz", 4);
  s.ReleaseBuffer(2);
  EXPECT_STREQ(s, "wx");

  CString z;
  z.GetBuffer(0);
  z.ReleaseBuffer();
  EXPECT_TRUE(z.IsEmpty());
}

namespace {
BOOL FakeLoader(UINT id, CString& out) {
  // On failure the output stays untouched, which lets the test see that LoadString keeps the old
  // text.
  if (id != 77) return FALSE;
  out = "seventy-seven";
  return TRUE;
}
}  // namespace

TEST(CString, LoadStringGoesThroughTheHook) {
  CStringHooks saved = g_cstringHooks;
  g_cstringHooks.loadString = nullptr;
  CString s("keep");
  EXPECT_FALSE(s.LoadString(77));
  EXPECT_STREQ(s, "keep");

  g_cstringHooks.loadString = FakeLoader;
  EXPECT_TRUE(s.LoadString(77));
  EXPECT_STREQ(s, "seventy-seven");
  EXPECT_FALSE(s.LoadString(78));
  EXPECT_STREQ(s, "seventy-seven");
  // The pointer carries a resource number, not an address, so the constructor must load the string
  // through the hook and not read characters from it.
  EXPECT_STREQ(CString(MAKEINTRESOURCEA(77)), "seventy-seven");
  g_cstringHooks = saved;
}
