// The compiler's manifests of bitmaps, icons, cursors and raw data files:
// what each file becomes in the resource file, and the faults of damaged
// files.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "platform/resource/resformat.h"
#include "tests/support/testsupport.h"
#include "tests/tools/imagefiles.h"
#include "tools/rescomp/compiler.h"

namespace {

using namespace testimages;
using Key = std::pair<int, int>;
using Image = std::map<Key, std::string>;

// A compiler whose manifests read from an in-memory set of files.
struct Files {
  std::map<std::string, std::string> files;
  rescomp::Compiler compiler;
  // The reader holds this object's address, so a Files must stay where it was made while its
  // compiler can still read. Fill files before calling AddManifest: the tests find file faults in
  // Errors() right after that call, before any Build.
  Files() {
    compiler.SetFileReader([this](const std::string& path, std::string* bytes) {
      auto it = files.find(path);
      // Paths are matched exactly, with no folding of case or separators. A false here is what the
      // compiler reports as "cannot be read".
      if (it == files.end()) return false;
      *bytes = it->second;
      return true;
    });
  }
  // Compiles what was added and parses the result back, giving each resource's bytes by type and
  // number. Names are not looked at, so named resources need a parse of their own. The checks are
  // EXPECT because ASSERT cannot be used in a function that returns a value.
  Image Build() {
    std::vector<uint8_t> image;
    EXPECT_TRUE(compiler.Build(&image));
    std::vector<resfile::Entry> entries;
    EXPECT_TRUE(resfile::Parse(image.data(), image.size(), &entries, nullptr));
    Image out;
    // Offsets count from the start of the image. The explicit size keeps zero bytes inside a
    // resource.
    for (const resfile::Entry& e : entries) out[{e.type, e.id}] = std::string((const char*)image.data() + e.offset, e.size);
    return out;
  }
};

// Little-endian 16-bit read; the caller makes sure that at + 1 is inside the string. Without the
// uint8_t casts a byte such as 0xF0 could be sign-extended and set all the higher bits.
uint32_t W(const std::string& s, size_t at) { return (uint8_t)s[at] | (uint8_t)s[at + 1] << 8; }
// Low word first. W returns an unsigned 32-bit value, so the shift by 16 cannot overflow into a
// sign bit.
uint32_t D(const std::string& s, size_t at) { return W(s, at) | W(s, at + 2) << 16; }

TEST(ResourceCompilerImages, BitmapsLoseTheirFileHeaderAndAnyGap) {
  std::string info = Header(3, 2, 4, {0x000000, 0xFF0000, 0x00FF00});
  // The indices run through 0, 1 and 2, so each pixel stays within the three colours of the header
  // above.
  std::string pixels = Rows(3, 2, 4, [](int x, int y) { return (uint32_t)(x + y) % 3; });
  Files f;
  f.files["res/bitmaps/plain.bmp"] = BmpFile(info, pixels);
  // The same bitmap with 6 stray bytes ahead of its pixels, so the pixels can only be found
  // through the offset in the file header.
  f.files["res/bitmaps/gap.bmp"] = BmpFile(info, pixels, 6);
  // File names are taken relative to the manifest's own directory: "plain.bmp" is looked up as
  // res/bitmaps/plain.bmp. Numbers may be decimal or hex, 0x300c being 12300.
  f.compiler.AddManifest(rescomp::FileKind::Bitmaps, "res/bitmaps/manifest.txt",
                         "# bitmaps\n20624 \"plain.bmp\"\n0x300c \"gap.bmp\"   # the gap is dropped\n");
  // Errors()[0] is evaluated only when the assertion fails, so the empty list of a good run is
  // never indexed.
  ASSERT_FALSE(f.compiler.Failed()) << f.compiler.Errors()[0];
  Image res = f.Build();
  // Type 2 is RT_BITMAP: the info header, the colours and the pixels, without the 14-byte file
  // header.
  EXPECT_EQ(res[Key(2, 20624)], info + pixels);
  EXPECT_EQ(res[Key(2, 0x300c)], info + pixels);
}

TEST(ResourceCompilerImages, IconsBecomeImagesAndAGroupDirectory) {
  // Three kinds of image: 4 bits with a full table of 16 colours, 32 bits with no table, and 1 bit
  // with a pattern that differs from pixel to pixel, so that swapped or shifted rows would show.
  std::string small = IconImage(16, 16, 4, std::vector<uint32_t>(16, 0x808080), [](int, int) { return 1u; },
                                [](int, int) { return 0u; });
  std::string big = IconImage(32, 32, 32, {}, [](int, int) { return 0xFF112233u; }, [](int, int) { return 0u; });
  std::string mono = IconImage(32, 32, 1, {0x000000, 0xFFFFFF}, [](int x, int) { return (uint32_t)(x & 1); },
                               [](int x, int y) { return (uint32_t)(x > y); });
  Files f;
  f.files["app.ico"] = IconFile(1, {{small, 16, 16}, {big, 32, 32}});
  f.files["cur/arrow.cur"] = IconFile(2, {{mono, 32, 32, 5, 7}});
  // The manifest's number 7 becomes the number of the group; the images inside get numbers of
  // their own, counted from 1.
  f.compiler.AddManifest(rescomp::FileKind::Icons, "manifest.txt", "7 \"app.ico\"\n");
  f.compiler.AddManifest(rescomp::FileKind::Cursors, "cur/manifest.txt", "3 \"arrow.cur\"\n");
  ASSERT_FALSE(f.compiler.Failed()) << f.compiler.Errors()[0];
  Image res = f.Build();

  // RT_ICON images 1 and 2 are the files' images as they are.
  EXPECT_EQ(res[Key(3, 1)], small);
  EXPECT_EQ(res[Key(3, 2)], big);
  // RT_GROUP_ICON: reserved 0, type 1, count, then 14-byte entries.
  const std::string& g = res[Key(14, 7)];
  // Had the group been missing, the lookup would have added an empty string and this check would
  // stop the test before the indexed reads below. Two entries make 6 + 28 = 34 bytes.
  ASSERT_EQ(g.size(), 6u + 2 * 14);
  EXPECT_EQ(W(g, 0), 0u);
  EXPECT_EQ(W(g, 2), 1u);
  EXPECT_EQ(W(g, 4), 2u);
  struct Entry {
    int width, height, colours, bpp;
    size_t bytes;
    // The colour count is a single byte: 16 for the 4-bit image, and 0 for the 32-bit one, which
    // has no table. The last field is the number of the RT_ICON resource that holds the pixels.
    int id;
  } want[] = {{16, 16, 16, 4, small.size(), 1}, {32, 32, 0, 32, big.size(), 2}};
  for (int k = 0; k < 2; ++k) {
    // Entry 0 starts at byte 6 and entry 1 at byte 20.
    size_t e = 6 + 14 * (size_t)k;
    EXPECT_EQ((uint8_t)g[e], want[k].width);
    EXPECT_EQ((uint8_t)g[e + 1], want[k].height);
    EXPECT_EQ((uint8_t)g[e + 2], want[k].colours);
    EXPECT_EQ((uint8_t)g[e + 3], 0);
    EXPECT_EQ(W(g, e + 4), 1u);  // planes
    EXPECT_EQ(W(g, e + 6), (uint32_t)want[k].bpp);
    EXPECT_EQ(D(g, e + 8), want[k].bytes);
    EXPECT_EQ(W(g, e + 12), (uint32_t)want[k].id);
  }

  // RT_CURSOR: the hotspot, then the image; its own numbering from 1.
  EXPECT_EQ(res[Key(1, 1)], std::string("\x05\x00\x07\x00", 4) + mono);
  const std::string& c = res[Key(12, 3)];
  ASSERT_EQ(c.size(), 6u + 14);
  EXPECT_EQ(W(c, 2), 2u);
  EXPECT_EQ(W(c, 4), 1u);
  // Cursor entries hold width and height as 16-bit words, where icon entries use single bytes and
  // a colour count.
  EXPECT_EQ(W(c, 6), 32u);  // width
  EXPECT_EQ(W(c, 8), 32u);  // height of the image (not of colour and mask)
  EXPECT_EQ(W(c, 10), 1u);
  EXPECT_EQ(W(c, 12), 1u);
  // The size counts the 4 hotspot bytes in front of the image as well.
  EXPECT_EQ(D(c, 14), mono.size() + 4);
  EXPECT_EQ(W(c, 18), 1u);
}

TEST(ResourceCompilerImages, RawDataIsTheFileAsItIs) {
  Files f;
  // The length is given because the data begins and ends with a zero byte, which a plain C string
  // would lose.
  f.files["blob.bin"] = std::string("\x00\x01\xFF zero\x00", 9);
  f.compiler.AddManifest(rescomp::FileKind::RawData, "manifest.txt", "42 \"blob.bin\"\n");
  // The same key from a data block is a repeat.
  f.compiler.AddBlocks(rescomp::BlockKind::Data, "d.txt", "rcdata 42\n  bytes 1\nend\n");
  ASSERT_EQ(f.compiler.Errors().size(), 1u);
  EXPECT_EQ(f.compiler.Errors()[0], "d.txt:1: raw data 42 already defined at manifest.txt:1");
  // The refused repeat does not replace the first definition, and Build still succeeds after the
  // error.
  EXPECT_EQ(f.Build()[Key(10, 42)], f.files["blob.bin"]);
}

// A bitmap or raw data line may name its resource instead of numbering it;
// the loader then finds it by that name.
TEST(ResourceCompilerImages, NamedBitmapsAndRawData) {
  std::string info = Header(2, 1, 4, {0x000000, 0xFF0000});
  std::string pixels = Rows(2, 1, 4, [](int x, int) { return (uint32_t)x; });
  Files f;
  f.files["r/a.bmp"] = BmpFile(info, pixels);
  f.files["r/d.bin"] = "raw";
  // Names are stored in upper case, so PrintU is found as PRINTU. Several lines may use the same
  // file, each making its own resource.
  f.compiler.AddManifest(rescomp::FileKind::Bitmaps, "r/m.txt", "PrintU \"a.bmp\"\nTwo_Words \"a.bmp\"\n7 \"a.bmp\"\n");
  f.compiler.AddManifest(rescomp::FileKind::RawData, "r/d.txt", "Table \"d.bin\"\n");
  ASSERT_FALSE(f.compiler.Failed()) << f.compiler.Errors()[0];
  // Parsed here instead of through Files::Build, which would key the named entries by number and
  // lose their names.
  std::vector<uint8_t> image;
  ASSERT_TRUE(f.compiler.Build(&image));
  std::vector<resfile::Entry> entries;
  ASSERT_TRUE(resfile::Parse(image.data(), image.size(), &entries, nullptr));
  std::map<std::pair<int, std::string>, std::string> named;
  int numbered = 0;
  for (const resfile::Entry& e : entries) {
    if (e.flags & resfile::kFlagNamed)
      named[{e.type, e.name}] = std::string((const char*)image.data() + e.offset, e.size);
    else
      ++numbered;
  }
  // Only the bitmap numbered 7 lacks the name flag.
  EXPECT_EQ(numbered, 1);
  ASSERT_EQ(named.size(), 3u);
  EXPECT_EQ(named[std::make_pair(2, std::string("PRINTU"))], info + pixels);
  EXPECT_EQ(named[std::make_pair(2, std::string("TWO_WORDS"))], info + pixels);
  EXPECT_EQ(named[std::make_pair(10, std::string("TABLE"))], "raw");

  // A name twice (in any case) and names for icons are faults; so is a
  // name the file cannot hold.
  Files g;
  g.files["r/a.bmp"] = BmpFile(info, pixels);
  g.compiler.AddManifest(rescomp::FileKind::Bitmaps, "r/m.txt", "Face \"a.bmp\"\nFACE \"a.bmp\"\n");
  // There is no a.ico in g.files, yet the fault reported is the form of the line: it is refused
  // before the file is looked for.
  g.compiler.AddManifest(rescomp::FileKind::Icons, "r/i.txt", "Face \"a.ico\"\n");
  // Added directly, because in a manifest the # would start a comment and the name would never be
  // read.
  g.compiler.AddNamed(2, "#3", {}, "r/x.txt", 9);
  ASSERT_EQ(g.compiler.Errors().size(), 3u);
  // rfind with position 0 tests for a prefix, here and below, leaving the rest of the message
  // free.
  EXPECT_EQ(g.compiler.Errors()[0].rfind("r/m.txt:2: bitmap FACE already defined at r/m.txt:1", 0), 0u)
      << g.compiler.Errors()[0];
  EXPECT_EQ(g.compiler.Errors()[1], "r/i.txt:1: expected <number> \"<file>\"");
  EXPECT_EQ(g.compiler.Errors()[2].rfind("r/x.txt:9: resource name \"#3\"", 0), 0u) << g.compiler.Errors()[2];
}

TEST(ResourceCompilerImages, RefusesDamagedFilesNamingTheManifestLine) {
  std::string info = Header(3, 2, 8, {0, 0xFFFFFF});
  std::string pixels = Rows(3, 2, 8, [](int, int) { return 1u; });
  std::string good = BmpFile(info, pixels);
  std::string icon = IconImage(16, 16, 4, std::vector<uint32_t>(16, 0), [](int, int) { return 0u; },
                               [](int, int) { return 0u; });
  std::string png = std::string("\x89PNG\r\n\x1a\n", 8) + std::string(40, '\0');
  struct Case {
    rescomp::FileKind kind;
    std::string bytes;
    std::string message;
  };
  using K = rescomp::FileKind;
  std::string truncated = good.substr(0, good.size() - 1);
  std::string core = good;
  // The info header follows the 14-byte file header, and its first field is its own size; 12 marks
  // the old core header.
  core[14] = 12;
  std::string deep = good;
  deep[14 + 14] = 2;  // 2 bits per pixel
  std::string manyColours = good;
  // Bytes 32 and 33 of the info header are the low half of the colour count: 0x0200 is 512, where
  // 8 bits can address only 256.
  manyColours[14 + 32] = 0;
  manyColours[14 + 33] = 2;  // 512 colours for 8 bits
  std::string rleUp = BmpFile(Header(3, -2, 8, {0}, 1, 4), "\x00\x01\x00\x00");
  // In a cursor 16 pixels wide the hotspot's x may run from 0 to 15, so 16 is the first value
  // outside.
  std::string badCursorHot = IconFile(2, {{icon, 16, 16, 16, 0}});
  std::string cutIcon = IconFile(1, {{icon.substr(0, icon.size() - 4), 16, 16}});
  // An icon's header height covers the colour rows and the mask rows, so a 16-pixel image needs
  // 32. The 400 bytes are more than enough pixels, leaving the height as the fault.
  std::string oddHeight = IconFile(1, {{Header(16, 17, 4, std::vector<uint32_t>(16, 0)) + std::string(400, '\0'), 16, 16}});
  std::string outside = IconFile(1, {{icon, 16, 16}});
  // Byte 12 of the directory entry is the low byte of the image offset.
  outside[6 + 12] = (char)0xF0;  // image offset past the end
  const Case cases[] = {
      {K::Bitmaps, "XY" + good.substr(2), "not a bitmap file"},
      {K::Bitmaps, truncated, "the pixels run past the end of the file"},
      {K::Bitmaps, core, "core header are not supported"},
      {K::Bitmaps, deep, "unsupported depth of 2 bits"},
      {K::Bitmaps, manyColours, "colour table of 512 entries"},
      {K::Bitmaps, rleUp, "cannot be stored top-down"},
      {K::Bitmaps, good.substr(0, 20), "the bitmap header runs past the end"},
      {K::Icons, good, "not an icon (.ico) file"},
      {K::Icons, IconFile(1, {}), "holds no images"},
      {K::Icons, IconFile(1, {{png, 16, 16}}), "PNG images are not supported"},
      {K::Icons, cutIcon, "run past the image's bytes"},
      {K::Icons, oddHeight, "twice the image's"},
      {K::Icons, outside, "outside the file"},
      {K::Icons, IconFile(2, {{icon, 16, 16}}), "not an icon (.ico) file"},
      {K::Cursors, badCursorHot, "the hotspot lies outside the cursor"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    Files f;
    f.files["dir/good.bmp"] = good;
    f.files["dir/bad"] = c.bytes;
    f.compiler.AddManifest(c.kind, "dir/manifest.txt", "\n5 \"bad\"\n");
    // The lines after a faulty one are still read.
    f.compiler.AddManifest(K::Bitmaps, "dir/manifest.txt", "1 \"good.bmp\"\n2 \"missing.bmp\"\n");
    // One fault from each manifest: the bad file did not stop the second call, and good.bmp added
    // no fault. A failed ASSERT here ends the whole test, not just this case.
    ASSERT_EQ(f.compiler.Errors().size(), 2u);
    EXPECT_EQ(f.compiler.Errors()[0].rfind("dir/manifest.txt:2: dir/bad: ", 0), 0u) << f.compiler.Errors()[0];
    EXPECT_NE(f.compiler.Errors()[0].find(c.message), std::string::npos) << f.compiler.Errors()[0];
    EXPECT_EQ(f.compiler.Errors()[1], "dir/manifest.txt:2: dir/missing.bmp cannot be read");
  }
  // Lines that are not `<id> "<file>"`.
  Files f;
  // A resource number of 0 is refused here, although texts may use it.
  f.compiler.AddManifest(K::Bitmaps, "m.txt", "5\n0 \"a\"\n\"a\" 5\n6 \"\"\n");
  ASSERT_EQ(f.compiler.Errors().size(), 4u);
  EXPECT_EQ(f.compiler.Errors()[0], "m.txt:1: expected <number> \"<file>\"");
  EXPECT_EQ(f.compiler.Errors()[1], "m.txt:2: resource number 0 is out of range (1 to 65535)");
  EXPECT_EQ(f.compiler.Errors()[2], "m.txt:3: expected <number> \"<file>\"");
  EXPECT_EQ(f.compiler.Errors()[3], "m.txt:4: the file name is empty");
}

int RunRescomp(std::vector<std::string> args) {
  // The program name goes in before any pointer is taken, since inserting can move the strings.
  // The pointers stay valid through Main because args is this function's own copy.
  args.insert(args.begin(), "rescomp");
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  return rescomp::Main((int)argv.size(), argv.data());
}

TEST(ResourceCompilerImages, CommandLineTakesEveryKind) {
  testsupport::ScratchDir dir;
  testsupport::WriteFileBytes(dir.file("d.txt"), "dialog 1\n  at 0 0 10 10\nend\n");
  testsupport::WriteFileBytes(dir.file("m.txt"), "menu 1\n  item \"a\" 1\nend\n");
  testsupport::WriteFileBytes(dir.file("a.txt"), "accelerators 1\n  VK_F1 1\nend\n");
  testsupport::WriteFileBytes(dir.file("x.txt"), "helptable 1\n  5 6\nend\n");
  // One 24-bit pixel takes 3 bytes, and the row is padded to 4.
  testsupport::WriteFileBytes(dir.file("p.bmp"), BmpFile(Header(1, 1, 24, {}), std::string(4, '\x7F')));
  testsupport::WriteFileBytes(dir.file("bitmaps.txt"), "1 \"p.bmp\"\n");
  // The dialog source itself serves as raw data, found beside the manifest in the scratch
  // directory.
  testsupport::WriteFileBytes(dir.file("raw.txt"), "1 \"d.txt\"\n");
  const std::string out = dir.file("out.dll");
  ASSERT_EQ(RunRescomp({"-o", out, "--dialogs", dir.file("d.txt"), "--menus", dir.file("m.txt"), "--accelerators",
                        dir.file("a.txt"), "--data", dir.file("x.txt"), "--bitmaps", dir.file("bitmaps.txt"),
                        "--rawdata", dir.file("raw.txt")}),
            0);
  std::string bytes = testsupport::ReadFileBytes(out);
  std::vector<resfile::Entry> entries;
  ASSERT_TRUE(resfile::Parse((const uint8_t*)bytes.data(), bytes.size(), &entries, nullptr));
  std::vector<Key> keys;
  for (const resfile::Entry& e : entries) keys.push_back({e.type, e.id});
  // The entries come back sorted by type, not in command-line order: bitmap, menu, dialog,
  // accelerators, raw data, then the help table under 0x1000.
  EXPECT_EQ(keys, (std::vector<Key>{{2, 1}, {4, 1}, {5, 1}, {9, 1}, {10, 1}, {0x1000, 1}}));

  // A dialog source given as a menu source is refused, and nothing is written.
  testing::internal::CaptureStderr();
  EXPECT_EQ(RunRescomp({"-o", out, "--menus", dir.file("d.txt")}), 1);
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find(dir.file("d.txt") + ":1: expected 'menu <number>'"), std::string::npos) << err;
  // The good run above had filled this path, so an empty read shows that the failing run does not
  // leave the old image behind.
  EXPECT_EQ(testsupport::ReadFileBytes(out), "");
}

}  // namespace
