// The chunk store over movies our writer made and hand-built forms.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/mfc/file.h"
#include "platform/mfc/memfile.h"
#include "platform/vfw/vfw.h"
#include "scene/chunkstore.h"
#include "scene/mci.h"
#include "tests/support/testsupport.h"

namespace {

using testsupport::ReadFileBytes;
using testsupport::ScratchDir;
using testsupport::WriteFileBytes;

// A chunk tag is four characters packed into 32 bits. The same letters appear as text in the
// hand-built forms and in the result of Children.
constexpr FOURCC kScne = mmioFOURCC('S', 'C', 'N', 'E');
constexpr FOURCC kCamr = mmioFOURCC('C', 'A', 'M', 'R');

// The bytes go through uint8_t because a plain char may be negative and would smear its sign over
// the upper bits. The caller makes sure that four bytes are there.
uint32_t Le32(const std::string& b, size_t at) {
  return (uint8_t)b[at] | ((uint8_t)b[at + 1] << 8) | ((uint8_t)b[at + 2] << 16) |
         ((uint32_t)(uint8_t)b[at + 3] << 24);
}
// The reverse of Le32, lowest byte first: Le(3) gives the bytes 3, 0, 0, 0.
std::string Le(uint32_t v) { return std::string{(char)v, (char)(v >> 8), (char)(v >> 16), (char)(v >> 24)}; }

// A two-frame 8 x 4 movie from the AVI library.
std::string SmallMovie(const ScratchDir& dir, const char* name = "m.avi") {
  std::string path = dir.file(name);
  PAVIFILE f = nullptr;
  PAVISTREAM s = nullptr, c = nullptr;
  EXPECT_EQ(AVIFileOpen(&f, path.c_str(), OF_CREATE | OF_WRITE, nullptr), AVIERR_OK);
  AVISTREAMINFOA si{};
  si.fccType = streamtypeVIDEO;
  // Rate over scale gives the frame rate: 1500 / 100 = 15 frames per second.
  si.dwScale = 100;
  si.dwRate = 1500;
  AVIFileCreateStream(f, &s, &si);
  AVICOMPRESSOPTIONS opt{};
  AVIMakeCompressedStream(&c, s, &opt, nullptr);
  // 8 pixels of 3 bytes make rows of 24 bytes, already a multiple of four, and 4 rows make the
  // image size of 96.
  BITMAPINFOHEADER bi{40, 8, 4, 1, 24, 0, 96, 0, 0, 0, 0};
  AVIStreamSetFormat(c, 0, &bi, 40);
  for (int k = 0; k < 2; ++k) {
    std::vector<uint8_t> rows(96, (uint8_t)(k + 1));
    EXPECT_EQ(AVIStreamWrite(c, k, 1, rows.data(), 96, 0, nullptr, nullptr), AVIERR_OK);
  }
  // The streams are released before the file they belong to, and the file last, after which the
  // movie can be opened by path.
  AVIStreamRelease(c);
  AVIStreamRelease(s);
  AVIFileRelease(f);
  return path;
}

void Fill(CMemFile* m, const std::string& bytes) {
  // Emptied first, so that a short payload does not keep the tail of a longer one. Afterwards the
  // position stands at the end, and the chunk writer gets the file that way.
  m->SetLength(0);
  m->Write(bytes.data(), (UINT)bytes.size());
}

std::string Content(CMemFile* m) {
  std::string s(m->GetLength(), '\0');
  // Rewinds by itself, so a test that cares where a call left the position has to look before
  // calling this.
  m->SeekToBegin();
  m->Read(s.data(), (UINT)s.size());
  return s;
}

// Gives the number of frames that really decode, stopping at the first that does not, or -1 if the
// file or its video stream cannot be opened.
LONG Frames(const std::string& path) {
  PAVIFILE f = nullptr;
  if (AVIFileOpen(&f, path.c_str(), OF_READ, nullptr) != AVIERR_OK) return -1;
  PAVISTREAM s = nullptr;
  LONG n = -1;
  if (AVIFileGetStream(f, &s, streamtypeVIDEO, 0) == AVIERR_OK) {
    PGETFRAME g = AVIStreamGetFrameOpen(s, nullptr);
    n = 0;
    while (g && n < AVIStreamLength(s) && AVIStreamGetFrame(g, n)) ++n;
    if (g) AVIStreamGetFrameClose(g);
    AVIStreamRelease(s);
  }
  AVIFileRelease(f);
  return n;
}

// Direct children of the form: tag and size.
std::vector<std::pair<std::string, uint32_t>> Children(const std::string& b) {
  std::vector<std::pair<std::string, uint32_t>> out;
  size_t end = 8 + (size_t)Le32(b, 4);
  // The first child starts at 12, after the tag, the size and the form type. Both limits are
  // needed: the size the form claims and the bytes there are.
  for (size_t at = 12; at + 8 <= end && at + 8 <= b.size();) {
    uint32_t size = Le32(b, at + 4);
    out.emplace_back(b.substr(at, 4), size);
    // Chunks start at even offsets, so an odd size is followed by one pad byte that the size does
    // not count: 11 bytes of data advance by 8 + 11 + 1 = 20.
    at += 8 + size + (size & 1);
  }
  return out;
}

TEST(ChunkStore, AppendReplaceShorterAndLongerKeepsOneChunkAndAPlayableMovie) {
  ScratchDir dir;
  std::string path = SmallMovie(dir);
  std::string before = ReadFileBytes(path);
  EXPECT_EQ(AviHasChunk(path.c_str(), kScne), 0);
  CMemFile mem;
  Fill(&mem, "odd payload");  // 11 bytes
  ASSERT_EQ(AviWriteChunk(&mem, path.c_str(), kScne, nullptr, 0), 1);
  std::string after = ReadFileBytes(path);
  // The form grows by the chunk's header, its data and the pad byte, 20 in all, and so does the
  // file.
  EXPECT_EQ(Le32(after, 4), Le32(before, 4) + 8 + 11 + 1);
  EXPECT_EQ(after.size(), before.size() + 20);
  EXPECT_EQ(after.substr(0, before.size()).substr(12), before.substr(12));  // the movie's bytes kept
  EXPECT_EQ(Children(after).back(), std::make_pair(std::string("SCNE"), 11u));
  EXPECT_EQ(AviHasChunk(path.c_str(), kScne), 1);

  // Shorter than the stored chunk, then much longer, then shorter again. The last payload begins
  // with a zero byte, so it needs its explicit length and would be lost by code that treats data
  // as text.
  for (std::string payload : {std::string("short"), std::string(5000, 'L'), std::string("\0\1\2", 3)}) {
    Fill(&mem, payload);
    ASSERT_EQ(AviWriteChunk(&mem, path.c_str(), kScne, nullptr, 0), 1);
    std::string b = ReadFileBytes(path);
    EXPECT_EQ(Le32(b, 4), b.size() - 8);
    int tagged = 0;
    for (auto& c : Children(b))
      if (c.first == "SCNE") {
        ++tagged;
        EXPECT_EQ(c.second, payload.size());
      }
    // The old chunk must be gone from the form, not merely hidden behind a newer one.
    EXPECT_EQ(tagged, 1);
    CMemFile back;
    ASSERT_EQ(AviReadChunk(&back, path.c_str(), kScne), 1);
    // Checked before Content, which rewinds: the reader hands the data back positioned at its
    // start.
    EXPECT_EQ(back.GetPosition(), 0u);
    EXPECT_EQ(Content(&back), payload);
    EXPECT_EQ(Frames(path), 2);
  }
}

TEST(ChunkStore, ReplacingAChunkThatIsNotLastKeepsTheOthers) {
  ScratchDir dir;
  std::string path = SmallMovie(dir);
  CMemFile mem;
  Fill(&mem, "scene one");
  ASSERT_EQ(AviWriteChunk(&mem, path.c_str(), kScne, nullptr, 0), 1);
  Fill(&mem, "camera");
  ASSERT_EQ(AviWriteChunk(&mem, path.c_str(), kCamr, nullptr, 0), 1);
  // 17 bytes where 9 were stored, with the camera chunk right behind, so the new data does not fit
  // in the old place.
  Fill(&mem, "scene two, longer");
  ASSERT_EQ(AviWriteChunk(&mem, path.c_str(), kScne, nullptr, 0), 1);
  std::string b = ReadFileBytes(path);
  EXPECT_EQ(Le32(b, 4), b.size() - 8);
  CMemFile back;
  ASSERT_EQ(AviReadChunk(&back, path.c_str(), kScne), 1);
  EXPECT_EQ(Content(&back), "scene two, longer");
  CMemFile cam;
  ASSERT_EQ(AviReadChunk(&cam, path.c_str(), kCamr), 1);
  EXPECT_EQ(Content(&cam), "camera");
  int scenes = 0;
  for (auto& c : Children(b)) scenes += c.first == "SCNE";
  EXPECT_EQ(scenes, 1);
  EXPECT_EQ(Frames(path), 2);
}

TEST(ChunkStore, MovieWithoutTheChunkGivesNothing) {
  ScratchDir dir;
  std::string path = SmallMovie(dir);
  CMemFile mem;
  // A missing chunk and, below, a missing file both give 0 and leave the memory file empty.
  EXPECT_EQ(AviReadChunk(&mem, path.c_str(), kScne), 0);
  EXPECT_EQ(mem.GetLength(), 0u);
  EXPECT_EQ(AviHasChunk(dir.file("none.avi").c_str(), kScne), 0);
  EXPECT_EQ(AviReadChunk(&mem, dir.file("none.avi").c_str(), kScne), 0);
  EXPECT_EQ(AviWriteChunk(&mem, dir.file("none.avi").c_str(), kScne, nullptr, 0), 0);
}

TEST(ChunkStore, StoredSizeIsCheckedAgainstTheFile) {
  ScratchDir dir;
  std::string path = dir.file("lie.avi");
  // The chunk claims 2 GB; the file holds 4 bytes of it.
  std::string body = "AVI " + std::string("SCNE") + Le(0x7FFFFFF0) + "abcd";
  WriteFileBytes(path, "RIFF" + Le((uint32_t)body.size()) + body);
  CMemFile mem;
  EXPECT_EQ(AviReadChunk(&mem, path.c_str(), kScne), 0);
  EXPECT_EQ(mem.GetLength(), 0u);
  uint8_t* data = nullptr;
  // Starts at a value other than 0 so that the check below shows the call cleared it.
  uint32_t length = 9;
  HMMIO h = mmioOpen(path.c_str(), nullptr, MMIO_READ);
  ASSERT_NE(h, nullptr);
  MMCKINFO form{};
  // Steps into the form first, because the call takes the open form as the parent to search.
  ASSERT_EQ(mmioDescend(h, &form, nullptr, 0), 0u);
  EXPECT_EQ(AviReadChunkData(&data, &length, h, &form, kScne), 0);
  EXPECT_EQ(data, nullptr);
  EXPECT_EQ(length, 0u);
  mmioClose(h, 0);
}

TEST(ChunkStore, SeekFindsTheChunkPastAnOddChild) {
  ScratchDir dir;
  std::string path = dir.file("odd.avi");
  // The junk data is 3 bytes plus a pad, so the wanted tag starts at 12 + 8 + 4 = 24. A search
  // that ignored the pad byte would look at 23 and miss it.
  std::string body = "AVI " + std::string("JUNK") + Le(3) + std::string("xyz\0", 4) + "SCNE" + Le(2) + "hi";
  WriteFileBytes(path, "RIFF" + Le((uint32_t)body.size()) + body);
  CFile f;
  ASSERT_TRUE(f.Open(path.c_str(), CFile::modeRead));
  ASSERT_EQ(AviSeekChunk(&f, kScne), 1);
  char two[2];
  // A successful seek leaves the position on the chunk's data, behind tag and size, so the next
  // read gives the payload.
  ASSERT_EQ(f.Read(two, 2), 2u);
  EXPECT_EQ(std::string(two, 2), "hi");
  f.SeekToBegin();
  f.Seek(0, CFile::begin);
  EXPECT_EQ(AviSeekChunk(&f, kCamr), 0);
  EXPECT_EQ(f.GetPosition(), 0u);
  f.Close();
  // Not a movie, and a form that ends early: nothing, position kept.
  for (std::string bad : {std::string("RIFX") + Le(8) + "AVI SCNE", std::string("RIFF") + Le(4) + "AVI SCNE" + Le(0)}) {
    WriteFileBytes(path, bad);
    ASSERT_TRUE(f.Open(path.c_str(), CFile::modeRead));
    EXPECT_EQ(AviSeekChunk(&f, kScne), 0);
    EXPECT_EQ(f.GetPosition(), 0u);
    f.Close();
  }
}

TEST(ChunkStore, DestinationCopyAndDelete) {
  ScratchDir dir;
  std::string path = SmallMovie(dir);
  std::string dest = dir.file("copy.k3d");
  CMemFile mem;
  Fill(&mem, "payload");
  // With a destination the movie goes there together with the chunk. The last argument of 1 asks
  // for the source to be deleted.
  ASSERT_EQ(AviWriteChunk(&mem, path.c_str(), kScne, dest.c_str(), 1), 1);
  EXPECT_EQ(AviHasChunk(path.c_str(), kScne), 0);  // deleted
  CMemFile back;
  ASSERT_EQ(AviReadChunk(&back, dest.c_str(), kScne), 1);
  EXPECT_EQ(Content(&back), "payload");
}

TEST(MciHelpers, OpenAndCloseTheDevice) {
  EXPECT_EQ(MciOpenAviDevice(), 1);
  EXPECT_EQ(MciOpenAviDevice(), 0);  // already open
  // Closing gives 0 for success, while opening gives 1. The second close fails because no device
  // is open any more.
  EXPECT_EQ(MciCloseAviDevice(), 0u);
  EXPECT_NE(MciCloseAviDevice(), 0u);
}

}  // namespace
