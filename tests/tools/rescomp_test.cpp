/*
 * Checks how numbered, quoted texts are turned into a resource image, and how faulty sources are
 * reported. Most tests feed source strings to a Compiler, look at its error list, then build the
 * image and parse it back into a map for comparison. The command-line test runs the tool's Main on
 * scratch files instead. Errors are collected as sources are added, before any Build, and one
 * Compiler remembers its numbers across files, so independent cases each need a fresh one.
 */
#include "tools/rescomp/compiler.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/resource/resformat.h"
#include "tests/support/testsupport.h"

namespace {

// The texts of a compiled image by number.
std::map<int, std::string> Texts(const std::vector<uint8_t>& image) {
  std::vector<resfile::Entry> entries;
  std::string why;
  EXPECT_TRUE(resfile::Parse(image.data(), image.size(), &entries, &why)) << why;
  std::map<int, std::string> out;
  for (const resfile::Entry& e : entries) {
    // The map is keyed by number alone, so an entry of another type could hide a text; this check
    // reports it.
    EXPECT_EQ(e.type, rescomp::kTypeString);
    out[e.id] = std::string((const char*)image.data() + e.offset, e.size);
  }
  return out;
}

TEST(ResourceCompiler, ReadsTextsEscapesAndComments) {
  // The texts for 4 and 5 are the least obvious: \x41 is A, octal \102 is 66 or B, \x7e is ~ and
  // \1 is the byte 1, while neighbouring quoted pieces are joined with or without a space between
  // them.
  const std::string source =
      "# a comment line\n"
      "\n"
      "1 \"plain\"\n"
      "  2\t\"indented\"   # trailing comment\n"
      "3 \"a\\nb\\tc\\\\d\\\"e\\'f\"\n"
      "4 \"\\x41\\102\\x7e\\1\"\n"
      "5 \"joined\" \" parts\"\"!\"\n"
      "6 \"has # inside\"\n"
      "0x10 \"hex number\"\n"
      "7 \"\"\n"
      "8 \"crlf\"\r\n"
      "65535 \"last\"\n"
      "0 \"first\"";  // no final newline
  rescomp::Compiler c;
  c.AddStrings("t.txt", source);
  ASSERT_FALSE(c.Failed()) << c.Errors()[0];
  std::vector<uint8_t> image;
  ASSERT_TRUE(c.Build(&image));
  // Numbers need not ascend in the source, and both ends of the range, 0 and 65535, are valid. The
  // empty text 7 must still have an entry, since the maps are compared whole.
  std::map<int, std::string> want = {
      {0, "first"},       {1, "plain"},  {2, "indented"},        {3, "a\nb\tc\\d\"e'f"},
      {4, "AB~\x01"},     {5, "joined parts!"}, {6, "has # inside"}, {16, "hex number"},
      {7, ""},            {8, "crlf"},   {65535, "last"},
  };
  EXPECT_EQ(Texts(image), want);
}

// Each faulty line is reported with its file and line; the good lines
// around it are still read, so one run shows every fault.
TEST(ResourceCompiler, ReportsMalformedLinesWithFileAndLine) {
  struct Case {
    std::string line;
    std::string message;
  };
  // Several cases sit just past a limit: 65536 is one above the highest number, and octal \400 is
  // 256, one more than a byte holds. The twenty nines exceed even 64 bits, so the number must be
  // refused, not wrapped into range.
  const Case cases[] = {
      {"abc \"x\"", "expected a text number"},
      {"12x \"x\"", "expected a text number"},
      {"\"x\"", "expected a text number"},
      {"65536 \"x\"", "out of range"},
      {"0x10000 \"x\"", "out of range"},
      {"99999999999999999999 \"x\"", "out of range"},
      {"12", "expected a quoted text"},
      {"12 # only a comment", "expected a quoted text"},
      {"12 \"open", "unterminated text"},
      {"12 \"ends in backslash\\", "unterminated text"},
      {"12 \"bad \\q\"", "unknown escape \\q"},
      {"12 \"\\x\"", "\\x needs"},
      {"12 \"\\0\"", "NUL"},
      {"12 \"\\x00\"", "NUL"},
      {"12 \"\\400\"", "octal escape"},
      {"12 \"caf\xC3\xA9\"", "outside ASCII: write it as \\xC3"},
      {"12 \"tab\there\"", "control character"},
      {"12 \"x\" junk", "unexpected 'j'"},
      {"12 \"x\",", "unexpected ','"},
  };
  for (const Case& c : cases) {
    rescomp::Compiler comp;
    comp.AddStrings("bad.txt", "1 \"before\"\n" + c.line + "\n3 \"after\"\n");
    ASSERT_EQ(comp.Errors().size(), 1u) << c.line;
    const std::string& e = comp.Errors()[0];
    EXPECT_EQ(e.rfind("bad.txt:2: ", 0), 0u) << e;
    EXPECT_NE(e.find(c.message), std::string::npos) << c.line << " -> " << e;
  }
}

TEST(ResourceCompiler, RefusesNumbersDefinedTwice) {
  rescomp::Compiler c;
  c.AddStrings("a.txt", "5 \"one\"\n6 \"six\"\n");
  c.AddStrings("b.txt", "# other file\n0x5 \"two\"\n5 \"three\"\n");
  ASSERT_EQ(c.Errors().size(), 2u);
  EXPECT_EQ(c.Errors()[0], "b.txt:2: text 5 already defined at a.txt:1");
  EXPECT_EQ(c.Errors()[1], "b.txt:3: text 5 already defined at a.txt:1");
}

int RunRescomp(std::vector<std::string> args) {
  // Inserted first, because growing the vector could invalidate pointers already collected.
  args.insert(args.begin(), "rescomp");
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  return rescomp::Main((int)argv.size(), argv.data());
}

TEST(ResourceCompiler, CommandLineWritesTheImageOrNothing) {
  testsupport::ScratchDir dir;
  testsupport::WriteFileBytes(dir.file("a.txt"), "1 \"one\"\n");
  testsupport::WriteFileBytes(dir.file("b.txt"), "2 \"two\"\n");
  // Two separate faults: a number that a.txt already uses, and a line without a quoted text.
  testsupport::WriteFileBytes(dir.file("bad.txt"), "1 \"again\"\n3 oops\n");
  const std::string out = dir.file("out.dll");

  // One --strings option takes several files in a row.
  ASSERT_EQ(RunRescomp({"-o", out, "--strings", dir.file("a.txt"), dir.file("b.txt")}), 0);
  std::string bytes = testsupport::ReadFileBytes(out);
  std::map<int, std::string> want = {{1, "one"}, {2, "two"}};
  EXPECT_EQ(Texts(std::vector<uint8_t>(bytes.begin(), bytes.end())), want);

  // A failing run reports every fault and leaves no output behind.
  testing::internal::CaptureStderr();
  EXPECT_EQ(RunRescomp({"-o", out, "--strings", dir.file("a.txt"), dir.file("bad.txt")}), 1);
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("bad.txt:1: text 1 already defined at " + dir.file("a.txt") + ":1"), std::string::npos) << err;
  EXPECT_NE(err.find("bad.txt:2: expected a quoted text"), std::string::npos) << err;
  // The successful run left an image here, so this also shows that stale output does not survive a
  // failure.
  EXPECT_EQ(testsupport::ReadFileBytes(out), "");

