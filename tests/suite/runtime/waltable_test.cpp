// Loading tables of dialog values: the copy's size comes from the table's
// own first and last control numbers and is checked against the resource.
#include "suite/runtime/waltable.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/kernel/globalmem.h"
#include "tests/suite/runtime/textlib.h"

namespace {

// A table resource: the first and last control numbers at 8 and 10, then
// `size` bytes in all, each byte its offset's low byte from 12 on.
std::string Table(int first, int last, size_t size) {
  std::string s(size, '\0');
  for (size_t i = 12; i < size; ++i) s[i] = static_cast<char>(i);
  if (size >= 12) {
    s[8] = static_cast<char>(first);
    s[9] = static_cast<char>(first >> 8);
    s[10] = static_cast<char>(last);
    s[11] = static_cast<char>(last >> 8);
  }
  return s;
}

TEST(DialogValueTables, CopiesTheStatedSizeAndRefusesLyingTables) {
  struct Case {
    const char* name;
    std::string bytes;
    size_t copied;  // 0: refused
  } cases[] = {
      {"three controls", Table(100, 102, 72), 72},
      {"longer resource: only the table", Table(100, 102, 100), 72},
      {"one control", Table(7, 7, 36), 36},
      {"negative numbers", Table(-3, -1, 72), 72},
      {"last before first", Table(102, 100, 72), 0},
      {"last far before first", Table(32767, -32768, 4096), 0},
      {"one record more than the resource", Table(100, 103, 72), 0},
      {"a range far past the resource", Table(-32768, 32767, 72), 0},
      {"shorter than its numbers", Table(1, 1, 11), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TextLibrary lib({}, {{10, 500, c.bytes}});
    HGLOBAL handle = reinterpret_cast<HGLOBAL>(1);
    void* table = reinterpret_cast<void*>(1);
    BOOL ok = WalLoadTableResource(lib.module(), 500, &handle, &table);
    if (c.copied == 0) {
      EXPECT_FALSE(ok);
      EXPECT_EQ(handle, nullptr);
      EXPECT_EQ(table, nullptr);
      continue;
    }
    ASSERT_TRUE(ok);
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(GlobalSize(handle), c.copied);
    EXPECT_EQ(GlobalFlags(handle) & GMEM_LOCKCOUNT, 1u);  // returned locked
    EXPECT_EQ(std::string(static_cast<const char*>(table), c.copied), c.bytes.substr(0, c.copied));
    WalFreeTable(handle);
  }
}

TEST(DialogValueTables, MissingResourceOrArgumentsGiveNothing) {
  TextLibrary lib({}, {{10, 500, Table(1, 2, 54)}, {2, 501, Table(1, 2, 54)}});
  HGLOBAL handle = nullptr;
  void* table = nullptr;
  EXPECT_FALSE(WalLoadTableResource(lib.module(), 502, &handle, &table));
  EXPECT_FALSE(WalLoadTableResource(lib.module(), 501, &handle, &table));  // not raw data
  EXPECT_FALSE(WalLoadTableResource(lib.module(), 500, nullptr, &table));
  EXPECT_EQ(table, nullptr);
  EXPECT_TRUE(WalLoadTableResource(lib.module(), 500, &handle, &table));
  WalFreeTable(handle);
  WalFreeTable(nullptr);
}

}  // namespace
