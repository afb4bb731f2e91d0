// Movies cut short (a render stopped by a crash or a full disk, a copy
// broken off): the file ends before its RIFF size says, mostly before its
// index.  They open read only with the frames they hold whole, and the
// independent checker (tests/tools/avicheck.py --allow-cut) counts the same.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/vfw/mci.h"
#include "platform/vfw/vfw.h"
#include "tests/support/moviewriter.h"
#include "tests/support/testsupport.h"

namespace {

using testsupport::ReadFileBytes;
using testsupport::ScratchDir;
using testsupport::WriteFileBytes;

constexpr int kW = 16, kH = 8, kFrames = 30;
constexpr int kStride = (kW * 3 + 3) / 4 * 4;
constexpr size_t kFrameBytes = (size_t)kStride * kH;
constexpr size_t kChunk = 8 + kFrameBytes;  // a sample chunk with its header
constexpr size_t kMoviData = 4096 + 12;     // where the first sample chunk starts

// Rows that differ per frame and per pixel.
std::vector<uint8_t> Rows(int k) {
  std::vector<uint8_t> r(kFrameBytes, 0);
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      uint8_t* p = &r[(size_t)y * kStride + x * 3];
      p[0] = (uint8_t)(x * 9 + k);
      p[1] = (uint8_t)(y * 17 + 3 * k);
      p[2] = (uint8_t)(k * 7 + 1);
    }
  return r;
}

// A whole movie of kFrames uncompressed 24-bit frames.
std::string WriteMovie(const ScratchDir& dir) {
  std::string path = dir.file("whole.avi");
  std::vector<std::vector<uint8_t>> frames;
  for (int k = 0; k < kFrames; ++k) frames.push_back(Rows(k));
  testsupport::WriteTestMovie(path, kW, kH, 15, frames, kVfwHandlerDIB, AVIIF_KEYFRAME);
  return path;
}