  // The capture only keeps the expected messages out of the test log; the exit codes alone are
  // checked.
  testing::internal::CaptureStderr();
  EXPECT_NE(RunRescomp({"-o", out, dir.file("a.txt")}), 0);  // no kind given
  EXPECT_NE(RunRescomp({"--strings", dir.file("a.txt")}), 0);  // no output
  EXPECT_NE(RunRescomp({"-o", out, "--strings", dir.file("missing.txt")}), 0);
  testing::internal::GetCapturedStderr();
}

TEST(ResourceCompiler, CppOutputHoldsTheImage) {
  rescomp::Compiler c;
  c.AddStrings("own.txt", "5010 \"K3DIntl.dll\"\n");
  std::vector<uint8_t> image;
  ASSERT_TRUE(c.Build(&image));
  std::string cpp = rescomp::EmitCpp(image, "own.txt");
  EXPECT_NE(cpp.find("kImage[" + std::to_string(image.size()) + "]"), std::string::npos);
  EXPECT_NE(cpp.find("ResRegisterProgramResources(kImage, sizeof kImage)"), std::string::npos);
  // The bytes appear in order as hex literals.
  std::string first = "0x4B, 0x52, 0x45, 0x53,";  // "KRES"
  EXPECT_NE(cpp.find(first), std::string::npos);
  size_t count = 0;
  // Counts literals by the space before each 0x, so the generated text must put a space ahead of
  // every byte and have no other " 0x".
  for (size_t p = cpp.find(" 0x"); p != std::string::npos; p = cpp.find(" 0x", p + 1)) ++count;
  EXPECT_EQ(count, image.size());
}

}  // namespace
