// The page chosen from the locale, and each page's conversions both ways
// checked against the C library's converters (iconv) for every byte and
// every two-byte code.
#include <gtest/gtest.h>
#include <iconv.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/base/codepage.h"

namespace {

// Puts the Western page back after each test.
class CodePages : public ::testing::Test {
 protected:
  void TearDown() override {
    ASSERT_TRUE(CodePageSelect(1252));
    unsetenv("KINRA3D_CODEPAGE");
  }
};

TEST_F(CodePages, LocaleNamesGiveThePlatformsPage) {
  const struct {
    const char* locale;
    int page;
  } cases[] = {
      {nullptr, 1252},         {"", 1252},
      {"C", 1252},             {"POSIX", 1252},
      {"C.UTF-8", 1252},       {"en_US.UTF-8", 1252},
      {"de_DE.UTF-8", 1252},   {"fr_FR@euro", 1252},
      {"pt_BR", 1252},         {"fi_FI.UTF-8", 1252},
      {"pl_PL.UTF-8", 1250},   {"cs_CZ.UTF-8", 1250},
      {"hu_HU", 1250},         {"sk_SK.ISO-8859-2", 1250},
      {"hr_HR.UTF-8", 1250},   {"ro_RO.UTF-8", 1250},
      {"sl_SI", 1250},         {"sr_RS@latin", 1250},
      {"sr_RS.UTF-8@latin", 1250},
      {"ru_RU.UTF-8", 1251},   {"ru_UA", 1251},
      {"uk_UA.UTF-8", 1251},   {"be_BY.UTF-8", 1251},
      {"bg_BG.UTF-8", 1251},   {"mk_MK", 1251},
      {"sr_RS.UTF-8", 1251},   {"kk_KZ", 1251},
      {"el_GR.UTF-8", 1253},   {"el_CY", 1253},
      {"tr_TR.UTF-8", 1254},   {"az_AZ", 1254},
      {"et_EE.UTF-8", 1257},   {"lv_LV", 1257},
      {"lt_LT.UTF-8", 1257},
      {"ja_JP.UTF-8", 932},    {"ja_JP.eucJP", 932},
      {"zh_CN.UTF-8", 936},    {"zh_SG.GBK", 936},
      {"zh_TW.UTF-8", 950},    {"zh_HK.UTF-8", 950},
      {"ko_KR.UTF-8", 949},
      // Languages whose pages are not among the program's keep the Western one.
      {"he_IL.UTF-8", 1252},   {"ar_EG.UTF-8", 1252},
      {"th_TH.UTF-8", 1252},   {"vi_VN", 1252},
  };
  for (const auto& c : cases) EXPECT_EQ(CodePageOfLocale(c.locale), c.page) << (c.locale ? c.locale : "(null)");
}

TEST_F(CodePages, SettingsNameAPage) {
  EXPECT_EQ(CodePageOfSetting("1251"), 1251);
  EXPECT_EQ(CodePageOfSetting(" cp932 "), 932);
  EXPECT_EQ(CodePageOfSetting("Windows-1253"), 1253);
  EXPECT_EQ(CodePageOfSetting("CP950"), 950);
  for (const char* none : {"", "1255", "utf-8", "12510", "cp", "1251x", "-1251"}) EXPECT_EQ(CodePageOfSetting(none), 0) << none;
  EXPECT_EQ(CodePageOfSetting(nullptr), 0);
}

// The variable wins over the profile's line, which wins over the locale; a
// line that names no page is passed over.
TEST_F(CodePages, TheVariableThenTheSettingThenTheLocale) {
  const char* oldAll = std::getenv("LC_ALL");
  const std::string keepAll = oldAll ? oldAll : "";
  setenv("LC_ALL", "ru_RU.UTF-8", 1);
  EXPECT_EQ(CodePageChoose(nullptr), 1251);
  EXPECT_EQ(CodePageChoose("1253"), 1253);
  EXPECT_EQ(CodePageChoose("nonsense"), 1251);
  setenv("KINRA3D_CODEPAGE", "932", 1);
  EXPECT_EQ(CodePageChoose("1253"), 932);
  EXPECT_TRUE(CodePageIsLeadByte(0x82));
  unsetenv("KINRA3D_CODEPAGE");
  setenv("LC_ALL", "C", 1);
  EXPECT_EQ(CodePageChoose(nullptr), 1252);
  EXPECT_FALSE(CodePageIsLeadByte(0x82));
  if (oldAll) setenv("LC_ALL", keepAll.c_str(), 1);
  else unsetenv("LC_ALL");
}

// iconv's reading of bytes of a page: the character, or 0 when it has none.
uint32_t IconvChar(const char* page, const uint8_t* bytes, size_t n) {
  iconv_t cd = iconv_open("UTF-32LE", page);
  if (cd == iconv_t(-1)) return 0;
  uint32_t out[4] = {};
  char* src = const_cast<char*>(reinterpret_cast<const char*>(bytes));
  size_t left = n;
  char* dst = reinterpret_cast<char*>(out);
  size_t space = sizeof out;
  const size_t r = iconv(cd, &src, &left, &dst, &space);
  iconv_close(cd);
  return r == size_t(-1) || sizeof out - space != 4 ? 0 : out[0];
}

std::string IconvFromUtf8(const char* page, const std::string& utf8, bool* ok) {
  iconv_t cd = iconv_open(page, "UTF-8");
  char out[16];
  char* src = const_cast<char*>(utf8.data());
  size_t left = utf8.size();
  char* dst = out;
  size_t space = sizeof out;
  *ok = iconv(cd, &src, &left, &dst, &space) != size_t(-1);
  iconv_close(cd);
  return std::string(out, sizeof out - space);
}

class EachPage : public CodePages, public ::testing::WithParamInterface<int> {};

// Every byte and every two-byte code the C library reads as a character
// reads as the same character here, and the character's UTF-8 converts
// back to bytes that read as it again (those iconv writes, where the page
// holds the character under one code only).  Bytes iconv reads as no
// character are either a control character of their own number or no
// character here too.
TEST_P(EachPage, BothWaysAgainstIconv) {
  const int page = GetParam();
  const std::string name = "CP" + std::to_string(page);
  ASSERT_TRUE(CodePageSelect(page));
  ASSERT_EQ(CodePageCurrent(), page);
  int chars = 0, differ = 0;
  auto check = [&](const uint8_t* bytes, size_t n) {
    const uint32_t expected = IconvChar(name.c_str(), bytes, n);
    uint32_t got = 0;
    const size_t used = CodePageRead(bytes, n, &got);
    const std::string program(reinterpret_cast<const char*>(bytes), n);
    if (expected == 0) {
      // The platform keeps such a byte as its own control character.
      if (used == n) EXPECT_TRUE(n == 1 && got == bytes[0]) << name << " " << std::hex << int(bytes[0]);
      return;
    }
    ++chars;
    ASSERT_EQ(used, n) << name << " " << std::hex << int(bytes[0]) << " " << int(bytes[n - 1]);
    ASSERT_EQ(got, expected) << name << " " << std::hex << int(bytes[0]) << " " << int(bytes[n - 1]);
    const std::string utf8 = CodePageToUtf8(program.data(), program.size());
    std::string back;
    ASSERT_TRUE(CodePageFromUtf8(utf8.data(), utf8.size(), &back)) << name;
    uint32_t again = 0;
    ASSERT_EQ(CodePageRead(reinterpret_cast<const uint8_t*>(back.data()), back.size(), &again), back.size());
    ASSERT_EQ(again, expected) << name;
    bool ok = false;
    const std::string theirs = IconvFromUtf8(name.c_str(), utf8, &ok);
    ASSERT_TRUE(ok) << name;
    if (theirs != back) ++differ;
  };
  for (int b = 0x20; b < 256; ++b) {
    const uint8_t byte = uint8_t(b);
    if (CodePageIsLeadByte(byte)) {
      for (int t = 0x40; t < 256; ++t) {
        const uint8_t two[2] = {byte, uint8_t(t)};
        check(two, 2);
      }
      EXPECT_EQ(CodePageToUnicode(byte), 0xFFFDu);
    } else {
      check(&byte, 1);
    }
  }
  EXPECT_EQ(differ, 0) << name << ": codes that differ from iconv's";
  EXPECT_GT(chars, page < 1000 ? 7000 : 120) << name;
  EXPECT_EQ(page < 1000, CodePageIsLeadByte(0x81) || CodePageIsLeadByte(0xA4)) << name;
}

INSTANTIATE_TEST_SUITE_P(Pages, EachPage, ::testing::Values(1250, 1251, 1252, 1253, 1254, 1257, 932, 936, 949, 950));

// Texts of each script through the page of their locale and back; the page
// of another script refuses them whole.
TEST_F(CodePages, TextsOfEachScript) {
  const struct {
    int page;
    const char* utf8;
    const char* bytes;
  } cases[] = {
      {1251, "Документы/сцена.k3d", "\xC4\xEE\xEA\xF3\xEC\xE5\xED\xF2\xFB/\xF1\xF6\xE5\xED\xE0.k3d"},
      {1253, "Ωmega", "\xD9mega"},
      {1250, "Łódź", "\xA3\xF3\x64\x9F"},
      {1254, "İstanbul", "\xDDstanbul"},
      {1257, "Ąžuolas", "\xC0\xFEuolas"},
      {932, "シーン.k3d", "\x83\x56\x81\x5B\x83\x93.k3d"},
      {932, "日本語", "\x93\xFA\x96\x7B\x8C\xEA"},
      {932, "表", "\x95\x5C"},  // a trail byte that is '\'
      {936, "中文", "\xD6\xD0\xCE\xC4"},
      {949, "한국어", "\xC7\xD1\xB1\xB9\xBE\xEE"},
      {950, "中文", "\xA4\xA4\xA4\xE5"},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(CodePageSelect(c.page));
    std::string out;
    ASSERT_TRUE(CodePageFromUtf8(c.utf8, std::strlen(c.utf8), &out)) << c.utf8;
    EXPECT_EQ(out, c.bytes) << c.utf8;
    EXPECT_EQ(CodePageToUtf8(out.data(), out.size()), c.utf8);
    ASSERT_TRUE(CodePageSelect(c.page == 1251 ? 1253 : 1251));
    EXPECT_FALSE(CodePageFromUtf8(c.utf8, std::strlen(c.utf8), &out)) << c.utf8;
  }
  // A lead byte cut short by the end is no character.
  ASSERT_TRUE(CodePageSelect(932));
  EXPECT_EQ(CodePageToUtf8("a\x83", 2), "a\xEF\xBF\xBD");
  EXPECT_EQ(CodePageCodeOf(0x65E5), 0x93FA);
  EXPECT_EQ(CodePageCharOfCode(0x93FA), 0x65E5u);
  EXPECT_EQ(CodePageCharOfCode(0x93), 0xFFFDu);
  EXPECT_EQ(CodePageCharOfCode('A'), uint32_t('A'));
}

// The refusal shows the name with the characters the page lacks spelt out.
TEST_F(CodePages, RefusalSaysWhichCharacter) {
  const std::string name = "Ωmega.k3d";
  EXPECT_EQ(CodePageFirstMissing(name.data(), name.size()), 0x3A9u);
  EXPECT_EQ(CodePageShowable(name.data(), name.size()), "<U+03A9>mega.k3d");
  EXPECT_EQ(CodePageRefusal(name.data(), name.size()),
            "\"<U+03A9>mega.k3d\" holds U+03A9, which the program's code page 1252 (Western) has no place for: it is "
            "not used.");
  EXPECT_EQ(CodePageFirstMissing("caf\xC3\xA9", 5), 0u);
}

}  // namespace