// The independent checker's exit code (-1 when it could not run); its
// output goes to `out` when given.  posix_spawn rather than system():
// forking a process under the address sanitizer is slow.
int AviCheck(std::vector<std::string> args, const std::string& out = "/dev/null") {
  args.insert(args.begin(), {"python3", KINRA_SOURCE_DIR "/tests/tools/avicheck.py"});
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  pid_t pid = 0;
  int started = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (started != 0) return -1;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

bool HavePython() {
  static const bool have = AviCheck({"--help"}) == 0;
  return have;
}

// The checker's count of each movie, one run for all of them: the frame
// count, or -1 where it refuses the movie.
std::vector<int> CheckerCounts(const ScratchDir& dir, const std::vector<std::string>& movies, bool allowCut) {
  std::vector<std::string> args = {"--count"};
  if (allowCut) args.push_back("--allow-cut");
  args.insert(args.end(), movies.begin(), movies.end());
  const std::string out = dir.file("counts.txt");
  std::vector<int> counts;
  if (AviCheck(args, out) != 0) return counts;
  const std::string text = ReadFileBytes(out);
  size_t at = 0;
  for (const std::string& m : movies) {
    const std::string head = m + ": ";
    if (text.compare(at, head.size(), head) != 0) break;
    at += head.size();
    const size_t end = text.find('\n', at);
    const std::string value = text.substr(at, end - at);
    counts.push_back(value.rfind("refused", 0) == 0 ? -1 : std::stoi(value));
    at = end == std::string::npos ? text.size() : end + 1;
  }
  return counts;
}

struct Cut {
  const char* where;
  size_t length;  // bytes kept
  int frames;     // whole frames it holds; -1: it does not open
};

TEST(CutMovie, OpensReadOnlyWithItsWholeFrames) {
  ScratchDir dir;
  const std::string whole = ReadFileBytes(WriteMovie(dir));
  const size_t moviEnd = kMoviData + (size_t)kFrames * kChunk;
  ASSERT_EQ(whole.size(), moviEnd + 8 + 16 * kFrames);  // the index follows "movi"
  ASSERT_EQ(whole.compare(moviEnd, 4, "idx1"), 0);
  const Cut cuts[] = {
      {"inside the RIFF header", 10, -1},
      {"inside the header list", 100, -1},
      {"inside the filler after the header list", 3000, -1},
      {"just after the movi list's type", kMoviData, -1},
      {"at the first chunk boundary", kMoviData + kChunk, 1},
      {"inside a chunk header", kMoviData + 10 * kChunk + 5, 10},
      {"at a chunk boundary", kMoviData + 17 * kChunk, 17},
      {"inside a chunk", kMoviData + 20 * kChunk + 8 + 100, 20},
      {"one byte short of the last chunk", moviEnd - 1, kFrames - 1},
      {"just before idx1", moviEnd, kFrames},
      {"inside idx1", moviEnd + 8 + 16 * 7 + 3, kFrames},
  };
  std::vector<std::string> paths;
  std::vector<int> expected;
  for (const Cut& c : cuts) {
    SCOPED_TRACE(c.where);
    const std::string path = dir.file("cut" + std::to_string(paths.size()) + ".avi");
    paths.push_back(path);
    expected.push_back(c.frames);
    WriteFileBytes(path, whole.substr(0, c.length));
    PAVIFILE f = nullptr;
    const HRESULT opened = AVIFileOpen(&f, path.c_str(), OF_READ, nullptr);
    if (c.frames < 0) {
      EXPECT_EQ(opened, AVIERR_BADFORMAT);
      EXPECT_EQ(f, nullptr);
      continue;
    }
    ASSERT_EQ(opened, AVIERR_OK);
    EXPECT_TRUE(VfwFileIsCut(f));
    AVIFILEINFOA fi{};
    ASSERT_EQ(AVIFileInfo(f, &fi, sizeof fi), AVIERR_OK);
    EXPECT_EQ(fi.dwLength, (DWORD)c.frames);
    EXPECT_EQ(fi.dwCaps, (DWORD)AVIFILECAPS_CANREAD);
    // Nothing can be written into it.
    PAVISTREAM added = nullptr;
    AVISTREAMINFOA si{};
    si.fccType = streamtypeVIDEO;
    EXPECT_EQ(AVIFileCreateStream(f, &added, &si), AVIERR_READONLY);
    PAVISTREAM s = nullptr;
    ASSERT_EQ(AVIFileGetStream(f, &s, streamtypeVIDEO, 0), AVIERR_OK);
    EXPECT_EQ(AVIStreamLength(s), c.frames);
    AVISTREAMINFOA info{};
    ASSERT_EQ(AVIStreamInfo(s, &info, sizeof info), AVIERR_OK);
    EXPECT_EQ(info.dwLength, (DWORD)c.frames);
    std::vector<uint8_t> r = Rows(0);
    EXPECT_EQ(AVIStreamWrite(s, c.frames, 1, r.data(), (LONG)r.size(), 0, nullptr, nullptr), AVIERR_READONLY);
    // Every frame it holds decodes to what was written; the next is none.
    PGETFRAME g = AVIStreamGetFrameOpen(s, nullptr);
    ASSERT_NE(g, nullptr);
    for (int k = 0; k < c.frames; ++k) {
      const uint8_t* dib = static_cast<const uint8_t*>(AVIStreamGetFrame(g, k));
      ASSERT_NE(dib, nullptr) << k;
      EXPECT_EQ(std::memcmp(dib + 40, Rows(k).data(), kFrameBytes), 0) << k;
    }
    EXPECT_EQ(AVIStreamGetFrame(g, c.frames), nullptr);
    AVIStreamGetFrameClose(g);
    AVIStreamRelease(s);
    AVIFileRelease(f);
    // Asked for writing, it is refused.
    for (UINT mode : {(UINT)OF_WRITE, (UINT)OF_READWRITE}) {
      PAVIFILE w = nullptr;
      EXPECT_EQ(AVIFileOpen(&w, path.c_str(), mode, nullptr), AVIERR_READONLY) << mode;
      EXPECT_EQ(w, nullptr);
    }
    // The file itself is left as it was.
    EXPECT_EQ(ReadFileBytes(path).size(), c.length);
  }
  // The independent checker counts the same frames; without being told, it
  // refuses every cut movie.
  if (!HavePython()) GTEST_SKIP() << "python3 not found";
  EXPECT_EQ(CheckerCounts(dir, paths, true), expected);
  EXPECT_EQ(CheckerCounts(dir, paths, false), std::vector<int>(paths.size(), -1));
}

TEST(CutMovie, WholeMovieIsNotCut) {
  ScratchDir dir;
  const std::string path = WriteMovie(dir);
  PAVIFILE f = nullptr;
  ASSERT_EQ(AVIFileOpen(&f, path.c_str(), OF_READ, nullptr), AVIERR_OK);
  EXPECT_FALSE(VfwFileIsCut(f));
  AVIFILEINFOA fi{};
  ASSERT_EQ(AVIFileInfo(f, &fi, sizeof fi), AVIERR_OK);
  EXPECT_EQ(fi.dwLength, (DWORD)kFrames);
  AVIFileRelease(f);
}

// A chunk whose size passes the end of the file stops the walk there, even
// when whole chunks lie behind the size's claim: nothing is read past the
// end, and the frames before it stay.
TEST(CutMovie, ChunkSizePastTheEndStopsTheWalk) {
  ScratchDir dir;
  std::string b = ReadFileBytes(WriteMovie(dir));
  b.resize(kMoviData + 12 * kChunk);  // cut before the index: the walk reads "movi"
  const size_t sixth = kMoviData + 6 * kChunk;
  const uint32_t huge = 0x7FFFFFF0u;
  std::memcpy(&b[sixth + 4], &huge, 4);  // little-endian host, as the file
  const std::string path = dir.file("claims.avi");
  WriteFileBytes(path, b);
  PAVIFILE f = nullptr;
  ASSERT_EQ(AVIFileOpen(&f, path.c_str(), OF_READ, nullptr), AVIERR_OK);
  PAVISTREAM s = nullptr;
  ASSERT_EQ(AVIFileGetStream(f, &s, streamtypeVIDEO, 0), AVIERR_OK);
  EXPECT_EQ(AVIStreamLength(s), 6);
  AVIStreamRelease(s);
  AVIFileRelease(f);
  if (HavePython()) EXPECT_EQ(AviCheck({path, "--allow-cut", "--frames", "6"}), 0);
}

// The movie player ("avivideo", which previews play through) shows a cut movie's
// frames: its length is what it holds, and its first frame decodes.
TEST(CutMovie, PlayerOpensACutMovie) {
  ScratchDir dir;
  std::string b = ReadFileBytes(WriteMovie(dir));
  b.resize(kMoviData + 4 * kChunk + 50);
  const std::string path = dir.file("player.avi");
  WriteFileBytes(path, b);
  MCI_OPEN_PARMSA open{};
  open.lpstrDeviceType = "avivideo";
  open.lpstrElementName = path.c_str();
  ASSERT_EQ(mciSendCommand(0, MCI_OPEN, MCI_OPEN_TYPE | MCI_OPEN_ELEMENT, (DWORD_PTR)&open), 0u);
  MCI_STATUS_PARMS st{};
  st.dwItem = MCI_STATUS_LENGTH;
  EXPECT_EQ(mciSendCommand(open.wDeviceID, MCI_STATUS, MCI_STATUS_ITEM, (DWORD_PTR)&st), 0u);
  EXPECT_EQ(st.dwReturn, 4u);
  const uint8_t* dib = static_cast<const uint8_t*>(VfwMciCurrentFrame(open.wDeviceID));
  ASSERT_NE(dib, nullptr);
  EXPECT_EQ(std::memcmp(dib + 40, Rows(0).data(), kFrameBytes), 0);
  EXPECT_EQ(mciSendCommand(open.wDeviceID, MCI_CLOSE, 0, 0), 0u);
}

}  // namespace
